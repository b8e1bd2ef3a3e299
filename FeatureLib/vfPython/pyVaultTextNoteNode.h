// pyVaultTextNoteNode and the script class vtVaultTextNoteNode: a titled text
// note.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 26; the engine-side class adds no state of its
// own. Its methods come with the text content of the vault.
#pragma once

#include "vfPython/pyVaultNode.h"

class pyVaultTextNoteNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultTextNoteNode);
};
