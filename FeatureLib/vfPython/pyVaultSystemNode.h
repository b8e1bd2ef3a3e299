// pyVaultSystemNode and the script class vtVaultSystemNode: the system node
// below a player.
//
// One class of the vault node family (pyVaultNode.h): an object made by a
// script holds no node; the engine-side class adds no state of its own. Its
// methods come with the system content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultSystemNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultSystemNode);
};
