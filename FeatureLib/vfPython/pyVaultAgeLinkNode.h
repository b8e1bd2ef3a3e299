// pyVaultAgeLinkNode and the script class vtVaultAgeLinkNode: the link from a
// player's age list to one age.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 28. The engine-side class keeps the link record
// asAgeLinkStruct last made from the node.
#pragma once

#include "vfPython/pyVaultNode.h"

#include "voNetCommon/voAgeLinkStruct.h"

class pyVaultAgeLinkNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultAgeLinkNode);

    voAgeLinkStruct fAgeLinkStruct; // refreshed by asAgeLinkStruct
};
