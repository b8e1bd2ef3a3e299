/*
 * Tracks which objects are inside a region and turns their entries and exits into triggers.
 * MsgReceive passes activator and page-out messages to their handlers, which update fInside first,
 * then decide whether this client should act, then add the event and trigger or ask for it.
 * Satisfied reads the updated set, so that order matters. It also moves fTriggered, which makes
 * each call to it count.
 */
#include "vfConditional/voVolumeSensorConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voMessage/voActivatorMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

voVolumeSensorConditionalObject::~voVolumeSensorConditionalObject() {
    NoServerArbitration(false);
}

// The set holds an object once either way; the flag decides whether a repeated entry stops early
// or goes on to trigger again.
void voVolumeSensorConditionalObject::IgnoreExtraEnters(bool ignore) {
    if (ignore)
        fSensorFlags |= kIgnoreExtraEnters;
    else
        fSensorFlags &= ~static_cast<uint32_t>(kIgnoreExtraEnters);
}

void voVolumeSensorConditionalObject::NoServerArbitration(bool noArbitration) {
    if (noArbitration)
        fSensorFlags |= kNoServerArbitration;
    else
        fSensorFlags &= ~static_cast<uint32_t>(kNoServerArbitration);

    // The registration is remembered so that a sensor never leaves one
    // behind for a key that no longer has an object.
    vogDispatch::RegisterForExactType(voPlayerPageMsgIDX, GetKey(), noArbitration,
                                      fRegisteredForPlayerPage);
}

bool voVolumeSensorConditionalObject::IIsLocal(const voKey& key) {
    voNetClientApp* app = voNetClientApp::GetInstance();
    // Asked before the brain check below, which would refuse a player's avatar that has no critter
    // brain.
    if (app && key == app->GetLocalPlayerKey())
        return true;
    voSceneObject* so = voSceneObject::FromLoadedKey(key);
    if (!so)
        return true;
    if (auto* avatar = voArmatureMod::ConvertNoRef(so->GetModifierByType(voArmatureModIDX))) {
        voAvBrainCritter* critter = nullptr;
        for (size_t i = 0; i < avatar->GetBrainCount() && !critter; ++i)
            critter = voAvBrainCritter::ConvertNoRef(avatar->GetBrain(i));
        // An avatar without a critter brain is refused here, before ownership is asked; a locally
        // driven critter must still pass the ownership test at the end.
        if (!critter || !critter->LocallyControlled())
            return false;
    }
    return so->IsLocallyOwned() == voSynchedObject::kYes;
}

void voVolumeSensorConditionalObject::IAddCollisionEvent(bool enter, const voKey& hitter,
                                                         const voKey& hittee) {
    if (voNotifyMsg* notify = fLogicMod->GetNotify())
        notify->AddCollisionEvent(enter, hitter, hittee, false);
}

void voVolumeSensorConditionalObject::ITriggerOrRequest() {
    // Without arbitration the condition is checked here, once per event; with it, this method
    // sends the request without asking Satisfied.
    if (HasSensorFlag(kNoServerArbitration)) {
        if (Satisfied())
            fLogicMod->Trigger(false);
    } else {
        fLogicMod->RequestTrigger(false);
    }
}

bool voVolumeSensorConditionalObject::IHandleActivator(voActivatorMsg* act) {
    // While a request is pending, the events already gathered belong to it and are kept; otherwise
    // each activator message starts with an empty list.
    if (!fLogicMod->HasFlag(voLogicModBase::kRequestingTrigger)) {
        if (voNotifyMsg* notify = fLogicMod->GetNotify())
            notify->ClearEvents();
    }
    fHittee = act->fHiteeObj;
    const voKey& hitter = act->fHitterObj;
    const bool arbitrated = !HasSensorFlag(kNoServerArbitration);

    if (act->fTriggerType == voActivatorMsg::kVolumeEnter) {
        if (fInside.count(hitter) && HasSensorFlag(kIgnoreExtraEnters))
            return false;
        fInside.insert(hitter);
        // The object is already in the set, so objects of other clients count towards fTrigNum
        // even though they stop here.
        if (!IIsLocal(hitter))
            return false;
        if (fType == kTypeEnter) {
            IAddCollisionEvent(true, hitter, fHittee);
            ITriggerOrRequest();
        } else if (fType == kTypeExit && arbitrated) {
            // The event's enter flag follows the sensor's type, not the movement: an exit sensor
            // passes false here although something entered, and an enter sensor passes true on an
            // exit.
            IAddCollisionEvent(false, hitter, fHittee);
            fLogicMod->RequestUnTrigger();
        }
        // Not consumed: the logic modifier's other sensors count it too.
        return false;
    }
    if (act->fTriggerType == voActivatorMsg::kVolumeExit) {
        // An exit with no recorded entry changes nothing and cannot trigger.
        if (!fInside.erase(hitter))
            return false;
        if (!IIsLocal(hitter))
            return false;
        if (fType == kTypeExit) {
            IAddCollisionEvent(false, hitter, fHittee);
            ITriggerOrRequest();
        } else if (fType == kTypeEnter && arbitrated) {
            IAddCollisionEvent(true, hitter, fHittee);
            fLogicMod->RequestUnTrigger();
        }
        return true;
    }
    return true;
}

bool voVolumeSensorConditionalObject::IHandlePlayerPage(voPlayerPageMsg* page) {
    if (!fInside.erase(page->fPlayer))
        return true;
    if (!fHittee || fType != kTypeExit)
        return true;
    voSceneObject* region = voSceneObject::FromLoadedKey(fHittee);
    // The client that owns the region object acts for the departed player; IIsLocal is not asked
    // here.
    if (!region || region->IsLocallyOwned() != voSynchedObject::kYes)
        return true;
    IAddCollisionEvent(false, page->fPlayer, fHittee);
    if (Satisfied())
        fLogicMod->Trigger(false);
    return true;
}

bool voVolumeSensorConditionalObject::MsgReceive(voMessage* msg) {
    // The handlers use fLogicMod without a check of their own, so they must be reached only
    // through this test.
    if (fLogicMod) {
        if (voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg))
            return IHandleActivator(act);
        voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg);
        if (page && page->fUnload)
            return IHandlePlayerPage(page);
        if (page)
            return true;
    }
    return voConditionalObject::MsgReceive(msg);
}

bool voVolumeSensorConditionalObject::Satisfied() {
    // In this mode fTrigNum is not consulted. With A and B inside, A's exit leaves one object,
    // sets fTriggered and returns true; B's exit then empties the region, clears fTriggered and
    // returns false. A lone object's exit returns true and leaves fTriggered false, so the next
    // visit can pass too.
    if (fType == kTypeExit && fFirst) {
        if (!fTriggered) {
            if (!fInside.empty())
                fTriggered = true;
            return true;
        }
        if (fInside.empty())
            fTriggered = false;
        return false;
    }
    if (fTriggered) {
        if (fInside.empty())
            fTriggered = false;
        return false;
    }
    // The count is taken after the entry or exit: with fTrigNum 2 the second entry passes and the
    // third does not, and 0 passes once the region is empty. Negative values other than -1 never
    // pass, and the sign test keeps them from becoming huge sizes in the cast.
    return fTrigNum == -1 || (fTrigNum >= 0 && fInside.size() == static_cast<size_t>(fTrigNum));
}

void voVolumeSensorConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t trigNum = 0, type = 0;
    uint8_t first = 0;
    // Reading into locals first means that a record cut short leaves all three settings as they
    // were.
    if (!in.LE32(&trigNum) || !in.LE32(&type) || !in.Byte(&first)) {
        voStatusLog::RefuseRecord(ClassName(), "sensor settings cut short");
        return;
    }
    fTrigNum = static_cast<int32_t>(trigNum);
    fType = static_cast<int32_t>(type);
    fFirst = first != 0;
}

void voVolumeSensorConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and Read turns it back into -1.
    stream->WriteLE32(static_cast<uint32_t>(fTrigNum));
    stream->WriteLE32(static_cast<uint32_t>(fType));
    stream->WriteByte(fFirst ? 1 : 0);
}

void voVolumeSensorConditionalObjectNoArbitration::Read(crStream* stream, crResMgr* mgr) {
    voVolumeSensorConditionalObject::Read(stream, mgr);
    // The sensor flags are not in the record, so the switch is made here; an object of this class
    // that is never read keeps arbitration on.
    NoServerArbitration(true);
}
