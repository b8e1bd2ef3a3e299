/*
 * Takes the player out of the current age in three steps: link-out effects, unloading, and the
 * final report. The first two set no successor and wait for a message, which MsgReceive turns into
 * the next step for a later update. Complete reports through the callback and deletes the leaver,
 * so nothing may use it afterwards.
 */
#include "voNetClient/voNCAgeLeaver.h"

#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voVault/voVaultAgeFolders.h"
#include "voVault/voVaultNotices.h"

voNCAgeLeaver::voNCAgeLeaver(bool muteSfx, Callback cb, void* state)
    : muteLinkSfx(muteSfx), callback(cb), userState(state) {}

void NCAgeLeaverCreate(voNCAgeLeaver** out, bool muteSfx, voNCAgeLeaver::Callback callback,
                       void* userState) {
    auto* leaver = new voNCAgeLeaver(muteSfx, callback, userState);
    *out = leaver;
    leaver->Start();
}

bool NCAgeLeaverMsgReceive(voNCAgeLeaver* leaver, voMessage* msg) {
    return leaver->MsgReceive(msg);
}

void NCAgeLeaverUpdate(voNCAgeLeaver* leaver) {
    leaver->ExecNextOp();
}

void voNCAgeLeaver::Complete(bool success, const ST::string& msg) {
    if (complete)
        return;
    // Set before the callback, so a nested call cannot report or delete a second time. The
    // notification is a local and is gone once the callback returns.
    complete = true;
    CompleteNotify notify;
    notify.success = success;
    notify.msg = msg;
    if (callback)
        callback(this, kAgeLeaveComplete, &notify, userState);
    delete this;
}

bool voNCAgeLeaver::MsgReceive(voMessage* msg) {
    if (auto* unload = voLinkOutUnloadMsg::ConvertNoRef(msg)) {
        // Only this client's own link-out moves it on.
        if (!unload->HasBCastFlag(voMessage::kNetNonLocal) &&
            unload->GetPlayerID() == int32_t(NetCommGetPlayer().playerInt))
            nextOp = kUnloadAge;
        return true;
    }
    if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        // A message about a loaded age is passed on; one about an unloaded age is the answer to
        // UnloadAge and leads to the final step.
        if (loaded->fLoaded)
            return false;
        nextOp = kNotifyAgeUnloaded;
        return true;
    }
    return false;
}

void voNCAgeLeaver::ExecNextOp() {
    const NextOp op = nextOp;
    // Cleared before the step runs, so that a message handled during UnloadAge can set
    // kNotifyAgeUnloaded without losing it.
    nextOp = kNoOp;
    voNetClientMgr* net = voNetClientMgr::GetInstance();
    crResMgr* mgr = crgResMgr::ResMgr();

    switch (op) {
    case kLinkOutFX: {
        // Unloading waits for voLinkOutUnloadMsg with this player's id, which gives the effects
        // time to play while the age is still loaded.
        auto* trigger = new voLinkEffectsTriggerMsg;
        trigger->SetLeavingAge(true);
        trigger->SetInvisLevel(0);
        trigger->fEffects = 0;
        trigger->MuteLinkSfx(muteLinkSfx);
        trigger->SetLinkKey(net ? net->GetLocalPlayerKey() : voKey());
        trigger->SetBCastFlag(voMessage::kNetPropagate);
        trigger->SetBCastFlag(voMessage::kNetForce);
        if (mgr)
            trigger->AddReceiver(mgr->FindKey(voUoid(kLinkEffectsMgr_KEY)));
        trigger->Send();
        break;
    }

    case kUnloadAge: {
        if (net)
            net->BeginTask();
        // The game connection is dropped before the vault data, the players and the age itself are
        // taken down.
        NetCliGameDisconnect();
        VaultCull(NetCommGetAge().ageVaultId);
        VaultClearDeviceInboxes();
        if (net)
            net->IPlayerChangeAge(true, 0);
        if (voAgeLoader* loader = voAgeLoader::GetInstance())
            loader->UnloadAge();
        // The camera goes back to its start for the next age.
        auto* reset = new voCameraMsg;
        reset->SetCmd(voCameraMsg::kResetOnExit);
        reset->SetBCastFlag(voMessage::kBCastByExactType, false);
        if (mgr)
            reset->AddReceiver(mgr->FindKey(voUoid(kVirtualCamera1_KEY)));
        reset->Send();
        if (net) {
            net->IUnloadRemotePlayers();
            net->IUnloadNPCs();
        }
        // The same test guards loading in the joiner: an avatar that need not be loaded again is
        // kept for the next age.
        if (NetCommNeedToLoadAvatar())
            if (voAvatarMgr* avatars = voAvatarMgr::GetInstance())
                avatars->UnLoadLocalPlayer();
        break;
    }

    case kNotifyAgeUnloaded:
        if (net) {
            net->SetFlagsBit(voNetClientApp::kPlayingGame, false);
            // Gives up the manager's reference to the age's SDL object, when both keys exist,
            // before the report lets the caller go on.
            if (const voKey hook = net->GetAgeSDLObjectKey(); hook && net->GetKey())
                net->GetKey()->Release(hook);
        }
        Complete(true, "Age unloaded");
        return;

    default:
        break;
    }
}
