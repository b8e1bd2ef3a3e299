// The two callback objects through which a script modifier hears of events
// that come without a message.
//
// vfPythonKeyCatcher is the input-interface manager's default key catcher
// while its script's modifier is the last one attached that defines
// OnDefaultKeyCaught: it hands every key that no input layer consumed to that
// method. PythonVaultCallback is registered with the vault for a script that
// defines OnVaultEvent and hands it the links, unlinks and changes of the
// node tree. Both are owned by their script modifier and end with it; both
// are called on the main thread only.
#pragma once

#include "voInputCore/voInputInterfaceMgr.h"
#include "voVault/voVaultClient.h"

class voPythonFileMod;

class vfPythonKeyCatcher : public voDefaultKeyCatcher {
public:
    // Installs itself as the manager's default key catcher, replacing the
    // one installed before (when there is a manager).
    explicit vfPythonKeyCatcher(voPythonFileMod* mod);
    // Clears the manager's default key catcher when it is this one: a
    // catcher installed later by another script keeps its keys.
    ~vfPythonKeyCatcher() override;
    vfPythonKeyCatcher(const vfPythonKeyCatcher&) = delete;
    vfPythonKeyCatcher& operator=(const vfPythonKeyCatcher&) = delete;

    // OnDefaultKeyCaught(character, down, repeat, shift, control, code).
    void HandleKeyEvent(voKeyEventMsg* event) override;

private:
    voPythonFileMod* fMod; // not owned: the modifier owns this catcher
};

class PythonVaultCallback : public VaultCallback {
public:
    // Appends itself to the vault's callback list.
    PythonVaultCallback(voPythonFileMod* mod, int functionIdx);
    // Leaves the vault's callback list.
    ~PythonVaultCallback() override;
    PythonVaultCallback(const PythonVaultCallback&) = delete;
    PythonVaultCallback& operator=(const PythonVaultCallback&) = delete;

    // The event numbers handed to the script (VtVaultCallbackTypes).
    enum VaultCallbackType {
        kVaultConnected = 1,
        kVaultNodeSaved = 2,
        kVaultNodeRefAdded = 3,
        kVaultRemovingNodeRef = 4,
        kVaultNodeRefRemoved = 5,
        kVaultNodeInitialized = 6,
        kVaultOperationFailed = 7,
        kVaultNodeAdded = 8,
        kVaultDisconnected = 9,
    };

    // (3, (vtVaultNodeRef,)), (4, (vtVaultNodeRef,)) and (2, (vtVaultNode,)).
    void AddedChildNode(const crRef<RelVaultNode>& parent,
                        const crRef<RelVaultNode>& child) override;
    void RemovingChildNode(const crRef<RelVaultNode>& parent,
                           const crRef<RelVaultNode>& child) override;
    void ChangedNode(const crRef<RelVaultNode>& node) override;

private:
    void ICallRef(int type, const crRef<RelVaultNode>& parent, const crRef<RelVaultNode>& child);

    voPythonFileMod* fPyFileMod; // not owned: the modifier owns this callback
    int fFunctionIdx;            // the event method to call
};
