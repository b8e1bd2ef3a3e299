/*
 * Serves the avatar code by node id, hiding vault node references and network results from it.
 * Questions are answered from the node table, while creating and linking block until the server
 * has answered. A new state record takes two calls: CreateSDLNodeAndWait yields an id, and
 * AddChildNodeAndWait then puts that node under a folder. The single static instance keeps no
 * state of its own.
 */
#include "voVault/voVaultPlayerStore.h"

#include "CoreLib/crStream.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultOps.h"

namespace {

VaultPlayerStore gStore;

} // namespace

uint32_t VaultPlayerStore::GetAvatarClosetFolder() {
    return VaultNodeIdOf(VaultGetAvatarClosetFolder());
}

uint32_t VaultPlayerStore::GetAvatarOutfitFolder() {
    return VaultNodeIdOf(VaultGetAvatarOutfitFolder());
}

// An unknown folder gives an empty list, just as a folder without state records does, so a caller
// cannot tell the two apart.
std::vector<voVaultSDLNode> VaultPlayerStore::GetChildSDLNodes(uint32_t folderId) {
    std::vector<voVaultSDLNode> out;
    crRef<RelVaultNode> folder = VaultGetNode(folderId);
    if (!folder)
        return out;
    RelVaultNode::RefList children;
    folder->GetChildNodes(1, &children);
    for (const crRef<RelVaultNode>& child : children) {
        if (child->GetNodeType() != voVault::kNodeType_SDL)
            continue;
        out.push_back({child->GetNodeId(), VaultSDLNode(child.Get()).GetSDLData()});
    }
    return out;
}

uint32_t VaultPlayerStore::CreateSDLNodeAndWait(const std::vector<uint8_t>& blob) {
    NetVaultNode templateNode = voVault::TypeTemplate(voVault::kNodeType_SDL);
    // The node carries the name of the description its record follows.
    crRAMStream header;
    // The header is parsed from a stream copy of the blob, which must be rewound because writing
    // leaves the position at the end.
    header.Write(static_cast<uint32_t>(blob.size()), blob.data());
    header.Rewind();
    ST::string name;
    int version = 0;
    VaultSDLNode sdl(&templateNode);
    // A blob whose header cannot be read still makes a node, only without a name set here.
    if (voStateDataRecord::ReadStreamHeader(&header, &name, &version))
        sdl.SetSDLName(name);
    sdl.SetSDLData(blob);
    ENetError result = kNetPending;
    crRef<RelVaultNode> node = VaultCreateNodeAndWait(&templateNode, &result);
    return result == kNetSuccess ? VaultNodeIdOf(node) : 0;
}

// True means that the table's node was changed, not that the server has the new blob yet.
bool VaultPlayerStore::SetSDLNodeBlob(uint32_t nodeId, const std::vector<uint8_t>& blob) {
    crRef<RelVaultNode> node = VaultGetNode(nodeId);
    if (!node || node->GetNodeType() != voVault::kNodeType_SDL)
        return false;
    VaultSDLNode(node.Get()).SetSDLData(blob);
    return true;
}

bool VaultPlayerStore::AddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) {
    return VaultAddChildNodeAndWait(parentId, childId, ownerId) == kNetSuccess;
}

uint32_t VaultPlayerStore::GetLocalPlayerId() {
    return NetCommGetPlayer().playerInt;
}

void VaultInstallPlayerStore() {
    voVaultInterface::Set(&gStore);
}

void VaultRemovePlayerStore() {
    if (voVaultInterface::Get() == &gStore)
        voVaultInterface::Set(nullptr);
}
