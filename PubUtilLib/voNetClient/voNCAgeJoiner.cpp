/*
 * Drives one age join by turning incoming messages into a next step and running that step on a
 * later update. Start leads to a patcher result, which triggers the link request; its reply leads
 * through the vault download to loading the age, then the player, then the state request and the
 * closing steps. Some steps name their successor themselves, others leave kNoOp and wait for a
 * message. Complete ends the object's life, so code that may have called it must not touch the
 * joiner again.
 */
#include "voNetClient/voNCAgeJoiner.h"

#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAgeLoader/voResPatcher.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetObjectDebugger.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voResManager.h"
#include "voVault/voVaultDownload.h"

// Set by Start and cleared by Complete or the destructor. The static progress callbacks and the
// vault completion find the joiner through it, and do nothing when it is null.
voNCAgeJoiner* voNCAgeJoiner::s_instance = nullptr;

namespace {

uint32_t gLastJoinerId = 0; // main thread only, like the joiners

void Log(const char* text) {
    voNetApp::StaticDebugMsg(text);
}

// Without a network client app this answers false, so the join takes the online branches.
bool IsOffline() {
    voNetClientApp* net = voNetClientApp::GetInstance();
    return net && net->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge);
}

// Null when there is no resource manager or it is of another type; the progress hooks are then
// skipped.
voResManager* ResManager() {
    return dynamic_cast<voResManager*>(crgResMgr::ResMgr());
}

} // namespace

voNCAgeJoiner::voNCAgeJoiner(const NetCommAge& joinAge, bool muteSfx, Callback cb, void* state)
    : joinerId(++gLastJoinerId), age(joinAge), callback(cb), userState(state),
      muteLinkSfx(muteSfx) {}

voNCAgeJoiner::~voNCAgeJoiner() {
    // The comparison leaves the entry alone when a newer joiner has already taken it.
    if (s_instance == this)
        s_instance = nullptr;
    if (progressBar)
        IRemoveProgressCallbacks();
}

void voNCAgeJoiner::IRemoveProgressCallbacks() {
    voDispatch::SetMsgRecieveCallback(nullptr);
    if (voResManager* mgr = ResManager())
        mgr->SetProgressBarProc(nullptr);
}

void NCAgeJoinerCreate(voNCAgeJoiner** out, const NetCommAge& age, bool muteSfx,
                       voNCAgeJoiner::Callback callback, void* userState) {
    auto* joiner = new voNCAgeJoiner(age, muteSfx, callback, userState);
    // Stored first: the messages Start sends may reach it at once.
    *out = joiner;
    // With no active player, Start completes and deletes the joiner before it returns, so the
    // pointer must not be used after this call.
    joiner->Start();
}

bool NCAgeJoinerMsgReceive(voNCAgeJoiner* joiner, voMessage* msg) {
    return joiner->MsgReceive(msg);
}

void NCAgeJoinerUpdate(voNCAgeJoiner* joiner) {
    joiner->ExecNextOp();
}

void voNCAgeJoiner::Start() {
    s_instance = this;
    if (voNetClientMgr* net = voNetClientMgr::GetInstance()) {
        // Cleared for the length of the join; kNotifyAgeLoaded sets it again.
        // kLoadingInitialAgeState, set below, lasts until IHandleLinkIn.
        net->SetFlagsBit(voNetClientApp::kPlayingGame, false);
        net->ResetServerTimeOffset();
        net->ResetNumInitialSDLStates();
        net->SetRequiredNumInitialSDLStates(0);
        net->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
        net->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    }

    voNetClientApp* app = voNetClientApp::GetInstance();
    if (age.ageDatasetName.compare_i("StartUp") == 0) {
        if (app)
            app->SetFlagsBit(voNetClientApp::kLinkingToOfflineAge);
        // The start age skips the patcher. Sending a successful patcher message instead lets both
        // kinds of age continue from the same branch of MsgReceive.
        auto* done = new voResPatcherMsg(true, ST::string());
        done->SetBCastFlag(voMessage::kBCastByExactType);
        done->Send();
    } else {
        if (app)
            app->SetFlagsBit(voNetClientApp::kLinkingToOfflineAge, false);
        // An online age is joined as a player: a request naming none is
        // never sent. Complete reports at once and the joiner is gone.
        if (NetCommGetPlayer().playerInt == 0)
            Complete(false,
                     ST::format("Failed to join age {}: no active player", age.ageDatasetName));
        else
            voResPatcher::GetInstance()->Update(age.ageDatasetName);
    }
}

void voNCAgeJoiner::Complete(bool success, const ST::string& msg) {
    if (complete)
        return;
    // Set before the callback, so that a nested call returns at once instead of reporting and
    // deleting twice.
    complete = true;
    if (s_instance == this)
        s_instance = nullptr;
    CompleteNotify notify;
    notify.success = success;
    notify.msg = msg;
    // The joiner still exists during the callback, but the notification lives on this stack frame:
    // a receiver that needs the text later must copy it.
    if (callback)
        callback(this, kAgeJoinerComplete, &notify, userState);
    delete this;
}

// Returns true when the message is used up here, and false when the caller should go on handling
// it. After a branch that calls Complete, no member may be read.
bool voNCAgeJoiner::MsgReceive(voMessage* msg) {
    voNetClientMgr* net = voNetClientMgr::GetInstance();

    if (auto* patched = voResPatcherMsg::ConvertNoRef(msg)) {
        if (!patched->Success()) {
            Complete(false, patched->GetError());
            return true;
        }
        if (net)
            net->ResetServerTimeOffset();
        NetCommLinkToAge(age, this);
        Log("AgeJoiner: Next:kNoOp (age updated)");
        return true;
    }

    if (auto* linked = voNetCommLinkToAgeMsg::ConvertNoRef(msg)) {
        // Values above zero count as failure; zero and negative values go on.
        if (static_cast<int>(linked->result) > 0) {
            Complete(false, "LinkToAge failed");
            return true;
        }
        // An age without a vault has id 0 and goes straight to loading.
        if (const uint32_t vaultId = NetCommGetAge().ageVaultId) {
            VaultDownloadNoCallbacks(
                "AgeJoin", vaultId,
                [id = joinerId](ENetError result) {
                    // The joiner may be gone by now, and a later one may
                    // live at its address: found by its number.
                    voNCAgeJoiner* self = s_instance;
                    if (!self || self->joinerId != id)
                        return;
                    if (static_cast<int>(result) > 0) {
                        self->Complete(false, "Failed to download age vault");
                        return;
                    }
                    voNetApp::StaticDebugMsg("AgeJoiner: Next:kLoadAge (vault downloaded)");
                    // Names the step and leaves the loading to the next update, so it does not run
                    // inside the vault's completion.
                    self->nextOp = kLoadAge;
                },
                nullptr);
        } else {
            Log("AgeJoiner: Next:kLoadAge (no vault)");
            nextOp = kLoadAge;
        }
        return true;
    }

    if (voAgeLoaded2Msg::ConvertNoRef(msg)) {
        // The age's pending files are run before the player step is chosen, so they have been
        // processed by the time the avatar is loaded.
        if (voAgeLoader* loader = voAgeLoader::GetInstance()) {
            loader->ExecPendingAgeFniFiles();
            loader->ExecPendingAgeCsvFiles();
        }
        Log("AgeJoiner: Next:kLoadPlayer");
        nextOp = kLoadPlayer;
        return true;
    }

    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        // Reacts to the arrival of this client's own avatar: unloads, pages without a player and
        // pages that came from elsewhere do not move the join on.
        if (!page->fUnload && page->fPlayer && page->fLocallyOriginated) {
            if (NetCommNeedToLoadAvatar())
                NetCommSetAvatarLoaded();
            Log("AgeJoiner: Next:kPropagatePlayer");
            nextOp = kPropagatePlayer;
        }
        // The network client manager handles the page as well.
        return false;
    }

    if (auto* cmd = voNetClientMgrMsg::ConvertNoRef(msg)) {
        if (cmd->type == voNetClientMgrMsg::kNotifyRcvdAllSDLStates) {
            Log("AgeJoiner: Next:kEnableClickables");
            // The progress display goes first; that step then leads to kEnableClickables.
            nextOp = kDestroyProgressBar;
            return true;
        }
        return false;
    }

    if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        // Must come before Complete, which deletes the joiner whose mute setting the link-in
        // message still needs.
        IHandleLinkIn();
        Complete(true, "Age joined");
        return true;
    }

    return false;
}

void voNCAgeJoiner::IHandleLinkIn() {
    if (voNetObjectDebugger* dbg = voNetObjectDebugger::GetInstance();
        dbg && !dbg->GetDebugObjects().empty())
        dbg->LogMsg("OnServerInitComplete");

    voNetClientApp* net = voNetClientApp::GetInstance();
    if (net)
        net->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, false);

    auto* trigger = new voLinkEffectsTriggerMsg;
    trigger->SetLeavingAge(false);
    const voKey local = net ? net->GetLocalPlayerKey() : voKey();
    trigger->SetLinkKey(local);
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    // Without a local avatar the trigger is still sent, just with no link-in animation. The
    // invisibility level is set for an avatar in stealth mode that has a target.
    if (voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr) {
        trigger->SetLinkInAnimKey(avatar->GetLinkInAnimKey());
        if (avatar->IsStealthMode() && avatar->GetTarget(0))
            trigger->SetInvisLevel(avatar->GetStealthLevel());
    }
    trigger->SetBCastFlag(voMessage::kNetPropagate);
    trigger->MuteLinkSfx(muteLinkSfx);
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        trigger->AddReceiver(mgr->FindKey(voUoid(kLinkEffectsMgr_KEY)));
        trigger->AddReceiver(mgr->FindKey(voUoid(kClient_KEY)));
    }
    trigger->Send();
}

void voNCAgeJoiner::IResMgrProgressBarCallback() {
    voNCAgeJoiner* joiner = s_instance;
    if (!joiner || !joiner->progressBar)
        return;
    // Stops at the maximum, because the number of keys and messages is not tied to it: with a
    // maximum of 3, five calls starting from 0 leave the bar at 3.
    if (joiner->progressBar->GetProgress() < joiner->progressBar->GetMax())
        joiner->progressBar->Increment(1.f);
}

void voNCAgeJoiner::IDispatchMsgReceiveCallback() {
    // Every delivered message moves the display on, as every key read does.
    IResMgrProgressBarCallback();
}

void voNCAgeJoiner::ExecNextOp() {
    // The step is taken and cleared before it runs. Clearing it afterwards would erase a successor
    // chosen by the step itself or by a message that arrives while it runs.
    const NextOp op = nextOp;
    nextOp = kNoOp;
    voNetClientMgr* net = voNetClientMgr::GetInstance();
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();

    switch (op) {
    case kNoOp:
        break;

    case kLoadAge: {
        Log("AgeJoiner: Exec:kLoadAge");
        // The display and both hooks are in place before LoadAge, so that reads and messages
        // during the load can already move it.
        if (voProgressMgr* progress = voProgressMgr::GetInstance())
            progressBar = progress->RegisterOperation(0.f, "");
        voDispatch::SetMsgRecieveCallback(IDispatchMsgReceiveCallback);
        if (voResManager* mgr = ResManager())
            mgr->SetProgressBarProc([](const voKey&) { IResMgrProgressBarCallback(); });
        ST::string error = "no age loader";
        voAgeLoader* loader = voAgeLoader::GetInstance();
        // The preset error text survives when there is no loader, since LoadAge is then not called
        // and cannot replace it.
        if (!loader || !loader->LoadAge(age.ageDatasetName, &error)) {
            Complete(false, ST::format("Failed to load age {}: {}", age.ageDatasetName, error));
            // Leaves at once, as Complete has deleted this object.
            return;
        }
        break;
    }

    case kLoadPlayer:
        Log("AgeJoiner: Exec:kLoadPlayer");
        // When an avatar must be loaded, no successor is set: the join waits for its page message.
        // Otherwise the avatar is already there and the next step follows directly.
        if (NetCommNeedToLoadAvatar()) {
            const ST::string name =
                IsOffline() ? ST::string("Male") : NetCommGetPlayer().avatarDatasetName;
            // The avatar spawns at the point the link names (its name
            // lower-cased, matched within the spawn points' names).
            voArmatureMod::fSpawnPointOverride =
                voNetLinkingMgr::GetInstance()->GetAgeLink()->SpawnPoint().GetName().to_lower();
            if (avatars)
                avatars->LoadAvatar(name, true, voKey(), ST::string());
        } else {
            Log("AgeJoiner: Next:kPropagatePlayer");
            nextOp = kPropagatePlayer;
        }
        break;

    case kPropagatePlayer: {
        Log("AgeJoiner: Exec:kPropagatePlayer");
        // Without an avatar manager the index is -1, which is also what the network client manager
        // then receives. The false below marks an arrival; the leaver passes true.
        const int spawn = avatars ? avatars->FindSpawnPoint(age.SpawnPtName()) : -1;
        if (net)
            net->IPlayerChangeAge(false, spawn);
        if (!IsOffline() && avatars)
            avatars->PropagateLocalPlayer(spawn);
        Log("AgeJoiner: Next:kRequestAgeState");
        nextOp = kRequestAgeState;
        break;
    }

    case kRequestAgeState:
        Log("AgeJoiner: Exec:kRequestAgeState");
        // An offline age has no server to ask, so the state counts as received. Online, no
        // successor is set after the requests, and the join waits for kNotifyRcvdAllSDLStates.
        if (IsOffline()) {
            Log("AgeJoiner: Next:kSimStateRcvd");
            nextOp = kSimStateRcvd;
        } else if (net) {
            voNetMsgMembersListReq members;
            members.SetBit(voNetMessage::kIsSystemMessage | voNetMessage::kNeedsReliableSend);
            net->SendMsg(&members);
            voNetMsgGameStateRequest state;
            state.SetBit(voNetMessage::kIsSystemMessage | voNetMessage::kNeedsReliableSend |
                         voNetMessage::kInitialAgeStateRequest);
            net->SendMsg(&state);
            net->SendLocalPlayerAvatarCustomizations();
        }
        break;

    case kSimStateRcvd:
        if (net)
            net->NotifyRcvdAllSDLStates();
        break;

    case kDestroyProgressBar:
        // Unhooked before the bar is released, since the destructor skips the unhooking once
        // progressBar is null. EndTask is the counterpart of the BeginTask in the leaver's
        // kUnloadAge.
        IRemoveProgressCallbacks();
        progressBar.reset();
        if (net)
            net->EndTask();
        nextOp = kEnableClickables;
        break;

    case kEnableClickables: {
        Log("AgeJoiner: Exec:kEnableClickables");
        auto* enable = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables);
        enable->Send();
        Log("AgeJoiner: Next:kNotifyAgeLoaded");
        nextOp = kNotifyAgeLoaded;
        break;
    }

    case kNotifyAgeLoaded:
        Log("AgeJoiner: Exec:kNotifyAgeLoaded");
        // The last step, but not the end of the join: the joiner lives on until
        // voInitialAgeStateLoadedMsg arrives. The flags are set before the loader announces the
        // age.
        if (net) {
            net->SetFlagsBit(voNetClientApp::kPlayingGame);
            net->SetFlagsBit(voNetClientApp::kNeedToSendInitialAgeStateLoadedMsg);
        }
        if (voAgeLoader* loader = voAgeLoader::GetInstance())
            loader->NotifyAgeLoaded(true);
        break;
    }
}
