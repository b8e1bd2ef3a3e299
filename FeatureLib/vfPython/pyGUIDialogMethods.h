// pyGUIDialogMethods: the script methods that vtGUIDialog and
// vtGUIPopUpMenu answer alike (a pop-up menu is a dialog): tag id, enabling,
// version and the colour scheme.
//
// `Dialog` gives the dialog behind a script object, null while it has not
// loaded; every method then answers as for no dialog (zero, false or None)
// and changes nothing. The methods take the same arguments and raise the
// same errors for both classes. Main thread only, with the interpreter lock.
#pragma once

#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGlue.h"

template <vfGUIDialogMod* (*Dialog)(PyObject*)>
struct pyGUIDialogMethods {
    // ---- State ----
    static PyObject* GetTagID(PyObject* self, PyObject*) {
        vfGUIDialogMod* dlg = Dialog(self);
        return PyLong_FromUnsignedLong(dlg ? dlg->GetTagID() : 0);
    }
    static PyObject* Enable(PyObject* self, PyObject* args) {
        unsigned char state = 1;
        if (!PyArg_ParseTuple(args, "|b", &state))
            return pyGlue::TypeError("enable expects an optional boolean");
        if (vfGUIDialogMod* dlg = Dialog(self))
            dlg->SetEnabled(state != 0);
        Py_RETURN_NONE;
    }
    static PyObject* Disable(PyObject* self, PyObject*) {
        if (vfGUIDialogMod* dlg = Dialog(self))
            dlg->SetEnabled(false);
        Py_RETURN_NONE;
    }
    static PyObject* IsEnabled(PyObject* self, PyObject*) {
        vfGUIDialogMod* dlg = Dialog(self);
        return PyBool_FromLong(dlg && dlg->IsVisible());
    }
    static PyObject* GetVersion(PyObject* self, PyObject*) {
        vfGUIDialogMod* dlg = Dialog(self);
        return PyLong_FromUnsignedLong(dlg ? dlg->GetVersion() : 0);
    }

    // ---- Colour scheme ----
    static vfGUIColorScheme* Scheme(PyObject* self) {
        vfGUIDialogMod* dlg = Dialog(self);
        return dlg ? dlg->GetColorScheme() : nullptr;
    }
    template <crColorRGBA vfGUIColorScheme::*Color>
    static PyObject* GetColor(PyObject* self, PyObject*) {
        vfGUIColorScheme* scheme = Scheme(self);
        if (!scheme)
            Py_RETURN_NONE;
        return pyColor::New(scheme->*Color);
    }
    static PyObject* SetForeColor(PyObject* self, PyObject* args) {
        return ISetColor<&vfGUIColorScheme::fForeColor>(self, args,
                                                        "setForeColor expects four floats");
    }
    static PyObject* SetSelectColor(PyObject* self, PyObject* args) {
        return ISetColor<&vfGUIColorScheme::fSelForeColor>(self, args,
                                                           "setSelectColor expects four floats");
    }
    static PyObject* SetBackColor(PyObject* self, PyObject* args) {
        return ISetColor<&vfGUIColorScheme::fBackColor>(self, args,
                                                        "setBackColor expects four floats");
    }
    static PyObject* SetBackSelectColor(PyObject* self, PyObject* args) {
        return ISetColor<&vfGUIColorScheme::fSelBackColor>(
            self, args, "setBackSelectColor expects four floats");
    }

private:
    // Four floats; a component of -1 leaves that one as it is.
    template <crColorRGBA vfGUIColorScheme::*Color>
    static PyObject* ISetColor(PyObject* self, PyObject* args, const char* error) {
        float values[4] = {0.f, 0.f, 0.f, 0.f};
        if (!PyArg_ParseTuple(args, "ffff", &values[0], &values[1], &values[2], &values[3]))
            return pyGlue::TypeError(error);
        if (vfGUIColorScheme* scheme = Scheme(self))
            pyGUIStoreColorComponents(scheme->*Color, values);
        Py_RETURN_NONE;
    }
};
