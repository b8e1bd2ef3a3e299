/*
 * Turns link requests into an orderly leave of one age and join of the next. The request functions
 * build a message that IDispatchMsg sends to this or another client's network client manager; a
 * link message that reaches MsgReceive is completed from the vault by IPreProcessLink, and IDoLink
 * queues the operations, at once or after a vault notice. Update starts one operation at a time
 * and blocks the queue with a wait operation until the worker's callback removes it. Linking is
 * disabled from the start of a leave until a join completes.
 */
#include "voNetClient/voNetLinkingMgr.h"

#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAgeDescription/voAgeDescription.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetClient/voNCAgeJoiner.h"
#include "voNetClient/voNCAgeLeaver.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voVault/voVaultAgeFolders.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace {

using Rules = voNetCommon::LinkingRules::Rules;

// The rule a link to the age is made with: some ages always take the same
// one, whatever the link asks for.
int RuleForAge(const ST::string& file, int asked) {
    if (file.compare_i("StartUp") == 0)
        return Rules::kBasicLink;
    if (file.compare_i("Ulmeth") == 0 || file.compare_i("AvatarCustomization") == 0)
        return Rules::kOriginalBook;
    // An age without a fixed rule gets back what was asked, so a caller can pass -1 to find out
    // whether there is one.
    return asked;
}

using namespace voVault;

enum ENlmOp { kNlmOpNoOp = 0, kNlmOpWaitOp, kNlmOpJoinAgeOp, kNlmOpLeaveAgeOp, kNumNlmOps };

// The opcode tells Update which struct to cast to, so each derived struct must set its own. The
// queue deletes through this base, hence the virtual destructor.
struct NlmOp {
    explicit NlmOp(ENlmOp op) : opcode(op) {}
    virtual ~NlmOp() = default;
    ENlmOp opcode;
};
// Blocks the queue while it stands at the front. It carries no data; its address is what the
// worker's callback uses to remove it.
struct NlmOpWaitOp : NlmOp {
    NlmOpWaitOp() : NlmOp(kNlmOpWaitOp) {}
};
// Holds its own copy of the age, so the join does not depend on what fAgeLink says by the time it
// is run.
struct NlmJoinAgeOp : NlmOp {
    NlmJoinAgeOp() : NlmOp(kNlmOpJoinAgeOp) {}
    NetCommAge age;
    bool muteSfx = false;
};
struct NlmLeaveAgeOp : NlmOp {
    NlmLeaveAgeOp() : NlmOp(kNlmOpLeaveAgeOp) {}
    bool muteSfx = false;
};

// The queue owns its operations.
std::list<std::unique_ptr<NlmOp>> s_opqueue;
// Non-null while the worker runs. The create functions fill these two pointers and the completion
// callbacks clear them.
voNCAgeLeaver* s_ageLeaver = nullptr;
voNCAgeJoiner* s_ageJoiner = nullptr;
std::unique_ptr<voNetLinkingMgr> s_instance;

// Takes ownership of the operation. The front is for wait operations, which must hold back
// whatever is already queued.
void QueueOp(NlmOp* op, bool front = false) {
    if (front)
        s_opqueue.emplace_front(op);
    else
        s_opqueue.emplace_back(op);
}

// Compares addresses and never looks into the argument, so an operation that is already gone is
// simply not found.
void RemoveOp(const void* op) {
    for (auto it = s_opqueue.begin(); it != s_opqueue.end(); ++it)
        if (it->get() == op) {
            s_opqueue.erase(it);
            return;
        }
}

void Log(const ST::string& text) {
    voNetApp::StaticDebugMsg(text);
}

// The player-info node names the instance the player is in.
void SetPlayerInfoAge(const voAgeInfoStruct* info) {
    crRef<RelVaultNode> node = VaultGetPlayerInfoNode();
    if (!node)
        return;
    VaultPlayerInfoNode access(node.Get());
    access.SetAgeInstName(info->GetAgeInstanceName());
    access.SetAgeInstUuid(info->GetAgeInstanceGuid());
    access.SetOnline(1);
}

// Adds the player-info node to the folder unless it is already there.
void AddPlayerInfoTo(const crRef<RelVaultNode>& folder) {
    crRef<RelVaultNode> info = VaultGetPlayerInfoNode();
    // Skips the vault call when either node is missing, so callers can pass on a folder lookup
    // without checking it.
    if (!folder || !info || folder->IsParentOf(info->GetNodeId(), 1))
        return;
    VaultAddChildNode(folder->GetNodeId(), info->GetNodeId(), NetCommGetPlayer().playerInt,
                      nullptr);
}

} // namespace

voNetLinkingMgr::voNetLinkingMgr() = default;

voNetLinkingMgr::~voNetLinkingMgr() {
    s_opqueue.clear();
}

voNetLinkingMgr* voNetLinkingMgr::GetInstance() {
    if (!s_instance)
        s_instance.reset(new voNetLinkingMgr);
    return s_instance.get();
}

void voNetLinkingMgr::DestroyInstance() {
    // A worker still running is ended without its callback: nothing is left
    // to report to.
    delete s_ageJoiner;
    s_ageJoiner = nullptr;
    delete s_ageLeaver;
    s_ageLeaver = nullptr;
    s_instance.reset();
    // The destructor has cleared the queue already if there was an instance; this covers the case
    // that there was none.
    s_opqueue.clear();
}

size_t voNetLinkingMgr::GetNumQueuedOps() const {
    return s_opqueue.size();
}

// Lists the codes from front to back. A link out of an age gives 3, 2 (leave, join), and 1, 2
// while the leaver is at work.
std::vector<int> voNetLinkingMgr::GetQueuedOpcodes() const {
    std::vector<int> out;
    for (const auto& op : s_opqueue)
        out.push_back(op->opcode);
    return out;
}

bool voNetLinkingMgr::IsJoining() const {
    return s_ageJoiner != nullptr;
}

bool voNetLinkingMgr::IsLeaving() const {
    return s_ageLeaver != nullptr;
}

// ---- Messages ----

bool voNetLinkingMgr::MsgReceive(voMessage* msg) {
    // A running worker sees each message first and may consume it, the leaver before the joiner.
    if (s_ageLeaver && NCAgeLeaverMsgReceive(s_ageLeaver, msg))
        return true;
    if (s_ageJoiner && NCAgeJoinerMsgReceive(s_ageJoiner, msg))
        return true;
    if (auto* link = voLinkToAgeMsg::ConvertNoRef(msg)) {
        // While linking is disabled the request is consumed all the same, and dropped rather than
        // kept for later.
        if (fLinkingEnabled)
            IProcessLinkToAgeMsg(link);
        return true;
    }
    if (auto* cmd = voLinkingMgrMsg::ConvertNoRef(msg)) {
        IProcessLinkingMgrMsg(cmd);
        return true;
    }
    if (auto* notify = voVaultNotifyMsg::ConvertNoRef(msg)) {
        IProcessVaultNotifyMsg(notify);
        return true;
    }
    return false;
}

void voNetLinkingMgr::IProcessLinkToAgeMsg(voLinkToAgeMsg* msg) {
    const bool remote = voIsFromOtherClient(msg);
    const voAgeInfoStruct* asked = msg->GetAgeLink()->GetAgeInfo();
    // The name becomes a file name of the data folder.
    if (!voAgeDescription::IsPlainAgeName(asked->GetAgeFilename())) {
        Log(ST::format("Link refused: age name \"{}\" is not a plain age name",
                       voNetClientMgr::PrintableText(asked->GetAgeFilename())));
        return;
    }
    // Another player links this one the way LinkPlayerToAge does: by a basic
    // link. Any other rule would register or look up ages in this player's
    // vault on the other player's word.
    if (remote) {
        // The rule is worked out as IPreProcessLink will do it, because the age can override the
        // one in the message. A basic link to Ulmeth becomes an original-book link and is refused;
        // a link to StartUp counts as basic whatever it asks for.
        const int rule = RuleForAge(asked->GetAgeFilename(), msg->GetAgeLink()->GetLinkingRules());
        if (rule != Rules::kBasicLink) {
            Log(ST::format("Link refused: another player's link to {} uses linking rule {}",
                           asked->GetAgeFilename(), rule));
            return;
        }
    }

    // Preprocessing works directly on fAgeLink, so the old state is saved for a failure. With
    // previous A and current B, a request for C makes kept A, previous B and current C.
    voAgeLinkStruct kept;
    kept.CopyFrom(&fPrevAgeLink);
    fPrevAgeLink.CopyFrom(&fAgeLink);
    fAgeLink.CopyFrom(msg->GetAgeLink());

    switch (IPreProcessLink()) {
    case kLinkImmediately:
        IDoLink(msg);
        break;
    case kLinkDeferred:
        // The request it replaces is let go.
        fDeferredLink = msg;
        break;
    default:
        // Undoes the shift in reverse: the current link comes back from the previous one before
        // that is overwritten. In the example above this restores current B and previous A.
        fAgeLink.CopyFrom(&fPrevAgeLink);
        fPrevAgeLink.CopyFrom(&kept);
        if (remote)
            Log(ST::format("Link refused: a link to {} sent by another player cannot be made",
                           asked->GetAgeFilename()));
        break;
    }
}

// Fills only what the request left open, before the age is registered as owned. The description
// uses the instance name, which IPreProcessLink has set by then.
void voNetLinkingMgr::IFillOwnedDefaults() {
    voAgeInfoStruct* info = fAgeLink.GetAgeInfo();
    voNetClientApp* net = voNetClientApp::GetInstance();
    const ST::string player = net ? net->GetPlayerName() : ST::string();
    if (!info->HasAgeUserDefinedName())
        info->SetAgeUserDefinedName(voAgeInfoStruct::OwnerUserDefinedName(player));
    if (!info->HasAgeDescription())
        info->SetAgeDescription(
            voAgeInfoStruct::OwnerDescription(player, info->GetAgeInstanceName()));
    if (!info->HasAgeInstanceGuid() || info->GetAgeInstanceGuid().IsNull())
        info->SetAgeInstanceGuid(voUUID::Generate());
}

// Completes fAgeLink in place and says how to go on: link now, wait for the vault to register
// something, or give up. It may have changed fAgeLink before it fails; the caller restores it.
uint8_t voNetLinkingMgr::IPreProcessLink() {
    voNetClientApp* net = voNetClientApp::GetInstance();
    if (net && net->GetFlagsBit(voNetClientApp::kNullSend))
        return kLinkFailed;

    // The player-info node is only written once the join succeeded.
    voAgeInfoStruct* info = fAgeLink.GetAgeInfo();
    if (info->HasAgeFilename())
        info->SetAgeFilename(GetProperAgeName(info->GetAgeFilename()));
    // Comes after the file name has been corrected, so that the default instance name has the
    // proper spelling too.
    if (!info->HasAgeInstanceName())
        info->SetAgeInstanceName(info->GetAgeFilename());

    const ST::string& file = info->GetAgeFilename();
    // A rule of -1 comes back for ages that have none of their own, and the link then keeps the
    // rule it asked for.
    if (const int rule = RuleForAge(file, -1); rule >= 0)
        fAgeLink.SetLinkingRules(rule);

    switch (fAgeLink.GetLinkingRules()) {
    case Rules::kBasicLink:
        // A basic link does not consult the vault, so a request that names no instance gets a new
        // one here.
        if (!info->HasAgeInstanceGuid() || info->GetAgeInstanceGuid().IsNull())
            info->SetAgeInstanceGuid(voUUID::Generate());
        return kLinkImmediately;

    // An age not yet owned is registered, and the link waits for the notice. A volatile one is
    // unregistered and registered anew. An owned Neighborhood becomes a basic link with the
    // instance in the request. In the remaining cases the link goes on as an owned book.
    case Rules::kOriginalBook: {
        // The lookup gets the file name alone, so the instance data of the request cannot keep an
        // owned age from being found.
        voAgeInfoStruct byName;
        byName.SetAgeFilename(file);
        crRef<RelVaultNode> linkNode = VaultGetOwnedAgeLink(&byName);
        if (!linkNode) {
            IFillOwnedDefaults();
            VaultRegisterOwnedAge(&fAgeLink);
            return kLinkDeferred;
        }
        if (VaultAgeLinkNode(linkNode.Get()).GetVolatile()) {
            if (VaultUnregisterOwnedAge(&byName)) {
                IFillOwnedDefaults();
                VaultRegisterOwnedAge(&fAgeLink);
                return kLinkDeferred;
            }
        } else if (file.compare_i("Neighborhood") == 0) {
            fAgeLink.SetLinkingRules(Rules::kBasicLink);
            return kLinkImmediately;
        }
        fAgeLink.SetLinkingRules(Rules::kOwnedBook);
        [[fallthrough]];
    }
    case Rules::kOwnedBook: {
        voAgeLinkStruct found;
        if (!VaultGetOwnedAgeLink(info, &found))
            return kLinkFailed;
        // The vault's record replaces the one in the request, so the spawn point below is added to
        // the instance that the player really owns.
        info->CopyFrom(found.GetAgeInfo());
        VaultAddOwnedAgeSpawnPoint(info->GetAgeInstanceGuid(), fAgeLink.SpawnPoint());
        return kLinkImmediately;
    }

    case Rules::kVisitBook: {
        // Two steps can fail here, finding the link and finding the age info under it, and either
        // ends the link.
        crRef<RelVaultNode> linkNode = VaultGetVisitAgeLink(info);
        crRef<RelVaultNode> ageInfo =
            linkNode ? linkNode->GetChildNode(kNodeType_AgeInfo, 1) : crRef<RelVaultNode>();
        if (!ageInfo)
            return kLinkFailed;
        VaultAgeInfoNode(ageInfo.Get()).CopyTo(info);
        return kLinkImmediately;
    }

    case Rules::kSubAgeBook: {
        voAgeLinkStruct found;
        // The sub-age belongs to the instance the player is in now. False means that it is not at
        // hand yet, and the link waits for the registration notice.
        if (VaultAgeFindOrCreateSubAgeLink(info, &found, NetCommGetAge().ageInstId)) {
            info->CopyFrom(found.GetAgeInfo());
            return kLinkImmediately;
        }
        return kLinkDeferred;
    }

    case Rules::kChildAgeBook: {
        voAgeLinkStruct found;
        // Has a third outcome beside found and being created: any other result ends the link.
        switch (VaultAgeFindOrCreateChildAgeLink(fAgeLink.GetParentAgeFilename(), info, &found)) {
        case kVaultChildAgeLinkCreating:
            return kLinkDeferred;
        case kVaultChildAgeLinkFound:
            info->CopyFrom(found.GetAgeInfo());
            return kLinkImmediately;
        default:
            return kLinkFailed;
        }
    }

    default:
        return kLinkImmediately;
    }
}

void voNetLinkingMgr::IDoLink(voLinkToAgeMsg* msg) {
    // Taken from the message again, because on the deferred path fAgeLink has just been
    // overwritten from the vault node.
    fAgeLink.SetSpawnPoint(msg->GetAgeLink()->SpawnPoint());
    fAgeLink.SetFlag(voAgeLinkStruct::kHasSpawnPt);

    // The first join after the start has no age to leave, so only the join is queued.
    if (fLinkedIn) {
        voNetClientApp* net = voNetClientApp::GetInstance();
        const voKey local = net ? net->GetLocalPlayerKey() : voKey();
        if (voArmatureMod* avatar = local ? voAvatarMgr::ArmatureOn(local) : nullptr) {
            // An empty name (or one the avatar does not have) clears it.
            const voAGAnim* anim = msg->GetLinkInAnimName().empty()
                                       ? nullptr
                                       : avatar->FindCustomAnim(msg->GetLinkInAnimName());
            // voNetLinkEffectsMgr reads this key when it plays the local avatar's link-in, so it
            // has to be set before the join.
            avatar->SetLinkInAnimKey(anim ? anim->GetKey() : voKey());
        }
        auto* leave = new NlmLeaveAgeOp;
        // The message says whether to play the sound and the operation whether to mute it, hence
        // the negation here and for the join.
        leave->muteSfx = !msg->PlayLinkOutSfx();
        QueueOp(leave);
    }

    auto* join = new NlmJoinAgeOp;
    const voAgeInfoStruct* info = fAgeLink.GetAgeInfo();
    join->age.ageInstId = info->GetAgeInstanceGuid();
    join->age.ageVaultId = 0;
    join->age.ageDatasetName = info->GetAgeFilename();
    join->age.SetSpawnPtName(fAgeLink.SpawnPoint().GetName());
    join->muteSfx = !msg->PlayLinkInSfx();
    // Queued behind the leave, so the new age is not joined before the old one is left.
    QueueOp(join);
}

// Finishes a link that IPreProcessLink deferred. Notices of other types, or with no link waiting,
// are ignored.
void voNetLinkingMgr::IProcessVaultNotifyMsg(voVaultNotifyMsg* msg) {
    if (!fDeferredLink)
        return;
    switch (msg->GetType()) {
    case voVaultNotifyMsg::kRegisteredOwnedAge:
    case voVaultNotifyMsg::kRegisteredSubAgeLink:
    case voVaultNotifyMsg::kRegisteredChildAgeLink:
        break;
    default:
        return;
    }
    const int32_t nodeId = msg->GetArgs()->GetInt(voNetCommon::kAgeLinkNode);
    // The id arrives signed, so zero and negative values are ruled out before it becomes a node
    // id.
    crRef<RelVaultNode> node = nodeId > 0 ? VaultGetNode(uint32_t(nodeId)) : crRef<RelVaultNode>();
    if (!node)
        return;
    if (crRef<RelVaultNode> ageInfo = node->GetChildNode(kNodeType_AgeInfo, 1)) {
        voAgeInfoStruct registered;
        VaultAgeInfoNode(ageInfo.Get()).CopyTo(&registered);
        // The notice may concern some other age that was registered meanwhile; the link then goes
        // on waiting for its own.
        if (!registered.IsEqualTo(fDeferredLink->GetAgeLink()->GetAgeInfo()))
            return;
    }
    VaultAgeLinkNode(node.Get()).CopyTo(&fAgeLink);
    // The member is emptied before the link is made, so a second notice finds nothing to start
    // again, while the local reference keeps the message alive for IDoLink.
    crRef<voLinkToAgeMsg> deferred = std::move(fDeferredLink);
    fDeferredLink = nullptr;
    IDoLink(deferred.Get());
}

void voNetLinkingMgr::IProcessLinkingMgrMsg(voLinkingMgrMsg* msg) {
    switch (msg->GetCmd()) {
    case kLinkPlayerHere: {
        const int32_t player = msg->GetArgs()->GetInt(0);
        // Another player asks for a link here: only a member of this age.
        voNetClientMgr* net = voNetClientMgr::GetInstance();
        // The sign is tested before the conversion; -1 would otherwise be looked up as player
        // 4294967295.
        if (voIsFromOtherClient(msg) &&
            (player <= 0 || !net || !net->GetTransport().GetMemberByID(uint32_t(player)))) {
            Log(ST::format("Link request refused: player {} is not a member here", player));
            return;
        }
        LinkPlayerHere(uint32_t(player));
        break;
    }
    case kOfferLinkToPlayer:
        if (auto* link = voAgeLinkStruct::ConvertNoRef(msg->GetArgs()->GetItem(0)))
            LinkToAge(link, ST::string(), true, true);
        else if (voIsFromOtherClient(msg))
            Log("Link offer refused: it carries no age link");
        break;
    case kLinkPlayerToPrevAge:
        LinkToPrevAge();
        break;
    default:
        break;
    }
}

// ---- The queue ----

void voNetLinkingMgr::Update() {
    // The workers run before the queue is looked at, so when one completes during its update, the
    // operation behind its wait can start in the same call.
    if (s_ageLeaver)
        NCAgeLeaverUpdate(s_ageLeaver);
    if (s_ageJoiner)
        NCAgeJoinerUpdate(s_ageJoiner);

    if (s_opqueue.empty())
        return;
    // The queue goes on owning the operation until the end of the function. A wait is put in front
    // of it meanwhile, so it is removed by address, not from the front: leave, join becomes wait,
    // leave, join and then wait, join.
    NlmOp* op = s_opqueue.front().get();
    switch (op->opcode) {
    case kNlmOpWaitOp:
        return;
    case kNlmOpJoinAgeOp: {
        auto* join = static_cast<NlmJoinAgeOp*>(op);
        auto* wait = new NlmOpWaitOp;
        // The wait is in place before the joiner is created, so a callback finds it to remove,
        // however early it comes.
        QueueOp(wait, true);
        NCAgeJoinerCreate(&s_ageJoiner, join->age, join->muteSfx, NCAgeJoinerCallback, wait);
        break;
    }
    case kNlmOpLeaveAgeOp: {
        auto* leave = static_cast<NlmLeaveAgeOp*>(op);
        auto* wait = new NlmOpWaitOp;
        QueueOp(wait, true);
        // From here on link requests are dropped. The joiner's callback allows them again, not the
        // leaver's.
        fLinkingEnabled = false;
        fLinkedIn = false;
        NCAgeLeaverCreate(&s_ageLeaver, leave->muteSfx, NCAgeLeaverCallback, wait);
        break;
    }
    default:
        break;
    }
    // The operation looked at, wherever it stands now.
    RemoveOp(op);
}

void voNetLinkingMgr::NCAgeLeaverCallback(voNCAgeLeaver* leaver, int type, void* notify,
                                          void* userState) {
    (void)leaver;
    (void)notify;
    if (type != voNCAgeLeaver::kAgeLeaveComplete)
        return;
    // The pointer is cleared first, so that Update and MsgReceive no longer turn to the finished
    // leaver; removing the wait then frees the queue for the join.
    s_ageLeaver = nullptr;
    if (userState)
        RemoveOp(userState);
}

void voNetLinkingMgr::NCAgeJoinerCallback(voNCAgeJoiner* joiner, int type, void* notify,
                                          void* userState) {
    (void)joiner;
    const auto* result = static_cast<const voNCAgeJoiner::CompleteNotify*>(notify);
    voNetClientApp* net = voNetClientApp::GetInstance();
    // A failure is handled for every kind of notification, before the test for completion, and
    // takes the client off the net with the joiner's message.
    if (result && !result->success && net) {
        net->ErrorMsg(result->msg);
        net->QueueDisableNet(true, result->msg.c_str());
    }
    if (type != voNCAgeJoiner::kAgeJoinerComplete)
        return;
    s_ageJoiner = nullptr;
    voNetLinkingMgr* mgr = GetInstance();
    // Reads fAgeLink and fPrevAgeLink, so it runs before linking is enabled again and a new
    // request can shift them.
    mgr->IPostProcessLink(result && result->success);
    mgr->fLinkedIn = true;
    mgr->fLinkingEnabled = true;
    if (userState)
        RemoveOp(userState);
}

void voNetLinkingMgr::IPostProcessLink(bool joined) {
    const voAgeInfoStruct* info = fAgeLink.GetAgeInfo();
    const bool city = info->GetAgeFilename().compare_i("city") == 0;
    if (joined)
        SetPlayerInfoAge(info);

    // Records the player in the age according to the rule of the link: among its owners, or among
    // those who may visit. The city is left out of both.
    switch (fAgeLink.GetLinkingRules()) {
    case Rules::kOwnedBook:
        if (!city)
            AddPlayerInfoTo(VaultGetAgeAgeOwnersFolder());
        break;
    case Rules::kVisitBook:
        if (!city)
            AddPlayerInfoTo(VaultGetAgeCanVisitFolder());
        break;
    case Rules::kSubAgeBook: {
        voAgeLinkStruct found;
        // Here the previous age is made a sub-age link of the new one, which gives the new age a
        // link back. The result itself is not needed.
        VaultAgeFindOrCreateSubAgeLink(fPrevAgeLink.GetAgeInfo(), &found,
                                       info->GetAgeInstanceGuid());
        break;
    }
    default:
        break;
    }
}

// ---- Requests ----

void voNetLinkingMgr::IDispatchMsg(voMessage* msg, uint32_t playerID) {
    voNetClientApp* net = voNetClientApp::GetInstance();
    // The receiver is a fixed key, so the message finds the network client manager of whichever
    // client it is delivered on.
    if (crResMgr* mgr = crgResMgr::ResMgr())
        msg->AddReceiver(mgr->FindKey(voUoid(kNetClientMgr_KEY)));
    // Zero and the own id both mean this client. For player 5, ids 0 and 5 stay local and 9 goes
    // over the network. Without a network client any id but zero counts as another player.
    if (playerID != 0 && (!net || playerID != net->GetPlayerID())) {
        msg->SetBCastFlag(voMessage::kNetAllowInterAge);
        msg->SetBCastFlag(voMessage::kNetForce);
        msg->SetBCastFlag(voMessage::kNetPropagate);
        // Local delivery is switched off, or this client would carry out the link meant for the
        // other player.
        msg->SetBCastFlag(voMessage::kLocalPropagate, false);
        msg->AddNetReceiver(playerID);
    }
    msg->Send();
}

void voNetLinkingMgr::LinkToAge(const voAgeLinkStruct* link, const ST::string& linkInAnimName,
                                bool linkInSfx, bool linkOutSfx, uint32_t playerID) {
    if (!fLinkingEnabled)
        return;
    auto* msg = new voLinkToAgeMsg(link);
    msg->SetLinkInAnimName(linkInAnimName);
    msg->PlayLinkSfx(linkInSfx, linkOutSfx);
    IDispatchMsg(msg, playerID);
}

void voNetLinkingMgr::LinkToPrevAge(uint32_t playerID) {
    // Before the first completed change of age there may be no previous link, which shows in the
    // missing file name.
    if (!fLinkingEnabled || !fPrevAgeLink.GetAgeInfo()->HasAgeFilename())
        return;
    IDispatchMsg(new voLinkToAgeMsg(&fPrevAgeLink), playerID);
}

void voNetLinkingMgr::LinkToMyPersonalAge() {
    if (!fLinkingEnabled)
        return;
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename("Personal");
    // No instance is named here; under this rule IPreProcessLink takes it from the player's vault,
    // and fails if the age is not owned.
    link.SetLinkingRules(Rules::kOwnedBook);
    link.SetSpawnPoint(voSpawnPointInfo(ST::string(), "LinkInPointCloset"));
    link.SetFlag(voAgeLinkStruct::kHasSpawnPt);
    IDispatchMsg(new voLinkToAgeMsg(&link), NetCommGetPlayer().playerInt);
}

void voNetLinkingMgr::LinkToMyNeighborhoodAge() {
    if (!fLinkingEnabled)
        return;
    crRef<RelVaultNode> folder = VaultGetAgesIOwnFolder();
    if (!folder)
        return;
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    VaultAgeInfoNode(&templateNode).SetAgeFilename("Neighborhood");
    // Two levels deep, because the folder holds link nodes and the age info lies below those.
    crRef<RelVaultNode> ageInfo = folder->GetChildNode(templateNode, 2);
    if (!ageInfo)
        return;
    voAgeLinkStruct link;
    VaultAgeInfoNode(ageInfo.Get()).CopyTo(link.GetAgeInfo());
    link.SetLinkingRules(Rules::kOwnedBook);
    IDispatchMsg(new voLinkToAgeMsg(&link), NetCommGetPlayer().playerInt);
}

void voNetLinkingMgr::LinkPlayerHere(uint32_t playerID) {
    if (!fLinkingEnabled)
        return;
    voAgeLinkStruct link;
    // Copies the age info alone. The rule is set by LinkPlayerToAge, and the spawn point of this
    // player's own link is not passed on.
    link.GetAgeInfo()->CopyFrom(fAgeLink.GetAgeInfo());
    LinkPlayerToAge(&link, playerID);
}

void voNetLinkingMgr::LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) {
    if (!fLinkingEnabled)
        return;
    // Changes the caller's link. The basic rule is needed because the receiving client refuses any
    // other from another player.
    link->SetLinkingRules(Rules::kBasicLink);
    IDispatchMsg(new voLinkToAgeMsg(link), playerID);
}

void voNetLinkingMgr::LinkToPlayersAge(uint32_t playerID) {
    if (!fLinkingEnabled)
        return;
    auto* msg = new voLinkingMgrMsg;
    msg->SetCmd(kLinkPlayerHere);
    // Sends the own id to the other client, which answers with LinkPlayerHere. If player 5 asks
    // player 9, client 9 checks that 5 is allowed to ask and sends 5 a link to its age.
    msg->GetArgs()->AddInt(0, int32_t(NetCommGetPlayer().playerInt));
    IDispatchMsg(msg, playerID);
}

void voNetLinkingMgr::OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                                        const voKey& replyKey) {
    voNetClientApp* net = voNetClientApp::GetInstance();
    if (!net)
        return;
    voNetClientApp::MemberInfo member;
    bool found = false;
    // The loop ends on the match, so member still holds that player's data afterwards.
    for (size_t i = 0; i < net->GetNumMembers() && !found; ++i)
        found = net->GetMemberInfo(i, &member) && member.fPlayerID == playerID;
    if (!found)
        return;

    // Delivered on the other player's client, to its network client
    // manager, when that player takes the book.
    crRef<voLinkToAgeMsg> linkMsg(new voLinkToAgeMsg(link), crStealRef);
    if (crResMgr* mgr = crgResMgr::ResMgr())
        linkMsg->AddReceiver(mgr->FindKey(voUoid(kNetClientMgr_KEY)));

    const voKey host = net->GetLocalPlayerKey();
    const voKey guest = member.fAvatarKey;
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    // Both avatars must be known to the avatar manager, since each is to play its part of the
    // scene. Otherwise no offer is made.
    if (!host || !guest || !avatars || !avatars->FindAvatar(host) || !avatars->FindAvatar(guest))
        return;

    using Stage = voAnimStage;
    // Played through once, then on to the next stage.
    auto once = [](const char* name) {
        return new Stage(name, Stage::kNotifyAdvance, Stage::kForwardAuto, Stage::kBackNone,
                         Stage::kAdvanceAuto, Stage::kRegressNone, 0);
    };
    // Held until the other side moves the brain on.
    auto idle = [](const char* name) {
        return new Stage(name, Stage::kNotifyEnter, Stage::kForwardAuto, Stage::kBackNone,
                         Stage::kAdvanceNone, Stage::kRegressNone, -1);
    };
    constexpr float kFade = 3.f;
    const uint32_t initiatorID = net->GetPlayerID();
    // Both brains and the start message carry the same initiator and serial, which ties them to
    // one offer.
    const uint16_t serial = voAvBrainCoop::NextInitiatorSerial();
    // The host gets one stage more than the guest, to finish the offer. Each brain names the other
    // avatar, but in a different place: the host's has the guest in the last argument, the guest's
    // has the host in the one before.
    crRef<voAvBrainCoop> hostBrain(
        new voAvBrainCoop({once("BookOffer"), idle("BookOfferIdle"), once("BookOfferFinish")},
                          nullptr, nullptr, voKey(), voAvBrainGeneric::kExitNormal, kFade, kFade,
                          voAvBrainGeneric::kMoveRelative, initiatorID, serial, voKey(), guest),
        crStealRef);
    crRef<voAvBrainCoop> guestBrain(
        new voAvBrainCoop({once("BookAccept"), idle("BookAcceptIdle")}, nullptr, nullptr, voKey(),
                          voAvBrainGeneric::kExitNormal, kFade, kFade,
                          voAvBrainGeneric::kMoveRelative, initiatorID, serial, host, voKey()),
        crStealRef);
    for (voAvBrainCoop* brain : {hostBrain.Get(), guestBrain.Get()}) {
        brain->SetMode(voAvBrainGeneric::kEntering);
        brain->SetType(voAvBrainGeneric::kGeneric);
        brain->SetForward(true);
    }

    // The coordinator names and registers itself and makes the avatar
    // manager a recipient of both brains.
    crRef<voCoopCoordinator> coord(new voCoopCoordinator(host, guest, hostBrain.Get(),
                                                         guestBrain.Get(), "Convergence", 1, 1,
                                                         linkMsg.Get(), true),
                                   crStealRef);
    hostBrain->SetRecipient(replyKey);
    guestBrain->SetRecipient(replyKey);

    auto* start = new voAvCoopMsg(voAvCoopMsg::kStartNew, initiatorID, serial);
    start->SetCoordinator(coord.Get());
    start->SetSender(host);
    // Sent to the other clients as well; unlike in IDispatchMsg, local delivery is not switched
    // off, since the host plays here.
    start->SetBCastFlag(voMessage::kNetPropagate);
    start->SetBCastFlag(voMessage::kNetForce);
    start->Send();
}

// Queues a leave without a join, with its sound on. It does not look at fLinkingEnabled.
void voNetLinkingMgr::LeaveAge() {
    QueueOp(new NlmLeaveAgeOp);
}

// Gives the name the spelling of the matching age file, so "personal" becomes "Personal" when
// Personal.age exists. A name that is not plain, or has no file, comes back unchanged, so the
// result does not prove that the age exists.
ST::string voNetLinkingMgr::GetProperAgeName(const ST::string& ageName) {
    if (!voAgeDescription::IsPlainAgeName(ageName))
        return ageName;
    // In name order, so that the choice among names differing only in case
    // does not depend on the directory.
    std::vector<voFileName> files =
        voFileSystem::ListDir(voFileName(voAgeLoader::GetDataFolder()), "*.age");
    std::sort(files.begin(), files.end(),
              [](const voFileName& a, const voFileName& b) { return a.AsString() < b.AsString(); });
    for (const voFileName& file : files) {
        const ST::string stem = file.GetFileNameNoExt();
        if (stem.size() == ageName.size() && stem.compare_i(ageName) == 0)
            return stem;
    }
    return ageName;
}
