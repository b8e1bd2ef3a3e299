// pyVaultImageNode and the script class vtVaultImageNode: a picture kept in
// the vault.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 25; the engine-side class adds no state of its
// own. Its methods come with the picture content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultImageNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultImageNode);
};
