#include "voNetClient/voNetClientMsgScreener.h"

#include "CoreLib/crAscii.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voCreatableIndex.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voNetApp.h"
#include "voNetClientComm/voNetClientComm.h"
#include "voStatusLog/voStatusLog.h"

const voSafeConsoleCommandSet kSafeConsoleCommandNames = {
    "Avatar.Spawn.DontPanic",
    "Graphics.Renderer.Fog.SetDefColor",
    "Graphics.Renderer.Fog.SetDefExp",
    "Graphics.Renderer.Fog.SetDefExp2",
    "Graphics.Renderer.Fog.SetDefLinear",
    "Graphics.Renderer.SetClearColor",
    "Graphics.Renderer.SetYon",
    "Graphics.SetDebugFlag",
    "Nav.PageInNode",
    "Nav.PageOutNode",
};

namespace {

ST::string ClassName(const voMessage* msg) {
    const char* name = voFactory::GetNameOfClass(msg->ClassIndex());
    return name ? ST::string(name) : ST::format("{}", msg->ClassIndex());
}

bool IsPlainArgumentByte(char c) {
    return crAscii::IsAlnum(c) || c == ' ' || c == '-' || c == '.' || c == '_';
}

} // namespace

void voNetClientMsgScreener::ICreateStatusLog() {
    fStatusLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        voStatusLogMgr::kDefaultNumLines, "NetScreener.log",
        voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kTimestamp);
}

ST::string voNetClientMsgScreener::IGetSenderName(const voNetTransportMember*) const {
    return "local";
}

ST::string voNetClientMsgScreener::IGetAgeName() const {
    // The age the client is in or linking to: the comm layer's age record,
    // which the linking code fills from its current age link.
    return NetCommGetAge().ageDatasetName;
}

bool voNetClientMsgScreener::IIsSenderQSA(const voNetTransportMember*) const {
    return false;
}

bool voNetClientMsgScreener::IIsLocalAvatarKey(const voKey& key,
                                               const voNetTransportMember*) const {
    return !key || key == voNetClientApp::LocalPlayerKey();
}

bool voNetClientMsgScreener::IIsLocalArmatureModKey(const voKey& key,
                                                    const voNetTransportMember*) const {
    const voKey local = voNetClientApp::LocalPlayerKey();
    if (!key)
        return true;
    if (!local)
        return false;
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->FindAvatar(local) : nullptr;
    return avatar && key == avatar->GetKey();
}

void voNetClientMsgScreener::ILogChatMessage(const voMessage*, const voNetTransportMember*) const {}

void voNetClientMsgScreener::ILogQSAMessage(uint16_t, const voNetTransportMember*) const {}

bool voNetClientMsgScreener::AllowOutgoingMessage(const voMessage* msg) {
    if (!msg)
        return false;
    switch (IAllowMessageType(msg->ClassIndex())) {
    case kYes:
        return true;
    case kNo:
        WarningMsg("Rejected: (Outgoing) {} [Illegal Message]", ClassName(msg));
        return false;
    case kMaybe:
        break;
    }
    if (!IValidateMessage(msg)) {
        WarningMsg("Rejected: (Outgoing) {} [Validation Failed]", ClassName(msg));
        return false;
    }
    return true;
}

bool voNetClientMsgScreener::AllowIncomingMessage(const voMessage* msg, const Sender* sender) {
    if (IScreenIncoming(msg, sender))
        return true;
    WarningMsg("Rejected: (Incoming) {}", ClassName(msg));
    return false;
}

bool voNetClientMsgScreener::IIsConsoleCommandSafe(const ST::string& command) {
    if (command.size() > kMaxConsoleCommandBytes)
        return false;
    const std::string_view text = command.view();
    const size_t space = text.find(' ');
    const std::string_view name = text.substr(0, space);
    if (!kSafeConsoleCommandNames.contains(ST::string(name)))
        return false;
    if (space == std::string_view::npos)
        return true;
    for (char c : text.substr(space + 1)) {
        if (!IsPlainArgumentByte(c))
            return false;
    }
    return true;
}

bool voNetClientMsgScreener::ISenderMayDeliver(const voMessage* msg, const Sender* sender) {
    const bool member = sender && sender->fIsMember;
    const bool staff = member && sender->fQSALevel > 0;
    // Commands to this client's own managers never come from the network.
    if (voClientMsg::ConvertNoRef(msg) || voNetClientMgrMsg::ConvertNoRef(msg))
        return false;
    if (voQSABanLinkingMsg::ConvertNoRef(msg) || voQSASilencePlayerMsg::ConvertNoRef(msg) ||
        voQSAInvisibleMsg::ConvertNoRef(msg))
        return staff;
    if (const auto* tak = vfTakMsg::ConvertNoRef(msg); tak && (tak->fFlags & vfTakMsg::kAdminMsg))
        return staff;
    if (voLinkToAgeMsg::ConvertNoRef(msg) || voLinkingMgrMsg::ConvertNoRef(msg))
        return member;
    // Another player pseudo-links only their own avatar.
    if (const auto* pseudo = voPseudoLinkEffectMsg::ConvertNoRef(msg))
        return member && sender->fAvatarKey && pseudo->fAvatarKey == sender->fAvatarKey;
    return true;
}

bool voNetClientMsgScreener::IScreenIncoming(const voMessage* msg, const Sender* sender,
                                             int depth) const {
    if (!msg)
        return true;
    if (depth > kMaxNesting || !ISenderMayDeliver(msg, sender))
        return false;

    const uint16_t index = msg->ClassIndex();
    switch (index) {
    case voAttachMsgIDX:
        return true;
    case voAudioSysMsgIDX:
    case voConsoleMsgIDX:
        return false;
    case vfTakMsgIDX:
        return static_cast<const vfTakMsg*>(msg)->fCommand == vfTakMsg::kHACKChatMsg;
    case voControlEventMsgIDX: {
        const auto* ctrl = static_cast<const voControlEventMsg*>(msg);
        return ctrl->GetControlCode() == B_CONTROL_CONSOLE_COMMAND && ctrl->ControlActivated() &&
               IIsConsoleCommandSafe(ctrl->GetCmdString());
    }
    default:
        break;
    }

    if (voFactory::DerivesFrom(voRefMsgIDX, index) ||
        voFactory::DerivesFrom(voInputEventMsgIDX, index))
        return false;

    if (const auto* cb = voMessageWithCallbacks::ConvertNoRef(msg)) {
        for (size_t i = 0; i < cb->GetNumCallbacks(); ++i) {
            if (!IScreenIncoming(cb->GetCallback(i), sender, depth + 1))
                return false;
        }
    }
    if (const auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        if (!IScreenIncoming(clone->GetTriggerMsg(), sender, depth + 1))
            return false;
        if (const auto* avatar = voLoadAvatarMsg::ConvertNoRef(msg)) {
            if (!IScreenIncomingTask(avatar->GetInitialTask<voAvTask>(), sender, depth + 1))
                return false;
        }
    }
    if (const auto* coop = voAvCoopMsg::ConvertNoRef(msg)) {
        if (const voCoopCoordinator* coord = coop->GetCoordinator()) {
            if (!IScreenIncomingBrain(coord->GetHostBrain(), sender, depth + 1) ||
                !IScreenIncomingBrain(coord->GetGuestBrain(), sender, depth + 1) ||
                !IScreenIncoming(coord->GetGuestAcceptMsg(), sender, depth + 1))
                return false;
        }
    }
    if (const auto* task = voAvTaskMsg::ConvertNoRef(msg)) {
        if (!IScreenIncomingTask(task->GetTask<voAvTask>(), sender, depth + 1))
            return false;
        if (const auto* push = voAvPushBrainMsg::ConvertNoRef(msg))
            return IScreenIncomingBrain(push->GetBrain<voArmatureBrain>(), sender, depth + 1);
    }
    return true;
}

bool voNetClientMsgScreener::IScreenIncomingBrain(const voArmatureBrain* brain,
                                                  const Sender* sender, int depth) const {
    if (!brain)
        return true;
    if (depth > kMaxNesting)
        return false;
    switch (brain->ClassIndex()) {
    case voAvBrainHumanIDX:
    case voAvBrainCritterIDX:
    case voAvBrainDriveIDX:
    case voAvBrainSwimIDX:
    case voAvBrainClimbIDX:
        return true;
    case voAvBrainGenericIDX:
    case voAvBrainCoopIDX: {
        const auto* generic = static_cast<const voAvBrainGeneric*>(brain);
        return IScreenIncoming(generic->GetStartMessage(), sender, depth + 1) &&
               IScreenIncoming(generic->GetEndMessage(), sender, depth + 1);
    }
    default:
        return false;
    }
}

bool voNetClientMsgScreener::IScreenIncomingTask(const voAvTask* task, const Sender* sender,
                                                 int depth) const {
    if (!task)
        return true;
    if (depth > kMaxNesting)
        return false;
    switch (task->ClassIndex()) {
    case voAvAnimTaskIDX:
    case voAvSeekTaskIDX:
    case voAvOneShotTaskIDX:
    case voAvTaskSeekIDX:
    case voAvOneShotLinkTaskIDX:
        return true;
    case voAvTaskBrainIDX:
        return IScreenIncomingBrain(static_cast<const voAvTaskBrain*>(task)->GetBrain(), sender,
                                    depth + 1);
    default:
        return false;
    }
}
