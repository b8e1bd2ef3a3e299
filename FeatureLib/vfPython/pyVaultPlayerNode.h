// pyVaultPlayerNode and the script class vtVaultPlayerNode: the root node of
// a player's own vault tree, read only.
//
// One class of the vault node family (pyVaultNode.h): an object made by a
// script holds no node and gets one only as the conversion of a plain node
// of node type 2. Its setters accept their argument and change nothing. The
// engine-side class adds no state of its own.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultPlayerNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultPlayerNode);
};
