// The cooperative animation coordinator on real armatures and the real
// avatar manager: starting the host, the offer, the guest's seek and
// acceptance, the time-out, its names and its checked record.
#include "voAvatar/voCoopCoordinator.h"
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnTimer/crTimer.h"
#include "vnTimer/voTimerCallbackManager.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkNetMsgCreatable.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using avtest::TestBrain;
using G = voAvBrainGeneric;
using S = voAnimStage;

constexpr uint32_t kID = 77;
constexpr uint16_t kSerial = 5;

// An armature that notes the avatar messages it gets. Seeks stop here, as
// the seek task needs a human brain and a controller: the tests answer for
// the seek with its done message.
class SpyArmature : public voArmatureMod {
public:
    struct Seek {
        voKey sender, seekPoint, finish;
        crPoint3 target, lookAt;
        float duration = -1.f;
        bool smart = false;
        uint8_t flags = 0xFF;
    };
    bool MsgReceive(voMessage* msg) override {
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            fSeeks.push_back({seek->GetSender(), seek->fSeekPoint, seek->fFinishKey,
                              seek->fTargetPos, seek->fTargetLookAt, seek->fDuration,
                              seek->fSmartSeek, seek->fFlags});
            return true;
        }
        if (auto* task = voAvTaskMsg::ConvertNoRef(msg)) {
            auto* push = voAvTaskBrain::ConvertNoRef(task->GetTask());
            fPushed.push_back(push ? push->GetBrain() : nullptr);
            fTaskSenders.push_back(task->GetSender());
        }
        if (auto* generic = voAvBrainGenericMsg::ConvertNoRef(msg)) {
            if (generic->fType == voAvBrainGenericMsg::kNextStage && !generic->fSetTime &&
                !generic->fSetDirection)
                ++fAdvances;
        }
        return voArmatureMod::MsgReceive(msg);
    }

    std::vector<Seek> fSeeks;
    std::vector<voArmatureBrain*> fPushed; // the brains of brain tasks
    std::vector<voKey> fTaskSenders;
    int fAdvances = 0; // plain next-stage messages
};

class CoopTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        for (const char* clip : {"MaleA", "MaleB", "MaleC"})
            DoorClip(clip, "Door");
        ASSERT_NE(voAvatarMgr::Init(), nullptr);
        fAvatarMgr = voAvatarMgr::GetInstance();
        if (!vogTimerCallbackMgr::Mgr())
            fMgr->AddLoaded<voTimerCallbackManager>("Timers");
        fTimers = vogTimerCallbackMgr::Mgr();
        fHost = AddArmature<SpyArmature>("Host", &fHostSo);
        fGuest = AddArmature<SpyArmature>("Guest", &fGuestSo);
        Place(fHostSo, 1.f, 2.f, 0.f);
        Place(fGuestSo, 4.f, 6.f, 0.f);
        fHost->PushBrain(new TestBrain("hostBase", nullptr));
        fGuest->PushBrain(new TestBrain("guestBase", nullptr));
        fBone = MakeObject("HostHand", fHostSo);
        AddChannelMod(fBone, "Hand");
        fAccepted = fMgr->AddLoaded<test::RecordingReceiver>("Accepted");
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* coop = voAvCoopMsg::ConvertNoRef(msg))
                fNetCoop.push_back(coop->fCommand);
        };
    }
    void TearDown() override {
        fApp->fOnGameMessage = nullptr;
        fApp->fLocalPlayer = voKey();
        voAvatarMgr::ShutDown();
        Drain();
        ArmatureFixture::TearDown();
    }

    static void Drain() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    // Host stages: A, the offer stage B that waits for the coordinator, C.
    // Guest stages: A, the accept stage B. Every stage reports its entry.
    voAvBrainCoop* HostBrain() {
        voAnimStageVec stages{new S("A", S::kNotifyEnter),
                              new S("B", S::kNotifyEnter, S::kForwardAuto, S::kBackNone,
                                    S::kAdvanceNone, S::kRegressNone, 0),
                              new S("C", S::kNotifyEnter, S::kForwardAuto, S::kBackNone,
                                    S::kAdvanceNone, S::kRegressNone, 0)};
        return new voAvBrainCoop(std::move(stages), nullptr, nullptr, voKey(), 0, 0.f, 0.f,
                                 G::kMoveStandstill, kID, kSerial, fHostSo->GetKey(),
                                 fGuestSo->GetKey());
    }
    voAvBrainCoop* GuestBrain() {
        voAnimStageVec stages{new S("A", S::kNotifyEnter),
                              new S("B", S::kNotifyEnter, S::kForwardAuto, S::kBackNone,
                                    S::kAdvanceNone, S::kRegressNone, 0)};
        return new voAvBrainCoop(std::move(stages), nullptr, nullptr, voKey(), 0, 0.f, 0.f,
                                 G::kMoveStandstill, kID, kSerial, fHostSo->GetKey(),
                                 fGuestSo->GetKey());
    }
    // A coordinator over new brains (offer stage 1, accept stage 1) whose
    // guest-accept message goes to fAccepted; the caller owns it.
    crRef<voCoopCoordinator> Coordinator(bool autoStart, const char* bone = "Hand") {
        crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
        crRef<voAvBrainCoop> guest(GuestBrain(), crStealRef);
        crRef<voMessage> accept(new test::TestMsg("accepted"), crStealRef);
        accept->AddReceiver(fAccepted->GetKey());
        return crRef<voCoopCoordinator>(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                              host.Get(), guest.Get(), bone, 1, 1,
                                                              accept.Get(), autoStart),
                                        crStealRef);
    }
    // The one guest-accept message a coordinator may carry between clients:
    // the book-sharing animation's link, here addressed to fAccepted.
    voLinkToAgeMsg* LinkMsg() {
        auto* link = new voLinkToAgeMsg;
        link->AddReceiver(fAccepted->GetKey());
        return link;
    }
    // Sends the coordinator to the avatar manager as the starting client
    // does, and lets the manager take it over.
    void Start(voCoopCoordinator* coordinator, uint32_t id = kID, uint16_t serial = kSerial) {
        auto* msg = new voAvCoopMsg(voAvCoopMsg::kStartNew, id, serial);
        msg->SetCoordinator(coordinator);
        msg->Send();
        Drain();
    }
    // A multistage notification of the cooperation from an avatar, through
    // the avatar manager; true when a coordinator took it.
    bool Notify(voSceneObject* from, int32_t stage, int32_t event, uint32_t id = kID,
                uint16_t serial = kSerial) {
        crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
        msg->SetSender(from->GetKey());
        msg->AddMultiStageEvent(stage, event, from->GetKey());
        msg->AddCoopEvent(id, serial);
        const bool taken = fAvatarMgr->MsgReceive(msg.Get());
        Drain();
        return taken;
    }
    void Deliver(voMessage* msg, const voKey& to) {
        msg->Send(to);
        Drain();
    }
    // One frame of an armature's top brain; the brain below takes over when
    // it answers false.
    void Step(voArmatureMod* arm, float seconds = 0.1f) {
        voArmatureBrain* top = arm->GetCurrentBrain();
        if (!top->Apply(fClock.Advance(seconds), seconds))
            arm->PopAndRetireBrain();
        Drain();
    }

    voAvatarMgr* fAvatarMgr = nullptr;
    voTimerCallbackManager* fTimers = nullptr;
    SpyArmature* fHost = nullptr;
    SpyArmature* fGuest = nullptr;
    voSceneObject* fHostSo = nullptr;
    voSceneObject* fGuestSo = nullptr;
    voSceneObject* fBone = nullptr;
    test::RecordingReceiver* fAccepted = nullptr;
    std::vector<voAvCoopMsg::Command> fNetCoop; // coop messages handed to the network
};

// Taking a new coordinator over starts the host: it turns where it stands
// to face the guest and is handed its brain by a task from the coordinator.
TEST_F(CoopTest, StartingTurnsTheHostAndPushesItsBrain) {
    auto coordinator = Coordinator(true);
    ASSERT_TRUE(coordinator->GetKey());
    EXPECT_EQ(coordinator->GetInitiatorID(), kID);
    EXPECT_EQ(coordinator->GetInitiatorSerial(), kSerial);
    // Both brains report to the avatar manager.
    EXPECT_EQ(coordinator->GetHostBrain()->GetRecipients(),
              std::vector<voKey>{fAvatarMgr->GetKey()});
    EXPECT_EQ(coordinator->GetGuestBrain()->GetRecipients(),
              std::vector<voKey>{fAvatarMgr->GetKey()});
    voAvBrainCoop* hostBrain = coordinator->GetHostBrain();
    Start(coordinator.Get());
    EXPECT_EQ(coordinator->GetHostBrain(), nullptr) << "handed to the host";

    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_TRUE(fAvatarMgr->IsACoopRunning());
    ASSERT_EQ(fHost->fSeeks.size(), 1u);
    const SpyArmature::Seek& turn = fHost->fSeeks[0];
    EXPECT_FALSE(turn.sender);
    EXPECT_FALSE(turn.seekPoint);
    EXPECT_TRUE(turn.smart);
    EXPECT_EQ(turn.duration, 1.f);
    EXPECT_EQ(turn.flags, 0);
    EXPECT_EQ(turn.target, crPoint3(1.f, 2.f, 0.f));
    EXPECT_EQ(turn.lookAt, crPoint3(4.f, 6.f, 0.f));
    EXPECT_EQ(fHost->fPushed, std::vector<voArmatureBrain*>{hostBrain});
    EXPECT_EQ(fHost->fTaskSenders, std::vector<voKey>{coordinator->GetKey()});
    EXPECT_TRUE(fGuest->fSeeks.empty());
    EXPECT_TRUE(fGuest->fPushed.empty());
    EXPECT_NE(test::ReadLog("Avatar.0.log").find("COOP: IStartHost()"), std::string::npos);

    // The host's base brain runs the task: the coop brain is on top.
    Step(fHost);
    EXPECT_EQ(fHost->GetCurrentBrain(), hostBrain);

    // Started again (a notification from a third party): the host turns
    // again but its brain is not pushed a second time.
    voSceneObject* third = MakeObject("Third");
    EXPECT_TRUE(Notify(third, 0, proEventData::kEnterStage));
    EXPECT_EQ(fHost->fSeeks.size(), 2u);
    EXPECT_EQ(fHost->fPushed.size(), 1u);
}

// Without the guest loaded the host does not turn, but still gets its brain.
TEST_F(CoopTest, AMissingGuestSkipsOnlyTheTurn) {
    voSceneObject* stranger = MakeObject("Stranger");
    crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
    crRef<voCoopCoordinator> coordinator(
        new voCoopCoordinator(fHostSo->GetKey(), stranger->GetKey(), host.Get(), nullptr, "Hand", 1,
                              1, nullptr, true),
        crStealRef);
    Start(coordinator.Get());
    EXPECT_TRUE(fHost->fSeeks.empty());
    EXPECT_EQ(fHost->fPushed, std::vector<voArmatureBrain*>{host.Get()});
}

// Only the host entering its offer stage starts the guest, once: it seeks
// the host's synch bone and the time-out starts.
TEST_F(CoopTest, OnlyTheFirstOfferStartsTheGuest) {
    auto coordinator = Coordinator(true);
    Start(coordinator.Get());
    struct Case {
        int32_t stage, event;
    };
    for (const Case& c :
         {Case{0, proEventData::kEnterStage}, Case{2, proEventData::kEnterStage},
          Case{1, proEventData::kBeginingOfLoop}, Case{1, proEventData::kAdvanceNextStage}}) {
        SCOPED_TRACE(testing::Message() << c.stage << "/" << c.event);
        EXPECT_TRUE(Notify(fHostSo, c.stage, c.event));
        EXPECT_FALSE(coordinator->GetGuestAccepted());
        EXPECT_TRUE(fGuest->fSeeks.empty());
        EXPECT_EQ(fTimers->GetNumCallbacks(), 0u);
    }

    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
    EXPECT_TRUE(coordinator->GetGuestAccepted());
    ASSERT_EQ(fGuest->fSeeks.size(), 1u);
    const SpyArmature::Seek& seek = fGuest->fSeeks[0];
    EXPECT_EQ(seek.sender, coordinator->GetKey());
    EXPECT_EQ(seek.seekPoint, fBone->GetKey());
    EXPECT_EQ(seek.finish, coordinator->GetKey());
    EXPECT_EQ(seek.duration, 0.f);
    EXPECT_TRUE(seek.smart);
    EXPECT_EQ(seek.flags, voAvSeekMsg::kSeekFlagNoWarpOnTimeout);
    ASSERT_EQ(fTimers->GetNumCallbacks(), 1u);
    const voTimerCallback* timeout = fTimers->GetCallback(0);
    auto* timerMsg = voTimerCallbackMsg::ConvertNoRef(timeout->fMsg);
    ASSERT_NE(timerMsg, nullptr);
    EXPECT_EQ(timerMsg->fID, 1);
    EXPECT_EQ(timerMsg->GetReceiver(0), coordinator->GetKey());
    EXPECT_EQ(timerMsg->GetAllBCastFlags(), uint32_t{voMessage::kLocalPropagate});
    EXPECT_NEAR(timeout->fTime - crTimer::GetSysSeconds(), 15.0, 1e-3);

    // A second entry of the offer stage changes nothing.
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
    EXPECT_EQ(fGuest->fSeeks.size(), 1u);
    EXPECT_EQ(fTimers->GetNumCallbacks(), 1u);
}

// Without auto start the host's brain waits for the guest's click (when it
// still stands on the host's stack); the accepted message then starts the
// guest.
TEST_F(CoopTest, WithoutAutoStartTheHostWaitsForTheClick) {
    {
        // The brain's push is still queued: nothing to wait.
        auto queued = Coordinator(false);
        voAvBrainCoop* hostBrain = queued->GetHostBrain();
        Start(queued.Get());
        EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
        EXPECT_TRUE(queued->GetGuestAccepted());
        EXPECT_FALSE(hostBrain->IsWaitingForClick());
        Step(fHost);
        ASSERT_EQ(fHost->GetCurrentBrain(), hostBrain);
        fHost->PopAndRetireBrain();
    }
    auto coordinator = Coordinator(false);
    voAvBrainCoop* hostBrain = coordinator->GetHostBrain();
    Start(coordinator.Get());
    Step(fHost);
    ASSERT_EQ(fHost->GetCurrentBrain(), hostBrain);
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
    EXPECT_TRUE(coordinator->GetGuestAccepted());
    EXPECT_TRUE(hostBrain->IsWaitingForClick());
    EXPECT_TRUE(fGuest->fSeeks.empty());

    auto* accepted = new voAvCoopMsg(voAvCoopMsg::kGuestAccepted, kID, kSerial);
    accepted->Send();
    Drain();
    EXPECT_EQ(fGuest->fSeeks.size(), 1u);
    EXPECT_EQ(fTimers->GetNumCallbacks(), 1u);
}

// A host without the synch bone: the guest never seeks, and the time-out
// moves the host on.
TEST_F(CoopTest, WithoutTheSynchBoneTheTimeOutMovesTheHostOn) {
    auto coordinator = Coordinator(true, "NoSuchBone");
    Start(coordinator.Get());
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
    EXPECT_TRUE(fGuest->fSeeks.empty());
    ASSERT_EQ(fTimers->GetNumCallbacks(), 1u);

    Deliver(new voTimerCallbackMsg(coordinator->GetKey(), 2), voKey());
    EXPECT_EQ(fHost->fAdvances, 0) << "another timer id";
    Deliver(new voTimerCallbackMsg(coordinator->GetKey(), 1), voKey());
    EXPECT_EQ(fHost->fAdvances, 1);
    EXPECT_FALSE(coordinator->IsActiveForReal());
    EXPECT_FALSE(fAvatarMgr->IsACoopRunning());
    EXPECT_EQ(fAccepted->fReceived.size(), 0u);
}

// Once the time-out moved the host on, news of the guest that comes late
// straight to the coordinator's key (a second time-out, the guest's seek
// giving up) must not move the host a second time.
TEST_F(CoopTest, AfterTheTimeOutLateNewsLeavesTheHostAlone) {
    const struct {
        const char* name;
        bool seekAbort; // else a second time-out
    } cases[] = {{"second time-out", false}, {"seek gave up late", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int advancesBefore = fHost->fAdvances;
        auto coordinator = Coordinator(true);
        Start(coordinator.Get());
        EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
        Deliver(new voTimerCallbackMsg(coordinator->GetKey(), 1), voKey());
        EXPECT_EQ(fHost->fAdvances - advancesBefore, 1);
        EXPECT_TRUE(coordinator->GetGuestLinked()) << "the guest did not arrive in time";

        if (c.seekAbort)
            Deliver(new voAvTaskSeekDoneMsg(fGuestSo->GetKey(), coordinator->GetKey(), true),
                    voKey());
        else
            Deliver(new voTimerCallbackMsg(coordinator->GetKey(), 1), voKey());
        EXPECT_EQ(fHost->fAdvances - advancesBefore, 1);
    }
}

// The guest entering its accept stage sends the guest-accept message only
// on the guest's own client; every client moves the host on, and a time-out
// afterwards does nothing.
TEST_F(CoopTest, TheGuestAcceptsOnlyOnItsOwnClient) {
    for (bool guestIsLocal : {false, true}) {
        SCOPED_TRACE(guestIsLocal);
        fApp->fLocalPlayer = guestIsLocal ? fGuestSo->GetKey() : fHostSo->GetKey();
        const size_t acceptedBefore = fAccepted->fReceived.size();
        const int advancesBefore = fHost->fAdvances;
        auto coordinator = Coordinator(true);
        Start(coordinator.Get());
        EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
        EXPECT_TRUE(Notify(fGuestSo, 0, proEventData::kEnterStage));
        EXPECT_FALSE(coordinator->GetGuestLinked());

        EXPECT_TRUE(Notify(fGuestSo, 1, proEventData::kEnterStage));
        EXPECT_EQ(fAccepted->fReceived.size() - acceptedBefore, guestIsLocal ? 1u : 0u);
        EXPECT_TRUE(coordinator->GetGuestLinked());
        EXPECT_FALSE(coordinator->IsActiveForReal());
        EXPECT_EQ(fHost->fAdvances - advancesBefore, 1);

        // Finished: the manager hands it nothing more, and the time-out
        // leaves the host alone.
        EXPECT_FALSE(Notify(fGuestSo, 1, proEventData::kEnterStage));
        Deliver(new voTimerCallbackMsg(coordinator->GetKey(), 1), voKey());
        EXPECT_EQ(fHost->fAdvances - advancesBefore, 1);
    }
}

// The guest's seek ends: every client hears of it over the network. The
// report reaches this client's coordinator twice (through the avatar manager
// and at its own key) but acts once: the guest gets its brain once, or on an
// abort the host moves on once.
TEST_F(CoopTest, TheSeekReportActsOnceOnEveryClient) {
    fApp->fLocalPlayer = fGuestSo->GetKey();
    for (bool aborted : {false, true}) {
        SCOPED_TRACE(aborted);
        fNetCoop.clear();
        fGuest->fPushed.clear();
        const int advancesBefore = fHost->fAdvances;
        const size_t acceptedBefore = fAccepted->fReceived.size();
        auto coordinator = Coordinator(true);
        voAvBrainCoop* guestBrain = coordinator->GetGuestBrain();
        Start(coordinator.Get());
        EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));

        Deliver(new voAvTaskSeekDoneMsg(fGuestSo->GetKey(), coordinator->GetKey(), aborted),
                voKey());
        EXPECT_EQ(fNetCoop, std::vector<voAvCoopMsg::Command>{aborted ? voAvCoopMsg::kGuestSeekAbort
                                                                      : voAvCoopMsg::kGuestSeeked});
        if (aborted) {
            EXPECT_TRUE(fGuest->fPushed.empty());
            EXPECT_EQ(fHost->fAdvances - advancesBefore, 1);
            EXPECT_TRUE(coordinator->GetGuestLinked());
            EXPECT_FALSE(coordinator->IsActiveForReal());
            EXPECT_EQ(fAccepted->fReceived.size(), acceptedBefore) << "given up, never sent";
        } else {
            EXPECT_EQ(fGuest->fPushed, std::vector<voArmatureBrain*>{guestBrain});
            EXPECT_EQ(coordinator->GetGuestBrain(), nullptr);
            EXPECT_EQ(fHost->fAdvances - advancesBefore, 0);
            EXPECT_TRUE(coordinator->IsActiveForReal());
        }
    }
}

// Coop traffic reaches only an active coordinator of the same initiator id
// and serial (compared as 16 bits).
TEST_F(CoopTest, TrafficGoesOnlyToItsOwnCooperation) {
    auto coordinator = Coordinator(true);
    Start(coordinator.Get());
    EXPECT_FALSE(Notify(fHostSo, 1, proEventData::kEnterStage, kID + 1, kSerial));
    EXPECT_FALSE(Notify(fHostSo, 1, proEventData::kEnterStage, kID, kSerial + 1));
    EXPECT_FALSE(coordinator->GetGuestAccepted());
    crRef<voAvCoopMsg> other(new voAvCoopMsg(voAvCoopMsg::kGuestAccepted, kID, kSerial + 1),
                             crStealRef);
    EXPECT_FALSE(fAvatarMgr->MsgReceive(other.Get()));
    crRef<voNotifyMsg> untagged(new voNotifyMsg, crStealRef);
    untagged->AddMultiStageEvent(1, proEventData::kEnterStage, fHostSo->GetKey());
    untagged->SetSender(fHostSo->GetKey());
    EXPECT_FALSE(fAvatarMgr->MsgReceive(untagged.Get()));
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
    EXPECT_TRUE(coordinator->GetGuestAccepted());
}

// A new cooperation deletes every coordinator before it; one that cannot
// start (no host brain) is dropped with its message and leaves the running
// one alone.
TEST_F(CoopTest, ANewStartReplacesEveryEarlierCoordinator) {
    auto first = Coordinator(true);
    const voKey firstKey = first->GetKey();
    Start(first.Get());
    first = nullptr;
    ASSERT_TRUE(firstKey->ObjectIsLoaded());

    crRef<voCoopCoordinator> hostless(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                            nullptr, nullptr, "Hand", 1, 1, nullptr,
                                                            true),
                                      crStealRef);
    const voKey hostlessKey = hostless->GetKey();
    Start(hostless.Get());
    hostless = nullptr;
    EXPECT_FALSE(hostlessKey->ObjectIsLoaded()) << "gone with its message";
    EXPECT_TRUE(firstKey->ObjectIsLoaded());
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    Start(nullptr); // no coordinator at all
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);

    auto second = Coordinator(true);
    Start(second.Get(), kID + 1);
    EXPECT_FALSE(firstKey->ObjectIsLoaded()) << "deleted by the new start";
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage, kID + 1));
    EXPECT_TRUE(second->GetGuestAccepted());
}

// Names are the two avatars' names and a number 0 to 998 that wraps; the
// key lives in the host's location.
TEST_F(CoopTest, NamesCountUpToNineHundredNinetyEightAndWrap) {
    const std::string prefix = "HostGuest";
    auto number = [&](const voCoopCoordinator* c) {
        const std::string name = c->GetKey()->GetName().c_str();
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        return std::stoi(name.substr(prefix.size()));
    };
    bool wrapped = false;
    int previous = -1;
    for (int i = 0; i < 1000; ++i) {
        crRef<voCoopCoordinator> c(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                         nullptr, nullptr, "", 0, 0, nullptr,
                                                         false),
                                   crStealRef);
        ASSERT_TRUE(c->GetKey());
        EXPECT_EQ(c->GetKey()->GetUoid().GetLocation(), fHostSo->GetKey()->GetUoid().GetLocation());
        const int n = number(c.Get());
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 998);
        if (previous >= 0) {
            EXPECT_EQ(n, (previous + 1) % 999);
            wrapped = wrapped || n == 0;
        }
        previous = n;
        c->SetKey(voKey());
    }
    EXPECT_TRUE(wrapped);
}

// On the guest's own client the guest stops being clickable everywhere.
TEST_F(CoopTest, TheGuestsClientMakesTheGuestUnclickable) {
    std::vector<voKey> disabled;
    fApp->fOnGameMessage = [&](voMessage* msg) {
        auto* iface = voInputIfaceMgrMsg::ConvertNoRef(msg);
        if (iface && iface->GetCommand() == voInputIfaceMgrMsg::kGUIDisableAvatarClickable &&
            iface->HasBCastFlag(voMessage::kNetForce))
            disabled.push_back(iface->GetAvKey());
    };
    for (const voKey& local : {fHostSo->GetKey(), fGuestSo->GetKey()}) {
        fApp->fLocalPlayer = local;
        auto coordinator = Coordinator(true);
        coordinator->SetKey(voKey());
    }
    Drain();
    EXPECT_EQ(disabled, std::vector<voKey>{fGuestSo->GetKey()});
}

// The whole animation on one client with the real coop brains: the host
// plays to its offer stage, the guest is handed its brain after its seek,
// plays to its accept stage, and the host moves on past the offer.
TEST_F(CoopTest, BothBrainsPlayThroughTheCooperation) {
    fApp->fLocalPlayer = fGuestSo->GetKey();
    auto coordinator = Coordinator(true);
    voAvBrainCoop* hostBrain = coordinator->GetHostBrain();
    voAvBrainCoop* guestBrain = coordinator->GetGuestBrain();
    Start(coordinator.Get());
    for (int i = 0; i < 40 && !coordinator->GetGuestAccepted(); ++i)
        Step(fHost, 0.1f);
    ASSERT_TRUE(coordinator->GetGuestAccepted());
    EXPECT_EQ(hostBrain->GetCurStageNum(), 1);
    ASSERT_EQ(fGuest->fSeeks.size(), 1u);

    Deliver(new voAvTaskSeekDoneMsg(fGuestSo->GetKey(), coordinator->GetKey(), false), voKey());
    Step(fGuest); // the base brain runs the push task
    ASSERT_EQ(fGuest->GetCurrentBrain(), guestBrain);
    for (int i = 0; i < 40 && !coordinator->GetGuestLinked(); ++i)
        Step(fGuest, 0.1f);
    ASSERT_TRUE(coordinator->GetGuestLinked());
    EXPECT_EQ(guestBrain->GetCurStageNum(), 1);
    EXPECT_EQ(fAccepted->fReceived.size(), 1u);

    Step(fHost);
    EXPECT_EQ(hostBrain->GetCurStageNum(), 2);
    EXPECT_FALSE(fAvatarMgr->IsACoopRunning());
}

// ---- Record ---------------------------------------------------------------------

class CoopRecordTest : public CoopTest {
protected:
    std::vector<uint8_t> Bytes(voCreatable* obj) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, obj);
        return test::StreamBytes(s);
    }
    crRef<voCoopCoordinator> Read(const std::vector<uint8_t>& bytes) {
        crRAMStream s;
        test::Fill(s, bytes);
        crRef<voCoopCoordinator> c(new voCoopCoordinator, crStealRef);
        c->Read(&s, fMgr);
        return c;
    }
};

// Offer stage 3 and accept stage 5 read back, with the host brain's
// identity; the state flags start clear and a read coordinator has no key.
TEST_F(CoopRecordTest, RoundTripsWithTheHostBrainsIdentity) {
    crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guest(GuestBrain(), crStealRef);
    crRef<voMessage> accept(LinkMsg(), crStealRef);
    crRef<voCoopCoordinator> written(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                           host.Get(), guest.Get(), "Hand", 3, 5,
                                                           accept.Get(), true),
                                     crStealRef);
    const auto expected = scenetest::Rec(fMgr)
                              .Key(fHostSo->GetKey())
                              .Key(fGuestSo->GetKey())
                              .Raw(Bytes(host.Get()))
                              .Raw(Bytes(guest.Get()))
                              .U8(3)
                              .U8(5)
                              .U8(1)
                              .Raw(Bytes(accept.Get()))
                              .Safe("Hand")
                              .U8(1)
                              .Get();
    crRAMStream out;
    written->Write(&out, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(expected));

    crRef<voCoopCoordinator> read = Read(expected);
    EXPECT_FALSE(read->GetKey());
    EXPECT_EQ(read->GetHostOfferStage(), 3u);
    EXPECT_EQ(read->GetGuestAcceptStage(), 5u);
    EXPECT_EQ(read->GetInitiatorID(), kID);
    EXPECT_EQ(read->GetInitiatorSerial(), kSerial);
    EXPECT_EQ(read->GetHostKey(), fHostSo->GetKey());
    EXPECT_EQ(read->GetGuestKey(), fGuestSo->GetKey());
    EXPECT_EQ(read->GetSynchBone(), "Hand");
    EXPECT_TRUE(read->GetAutoStartGuest());
    EXPECT_TRUE(read->IsActiveForReal());
    EXPECT_FALSE(read->GetGuestAccepted());
    EXPECT_FALSE(read->GetGuestLinked());
    ASSERT_NE(read->GetGuestBrain(), nullptr);
    EXPECT_EQ(read->GetGuestBrain()->GetNumStages(), 2u);
    crRAMStream again;
    read->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(expected));
    written->SetKey(voKey());
}

// A record without a host coop brain (none, or another brain) is refused
// whole, as is every record cut short after the brains; a guest brain of
// another class reads as none.
TEST_F(CoopRecordTest, RefusesRecordsWithoutAHostCoopBrain) {
    crRef<voAvBrainCoop> coop(HostBrain(), crStealRef);
    crRef<voAvBrainGeneric> generic(
        new G({new S("A", 0)}, nullptr, nullptr, voKey(), 0, 0.f, 0.f, G::kMoveStandstill),
        crStealRef);
    auto record = [&](voCreatable* hostBrain, voCreatable* guestBrain) {
        scenetest::Rec rec(fMgr);
        rec.Key(fHostSo->GetKey()).Key(fGuestSo->GetKey());
        rec.Raw(hostBrain ? Bytes(hostBrain) : Bytes(nullptr));
        rec.Raw(guestBrain ? Bytes(guestBrain) : Bytes(nullptr));
        rec.U8(1).U8(2).U8(0).Safe("Hand").U8(0);
        return rec.Get();
    };
    for (voCreatable* hostBrain :
         {static_cast<voCreatable*>(nullptr), static_cast<voCreatable*>(generic.Get())}) {
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read = Read(record(hostBrain, coop.Get()));
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(read->GetHostBrain(), nullptr);
        EXPECT_EQ(read->GetGuestBrain(), nullptr);
        EXPECT_FALSE(read->GetHostKey());
    }
    {
        crRef<voCoopCoordinator> read = Read(record(coop.Get(), generic.Get()));
        EXPECT_NE(read->GetHostBrain(), nullptr);
        EXPECT_EQ(read->GetGuestBrain(), nullptr);
    }
    const auto good = record(coop.Get(), coop.Get());
    const size_t tail = 3 + 2 + 4 + 1; // stages, message byte, bone, auto start
    for (size_t len = good.size() - tail; len < good.size(); ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read =
            Read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(len)));
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(read->GetHostBrain(), nullptr);
    }
}

// A start whose coordinator record was refused is dropped: the manager
// keeps what it runs, and the refused coordinator goes with the message.
TEST_F(CoopRecordTest, ARefusedCoordinatorIsNeverStarted) {
    auto running = Coordinator(true);
    Start(running.Get());
    const std::vector<uint8_t> coordinator = scenetest::Rec(fMgr)
                                                 .U16(voCoopCoordinator::Index())
                                                 .Key(fHostSo->GetKey())
                                                 .Key(fGuestSo->GetKey())
                                                 .Raw(Bytes(nullptr))
                                                 .Raw(Bytes(nullptr))
                                                 .U8(1)
                                                 .U8(1)
                                                 .U8(0)
                                                 .Safe("Hand")
                                                 .U8(1)
                                                 .Get();
    const auto bytes = scenetest::Rec(fMgr)
                           .Base()
                           .U8(1)
                           .Raw(coordinator)
                           .U32(kID + 1)
                           .U16(kSerial)
                           .U16(voAvCoopMsg::kStartNew)
                           .Get();
    crRAMStream s;
    test::Fill(s, bytes);
    crRef<voAvCoopMsg> msg(new voAvCoopMsg, crStealRef);
    const size_t refusals = test::RefusalLines().size();
    msg->Read(&s, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
    ASSERT_NE(msg->GetCoordinator(), nullptr);
    EXPECT_FALSE(fAvatarMgr->MsgReceive(msg.Get()));
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_TRUE(running->GetKey()->ObjectIsLoaded());
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
}

// The guest's client sends the guest-accept message as it stands, so a
// coordinator from another client may carry only the book-sharing link:
// one with any other message is refused whole, with one line, as is one
// whose bone name is not UTF-8 (never an escaping exception).
TEST_F(CoopRecordTest, RefusesAnyGuestAcceptMessageButTheLink) {
    crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guest(GuestBrain(), crStealRef);
    auto record = [&](voCreatable* accept, const std::vector<uint8_t>& bone) {
        return scenetest::Rec(fMgr)
            .Key(fHostSo->GetKey())
            .Key(fGuestSo->GetKey())
            .Raw(Bytes(host.Get()))
            .Raw(Bytes(guest.Get()))
            .U8(1)
            .U8(1)
            .U8(1)
            .Raw(Bytes(accept))
            .Raw(bone)
            .U8(1)
            .Get();
    };
    const std::vector<uint8_t> hand = scenetest::Rec(fMgr).Safe("Hand").Get();
    // A safe string that reads as 0x7F 0xC0: a lead byte with nothing after.
    const std::vector<uint8_t> badBone{0x02, 0xF0, 0x80, 0x3F};
    crRef<voMessage> link(LinkMsg(), crStealRef);
    crRef<voMessage> timer(new voTimerCallbackMsg(fAccepted->GetKey(), 9), crStealRef);
    crRef<voMessage> trigger(new voTriggerMsg, crStealRef);
    struct Case {
        const char* name;
        voCreatable* accept;
        const std::vector<uint8_t>& bone;
        bool kept;
    };
    const Case cases[] = {
        {"link", link.Get(), hand, true},
        {"timer callback", timer.Get(), hand, false},
        {"trigger", trigger.Get(), hand, false},
        {"bone not UTF-8", link.Get(), badBone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read;
        EXPECT_NO_THROW(read = Read(record(c.accept, c.bone)));
        EXPECT_EQ(test::RefusalLines().size(), refusals + (c.kept ? 0u : 1u));
        EXPECT_EQ(read->IsActiveForReal(), c.kept);
        EXPECT_EQ(read->GetHostBrain() != nullptr, c.kept);
    }
}

// A start from another client never names this client's player as host
// (the host's own client starts a cooperation): it is refused with one line
// and nothing changes. One with another host ends only that host's earlier
// cooperations; a start from this client still ends every one.
TEST_F(CoopTest, AStartFromAnotherClientEndsOnlyItsOwnHostsCooperations) {
    voSceneObject* otherSo = nullptr;
    AddArmature<SpyArmature>("Other", &otherSo);
    auto startFrom = [&](voSceneObject* host, uint32_t id, bool fromOtherClient) {
        crRef<voAvBrainCoop> hostBrain(HostBrain(), crStealRef);
        crRef<voAvBrainCoop> guestBrain(GuestBrain(), crStealRef);
        crRef<voMessage> accept(LinkMsg(), crStealRef);
        crRef<voCoopCoordinator> coordinator(
            new voCoopCoordinator(host->GetKey(), fGuestSo->GetKey(), hostBrain.Get(),
                                  guestBrain.Get(), "Hand", 1, 1, accept.Get(), true),
            crStealRef);
        crRef<voAvCoopMsg> msg(new voAvCoopMsg(voAvCoopMsg::kStartNew, id, kSerial), crStealRef);
        msg->SetCoordinator(coordinator.Get());
        msg->SetBCastFlag(voMessage::kNetNonLocal, fromOtherClient);
        const bool taken = fAvatarMgr->MsgReceive(msg.Get());
        Drain();
        return std::make_pair(taken, coordinator->GetKey());
    };
    auto refusals = [] {
        const std::string log = test::ReadLog("Avatar.0.log");
        size_t count = 0;
        const std::string line = "COOP: Refused a new cooperation from another client";
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };

    fApp->fLocalPlayer = fHostSo->GetKey();
    const auto ours = startFrom(fHostSo, kID, false);
    ASSERT_TRUE(ours.first);
    const size_t pushed = fHost->fPushed.size();
    const size_t before = refusals();
    const auto forged = startFrom(fHostSo, kID + 1, true);
    EXPECT_FALSE(forged.first);
    EXPECT_EQ(refusals(), before + 1);
    EXPECT_EQ(fHost->fPushed.size(), pushed) << "no brain for the local player";
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_TRUE(ours.second->ObjectIsLoaded());

    const auto theirs = startFrom(otherSo, kID + 2, true);
    EXPECT_TRUE(theirs.first);
    EXPECT_EQ(fAvatarMgr->NumCoops(), 2u);
    EXPECT_TRUE(ours.second->ObjectIsLoaded()) << "another host's start leaves ours";
    const auto theirsAgain = startFrom(otherSo, kID + 3, true);
    EXPECT_TRUE(theirsAgain.first);
    EXPECT_EQ(fAvatarMgr->NumCoops(), 2u);
    EXPECT_FALSE(theirs.second->ObjectIsLoaded()) << "replaced by its own host";
    EXPECT_TRUE(ours.second->ObjectIsLoaded());
    EXPECT_EQ(refusals(), before + 1);

    const auto next = startFrom(fHostSo, kID + 4, false);
    EXPECT_TRUE(next.first);
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_FALSE(ours.second->ObjectIsLoaded());
    EXPECT_FALSE(theirsAgain.second->ObjectIsLoaded());
}

} // namespace

// ---- Two clients ----------------------------------------------------------------

// Reads what the other client sent: the keys of its avatars, its avatar
// manager and its receivers name this client's own (keys of nothing here,
// such as the other client's coordinator, read as none).
class ClientReader : public test::TestResMgr {
public:
    voKey ReadKey(crStream* stream) override {
        const voKey key = crgResMgr::ResMgr()->ReadKey(stream);
        const auto it = fMap.find(key);
        return it != fMap.end() ? it->second : voKey();
    }
    std::map<voKey, voKey> fMap;
};

// Two clients in one process: client A (the host's player, the one that
// starts) runs on the fixture's avatars and its avatar manager; client B
// (the guest's player) on avatars of its own and a second manager. What one
// client hands the network double is written with the engine's writer and
// read by the other with its keys.
class TwoClientCoopTest : public CoopTest {
protected:
    void SetUp() override {
        CoopTest::SetUp();
        fHostB = AddArmature<SpyArmature>("HostB", &fHostSoB);
        fGuestB = AddArmature<SpyArmature>("GuestB", &fGuestSoB);
        fHostB->PushBrain(new TestBrain("hostBaseB", nullptr));
        fGuestB->PushBrain(new TestBrain("guestBaseB", nullptr));
        AddChannelMod(MakeObject("HostBHand", fHostSoB), "Hand");
        fAcceptedB = fMgr->AddLoaded<test::RecordingReceiver>("AcceptedB");
        fMgrB = fMgr->AddLoaded<voAvatarMgr>("AvatarMgrB");
        const std::pair<voKey, voKey> same[] = {{fHostSo->GetKey(), fHostSoB->GetKey()},
                                                {fGuestSo->GetKey(), fGuestSoB->GetKey()},
                                                {fAvatarMgr->GetKey(), fMgrB->GetKey()},
                                                {fAccepted->GetKey(), fAcceptedB->GetKey()}};
        fToA = crRef<ClientReader>(new ClientReader, crStealRef);
        fToB = crRef<ClientReader>(new ClientReader, crStealRef);
        for (const auto& [a, b] : same) {
            fToB->fMap[a] = b;
            fToA->fMap[b] = a;
        }
        fApp->fOnGameMessage = [this](voMessage* msg) {
            crRAMStream s;
            fMgr->WriteCreatable(&s, msg);
            (fActingAsB ? fInboxA : fInboxB).push_back(test::StreamBytes(s));
            if (auto* coop = voAvCoopMsg::ConvertNoRef(msg))
                (fActingAsB ? fNetFromB : fNetFromA).push_back(coop->fCommand);
        };
        ActAs(false);
    }
    void TearDown() override {
        fCoordB = nullptr;
        fToA = fToB = nullptr;
        CoopTest::TearDown();
    }

    // Client A's local player is the host, client B's the guest.
    void ActAs(bool clientB) {
        fActingAsB = clientB;
        fApp->fLocalPlayer = clientB ? fGuestSoB->GetKey() : fHostSo->GetKey();
    }
    // Hands a client what the network brought it: each message goes to that
    // client's avatar manager, as its network layer delivers coop traffic.
    void DeliverInbox(bool clientB) {
        ActAs(clientB);
        std::vector<std::vector<uint8_t>> inbox;
        inbox.swap(clientB ? fInboxB : fInboxA);
        for (const auto& bytes : inbox) {
            crRAMStream s;
            test::Fill(s, bytes);
            crRef<voCreatable> cre((clientB ? fToB : fToA)->ReadCreatable(&s), crStealRef);
            auto* msg = voMessage::ConvertNoRef(cre.Get());
            ASSERT_NE(msg, nullptr);
            auto* coop = voAvCoopMsg::ConvertNoRef(msg);
            if (clientB && coop && coop->fCommand == voAvCoopMsg::kStartNew)
                fCoordB = coop->GetCoordinator();
            (clientB ? fMgrB : fAvatarMgr)->MsgReceive(msg);
            Drain();
        }
    }
    // One frame for both clients' avatars.
    void StepBoth(voArmatureMod* a, voArmatureMod* b) {
        const float seconds = 0.1f;
        const double now = fClock.Advance(seconds);
        for (auto [arm, clientB] : {std::pair{a, false}, std::pair{b, true}}) {
            ActAs(clientB);
            if (!arm->GetCurrentBrain()->Apply(now, seconds))
                arm->PopAndRetireBrain();
            Drain();
        }
    }

    struct State {
        bool accepted, linked, active;
        int32_t hostStage, guestStage;
        bool operator==(const State&) const = default;
    };
    static State StateOf(const voCoopCoordinator* c, voArmatureMod* host, voArmatureMod* guest) {
        auto* hostBrain = voAvBrainCoop::ConvertNoRef(host->GetCurrentBrain());
        auto* guestBrain = voAvBrainCoop::ConvertNoRef(guest->GetCurrentBrain());
        return {c->GetGuestAccepted(), c->GetGuestLinked(), c->IsActiveForReal(),
                hostBrain ? hostBrain->GetCurStageNum() : -1,
                guestBrain ? guestBrain->GetCurStageNum() : -1};
    }

    SpyArmature* fHostB = nullptr;
    SpyArmature* fGuestB = nullptr;
    voSceneObject* fHostSoB = nullptr;
    voSceneObject* fGuestSoB = nullptr;
    test::RecordingReceiver* fAcceptedB = nullptr;
    voAvatarMgr* fMgrB = nullptr;
    crRef<ClientReader> fToA, fToB;
    bool fActingAsB = false;
    std::vector<std::vector<uint8_t>> fInboxA, fInboxB;
    std::vector<voAvCoopMsg::Command> fNetFromA, fNetFromB;
    crRef<voCoopCoordinator> fCoordB; // client B's, owned by its manager
};

TEST_F(TwoClientCoopTest, BothClientsEndInTheSameState) {
    // Client A starts the cooperation and sends it to everybody.
    crRef<voAvBrainCoop> hostBrain(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guestBrain(GuestBrain(), crStealRef);
    crRef<voMessage> accept(LinkMsg(), crStealRef);
    crRef<voCoopCoordinator> coordA(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                          hostBrain.Get(), guestBrain.Get(), "Hand",
                                                          1, 1, accept.Get(), true),
                                    crStealRef);
    {
        auto* start = new voAvCoopMsg(voAvCoopMsg::kStartNew, kID, kSerial);
        start->SetCoordinator(coordA.Get());
        start->SetBCastFlag(voMessage::kNetPropagate);
        start->Send();
        Drain();
    }
    DeliverInbox(true);
    ASSERT_TRUE(fCoordB);
    EXPECT_EQ(fMgrB->NumCoops(), 1u);
    EXPECT_EQ(fCoordB->GetHostKey(), fHostSoB->GetKey());
    EXPECT_EQ(fCoordB->GetInitiatorID(), kID);
    EXPECT_EQ(fHostB->fPushed.size(), 1u);

    // Both hosts play to their offer stage; each client starts its guest.
    for (int i = 0; i < 40 && !(coordA->GetGuestAccepted() && fCoordB->GetGuestAccepted()); ++i)
        StepBoth(fHost, fHostB);
    ASSERT_TRUE(coordA->GetGuestAccepted());
    ASSERT_TRUE(fCoordB->GetGuestAccepted());
    EXPECT_EQ(fGuest->fSeeks.size(), 1u);
    EXPECT_EQ(fGuestB->fSeeks.size(), 1u);

    // The starting client hears the end of the guest's seek and tells
    // everybody.
    ActAs(false);
    Deliver(new voAvTaskSeekDoneMsg(fGuestSo->GetKey(), coordA->GetKey(), false), voKey());
    DeliverInbox(true);
    DeliverInbox(false);
    EXPECT_EQ(fGuest->fPushed.size(), 1u);
    EXPECT_EQ(fGuestB->fPushed.size(), 1u);

    // Both guests play to their accept stage.
    for (int i = 0; i < 40 && !(coordA->GetGuestLinked() && fCoordB->GetGuestLinked()); ++i)
        StepBoth(fGuest, fGuestB);
    StepBoth(fHost, fHostB);
    DeliverInbox(true);
    DeliverInbox(false);

    const State a = StateOf(coordA.Get(), fHost, fGuest);
    const State b = StateOf(fCoordB.Get(), fHostB, fGuestB);
    EXPECT_EQ(a, (State{true, true, false, 2, 1}));
    EXPECT_EQ(a, b);
    // The guest-accept message went out once, on the guest's client.
    EXPECT_EQ(fAccepted->fReceived.size(), 0u);
    EXPECT_EQ(fAcceptedB->fReceived.size(), 1u);
    EXPECT_EQ(fNetFromA, (std::vector<voAvCoopMsg::Command>{voAvCoopMsg::kStartNew,
                                                            voAvCoopMsg::kGuestSeeked}));
    EXPECT_TRUE(fNetFromB.empty());
}
