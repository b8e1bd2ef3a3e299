#include "voPhysX/voSimulationMgr.h"

#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voPhysX/voLOSDispatch.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPhysicsSoundMgr.h"
#include "voPhysX/voSimDefs.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

voSimulationMgr* voSimulationMgr::fInstance = nullptr;

namespace {

// A physical whose state may be sent: present and not excluded.
bool CanSynch(const voPXPhysical* physical) {
    return physical && !physical->GetProperty(voSimulationInterface::kNoSynchronize);
}

bool IsDynamicGroup(const voPXPhysical* physical) {
    return physical->GetGroup() == voSimDefs::kGroupDynamic;
}

// Sendable from here: dynamic, and this client owns it.
bool SynchesHere(const voPXPhysical* physical) {
    return CanSynch(physical) && physical->IsDynamic() &&
           physical->IsLocallyOwned() == voSynchedObject::kYes;
}

} // namespace

voSimulationMgr::voSimulationMgr()
    : fSimulation(std::make_unique<voPXSimulation>()),
      fLog(voStatusLogMgr::GetInstance().CreateStatusLog(
          40, "Simulation.log", voStatusLog::kFilledBackground | voStatusLog::kAlignToTop)),
      fSoundMgr(std::make_unique<voPhysicsSoundMgr>()) {
    // Avatars ask the avatar library for their capsules; the makers live here.
    voPhysicalControllerCore::SetCreator(&voPXPhysicalControllerCore::CreateForAvatar);
}

voSimulationMgr::~voSimulationMgr() {
    if (fInstance == this)
        fInstance = nullptr;
    if (fLOSDispatch) {
        if (fLOSDispatch->GetKey())
            fLOSDispatch->UnRegisterAs(kLOSObject_KEY);
        fLOSDispatch->UnRef();
        fLOSDispatch = nullptr;
    }
    for (voCollideMsg* msg : fCollideMsgs)
        msg->UnRef();
    fCollideMsgs.clear();
    fPendingSynchs.clear();
    fPhysicals.clear();
    // Bodies leave their worlds (and forget them) before the worlds go.
    fSimulation.reset();
}

// The instance

bool voSimulationMgr::Init() {
    if (fInstance)
        return true;
    auto* mgr = new voSimulationMgr; // its one reference goes to the fixed key
    fInstance = mgr;
    if (!mgr->fSimulation->Init()) {
        fInstance = nullptr;
        mgr->UnRef();
        return false;
    }
    const voKey key = mgr->RegisterAs(kSimulationMgr_KEY);
    // By class, so that every broadcast of an age loading or unloading
    // reaches the manager.
    vogDispatch::Dispatch()->RegisterForType(voAgeLoadedMsg::Index(), key);
    // The dispatcher's key adopts its first reference; the manager keeps one
    // of its own.
    mgr->fLOSDispatch = new voLOSDispatch;
    mgr->fLOSDispatch->Init();
    if (mgr->fLOSDispatch->GetKey())
        mgr->fLOSDispatch->Ref();
    mgr->Suspend();
    return true;
}

void voSimulationMgr::Shutdown() {
    voSimulationMgr* mgr = fInstance;
    if (!mgr)
        return;
    vogDispatch::Dispatch()->UnRegisterForType(voAgeLoadedMsg::Index(), mgr->GetKey());
    fInstance = nullptr;
    // The key holds the only reference: the manager goes with it.
    mgr->UnRegisterAs(kSimulationMgr_KEY);
}

// The frame

void voSimulationMgr::Advance(float delSecs) {
    if (fSuspended)
        return;
    if (fSimulation->Advance(delSecs))
        fSoundMgr->Update();
    IProcessSynchs();
    ISendCollisionMsgs();

    // A handler may register or drop physicals; walk a copy. One dropped
    // during the walk may be gone already: the unregistering clears it from
    // the copy, so it is skipped.
    std::vector<voPXPhysical*> physicals = fPhysicals;
    std::vector<voPXPhysical*>* outerWalk = fWalkedPhysicals;
    fWalkedPhysicals = &physicals;
    for (voPXPhysical* physical : physicals)
        if (physical && physical->GetSceneNode())
            physical->SendNewLocation(false, false);
    fWalkedPhysicals = outerWalk;
}

void voSimulationMgr::ISendCollisionMsgs() {
    CollisionVec msgs;
    msgs.swap(fCollideMsgs);
    // Synchronously, in the order of their first report; the dispatcher owns
    // each one from here. The messages name keys, never objects, so an object
    // that went away since the step is simply not delivered to.
    for (voCollideMsg* msg : msgs)
        vogDispatch::MsgSend(msg);
}

// Reports from a step

void voSimulationMgr::AddCollisionMsg(const voKey& hitee, const voKey& hitter, bool enter) {
    for (voCollideMsg* msg : fCollideMsgs) {
        if (msg->fOtherKey == hitter && msg->GetNumReceivers() > 0 &&
            msg->GetReceiver(0) == hitee) {
            // Entering and leaving within one frame: the last state counts.
            msg->fEntering = enter;
            return;
        }
    }
    auto* msg = new voCollideMsg; // ours until sent
    msg->AddReceiver(hitee);
    msg->fOtherKey = hitter;
    msg->fEntering = enter;
    msg->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
    fCollideMsgs.push_back(msg);
}

void voSimulationMgr::ConsiderSynch(voPXPhysical* physical, voPXPhysical* other) {
    if (!CanSynch(physical) && !CanSynch(other))
        return;
    if (other && IsDynamicGroup(other))
        std::swap(physical, other);
    else if (!physical || !IsDynamicGroup(physical))
        return;
    voPXPhysical* a = physical;
    voPXPhysical* b = other;
    if (!a)
        return;

    const bool syncA = SynchesHere(a);
    const double now = crTimer::GetSysSeconds();
    // Due now when the last synchronisation is more than a second old, else
    // a second after it.
    auto due = [now](double elapsed) { return elapsed > 1.0 ? now : now + (1.0 - elapsed); };

    if (!b) {
        if (syncA)
            ISchedule(a, due(now - a->GetLastSyncTime()));
        return;
    }
    if (SynchesHere(b)) {
        if (syncA) {
            const double when =
                due(std::max(now - a->GetLastSyncTime(), now - b->GetLastSyncTime()));
            ISchedule(a, when);
            ISchedule(b, when);
        }
        return;
    }
    if (syncA)
        ISchedule(a, due(now - a->GetLastSyncTime()));
}

void voSimulationMgr::ISchedule(voPXPhysical* physical, double due) {
    SynchRequest& request = fPendingSynchs[physical];
    if (request.fTime == SynchRequest::kDefaultTime)
        request.fKey = physical->GetKey();
    request.fTime = due;
}

const voSimulationMgr::SynchRequest*
voSimulationMgr::FindPendingSynch(voPXPhysical* physical) const {
    const auto it = fPendingSynchs.find(physical);
    return it == fPendingSynchs.end() ? nullptr : &it->second;
}

void voSimulationMgr::IProcessSynchs() {
    const double now = crTimer::GetSysSeconds();
    for (auto it = fPendingSynchs.begin(); it != fPendingSynchs.end();) {
        // The entry's pointer is trusted only while its key still names that
        // very physical: an object unloaded (and perhaps another loaded at
        // the same address) is dropped.
        crKeyedObject* loaded = it->second.fKey ? it->second.fKey->ObjectIsLoaded() : nullptr;
        if (!loaded || voPXPhysical::ConvertNoRef(loaded) != it->first) {
            it = fPendingSynchs.erase(it);
        } else if (it->second.fTime <= now) {
            voPXPhysical* physical = it->first;
            it = fPendingSynchs.erase(it);
            physical->DirtySynchState("Physical", voSynchedObject::kBCastToClients);
        } else {
            ++it;
        }
    }
}

// Messages

bool voSimulationMgr::MsgReceive(voMessage* msg) {
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg); ref && ref->GetType() == kPhysical) {
        voPXPhysical* physical = voPXPhysical::ConvertNoRef(ref->GetRef());
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            if (physical)
                fPhysicals.push_back(physical);
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            const auto it = std::find(fPhysicals.begin(), fPhysicals.end(), physical);
            if (physical && it != fPhysicals.end())
                fPhysicals.erase(it);
            if (physical && fWalkedPhysicals)
                std::replace(fWalkedPhysicals->begin(), fWalkedPhysicals->end(), physical,
                             static_cast<voPXPhysical*>(nullptr));
            // Nor may a pending synchronisation outlive it.
            if (physical)
                fPendingSynchs.erase(physical);
        }
        return true;
    }
    if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        fSuspended = !loaded->fLoaded;
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

void voSimulationMgr::ILog(const ST::string& line) {
    if (fLog)
        fLog->AddLine(line);
}
