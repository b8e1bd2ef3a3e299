/*
 * Turns activator and notification messages into trigger and un-trigger requests on the
 * condition's logic modifier. The way to a trigger has a fixed order: VerifyConditions must agree,
 * then the pick or collision, where the class records one, goes into the modifier's notification,
 * and only then is bSatisfied set and RequestTrigger called. A refusal by VerifyConditions thus
 * adds no event. Messages a class does not handle go on to voConditionalObject::MsgReceive. All
 * three classes use the same Read and Write for the key list.
 */
#include "vfConditional/voActivatorConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "voMessage/voActivatorMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// An absent key takes one byte; every listed key takes at least that.
constexpr uint32_t kMinKeyBytes = 1;

// The types that can only end a trigger. kCollideExit is not among them: it requests a trigger
// just as kCollideEnter does, and un-triggers only a toggle.
bool IsUnTriggerType(uint32_t type) {
    return type == voActivatorMsg::kUnPickedTrigger || type == voActivatorMsg::kCollideUnTrigger ||
           type == voActivatorMsg::kEnterUnTrigger || type == voActivatorMsg::kExitUnTrigger;
}

} // namespace

// ---- Activator condition ----

bool voActivatorConditionalObject::ILogicTriggered() const {
    return fLogicMod && fLogicMod->HasFlag(voLogicModBase::kTriggered);
}

// Needs a logic modifier; callers get here only after ILogicTriggered, which is false without one.
// A toggle set off by kCollideEnter that gets a second kCollideEnter records it with false, the
// value an exit has on the way to a trigger.
bool voActivatorConditionalObject::IUnTrigger(const voActivatorMsg* act) {
    voNotifyMsg* notify = fLogicMod->GetNotify();
    if (notify && act->fTriggerType == voActivatorMsg::kCollideExit)
        notify->AddCollisionEvent(true, act->fHitterObj, act->fHiteeObj);
    else if (notify && act->fTriggerType == voActivatorMsg::kCollideEnter)
        notify->AddCollisionEvent(false, act->fHitterObj, act->fHiteeObj);
    fLogicMod->RequestUnTrigger();
    return true;
}

bool voActivatorConditionalObject::MsgReceive(voMessage* msg) {
    voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg);
    if (!act || !fLogicMod || act->fTriggerType == voActivatorMsg::kVolumeEnter ||
        act->fTriggerType == voActivatorMsg::kVolumeExit)
        return voConditionalObject::MsgReceive(msg);
    // Only our own detectors count; others' messages are left for the next
    // condition of the logic modifier.
    if (std::find(fActivators.begin(), fActivators.end(), act->GetSender()) == fActivators.end())
        return voConditionalObject::MsgReceive(msg);
    // Detectors report on this client; one that names them from the network
    // is another player's forgery.
    if (voIsReadFromNetwork(msg)) {
        voLogRefusedFromOtherClient(msg);
        return true;
    }

    const uint32_t type = act->fTriggerType;
    if (IsUnTriggerType(type)) {
        // A toggle swallows these types. In the sequence pick, un-pick, pick, the first pick
        // triggers, the un-pick ends here, and the second pick un-triggers below if the modifier
        // is triggered by then.
        if (fToggle || !ILogicTriggered())
            return true;
        if (type == voActivatorMsg::kUnPickedTrigger) {
            if (voNotifyMsg* notify = fLogicMod->GetNotify())
                notify->AddPickEvent(act->fHitterObj, act->fPickedObj, false, act->fHitPoint);
        }
        return IUnTrigger(act);
    }
    if (fToggle && ILogicTriggered())
        return IUnTrigger(act);

    if (!fLogicMod->VerifyConditions(msg))
        return false;
    if (voNotifyMsg* notify = fLogicMod->GetNotify()) {
        if (type == voActivatorMsg::kPickedTrigger)
            notify->AddPickEvent(act->fHitterObj, act->fPickedObj, true, act->fHitPoint);
        else if (type == voActivatorMsg::kCollideExit)
            notify->AddCollisionEvent(false, act->fHitterObj, act->fHiteeObj);
        else if (type == voActivatorMsg::kCollideEnter)
            notify->AddCollisionEvent(true, act->fHitterObj, act->fHiteeObj);
    }
    // Set before the request, so the flag already holds if the modifier looks at its conditions
    // during the call.
    bSatisfied = true;
    fLogicMod->RequestTrigger(false);
    return true;
}

void voActivatorConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    crCheckedReader in(stream);
    // Cleared before the count is checked: a refused record leaves an empty list, which matches no
    // sender, instead of the keys of an earlier read.
    fActivators.clear();
    uint32_t count = 0;
    // Five keys cannot fit in four remaining bytes. The check comes before reserve, so a damaged
    // count cannot ask for a huge allocation.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "the activator count is larger than the record");
        return;
    }
    fActivators.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        fActivators.push_back(mgr->ReadKey(stream));
}

void voActivatorConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fActivators.size()));
    for (const voKey& key : fActivators)
        mgr->WriteKey(stream, key);
}

// ---- Notification activator ----

bool voActivatorActivatorConditionalObject::MsgReceive(voMessage* msg) {
    voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg);
    if (!notify || !fLogicMod)
        return voConditionalObject::MsgReceive(msg);

    // Any non-zero state counts as on, negative values included. While the modifier is triggered,
    // a repeated one is handled without a new request.
    if (notify->fState != 0.f) {
        if (ILogicTriggered())
            return true;
        if (!fLogicMod->VerifyConditions(msg))
            return false;
        bSatisfied = true;
        fLogicMod->RequestTrigger(false);
        return true;
    }
    // bSatisfied is left as it is here; Reset clears it.
    if (ILogicTriggered())
        fLogicMod->RequestUnTrigger();
    return true;
}

// ---- Volume activator ----

bool voVolActivatorConditionalObject::MsgReceive(voMessage* msg) {
    voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg);
    if (!act || !fLogicMod)
        return voConditionalObject::MsgReceive(msg);

    // The listed detectors are not compared with the sender: any volume
    // message counts once per entry. A repeated request is ignored by the
    // logic modifier while it is requesting or triggered.
    const uint32_t type = act->fTriggerType;
    // There is no un-trigger path: an exit is recorded as one but still requests a trigger. An
    // empty list makes no request, yet the message counts as handled.
    for (size_t i = 0; i < fActivators.size(); ++i) {
        if (!fLogicMod->VerifyConditions(msg))
            return false;
        if (voNotifyMsg* notify = fLogicMod->GetNotify()) {
            if (type == voActivatorMsg::kCollideExit || type == voActivatorMsg::kVolumeExit)
                notify->AddCollisionEvent(false, act->fHitterObj, act->fHiteeObj);
            else if (type == voActivatorMsg::kCollideEnter || type == voActivatorMsg::kVolumeEnter)
                notify->AddCollisionEvent(true, act->fHitterObj, act->fHiteeObj);
        }
        bSatisfied = true;
        fLogicMod->RequestTrigger(false);
    }
    return true;
}
