/*
 * Keeps a list of the objects inside a region and checks clicks and collisions against it.
 * MsgReceive fills and empties fInside; Verify searches it and stores the accepted object in
 * fCurrentTrigger, which a later exit compares with the leaving object.
 */
#include "vfConditional/voObjectInBoxConditionalObject.h"

#include "vnMessage/voNotifyMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voNetApp.h"

#include <algorithm>

bool voObjectInBoxConditionalObject::MsgReceive(voMessage* msg) {
    voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg);
    if (!act)
        return voConditionalObject::MsgReceive(msg);

    if (act->fTriggerType == voActivatorMsg::kVolumeEnter) {
        fInside.push_back(act->fHitterObj);
        return true;
    }
    if (act->fTriggerType == voActivatorMsg::kVolumeExit) {
        const voKey hitter = act->fHitterObj;
        // One exit removes all entries of the object: with A, B, A inside, A's exit gives removed
        // = 2 and leaves B.
        const auto removed = std::count(fInside.begin(), fInside.end(), hitter);
        fInside.erase(std::remove(fInside.begin(), fInside.end(), hitter), fInside.end());
        for (long i = 0; i < removed; ++i) {
            // The first pass that gets through clears fCurrentTrigger, so later passes skip and
            // one exit un-triggers at most once. With fToggle set, leaving never un-triggers.
            if (!fCurrentTrigger || hitter != fCurrentTrigger || !fLogicMod ||
                !fLogicMod->HasFlag(voLogicModBase::kTriggered) || fToggle)
                continue;
            fCurrentTrigger = nullptr;
            if (voNotifyMsg* notify = fLogicMod->GetNotify())
                notify->AddContainerEvent(act->fHiteeObj, hitter, false);
            fLogicMod->RequestUnTrigger();
        }
        return true;
    }
    return false;
}

bool voObjectInBoxConditionalObject::Verify(voMessage* msg) {
    if (voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg)) {
        const voKey& hitter = act->fHitterObj;
        if (std::find(fInside.begin(), fInside.end(), hitter) == fInside.end())
            return false;
        if (fLogicMod) {
            if (voNotifyMsg* notify = fLogicMod->GetNotify())
                notify->AddContainerEvent(act->fHiteeObj, hitter, true);
        }
        // A later verified object replaces this one, and from then on only the newer object's exit
        // un-triggers.
        fCurrentTrigger = hitter;
        return true;
    }
    if (voFakeOutMsg::ConvertNoRef(msg)) {
        const voKey player = voNetClientApp::LocalPlayerKey();
        return player && std::find(fInside.begin(), fInside.end(), player) != fInside.end();
    }
    return false;
}
