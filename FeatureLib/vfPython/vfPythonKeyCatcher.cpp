#include "vfPython/vfPythonKeyCatcher.h"

#include "vfPython/pyVaultNode.h"
#include "vfPython/pyVaultNodeRef.h"
#include "vfPython/voPythonFileMod.h"
#include "voMessage/voInputEventMsg.h"

// ===========================================================================
// Default key catcher

vfPythonKeyCatcher::vfPythonKeyCatcher(voPythonFileMod* mod) : fMod(mod) {
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->SetDefaultKeyCatcher(this);
}

vfPythonKeyCatcher::~vfPythonKeyCatcher() {
    voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    if (mgr && mgr->GetDefaultKeyCatcher() == this)
        mgr->SetDefaultKeyCatcher(nullptr);
}

void vfPythonKeyCatcher::HandleKeyEvent(voKeyEventMsg* event) {
    if (!fMod || !event || !fMod->HasMethod(voPythonFileMod::kfunc_OnDefaultKeyCaught))
        return;
    // The modifier owns this catcher: a script that ends the modifier ends
    // the catcher too, once this hold goes, the last thing the call does.
    const crRef<voPythonFileMod> hold = fMod->IHold();
    // The character as one character of text; a code that is no character
    // (a surrogate or beyond the last one) gives U+FFFD.
    char32_t ch = event->GetKeyChar();
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        ch = 0xFFFD;
    PyObject* text = PyUnicode_FromOrdinal(static_cast<int>(ch));
    fMod->ICallScriptMethod(voPythonFileMod::kfunc_OnDefaultKeyCaught, text, event->GetKeyDown(),
                            event->GetRepeat(), event->GetShiftKeyDown(), event->GetCtrlKeyDown(),
                            event->GetKeyCode());
}

// ===========================================================================
// Vault callback

PythonVaultCallback::PythonVaultCallback(voPythonFileMod* mod, int functionIdx)
    : fPyFileMod(mod), fFunctionIdx(functionIdx) {
    VaultRegisterCallback(this);
}

PythonVaultCallback::~PythonVaultCallback() {
    VaultUnregisterCallback(this);
}

void PythonVaultCallback::ICallRef(int type, const crRef<RelVaultNode>& parent,
                                   const crRef<RelVaultNode>& child) {
    if (!fPyFileMod || !fPyFileMod->HasMethod(fFunctionIdx))
        return;
    // As in the key catcher: this callback ends with its modifier, at the
    // end of the call at the latest.
    const crRef<voPythonFileMod> hold = fPyFileMod->IHold();
    crRef<RelVaultNode> p = parent;
    crRef<RelVaultNode> c = child;
    PyObject* ref = pyVaultNodeRef::New(p, c);
    fPyFileMod->ICallScriptMethod(fFunctionIdx, type, ref ? Py_BuildValue("(N)", ref) : nullptr);
}

void PythonVaultCallback::AddedChildNode(const crRef<RelVaultNode>& parent,
                                         const crRef<RelVaultNode>& child) {
    ICallRef(kVaultNodeRefAdded, parent, child);
}

void PythonVaultCallback::RemovingChildNode(const crRef<RelVaultNode>& parent,
                                            const crRef<RelVaultNode>& child) {
    ICallRef(kVaultRemovingNodeRef, parent, child);
}

void PythonVaultCallback::ChangedNode(const crRef<RelVaultNode>& node) {
    if (!fPyFileMod || !fPyFileMod->HasMethod(fFunctionIdx))
        return;
    const crRef<voPythonFileMod> hold = fPyFileMod->IHold();
    crRef<RelVaultNode> n = node;
    PyObject* obj = pyVaultNode::New(n);
    fPyFileMod->ICallScriptMethod(fFunctionIdx, static_cast<int>(kVaultNodeSaved),
                                  obj ? Py_BuildValue("(N)", obj) : nullptr);
}
