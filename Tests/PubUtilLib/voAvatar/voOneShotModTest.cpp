// The one-shot modifier (its record, its registry entry and the avatar
// message it makes of a one-shot message) and the seek point modifier (its
// record and its targets).
#include "AvatarTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voOneShotMod.h"
#include "voAvatar/voSeekPointMod.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voOneShotMsg.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

// A brain that keeps every avatar one-shot message its avatar receives.
class CatchBrain : public TestBrain {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* oneShot = voAvOneShotMsg::ConvertNoRef(msg)) {
            fCaught.emplace_back(oneShot);
            return true;
        }
        return TestBrain::MsgReceive(msg);
    }
    std::vector<crRef<voAvOneShotMsg>> fCaught;
};

// The human brain with its task queue in view.
class QueueProbe : public voAvBrainHuman {
public:
    using voArmatureBrain::fTaskQueue;
};

class OneShotModTest : public ArmatureFixture {
protected:
    void TearDown() override {
        fBrain = nullptr;
        ArmatureFixture::TearDown();
    }

    // A one-shot modifier attached to a new scene object of that name.
    voOneShotMod* AddOneShot(const std::string& target, voSceneObject** targetOut = nullptr) {
        voSceneObject* so = MakeObject(target);
        auto* mod = fMgr->AddLoaded<voOneShotMod>(target + "OneShot");
        LinkModifier(so, mod);
        if (targetOut)
            *targetOut = so;
        return mod;
    }
    // An avatar of that animation prefix whose brain catches messages.
    voSceneObject* AddAvatar(const std::string& name, const char* prefix) {
        voSceneObject* so = nullptr;
        voArmatureMod* arm = AddArmature(name, &so);
        arm->SetAnimationPrefix(prefix);
        fBrain = new CatchBrain;
        arm->PushBrain(fBrain); // the stack owns it
        return so;
    }
    std::vector<uint8_t> Write(voCreatable* obj) {
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }
    template <class T>
    void Read(T* obj, const std::vector<uint8_t>& bytes) {
        crRAMStream s;
        test::Fill(s, bytes);
        obj->Read(&s, fMgr);
    }
    // The multi-modifier record with no key and no flags.
    std::vector<uint8_t> Head() { return scenetest::Rec(fMgr).Synched(voKey()).U32(0).Get(); }

    test::TestAvatarMgr fAvatars;
    CatchBrain* fBrain = nullptr;
};

// Flag bytes read as true whatever their non-zero value and write back as 1;
// the smart seek byte becomes 1.0 and is written as 1.
TEST_F(OneShotModTest, RecordReadsAnyNonZeroByteAndWritesOne) {
    struct Case {
        uint8_t drivable, reversable, smart, noSeek;
    } cases[] = {{0, 0, 0, 0}, {7, 0, 2, 1}, {0, 0xFF, 1, 0x80}, {1, 1, 0x40, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(k.drivable) << int(k.reversable) << int(k.smart) << int(k.noSeek));
        crRef<voOneShotMod> mod(new voOneShotMod, crStealRef);
        Read(mod.Get(), test::ExpectedBytes()
                            .Raw(Head())
                            .Safe("SitDown")
                            .F32(2.5f)
                            .U8(k.drivable)
                            .U8(k.reversable)
                            .U8(k.smart)
                            .U8(k.noSeek)
                            .Get());
        EXPECT_EQ(mod->GetAnimName(), "SitDown");
        EXPECT_EQ(mod->GetSeekDuration(), 2.5f);
        EXPECT_EQ(mod->IsDrivable(), k.drivable != 0);
        EXPECT_EQ(mod->IsReversable(), k.reversable != 0);
        EXPECT_EQ(mod->GetSmartSeek(), k.smart ? 1.f : 0.f);
        EXPECT_EQ(mod->GetNoSeek(), k.noSeek != 0);
        EXPECT_EQ(Write(mod.Get()), test::ExpectedBytes()
                                        .Raw(Head())
                                        .Safe("SitDown")
                                        .F32(2.5f)
                                        .U8(k.drivable ? 1 : 0)
                                        .U8(k.reversable ? 1 : 0)
                                        .U8(k.smart ? 1 : 0)
                                        .U8(k.noSeek ? 1 : 0)
                                        .Get());
    }
}

// A new modifier writes its defaults; a record cut anywhere after the
// modifier part is refused and leaves the fields as they were.
TEST_F(OneShotModTest, DefaultsAndCutRecords) {
    crRef<voOneShotMod> mod(new voOneShotMod, crStealRef);
    const std::vector<uint8_t> defaults =
        test::ExpectedBytes().Raw(Head()).Safe("").F32(1.f).U8(0).U8(0).U8(0).U8(0).Get();
    EXPECT_EQ(Write(mod.Get()), defaults);

    const std::vector<uint8_t> full =
        test::ExpectedBytes().Raw(Head()).Safe("Wave").F32(3.f).U8(1).U8(1).U8(1).U8(1).Get();
    for (size_t cut = Head().size(); cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        crRef<voOneShotMod> fresh(new voOneShotMod, crStealRef);
        Read(fresh.Get(), std::vector<uint8_t>(full.begin(), full.begin() + cut));
        EXPECT_EQ(Write(fresh.Get()), defaults);
    }
}

// The prefix and the name meet without a separator; every setting travels
// in the avatar message, which also carries the one-shot message's own
// callback list and otherwise the seek defaults.
TEST_F(OneShotModTest, OneShotMessageBecomesAvatarMessage) {
    voSceneObject* seekPoint = nullptr;
    voOneShotMod* mod = AddOneShot("Chair", &seekPoint);
    mod->SetAnimName("SitDown");
    mod->SetSeekDuration(2.f);
    mod->SetDrivable(true);
    mod->SetSmartSeek(true);
    mod->SetNoSeek(true);
    voSceneObject* avatar = AddAvatar("Avatar", "Female");

    crRef<voOneShotMsg> msg(new voOneShotMsg(voKey(), mod->GetKey()), crStealRef);
    msg->SetPlayerKey(avatar->GetKey());
    msg->GetCallbacks()->AddCallback("Sit", mod->GetKey(), 3);
    EXPECT_TRUE(mod->MsgReceive(msg.Get()));

    ASSERT_EQ(fBrain->fCaught.size(), 1u);
    const voAvOneShotMsg* got = fBrain->fCaught[0].Get();
    EXPECT_EQ(got->fAnimName, "FemaleSitDown");
    EXPECT_EQ(got->GetSender(), mod->GetKey());
    ASSERT_EQ(got->GetNumReceivers(), 1u);
    EXPECT_EQ(got->GetReceiver(0), avatar->GetKey());
    EXPECT_EQ(got->fSeekPoint, seekPoint->GetKey());
    EXPECT_EQ(got->fDuration, 2.f);
    EXPECT_TRUE(got->fSmartSeek);
    EXPECT_TRUE(got->fNoSeek);
    EXPECT_TRUE(got->fDrivable);
    EXPECT_FALSE(got->fReversible);
    EXPECT_TRUE(got->HasBCastFlag(voMessage::kPropagateToModifiers));
    EXPECT_EQ(got->GetCallbacks(), msg->GetCallbacks());
    EXPECT_EQ(got->fAlignType, kAlignHandle);
    EXPECT_EQ(got->fFlags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    EXPECT_FALSE(got->GetFinishCallbackKey());
    EXPECT_EQ(got->fFinishMsg, nullptr);
    EXPECT_EQ(got->fTargetPos, crPoint3(0, 0, 0));

    // A plain seek stays plain.
    mod->SetSmartSeek(false);
    EXPECT_TRUE(mod->MsgReceive(msg.Get()));
    ASSERT_EQ(fBrain->fCaught.size(), 2u);
    EXPECT_FALSE(fBrain->fCaught[1]->fSmartSeek);
}

// Through the dispatcher to an avatar's human brain: a plain seek queues
// the seek task and then the one-shot, no-seek the one-shot alone.
TEST_F(OneShotModTest, HumanBrainQueuesTheTasks) {
    voOneShotMod* mod = AddOneShot("Lever");
    mod->SetAnimName("PullLever");
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    auto* brain = new QueueProbe;
    arm->PushBrain(brain); // the stack owns it
    const struct {
        bool noSeek;
        std::vector<std::string> tasks;
    } cases[] = {{false, {"voAvSeekTask", "voAvOneShotTask"}}, {true, {"voAvOneShotTask"}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.noSeek);
        brain->LeaveAge(); // empties the queue
        mod->SetNoSeek(k.noSeek);
        crRef<voOneShotMsg> msg(new voOneShotMsg(voKey(), mod->GetKey()), crStealRef);
        msg->SetPlayerKey(so->GetKey());
        EXPECT_TRUE(mod->MsgReceive(msg.Get()));
        std::vector<std::string> queued;
        if (brain->GetCurrentTask())
            queued.push_back(brain->GetCurrentTask()->ClassName());
        for (voAvTask* task : brain->fTaskQueue)
            queued.push_back(task->ClassName());
        EXPECT_EQ(queued, k.tasks);
    }
}

// Messages that cannot reach an armature are taken and send nothing.
TEST_F(OneShotModTest, NoAvatarNoMessage) {
    voOneShotMod* mod = AddOneShot("Bench");
    mod->SetAnimName("Wave");
    AddAvatar("Avatar", "Male"); // the only brain that could catch anything
    voSceneObject* plain = MakeObject("NoArmature");
    auto* unloaded = fMgr->AddLoaded<voSceneObject>("Unloaded");
    const voKey unloadedKey = unloaded->GetKey();
    test::Imp(unloadedKey)->UnRegister(); // the key stays, its object goes

    const struct {
        const char* name;
        voKey player;
    } cases[] = {
        {"no player", voKey()}, {"not loaded", unloadedKey}, {"no armature", plain->GetKey()}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        crRef<voOneShotMsg> msg(new voOneShotMsg(voKey(), mod->GetKey()), crStealRef);
        msg->SetPlayerKey(k.player);
        EXPECT_TRUE(mod->MsgReceive(msg.Get()));
    }
    // Without a target there is no seek point either.
    crRef<voOneShotMod> loose(new voOneShotMod, crStealRef);
    crRef<voOneShotMsg> msg(new voOneShotMsg, crStealRef);
    EXPECT_TRUE(loose->MsgReceive(msg.Get()));
    EXPECT_TRUE(fBrain->fCaught.empty());
}

// Names that differ only in case share one entry, and the first modifier
// keeps it; a modifier that goes withdraws its entry.
TEST_F(OneShotModTest, RegistryKeepsTheFirstByNameWithoutCase) {
    voOneShotMod* first = AddOneShot("Lever");
    voOneShotMod* second = AddOneShot("LEVER");
    voOneShotMod* other = AddOneShot("Door");
    EXPECT_EQ(fAvatars.NumOneShots(), 2u);
    EXPECT_EQ(fAvatars.FindOneShot("lever"), first);
    EXPECT_EQ(fAvatars.FindOneShot("Door"), other);
    (void)second;

    test::Imp(first->GetKey())->UnRegister();
    EXPECT_EQ(fAvatars.FindOneShot("Lever"), nullptr);
    EXPECT_EQ(fAvatars.FindOneShot("Door"), other);
}

// Seek points: the name is a plain u32 count and the bytes as they are.
TEST_F(OneShotModTest, SeekPointRecords) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint8_t> tail;
    } cases[] = {
        {"empty", "", test::ExpectedBytes().U32(0).Get()},
        {"five ASCII", "Chair", test::ExpectedBytes().U32(5).Raw("Chair").Get()},
        {"UTF-8", "Sitz\xC3\xA4", test::ExpectedBytes().U32(6).Raw("Sitz\xC3\xA4").Get()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        crRef<voSeekPointMod> point(new voSeekPointMod(ST::string(k.text.c_str())), crStealRef);
        const std::vector<uint8_t> bytes = test::ExpectedBytes().Raw(Head()).Raw(k.tail).Get();
        EXPECT_EQ(Write(point.Get()), bytes);
        crRef<voSeekPointMod> back(new voSeekPointMod("old"), crStealRef);
        Read(back.Get(), bytes);
        EXPECT_EQ(back->GetName(), k.text.empty() ? "old" : k.text.c_str());
    }
}

// Counts of zero and 0x80000000 or more read nothing; a count beyond the
// record is refused before anything is allocated; text that is not UTF-8
// is refused with one line, never an escaping exception.
TEST_F(OneShotModTest, SeekPointOddCounts) {
    for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu, 1000u}) {
        SCOPED_TRACE(count);
        crRef<voSeekPointMod> point(new voSeekPointMod("Kept"), crStealRef);
        Read(point.Get(), test::ExpectedBytes().Raw(Head()).U32(count).Raw("abc").Get());
        EXPECT_EQ(point->GetName(), "Kept");
    }
    crRef<voSeekPointMod> point(new voSeekPointMod("Kept"), crStealRef);
    const size_t refusals = test::RefusalLines().size();
    EXPECT_NO_THROW(
        Read(point.Get(), test::ExpectedBytes().Raw(Head()).U32(2).U8(0xC3).U8(0x28).Get()));
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
    EXPECT_EQ(point->GetName(), "Kept");
}

// Attaching a seek point only lists its object: nothing registers.
TEST_F(OneShotModTest, SeekPointAttachOnlyAddsTheTarget) {
    voSceneObject* so = MakeObject("Spot");
    auto* point = fMgr->AddLoaded<voSeekPointMod>("SpotPoint");
    LinkModifier(so, point);
    ASSERT_EQ(point->GetNumTargets(), 1u);
    EXPECT_EQ(point->GetTarget(0), so);
    EXPECT_EQ(fAvatars.NumOneShots(), 0u);
    EXPECT_EQ(fAvatars.NumSpawnPoints(), 0);
    EXPECT_TRUE(point->IEval(0, 0, 0));
}

} // namespace
