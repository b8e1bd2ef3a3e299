#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crSystemInfo.h"
#include "crResMgr.h"
#include "vnAsyncCore/voNetError.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnModifier/voModifier.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voObjInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeDescription/voAgeDescription.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voDebugText.h"
#include "voDispatchBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voModifier/voSDLModifier.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetObjectDebugger.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voPhysical.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"
#include "voUnifiedTime/voClientUnifiedTime.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The timer's system seconds of the previous update; 0 before the first.
double gLastUpdateSecs = 0.0;

voKey FixedKey(voFixedKeyId id) {
    crResMgr* mgr = crgResMgr::ResMgr();
    return mgr ? mgr->FindKey(voUoid(id)) : voKey();
}

voRegistryPageNode* PageAt(const voLocation& loc) {
    auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr());
    return mgr ? mgr->FindPage(loc) : nullptr;
}

// Same page for ownership: sequence numbers equal, flags equal apart from
// kItinerant (the location's own equality), and the same clone player.
bool SamePlayerObject(const voUoid& uoid, const voKey& key) {
    if (!key)
        return false;
    const voUoid& other = key->GetUoid();
    return uoid.GetLocation() == other.GetLocation() &&
           uoid.GetClonePlayerID() == other.GetClonePlayerID();
}

voUnifiedTime SplitSeconds(double secs) {
    voUnifiedTime out;
    const double whole = std::floor(secs);
    out.SetSecs(static_cast<int64_t>(whole));
    out.SetMicros(static_cast<uint32_t>((secs - whole) * 1000000.0));
    return out;
}

// A chat message inside a game net message that is about to go out: its
// stream is still as written here (not compressed), so it reads back.
bool IsChatGameMessage(const voNetMsgGameMessage* msg) {
    const voNetMsgStreamHelper* helper = msg->StreamInfo();
    if (helper->GetStreamType() != static_cast<int16_t>(vfTakMsgIDX) || helper->IsCompressed() ||
        !helper->GetStreamBuf())
        return false;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return false;
    crReadOnlyStream stream(static_cast<int>(helper->GetStreamBufLen()), helper->GetStreamBuf());
    voCreatable* read = mgr->ReadCreatable(&stream);
    bool chat = false;
    if (auto* tak = read ? vfTakMsg::ConvertNoRef(read) : nullptr)
        chat = tak->fCommand == vfTakMsg::kHACKChatMsg;
    if (read)
        read->UnRef();
    return chat;
}

} // namespace

// ---------------------------------------------------------------------------
// Life

voNetClientMgr::PendingLoad::PendingLoad() = default;
voNetClientMgr::PendingLoad::~PendingLoad() = default;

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
    if (GetFlagsBit(kNetClientCommInited))
        voNetClientComm::SetMsgHandler(nullptr);
    SetFlagsBit(kNetClientCommInited, false);
    // The voice lists name members of the member list: empty them first.
    fListenList.Clear();
    fTalkList.Clear();
    fTransport.ClearMembers();
    fPendingLoads.clear();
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
        fCloneRoomMade = true;
        if (const voKey client = FixedKey(kClient_KEY))
            mgr->AddViaNotify(
                cloneKey,
                new voClientRefMsg(client, voRefMsg::kOnCreate, voClientRefMsg::kManualRoom, -1),
                voRefFlags::kPassiveRef);
    } else if (!cloneKey) {
        cloneRoom->UnRef();
    }

    fNetGroups.Reset();
    fNetGroups.SetGroup(voNetGroup::kNetGroupLocalPlayer, true);
    fNetGroups.SetGroup(voNetGroup::kNetGroupRemotePlayer, false);
    fNetGroups.SetGroup(voNetGroup::kNetGroupLocalPhysicals, true);
    fNetGroups.SetGroup(voNetGroup::kNetGroupRemotePhysicals, false);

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

void voNetClientMgr::Update(double secs) {
    if (GetFlagsBit(kDisableOnNextUpdate)) {
        SetFlagsBit(kDisableOnNextUpdate, false);
        IDisableNet();
    }

    // Completes finished transactions; a nested pump does nothing.
    NetCommUpdate();

    const double now = crTimer::GetSysSeconds();
    if (now - gLastUpdateSecs > 1.0)
        DebugMsg("NetClient hasn't updated for {f} secs", now - gLastUpdateSecs);
    gLastUpdateSecs = now;

    if (GetFlagsBit(kPlayingGame)) {
        // Rooms first, so that the server knows them before their state.
        std::vector<crRef<voNetMessage>> rooms;
        rooms.swap(fPendingPagingRoomMsgs);
        for (const crRef<voNetMessage>& msg : rooms)
            SendMsg(msg.Get());
        rooms.clear();

        ICheckPendingStateLoad(secs);
        ISendDirtyState(secs);

        if (!GetFlagsBit(kDisabled) && fLocalPlayerKey)
            IUpdateListenList(crTimer::GetSysSeconds());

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

    voNetLinkingMgr::GetInstance()->Update();
}

void voNetClientMgr::Shutdown() {
    ISendDirtyState(crTimer::GetSysSeconds());
    voNetLinkingMgr::GetInstance()->LeaveAge();

    IUnloadRemotePlayers();
    IUnloadNPCs();
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->MsgQueueProcess();

    if (fCloneRoomMade) {
        fCloneRoomMade = false;
        const voKey cloneKey = FixedKey(kNetClientCloneRoom_KEY);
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
        const voKey key = fRemotePlayerKeys.back();
        fRemotePlayerKeys.pop_back();
        avatars->UnLoadAvatar(key, true, false);
    }
}

void voNetClientMgr::IUnloadNPCs() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    while (avatars && !fNPCKeys.empty()) {
        const voKey key = fNPCKeys.back();
        fNPCKeys.pop_back();
        avatars->UnLoadAvatar(key, false, false);
    }
}

void voNetClientMgr::ResetServerTimeOffset() {
    fLastServerTime = voUnifiedTime();
    fLastLocalTime = 0.0;
}

void voNetClientMgr::BeginTask() {
    if (voProgressMgr* progress = voProgressMgr::GetInstance())
        fTaskProgress = progress->RegisterOverallOperation(0.f);
}

void voNetClientMgr::EndTask() {
    fTaskProgress.reset();
}

void voNetClientMgr::IPlayerChangeAge(bool exiting, int spawnPt) {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    if (voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr) {
        voSynchedObject::PushSynchDisabled(true);
        if (exiting) {
            avatar->LeaveAge();
        } else {
            avatar->EnterAge(spawnPt < 0);
            if (spawnPt >= 0)
                avatar->SpawnAt(spawnPt, crTimer::GetSysSeconds());
        }
        voSynchedObject::PopSynchDisabled();
    } else if (fLocalPlayerKey) {
        ErrorMsg("Can't find avatarMod {}", fLocalPlayerKey->GetName());
    }
}

bool voNetClientMgr::MsgReceive(voMessage* msg) {
    // Linking first: the age leaver, the age joiner and the linking manager
    // are offered every message, and one they consume ends here.
    if (voNetLinkingMgr::GetInstance()->MsgReceive(msg))
        return true;

    if (voEvalMsg::ConvertNoRef(msg)) {
        // No message recorder exists yet, so there are no players to drain.
        if (GetFlagsBit(kNeedToSendAgeLoadedMsg)) {
            SetFlagsBit(kNeedToSendAgeLoadedMsg, false);
            if (voAgeLoader* loader = voAgeLoader::GetInstance())
                loader->NotifyAgeLoaded(true);
        }
        if (GetFlagsBit(kNeedToSendInitialAgeStateLoadedMsg)) {
            SetFlagsBit(kNeedToSendInitialAgeStateLoadedMsg, false);
            auto* loaded = new voInitialAgeStateLoadedMsg;
            loaded->SetBCastFlag(voMessage::kBCastByType);
            loaded->Send();
        }
        return true;
    }

    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == 0)
            return true;
        if (ref->GetContext() & voRefMsg::kOnCreate) {
            fAgeSDLObjectKey = ref->GetRef() ? ref->GetRef()->GetKey() : voKey();
            DebugMsg("Age SDL hook object created, uoid={}",
                     fAgeSDLObjectKey ? fAgeSDLObjectKey->GetUoid().StringIze() : ST::string());
        } else {
            fAgeSDLObjectKey = voKey();
            DebugMsg("Age SDL hook object destroyed");
        }
        return true;
    }

    // A deferred disable: the comm layer's error handler sends one; the next
    // update carries it out.
    if (auto* cmd = voNetClientMgrMsg::ConvertNoRef(msg)) {
        if (cmd->type == voNetClientMgrMsg::kCmdDisableNet) {
            SetFlagsBit(kDisableOnNextUpdate);
            fDisableMsg = cmd;
        }
        return true;
    }

    {
        const char* format = nullptr;
        const voNetCommReplyMsg* reply = nullptr;
        if (auto* auth = voNetCommAuthMsg::ConvertNoRef(msg)) {
            reply = auth;
            format = "Authentication failed: ";
        } else if (auto* active = voNetCommActivePlayerMsg::ConvertNoRef(msg)) {
            reply = active;
            format = "SetActivePlayer failed: ";
        }
        if (reply) {
            if (static_cast<int>(reply->result) <= 0)
                return true;
            // The reason text is cut to what the notice holds.
            ST::string text =
                ST::string(format) + ST::string::from_wchar(NetErrorToString(reply->result));
            if (text.size() > 255)
                text = text.substr(0, ST::utf8_cut_length(text.c_str(), 255));
            QueueDisableNet(true, text.c_str());
            return false;
        }
    }

    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        IHandlePlayerPage(page);
        return true;
    }

    if (auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        ILoadClone(clone);
        return true;
    }

    if (voQSAPetitionMsg::ConvertNoRef(msg))
        return true;
    if (auto* invis = voQSAInvisibleMsg::ConvertNoRef(msg)) {
        DebugMsg("voNetClientMgr::MsgReceive - Got voQSAInvisibleMsg");
        MakeQSAInvisible(invis->GetAvKey(), invis->GetInvisLevel());
        return true;
    }
    if (auto* ban = voQSABanLinkingMsg::ConvertNoRef(msg)) {
        DebugMsg("Setting BanLinking to {}", ban->fBan);
        SetFlagsBit(kBanLinking, ban->fBan);
        return true;
    }
    if (auto* silence = voQSASilencePlayerMsg::ConvertNoRef(msg)) {
        DebugMsg("Setting Silence to {}", silence->fSilence);
        SetFlagsBit(kSilencePlayer, silence->fSilence);
        return true;
    }

    if (auto* voice = voNetVoiceListMsg::ConvertNoRef(msg)) {
        IHandleVoiceListMsg(voice);
        return true;
    }

    if (auto* synch = voSynchEnableMsg::ConvertNoRef(msg)) {
        if (synch->fPush)
            voSynchedObject::PushSynchDisabled(!synch->fEnable);
        else
            voSynchedObject::PopSynchDisabled();
        return true;
    }

    if (auto* client = voClientMsg::ConvertNoRef(msg);
        client && client->GetClientMsgFlag() == voClientMsg::kInitComplete) {
        ST::string startAge = NetCommGetStartupAge().ageDatasetName;
        if (startAge.empty())
            startAge = "StartUp";
        if (startAge.compare_i("StartUp") == 0)
            NetCommSetActivePlayerRecord(0);
        voNetLinkingMgr* linking = voNetLinkingMgr::GetInstance();
        if (linking->IsEnabled()) {
            voAgeLinkStruct link;
            link.GetAgeInfo()->SetAgeFilename(startAge);
            link.SetLinkingRules(voNetCommon::LinkingRules::kOriginalBook);
            auto* linkMsg = new voLinkToAgeMsg(&link);
            linkMsg->SetLinkInAnimName(ST::string());
            linkMsg->PlayLinkSfx(true, true);
            voNetLinkingMgr::IDispatchMsg(linkMsg, 0);
        }
        return true;
    }

    return voNetClientApp::MsgReceive(msg);
}

void voNetClientMgr::IHandlePlayerPage(const voPlayerPageMsg* page) {
    if (page->fUnload) {
        if (page->fPlayer && page->fPlayer == fLocalPlayerKey) {
            fLocalPlayerKey = voKey();
            DebugMsg("Net: Unloading local player {}", page->fPlayer->GetName());
            voNetMsgPlayerPage npp;
            npp.SetUoid(page->fPlayer->GetUoid());
            npp.SetUnload(true);
            SendMsg(&npp);
        } else if (auto it =
                       std::find(fRemotePlayerKeys.begin(), fRemotePlayerKeys.end(), page->fPlayer);
                   page->fPlayer && it != fRemotePlayerKeys.end()) {
            fRemotePlayerKeys.erase(it);
            DebugMsg("Net: Unloading remote player {}", page->fPlayer->GetName());
        }
        return;
    }

    voSceneObject* obj =
        page->fPlayer ? voSceneObject::ConvertNoRef(page->fPlayer->ObjectIsLoaded()) : nullptr;
    if (!obj)
        return;
    if (page->fLocallyOriginated) {
        obj->SetNetGroupConstant(voNetGroup::kNetGroupLocalPlayer);
        obj->SetSynchFlagsBit(voSynchedObject::kAllStateIsVolatile);
        if (const voCoordinateInterface* ci = obj->GetCoordinateInterface()) {
            for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
                if (voSceneObject* childObj = ci->GetChildObject(i))
                    childObj->SetSynchFlagsBit(voSynchedObject::kAllStateIsVolatile);
            }
        }
        voNetMsgPlayerPage npp;
        npp.SetUoid(page->fPlayer->GetUoid());
        npp.SetUnload(false);
        SendMsg(&npp);
    } else {
        obj->SetNetGroupConstant(voNetGroup::kNetGroupRemotePlayer);
        if (voNetTransportMember* mbr = fTransport.GetMemberByID(uint32_t(page->fClientID)))
            mbr->SetAvatarKey(page->fPlayer);
    }
}

void voNetClientMgr::ILoadClone(voLoadCloneMsg* clone) {
    const voKey cloneKey = clone->GetCloneKey();
    if (clone->GetIsLoading()) {
        if (!cloneKey) {
            DebugMsg("ILoadClone: got a null clone key... either a loading race or someone is "
                     "being naughty.");
            return;
        }
        if (cloneKey->ObjectIsLoaded()) {
            DebugMsg("ILoadClone: object {} is already loaded, ignoring",
                     cloneKey->GetUoid().StringIze());
            return;
        }
        if (auto* avatar = voLoadAvatarMsg::ConvertNoRef(clone)) {
            if (avatar->GetIsPlayer()) {
                // One from the network never becomes the local player, even
                // when it names this client's player id.
                if (avatar->GetOriginatingPlayerID() == GetPlayerID() &&
                    !avatar->HasBCastFlag(voMessage::kNetNonLocal))
                    fLocalPlayerKey = cloneKey;
                else
                    AddRemotePlayerKey(cloneKey);
            } else {
                AddNPCKey(cloneKey);
            }
        }
        if (crResMgr* mgr = crgResMgr::ResMgr()) {
            if (const voKey room = FixedKey(kNetClientCloneRoom_KEY)) {
                mgr->AddViaNotify(
                    cloneKey,
                    new voNodeRefMsg(room, voRefMsg::kOnRequest, -1, voNodeRefMsg::kObject),
                    voRefFlags::kActiveRef);
            }
        }
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->MsgQueueProcess();
    } else {
        if (!cloneKey || !cloneKey->ObjectIsLoaded()) {
            DebugMsg("ILoadClone: object {} is already unloaded, ignoring",
                     cloneKey ? cloneKey->GetName() : ST::string());
            return;
        }
        if (auto it = std::find(fNPCKeys.begin(), fNPCKeys.end(), cloneKey); it != fNPCKeys.end())
            fNPCKeys.erase(it);
        ICheckPendingStateLoad(crTimer::GetSysSeconds());
        {
            voSynchedObject::SynchDisabledScope noSynch(true);
            if (GetKey())
                GetKey()->Release(cloneKey);
            auto* change = new voNodeChangeMsg(GetKey(), cloneKey, voKey(), nullptr);
            change->Send();
        }
    }

    // Hand the message back to whoever asked for the clone, here only.
    clone->SetBCastFlag(voMessage::kNetPropagate, false);
    clone->ClearReceivers();
    clone->AddReceiver(clone->GetRequestorKey());
    clone->SendAndKeep();
}

void voNetClientMgr::QueueDisableNet(bool showDlg, const char* msg) {
    fDisableMsg = crRef<voNetClientMgrMsg>(
        new voNetClientMgrMsg(voNetClientMgrMsg::kCmdDisableNet, showDlg, msg ? msg : ""),
        crStealRef);
    IDisableNet();
}

void voNetClientMgr::IDisableNet() {
    if (GetFlagsBit(kDisabled)) {
        fDisableMsg = nullptr;
        return;
    }
    SetFlagsBit(kDisabled);
    NetCommEnableNet(false, false);

    if (fDisableMsg && fDisableMsg->yes) {
        const ST::string text(fDisableMsg->str, ST::substitute_invalid);
        if (GetFlagsBit(kPlayingGame)) {
            auto* tak = new vfTakMsg(vfTakMsg::kTakOKDialog);
            tak->fString = text;
            tak->SetBCastFlag(voMessage::kLocalPropagate);
            tak->Send();
        } else {
            auto* quit = new voClientMsg(voClientMsg::kQuit);
            quit->Send(FixedKey(kClient_KEY));
        }
    }
    fDisableMsg = nullptr;
}

void voNetClientMgr::IShowRooms() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    for (const bool owned : {true, false}) {
        const uint16_t x = owned ? 10 : 310;
        text->DrawString(x, 70, owned ? "RoomsOwned" : "RoomsNotOwned", voDebugText::kColorWhite,
                         voDebugText::kStyleBold);
        uint16_t y = 80;
        for (const voNetClientGroups::OwnedGroup& group : fNetGroups.Groups()) {
            if (group.fOwnIt != owned)
                continue;
            text->DrawString(x, y, group.fGroup.GetDesc());
            y = static_cast<uint16_t>(y + 10);
        }
    }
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
    const ST::string body = text.starts_with("\t") ? "  " + text : text;
    const ST::string line = ST::format("{.2f} {}", crTimer::GetSysSeconds(), body);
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

// ---------------------------------------------------------------------------
// Sending

int voNetClientMgr::SendMsg(voNetMessage* msg) {
    if (!msg || GetFlagsBit(kDisabled))
        return -1;

    auto* voice = voNetMsgVoice::ConvertNoRef(msg);
    auto* game = voNetMsgGameMessage::ConvertNoRef(msg);
    if (GetFlagsBit(kSilencePlayer) && (voice || (game && IsChatGameMessage(game))))
        return -1;

    msg->SetTimeSent(voUnifiedTime::GetCurrent(voUnifiedTime::kGmt));
    if (voice) {
        // The talk list decides who hears the local player; until it is
        // kept here the voice goes to no one but, when asked, the sender.
        voice->Receivers()->Clear();
        if (msg->IsBitSet(voNetMessage::kEchoBackToSender))
            voice->Receivers()->AddReceiverPlayerID(GetPlayerID());
    }
    msg->SetPlayerID(GetPlayerID());
    NetCommSendMsg(msg);

    if (voice)
        SetFlagsBit(kSendingVoice);
    if (game)
        SetFlagsBit(kSendingActions);
    return 0;
}

void voNetClientMgr::ISendGameMessage(voMessage* msg) {
    if (!msg || GetFlagsBit(kDisabled))
        return;

    // The refusal lines are written either way; only the flag drops.
    if (!fScreener.AllowOutgoingMessage(msg) && GetFlagsBit(kScreenMessages))
        return;

    if (GetFlagsBit(kSilencePlayer)) {
        const auto* tak = vfTakMsg::ConvertNoRef(msg);
        if (tak && tak->fCommand == vfTakMsg::kHACKChatMsg)
            return;
    }

    const voKey& sender = msg->GetSender();
    const voSynchedObject* senderObj =
        sender ? voSynchedObject::ConvertNoRef(sender->ObjectIsLoaded()) : nullptr;
    if (senderObj && (senderObj->GetSynchFlags() & voSynchedObject::kDontSynchGameMessages))
        return;

    crRef<voNetMsgGameMessage> net;
    if (const auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        auto* load = new voNetMsgLoadClone;
        const auto* avatar = voLoadAvatarMsg::ConvertNoRef(msg);
        load->SetIsPlayer(avatar ? avatar->GetIsPlayer() : false);
        load->SetIsLoading(clone->GetIsLoading());
        load->SetIsInitialState(false);
        load->ObjectInfo()->SetFromKey(clone->GetCloneKey());
        net = crRef<voNetMsgGameMessage>(load, crStealRef);
    } else if (const std::vector<uint32_t>* ids = msg->GetNetReceivers()) {
        auto* directed = new voNetMsgGameMessageDirected;
        const uint32_t self = GetPlayerID();
        for (uint32_t id : *ids) {
            if (id != self)
                directed->Receivers()->AddReceiverPlayerID(id);
        }
        net = crRef<voNetMsgGameMessage>(directed, crStealRef);
    } else {
        net = crRef<voNetMsgGameMessage>(new voNetMsgGameMessage, crStealRef);
    }
    net->SetBit(voNetMessage::kNeedsReliableSend);
    voNetMsgStreamHelper* helper = net->StreamInfo();
    helper->SetStreamType(-1);
    helper->SetCompressionType(voNetMessage::kCompressionNone);
    helper->SetCompressionThreshold(voNetMsgStreamHelper::kDefaultCompressionThreshold);

    // A message due now or in the past is delivered on arrival; a later one
    // at the calendar time its game time stands for.
    if (msg->GetTimeStamp() <= crTimer::GetSysSeconds()) {
        msg->SetTimeStamp(0);
    } else {
        net->SetDeliveryTime(
            SplitSeconds(voClientUnifiedTime::ToCalendarSeconds(msg->GetTimeStamp())));
    }

    crRAMStream stream;
    if (crResMgr* mgr = crgResMgr::ResMgr())
        mgr->WriteCreatable(&stream, msg);
    helper->CopyStream(&stream);

    const bool byType = msg->HasBCastFlag(voMessage::kBCastByType) ||
                        msg->HasBCastFlag(voMessage::kBCastByExactType);
    if (!byType) {
        if (msg->GetNumReceivers() == 0 && !msg->GetNetReceivers()) {
            WarningMsg("Msg {} has no rcvrs or bcast instructions?", msg->ClassName());
        } else {
            for (const voKey& receiver : msg->GetReceivers()) {
                if (!receiver)
                    continue;
                const voLocation& loc = receiver->GetUoid().GetLocation();
                if (loc.GetSequenceNumber() != 0 && !(loc.GetFlags() & voLocation::kReserved)) {
                    net->SetBit(voNetMessage::kHasGameMsgRcvrs);
                    helper->SetCompressionType(voNetMessage::kCompressionDont);
                    break;
                }
            }
        }
    }

    if (msg->HasBCastFlag(voMessage::kNetUseRelevanceRegions))
        net->SetBit(voNetMessage::kUseRelevanceRegions);
    if (msg->HasBCastFlag(voMessage::kNetAllowInterAge))
        net->SetBit(voNetMessage::kInterAgeRouting);
    if (msg->HasBCastFlag(voMessage::kNetSendUnreliable) &&
        !(senderObj && (senderObj->GetSynchFlags() & voSynchedObject::kSendReliably)))
        net->SetBit(voNetMessage::kNeedsReliableSend, false);

    net->SetPlayerID(GetPlayerID());
    SendMsg(net.Get());
}

void voNetClientMgr::ISendDirtyState(double secs) {
    (void)secs;
    const size_t count = voSynchedObject::GetNumDirtyStates();
    for (size_t i = 0; i < count; ++i) {
        // A copy: sending may queue more records and move the queue.
        const voSynchedObject::StateDefn state = voSynchedObject::GetDirtyState(i);
        voSynchedObject* obj = state.GetObject();
        if (!obj)
            continue;
        if ((state.fSendFlags & voSynchedObject::kSkipLocalOwnershipCheck) ||
            IsLocallyOwned(obj) == voSynchedObject::kYes)
            obj->SendSDLStateMsg(state.fSDLName, state.fSendFlags);
        else
            DebugMsg("Late rejection of queued SDL state, obj {}, sdl {}", state.fObjKey->GetName(),
                     state.fSDLName);
    }
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
}

void voNetClientMgr::SendLocalPlayerAvatarCustomizations() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr;
    voClothingOutfit* outfit = avatar ? avatar->GetClothingOutfit() : nullptr;
    if (!outfit)
        return;
    voSynchedObject::SynchDisabledScope sending(false);
    outfit->DirtySynchState("Clothing",
                            voSynchedObject::kBCastToClients | voSynchedObject::kForceFullSend);
}

bool voNetClientMgr::AddPendingPagingRoomMsg(voNetMessage* msg) {
    if (!msg)
        return false;
    fPendingPagingRoomMsgs.emplace_back(msg, crStealRef);
    return true;
}

// ---------------------------------------------------------------------------
// Players

uint32_t voNetClientMgr::GetPlayerID() const {
    return NetCommGetPlayer().playerInt;
}

ST::string voNetClientMgr::GetPlayerName(const voKey& avatarKey) const {
    if (!avatarKey || avatarKey == fLocalPlayerKey)
        return NetCommGetPlayer().playerName;
    const voNetTransportMember* member = fTransport.GetMemberByKey(avatarKey);
    return member ? member->GetPlayerName() : ST::string();
}

uint32_t voNetClientMgr::GetMemberPlayerID(size_t index) const {
    const voNetTransportMember* member = fTransport.GetMember(index);
    return member ? member->GetPlayerID() : 0;
}

bool voNetClientMgr::GetMemberInfo(size_t index, MemberInfo* out) const {
    const voNetTransportMember* member = fTransport.GetMember(index);
    if (!member || !out)
        return false;
    const voKey& avatar = member->GetAvatarKey();
    out->fAvatarKey = avatar && avatar->ObjectIsLoaded() ? avatar : voKey();
    out->fPlayerName = member->GetPlayerName();
    out->fPlayerID = member->GetPlayerID();
    out->fDistSq = member->GetDistSq();
    out->fQSALevel = member->GetQSALevel();
    out->fIsServer = member->IsServer();
    return true;
}

bool voNetClientMgr::IsRemotePlayerKey(const voKey& key, int* index) {
    if (!key)
        return false;
    for (size_t i = 0; i < fRemotePlayerKeys.size(); ++i) {
        if (fRemotePlayerKeys[i] == key) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

voSynchedObject* voNetClientMgr::GetLocalPlayer(bool forceLoad) const {
    if (!fLocalPlayerKey)
        return nullptr;
    crKeyedObject* obj =
        forceLoad ? fLocalPlayerKey->GetObjectPtr() : fLocalPlayerKey->ObjectIsLoaded();
    return voSynchedObject::ConvertNoRef(obj);
}

void voNetClientMgr::AddRemotePlayerKey(const voKey& key) {
    if (key && !IsRemotePlayerKey(key))
        fRemotePlayerKeys.push_back(key);
}

void voNetClientMgr::AddNPCKey(const voKey& key) {
    if (key && std::find(fNPCKeys.begin(), fNPCKeys.end(), key) == fNPCKeys.end())
        fNPCKeys.push_back(key);
}

void voNetClientMgr::MakeQSAInvisible(const voKey& avatarKey, int level) {
    if (!avatarKey) {
        ErrorMsg("Failed to make remote QSA Invisible, nil avatar key");
        return;
    }
    if (level < 0) {
        ErrorMsg("Failed to make remote QSA Invisible, negative level");
        return;
    }
    crKeyedObject* obj = avatarKey->ObjectIsLoaded();
    if (!obj || !obj->IsFinal())
        return;
    DebugMsg("Handled MakeQSAInvisible - sending stealth msg");
    auto* msg = new voAvatarStealthModeMsg;
    msg->SetSender(avatarKey);
    msg->fMode = level > 0 ? voAvatarStealthModeMsg::kStealthCloaked
                           : voAvatarStealthModeMsg::kStealthVisible;
    msg->fLevel = level;
    msg->SetBCastFlag(voMessage::kNetStartCascade);
    msg->Send();
}

void voNetClientMgr::LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) {
    voNetLinkingMgr::GetInstance()->LinkPlayerToAge(link, playerID);
}

void voNetClientMgr::OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                                       const voKey& replyKey) {
    voNetLinkingMgr::GetInstance()->OfferLinkToPlayer(link, playerID, replyKey);
}

// ---------------------------------------------------------------------------
// Ownership and net groups

const voSynchedObject* voNetClientMgr::IEffectiveObject(const voSynchedObject* obj) {
    if (const auto* oi = voObjInterface::ConvertNoRef(obj)) {
        if (oi->GetOwner())
            return oi->GetOwner();
    } else if (const auto* mod = voModifier::ConvertNoRef(obj)) {
        if (mod->GetNumTargets() > 0 && mod->GetTarget(0))
            return mod->GetTarget(0);
    } else if (const auto* phys = voPhysical::ConvertNoRef(obj)) {
        // A physical whose object is not loaded answers for itself.
        const voKey objKey = phys->GetObjectKey();
        if (auto* so = objKey ? voSynchedObject::ConvertNoRef(objKey->ObjectIsLoaded()) : nullptr)
            return so;
    }
    return obj;
}

int voNetClientMgr::IsLocallyOwned(const voSynchedObject* obj) const {
    if (GetFlagsBit(kDisabled))
        return voSynchedObject::kYes;
    if (!obj)
        return voSynchedObject::kNo;
    if (obj->GetSynchFlags() & voSynchedObject::kDontSynchGameMessages)
        return voSynchedObject::kYes;

    const voSynchedObject* effective = IEffectiveObject(obj);
    if (const auto* entry = fNetGroups.Find(effective->GetNetGroup().Room()))
        return entry->fOwnIt ? voSynchedObject::kYes : voSynchedObject::kNo;
    const voKey& key = const_cast<voSynchedObject*>(effective)->GetKey();
    return key ? IDeduceLocallyOwned(key->GetUoid())
               : (fIsOwner ? voSynchedObject::kYes : voSynchedObject::kNo);
}

int voNetClientMgr::IsLocallyOwned(const voUoid& uoid) const {
    if (GetFlagsBit(kDisabled))
        return voSynchedObject::kYes;
    if (const auto* entry = fNetGroups.Find(uoid.GetLocation()))
        return entry->fOwnIt ? voSynchedObject::kYes : voSynchedObject::kNo;
    return IDeduceLocallyOwned(uoid);
}

int voNetClientMgr::IDeduceLocallyOwned(const voUoid& uoid) const {
    if (SamePlayerObject(uoid, fLocalPlayerKey))
        return voSynchedObject::kYes;
    // Only the player who joined last is compared.
    if (!fRemotePlayerKeys.empty() && SamePlayerObject(uoid, fRemotePlayerKeys.back()))
        return voSynchedObject::kNo;
    return fIsOwner ? voSynchedObject::kYes : voSynchedObject::kNo;
}

voNetGroupId voNetClientMgr::SelectNetGroup(voSynchedObject* obj, const voKey& roomKey) {
    if (obj && (obj->GetSynchFlags() & voSynchedObject::kHasConstantNetGroup))
        return obj->GetNetGroup();
    const voLocation loc = roomKey ? roomKey->GetUoid().GetLocation() : voLocation::kInvalidLoc;
    return voNetGroupId(loc, 0);
}

bool voNetClientMgr::ObjectInLocalAge(const voSynchedObject* obj) const {
    const voKey& key = obj ? const_cast<voSynchedObject*>(obj)->GetKey() : voKey();
    if (!key)
        return false;
    // An object whose page is not registered is not in a local age.
    const voRegistryPageNode* page = PageAt(key->GetUoid().GetLocation());
    if (!page)
        return false;
    const ST::string& age = page->GetPageInfo().GetAge();
    return age.compare_i("GUI") == 0 || age.compare_i("AvatarCustomization") == 0;
}

// ---------------------------------------------------------------------------
// Time and age

void voNetClientMgr::SetServerTime(const voUnifiedTime& serverTime, double localSecs) {
    fLastServerTime = serverTime;
    fLastLocalTime = localSecs;
}

voUnifiedTime voNetClientMgr::GetServerTime() const {
    if (fLastServerTime.AtEpoch()) {
        const_cast<voNetClientMgr*>(this)->WarningMsg(
            "Someone asked for the server time, but we don't know it yet!");
        return voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
    }
    const double elapsed = crTimer::GetSysSeconds() - fLastLocalTime;
    voUnifiedTime out = fLastServerTime;
    const double whole = std::floor(elapsed);
    int64_t secs = out.GetSecs() + static_cast<int64_t>(whole);
    uint64_t micros = out.GetMicros() + static_cast<uint64_t>((elapsed - whole) * 1000000.0);
    if (micros > 999999) {
        micros -= 1000000;
        ++secs;
    }
    out.SetSecs(secs);
    out.SetMicros(static_cast<uint32_t>(micros));
    out.SetMode(fLastServerTime.GetMode());
    return out;
}

const char* voNetClientMgr::GetServerLogTimeAsString(ST::string& ts) const {
    const voUnifiedTime now = GetServerTime();
    tm parts{};
    now.GetTm(&parts);
    ts = ST::format("{{{02}/{02} {02}:{02}:{02}}", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min, parts.tm_sec);
    return ts.c_str();
}

float voNetClientMgr::GetCurrentAgeTimeOfDayPercent() const {
    if (fOverrideAgeTimeOfDayPercent >= 0.f)
        return fOverrideAgeTimeOfDayPercent;
    const voAgeLoader* loader = voAgeLoader::GetInstance();
    if (!loader || loader->GetCurrAgeDesc().GetAgeName().empty())
        return 0.f;
    const voAgeDescription& age = loader->GetCurrAgeDesc();
    const double elapsed = voUnifiedTime::GetTimeDifference(GetServerTime(), age.GetStart());
    const int64_t day = static_cast<int64_t>(static_cast<double>(age.GetDayLength()) * 3600.0);
    // A day shorter than a second has no time of day worth the name.
    if (day < 1)
        return 0.f;
    const double pct = std::fmod(elapsed, static_cast<double>(day)) / static_cast<double>(day);
    return static_cast<float>(pct < 0.0 ? 0.0 : (pct > 1.0 ? 1.0 : pct));
}

voUoid voNetClientMgr::GetAgeSDLObjectUoidForAge(const voAgeDescription& age) {
    voLocation loc = voKeyFinder::Instance().FindLocation(age.GetAgeName(), "BuiltIn");
    if (loc == voLocation::kInvalidLoc)
        loc = age.CalcPageLocation("BuiltIn");
    return voUoid(loc, voSceneObject::Index(), voSDL::kAgeSDLObjectName, voLoadMask::kAlways);
}

voUoid voNetClientMgr::GetAgeSDLObjectUoid(const ST::string& ageName) const {
    if (fAgeSDLObjectKey)
        return fAgeSDLObjectKey->GetUoid();
    std::unique_ptr<crStream> stream(voAgeLoader::GetAgeDescFileStream(ageName));
    if (!stream)
        return voUoid(voLocation::kInvalidLoc, voSceneObject::Index(), voSDL::kAgeSDLObjectName,
                      voLoadMask::kAlways);
    voAgeDescription age;
    age.Read(stream.get());
    age.SetAgeName(ageName);
    return GetAgeSDLObjectUoidForAge(age);
}

voSDLModifier* voNetClientMgr::GetAgeSDLModifier() const {
    auto* self = const_cast<voNetClientMgr*>(this);
    crKeyedObject* obj = fAgeSDLObjectKey ? fAgeSDLObjectKey->ObjectIsLoaded() : nullptr;
    if (!obj) {
        self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook isn't loaded yet");
        return nullptr;
    }
    const voSceneObject* so = voSceneObject::ConvertNoRef(obj);
    if (!so) {
        self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook isn't a scene object???");
        return nullptr;
    }
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (auto* sdl = voSDLModifier::ConvertNoRef(so->GetModifier(i)))
            return sdl;
    }
    self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook doesn't have a voSDLModifier");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Pending state loads and the age's initial state

void voNetClientMgr::AddPendingLoad(std::unique_ptr<PendingLoad> load) {
    if (load)
        fPendingLoads.push_back(std::move(load));
}

void voNetClientMgr::ICheckPendingStateLoad(double secs) {
    (void)secs;
    const bool playing = GetFlagsBit(kPlayingGame);
    if (!playing &&
        !(GetFlagsBit(kLoadingInitialAgeState) && !GetFlagsBit(kNeedInitialAgeStateCount)))
        return;
    crResMgr* res = crgResMgr::ResMgr();
    // One pass over the list as it stands; a load added while a record is
    // applied waits behind the ones kept.
    std::vector<std::unique_ptr<PendingLoad>> pending;
    pending.swap(fPendingLoads);
    std::vector<std::unique_ptr<PendingLoad>> kept;
    for (std::unique_ptr<PendingLoad>& entry : pending) {
        PendingLoad& load = *entry;
        if (!load.fKey && res)
            load.fKey = res->FindKey(load.fUoid);
        const voStateDescriptor* desc = load.fSDRec ? load.fSDRec->GetDescriptor() : nullptr;
        const ST::string descName = desc ? desc->GetName() : ST::string();
        if (!load.fKey) {
            ErrorMsg("Key {} not found. Discarding state for {}", load.fUoid.GetObjectName(),
                     descName);
            continue;
        }
        crKeyedObject* obj = load.fKey->ObjectIsLoaded();
        voSynchedObject* synched = obj ? voSynchedObject::ConvertNoRef(obj) : nullptr;
        if (synched && synched->IsFinal()) {
            auto* msg = new voSDLModifierStateMsg(descName, voSDLModifierMsg::kRecv);
            msg->AddReceiver(load.fKey);
            msg->SetFlags(0);
            msg->SetBCastFlag(voMessage::kPropagateToModifiers);
            msg->SetState(load.fSDRec.release(), true);
            msg->SetPlayerID(load.fPlayerID);
            msg->Send();
            continue;
        }
        if (!playing)
            kept.push_back(std::move(entry));
    }
    for (std::unique_ptr<PendingLoad>& added : fPendingLoads)
        kept.push_back(std::move(added));
    fPendingLoads.swap(kept);
}

void voNetClientMgr::IncNumInitialSDLStates() {
    ++fNumInitialSDLStates;
    DebugMsg("Received {} initial SDL states", fNumInitialSDLStates);
    if (GetFlagsBit(kNeedInitialAgeStateCount)) {
        DebugMsg("Need initial SDL state count");
        return;
    }
    if (fNumInitialSDLStates >= fRequiredNumInitialSDLStates) {
        ICheckPendingStateLoad(crTimer::GetSysSeconds());
        NotifyRcvdAllSDLStates();
    }
}

void voNetClientMgr::NotifyRcvdAllSDLStates() {
    DebugMsg("Got all initial SDL states");
    auto* msg = new voNetClientMgrMsg(voNetClientMgrMsg::kNotifyRcvdAllSDLStates, false, nullptr);
    msg->SetBCastFlag(voMessage::kBCastByType);
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    msg->Send();
}

// ---------------------------------------------------------------------------
// Voice lists

namespace {

// The translation of a loaded scene object's coordinate interface.
bool AvatarPosition(const voKey& key, crPoint3* pos) {
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    const voSceneObject* so = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
    if (!ci)
        return false;
    const crVector3 t = ci->GetLocalToWorld().GetTranslate();
    *pos = crPoint3(t.fX, t.fY, t.fZ);
    return true;
}

} // namespace

void voNetClientMgr::IUpdateListenList(double secs) {
    crPoint3 localPos;
    if (!AvatarPosition(fLocalPlayerKey, &localPos))
        return;
    if (!fListenList.CheckForceSynch(secs))
        return;
    fListenList.IncNumUpdates();
    fListenList.SetLastUpdateTime(secs);

    if (fListenListMode == kListenList_Forced) {
        SynchTalkList();
        return;
    }
    std::vector<DistSqInfo> candidates;
    if (fListenListMode == kListenList_Distance) {
        const int limit = voNetListenList::kMaxListenListSize;
        for (voNetTransportMember* member : fTransport.GetMemberList()) {
            if (!member)
                continue;
            member->SetDistSq(voNetTransportMember::kUnknownDistSq);
            if (member->IsServer() || VaultAmIgnoringPlayer(member->GetPlayerID()))
                continue;
            crPoint3 pos;
            if (!AvatarPosition(member->GetAvatarKey(), &pos))
                continue;
            const crVector3 d(pos.fX - localPos.fX, pos.fY - localPos.fY, pos.fZ - localPos.fZ);
            const float distSq = d.MagnitudeSquared();
            member->SetDistSq(distSq);
            if (distSq > voNetListenList::kMaxListenDistSq)
                continue;
            const DistSqInfo info{member, distSq};
            if (limit < 0 || static_cast<int>(candidates.size()) < limit) {
                candidates.push_back(info);
            } else if (!candidates.empty() && DistSqInfo::lessComp(info, candidates.back())) {
                candidates.back() = info;
            } else {
                continue;
            }
            std::sort(candidates.begin(), candidates.end(), DistSqInfo::lessComp);
        }
    }
    IApplyNewListenList(candidates, false);
}

bool voNetClientMgr::IApplyNewListenList(std::vector<DistSqInfo>& candidates, bool forceSynch) {
    bool unchanged = candidates.size() == fListenList.GetNumMembers();
    for (size_t i = 0; unchanged && i < candidates.size(); ++i)
        unchanged = fListenList.FindMember(candidates[i].fMbr) >= 0;
    if (unchanged && !forceSynch)
        return false;
    DebugMsg(ST::format("ListenList changed, forceSynch={}\n", forceSynch));
    fListenList.Clear();
    for (const DistSqInfo& info : candidates)
        fListenList.AddMember(info.fMbr);
    SynchTalkList();
    auto* update = new voMemberUpdateMsg;
    update->SetBCastFlag(voMessage::kBCastByExactType);
    update->Send();
    return true;
}

void voNetClientMgr::SynchTalkList() {
    fTalkList.Clear();
    for (size_t i = 0; i < fListenList.GetNumMembers(); ++i)
        fTalkList.AddMember(fListenList.GetMember(i));
}

void voNetClientMgr::IHandleVoiceListMsg(const voNetVoiceListMsg* msg) {
    if (msg->GetCmd() == voNetVoiceListMsg::kForcedListenerMode) {
        const std::vector<uint32_t>& ids = msg->GetClientList();
        if (std::find(ids.begin(), ids.end(), GetPlayerID()) == ids.end())
            return;
        fListenListMode = kListenList_Forced;
        fListenList.Clear();
        fListenList.IncNumUpdates();
        fListenList.SetLastUpdateTime(0);
        const std::vector<voNetTransportMember*> sorted = fTransport.GetMemberListDistSorted();
        for (uint32_t id : ids) {
            for (voNetTransportMember* member : sorted) {
                if (member && member->GetAvatarKey() && member->GetPlayerID() == id)
                    fListenList.AddMember(member);
            }
        }
    } else if (msg->GetCmd() == voNetVoiceListMsg::kDistanceMode) {
        if (!msg->GetRemovedKey() || msg->GetRemovedKey() != fLocalPlayerKey)
            return;
        fListenListMode = kListenList_Distance;
        fListenList.Clear();
        fListenList.IncNumUpdates();
        fListenList.SetLastUpdateTime(0);
    }
}

// ---------------------------------------------------------------------------
// Displays

namespace {

constexpr uint32_t kGreen = 0xFF00FF00;

struct Placement {
    crPoint3 pos{0.f, 0.f, 0.f};
    crVector3 ori{0.f, 0.f, 0.f};
};

Placement PlacementOf(const voKey& key) {
    Placement out;
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    const voSceneObject* so = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    if (!so)
        return out;
    const crMatrix44 l2w = so->GetLocalToWorld();
    out.pos = l2w * crPoint3(0.f, 0.f, 0.f);
    out.ori = l2w * crVector3(0.f, -1.f, 0.f);
    return out;
}

ST::string PlacementLine(const ST::string& name, const Placement& p) {
    return ST::format("{}: pos({.2f}, {.2f}, {.2f}) ori({.2f}, {.2f}, {.2f})", name, p.pos.fX,
                      p.pos.fY, p.pos.fZ, p.ori.fX, p.ori.fY, p.ori.fZ);
}

} // namespace

void voNetClientMgr::IShowLists() {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    const Placement local = PlacementOf(fLocalPlayerKey);
    text->DrawString(10, 70,
                     ST::format("{}{} PlyrName={} PlyrID={} Join#={} ILIAS={} {.1f},{.1f},{.1f}",
                                GetFlagsBit(kSendingVoice) ? "V" : " ",
                                GetFlagsBit(kSendingActions) ? "A" : " ", GetPlayerName(),
                                GetPlayerID(), static_cast<int>(fJoinOrder),
                                GetFlagsBit(kLoadingInitialAgeState) ? "true" : "false",
                                local.pos.fX, local.pos.fY, local.pos.fZ),
                     voDebugText::kColorWhite, voDebugText::kStylePlain);
    SetFlagsBit(kSendingVoice, false);
    SetFlagsBit(kSendingActions, false);

    text->DrawString(10, 80, "   Members", voDebugText::kColorWhite, voDebugText::kStyleBold);
    uint16_t y = 90;
    for (voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        const uint32_t flags = member->GetTransportFlags();
        const float distSq = member->GetDistSq();
        const float dist =
            distSq == voNetTransportMember::kUnknownDistSq ? -1.f : std::sqrt(distSq);
        text->DrawString(10, y,
                         ST::format("{}{} {} dist={.1f}",
                                    (flags & voNetTransportMember::kSendingVoice) ? "V" : " ",
                                    (flags & voNetTransportMember::kSendingActions) ? "A" : " ",
                                    member->AsString(), dist),
                         voDebugText::kColorWhite, voDebugText::kStylePlain);
        member->SetTransportFlags(0);
        y = static_cast<uint16_t>(y + 10);
    }

    const auto showList = [text](uint16_t x, const char* title, const voNetVoiceList& list) {
        text->DrawString(x, 80, title, voDebugText::kColorWhite, voDebugText::kStyleBold);
        for (size_t i = 0; i < list.GetNumMembers(); ++i) {
            const voNetTransportMember* member = list.GetMember(i);
            text->DrawString(x, static_cast<uint16_t>(90 + 10 * i),
                             ST::format("name={}", member ? member->AsString() : ST::string()),
                             voDebugText::kColorWhite, voDebugText::kStylePlain);
        }
    };
    showList(310, "ListenList", fListenList);
    showList(610, "TalkList", fTalkList);
}

// The follower particle system of the avatar on that key, when it has one.
static const voSceneObject* FollowerOf(const voKey& avatarKey) {
    const voArmatureMod* armature = avatarKey ? voAvatarMgr::ArmatureOn(avatarKey) : nullptr;
    return armature ? armature->GetFollowerParticleSystemSO() : nullptr;
}

void voNetClientMgr::IShowAvatars() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    const auto followerLine = [](const voSceneObject* follower) {
        voKey key = const_cast<voSceneObject*>(follower)->GetKey();
        return PlacementLine(key ? key->GetName() : ST::string(), PlacementOf(key));
    };
    text->SetFont("Courier New", 6);
    text->DrawString(10, 70, PlacementLine(GetPlayerName(), PlacementOf(fLocalPlayerKey)),
                     voDebugText::kColorWhite, voDebugText::kStylePlain);
    if (const voSceneObject* follower = FollowerOf(fLocalPlayerKey))
        text->DrawString(10, 90, followerLine(follower), voDebugText::kColorWhite,
                         voDebugText::kStylePlain);
    uint16_t y = 100;
    for (const voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        text->DrawString(10, y,
                         PlacementLine(member->AsString(), PlacementOf(member->GetAvatarKey())),
                         voDebugText::kColorWhite, voDebugText::kStylePlain);
        // A follower line goes 30 pixels below, and the next member starts there.
        if (const voSceneObject* follower = FollowerOf(member->GetAvatarKey())) {
            y = static_cast<uint16_t>(y + 30);
            text->DrawString(10, y, followerLine(follower), voDebugText::kColorWhite,
                             voDebugText::kStylePlain);
        } else {
            y = static_cast<uint16_t>(y + 10);
        }
    }
    text->SetFont("Courier New", 8);
}

void voNetClientMgr::IShowRelevanceRegions() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    text->DrawString(10, 58, "Name / In / Care", voDebugText::kColorWhite, voDebugText::kStyleBold);
    const ST::string localName = GetPlayerName();
    text->DrawString(10, 70, localName, voDebugText::kColorWhite, voDebugText::kStylePlain);
    uint32_t widest = text->CalcStringWidth(localName);

    struct Row {
        uint16_t y;
        const voArmatureMod* armature;
    };
    std::vector<Row> rows;
    uint16_t y = 82;
    for (const voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        const ST::string name = member->AsString();
        text->DrawString(10, y, name, voDebugText::kColorWhite, voDebugText::kStylePlain);
        widest = std::max(widest, text->CalcStringWidth(name));
        const voKey& avatar = member->GetAvatarKey();
        if (avatar && avatar->ObjectIsLoaded())
            rows.push_back({y, voAvatarMgr::ArmatureOn(avatar)});
        y = static_cast<uint16_t>(y + 12);
    }

    const voArmatureMod* local = fLocalPlayerKey && fLocalPlayerKey->ObjectIsLoaded()
                                     ? voAvatarMgr::ArmatureOn(fLocalPlayerKey)
                                     : nullptr;
    const auto drawSets = [&](uint16_t row, const crBitVector& in, const crBitVector& care,
                              const crBitVector* inCmp, const crBitVector* careCmp) {
        const uint32_t first = IPrintRelRegion(in, static_cast<uint16_t>(widest + 30), row, inCmp);
        IPrintRelRegion(care, static_cast<uint16_t>(widest + first + 50), row, careCmp);
    };
    if (local)
        drawSets(70, local->GetRegionsImIn(), local->GetRegionsICareAbout(), nullptr, nullptr);
    for (const Row& row : rows) {
        if (!row.armature)
            continue;
        // Each of the member's sets against the local set it meets.
        drawSets(row.y, row.armature->GetRegionsImIn(), row.armature->GetRegionsICareAbout(),
                 local ? &local->GetRegionsICareAbout() : nullptr,
                 local ? &local->GetRegionsImIn() : nullptr);
    }
}

uint32_t voNetClientMgr::IPrintRelRegion(const crBitVector& region, uint16_t x, uint16_t y,
                                         const crBitVector* cmp) {
    uint32_t count = 1;
    if (const voRelevanceMgr* rel = voRelevanceMgr::Instance()) {
        for (uint32_t slot = rel->GetNumRegions(); slot-- > 0;) {
            if (rel->GetRegion(slot)) {
                count = slot + 2;
                break;
            }
        }
    }
    ST::string_stream bits;
    bool shared = false;
    for (uint32_t i = 0; i < count; ++i) {
        const bool set = region.IsBitSet(i);
        bits << (set ? "1" : "0");
        if (set && cmp && cmp->IsBitSet(i))
            shared = true;
    }
    const ST::string out = bits.to_string();
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return 0;
    text->DrawString(x, y, out, shared ? kGreen : voDebugText::kColorWhite,
                     voDebugText::kStylePlain);
    if (!text->IsEnabled() || !text->HasFont())
        return 0;
    return text->CalcStringWidth(out);
}
