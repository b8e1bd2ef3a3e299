// pyVault: the player's vault as scripts see it: the script class vtVault,
// which reaches the local player's folders, lists, links, chronicle and
// personal age state in the client's copy of the vault tree at each call
// (the engine side holds no state), and the enumeration classes of the
// module "VosmarVaultConstants", through which scripts name node types,
// standard folder kinds, text note types, vault callback events and vault
// notification types with the vault's own values.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyVault {
public:
    // The kinds of vault events delivered to scripts.
    enum VaultCallbackType {
        kVaultConnected = 1,
        kVaultNodeSaved,
        kVaultNodeRefAdded,
        kVaultRemovingNodeRef,
        kVaultNodeRefRemoved,
        kVaultNodeInitialized,
        kVaultOperationFailed,
        kVaultNodeAdded,
        kVaultDisconnected,
    };

    // Adds VtVaultNodeTypes, VtVaultStandardNodes, VtVaultTextNoteTypes,
    // VtVaultTextNoteSubTypes, VtVaultCallbackTypes and VtVaultNotifyTypes,
    // in that order. A class that cannot be made is left out and the next
    // one is still made; nothing is left pending.
    static void AddVosmarConstantsClasses(PyObject* module);
    // Readies vtVault and adds it.
    static void AddVosmarClasses(PyObject* module);
};
