// pyGUIDialog and the script class vtGUIDialog: a script's handle on one GUI
// dialog, and the rule that wraps a control's key in the script class of its
// kind.
//
// The object holds only the dialog's key (a key reference: it does not keep
// the dialog loaded) and finds the dialog again at every call, so a handle
// made before its dialog loads starts to work once it has loaded, and one
// whose dialog went answers with defaults. A pop-up menu is a dialog too.
// Dialogs compare by unique object id (the integers 1 and 0), refuse
// ordering and have no hash. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class vfGUIDialogMod;

class pyGUIDialog {
public:
    // The control kinds scripts see as plain integers; 0 is no known kind.
    enum {
        kDialog = 1,
        kButton,
        kDraggable,
        kListBox,
        kTextBox,
        kEditBox,
        kUpDownPair,
        kKnob,
        kDragBar,
        kCheckBox,
        kRadioGroup,
        kDynamicText,
        kMultiLineEdit,
        kPopUpMenu,
        kClickMap,
        kProgress,
    };

    // A new vtGUIDialog on a copy of key (empty allowed).
    static PyObject* New(const voKey& key);
    // The pyGUIDialog of a vtGUIDialog or subclass instance; else TypeError
    // "object is not a vtGUIDialog" and null.
    static pyGUIDialog* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // VtWhatGUIControlType, the GUI cursor functions and the dialog
    // functions of the engine module (confirmations, loading and finding
    // dialogs by name or tag).
    static const PyMethodDef* ModuleFunctions();

    // The kind of the key's loaded object; 0 for an empty key, an object
    // not loaded or of no known kind.
    static int WhatControlType(const voKey& key);
    // A new script object of the class of the key's kind, made without its
    // __init__, holding a copy of the key; null (no error set) for an empty
    // key or a kind without a script class.
    static PyObject* ConvertControl(const voKey& key);

    // The dialog behind the key now, or null.
    vfGUIDialogMod* GetDialog() const;
    // The dialog's name, empty without a dialog.
    ST::string GetName() const;
    bool operator==(const pyGUIDialog& other) const;

    voKey fGCkey;
};
