// The co-op coordinator: the host, the offer, the guest's seek and acceptance, the time-out.
#include "voAvatar/voCoopCoordinator.h"

#include "CoopFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace cooptest;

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
