// The creature spawner over the real resource manager: when attaching
// spawns, the creature load it asks the avatar manager for, the one
// notification it sends again with each spawn, and its record.
#include "voAvatar/voNPCSpawnMod.h"

#include "CoreLib/crStream.h"
#include "support/NestedRecord.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests hang a spawner on a scene object and watch two outlets: the game messages that reach
// the net app double and the notifications delivered to a recording receiver. AddTarget is the
// trigger, so MakeSpawner registers the modifier and gives it its notification first, and fLoads
// and fSent are read afterwards. The record tests leave AddTarget out and work on spawners without
// keys, writing them to memory streams and reading whole, altered, cut or nested bytes back.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class NPCSpawnTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kLoc = voLocation(0x1B0);
    static constexpr voLocation kCustomLoc = voLocation(0x1B1);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "Garden", "Pond"));
        ASSERT_TRUE(fMgr->CreatePage(kCustomLoc, "CustomAvatars", "Quab"));
        // The model sits under its own name on a page apart from the one holding the spot, the
        // receiver and the spawners.
        fKeys.push_back(fMgr->NewKey("Quab", new voSceneObject, kCustomLoc));
        fSpot = new voSceneObject;
        fKeys.push_back(fMgr->NewKey("QuabSpot", fSpot, kLoc));
        fLogic = new test::RecordingReceiver;
        fKeys.push_back(fMgr->NewKey("Logic", fLogic, kLoc));
        fApp->fOwned = voSynchedObject::kYes;
        // The three lists grow together, so one index describes one load. Other game messages are
        // ignored.
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
                fLoads.push_back(load->GetCloneKey()->GetUoid().GetObjectName().c_str());
                fSpawnPoints.push_back(load->GetSpawnPoint());
                fPlayers.push_back(load->GetIsPlayer());
            }
        };
        // What each notification held while it was delivered.
        fLogic->fOnReceive = [this](voMessage* msg) {
            auto* notify = voNotifyMsg::ConvertNoRef(msg);
            if (!notify)
                return;
            // Count and keys are copied during delivery because the spawner clears and refills its
            // message for the next spawn. Looking through the pointer later would show the newest
            // contents, not what arrived here.
            Sent sent{notify, notify->GetEventCount(), {}, {}};
            if (auto* ev = static_cast<proSpawnedEventData*>(
                    notify->FindEventRecord(proEventData::kSpawned))) {
                sent.fSpawner = ev->fSpawner;
                sent.fSpawnee = ev->fSpawnee;
            }
            fSent.push_back(sent);
        };
        fAvatarMgr = voAvatarMgr::Init();
    }
    void TearDown() override {
        // fSent and fSpawnPoints hold keys, so they let go of them before the pages are taken
        // down. The queue is then run once more after the manager's shutdown, while the fixture's
        // objects still exist.
        fSent.clear();
        fSpawnPoints.clear();
        voAvatarMgr::ShutDown();
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // A spawner on the page, listed first so that it goes before the keys
    // it holds.
    voNPCSpawnMod* MakeSpawner(const char* model, bool autoSpawn, bool withNotify) {
        auto* mod = new voNPCSpawnMod(model, "Keeper", autoSpawn);
        // The counter gives every spawner of a test its own name: Spawner1, Spawner2 and so on.
        // The key has to be made before the notification below, which takes mod->GetKey() as its
        // sender.
        fKeys.insert(fKeys.begin(), fMgr->NewKey("Spawner" + std::to_string(++fMade), mod, kLoc));
        if (withNotify) {
            // The local reference ends with this block, so from then on the message lives by the
            // reference the spawner holds.
            crRef<voNotifyMsg> notify(new voNotifyMsg(mod->GetKey(), fLogic->GetKey()), crStealRef);
            notify->AddActivateEvent(true); // cleared by each spawn
            mod->SetNotify(notify.Get());
        }
        return mod;
    }

    // One delivery as seen on arrival. Both keys stay empty if the message held no spawned event,
    // while an empty fSpawnee beside a filled fSpawner means the load gave no key.
    struct Sent {
        voMessage* fMsg; // identity only
        size_t fEvents;
        voKey fSpawner;
        voKey fSpawnee;
    };

    test::NetAppScope fApp;
    voAvatarMgr* fAvatarMgr = nullptr;
    voSceneObject* fSpot = nullptr;
    test::RecordingReceiver* fLogic = nullptr;
    std::vector<std::string> fLoads;
    std::vector<voKey> fSpawnPoints;
    std::vector<bool> fPlayers;
    std::vector<Sent> fSent;
    int fMade = 0;
};

TEST_F(NPCSpawnTest, AttachingSpawnsOnlyWhenAskedOwnedAndNamed) {
    struct Case {
        const char* name;
        const char* model;
        bool autoSpawn;
        // A plain int, so that a row can pass 2. That row expects no spawn: the spawner must see
        // kYes itself, not just something other than kNo.
        int owned;
        bool spawns;
    } cases[] = {
        {"all three", "Quab", true, voSynchedObject::kYes, true},
        {"no auto spawn", "Quab", false, voSynchedObject::kYes, false},
        {"another client owns it", "Quab", true, voSynchedObject::kNo, false},
        {"ownership undecided", "Quab", true, 2, false},
        {"no model name", "", true, voSynchedObject::kYes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All five rows share one fixture, so without clearing, the first row's load and report
        // would be counted again in the later ones.
        fLoads.clear();
        fSent.clear();
        fApp->fOwned = c.owned;
        voNPCSpawnMod* mod = MakeSpawner(c.model, c.autoSpawn, true);
        mod->AddTarget(fSpot);
        EXPECT_EQ(mod->GetTarget(), fSpot) << "the target is kept in any case";
        EXPECT_EQ(fLoads.size(), c.spawns ? 1u : 0u);
        EXPECT_EQ(fSent.size(), c.spawns ? 1u : 0u);
        EXPECT_EQ(bool(mod->GetSpawnedKey()), c.spawns);
    }
}

TEST_F(NPCSpawnTest, ASpawnLoadsTheCreatureAtItsTargetAndReportsIt) {
    voNPCSpawnMod* mod = MakeSpawner("Quab", true, true);
    mod->AddTarget(fSpot);
    // The name is taken from the clone's key, which keeps the name of the object it was cloned
    // from.
    ASSERT_EQ(fLoads, (std::vector<std::string>{"Quab"}));
    EXPECT_EQ(fSpawnPoints[0], fSpot->GetKey());
    EXPECT_EQ(fPlayers[0], false) << "a creature, not a player";
    // Copied now, since the second AddTarget replaces the key the spawner remembers.
    const voKey first = mod->GetSpawnedKey();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->GetUoid().IsClone());

    // A second attachment spawns again with the same message object, which
    // holds just the new spawned event each time.
    mod->AddTarget(fSpot);
    ASSERT_EQ(fSent.size(), 2u);
    EXPECT_EQ(fSent[0].fMsg, fSent[1].fMsg);
    EXPECT_EQ(fSent[0].fMsg, mod->GetNotify());
    // The message starts out with an activate event. Were nothing cleared, the first delivery
    // would hold two events and the second three, so a count of one in both shows that the list is
    // emptied before each spawn.
    EXPECT_EQ(fSent[0].fEvents, 1u);
    EXPECT_EQ(fSent[1].fEvents, 1u);
    EXPECT_EQ(fSent[0].fSpawner, mod->GetKey());
    EXPECT_EQ(fSent[0].fSpawnee, first);
    EXPECT_EQ(fSent[1].fSpawnee, mod->GetSpawnedKey());
    EXPECT_NE(fSent[1].fSpawnee, first) << "a second creature";
    fKeys.push_back(first); // released after the spawner
}

TEST_F(NPCSpawnTest, SpawnsBeforeTheFirstDeliveryEachReportTheirOwnCreature) {
    voNPCSpawnMod* mod = MakeSpawner("Quab", true, true);
    // Marker values, looked for at the end on whichever message the spawner then holds.
    mod->GetNotify()->fID = 7;
    mod->GetNotify()->SetState(1.f);
    // Delivery held off: both spawns are queued before either arrives.
    ASSERT_TRUE(crgResMgr::Dispatch()->SetMsgBuffering(true));
    mod->AddTarget(fSpot);
    const voKey first = mod->GetSpawnedKey();
    // The first report is still queued here. Refilling that same object would make both deliveries
    // name the second creature, so this spawn needs a message of its own.
    mod->AddTarget(fSpot);
    const voKey second = mod->GetSpawnedKey();
    EXPECT_TRUE(fSent.empty());
    crgResMgr::Dispatch()->SetMsgBuffering(false);
    crgResMgr::Dispatch()->MsgQueueProcess();

    ASSERT_EQ(fSent.size(), 2u);
    // Without this check two empty keys would compare equal below and the test would pass with no
    // creature at all.
    ASSERT_TRUE(first);
    ASSERT_NE(first, second);
    EXPECT_EQ(fSent[0].fEvents, 1u);
    EXPECT_EQ(fSent[1].fEvents, 1u);
    EXPECT_EQ(fSent[0].fSpawnee, first) << "the first report keeps its own creature";
    EXPECT_EQ(fSent[1].fSpawnee, second);
    EXPECT_EQ(fSent[1].fSpawner, mod->GetKey());
    // The report sent later is the stored one's twin, not a stripped copy.
    const voNotifyMsg* now = mod->GetNotify();
    // Fetched afresh, because the stored message may no longer be the object that was marked
    // above.
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->fID, 7);
    EXPECT_EQ(now->fState, 1.f);
    EXPECT_EQ(now->GetSender(), mod->GetKey());
    ASSERT_EQ(now->GetNumReceivers(), 1u);
    EXPECT_EQ(now->GetReceiver(0), fLogic->GetKey());
    fKeys.push_back(first); // released after the spawner
    fKeys.push_back(second);
}

TEST_F(NPCSpawnTest, ALoadThatGivesNoKeyStillReports) {
    voNPCSpawnMod* mod = MakeSpawner("Quab", true, true);
    voNetApp::SetInstance(nullptr); // owned, but nothing can be loaded
    mod->AddTarget(fSpot);
    // Put back before the first ASSERT, which could leave the test early, and in time for the
    // quiet spawner, whose load has to succeed.
    voNetApp::SetInstance(fApp.Get());
    EXPECT_FALSE(mod->GetSpawnedKey());
    ASSERT_EQ(fSent.size(), 1u);
    EXPECT_EQ(fSent[0].fSpawner, mod->GetKey());
    EXPECT_FALSE(fSent[0].fSpawnee);

    // Without a notification a spawn sends nothing.
    voNPCSpawnMod* quiet = MakeSpawner("Quab", true, false);
    quiet->AddTarget(fSpot);
    EXPECT_TRUE(quiet->GetSpawnedKey());
    EXPECT_EQ(fSent.size(), 1u);
}

// ---- Records ----

// A spawner without a key, as a record carries one.
crRef<voNPCSpawnMod> Unkeyed(const char* model, bool autoSpawn, const voKey& receiver = {}) {
    crRef<voNPCSpawnMod> mod(new voNPCSpawnMod(model, "Keeper", autoSpawn), crStealRef);
    if (receiver) {
        crRef<voNotifyMsg> notify(new voNotifyMsg(voKey(), receiver), crStealRef);
        notify->AddActivateEvent(true);
        mod->SetNotify(notify.Get());
    }
    return mod;
}

// The record of a spawner without its class word.
std::vector<uint8_t> RecordOf(crResMgr* mgr, voNPCSpawnMod* mod) {
    crRAMStream out;
    // Write is called directly, so these bytes go back through Read on an existing spawner.
    // ReadCreatable would expect the class index that WriteCreatable puts in front.
    mod->Write(&out, mgr);
    std::vector<uint8_t> bytes(out.GetEOF());
    out.Rewind();
    out.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

TEST_F(NPCSpawnTest, RecordsRoundTrip) {
    for (bool withNotify : {false, true}) {
        SCOPED_TRACE(withNotify ? "with a notification" : "without");
        crRef<voNPCSpawnMod> mod = Unkeyed("Quab", true, withNotify ? fLogic->GetKey() : voKey());
        crRAMStream out;
        fMgr->WriteCreatable(&out, mod.Get());
        out.Rewind();
        crRef<voNPCSpawnMod> back(voNPCSpawnMod::ConvertNoRef(fMgr->ReadCreatable(&out)),
                                  crStealRef);
        ASSERT_NE(back.Get(), nullptr);
        // Reading must use up exactly what was written, or whatever follows in a stream would be
        // read from the wrong place.
        EXPECT_TRUE(out.AtEnd());
        EXPECT_EQ(back->GetModelName(), ST::string("Quab"));
        EXPECT_EQ(back->GetAccountName(), ST::string("Keeper"));
        EXPECT_TRUE(back->GetAutoSpawn());
        ASSERT_EQ(back->GetNotify() != nullptr, withNotify);
        if (withNotify) {
            EXPECT_EQ(back->GetNotify()->GetEventCount(), 1u);
            EXPECT_EQ(back->GetNotify()->GetReceiver(0), fLogic->GetKey());
        }
        // Comparing the bytes also covers record fields that the checks above don't look at.
        EXPECT_EQ(RecordOf(fMgr, back.Get()), RecordOf(fMgr, mod.Get())) << "written back the same";
    }
}

TEST_F(NPCSpawnTest, WithoutANotificationTheRecordEndsWithAZeroByte) {
    const std::vector<uint8_t> bytes = RecordOf(fMgr, Unkeyed("Quab", false).Get());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.back(), 0) << "no notification follows";
    EXPECT_EQ(bytes[bytes.size() - 2], 0) << "auto spawn off";
    // The model name is the only difference: four bytes of text.
    EXPECT_EQ(bytes.size(), RecordOf(fMgr, Unkeyed("", false).Get()).size() + 4);
}

TEST_F(NPCSpawnTest, AStoredCreatableThatIsNoNotificationIsDropped) {
    std::vector<uint8_t> bytes = RecordOf(fMgr, Unkeyed("Quab", true).Get());
    bytes.back() = 1; // a creatable follows: a go-to-goal message
    crRAMStream in;
    in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    crRef<voAIGoToGoalMsg> other(new voAIGoToGoalMsg, crStealRef);
    // Goes through WriteCreatable because the reader needs the class index to know what to build.
    fMgr->WriteCreatable(&in, other.Get());
    in.Rewind();

    crRef<voNPCSpawnMod> back(new voNPCSpawnMod, crStealRef);
    back->Read(&in, fMgr);
    // The unwanted message is still read to its end before it is dropped, and the rest of the
    // spawner stays valid, auto spawn included.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back->GetNotify(), nullptr);
    EXPECT_TRUE(back->GetAutoSpawn());
}

TEST_F(NPCSpawnTest, ACutRecordIsRefusedAndSpawnsNothing) {
    const std::vector<uint8_t> whole =
        RecordOf(fMgr, Unkeyed("Quab", true, fLogic->GetKey()).Get());
    const size_t plainSize = RecordOf(fMgr, Unkeyed("Quab", true).Get()).size();
    // Cut inside the account name, and just before the auto-spawn byte.
    for (size_t cut : {plainSize - 6, plainSize - 2}) {
        SCOPED_TRACE(cut);
        crRAMStream in;
        in.Write(static_cast<uint32_t>(cut), whole.data());
        in.Rewind();
        crRef<voNPCSpawnMod> back(new voNPCSpawnMod, crStealRef);
        // Set beforehand, so that false afterwards proves Read turned it off and not that it was
        // never on.
        back->SetAutoSpawn(true);
        back->Read(&in, fMgr);
        EXPECT_FALSE(back->GetAutoSpawn());
        EXPECT_EQ(back->GetNotify(), nullptr);
    }
}

TEST_F(NPCSpawnTest, SpawnersNestedInSpawnersAreBoundedLikeAnyCreatable) {
    // One spawner whose stored creatable is none, as the writer marks an
    // empty creatable slot: its class index first, the none last.
    crRAMStream one;
    fMgr->WriteCreatable(&one, Unkeyed("Quab", true).Get());
    std::vector<uint8_t> oneLevel(one.GetEOF());
    one.Rewind();
    one.Read(static_cast<uint32_t>(oneLevel.size()), oneLevel.data());
    oneLevel.back() = 1; // a creatable follows
    crRAMStream none;
    fMgr->WriteCreatable(&none, nullptr);
    std::vector<uint8_t> noneBytes(none.GetEOF());
    none.Rewind();
    none.Read(static_cast<uint32_t>(noneBytes.size()), noneBytes.data());
    // The bytes now form a complete creatable: class index, spawner fields, a flag of 1 and the
    // none that the flag promises.
    oneLevel.insert(oneLevel.end(), noneBytes.begin(), noneBytes.end());

    // Three levels must read normally. At 100000, a reader that called itself once per level
    // without a bound could run out of stack.
    for (int levels : {3, 100000}) {
        SCOPED_TRACE(levels);
        // Refusal lines add up over the run, so only the difference counts.
        const size_t refusals = test::RefusalLines().size();
        const std::vector<uint8_t> deep = test::NestedRecord(oneLevel, 0, levels);
        crRAMStream in;
        in.Write(static_cast<uint32_t>(deep.size()), deep.data());
        in.Rewind();
        crRef<voNPCSpawnMod> back(voNPCSpawnMod::ConvertNoRef(fMgr->ReadCreatable(&in)),
                                  crStealRef);
        ASSERT_NE(back.Get(), nullptr);
        EXPECT_EQ(back->GetNotify(), nullptr) << "a spawner is no notification";
        if (levels == 3) {
            EXPECT_TRUE(in.AtEnd());
            EXPECT_TRUE(back->GetAutoSpawn());
            EXPECT_EQ(test::RefusalLines().size(), refusals);
        } else {
            // The outer spawner's own auto-spawn byte was 1 and came before the nested part, so a
            // refusal deeper down has to switch it off again.
            EXPECT_FALSE(back->GetAutoSpawn()) << "a spoilt record spawns nothing";
            // One line for the whole record, not one for each level on the way back out.
            EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        }
    }
}

} // namespace
