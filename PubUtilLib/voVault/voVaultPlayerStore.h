// The player's store for the avatar code: voVaultInterface over the vault
// client's node table and the auth connection.
//
// The folders are the active player's outfit and closet folders as the
// node table holds them; state-record nodes are read from the table,
// created and linked on the server (waiting for the answers) and changed in
// the table, from where the background save sends them. VaultInitialize
// installs it, VaultDestroy removes it.
#pragma once

#include "voVault/voVaultInterface.h"

class VaultPlayerStore : public voVaultInterface {
public:
    uint32_t GetAvatarClosetFolder() override;
    uint32_t GetAvatarOutfitFolder() override;
    std::vector<voVaultSDLNode> GetChildSDLNodes(uint32_t folderId) override;
    uint32_t CreateSDLNodeAndWait(const std::vector<uint8_t>& blob) override;
    bool SetSDLNodeBlob(uint32_t nodeId, const std::vector<uint8_t>& blob) override;
    bool AddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) override;
    uint32_t GetLocalPlayerId() override;
};

void VaultInstallPlayerStore();
// Uninstalls it, unless another store has been installed in its place.
void VaultRemovePlayerStore();
