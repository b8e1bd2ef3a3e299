// pyVaultMarkerGameNode and the script class vtVaultMarkerGameNode: a marker
// game and its markers.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 35; the engine-side class adds no state of its
// own. Its methods come with the marker content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultMarkerGameNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultMarkerGameNode);
};
