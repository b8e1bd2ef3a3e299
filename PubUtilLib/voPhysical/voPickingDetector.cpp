/*
 * Sends each receiver its own activator message on a pick or release, then offers the same
 * incoming message to the remote modifier and falls back to the base when that declines. Reference
 * messages keep the remote pointer up to date and stop here.
 */
#include "voPhysical/voPickingDetector.h"

#include "vnMessage/voRefMsg.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNetApp.h"

bool voPickingDetector::MsgReceive(voMessage* msg) {
    if (voObjRefMsg* ref = voObjRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() != voObjRefMsg::kModifier)
            return true;
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
            voModifier* mod = voModifier::ConvertNoRef(ref->GetRef());
            // Forwarding to itself would never end.
            SetRemote(mod == this ? nullptr : mod);
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            SetRemote(nullptr);
        }
        return true;
    }

    if (voPickedMsg* picked = voPickedMsg::ConvertNoRef(msg)) {
        voKey player;
        // Without a client app the key stays empty and the messages still go out.
        if (voNetClientApp* app = voNetClientApp::GetInstance())
            player = app->GetLocalPlayerKey();
        const uint32_t type =
            picked->fPicked ? voActivatorMsg::kPickedTrigger : voActivatorMsg::kUnPickedTrigger;
        for (const voKey& receiver : fReceivers) {
            voActivatorMsg* act = INewActivator(receiver, type);
            act->fHitPoint = picked->fHitPoint;
            act->fPickedObj = IObjectKey();
            act->fHitterObj = player;
            act->Send();
        }
    }

    // A message that returns while the remote still has it skips this branch and goes to
    // voModifier, which ends the loop.
    if (fRemoteMod && !fForwarding) {
        fForwarding = true;
        const bool handled = fRemoteMod->MsgReceive(msg);
        fForwarding = false;
        if (handled)
            return true;
    }
    return voModifier::MsgReceive(msg);
}
