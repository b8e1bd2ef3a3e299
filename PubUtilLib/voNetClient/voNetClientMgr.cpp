// voNetClientMgr's life: construction, start-up, the frame update, disabling
// the network, shutdown and the network log. The other concerns of the
// manager live beside this file: messages (voNetClientMgrMsgs.cpp), sending
// (voNetClientMgrSend.cpp), players and ownership (voNetClientMgrPlayers.cpp),
// server time and the age (voNetClientMgrTime.cpp), pending state loads
// (voNetClientMgrPendingLoads.cpp), voice lists (voNetClientMgrVoice.cpp) and
// the debug displays (voNetClientMgrDisplays.cpp).
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crSystemInfo.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetObjectDebugger.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultOps.h"

namespace {

// The timer's raw seconds of the previous update; 0 before the first. The
// gap, the log lines and the listen list's pace are wall-clock matters: the
// frame clock is smoothed and scaled, and stands still between frames.
double gLastUpdateSecs = 0.0;

} // namespace

// Gives a null key when there is no resource manager, so callers test the result before using it.
voKey voNetClientMgr::IFixedKey(voFixedKeyId id) {
    crResMgr* mgr = crgResMgr::ResMgr();
    return mgr ? mgr->FindKey(voUoid(id)) : voKey();
}

// Defined here because the header only forward-declares voStateDataRecord, and destroying the
// unique_ptr that owns one needs the complete type.
voNetClientMgr::PendingLoad::PendingLoad() = default;
voNetClientMgr::PendingLoad::~PendingLoad() = default;

// Publishes the manager as the process's instance at once, before Init. The message handler gets
// its pointer back to the manager here, so it is already set when Init hands the handler to the
// comm layer.
voNetClientMgr::voNetClientMgr() {
    SetFlagsBit(kAllowTimeOut);
    SetFlagsBit(kAllowAuthTimeOut);
    voNetApp::SetInstance(this);
    fTransport.ClearMembers();
    fMsgHandler.SetNetApp(this);
}

voNetClientMgr::~voNetClientMgr() {
    // Nothing may dirty state for a manager that is gone.
    voSynchedObject::PushSynchDisabled(true);
    // The handler is a member of this object, so the comm layer must let go of it before it is
    // destroyed. The flag is set at the end of Init; a manager that was never started has nothing
    // to take back.
    if (GetFlagsBit(kNetClientCommInited))
        voNetClientComm::SetMsgHandler(nullptr);
    SetFlagsBit(kNetClientCommInited, false);
    // The voice lists name members of the member list: empty them first.
    fListenList.Clear();
    fTalkList.Clear();
    fTransport.ClearMembers();
    fPendingLoads.clear();
    // Clears the instance only if it is still this manager; one that has since taken its place is
    // left alone. Shutdown makes the same check, so running both is harmless.
    if (voNetApp::GetInstance() == this)
        voNetApp::SetInstance(nullptr);
}

void voNetClientMgr::Init() {
    DebugMsg("*** OS Info");
    DebugMsg(crSystemInfo::GetOperatingSystem());

    VaultInitialize();

    // The room that avatar clones are attached to; the client holds it as a
    // manual room, so that it is never paged out with an age.
    auto* cloneRoom = new voSceneNode;
    const voKey cloneKey = cloneRoom->RegisterAs(kNetClientCloneRoom_KEY);
    if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && cloneKey) {
        // Tells Shutdown that the room was registered here and has to be unregistered there.
        fCloneRoomMade = true;
        if (const voKey client = IFixedKey(kClient_KEY))
            mgr->AddViaNotify(
                cloneKey,
                new voClientRefMsg(client, voRefMsg::kOnCreate, voClientRefMsg::kManualRoom, -1),
                voRefFlags::kPassiveRef);
    } else if (!cloneKey) {
        // Without a key nothing else holds the new node, so its creation reference is dropped
        // here.
        cloneRoom->UnRef();
    }

    // Starts from an empty table, so that entries from earlier use do not survive. The two local
    // groups are entered as owned and the two remote ones as not owned.
    fNetGroups.Reset();
    fNetGroups.SetGroup(voNetGroup::kNetGroupLocalPlayer, true);
    fNetGroups.SetGroup(voNetGroup::kNetGroupRemotePlayer, false);
    fNetGroups.SetGroup(voNetGroup::kNetGroupLocalPhysicals, true);
    fNetGroups.SetGroup(voNetGroup::kNetGroupRemotePhysicals, false);

    // The dispatcher delivers to a key, so the manager must have been given its key before Init
    // runs; without one, none of these classes is registered.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && GetKey()) {
        for (uint16_t index :
             {voNetClientMgrMsg::Index(), voAgeLoadedMsg::Index(), voAgeLoaded2Msg::Index(),
              voQSAPetitionMsg::Index(), voPlayerPageMsg::Index(),
              voInitialAgeStateLoadedMsg::Index(), voNetVoiceListMsg::Index(), voClientMsg::Index(),
              uint16_t(voEvalMsgIDX), voNetCommAuthMsg::Index(), voNetCommActivePlayerMsg::Index(),
              voNetCommLinkToAgeMsg::Index(), voResPatcherMsg::Index()})
            dispatch->RegisterForExactType(index, GetKey());
        dispatch->RegisterForType(voVaultNotifyMsg::Index(), GetKey());
    }

    // The comm layer's handlers; the incoming net-message handler joins
    // them with the incoming message handling.
    NetCommActivateMsgDispatchers();
    voNetClientComm::SetMsgHandler(&fMsgHandler);
    SetFlagsBit(kNetClientCommInited);
}

// The order matters: a waiting disable takes effect first, then the comm layer is pumped, and only
// then does this frame's traffic go out. Sending and the displays need kPlayingGame, while the
// pump, the vault and the linking manager run on every update.
void voNetClientMgr::Update(double secs) {
    if (GetFlagsBit(kDisableOnNextUpdate)) {
        SetFlagsBit(kDisableOnNextUpdate, false);
        IDisableNet();
    }

    // Completes finished transactions; a nested pump does nothing.
    NetCommUpdate();

    const double now = crTimer::GetSeconds();
    // If the last update was at 12.0 and this one is at 13.5, a gap of 1.5 seconds is logged; a
    // gap of exactly 1.0 is not.
    if (now - gLastUpdateSecs > 1.0)
        DebugMsg("NetClient hasn't updated for {f} secs", now - gLastUpdateSecs);
    gLastUpdateSecs = now;

    if (GetFlagsBit(kPlayingGame)) {
        // Rooms first, so that the server knows them before their state.
        std::vector<crRef<voNetMessage>> rooms;
        // Swapping empties the member before anything is sent. A message queued during the loop
        // therefore waits for the next update and cannot disturb the iteration.
        rooms.swap(fPendingPagingRoomMsgs);
        for (const crRef<voNetMessage>& msg : rooms)
            SendMsg(msg.Get());
        rooms.clear();

        ICheckPendingStateLoad(secs);
        ISendDirtyState(secs);

        if (!GetFlagsBit(kDisabled) && fLocalPlayerKey)
            IUpdateListenList(crTimer::GetSeconds());

        if (GetFlagsBit(kShowLists))
            IShowLists();
        if (GetFlagsBit(kShowRooms))
            IShowRooms();
        if (GetFlagsBit(kShowAvatars))
            IShowAvatars();
        if (GetFlagsBit(kShowRelevanceRegions))
            IShowRelevanceRegions();
    }

    VaultUpdate();

    // Outside the playing check, because a link between ages has to go on step by step while the
    // game is not being played.
    voNetLinkingMgr::GetInstance()->Update();
}

// Takes things down in order of dependence: dirty state goes out while the session still stands,
// then the age and the avatars go, then the clone room they were attached to, then the vault.
void voNetClientMgr::Shutdown() {
    ISendDirtyState(crTimer::GetSysSeconds());
    voNetLinkingMgr::GetInstance()->LeaveAge();

    IUnloadRemotePlayers();
    IUnloadNPCs();
    // Runs the message queue now, while the clone room and the vault are still there for whatever
    // is waiting in it.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->MsgQueueProcess();

    if (fCloneRoomMade) {
        fCloneRoomMade = false;
        const voKey cloneKey = IFixedKey(kNetClientCloneRoom_KEY);
        // The room may already be gone, in which case there is nothing to unregister. The flag was
        // cleared above, so a second call skips this block.
        if (crKeyedObject* room = cloneKey ? cloneKey->ObjectIsLoaded() : nullptr)
            room->UnRegisterAs(kNetClientCloneRoom_KEY);
    }

    VaultDestroy();

    if (voNetApp::GetInstance() == this)
        voNetApp::SetInstance(nullptr);
    // Last: the fixed key may hold the last reference to this manager.
    if (GetKey() && GetKey()->GetUoid() == voUoid(kNetClientMgr_KEY))
        UnRegisterAs(kNetClientMgr_KEY);
}

void voNetClientMgr::IUnloadRemotePlayers() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    while (avatars && !fRemotePlayerKeys.empty()) {
        // The key is copied, since pop_back destroys the element that back() refers to. It leaves
        // the list before the unload, so the list no longer names that avatar during the call and
        // the loop always ends. Without an avatar manager the list stays as it is.
        const voKey key = fRemotePlayerKeys.back();
        fRemotePlayerKeys.pop_back();
        avatars->UnLoadAvatar(key, true, false);
    }
}

// Works like IUnloadRemotePlayers, except that the second argument is false because these avatars
// are not players.
void voNetClientMgr::IUnloadNPCs() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    while (avatars && !fNPCKeys.empty()) {
        const voKey key = fNPCKeys.back();
        fNPCKeys.pop_back();
        avatars->UnLoadAvatar(key, false, false);
    }
}

void voNetClientMgr::BeginTask() {
    if (voProgressMgr* progress = voProgressMgr::GetInstance())
        fTaskProgress = progress->RegisterOverallOperation(0.f);
}

void voNetClientMgr::EndTask() {
    // Destroys the operation BeginTask registered; with none held this does nothing.
    fTaskProgress.reset();
}

void voNetClientMgr::IPlayerChangeAge(bool exiting, int spawnPt) {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    if (voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr) {
        // Moving the avatar must not mark its state for sending. The push has to be matched by the
        // pop below, so do not return in between.
        voSynchedObject::PushSynchDisabled(true);
        if (exiting) {
            avatar->LeaveAge();
        } else {
            // A spawnPt of -1 calls EnterAge(true) and leaves the placing to the avatar; 0 is a
            // real spawn point, giving EnterAge(false) and then SpawnAt(0).
            avatar->EnterAge(spawnPt < 0);
            if (spawnPt >= 0)
                avatar->SpawnAt(spawnPt, crTimer::GetSysSeconds());
        }
        voSynchedObject::PopSynchDisabled();
    } else if (fLocalPlayerKey) {
        ErrorMsg("Can't find avatarMod {}", fLocalPlayerKey->GetName());
    }
}

void voNetClientMgr::QueueDisableNet(bool showDlg, const char* msg) {
    // This message is never sent: it only carries the dialog flag and the text to IDisableNet.
    // crStealRef takes over the creation reference, so clearing fDisableMsg frees it.
    fDisableMsg = crRef<voNetClientMgrMsg>(
        new voNetClientMgrMsg(voNetClientMgrMsg::kCmdDisableNet, showDlg, msg ? msg : ""),
        crStealRef);
    IDisableNet();
}

void voNetClientMgr::IDisableNet() {
    // Only the first disable acts. A later one drops its command, so no second dialog or quit
    // follows.
    if (GetFlagsBit(kDisabled)) {
        fDisableMsg = nullptr;
        return;
    }
    SetFlagsBit(kDisabled);
    NetCommEnableNet(false, false);

    // When Update gets here with no command held, the network goes off without a dialog or a quit.
    if (fDisableMsg && fDisableMsg->yes) {
        // Invalid UTF-8 in the message is replaced rather than making the conversion throw.
        const ST::string text(fDisableMsg->str, ST::substitute_invalid);
        if (GetFlagsBit(kPlayingGame)) {
            auto* tak = new vfTakMsg(vfTakMsg::kTakOKDialog);
            tak->fString = text;
            tak->SetBCastFlag(voMessage::kLocalPropagate);
            tak->Send();
        } else {
            auto* quit = new voClientMsg(voClientMsg::kQuit);
            quit->Send(IFixedKey(kClient_KEY));
        }
    }
    fDisableMsg = nullptr;
}

// ---------------------------------------------------------------------------
// Logging

void voNetClientMgr::ICreateStatusLog() {
    if (fStatusLog)
        return;
    fStatusLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        voStatusLogMgr::kDefaultNumLines, "network.log",
        voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kTimestamp |
            voStatusLog::kServerTimestamp);
}

void voNetClientMgr::Log(const ST::string& text) {
    if (text.empty())
        return;
    // Text logged as "joined" at 12.5 seconds becomes "12.50 joined"; text that starts with a tab
    // gets two spaces in front of the tab.
    const ST::string body = text.starts_with("\t") ? "  " + text : text;
    const ST::string line = ST::format("{.2f} {}", crTimer::GetSeconds(), body);
    // The log is made on the first line written. If that fails, the line is dropped before the
    // object debugger sees it, and the next call tries again.
    if (!fStatusLog) {
        ICreateStatusLog();
        if (!fStatusLog)
            return;
        fStatusLog->Adopt();
        fWeCreatedLog = true;
    }
    if (voNetObjectDebuggerBase* dbg = voNetObjectDebuggerBase::GetInstance())
        dbg->LogMsgIfMatch(line);
    fStatusLog->AddLine(line);
}

bool voNetClientMgr::IsLoadingAge() const {
    const voAgeLoader* loader = voAgeLoader::GetInstance();
    // Any one bit of the mask is enough; without a loader the answer is false.
    return loader && (loader->GetFlags() & voAgeLoader::kLoadMask) != 0;
}
