#include "voNetClient/voNetMsgScreener.h"

#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voMessage.h"
#include "voCreatableIndex.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkEffectsMsg.h"

namespace {

ST::string ClassName(uint16_t classIndex) {
    const char* name = voFactory::GetNameOfClass(classIndex);
    return name ? ST::string(name) : ST::format("{}", classIndex);
}

ST::string KeyName(const voKey& key) {
    return key ? key->GetName() : ST::string("?");
}

} // namespace

voKey voNetMsgScreener::IFirstReceiver(const voMessage* msg) {
    return msg && msg->GetNumReceivers() > 0 ? msg->GetReceiver(0) : voKey();
}

voNetMsgScreener::Answer voNetMsgScreener::IAllowMessageType(uint16_t classIndex,
                                                             const voNetTransportMember* member) {
    switch (classIndex) {
    case voEnableMsgIDX:
    case voLinkToAgeMsgIDX:
    case voNotifyMsgIDX:
    case voDynamicTextMsgIDX:
    case voClothingMsgIDX:
    case voBulletMsgIDX:
    case voSubWorldMsgIDX:
    case vfMarkerMsgIDX:
    case voAvCoopMsgIDX:
    case voSetNetGroupIDMsgIDX:
        return kYes;

    case voLoadCloneMsgIDX:
    case voLoadAvatarMsgIDX:
        if (IAmClient())
            return kYes;
        IRejectLogMsg(classIndex, "Only seen in native form on client", member);
        return kNo;

    case voAnimCmdMsgIDX:
    case voControlEventMsgIDX:
    case voWarpMsgIDX:
    case voAvTaskMsgIDX:
    case voLinkEffectsTriggerMsgIDX:
    case voParticleTransferMsgIDX:
    case voParticleKillMsgIDX:
    case voAvatarInputStateMsgIDX:
    case voInputIfaceMgrMsgIDX:
    case vfTakMsgIDX:
    case voAvBrainGenericMsgIDX:
    case voMultistageModMsgIDX:
        return kMaybe;

    default:
        IRejectLogMsg(classIndex, "Illegal msg class", member);
        return kNo;
    }
}

bool voNetMsgScreener::IValidateMessage(const voMessage* msg, const voNetTransportMember* member) {
    if (!msg)
        return true;
    switch (msg->ClassIndex()) {
    case voAnimCmdMsgIDX: {
        const auto* anim = static_cast<const voAnimCmdMsg*>(msg);
        if (anim->GetNumCallbacks() == 0)
            return true;
        IRejectLogMsg(msg, "msg has callbacks", member);
        return false;
    }
    case voControlEventMsgIDX: {
        const auto* ctrl = static_cast<const voControlEventMsg*>(msg);
        return ctrl->GetControlCode() == B_CONTROL_CONSOLE_COMMAND && ctrl->ControlActivated();
    }
    case voWarpMsgIDX: {
        // A player moves its own avatar for every client (a script's warp
        // with net force, the human brain's climb start); every object the
        // warp moves must be that avatar.
        bool own = msg->GetNumReceivers() > 0;
        for (size_t i = 0; own && i < msg->GetNumReceivers(); ++i)
            own = msg->GetReceiver(i) && IIsLocalAvatarKey(msg->GetReceiver(i), member);
        if (own)
            return true;
        IRejectLogMsg(msg, "msg must refer to local avatar", member);
        return false;
    }
    case voAvTaskMsgIDX:
    case voAvatarInputStateMsgIDX:
    case voAvBrainGenericMsgIDX:
    case voMultistageModMsgIDX:
        // A message without a receiver would count as the local avatar's
        // (an empty key does): it names no avatar, so it is refused.
        if (msg->GetNumReceivers() > 0 && IIsLocalArmatureModKey(IFirstReceiver(msg), member))
            return true;
        IRejectLogMsg(msg, "msg must refer to local avatar", member);
        return false;
    case voLinkEffectsTriggerMsgIDX:
        if (IIsLocalAvatarKey(static_cast<const voLinkEffectsTriggerMsg*>(msg)->GetLinkKey(),
                              member))
            return true;
        IRejectLogMsg(msg, "msg must refer to local avatar", member);
        return false;
    case voParticleTransferMsgIDX:
    case voParticleKillMsgIDX:
        if (msg->GetNumReceivers() > 0 && IIsLocalAvatarKey(IFirstReceiver(msg), member))
            return true;
        IRejectLogMsg(msg, "msg must refer to local avatar", member);
        return false;
    case voInputIfaceMgrMsgIDX:
        if (IIsLocalAvatarKey(static_cast<const voInputIfaceMgrMsg*>(msg)->GetAvKey(), member))
            return true;
        IRejectLogMsg(msg, "msg must refer to local avatar", member);
        return false;
    case vfTakMsgIDX: {
        const auto* tak = static_cast<const vfTakMsg*>(msg);
        if (tak->fCommand != vfTakMsg::kHACKChatMsg) {
            IRejectLogMsg(msg, "Non-chat Tak msg", member);
            return false;
        }
        ILogChatMessage(msg, member);
        if ((tak->fFlags & vfTakMsg::kAdminMsg) && !IIsSenderQSA(member)) {
            IRejectLogMsg(msg, "Must be a QSA to send an Admin Tak msg", member);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

void voNetMsgScreener::IRejectLogMsg(uint16_t classIndex, const char* reason,
                                     const voNetTransportMember* member) {
    DebugMsg("Message {} was rejected, reason:{}, age:{}, client:{}", ClassName(classIndex), reason,
             IGetAgeName(), IGetSenderName(member));
}

void voNetMsgScreener::IRejectLogMsg(const voMessage* msg, const char* reason,
                                     const voNetTransportMember* member) {
    DebugMsg("Message {} was rejected, reason:{}, age:{}, client:{}, msgSndr:{}, msgRcvr:{}",
             ClassName(msg->ClassIndex()), reason, IGetAgeName(), IGetSenderName(member),
             KeyName(msg->GetSender()), KeyName(IFirstReceiver(msg)));
}
