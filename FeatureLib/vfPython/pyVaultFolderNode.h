// pyVaultFolderNode, pyVaultAgeInfoListNode, pyVaultPlayerInfoListNode and
// their script classes: the folders of the vault tree and the two lists,
// of ages and of players.
//
// Classes of the vault node family (pyVaultNode.h); the lists derive from
// the folder, in the engine and in scripts. The folder kind is Int32_1, the
// name String64_1. A player is a member of a player list when the list has a
// direct child player-info node with the player's id; adding and removing
// members go through the vault operations and return before the server
// answers. The engine-side classes add no state of their own.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultFolderNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultFolderNode);
};

class pyVaultAgeInfoListNode : public pyVaultFolderNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultAgeInfoListNode);
};

class pyVaultPlayerInfoListNode : public pyVaultFolderNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultPlayerInfoListNode);

    // The direct child player-info node of that player, or empty.
    crRef<RelVaultNode> GetPlayer(uint32_t playerId) const;
    // Membership by the player-info node's id (UInt32_1 of type 23).
    bool HasPlayer(uint32_t playerId) const { return static_cast<bool>(GetPlayer(playerId)); }
    // Links the player's player-info node below the list: at once when the
    // client holds it, else after the server's search answer; nothing when
    // the player is a member already.
    void AddPlayer(uint32_t playerId);
    void RemovePlayer(uint32_t playerId);
};
