// The fixture of the co-op coordinator tests: host and guest armatures and their brains.
#pragma once

#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnTimer/crTimer.h"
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

namespace cooptest {

// The cooperative animation coordinator on real armatures and the real
// avatar manager: starting the host, the offer, the guest's seek and
// acceptance, the time-out, its names and its checked record.
using avtest::TestBrain;
using G = voAvBrainGeneric;
using S = voAnimStage;

inline constexpr uint32_t kID = 77;
inline constexpr uint16_t kSerial = 5;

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

} // namespace cooptest
