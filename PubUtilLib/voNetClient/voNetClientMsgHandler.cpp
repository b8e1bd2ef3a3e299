#include "voNetClient/voNetClientMsgHandler.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAudible/vo2WayWinAudible.h"
#include "voCreatableIndex.h"
#include "voDispatchBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetSDLStateReader.h"
#include "voNetClient/voNetTransport.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voStatusLog/voStatusLog.h"
#include "voUnifiedTime/voClientUnifiedTime.h"
#include "voVault/voVaultLookups.h"

#include <memory>

namespace {

// Local broadcast of a notice that the member list changed.
void SendMemberUpdate() {
    auto* update = new voMemberUpdateMsg;
    update->SetBCastFlag(voMessage::kLocalPropagate);
    update->SetBCastFlag(voMessage::kBCastByExactType);
    update->Send();
}

} // namespace

voNetClientMgr* voNetClientMsgHandler::IGetNetClientMgr() const {
    return voNetClientMgr::ConvertNoRef(fNetApp);
}

void voNetClientMsgHandler::IUpdateServerTimeOffset(const voNetMessage* msg) const {
    voNetClientMgr* mgr = IGetNetClientMgr();
    // What a member sends carries its own player id and its own clock, which
    // the server relays as written.
    if (!mgr || !msg->GetHasTimeSent() || msg->GetHasPlayerID())
        return;
    const voUnifiedTime& sent = msg->GetTimeSent();
    if (sent.GetSecs() == 0 && sent.GetMicros() == 0)
        return;
    // The raw timer, as the manager's server time reads the elapsed time
    // from it: the server's clock runs with the wall clock, not with the
    // smoothed and scaled frame clock, and a reference taken on another
    // clock would put the server time off by the difference of the two.
    const double now = crTimer::GetSeconds();
    // The reference moves at most once a second.
    if (now - mgr->GetLastLocalTime() >= 1.0)
        mgr->SetServerTime(sent, now);
}

bool voNetClientMsgHandler::IRefusedFromMember(const voNetMessage* msg) const {
    if (!msg->GetHasPlayerID())
        return false;
    if (voNetClientMgr* mgr = IGetNetClientMgr())
        mgr->WarningMsg("Refused {} from player {}: only the server sends it", msg->ClassName(),
                        msg->GetPlayerID());
    return true;
}

voNetMsgHandler::Status voNetClientMsgHandler::ReceiveMsg(voNetMessage* msg) {
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!msg || !mgr)
        return kError;
    IUpdateServerTimeOffset(msg);

    const uint16_t index = msg->ClassIndex();
    if (index == voNetMsgGroupOwner::Index())
        return voNetMsgGroupOwnerHandleMsg(msg);
    if (index == voNetMsgGameMessage::Index() || index == voNetMsgGameMessageDirected::Index() ||
        index == voNetMsgLoadClone::Index())
        return voNetMsgGameMessageHandleMsg(msg);
    if (index == voNetMsgVoice::Index())
        return voNetMsgVoiceHandleMsg(msg);
    if (index == voNetMsgMembersList::Index())
        return voNetMsgMembersListHandleMsg(msg);
    if (index == voNetMsgMemberUpdate::Index())
        return voNetMsgMemberUpdateHandleMsg(msg);
    if (index == voNetMsgInitialAgeStateSent::Index())
        return voNetMsgInitialAgeStateSentHandleMsg(msg);
    if (index == voNetMsgListenListUpdate::Index())
        return voNetMsgListenListUpdateHandleMsg(msg);
    if (index == voNetMsgTerminatedIDX)
        return voNetMsgTerminatedHandleMsg(msg);
    if (index == voNetMsgSDLState::Index() || index == voNetMsgSDLStateBCast::Index())
        return voNetMsgSDLStateHandleMsg(msg);
    mgr->ErrorMsg("Unknown msg: {}", msg->ClassName());
    return kError;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgTerminatedHandleMsg(voNetMessage*) {
    return kHandled;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgGroupOwnerHandleMsg(voNetMessage* msg) {
    auto* owner = voNetMsgGroupOwner::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    // A message without groups says nothing about ownership.
    if (!owner || IRefusedFromMember(msg) || owner->GetGroups().empty())
        return kHandled;
    mgr->SetIsOwner(owner->GetGroups().front().fOwnIt);
    auto* notice = new voNetOwnershipMsg;
    notice->SetBCastFlag(voMessage::kBCastByType);
    notice->SetBCastFlag(voMessage::kLocalPropagate);
    notice->Send();
    return kHandled;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgSDLStateHandleMsg(voNetMessage* msg) {
    auto* state = voNetMsgSDLState::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!state)
        return kHandled;

    // The initial flag is the sender's claim: a record counts as the age's
    // initial state only while that state is loading.
    const bool initial =
        state->IsInitialState() && mgr->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    uint32_t readOptions = 0;
    if (initial) {
        mgr->IncNumInitialSDLStates();
        readOptions |= voSDL::kMakeDirty;
    } else if (mgr->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState) &&
               (mgr->GetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount) ||
                mgr->GetNumInitialSDLStates() < mgr->GetRequiredNumInitialSDLStates())) {
        // While the age's initial state arrives, later changes are dropped:
        // the initial records already carry them.
        return kHandled;
    }

    // The header names the description; an invalid one names none. It is
    // read once: the record's body is read on from where it ends.
    voNetSDLStateReader reader(*state);
    const ST::string& name = reader.GetName();
    const int version = reader.GetVersion();
    // A record this client cannot read is another client's (or the
    // server's) problem: it is dropped with its line and the session goes on.
    const voStateDescriptor* desc = reader.GetDescriptor();
    if (!desc) {
        mgr->ErrorMsg("SDL descriptor {} missing, v={}", voNetClientMgr::PrintableText(name),
                      version);
        return kHandled;
    }
    if (desc->GetVersion() != version) {
        mgr->ErrorMsg("SDL descriptor {}, version mismatch, server v={}, client v={}",
                      voNetClientMgr::PrintableText(name), version, desc->GetVersion());
        return kHandled;
    }
    if (name.compare_i("AvatarPhysical") == 0)
        readOptions |= voSDL::kKeepDirty;
    // What this client speaks for takes no orders from another member; the
    // record is looked at again when it is applied, as ownership may pass
    // while it waits for its object.
    const voUoid& uoid = state->ObjectInfo()->GetUoid();
    const uint32_t sender = state->GetHasPlayerID() ? state->GetPlayerID() : 0;
    if (!mgr->MayApplyStateFromNetwork(uoid, sender, initial, name))
        return kHandled;

    // One whole record or none: a refused one was logged by the reader.
    std::unique_ptr<voStateDataRecord> rec = reader.ReadRecord(readOptions);
    if (!rec)
        return kHandled;
    if (initial) {
        auto merged = std::make_unique<voStateDataRecord>(rec->GetDescriptor());
        merged->SetFromDefaults(false);
        merged->UpdateFrom(*rec, readOptions);
        rec = std::move(merged);
    }

    auto load = std::make_unique<voNetClientMgr::PendingLoad>();
    load->fSDRec = std::move(rec);
    load->fUoid = uoid;
    load->fPlayerID = sender;
    load->fInitialState = initial;
    mgr->AddPendingLoad(std::move(load));
    return kHandled;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgGameMessageHandleMsg(voNetMessage* msg) {
    auto* game = voNetMsgGameMessage::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!game)
        return kError;
    auto* load = voNetMsgLoadClone::ConvertNoRef(msg);
    if (load && load->GetIsInitialState() &&
        mgr->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState))
        mgr->IncNumInitialSDLStates();

    // Only a class the factory knows as an engine message is read at all.
    const voNetMsgStreamHelper* part = game->StreamInfo();
    const uint32_t len = std::min(part->GetStreamLen(), part->GetStreamBufLen());
    crResMgr* res = crgResMgr::ResMgr();
    if (!res || !part->GetStreamBuf() || len < 2 || part->IsCompressed()) {
        voStatusLog::RefuseRecord(msg->ClassName(), "no readable engine message");
        return kError;
    }
    const uint16_t type =
        static_cast<uint16_t>(part->GetStreamBuf()[0] | (uint16_t(part->GetStreamBuf()[1]) << 8));
    if (type >= voFactory::GetNumClasses() || !voFactory::DerivesFrom(voMessage::Index(), type)) {
        voStatusLog::RefuseRecord(msg->ClassName(),
                                  ST::format("class {} is no engine message", type));
        return kError;
    }
    crReadOnlyStream stream(static_cast<int>(len), part->GetStreamBuf());
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    voCreatable* read = res->ReadCreatable(&stream);
    voMessage* engine = read ? voMessage::ConvertNoRef(read) : nullptr;
    if (!engine) {
        if (read)
            read->UnRef();
        if (voStatusLog::RefusalsOnThisThread() == refusals)
            voStatusLog::RefuseRecord(msg->ClassName(),
                                      ST::format("engine message of class {} does not read", type));
        return kError;
    }
    crRef<voMessage> held(engine, crStealRef);

    // A member brings in clones in its own name only, also when the clone
    // load comes as a plain game message.
    if (const auto* clone = voLoadCloneMsg::ConvertNoRef(engine);
        clone && (load ? load->GetIsLoading() : clone->GetIsLoading())) {
        const uint32_t sender = msg->GetPlayerID();
        if (!mgr->MayLoadCloneFromNetwork(*clone, msg->GetHasPlayerID() ? &sender : nullptr))
            return kHandled;
    }
    if (load && !load->GetIsLoading()) {
        if (const auto* avatar = voLoadAvatarMsg::ConvertNoRef(engine)) {
            // An unload carries nothing that runs on arrival.
            auto* unload = new voLoadAvatarMsg(avatar->GetCloneKey(), avatar->GetRequestorKey(),
                                               avatar->GetUserData(), avatar->GetIsPlayer(), false);
            unload->SetOriginatingPlayerID(avatar->GetOriginatingPlayerID());
            held = crRef<voMessage>(unload, crStealRef);
            engine = unload;
        }
    }

    // An unload goes ahead only in its owner's name: the server sends one
    // for a member that left.
    if (const auto* clone = voLoadCloneMsg::ConvertNoRef(engine); clone && !clone->GetIsLoading()) {
        const uint32_t sender = msg->GetHasPlayerID() ? msg->GetPlayerID() : 0;
        if (!mgr->MayUnloadFromNetwork(clone->GetCloneKey(), &sender))
            return kHandled;
    }

    if (engine->HasBCastFlag(voMessage::kNetPropagate)) {
        engine->SetBCastFlag(voMessage::kNetForce, false);
        engine->SetBCastFlag(voMessage::kQSASendToAllPlayers, false);
        engine->SetBCastFlag(voMessage::kNetSent);
        engine->SetBCastFlag(voMessage::kNetNonLocal);
        engine->SetBCastFlag(voMessage::kLocalPropagate);
        engine->SetBCastFlag(voMessage::kNetStartCascade);
    } else {
        engine->SetBCastFlag(voMessage::kQSASendToAllPlayers, false);
    }
    // Another client's, also when its flags claim no network propagation
    // (the cascade flag keeps that through the send), and so is all it
    // carries, also once it is sent on.
    engine->SetBCastFlag(voMessage::kNetNonLocal | voMessage::kNetStartCascade);
    voNetClientMsgScreener::MarkReadFromNetwork(engine);

    const voUnifiedTime& when = game->GetDeliveryTime();
    if (when.GetSecs() != 0 || when.GetMicros() != 0) {
        const double stamp = static_cast<double>(when.GetSecs()) +
                             static_cast<double>(when.GetMicros()) / 1000000.0 +
                             voClientUnifiedTime::GetSysTimeOffset();
        engine->SetTimeStamp(stamp);
        mgr->DebugMsg("Converting game msg future timeStamp, curT={f}, futT={f}",
                      crTimer::GetSysSeconds(), stamp);
    }

    voNetTransportMember* sender =
        msg->GetHasPlayerID() ? mgr->GetTransport().GetMemberByID(msg->GetPlayerID()) : nullptr;
    voNetClientMsgScreener::Sender who;
    who.fIsMember = sender != nullptr;
    who.fQSALevel = sender ? sender->GetQSALevel() : 0;
    who.fAvatarKey = sender ? sender->GetAvatarKey() : voKey();
    if (!mgr->GetScreener().AllowIncomingMessage(engine, &who))
        return kHandled;
    // Chat is shown under the name of the member that sent it, not the
    // name written inside it.
    if (auto* tak = vfTakMsg::ConvertNoRef(engine)) {
        tak->fNetSenderID = sender ? sender->GetPlayerID() : 0;
        tak->fString = voNetClientMgr::PrintableText(tak->fString);
    }

    // What a member dates for later waits in the dispatcher within bounds:
    // how far ahead, and how many messages of one member wait at once.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        const uint32_t origin = msg->GetHasPlayerID() ? msg->GetPlayerID() : 0;
        const ST::string name = engine->ClassName(); // the refused one is let go
        switch (dispatch->MsgSendFrom(held.Release(), origin)) {
        case voDispatchBase::OriginSend::kSent:
            break;
        case voDispatchBase::OriginSend::kTooFarAhead:
            mgr->WarningMsg("Refused {} from player {}: dated more than {} s ahead", name, origin,
                            voDispatchBase::kMaxDeferredAhead);
            return kHandled;
        case voDispatchBase::OriginSend::kTooManyWaiting:
            mgr->WarningMsg("Refused {} from player {}: {} of its messages wait already", name,
                            origin, voDispatchBase::kMaxDeferredPerOrigin);
            return kHandled;
        }
    }
    if (sender)
        sender->AddTransportFlags(voNetTransportMember::kSendingActions);
    return kHandled;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgVoiceHandleMsg(voNetMessage* msg) {
    auto* voice = voNetMsgVoice::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!voice)
        return kHandled;
    if (VaultAmIgnoringPlayer(msg->GetPlayerID()))
        return kHandled;

    voKey key;
    if (voNetTransportMember* member = mgr->GetTransport().GetMemberByID(msg->GetPlayerID())) {
        if (mgr->GetListenListMode() == voNetClientMgr::kListenList_Forced &&
            mgr->GetListenList().FindMember(member) < 0)
            return kHandled;
        member->AddTransportFlags(voNetTransportMember::kSendingVoice);
        key = member->GetAvatarKey();
    } else if (msg->GetPlayerID() == mgr->GetPlayerID()) {
        key = mgr->GetLocalPlayerKey();
    }
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    const voSceneObject* so = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    if (!so) {
        mgr->DebugMsg("\tCan't find loaded object\n");
        return kHandled;
    }
    const voAudioInterface* audio = so->GetAudioInterface();
    auto* twoWay = audio ? vo2WayWinAudible::ConvertNoRef(audio->GetAudible()) : nullptr;
    if (!twoWay) {
        mgr->ErrorMsg("\tObject doesn't have audible");
        return kHandled;
    }
    const std::string& data = voice->GetVoiceData();
    twoWay->PlayNetworkedSpeech(data.data(), static_cast<uint32_t>(data.size()),
                                voice->GetNumFrames(), voice->GetVoiceFlags());
    return kHandled;
}

void voNetClientMsgHandler::IFillInTransportMember(const voNetMsgMemberInfoHelper* info,
                                                   voNetTransportMember* member) {
    member->SetFlags(info->GetFlags());
    const voClientGuid* guid = info->GetClientGuid();
    member->SetPlayerID(guid->GetPlayerID());
    member->SetQSALevel(guid->GetQSALevel());
    member->SetPlayerName(voNetClientMgr::PrintableText(guid->GetPlayerName()));
    if (crResMgr* res = crgResMgr::ResMgr()) {
        if (const voKey key = res->FindKey(info->GetAvatarUoid()))
            member->SetAvatarKey(key);
    }
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgMembersListHandleMsg(voNetMessage* msg) {
    auto* list = voNetMsgMembersList::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!list || IRefusedFromMember(msg))
        return kHandled;
    voNetTransport& members = mgr->GetTransport();
    for (size_t i = members.GetNumMembers(); i-- > 0;) {
        const voNetTransportMember* member = members.GetMember(i);
        if (member && !member->IsServer())
            members.RemoveMember(i);
    }
    const voNetMsgMemberListHelper* info = list->MemberListInfo();
    for (size_t i = 0; i < info->GetNumMembers(); ++i) {
        auto* member = new voNetTransportMember(mgr);
        IFillInTransportMember(info->GetMember(i), member);
        if (members.AddMember(member) < 0)
            member->UnRef();
    }
    SendMemberUpdate();
    return kHandled;
}

voNetMsgHandler::Status voNetClientMsgHandler::voNetMsgMemberUpdateHandleMsg(voNetMessage* msg) {
    auto* update = voNetMsgMemberUpdate::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!update || IRefusedFromMember(msg))
        return kHandled;
    voNetTransport& members = mgr->GetTransport();
    const uint32_t id = update->MemberInfo()->GetClientGuid()->GetPlayerID();
    if (update->AddingMember()) {
        if (voNetTransportMember* known = members.GetMemberByID(id)) {
            IFillInTransportMember(update->MemberInfo(), known);
        } else {
            auto* member = new voNetTransportMember(mgr);
            IFillInTransportMember(update->MemberInfo(), member);
            if (members.AddMember(member) < 0)
                member->UnRef();
        }
    } else if (voNetTransportMember* gone = members.GetMemberByID(id)) {
        members.RemoveMember(gone);
    }
    SendMemberUpdate();
    return kHandled;
}

voNetMsgHandler::Status
voNetClientMsgHandler::voNetMsgListenListUpdateHandleMsg(voNetMessage* msg) {
    auto* update = voNetMsgListenListUpdate::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!update)
        return kHandled;
    if (voNetTransportMember* member = mgr->GetTransport().GetMemberByID(msg->GetPlayerID())) {
        if (update->GetAdding())
            mgr->GetTalkList().AddMember(member);
        else
            mgr->GetTalkList().RemoveMember(member);
    }
    return kHandled;
}

voNetMsgHandler::Status
voNetClientMsgHandler::voNetMsgInitialAgeStateSentHandleMsg(voNetMessage* msg) {
    auto* sent = voNetMsgInitialAgeStateSent::ConvertNoRef(msg);
    voNetClientMgr* mgr = IGetNetClientMgr();
    if (!sent || IRefusedFromMember(msg))
        return kHandled;
    mgr->DebugMsg("Initial age SDL count: {}", sent->GetNumInitialSDLStates());
    mgr->SetRequiredNumInitialSDLStates(static_cast<int>(sent->GetNumInitialSDLStates()));
    mgr->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount, false);
    if (mgr->GetNumInitialSDLStates() >= mgr->GetRequiredNumInitialSDLStates()) {
        mgr->ICheckPendingStateLoad(crTimer::GetSysSeconds());
        mgr->NotifyRcvdAllSDLStates();
    }
    return kHandled;
}
