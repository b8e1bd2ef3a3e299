// The audibles over real sounds whose device work is noted: slots filled by
// the sounds' references as a page load makes them, commands by index, the
// record, the scene node and scene object, status and callbacks.
#include "voAudible/voWinAudible.h"
#include "AudibleTestSupport.h"
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible/voAudibleCreatable.h"
#include "voAudio/voWin32StreamingSound.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voModifier/voModifierCreatable.h"
#include "voModifier/voSoundSDLModifier.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wanted only for the call in its initialiser, which runs with the file's other statics, ahead of
// the tests. Nothing reads the variable, hence the attribute.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using audibletest::DeviceNoteSound;
using audibletest::SetAudibleRecord;
using audibletest::SoundKey;
using audibletest::SoundOf;

// Most tests here start from the same audible: "tick" in slot 0, nothing in slot 1 and "tock" in
// slot 2. The gap makes each command, query and record show how it treats an empty slot, and fS0
// and fS2 are named after the slots they fill.
class WinAudibleTest : public test::TestResMgrFixture {
protected:
    // The keys go before the manager's records do.
    void TearDown() override {
        fAudibleKey = fS0 = fS2 = voKey();
        test::TestResMgrFixture::TearDown();
    }

    // An audible of that class read from a record with those slots.
    template <class T = voWinAudible>
    T* ReadAudible(const std::vector<voKey>& slots, const voKey& node = voKey()) {
        // The key comes first because the record is written for it, and the record must be there
        // before VerifyLoaded reads it. fAudibleKey keeps hold of the audible for the test; the
        // returned pointer carries no reference.
        fAudibleKey = fMgr->AddKey("audible", T::Index());
        SetAudibleRecord(*fMgr, fAudibleKey, T::Index(), slots, node);
        return T::ConvertNoRef(fAudibleKey->VerifyLoaded());
    }
    // Three sounds, slot 1 empty.
    voWinAudible* ReadGappedAudible() {
        fS0 = SoundKey(*fMgr, "tick");
        fS2 = SoundKey(*fMgr, "tock");
        // The empty key is part of the list, so it counts as a slot and "tock" gets index 2, not
        // 1.
        return ReadAudible({fS0, voKey(), fS2});
    }

    voKey fAudibleKey, fS0, fS2;
};

TEST_F(WinAudibleTest, RecordFillsSlotsAndEmptySlotsAreSkipped) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    ASSERT_EQ(audible->GetNumSounds(), 3u);
    EXPECT_EQ(audible->GetSound(0), SoundOf(fS0));
    EXPECT_EQ(audible->GetSound(1), nullptr);
    EXPECT_EQ(audible->GetSound(2), SoundOf(fS2));

    audible->Activate();
    // Index -1 addresses all slots. Each present sound gets exactly one "play", and the empty slot
    // is passed over.
    audible->Play(-1);
    EXPECT_EQ(SoundOf(fS0)->fCalls, std::vector<std::string>{"play"});
    EXPECT_EQ(SoundOf(fS2)->fCalls, std::vector<std::string>{"play"});
    EXPECT_TRUE(audible->IsPlaying(-1));
    EXPECT_FALSE(audible->IsPlaying(1));

    // Indices past the list or on the empty slot do nothing.
    for (int index : {1, 3, 5, -2}) {
        SCOPED_TRACE(index);
        // -2 is in the list to show that -1 is the only negative index meaning all sounds. Were -2
        // read the same way, both sounds would be stopped and the two checks after the loop would
        // fail.
        audible->Stop(index);
        EXPECT_FALSE(audible->IsPlaying(index));
    }
    EXPECT_TRUE(SoundOf(fS0)->IsPlaying());
    EXPECT_TRUE(SoundOf(fS2)->IsPlaying());

    audible->Stop(2);
    EXPECT_FALSE(audible->IsPlaying(2));
    // Asked about -1, IsPlaying is true as soon as one sound plays: "tock" has been stopped,
    // "tick" goes on.
    EXPECT_TRUE(audible->IsPlaying(-1));

    EXPECT_EQ(audible->GetSoundIndex("tock"), 2);
    EXPECT_EQ(audible->GetSoundIndex("tick"), 0);
    // Names are compared with their case. The answer for an unknown name is -1, the same value
    // that commands read as all sounds, so a caller has to check it before passing it on.
    EXPECT_EQ(audible->GetSoundIndex("Tock"), -1);
    EXPECT_EQ(audible->GetSoundIndex("nothing"), -1);
}

// The audible's proxy: each present sound adds its two shapes to the one
// drawable, made for the first and given back; the empty slot adds none.
TEST_F(WinAudibleTest, TheProxyHoldsTwoShapesOfEachPresentSound) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    std::vector<uint32_t> idx;
    // No drawable is given, so one is made. Two present sounds with two shapes each give 4
    // indices.
    voDrawableSpans* draw = audible->CreateProxy(nullptr, idx, nullptr);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(idx.size(), 4u);
    EXPECT_EQ(draw->GetNumSourceSpans(), 4u);
    std::vector<uint32_t> more;
    // Given a drawable, the call adds to it and returns that same one. `more` receives only the 4
    // indices of this call.
    EXPECT_EQ(audible->CreateProxy(nullptr, more, draw), draw);
    EXPECT_EQ(more.size(), 4u);
}

TEST_F(WinAudibleTest, SecondSoundNameGivesIndexOne) {
    fS0 = SoundKey(*fMgr, "first");
    fS2 = SoundKey(*fMgr, "second");
    voWinAudible* audible = ReadAudible({fS0, fS2});
    ASSERT_NE(audible, nullptr);
    // Index 1 is also what a true/false answer would turn into, so "third" giving -1 checks the
    // other outcome.
    EXPECT_EQ(audible->GetSoundIndex("second"), 1);
    EXPECT_EQ(audible->GetSoundIndex("third"), -1);
    audible->Activate();
    audible->Stop(5);
    EXPECT_FALSE(audible->IsPlaying(5));
}

TEST_F(WinAudibleTest, WriteGivesBackTheRecordRead) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    crRAMStream out;
    // The expected bytes are put together by hand below: the object's own key, the slot count as a
    // 32-bit little-endian number, one key per slot, then the scene node's key. The order matters,
    // since reading takes the fields back in the same sequence.
    audible->Write(&out, fMgr);

    crRAMStream expected;
    fMgr->WriteKey(&expected, fAudibleKey);
    // The count is 3, not 2: the empty slot is written as an empty key, so the sounds after it
    // keep their indices when the record is read again.
    expected.WriteLE32(3);
    fMgr->WriteKey(&expected, fS0);
    fMgr->WriteKey(&expected, voKey());
    fMgr->WriteKey(&expected, fS2);
    fMgr->WriteKey(&expected, voKey()); // no node given yet
    // Lengths are compared first and end the test if they differ; the byte comparison after it
    // then covers two buffers of equal size.
    ASSERT_EQ(out.GetEOF(), expected.GetEOF());
    std::vector<uint8_t> a(out.GetEOF()), b(expected.GetEOF());
    // Writing left both streams at their ends, so they have to go back to the start before they
    // can be read.
    out.Rewind();
    expected.Rewind();
    out.Read(static_cast<uint32_t>(a.size()), a.data());
    expected.Read(static_cast<uint32_t>(b.size()), b.data());
    EXPECT_EQ(a, b);
}

TEST_F(WinAudibleTest, ReferenceWithIndexFourMakesFiveSlots) {
    voWinAudible* audible = ReadAudible({});
    ASSERT_NE(audible, nullptr);
    EXPECT_EQ(audible->GetNumSounds(), 0u);
    voKey late = SoundKey(*fMgr, "late");
    // The reference message carries the slot number, 4. The list grows to 4 + 1 = 5 entries, and
    // the four below it stay null until references for them arrive. References may thus come in
    // any order without moving a sound to another index.
    fMgr->AddViaNotify(late, new voGenRefMsg(fAudibleKey, voRefMsg::kOnCreate, 4, 0),
                       voRefFlags::kActiveRef);
    ASSERT_EQ(audible->GetNumSounds(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(audible->GetSound(i), nullptr) << i;
    EXPECT_EQ(audible->GetSound(4), SoundOf(late));

    // Letting it go empties the slot and keeps the list.
    fAudibleKey->Release(late);
    // Shrinking the list here would change the count that the record and the sound state are
    // matched against, so only the pointer is cleared.
    EXPECT_EQ(audible->GetNumSounds(), 5u);
    EXPECT_EQ(audible->GetSound(4), nullptr);
}

TEST_F(WinAudibleTest, CommandsReachOnlyTheAddressedSounds) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    DeviceNoteSound* s0 = SoundOf(fS0);
    DeviceNoteSound* s2 = SoundOf(fS2);

    // The sounds keep whole distances and the fraction is cut off, not rounded: 2.9 becomes 2 and
    // 40.7 becomes 40. The audible's getters return these cut values as floats.
    audible->SetMin(2.9f, 0);
    audible->SetMax(40.7f, -1);
    EXPECT_EQ(s0->GetMin(), 2);
    // Index 0 reached "tick" alone, so "tock" still has its starting minimum of 0.
    EXPECT_EQ(s2->GetMin(), 0);
    EXPECT_EQ(s0->GetMax(), 40);
    EXPECT_EQ(s2->GetMax(), 40);
    EXPECT_FLOAT_EQ(audible->GetMin(0), 2.f);
    EXPECT_FLOAT_EQ(audible->GetMax(2), 40.f);

    // Set on one sound and then cleared on all: the second call covers "tick", which never had the
    // property, as well as "tock".
    audible->SetLooping(true, 2);
    EXPECT_FALSE(s0->IsPropertySet(voSound::kPropLooping));
    EXPECT_TRUE(s2->IsPropertySet(voSound::kPropLooping));
    audible->SetLooping(false, -1);
    EXPECT_FALSE(s2->IsPropertySet(voSound::kPropLooping));

    // Puts both sounds into a known state first. The toggle then has one possible result for
    // "tick", muted, and "tock" must stay as it was.
    audible->SetMuted(false, -1);
    audible->ToggleMuted(0);
    EXPECT_TRUE(s0->IsMuted());
    EXPECT_FALSE(s2->IsMuted());

    audible->SetVolume(0.25f, 2);
    EXPECT_FLOAT_EQ(s2->GetDesiredVolume(), 0.25f);
    EXPECT_FLOAT_EQ(s0->GetDesiredVolume(), 0.f);

    audible->SetVelocity(crVector3(1.f, 2.f, 3.f), 0);
    EXPECT_EQ(audible->GetVelocity(0), crVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(audible->GetVelocity(2), crVector3(0.f, 0.f, 0.f));

    // Queries on a missing sound give neutral values.
    for (int index : {1, 3, 100}) {
        SCOPED_TRACE(index);
        // Slots 1, 3 and 100 stand for an empty slot, the first index past the list and one far
        // beyond it. All of them give zeros, so a caller cannot tell a missing sound from one
        // whose value is zero.
        EXPECT_EQ(audible->GetMin(index), 0.f);
        EXPECT_EQ(audible->GetMax(index), 0.f);
        EXPECT_EQ(audible->GetVelocity(index), crVector3(0.f, 0.f, 0.f));
        EXPECT_EQ(audible->GetPosition(index), crPoint3(0.f, 0.f, 0.f));
    }
}

TEST_F(WinAudibleTest, SynchedPlayFollowsThePlayingSound) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    audible->Activate();
    audible->SynchedPlay(2); // nothing plays yet: nothing to follow
    EXPECT_FALSE(audible->IsPlaying(2));

    audible->Play(0);
    // Gives the playing sound a position, so the next SynchedPlay has something to follow. The
    // same call before Play(0) left "tock" silent.
    SoundOf(fS0)->fByteOffset = 4410;
    audible->SynchedPlay(2);
    EXPECT_TRUE(audible->IsPlaying(2));
    audible->SynchedPlay(1); // the empty slot: nothing
    audible->SynchedPlay(9);
    EXPECT_FALSE(audible->IsPlaying(1));
}

TEST_F(WinAudibleTest, TransformPlacesSoundsAlongMinusZ) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    crMatrix44 l2w;
    l2w.Reset();
    // Turned a quarter round X: the local Z axis points along world -Y.
    l2w.fMap[1][1] = 0.f;
    // The map is indexed by row, then column. Column 2 now reads (0, -1, 0), the direction of
    // local +Z in the world, so -Z becomes (0, 1, 0), the cone direction expected below. Column 3
    // holds the position (1, 2, 3).
    l2w.fMap[1][2] = -1.f;
    l2w.fMap[2][1] = 1.f;
    l2w.fMap[2][2] = 0.f;
    l2w.fMap[0][3] = 1.f;
    l2w.fMap[1][3] = 2.f;
    l2w.fMap[2][3] = 3.f;
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    audible->SetTransform(l2w, w2l, -1);
    EXPECT_EQ(audible->GetPosition(0), crPoint3(1.f, 2.f, 3.f));
    EXPECT_EQ(audible->GetPosition(2), crPoint3(1.f, 2.f, 3.f));
    // The cone follows the object's -Z axis, which points along world +Y.
    EXPECT_EQ(SoundOf(fS0)->fConeOrientation, crVector3(0.f, 1.f, 0.f));
    EXPECT_EQ(audible->GetLocalToWorld().fMap[1][2], -1.f);

    crMatrix44 moved;
    moved.Reset();
    moved.fMap[0][3] = 5.f;
    // Index 2 moves "tock" alone to (5, 0, 0), while "tick" keeps the place it got from the
    // earlier call with -1.
    audible->SetTransform(moved, moved, 2);
    EXPECT_EQ(audible->GetPosition(0), crPoint3(1.f, 2.f, 3.f));
    EXPECT_EQ(audible->GetPosition(2), crPoint3(5.f, 0.f, 0.f));
}

TEST_F(WinAudibleTest, SceneNodeActivatesAndAsksTheNodeToHoldIt) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey nodeKey;
    auto* node = fMgr->AddLoaded<test::RecordingReceiver>("node", &nodeKey);

    // No Activate is called in this test: being given a node is enough to switch the sounds on.
    // The audible also asks the node to take a reference to it, which arrives there as a
    // voNodeRefMsg.
    audible->SetSceneNode(nodeKey);
    EXPECT_TRUE(SoundOf(fS0)->IsActive());
    EXPECT_TRUE(SoundOf(fS2)->IsActive());
    EXPECT_EQ(audible->GetSceneNode(), nodeKey);
    ASSERT_EQ(node->Count(voNodeRefMsg::Index()), 1u);
    EXPECT_EQ(node->fReceived.back().fRef, audible);
    EXPECT_EQ(node->fReceived.back().fContext, voRefMsg::kOnRequest);

    audible->SetSceneNode(nodeKey); // the same node: nothing
    EXPECT_EQ(node->Count(voNodeRefMsg::Index()), 1u);

    // An empty key undoes both steps: the sounds go inactive and the old node is told to remove
    // its reference.
    audible->SetSceneNode(voKey());
    EXPECT_FALSE(SoundOf(fS0)->IsActive());
    EXPECT_FALSE(SoundOf(fS2)->IsActive());
    EXPECT_EQ(node->fReceived.back().fContext, voRefMsg::kOnRemove);
}

TEST_F(WinAudibleTest, SceneObjectBecomesEverySoundsParent) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey objKey;
    voSceneObject* obj = fMgr->AddLoaded<voSceneObject>("owner", &objKey);
    audible->SetSceneObject(objKey);
    EXPECT_EQ(audible->GetSceneObject(), objKey);
    // The sounds hold a plain pointer to the object, while the audible reports the key. That
    // pointer has to be cleared when the object is unset, as the second half of the test checks.
    EXPECT_EQ(SoundOf(fS0)->fOwningSceneObject, obj);
    EXPECT_EQ(SoundOf(fS2)->fOwningSceneObject, obj);

    audible->SetSceneObject(voKey());
    EXPECT_EQ(audible->GetSceneObject(), voKey());
    EXPECT_EQ(SoundOf(fS0)->fOwningSceneObject, nullptr);
}

TEST_F(WinAudibleTest, EachBindingPutsOneSoundStateGlueOnTheObject) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey aKey, bKey;
    voSceneObject* a = fMgr->AddLoaded<voSceneObject>("a", &aKey);
    voSceneObject* b = fMgr->AddLoaded<voSceneObject>("b", &bKey);
    // Counts the sound state modifiers on an object. ConvertNoRef gives null for a modifier of
    // another class, so each match adds 1 and others add 0.
    auto glues = [](const voSceneObject* so) {
        size_t n = 0;
        for (size_t i = 0; i < so->GetNumModifiers(); ++i)
            n += voSoundSDLModifier::ConvertNoRef(so->GetModifier(i)) != nullptr;
        return n;
    };

    audible->SetSceneObject(aKey);
    ASSERT_NE(audible->GetSDLMod(), nullptr);
    EXPECT_EQ(audible->GetSDLMod()->GetTarget(), a);
    audible->SetSceneObject(aKey); // bound again: a fresh glue, still one
    EXPECT_EQ(glues(a), 1u);

    // Moving to another object has to take the glue off the old one; otherwise both objects would
    // carry state for the same sounds.
    audible->SetSceneObject(bKey);
    EXPECT_EQ(glues(a), 0u);
    EXPECT_EQ(glues(b), 1u);

    audible->SetSceneObject(voKey());
    EXPECT_EQ(glues(b), 0u);
    EXPECT_EQ(audible->GetSDLMod(), nullptr);

    // An object that goes first takes the glue's target away with it.
    audible->SetSceneObject(aKey);
    // Here the object goes while the audible is still bound to it directly. The glue stays with
    // the audible and only loses its target, unlike after SetSceneObject with an empty key, where
    // GetSDLMod is null.
    test::Imp(aKey)->UnRegister();
    ASSERT_NE(audible->GetSDLMod(), nullptr);
    EXPECT_EQ(audible->GetSDLMod()->GetTarget(), nullptr);
    aKey = bKey = voKey();
}

class SoundStateTest : public WinAudibleTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        // The resource manager comes up before the state descriptors are parsed, and TearDown
        // takes the two down in the opposite order.
        WinAudibleTest::SetUp();
        Begin();
        // "Sound" holds a list of nested "SoundEntry" records with no fixed length, which lets a
        // test build records that do or do not match the audible's slot count.
        Parse(R"(
STATEDESC SoundEntry
{
    VERSION 1
    VAR float desiredVolume[1]
    VAR bool  playing[1]
}
STATEDESC Sound
{
    VERSION 1
    VAR $SoundEntry sounds[]
}
)");
    }
    void TearDown() override {
        End();
        WinAudibleTest::TearDown();
    }
    // A "Sound" record of n entries.
    static voStateDataRecord* SoundRecord(int n) {
        // The record is returned as a plain pointer from new, so the caller takes it over; the
        // test passes it on to a state message.
        auto* rec = new voStateDataRecord("Sound");
        voSDStateVariable* sounds = rec->FindSDVar("sounds");
        // The entries exist only after the resize, so it has to come before the loop that fills
        // them.
        sounds->Resize(n);
        for (int i = 0; i < n; ++i) {
            sounds->GetStateDataRecord(i)->FindVar("desiredVolume")->Set(0.5f);
            sounds->GetStateDataRecord(i)->FindVar("playing")->Set(true);
        }
        return rec;
    }
    test::NetAppScope fApp;
};

TEST_F(SoundStateTest, AStateIsReadOnlyWhenItsListMatchesTheSoundsAndNeverSent) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey objKey;
    voSceneObject* obj = fMgr->AddLoaded<voSceneObject>("owner", &objKey);
    // Put together as a page load does: the interface joins the object,
    // then the audible's reference reaches the interface, which binds it.
    voKey aiKey;
    obj->SetAudioInterface(fMgr->AddLoaded<voAudioInterface>("owner_ai", &aiKey));
    fMgr->AddViaNotify(fAudibleKey,
                       new voIntRefMsg(aiKey, voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
                       voRefFlags::kActiveRef);
    voSoundSDLModifier* glue = audible->GetSDLMod();
    ASSERT_NE(glue, nullptr);

    // `entries` is the length of the record's list and `read` the count the glue should report.
    // With 3 slots, 3 entries match and those for slots 0 and 2 are read, giving 2. A list of 2
    // gives 0 although two sounds are present, so the length is held against the slots, not the
    // sounds. The 0 after a 2 also shows that the count starts afresh with each message.
    struct Case {
        int entries;
        int read;
    };
    // Three slots, the middle one empty: its entry is not read.
    for (const Case c : {Case{3, 2}, Case{2, 0}, Case{4, 0}}) {
        auto* msg = new voSDLModifierStateMsg("Sound", voSDLModifierMsg::kRecv);
        msg->SetState(SoundRecord(c.entries), true);
        msg->SetTimeStamp(0);
        // Sent to the scene object, not to the glue, which gets it as one of that object's
        // modifiers.
        msg->Send(objKey);
        EXPECT_EQ(glue->GetNumSoundsRead(), c.read) << c.entries;
    }

    // Nothing is put into the record, so nothing goes out.
    glue->SendState(voSynchedObject::kForceFullSend);
    EXPECT_TRUE(fApp->fNetSent.empty());

    // The object goes before its parts, as unloading a page does: its
    // audio interface lets the audible go, and the glue with it.
    test::Imp(objKey)->UnRegister();
    // The audible was bound through the audio interface, which unbinds it when the object goes.
    // With a direct binding the glue would remain, without a target.
    EXPECT_EQ(audible->GetSDLMod(), nullptr);
    objKey = aiKey = voKey();
}

TEST_F(WinAudibleTest, StatusRepliesCarryTheSlot) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey askerKey;
    auto* asker = fMgr->AddLoaded<test::RecordingReceiver>("asker", &askerKey);
    std::vector<int32_t> slots;
    // Notes only the slot number of each sound message. The lambda uses the local `slots` by
    // reference, so both `slots` and the receiver are needed for as long as replies can come.
    asker->fOnReceive = [&](voMessage* msg) {
        if (auto* reply = voSoundMsg::ConvertNoRef(msg))
            slots.push_back(reply->fIndex);
    };

    // The asker is given as the sender, and that is where the replies go.
    crRef<voSoundMsg> ask(new voSoundMsg(askerKey, fAudibleKey, nullptr), crStealRef);
    ask->SetCmd(voSoundMsg::kGetStatus);
    ask->fIndex = -1;
    audible->GetStatus(ask.Get());
    // A question about -1 is answered once per present sound, and each reply names its real slot,
    // not -1. The asker can therefore tell the sounds apart.
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 2}));

    slots.clear();
    for (int index : {1, 2, 9}) {
        // One message serves all three questions, since GetStatus is called directly and the
        // message is never sent. Only slot 2 holds a sound, so 1 and 9 bring no reply.
        ask->fIndex = index;
        audible->GetStatus(ask.Get());
    }
    EXPECT_EQ(slots, std::vector<int32_t>{2});
}

TEST_F(WinAudibleTest, CallbacksTakeTheIndexAndTheAudibleAsSender) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    crRef<voSoundMsg> msg(new voSoundMsg, crStealRef);
    auto* cb = new voEventCallbackMsg;
    msg->AddCallback(cb);
    // The message took its own reference in AddCallback, so the one from new can go. It has to
    // happen in this order, and `cb` may be used below only while `msg` lives.
    cb->UnRef();

    msg->fIndex = 2;
    audible->AddCallbacks(msg.Get());
    // The index comes from the message, and the sender is set to the audible, so whoever receives
    // the callback learns which audible and which sound it is about.
    EXPECT_EQ(cb->GetIndex(), 2);
    EXPECT_EQ(cb->GetSender(), fAudibleKey);
    EXPECT_EQ(SoundOf(fS0)->fAddCallbacks, 0);
    EXPECT_EQ(SoundOf(fS2)->fAddCallbacks, 1);

    // With -1 both sounds are reached: "tick" goes from 0 to 1 and "tock" from 1 to 2.
    msg->fIndex = -1;
    audible->AddCallbacks(msg.Get());
    audible->RemoveCallbacks(msg.Get());
    EXPECT_EQ(SoundOf(fS0)->fAddCallbacks, 1);
    EXPECT_EQ(SoundOf(fS2)->fAddCallbacks, 2);
    EXPECT_EQ(SoundOf(fS0)->fRemoveCallbacks, 1);

    msg->fIndex = 3; // past the list: nothing
    audible->AddCallbacks(msg.Get());
    audible->RemoveCallbacks(msg.Get());
    EXPECT_EQ(SoundOf(fS2)->fAddCallbacks, 2);
    EXPECT_EQ(SoundOf(fS2)->fRemoveCallbacks, 1);
}

TEST_F(WinAudibleTest, ChannelVolumeChangeRefreshesEverySound) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    // Loading or activating may already have refreshed the volume, so the test looks at the
    // increase by one, not at a total.
    const int before0 = SoundOf(fS0)->fVolumeRefreshes;
    const int before2 = SoundOf(fS2)->fVolumeRefreshes;
    crRef<voAudioSysMsg> msg(new voAudioSysMsg(voAudioSysMsg::kChannelVolChanged), crStealRef);
    audible->MsgReceive(msg.Get());
    EXPECT_EQ(SoundOf(fS0)->fVolumeRefreshes, before0 + 1);
    EXPECT_EQ(SoundOf(fS2)->fVolumeRefreshes, before2 + 1);
}

TEST_F(WinAudibleTest, OnlyStreamingSoundsTakeAFileName) {
    voWinAudible* audible = ReadGappedAudible();
    ASSERT_NE(audible, nullptr);
    voKey streamKey;
    auto* stream = fMgr->AddLoaded<voWin32StreamingSound>("river", &streamKey);
    // Slot 1 is the gap in the list, so the streaming sound takes it without moving the others.
    fMgr->AddViaNotify(streamKey, new voGenRefMsg(fAudibleKey, voRefMsg::kOnCreate, 1, 0),
                       voRefFlags::kActiveRef);
    ASSERT_EQ(audible->GetSound(1), stream);

    // The audio log is the process's: only the lines this test adds count.
    const std::string before = audiotest::AudioLog::Find("Cannot set filename");
    // The sound in slot 1 streams and takes the name. Slot 7 does not exist, and that call is
    // passed over without a log line, unlike a sound of the wrong kind.
    audible->SetFilename(1, "river2.ogg", true);
    audible->SetFilename(7, "nothing.ogg", false);
    EXPECT_EQ(audiotest::AudioLog::Find("Cannot set filename"), before);

    audible->SetFilename(0, "tick2.wav", false);
    // The earlier text is put in front, so the check is for exactly one new line, and that line
    // names the sound.
    EXPECT_EQ(audiotest::AudioLog::Find("Cannot set filename"),
              before + "Cannot set filename of non-streaming sound. tick@ffffffff;");
}

TEST_F(WinAudibleTest, DamagedCountIsRefused) {
    fAudibleKey = fMgr->AddKey("audible", voWinAudible::Index());
    crRAMStream out;
    fMgr->WriteKey(&out, fAudibleKey);
    // The count claims 1,073,741,824 slots, but a single byte follows. The reader has to refuse it
    // before making room for that many entries.
    out.WriteLE32(0x40000000);
    out.WriteByte(0);
    std::vector<uint8_t> bytes(out.GetEOF());
    out.Rewind();
    out.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    fMgr->SetRecord(fAudibleKey, std::move(bytes),
                    test::TestResMgr::FactoryMaker(voWinAudible::Index()));
    // Counted beforehand, so that lines from earlier refusals do not matter and exactly one new
    // line is asked for.
    const size_t before = test::RefusalLines().size();
    auto* audible = voWinAudible::ConvertNoRef(fAudibleKey->VerifyLoaded());
    // A refused count does not fail the load: the audible exists, with an empty slot list.
    ASSERT_NE(audible, nullptr);
    EXPECT_EQ(audible->GetNumSounds(), 0u);
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("voWinAudible"), std::string::npos) << lines.back();
}

} // namespace
