// pyVaultNodeRef and the script class vtVaultNodeRef: one parent-child link
// of the vault tree as scripts see it, the two nodes it joins and the player
// who made it.
//
// It holds counted references to both nodes (either may be empty) and only
// reads: nothing in the vault changes through it. Scripts cannot make one;
// the node class and the vault events do. Objects compare and hash by
// identity. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"
#include "voVault/voRelVaultNode.h"

#include <cstdint>

class pyVaultNodeRef {
public:
    // A new vtVaultNodeRef that takes over both references (left empty).
    static PyObject* New(crRef<RelVaultNode>& parent, crRef<RelVaultNode>& child);
    static bool Check(PyObject* obj);
    // The pyVaultNodeRef of such an object; else TypeError "object is not a
    // vtVaultNodeRef" and null.
    static pyVaultNodeRef* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    crRef<RelVaultNode> GetParentNode() const { return fParent; }
    crRef<RelVaultNode> GetChildNode() const { return fChild; }
    // The owner id of the link as the client's node table records it: 0
    // without both nodes or when the table does not hold the child.
    uint32_t GetSaverID() const;

    // Released child first, then parent.
    ~pyVaultNodeRef() {
        fChild = nullptr;
        fParent = nullptr;
    }

    crRef<RelVaultNode> fParent; // may be empty
    crRef<RelVaultNode> fChild;  // may be empty
};
