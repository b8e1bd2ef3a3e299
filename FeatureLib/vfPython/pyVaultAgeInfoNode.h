// pyVaultAgeInfoNode and the script class vtVaultAgeInfoNode: the age-info
// node that describes one age instance.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 33; the engine-side class adds no state of its
// own. Its methods come with the age content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultAgeInfoNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultAgeInfoNode);
};
