// pyVaultAgeLinkNode and the script class vtVaultAgeLinkNode: the link from a
// player's age list to one age.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 28; the engine-side class adds no state of its
// own. Its methods come with the age content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultAgeLinkNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultAgeLinkNode);
};
