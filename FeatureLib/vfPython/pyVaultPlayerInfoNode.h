// pyVaultPlayerInfoNode and the script class vtVaultPlayerInfoNode: a
// player's public card in the vault (id, name, online state and the age
// instance the player is in), which lists link to.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 23. Its setters change only the client's copy;
// the server keeps these nodes up to date itself. The engine-side class adds
// no state of its own.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultPlayerInfoNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultPlayerInfoNode);
};
