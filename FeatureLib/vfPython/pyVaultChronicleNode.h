// pyVaultChronicleNode and the script class vtVaultChronicleNode: one named
// chronicle entry of a player.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 29; the engine-side class adds no state of its
// own. Its methods come with the chronicle content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultChronicleNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultChronicleNode);
};
