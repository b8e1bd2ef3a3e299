/*
 * Finds well-known nodes by walking the local node table from two roots, the player's node and the
 * current age's node, whose ids come from the comm layer. Each step fills a template node with the
 * fields that must match and asks a parent for a child that fits, to a given depth. The later
 * lookups build on the earlier ones, so an empty reference at one step passes straight through to
 * the result. Nothing is cached between calls.
 */
#include "voVault/voVaultLookups.h"

#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

namespace {

using namespace voVault;

// Depth limit for chronicle entries, which may lie in nested nodes; the other searches here go one
// or two levels down.
constexpr unsigned kChronicleDepth = 255;

// The template carries both type and id, so a node with this id but another type does not match.
// Id 0 stands for no active player or age and ends the lookup before the table is searched.
crRef<RelVaultNode> FindManagerNode(uint32_t nodeType, uint32_t nodeId) {
    if (nodeId == 0)
        return {};
    NetVaultNode templateNode = TypeTemplate(nodeType);
    templateNode.SetNodeId(nodeId);
    return VaultGetNode(templateNode);
}

// The folder type alone is not enough: the player's lists are of different node types (folder,
// age-info list, player-info list), so the caller names both.
crRef<RelVaultNode> PlayerChild(uint32_t nodeType, int32_t folderType) {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    if (!player)
        return {};
    return player->GetChildNode(FolderTemplate(nodeType, folderType), 1);
}

// The age-info template of the matching rule.
NetVaultNode AgeInfoTemplate(const voAgeInfoStruct* info) {
    // Each field set here narrows the match. With none set only the type counts, and any age info
    // fits. A nil instance is left out, since setting it would ask for nodes whose instance is
    // nil.
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    if (info->HasAgeFilename())
        VaultAgeInfoNode(&templateNode).SetAgeFilename(info->GetAgeFilename());
    if (info->HasAgeInstanceGuid() && !info->GetAgeInstanceGuid().IsNull())
        VaultAgeInfoNode(&templateNode).SetAgeInstanceGuid(info->GetAgeInstanceGuid());
    return templateNode;
}

crRef<RelVaultNode> AgeLinkIn(const crRef<RelVaultNode>& folder, const voAgeInfoStruct* info) {
    if (!folder)
        return {};
    // Depth 2 because the folder holds links and each link holds its age info. The search finds
    // the age info first; the loop below then goes back up to its link.
    crRef<RelVaultNode> ageInfo = folder->GetChildNode(AgeInfoTemplate(info), 2);
    if (!ageInfo)
        return {};
    // An age both owned and visitable has one age info under a link in each
    // folder: the link wanted is the one in the folder searched, not whichever
    // age-link parent comes first.
    RelVaultNode::RefList children;
    folder->GetChildNodes(1, &children);
    // With links 11 and 12 in the folder and the age info found below 12, link 11 fails the parent
    // test and 12 is returned. An age info lying directly in the folder has no such link and gives
    // an empty reference.
    for (const crRef<RelVaultNode>& child : children)
        if (child->GetNodeType() == kNodeType_AgeLink && child->IsParentOf(ageInfo->GetNodeId(), 1))
            return child;
    return {};
}

// The player-info list of that kind directly below the current age's info.
crRef<RelVaultNode> CurrentAgePlayerList(int32_t kind) {
    crRef<RelVaultNode> info = VaultGetAgeInfoNode();
    return info ? info->GetChildPlayerInfoListNode(kind, 1) : crRef<RelVaultNode>();
}

// Compares instances only, not file names. Either reference may be empty, which lets callers pass
// lookup results on untested.
bool LinkIsCurrentInstance(const crRef<RelVaultNode>& link, const crRef<RelVaultNode>& current) {
    if (!link || !current)
        return false;
    crRef<RelVaultNode> info = link->GetChildNode(kNodeType_AgeInfo, 1);
    return info && VaultAgeInfoNode(info.Get()).GetAgeInstanceGuid() ==
                       VaultAgeInfoNode(current.Get()).GetAgeInstanceGuid();
}

// The record carries a file name and no instance, so the first owned link with that file is the
// one compared; VaultAmOwnerOfCurrentAge looks at all of them.
bool InMyOwnAge(const char* filename) {
    voAgeInfoStruct info;
    info.SetAgeFilename(filename);
    return LinkIsCurrentInstance(VaultGetOwnedAgeLink(&info), VaultGetAgeInfoNode());
}

} // namespace

crRef<RelVaultNode> VaultGetPlayerNode() {
    return FindManagerNode(kNodeType_VNodeMgrPlayer, NetCommGetPlayer().playerInt);
}

crRef<RelVaultNode> VaultGetAgeNode() {
    return FindManagerNode(kNodeType_VNodeMgrAge, NetCommGetAge().ageVaultId);
}

crRef<RelVaultNode> VaultGetAgeInfoNode() {
    crRef<RelVaultNode> age = VaultGetAgeNode();
    if (!age)
        return {};
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    // The current age's own info node is told apart by its creator id, which must equal the id of
    // the age node.
    templateNode.SetCreatorId(age->GetNodeId());
    return age->GetChildNode(templateNode, 1);
}

crRef<RelVaultNode> VaultGetPlayerInfoNode() {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    if (!player)
        return {};
    return player->GetChildNode(PlayerInfoTemplate(player->GetNodeId()), 1);
}

crRef<RelVaultNode> VaultGetAvatarOutfitFolder() {
    return PlayerChild(kNodeType_Folder, kAvatarOutfitFolder);
}

crRef<RelVaultNode> VaultGetAvatarClosetFolder() {
    return PlayerChild(kNodeType_Folder, kAvatarClosetFolder);
}

crRef<RelVaultNode> VaultGetAgesIOwnFolder() {
    return PlayerChild(kNodeType_AgeInfoList, kAgesIOwnFolder);
}

crRef<RelVaultNode> VaultGetAgesICanVisitFolder() {
    return PlayerChild(kNodeType_AgeInfoList, kAgesICanVisitFolder);
}

crRef<RelVaultNode> VaultGetAgeAgeOwnersFolder() {
    return CurrentAgePlayerList(kAgeOwnersFolder);
}

crRef<RelVaultNode> VaultGetAgeCanVisitFolder() {
    return CurrentAgePlayerList(kCanVisitFolder);
}

crRef<RelVaultNode> VaultGetPlayerInboxFolder() {
    return PlayerChild(kNodeType_Folder, kInboxFolder);
}

crRef<RelVaultNode> VaultGetSystemNode() {
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    return player ? player->GetChildNode(kNodeType_System, 1) : crRef<RelVaultNode>();
}

crRef<RelVaultNode> VaultGetGlobalInbox() {
    crRef<RelVaultNode> system = VaultGetSystemNode();
    if (!system)
        return {};
    return system->GetChildFolderNode(kGlobalInboxFolder, 1);
}

crRef<RelVaultNode> VaultGetOwnedAgeLink(const voAgeInfoStruct* info) {
    return AgeLinkIn(VaultGetAgesIOwnFolder(), info);
}

crRef<RelVaultNode> VaultGetVisitAgeLink(const voAgeInfoStruct* info) {
    return AgeLinkIn(VaultGetAgesICanVisitFolder(), info);
}

bool VaultGetOwnedAgeLink(const voAgeInfoStruct* info, voAgeLinkStruct* link) {
    crRef<RelVaultNode> linkNode = VaultGetOwnedAgeLink(info);
    if (!linkNode)
        return false;
    crRef<RelVaultNode> ageInfo = linkNode->GetChildNode(kNodeType_AgeInfo, 1);
    if (!ageInfo)
        return false;
    // Reached only when both nodes are found, which keeps the record unchanged on every false
    // return.
    VaultAgeInfoNode(ageInfo.Get()).CopyTo(link->GetAgeInfo());
    return true;
}

void VaultAddOwnedAgeSpawnPoint(const voUUID& ageInstId, const voSpawnPointInfo& point) {
    if (point.GetName().empty() || point.GetTitle().empty() || ageInstId.IsNull())
        return;
    voAgeInfoStruct info;
    // Only the instance is set, so the link is found whatever the age's file name is.
    info.SetAgeInstanceGuid(ageInstId);
    if (crRef<RelVaultNode> link = VaultGetOwnedAgeLink(&info))
        VaultAgeLinkNode(link.Get()).AddSpawnPoint(point);
}

crRef<RelVaultNode> VaultFindChronicleEntry(const ST::string& entryName, int32_t entryType) {
    crRef<RelVaultNode> folder = PlayerChild(kNodeType_Folder, kChronicleFolder);
    if (!folder)
        return {};
    NetVaultNode templateNode = TypeTemplate(kNodeType_Chronicle);
    VaultChronicleNode chronicle(&templateNode);
    chronicle.SetEntryName(entryName);
    // Type 0 is a type like any other and narrows the search; only negative values leave it open.
    if (entryType >= 0)
        chronicle.SetEntryType(entryType);
    return folder->GetChildNode(templateNode, kChronicleDepth);
}

bool VaultAmIgnoringPlayer(uint32_t playerId) {
    crRef<RelVaultNode> ignores = PlayerChild(kNodeType_PlayerInfoList, kIgnoreListFolder);
    if (!ignores)
        return false;
    // The listed players are player-info nodes, so the match is on the player id they carry, not
    // on the id of the node itself.
    return static_cast<bool>(ignores->GetChildNode(PlayerInfoTemplate(playerId), 1));
}

bool VaultAmInMyPersonalAge() {
    return InMyOwnAge("Personal");
}

bool VaultAmInMyNeighborhoodAge() {
    return InMyOwnAge("Neighborhood");
}

bool VaultAmOwnerOfCurrentAge() {
    crRef<RelVaultNode> current = VaultGetAgeInfoNode();
    if (!current)
        return false;
    const VaultAgeInfoNode currentInfo(current.Get());
    const ST::string& filename = currentInfo.GetAgeFilename();
    crRef<RelVaultNode> owned = VaultGetAgesIOwnFolder();
    if (!owned)
        return false;
    // Every owned instance of the file counts, not only the first found.
    NetVaultNode templateNode = TypeTemplate(kNodeType_AgeInfo);
    // Without a file name the template asks only for an age info, and the instance alone decides.
    if (!filename.empty())
        VaultAgeInfoNode(&templateNode).SetAgeFilename(filename);
    RelVaultNode::RefList links;
    owned->GetChildNodes(1, &links);
    // With two owned instances A and B of one file and B the current age, the link to A fails the
    // instance test and the loop goes on to B. A lookup that stops at the first match would answer
    // false here.
    for (const crRef<RelVaultNode>& link : links) {
        if (link->GetNodeType() != kNodeType_AgeLink)
            continue;
        crRef<RelVaultNode> info = link->GetChildNode(kNodeType_AgeInfo, 1);
        if (info && info->Matches(templateNode) &&
            VaultAgeInfoNode(info.Get()).GetAgeInstanceGuid() == currentInfo.GetAgeInstanceGuid())
            return true;
    }
    return false;
}
