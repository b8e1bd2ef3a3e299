// voNetClientMgr's sending: net messages to the game server, engine messages
// wrapped for it, and the dirty states of the objects this client owns.
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voSDL/voStateDataRecord.h"
#include "voUnifiedTime/voClientUnifiedTime.h"
#include <cmath>

namespace {

// Engine messages and ready net messages leave through one path here. ISendGameMessage filters an
// engine message, wraps it in the net message class that fits it, writes it into that message's
// stream and passes the result to SendMsg. SendMsg adds the send time and the player id and hands
// the message to NetCommSendMsg. The manager's flags steer both: kDisabled stops them and
// kSilencePlayer holds back voice and chat. Object states take another route, as ISendDirtyState
// walks the queue kept by voSynchedObject and lets the objects send their own records.
voUnifiedTime SplitSeconds(double secs) {
    voUnifiedTime out;
    // Rounding down, not towards zero, keeps the fraction from going negative: 1000.25 gives 1000
    // s and 250000 us, and -0.25 gives -1 s and 750000 us.
    const double whole = std::floor(secs);
    out.SetSecs(static_cast<int64_t>(whole));
    out.SetMicros(static_cast<uint32_t>((secs - whole) * 1000000.0));
    return out;
}

// A chat message inside a game net message that is about to go out: its
// stream is still as written here (not compressed), so it reads back.
bool IsChatGameMessage(const voNetMsgGameMessage* msg) {
    // These tests come before the costly read. A stream of another type, a compressed one or a
    // missing buffer counts as no chat.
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
    // The command must be looked at before the UnRef below, which gives up the reference this
    // function holds on the object it has just read. A stream that does not read gives null and
    // counts as no chat.
    if (auto* tak = read ? vfTakMsg::ConvertNoRef(read) : nullptr)
        chat = tak->fCommand == vfTakMsg::kHACKChatMsg;
    if (read)
        read->UnRef();
    return chat;
}

} // namespace

// Returns -1 when the message is refused here and 0 once it has been handed on. It drops no
// reference on msg, so the caller still has to release its own, as ISendGameMessage does through
// its crRef.
int voNetClientMgr::SendMsg(voNetMessage* msg) {
    if (!msg || GetFlagsBit(kDisabled))
        return -1;

    auto* voice = voNetMsgVoice::ConvertNoRef(msg);
    auto* game = voNetMsgGameMessage::ConvertNoRef(msg);
    // ISendGameMessage makes the same chat test on the engine message before it wraps it. This one
    // also covers game messages that reach SendMsg by another way, and for those the stream has to
    // be read back.
    if (GetFlagsBit(kSilencePlayer) && (voice || (game && IsChatGameMessage(game))))
        return -1;

    msg->SetTimeSent(voUnifiedTime::GetCurrent(voUnifiedTime::kGmt));
    if (voice) {
        // The talk list decides who hears the local player; an echo goes
        // back to the sender as well.
        voNetMsgReceiversListHelper* receivers = voice->Receivers();
        // Receivers set by the caller are thrown away. With members 4 and 9 on the talk list and
        // local player 7, the message goes to 4 and 9, and with the echo bit to 4, 9 and 7.
        receivers->Clear();
        for (size_t i = 0; i < fTalkList.GetNumMembers(); ++i) {
            if (const voNetTransportMember* member = fTalkList.GetMember(i))
                receivers->AddReceiverPlayerID(member->GetPlayerID());
        }
        if (msg->IsBitSet(voNetMessage::kEchoBackToSender))
            receivers->AddReceiverPlayerID(GetPlayerID());
    }
    msg->SetPlayerID(GetPlayerID());
    NetCommSendMsg(msg);

    if (voice)
        SetFlagsBit(kSendingVoice);
    if (game)
        SetFlagsBit(kSendingActions);
    return 0;
}

// Changes msg on the way, as its time stamp may be set to 0, so a caller must not count on the old
// stamp afterwards. A refused message is dropped without a result to the caller.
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
    // A sender that is null, not loaded or no synched object leaves senderObj null and blocks
    // nothing. The same pointer is used again below to choose between reliable and unreliable
    // sending.
    if (senderObj && (senderObj->GetSynchFlags() & voSynchedObject::kDontSynchGameMessages))
        return;

    crRef<voNetMsgGameMessage> net;
    // The clone test comes first, so a clone load goes out as voNetMsgLoadClone even if it also
    // has net receivers. The player flag is true just for an avatar load that says so; other
    // clones get false.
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
            // The local player is left out of the directed list: with ids 4, 7 and 9 and local
            // player 7, the message is addressed to 4 and 9.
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
        // The receiving handler sets the engine message's stamp anew from this delivery time,
        // since game time is a local clock. A message that is due already gets no delivery time,
        // and the handler then leaves its stamp of 0 alone.
        net->SetDeliveryTime(
            SplitSeconds(voClientUnifiedTime::ToCalendarSeconds(msg->GetTimeStamp())));
    }

    // Written after the time stamp is settled, because the stream carries the stamp as it is at
    // this moment.
    crRAMStream stream;
    if (crResMgr* mgr = crgResMgr::ResMgr())
        mgr->WriteCreatable(&stream, msg);
    helper->CopyStream(&stream);

    const bool byType = msg->HasBCastFlag(voMessage::kBCastByType) ||
                        msg->HasBCastFlag(voMessage::kBCastByExactType);
    if (!byType) {
        // A message without any receivers is logged but still sent. One that has net receivers and
        // no receiver keys is in order and passes through the loop below without effect.
        if (msg->GetNumReceivers() == 0 && !msg->GetNetReceivers()) {
            WarningMsg("Msg {} has no rcvrs or bcast instructions?", msg->ClassName());
        } else {
            for (const voKey& receiver : msg->GetReceivers()) {
                if (!receiver)
                    continue;
                const voLocation& loc = receiver->GetUoid().GetLocation();
                // One receiver whose location has a sequence number other than 0 and no reserved
                // flag decides for the whole message. With sequence numbers 0, 5 and 9, none
                // reserved, the loop stops at 5.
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
    // Reliable sending was switched on above, and this takes it back on request. A sender with
    // kSendReliably overrules the request; without a known synched sender the message's own flag
    // decides.
    if (msg->HasBCastFlag(voMessage::kNetSendUnreliable) &&
        !(senderObj && (senderObj->GetSynchFlags() & voSynchedObject::kSendReliably)))
        net->SetBit(voNetMessage::kNeedsReliableSend, false);

    net->SetPlayerID(GetPlayerID());
    SendMsg(net.Get());
}

void voNetClientMgr::ISendDirtyState(double secs) {
    (void)secs;
    // The count is fixed before the first send, so records that sending adds to the queue do not
    // lengthen this pass.
    const size_t count = voSynchedObject::GetNumDirtyStates();
    for (size_t i = 0; i < count; ++i) {
        // Read in place, not copied (a key handle and a name per record):
        // sending may queue more records and move the queue, but
        // SendSDLStateMsg copies the name into its message before it sends,
        // and nothing here reads the record after that.
        const voSynchedObject::StateDefn& state = voSynchedObject::GetDirtyState(i);
        voSynchedObject* obj = state.GetObject();
        if (!obj)
            continue;
        const uint32_t flags = state.fSendFlags;
        // Ownership may have changed since the record was queued, so it is asked again here. Any
        // answer but kYes rejects the record, unless its flags skip the check.
        if ((flags & voSynchedObject::kSkipLocalOwnershipCheck) ||
            IsLocallyOwned(obj) == voSynchedObject::kYes)
            obj->SendSDLStateMsg(state.fSDLName, flags);
        else
            DebugMsg("Late rejection of queued SDL state, obj {}, sdl {}", state.fObjKey->GetName(),
                     state.fSDLName);
    }
    std::vector<voSynchedObject::StateDefn> none;
    // Comes after the loop, as the references taken there point into the queue.
    voSynchedObject::ClearDirtyState(none);
}

// Does nothing, and reports nothing, while there is no avatar manager, no local avatar or no
// outfit.
void voNetClientMgr::SendLocalPlayerAvatarCustomizations() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr;
    voClothingOutfit* outfit = avatar ? avatar->GetClothingOutfit() : nullptr;
    if (!outfit)
        return;
    // The scope object lives until the function returns and so covers the call below; it has to be
    // declared before that call.
    voSynchedObject::SynchDisabledScope sending(false);
    outfit->DirtySynchState("Clothing",
                            voSynchedObject::kBCastToClients | voSynchedObject::kForceFullSend);
}

bool voNetClientMgr::AddPendingPagingRoomMsg(voNetMessage* msg) {
    if (!msg)
        return false;
    // The list takes over the caller's reference instead of adding one. After true the caller must
    // not release msg; after false nothing was stored.
    fPendingPagingRoomMsgs.emplace_back(msg, crStealRef);
    return true;
}
