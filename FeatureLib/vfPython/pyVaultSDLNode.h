// pyVaultSDLNode and the script class vtVaultSDLNode: a state record kept in
// the vault.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 27; the engine-side class adds no state of its
// own. Its record is read afresh from the node at every getStateDataRecord.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultSDLNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultSDLNode);
};
