/*
 * Sorts engine messages into those that may pass and those that are refused, on the way out by
 * message type and then by validation, on the way in by a chain of refusals. An incoming message
 * is judged by its sender, its class row, its receivers and, for a few classes, its content; then
 * the parts it carries go through the same chain. Messages, brains and tasks call each other's
 * screening functions with the same sender and a depth that grows by one per step. The ICarriedBy
 * overloads supply the carried parts both to that recursion and to the marking walk. Answers
 * depend on the local player and the objects loaded at the moment of the call.
 */
#include "voNetClient/voNetClientMsgScreener.h"

#include "CoreLib/crAscii.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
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
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voNetApp.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetClientMsgScreenerClasses.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voPhysical.h"
#include "voStatusLog/voStatusLog.h"

#include <unordered_set>
#include <vector>

// The lookup takes the command text up to its first space, so an entry must be the full dotted
// name without arguments. The set is built during static initialization, so it must not be
// consulted from another file's static initializers.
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

// Falls back to the class index as a number when the factory knows no name, so a refusal can still
// be logged. msg must not be null; both callers have dealt with null before they get here.
ST::string ClassName(const voMessage* msg) {
    const char* name = voFactory::GetNameOfClass(msg->ClassIndex());
    return name ? ST::string(name) : ST::format("{}", msg->ClassIndex());
}

// An allow list, so quotes, semicolons, slashes and line breaks in an argument fail without being
// named here. The space is allowed because one command may have several arguments.
bool IsPlainArgumentByte(char c) {
    return crAscii::IsAlnum(c) || c == ' ' || c == '-' || c == '.' || c == '_';
}

// The fixed key a unique id names, or -1 when it names none.
int FixedKeyOf(const voUoid& uoid) {
    // Both end markers are excluded from the search. The seed table is indexed by the key id, so
    // its order must match the enumeration. Location, class type and object name must all agree
    // for a match.
    for (int id = kFirst_Fixed_KEY + 1; id < kLast_Fixed_KEY; ++id) {
        const voKeySeed& seed = voFixedKeySeeds[id];
        if (uoid.GetLocation() == voLocation::kGlobalFixedLoc &&
            uoid.GetClassType() == seed.fType && uoid.GetObjectName() == seed.fObj)
            return id;
    }
    // The receiver check treats a negative id as a refusal, so an object in the fixed location
    // that matches no seed is refused too.
    return -1;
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
    // The age the client is in or linking to.
    return voNetLinkingMgr::GetInstance()->GetAgeLink()->GetAgeInfo()->GetAgeFilename();
}

// This answers the base class's question only. The staff level used for incoming messages comes
// from the Sender record, in ISenderMayDeliver.
bool voNetClientMsgScreener::IIsSenderQSA(const voNetTransportMember*) const {
    return false;
}

bool voNetClientMsgScreener::IIsLocalAvatarKey(const voKey& key,
                                               const voNetTransportMember*) const {
    // A null key counts as the local avatar here, in contrast to IIsPartOfLocalAvatar, where null
    // is no part of it.
    return !key || key == voNetClientApp::LocalPlayerKey();
}

bool voNetClientMsgScreener::IIsLocalArmatureModKey(const voKey& key,
                                                    const voNetTransportMember*) const {
    // The null test comes before the test for a local player, so a null key is accepted even when
    // there is no player yet. A real key needs a player whose armature the avatar manager can
    // find; otherwise the answer is false.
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
    // A type can be settled by its class alone; only kMaybe goes on to the validation of the
    // content. The two refusal texts tell these stages apart in the log.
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
    // A null message passes, so ClassName below is reached only with a real one. When a carried
    // part is the cause, the single log line still names the outer message.
    if (IScreenIncoming(msg, sender))
        return true;
    WarningMsg("Rejected: (Incoming) {}", ClassName(msg));
    return false;
}

bool voNetClientMsgScreener::IIsConsoleCommandSafe(const ST::string& command) {
    // The limit is inclusive: 128 bytes are considered, 129 are refused.
    if (command.size() > kMaxConsoleCommandBytes)
        return false;
    const std::string_view text = command.view();
    // For "Nav.PageInNode room_1" the space is at 14, so the name is the first 14 bytes and
    // "room_1" is checked byte by byte. Without a space, substr takes the whole text as the name.
    // Empty text or a leading space gives an empty name, which is not in the set.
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

// Looks only at the class, a few fields and the sender, so passing here is just the first step;
// the class row and the receivers are still to be checked. A null sender makes both member and
// staff false, which refuses the restricted classes but lets ordinary ones go on.
bool voNetClientMsgScreener::ISenderMayDeliver(const voMessage* msg, const Sender* sender) {
    const bool member = sender && sender->fIsMember;
    const bool staff = member && sender->fQSALevel > 0;
    // Commands to this client's own managers never come from the network.
    if (voClientMsg::ConvertNoRef(msg) || voNetClientMgrMsg::ConvertNoRef(msg))
        return false;
    if (voQSABanLinkingMsg::ConvertNoRef(msg) || voQSASilencePlayerMsg::ConvertNoRef(msg) ||
        voQSAInvisibleMsg::ConvertNoRef(msg))
        return staff;
    // Staff talk to players; a player only answers staff, and that answer
    // reaches a staff member's client.
    if (const auto* qsa = voQSACommunicationMsg::ConvertNoRef(msg)) {
        // The second half concerns this client's player: a member of level 0 gets through only
        // with a kReturnChatMsg and only if this client is staff. A member of level 1 may send any
        // type of this message.
        const voNetClientApp* app = voNetClientApp::GetConstInstance();
        return staff || (member && app && app->AmQSA() &&
                         qsa->GetType() == voQSACommunicationMsg::kReturnChatMsg);
    }
    // Without the admin flag the message falls through to the end and is accepted here. With or
    // without it, IScreenIncoming still demands the chat command.
    if (const auto* tak = vfTakMsg::ConvertNoRef(msg); tak && (tak->fFlags & vfTakMsg::kAdminMsg))
        return staff;
    if (voLinkToAgeMsg::ConvertNoRef(msg) || voLinkingMgrMsg::ConvertNoRef(msg))
        return member;
    // Another player pseudo-links only their own avatar.
    if (const auto* pseudo = voPseudoLinkEffectMsg::ConvertNoRef(msg))
        return member && sender->fAvatarKey && pseudo->fAvatarKey == sender->fAvatarKey;
    return true;
}

bool voNetClientMsgScreener::IIsPartOfLocalAvatar(const voKey& key) const {
    // With no local player there is no avatar to be part of, so the answer is false for any key.
    // The null test must stay ahead of IIsLocalArmatureModKey, which would answer true for null.
    const voKey local = voNetClientApp::LocalPlayerKey();
    if (!key || !local)
        return false;
    return IIsLocalArmatureModKey(key, nullptr) ||
           voNetClientMgr::IsPartOfAvatar(key->GetUoid(), local);
}

bool voNetClientMsgScreener::IIsAboveLocalAvatar(const voKey& key) const {
    const voKey local = voNetClientApp::LocalPlayerKey();
    // An avatar that is not loaded, or has no coordinate interface, has no parents to walk, and
    // the answer is false. The walk starts at the parent, so the avatar's own key does not match
    // here; IIsPartOfLocalAvatar covers that one.
    const auto* avatar = local ? voSceneObject::ConvertNoRef(local->ObjectIsLoaded()) : nullptr;
    const voCoordinateInterface* ci = avatar ? avatar->GetCoordinateInterface() : nullptr;
    // The avatar's parents, up to the root of its tree.
    for (const voCoordinateInterface* up = ci ? ci->GetParent() : nullptr; up;
         up = up->GetParent()) {
        const voSceneObject* owner = up->GetOwner();
        if (owner && owner->GetKey() == key)
            return true;
    }
    return false;
}

bool voNetClientMsgScreener::IIsNetworkInputCommand(const voInputIfaceMgrMsg& msg) const {
    // Commands are refused by default, so a new one that clients are to send each other needs a
    // case here.
    switch (msg.GetCommand()) {
    case voInputIfaceMgrMsg::kNotifyOfferAccepted:
    case voInputIfaceMgrMsg::kNotifyOfferRejected:
    case voInputIfaceMgrMsg::kNotifyOfferCompleted:
    case voInputIfaceMgrMsg::kDisableAvatarClickable:
    case voInputIfaceMgrMsg::kEnableAvatarClickable:
    case voInputIfaceMgrMsg::kGUIDisableAvatarClickable:
    case voInputIfaceMgrMsg::kGUIEnableAvatarClickable:
        // The avatar named is the sender's own, never this client's.
        return !IIsPartOfLocalAvatar(msg.GetAvKey());
    default:
        return false;
    }
}

bool voNetClientMsgScreener::IIsPhysicalsHandOver(const voSetNetGroupIDMsg& msg) {
    // A client that pushes a physical takes it over and tells the others
    // that it is in the remote-physicals group now; that is all the engine
    // sends, and only to physicals.
    if (!(msg.fId == voNetGroup::kNetGroupRemotePhysicals))
        return false;
    // One receiver that is null, not loaded or not a physical refuses the whole message.
    for (const voKey& key : msg.GetReceivers())
        if (!key || !voPhysical::ConvertNoRef(key->ObjectIsLoaded()))
            return false;
    // An empty receiver list gets through the loop untouched, so it has to be refused here.
    return !msg.GetReceivers().empty();
}

bool voNetClientMsgScreener::IReceiversAllowed(const voMessage* msg,
                                               const voNetworkMessageClass& row) const {
    // A single forbidden receiver refuses the message for all of them. Null receivers are skipped,
    // and a message without receivers passes.
    for (const voKey& key : msg->GetReceivers()) {
        if (!key)
            continue;
        const voUoid& uoid = key->GetUoid();
        // The branches exclude each other: a fixed key that the row names is not tested further. A
        // row that may name the local avatar skips only the avatar branch, and its receivers are
        // still tested against the local-only ages.
        if (uoid.GetLocation() == voLocation::kGlobalFixedLoc) {
            // Only the fixed keys the row names: the others are this
            // client's managers, which another player does not command.
            const int id = FixedKeyOf(uoid);
            if (id < 0 || !row.AllowsFixedKey(static_cast<voFixedKeyId>(id)))
                return false;
        } else if (!row.fMayNameLocalAvatar &&
                   (IIsPartOfLocalAvatar(key) ||
                    (msg->HasBCastFlag(voMessage::kPropagateToChildren) &&
                     IIsAboveLocalAvatar(key)))) {
            return false;
        } else if (voNetClientMgr::KeyInLocalAge(key)) {
            // The pages of the local-only ages (the GUI, the avatar
            // customization) are each client's own and never shared:
            // another player's message is never meant for them.
            return false;
        }
    }
    return true;
}

bool voNetClientMsgScreener::IScreenIncoming(const voMessage* msg, const Sender* sender,
                                             int depth) const {
    if (!msg)
        return true;
    // The depth counts steps through messages, brains and tasks together. Depth 32 is still
    // screened and 33 is refused. The sender rules are applied again at each carried message, so a
    // staff message inside an ordinary one still needs a staff sender.
    if (depth > kMaxNesting || !ISenderMayDeliver(msg, sender))
        return false;

    const uint16_t index = msg->ClassIndex();
    const voNetworkMessageClass* row = voFindNetworkMessageClass(index);
    // A class without a row is refused. A carried-only class is refused at depth 0 but may appear
    // inside another message, where depth is at least 1.
    if (!row || (depth == 0 && row->fCarriage == voNetworkMessageClass::kCarriedOnly) ||
        !IReceiversAllowed(msg, *row))
        return false;

    // These classes are decided completely by their case: they return before the base class
    // refusal and before the carried parts are collected. A class added here that carries other
    // messages would have to screen them in its own case. The casts rely on the index being the
    // exact class.
    switch (index) {
    case voAttachMsgIDX: {
        // Another client attaches or detaches its own player's avatar (and
        // scene objects), never this client's.
        const crKeyedObject* child = static_cast<const voAttachMsg*>(msg)->GetRef();
        return !child || !IIsPartOfLocalAvatar(child->GetKey());
    }
    case vfTakMsgIDX:
        return static_cast<const vfTakMsg*>(msg)->fCommand == vfTakMsg::kHACKChatMsg;
    case voControlEventMsgIDX: {
        const auto* ctrl = static_cast<const voControlEventMsg*>(msg);
        // The code and the activation are tested first, so the command text is judged only for an
        // activated console command.
        return ctrl->GetControlCode() == B_CONTROL_CONSOLE_COMMAND && ctrl->ControlActivated() &&
               IIsConsoleCommandSafe(ctrl->GetCmdString());
    }
    case voInputIfaceMgrMsgIDX:
        return IIsNetworkInputCommand(*static_cast<const voInputIfaceMgrMsg*>(msg));
    case voSetNetGroupIDMsgIDX:
        return IIsPhysicalsHandOver(*static_cast<const voSetNetGroupIDMsg*>(msg));
    default:
        break;
    }

    // This holds even for a class that has a row, so adding a row is not enough to let a reference
    // or input message through.
    if (voFactory::DerivesFrom(voRefMsgIDX, index) ||
        voFactory::DerivesFrom(voInputEventMsgIDX, index))
        return false;

    Carried parts;
    // Null entries are harmless in these loops, because each screening function accepts null. The
    // first refused part ends the search and refuses the whole message.
    ICarriedBy(msg, &parts);
    for (const voMessage* carried : parts.fMessages)
        if (!IScreenIncoming(carried, sender, depth + 1))
            return false;
    for (const voArmatureBrain* brain : parts.fBrains)
        if (!IScreenIncomingBrain(brain, sender, depth + 1))
            return false;
    for (const voAvTask* task : parts.fTasks)
        if (!IScreenIncomingTask(task, sender, depth + 1))
            return false;
    return true;
}

bool voNetClientMsgScreener::IScreenIncomingBrain(const voArmatureBrain* brain,
                                                  const Sender* sender, int depth) const {
    if (!brain)
        return true;
    if (depth > kMaxNesting)
        return false;
    // Compares the exact class, so a brain derived from a listed one is refused until it gets its
    // own case.
    switch (brain->ClassIndex()) {
    case voAvBrainHumanIDX:
    case voAvBrainCritterIDX:
    case voAvBrainDriveIDX:
    case voAvBrainSwimIDX:
    case voAvBrainClimbIDX:
    case voAvBrainGenericIDX:
    case voAvBrainCoopIDX:
        break;
    default:
        return false;
    }
    Carried parts;
    // Only the message list is walked, since the overload for brains fills no other. If it ever
    // adds brains or tasks, they must be screened here as well.
    ICarriedBy(brain, &parts);
    for (const voMessage* carried : parts.fMessages)
        if (!IScreenIncoming(carried, sender, depth + 1))
            return false;
    return true;
}

bool voNetClientMsgScreener::IScreenIncomingTask(const voAvTask* task, const Sender* sender,
                                                 int depth) const {
    if (!task)
        return true;
    if (depth > kMaxNesting)
        return false;
    // The exact class counts here too, and an unlisted task refuses the message that carries it.
    switch (task->ClassIndex()) {
    case voAvAnimTaskIDX:
    case voAvSeekTaskIDX:
    case voAvOneShotTaskIDX:
    case voAvTaskSeekIDX:
    case voAvOneShotLinkTaskIDX:
    case voAvTaskBrainIDX:
        break;
    default:
        return false;
    }
    Carried parts;
    // The overload for tasks adds brains only, so only those are screened; their messages are
    // reached one level further down.
    ICarriedBy(task, &parts);
    for (const voArmatureBrain* brain : parts.fBrains)
        if (!IScreenIncomingBrain(brain, sender, depth + 1))
            return false;
    return true;
}

void voNetClientMsgScreener::MarkReadFromNetwork(voMessage* msg) {
    // Each part once: a part the reader shares between two holders is
    // walked one time.
    std::unordered_set<const void*> seen;
    // At most one of the three pointers is set, and it tells which ICarriedBy overload applies. An
    // item with none stands for a null part and is dropped when it is taken off the list.
    struct Item {
        voMessage* fMsg = nullptr;
        const voArmatureBrain* fBrain = nullptr;
        const voAvTask* fTask = nullptr;
        int fDepth = 0;
    };
    // A work list replaces recursion. The order of visits does not matter, since each message gets
    // the same two flags.
    std::vector<Item> todo{{msg, nullptr, nullptr, 0}};
    while (!todo.empty()) {
        const Item item = todo.back();
        todo.pop_back();
        const void* part = item.fMsg     ? static_cast<const void*>(item.fMsg)
                           : item.fBrain ? static_cast<const void*>(item.fBrain)
                                         : static_cast<const void*>(item.fTask);
        // The insertion comes last on purpose: a part that is too deep is not recorded, so it can
        // still be marked if a shorter path leads to it. Parts below kMaxNesting are left
        // unmarked, at the same depth where the screen refuses.
        if (!part || item.fDepth > kMaxNesting || !seen.insert(part).second)
            continue;
        Carried parts;
        if (item.fMsg) {
            // Only messages carry these flags. Brains and tasks are walked just to reach the
            // messages inside them.
            item.fMsg->SetBCastFlag(voMessage::kNetCreatedRemotely | voMessage::kNetNonLocal);
            ICarriedBy(item.fMsg, &parts);
        } else if (item.fBrain) {
            ICarriedBy(item.fBrain, &parts);
        } else {
            ICarriedBy(item.fTask, &parts);
        }
        for (voMessage* carried : parts.fMessages)
            todo.push_back({carried, nullptr, nullptr, item.fDepth + 1});
        for (const voArmatureBrain* brain : parts.fBrains)
            todo.push_back({nullptr, brain, nullptr, item.fDepth + 1});
        for (const voAvTask* task : parts.fTasks)
            todo.push_back({nullptr, nullptr, task, item.fDepth + 1});
    }
}

void voNetClientMsgScreener::ICarriedBy(const voMessage* msg, Carried* out) {
    // The tests are independent and not alternatives, so a message that fits several of them
    // contributes the parts of each. A message class that gains a carried part must be added here,
    // or neither the screen nor the marking would see that part.
    if (const auto* cb = voMessageWithCallbacks::ConvertNoRef(msg)) {
        for (size_t i = 0; i < cb->GetNumCallbacks(); ++i)
            out->fMessages.push_back(cb->GetCallback(i));
    }
    if (const auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        out->fMessages.push_back(clone->GetTriggerMsg());
        if (const auto* avatar = voLoadAvatarMsg::ConvertNoRef(msg))
            out->fTasks.push_back(avatar->GetInitialTask<voAvTask>());
    }
    // The coordinator may be missing, and then nothing is added. Otherwise both players' brains
    // and the guest's accept message are taken, and the brains lead on to their own start and end
    // messages.
    if (const auto* coop = voAvCoopMsg::ConvertNoRef(msg)) {
        if (const voCoopCoordinator* coord = coop->GetCoordinator()) {
            out->fBrains.push_back(coord->GetHostBrain());
            out->fBrains.push_back(coord->GetGuestBrain());
            out->fMessages.push_back(coord->GetGuestAcceptMsg());
        }
    }
    // A push-brain message is also a task message, so it yields two entries, its task and its
    // brain, either of which may be null.
    if (const auto* task = voAvTaskMsg::ConvertNoRef(msg)) {
        out->fTasks.push_back(task->GetTask<voAvTask>());
        if (const auto* push = voAvPushBrainMsg::ConvertNoRef(msg))
            out->fBrains.push_back(push->GetBrain<voArmatureBrain>());
    }
}

void voNetClientMsgScreener::ICarriedBy(const voArmatureBrain* brain, Carried* out) {
    // Generic brains (the coop brain among them) send their start and end
    // messages when they run.
    if (const auto* generic = voAvBrainGeneric::ConvertNoRef(brain)) {
        // For a message that carries a brain task with a generic brain, the task is at depth 1,
        // the brain at 2 and these two messages at 3.
        out->fMessages.push_back(generic->GetStartMessage());
        out->fMessages.push_back(generic->GetEndMessage());
    }
}

void voNetClientMsgScreener::ICarriedBy(const voAvTask* task, Carried* out) {
    // Other task classes add nothing, so for them the class check in IScreenIncomingTask is the
    // whole decision.
    if (const auto* push = voAvTaskBrain::ConvertNoRef(task))
        out->fBrains.push_back(push->GetBrain());
}
