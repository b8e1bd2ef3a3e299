/*
 * Registers and unregisters the player's owned and visited ages, and switches ages between public
 * and private. Registration asks the server to initialise the age, downloads its age info, creates
 * a link node and then ties link, info, folder and player list together.
 * VaultRegisterOwnedAgeAndWait does this by pumping until each answer is in; the other forms run
 * as callback chains through VaultInitAge and DownloadThenCreateLink. Results are announced as
 * vault notifications, but a chain that stops before its link node exists only writes a log line.
 */
#include "voVault/voVaultAges.h"

#include "CoreLib/stFormat.h"
#include "inc/vogDispatch.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

namespace {

using namespace voVault;
using voNetCommon::kAgeFilename;
using voNetCommon::kAgeLinkNode;

void Log(const ST::string& line) {
    VaultLog()->AddLine(line);
}

// Only codes above kNetSuccess count as failures. Code that needs plain success compares with
// kNetSuccess instead.
bool Failed(ENetError result) {
    return result > kNetSuccess;
}

// A completion that only writes the line when the request failed.
std::function<void(ENetError)> LogIfFailed(const char* line) {
    // The pointer is captured, not the text, so the line must outlive the request; string literals
    // do.
    return [line](ENetError result) {
        if (Failed(result))
            Log(line);
    };
}

// Takes over the message: it is either sent or released here, and the caller must not touch it
// afterwards.
void Post(voVaultNotifyMsg* msg) {
    // Without a dispatcher (before start-up, after shutdown) nobody could
    // hear it.
    if (!vogDispatch::Dispatch()) {
        msg->UnRef();
        return;
    }
    msg->Send();
}

// The player-info list of that kind directly below the age-info node.
crRef<RelVaultNode> AgeInfoList(uint32_t ageInfoId, int32_t kind) {
    // Looks in the local table only, so the age info must have been downloaded before its lists
    // can be found.
    crRef<RelVaultNode> ageInfo = VaultGetNode(ageInfoId);
    if (!ageInfo)
        return {};
    return ageInfo->GetChildPlayerInfoListNode(kind, 1);
}

void AddSpawnPoint(uint32_t linkId, const voSpawnPointInfo& point) {
    // If the node is no longer held, the spawn point is dropped without a word.
    if (crRef<RelVaultNode> node = VaultGetNode(linkId))
        VaultAgeLinkNode(node.Get()).AddSpawnPoint(point);
}

// The chain after the init reply, shared by the owned and visit forms: the
// age info's download, then the link node's creation. When mayLink is
// given it decides, once the download is in, whether the chain goes on.
void DownloadThenCreateLink(const char* tag, uint32_t ageInfoId, const char* downloadFailed,
                            const char* createFailed,
                            std::function<void(ENetError, uint32_t linkId)> created,
                            std::function<bool()> mayLink = nullptr) {
    // The download comes first because the created callbacks search the age info's owner and
    // visitor lists, which are found only among nodes held locally.
    VaultDownload(
        tag, ageInfoId,
        [downloadFailed, createFailed, created = std::move(created),
         mayLink = std::move(mayLink)](ENetError result) {
            if (Failed(result)) {
                Log(downloadFailed);
                return;
            }
            // A refusal ends the chain before any link node is made. Nothing is logged here, so
            // mayLink has to report its own reason.
            if (mayLink && !mayLink())
                return;
            VaultCreateNode(
                kNodeType_AgeLink,
                [createFailed, created](ENetError createResult, crWeakRef<RelVaultNode> node) {
                    // A reply without a node counts as a failure too, so created always receives
                    // the id of a node that was delivered.
                    if (Failed(createResult) || !node) {
                        Log(createFailed);
                        return;
                    }
                    created(createResult, node->GetNodeId());
                });
        },
        nullptr);
}

ENetError UnregisterAge(const voAgeInfoStruct* info, bool owned) {
    crRef<RelVaultNode> link = owned ? VaultGetOwnedAgeLink(info) : VaultGetVisitAgeLink(info);
    // With no link there is nothing to undo: the result stays success and the message carries link
    // id 0.
    ENetError result = kNetSuccess;
    uint32_t linkId = 0;
    if (link) {
        crRef<RelVaultNode> folder =
            owned ? VaultGetAgesIOwnFolder() : VaultGetAgesICanVisitFolder();
        // The folder is needed as the parent to remove the link from. Without it neither reference
        // is removed, and the posted id stays 0.
        if (!folder) {
            result = kNetErrVaultNodeNotFound;
            if (owned)
                Log("UnregisterOwnedAge: Failed to get player's AgesIOwnFolder");
        } else {
            linkId = link->GetNodeId();
            crRef<RelVaultNode> list;
            // The player is listed under the age's owners for an owned age and under its visitors
            // for a visited one. If the age info is missing, list stays empty and its id becomes
            // 0.
            if (crRef<RelVaultNode> ageInfo = link->GetChildNode(kNodeType_AgeInfo, 1))
                list = ageInfo->GetChildPlayerInfoListNode(
                    owned ? kAgeOwnersFolder : kCanVisitFolder, 1);
            const uint32_t listId = VaultNodeIdOf(list);
            const uint32_t playerInfoId = VaultNodeIdOf(VaultGetPlayerInfoNode());
            // A reference to a node the client does not hold has no id to
            // name: only the references that exist are removed.
            if (listId != 0 && playerInfoId != 0)
                VaultRemoveChildNode(listId, playerInfoId, nullptr);
            // Takes the link out of the player's folder; the link's own reference to the age info
            // is left alone. Neither removal is awaited, so the returned result covers the
            // lookups, not the server's answers.
            VaultRemoveChildNode(folder->GetNodeId(), linkId, nullptr);
        }
    }
    VaultPostNotify(owned ? voVaultNotifyMsg::kUnRegisteredOwnedAge
                          : voVaultNotifyMsg::kUnRegisteredVisitAge,
                    result, kAgeLinkNode, static_cast<int32_t>(linkId));
    return result;
}

} // namespace

// Node ids are unsigned but travel as int32_t, so large ones turn negative: 3000000000 is carried
// as -1294967296. A receiver must cast back to uint32_t to get the id.
void VaultPostNotify(uint16_t type, ENetError result, uint16_t argId, int32_t value) {
    auto* msg = new voVaultNotifyMsg;
    msg->SetType(type);
    msg->SetResultCode(result);
    msg->GetArgs()->AddInt(argId, value);
    Post(msg);
}

void VaultInitAge(const voAgeInfoStruct* info, const voUUID& parentAgeInstId,
                  FVaultInitAgeCallback callback) {
    // Sequence number and language go out as unsigned values; a value of -1 would be sent as
    // 4294967295.
    NetCliAuthVaultInitAge(
        info->GetAgeInstanceGuid(), parentAgeInstId, info->GetAgeFilename(),
        info->GetAgeInstanceName(), info->GetAgeUserDefinedName(), info->GetAgeDescription(),
        static_cast<uint32_t>(info->GetAgeSequenceNumber()),
        static_cast<uint32_t>(info->GetAgeLanguage()),
        [callback = std::move(callback)](ENetError result, uint32_t ageId, uint32_t infoId) {
            // The wrapper lets callers pass an empty callback; calling an empty std::function
            // would throw.
            if (callback)
                callback(result, ageId, infoId);
        });
}

void VaultCreateAgeLink(const voAgeInfoStruct* info, const voUUID& parentAgeInstId,
                        const VaultAgeLinkChainLines& lines, FVaultAgeLinkCreated created) {
    // The reply holds two ids, the age's and its age info's. Only the second is used, as the root
    // of the download and as the child of the new link. The created callback runs only if all
    // three steps succeed; a failure ends the chain with its log line, and the caller is not told.
    VaultInitAge(
        info, parentAgeInstId,
        [lines, created = std::move(created)](ENetError result, uint32_t, uint32_t ageInfoId) {
            if (Failed(result)) {
                Log(lines.initFailed);
                return;
            }
            DownloadThenCreateLink(lines.tag, ageInfoId, lines.downloadFailed, lines.createFailed,
                                   [created, ageInfoId](ENetError made, uint32_t linkId) {
                                       created(made, linkId, ageInfoId);
                                   });
        });
}

bool VaultRegisterOwnedAgeAndWait(const voAgeLinkStruct* link) {
    uint32_t linkId = 0;
    ENetError result = kNetSuccess;
    const voAgeInfoStruct* info = link->GetAgeInfo();

    // Called on the spot so that each early return still reaches the notification at the end.
    [&] {
        crRef<RelVaultNode> folder = VaultGetAgesIOwnFolder();
        if (!folder) {
            Log("RegisterOwnedAge: Failed to get player's AgesIOwnFolder");
            result = kNetErrVaultNodeNotFound;
            return;
        }
        voAgeLinkStruct scratch;
        // Only whether a link exists matters; the scratch record is thrown away. Leaving here
        // reports success with link id 0, since nothing new was made.
        if (VaultGetOwnedAgeLink(info, &scratch))
            return; // owned already

        bool done = false;
        uint32_t ageInfoId = 0;
        // The callbacks write to locals by reference, so this scope must not be left until the
        // answer is in. The wait below sees to that.
        VaultInitAge(info, voUUID(), [&](ENetError r, uint32_t, uint32_t infoId) {
            result = r;
            ageInfoId = infoId;
            done = true;
        });
        VaultWaitPumpingAll(done);
        if (Failed(result)) {
            Log(ST::format("RegisterOwnedAge: Failed to init age {}", info->GetAgeFilename()));
            return;
        }

        // Reset before each request, or the next wait would find the flag still set from the step
        // before.
        done = false;
        VaultCreateNode(kNodeType_AgeLink, [&](ENetError r, crWeakRef<RelVaultNode> node) {
            result = r;
            if (r == kNetSuccess && node)
                linkId = node->GetNodeId();
            done = true;
        });
        VaultWaitPumpingAll(done);
        if (Failed(result)) {
            Log("RegisterOwnedAge: Failed create age link node");
            return;
        }

        done = false;
        // Must finish before the owners list is looked up below, as that search sees only nodes
        // held locally.
        VaultDownload(
            "RegisterOwnedAge", ageInfoId,
            [&](ENetError r) {
                result = r;
                done = true;
            },
            nullptr);
        VaultWaitPumpingAll(done);
        if (Failed(result)) {
            Log("RegisterOwnedAge: Failed to download age info vault");
            return;
        }

        const uint32_t ownersId = VaultNodeIdOf(AgeInfoList(ageInfoId, kAgeOwnersFolder));
        const uint32_t playerInfoId = VaultNodeIdOf(VaultGetPlayerInfoNode());
        // Without either node the age would be linked into the bookshelf
        // with nobody recorded as its owner: nothing is linked at all.
        if (ownersId == 0 || playerInfoId == 0) {
            Log(ownersId == 0 ? "RegisterOwnedAge: Failed to find the age's owners list"
                              : "RegisterOwnedAge: Failed to find player's PlayerInfo");
            result = kNetErrVaultNodeNotFound;
            return;
        }

        // Sent together, so that their answers are awaited at once.
        bool doneFolder = false, doneInfo = false, doneOwners = false;
        ENetError resultFolder = kNetSuccess, resultInfo = kNetSuccess, resultOwners = kNetSuccess;
        // Builds a completion that records its result and then raises its flag. Each request has
        // its own pair, so the answers may arrive in any order.
        auto store = [](bool& flag, ENetError& slot) {
            return [&flag, &slot](ENetError r) {
                slot = r;
                flag = true;
            };
        };
        VaultAddChildNode(folder->GetNodeId(), linkId, 0, store(doneFolder, resultFolder));
        VaultAddChildNode(linkId, ageInfoId, 0, store(doneInfo, resultInfo));
        VaultAddChildNode(ownersId, playerInfoId, 0, store(doneOwners, resultOwners));
        // All three must be answered before their flags and slots go out of scope, even when an
        // earlier one has failed.
        VaultWaitPumpingAll(doneFolder);
        VaultWaitPumpingAll(doneInfo);
        VaultWaitPumpingAll(doneOwners);

        // One error is reported, in the order folder, info, owners. If info and owners both fail,
        // the message carries the info error. Links that did succeed are not taken back.
        if (Failed(resultFolder)) {
            Log("RegisterOwnedAge: Failed to add link to player's bookshelf");
            result = resultFolder;
        } else if (Failed(resultInfo)) {
            Log("RegisterOwnedAge: Failed to add info to link");
            result = resultInfo;
        } else if (Failed(resultOwners)) {
            Log("RegisterOwnedAge: Failed to add playerInfo to ageOwners");
            result = resultOwners;
        } else {
            // Written only once all three links stand.
            AddSpawnPoint(linkId, link->SpawnPoint());
            result = kNetSuccess;
        }
    }();

    // Posted on every path, including early failures. The link id is nonzero once the link node
    // was made, even if a later step failed.
    VaultPostNotify(voVaultNotifyMsg::kRegisteredOwnedAge, result, kAgeLinkNode,
                    static_cast<int32_t>(linkId));
    return result == kNetSuccess;
}

void VaultRegisterOwnedAge(const voAgeLinkStruct* link) {
    if (!VaultGetAgesIOwnFolder()) {
        Log("VaultRegisterOwnedAge: Couldn't find the stupid AgesIOwnfolder!");
        return;
    }
    voAgeLinkStruct scratch;
    // An age already owned ends the call with no notification, unlike in the waiting form.
    if (VaultGetOwnedAgeLink(link->GetAgeInfo(), &scratch))
        return;

    // Copied because the chain finishes after this call returns, when the caller's link record may
    // be gone.
    const voSpawnPointInfo spawnPoint = link->SpawnPoint();
    VaultCreateAgeLink(
        link->GetAgeInfo(), voUUID(),
        {"RegisterOwnedAge", "VaultRegisterOwnedAge: Failed to init age (async)",
         "VaultRegisterOwnedAge: Failed to download age vault (async)",
         "VaultRegisterOwnedAge: Failed to create AgeLink (async)"},
        [spawnPoint](ENetError created, uint32_t linkId, uint32_t ageInfoId) {
            AddSpawnPoint(linkId, spawnPoint);
            // Looked up afresh: the tree may have changed while the chain
            // ran. What is gone is skipped.
            if (crRef<RelVaultNode> folder = VaultGetAgesIOwnFolder())
                VaultAddChildNode(
                    folder->GetNodeId(), linkId, 0,
                    LogIfFailed("VaultRegisterOwnedAge: Failed to add age to bookshelf (async)"));
            VaultAddChildNode(linkId, ageInfoId, 0,
                              LogIfFailed("VaultRegisterOwnedAge: Failed to add info to link "
                                          "(async)"));
            crRef<RelVaultNode> owners = AgeInfoList(ageInfoId, kAgeOwnersFolder);
            crRef<RelVaultNode> playerInfo = VaultGetPlayerInfoNode();
            if (owners && playerInfo)
                VaultAddChildNode(owners->GetNodeId(), playerInfo->GetNodeId(), 0,
                                  LogIfFailed("VaultRegisterOwnedAge: Failed to add playerInfo to "
                                              "ageOwners (async)"));
            // Reports the creation of the link node. The links requested above are still
            // unanswered, and their failures reach only the log.
            VaultPostNotify(voVaultNotifyMsg::kRegisteredOwnedAge, created, kAgeLinkNode,
                            static_cast<int32_t>(linkId));
        });
}

bool VaultAgeInfoHasOwner(const RelVaultNode& ageInfo, uint32_t playerId) {
    // Zero means no player; without this test it could match an info node whose player id was
    // never set.
    if (playerId == 0)
        return false;
    crRef<RelVaultNode> owners = ageInfo.GetChildPlayerInfoListNode(kAgeOwnersFolder, 1);
    if (!owners)
        return false;
    // Walks the direct children held locally, so the answer is only as complete as the age's
    // download.
    for (const auto& [id, child] : owners->state->children) {
        RelVaultNode& info = *child.node;
        // The type is tested first because the player id is meaningful only on a player-info node.
        if (info.GetNodeType() == kNodeType_PlayerInfo &&
            VaultPlayerInfoNode(&info).GetPlayerId() == playerId)
            return true;
    }
    return false;
}

void VaultRegisterVisitAge(const voAgeLinkStruct* link) {
    VaultRegisterVisitAgeFrom(link, std::nullopt);
}

// The grantor has three cases: nullopt skips the ownership check, 0 is refused before any request,
// and an id such as 42 must turn up among the age's owners after the download.
void VaultRegisterVisitAgeFrom(const voAgeLinkStruct* link, std::optional<uint32_t> grantorId) {
    // A visit link that already exists ends the call without a notification, and the grantor is
    // not examined.
    if (VaultGetVisitAgeLink(link->GetAgeInfo()))
        return;

    const voSpawnPointInfo spawnPoint = link->SpawnPoint();
    const ST::string ageName = link->GetAgeInfo()->GetAgeFilename();
    // Captures the name by value, since it is also copied into callbacks that run after the link
    // record may be gone.
    const auto refuse = [ageName](uint32_t grantor) {
        Log(ST::format("RegisterVisitAge: a visit to {} granted by player {}, who owns no such "
                       "age, is refused",
                       ageName, grantor));
    };
    // Nobody owns an age: without a grantor nothing needs asking the server.
    if (grantorId && *grantorId == 0) {
        refuse(0);
        return;
    }
    VaultInitAge(link->GetAgeInfo(), voUUID(),
                 [spawnPoint, grantorId, refuse](ENetError result, uint32_t, uint32_t ageInfoId) {
                     if (Failed(result)) {
                         Log("RegisterVisitAge: Failed to init age vault (async)");
                         return;
                     }
                     // Another player's grant counts only when the age's
                     // owners, as its download brought them, hold that player.
                     std::function<bool()> mayLink;
                     if (grantorId)
                         mayLink = [grantor = *grantorId, ageInfoId, refuse] {
                             // Looked up when the check runs, after the download. An age info that
                             // is not held counts as a refusal.
                             crRef<RelVaultNode> ageInfo = VaultGetNode(ageInfoId);
                             if (ageInfo && VaultAgeInfoHasOwner(*ageInfo, grantor))
                                 return true;
                             refuse(grantor);
                             return false;
                         };
                     DownloadThenCreateLink(
                         "RegisterVisitAge", ageInfoId,
                         "RegisterVisitAge: Failed to download age vault (async)",
                         "RegisterVisitAge: Failed to create AgeLink (async)",
                         [spawnPoint, ageInfoId](ENetError created, uint32_t linkId) {
                             crRef<RelVaultNode> playerInfo = VaultGetPlayerInfoNode();
                             crRef<RelVaultNode> visitors = AgeInfoList(ageInfoId, kCanVisitFolder);
                             // Records the player in the age's own visitor list; skipped if either
                             // node is not held.
                             if (playerInfo && visitors)
                                 VaultAddChildNode(visitors->GetNodeId(), playerInfo->GetNodeId(),
                                                   0, nullptr);
                             // The new link gets its age info and its place in the folder together
                             // or not at all. The notification below is posted in both cases.
                             if (crRef<RelVaultNode> folder = VaultGetAgesICanVisitFolder()) {
                                 VaultAddChildNode(linkId, ageInfoId, 0, nullptr);
                                 VaultAddChildNode(folder->GetNodeId(), linkId, 0, nullptr);
                             }
                             AddSpawnPoint(linkId, spawnPoint);
                             VaultPostNotify(voVaultNotifyMsg::kRegisteredVisitAge, created,
                                             kAgeLinkNode, static_cast<int32_t>(linkId));
                         },
                         std::move(mayLink));
                 });
}

bool VaultUnregisterOwnedAge(const voAgeInfoStruct* info) {
    // Also true when the player has no such link, because UnregisterAge treats that as success.
    return UnregisterAge(info, true) == kNetSuccess;
}

void VaultUnregisterVisitAge(const voAgeInfoStruct* info) {
    // The result is dropped here; listeners still get it in the kUnRegisteredVisitAge message.
    UnregisterAge(info, false);
}

bool VaultSetAgePublic(RelVaultNode* ageInfoNode, bool makePublic) {
    // Read once, so that the request, the message's result code and the return value all agree.
    const bool connected = NetCliAuthQueryConnected();
    if (connected)
        NetCliAuthSetAgePublic(ageInfoNode->GetNodeId(), makePublic);
    auto* msg = new voVaultNotifyMsg;
    msg->SetType(makePublic ? voVaultNotifyMsg::kPublicAgeCreated
                            : voVaultNotifyMsg::kPublicAgeRemoved);
    // Success means that the request was handed over while connected, not that the server has
    // agreed. Offline, the message is still posted, with kNetErrRemoteShutdown.
    msg->SetResultCode(connected ? kNetSuccess : kNetErrRemoteShutdown);
    msg->GetArgs()->AddString(kAgeFilename, VaultAgeInfoNode(ageInfoNode).GetAgeFilename());
    Post(msg);
    return connected;
}

bool VaultSetOwnedAgePublic(const voAgeInfoStruct* info, bool makePublic) {
    // True is returned whatever happens, even offline or without an owned link. The real outcome
    // is in the message from VaultSetAgePublic, which is posted only if both the link and its age
    // info are held.
    if (crRef<RelVaultNode> link = VaultGetOwnedAgeLink(info)) {
        if (crRef<RelVaultNode> ageInfo = link->GetChildNode(kNodeType_AgeInfo, 1))
            VaultSetAgePublic(ageInfo.Get(), makePublic);
    }
    return true;
}
