// The GUI functions of the engine module: the kind of a control's key, the
// GUI cursor's opacity, confirmation dialogs and the dialogs of the GUI
// manager by name or tag id.
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfPython/pyCallback.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voMessage/voConfirmationMsg.h"

#include <utility>
#include <vector>

namespace {

using Callback = voConfirmationMsg::Callback;

// ---- Control kinds and the cursor ----

PyObject* IWhatGUIControlType(PyObject*, PyObject* args) {
    // The parsed object is a borrowed reference, so nothing is released here. A failed parse and a
    // wrong type share one branch, and the caller sees the same TypeError for both.
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtWhatGUIControlType expects a vtKey");
    return PyLong_FromLong(pyGUIDialog::WhatControlType(pyKey::ConvertFrom(keyObj)->getKey()));
}

PyObject* ISetCursorOpacity(float opacity) {
    if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance())
        gui->SetCursorOpacity(opacity);
    Py_RETURN_NONE;
}
PyObject* IGUICursorOff(PyObject*, PyObject*) {
    return ISetCursorOpacity(0.f);
}
PyObject* IGUICursorOn(PyObject*, PyObject*) {
    return ISetCursorOpacity(1.f);
}
PyObject* IGUICursorDimmed(PyObject*, PyObject*) {
    return ISetCursorOpacity(0.4f);
}

// ---- Confirmations ----

// Where the answer goes: a key, a callable or nowhere (None); false for
// anything else.
bool IParseCallback(PyObject* cb, const char* functionName, Callback* out) {
    // None is tested first and stored as the empty alternative of the variant. On a false return
    // the output has not been touched, and no Python error has been set by this function, so the
    // caller must raise its own.
    if (cb == Py_None) {
        *out = std::monostate();
        return true;
    }
    // Keys are tested before callables, so an object that passes as a key is taken as one even if
    // it could also be called.
    if (pyKey::Check(cb)) {
        *out = pyKey::ConvertFrom(cb)->getKey();
        return true;
    }
    if (PyCallable_Check(cb)) {
        // The script callable is wrapped once as a function of a plain integer, then again in a
        // lambda that takes the message's Result. The cast in the inner call is what lets the
        // script receive an int rather than a C++ enum. The wrapper is moved into the lambda
        // because it must outlive this function: the answer comes after the dialog call has
        // returned.
        std::function<void(int32_t)> call = voPython::BuildCallback(functionName, cb);
        *out = std::function<void(voConfirmationMsg::Result)>(
            [call = std::move(call)](voConfirmationMsg::Result result) {
                call(static_cast<int32_t>(result));
            });
        return true;
    }
    return false;
}

// Expects a message made with new. The broadcast flag has to be in place before Send, and the
// pointer is not touched again after it.
void ISendConfirmation(voConfirmationMsg* msg) {
    msg->SetBCastFlag(voMessage::kBCastByType);
    msg->Send();
}

voConfirmationMsg::Type IType(uint32_t value) {
    return static_cast<voConfirmationMsg::Type>(value);
}

constexpr const char* kYesNoError =
    "VtYesNoDialog expects a vtKey or callable, a string or localization path, and an optional "
    "int.";
constexpr const char* kLocalizedError =
    "VtLocalizedYesNoDialog expects a vtKey or callable, a string, optional localization "
    "arguments, and an optional int.";

PyObject* IYesNoDialog(PyObject*, PyObject* args, PyObject* kwargs) {
    static char* kwlist[] = {const_cast<char*>(""), const_cast<char*>(""),
                             const_cast<char*>("dialogType"), nullptr};
    PyObject* cbObj = nullptr;
    ST::string text;
    // Preset because the parser leaves the variable of an omitted optional argument as it was.
    unsigned int type = static_cast<unsigned int>(voConfirmationMsg::Type::YesNo);
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO&|I", kwlist, &cbObj,
                                     PyUnicode_STStringConverter, &text, &type))
        return pyGlue::TypeError(kYesNoError);
    Callback cb;
    if (!IParseCallback(cbObj, "VtYesNoDialog", &cb))
        return pyGlue::TypeError(kYesNoError);
    ISendConfirmation(new voConfirmationMsg(text, IType(type), std::move(cb)));
    Py_RETURN_NONE;
}

// The argument list has no fixed length, so the tuple is read by hand instead of through a format
// string. Position 0 is the callback, position 1 the path, and the rest are localization
// arguments: (cb, path, "Bob", 3) has a count of 4 and yields the strings "Bob" and "3". A dialog
// type can therefore come only by keyword, since a number in third place would be taken as text.
PyObject* ILocalizedYesNoDialog(PyObject*, PyObject* args, PyObject* kwargs) {
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    // This test must come before the GET_ITEM calls below, because that macro does no bounds check
    // of its own.
    if (count < 2)
        return pyGlue::TypeError(kLocalizedError);
    Callback cb;
    if (!IParseCallback(PyTuple_GET_ITEM(args, 0), "VtLocalizedYesNoDialog", &cb))
        return pyGlue::TypeError(kLocalizedError);
    ST::string path;
    // The same converter the format strings use with O&, called directly; a result of 0 means the
    // object could not be converted.
    if (!PyUnicode_STStringConverter(PyTuple_GET_ITEM(args, 1), &path))
        return pyGlue::TypeError(kLocalizedError);
    std::vector<ST::string> strings;
    for (Py_ssize_t i = 2; i < count; ++i) {
        PyObject* arg = PyTuple_GET_ITEM(args, i);
        if (PyUnicode_Check(arg)) {
            strings.push_back(PyUnicode_AsSTString(arg));
            continue;
        }
        // Anything that is not a str goes through its str() form. That call returns a new
        // reference, which the holder releases at the end of each round; it can also run script
        // code that raises, and then that exception is passed on instead of the general TypeError.
        pyObjectRef text(PyObject_Str(arg));
        if (!text)
            return nullptr; // the conversion's own error
        strings.push_back(PyUnicode_AsSTString(text.Get()));
    }
    uint32_t type = static_cast<uint32_t>(voConfirmationMsg::Type::YesNo);
    // The interpreter passes null rather than an empty dict when the call has no keywords, and the
    // default type then stands.
    if (kwargs) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        // PyDict_Next hands out borrowed references and keeps its place in pos, which has to start
        // at 0.
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            if (!PyUnicode_Check(key))
                return pyGlue::TypeError(kLocalizedError);
            if (PyUnicode_CompareWithASCIIString(key, "dialogType") != 0)
                continue; // other keywords are not ours
            // Both branches leave an owned reference here, hence the Py_NewRef for a value that is
            // already an int. Other numbers are converted, so 2.9 becomes 2. A str such as "2"
            // does not count as a number; the holder stays null and the TypeError follows.
            pyObjectRef number;
            if (PyLong_Check(value))
                number.Reset(Py_NewRef(value));
            else if (PyNumber_Check(value))
                number.Reset(PyNumber_Long(value));
            if (!number)
                return pyGlue::TypeError(kLocalizedError);
            // The mask conversion keeps the low bits instead of raising on overflow: -1 becomes
            // 0xFFFFFFFF and 0x100000002 becomes 2 after the cast to 32 bits. Since all ones is
            // also a valid result, only PyErr_Occurred can tell a failure apart.
            const unsigned long bits = PyLong_AsUnsignedLongMask(number.Get());
            if (PyErr_Occurred())
                return pyGlue::TypeError(kLocalizedError);
            type = static_cast<uint32_t>(bits);
        }
    }
    // The strings and the callback are moved into the message, so neither may be used after this
    // statement.
    ISendConfirmation(
        new voLocalizedConfirmationMsg(path, std::move(strings), IType(type), std::move(cb)));
    Py_RETURN_NONE;
}

// ---- Dialogs by name and tag ----

PyObject* ILoadDialog(PyObject*, PyObject* args) {
    // The age name can only be given together with a key, because it follows the key by position;
    // its default is used when a key comes alone. The key pointer stays null only if the argument
    // was left out, which is how the code below tells the two forms of the call apart.
    ST::string name;
    PyObject* keyObj = nullptr;
    ST::string ageName = "GUI";
    if (!PyArg_ParseTuple(args, "O&|OO&", PyUnicode_STStringConverter, &name, &keyObj,
                          PyUnicode_STStringConverter, &ageName) ||
        (keyObj && !pyKey::Check(keyObj)))
        return pyGlue::TypeError("VtLoadDialog expects a string, and optionally a vtKey and second "
                                 "string");
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    if (!gui)
        Py_RETURN_NONE;
    if (keyObj) {
        // With a key, a dialog that is already loaded is not loaded again; only the key it
        // notifies is replaced, and the age name plays no part.
        const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
        if (gui->IsDialogLoaded(name))
            gui->SetDialogToNotify(name, key);
        else
            gui->LoadDialog(name, key, ageName);
    } else if (!gui->IsDialogLoaded(name)) {
        gui->LoadDialog(name);
    }
    Py_RETURN_NONE;
}

// The one str argument of the functions by name; false with the TypeError.
bool IParseName(PyObject* args, ST::string* name, const char* error) {
    // The converter writes straight into the caller's string. On false the TypeError is already
    // set, so callers must return null at once and not raise another.
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, name)) {
        pyGlue::TypeError(error);
        return false;
    }
    return true;
}

PyObject* IUnloadDialog(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseName(args, &name, "VtUnloadDialog expects a string"))
        return nullptr;
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    // Asking first makes unloading an unknown or already unloaded name a quiet no-op.
    if (gui && gui->IsDialogLoaded(name))
        gui->UnloadDialog(name);
    Py_RETURN_NONE;
}

PyObject* IIsDialogLoaded(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseName(args, &name, "VtIsDialogLoaded expects a string"))
        return nullptr;
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    // No manager counts as not loaded, so the answer is False and not an error.
    return PyBool_FromLong(gui && gui->IsDialogLoaded(name));
}

PyObject* IShowDialog(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseName(args, &name, "VtShowDialog expects a string"))
        return nullptr;
    if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance()) {
        // The lookup gives null when there is no such dialog, and a dialog already on screen is
        // left alone, so repeated calls do not show it twice.
        vfGUIDialogMod* dlg = gui->GetDialogFromString(name);
        if (dlg && !dlg->IsVisible())
            gui->ShowDialog(dlg, true);
    }
    Py_RETURN_NONE;
}

PyObject* IHideDialog(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseName(args, &name, "VtHideDialog expects a string"))
        return nullptr;
    if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance())
        gui->HideDialog(name);
    Py_RETURN_NONE;
}

// Unlike the show and hide functions, this one has to hand back an object, so a missing dialog
// raises KeyError instead of passing in silence. A missing manager gives the same KeyError. The
// tag is looked up as 32 unsigned bits, while the error text prints the number as the script wrote
// it.
PyObject* IGetDialogFromTagID(PyObject*, PyObject* args) {
    long tagID = 0;
    if (!PyArg_ParseTuple(args, "l", &tagID))
        return pyGlue::TypeError("VtGetDialogFromTagID expects a long");
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    vfGUIDialogMod* dlg = gui ? gui->GetDialogFromTag(static_cast<uint32_t>(tagID)) : nullptr;
    if (!dlg) {
        PyErr_Format(PyExc_KeyError, "GUIDialog TagID %ld not found", tagID);
        return nullptr;
    }
    return pyGUIDialog::New(dlg->GetKey());
}

PyObject* IGetDialogFromString(PyObject*, PyObject* args) {
    ST::string name;
    if (!IParseName(args, &name, "VtGetDialogFromString expects a string"))
        return nullptr;
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    vfGUIDialogMod* dlg = gui ? gui->GetDialogFromString(name) : nullptr;
    if (!dlg) {
        PyErr_Format(PyExc_KeyError, "GUIDialog %s not found", name.c_str());
        return nullptr;
    }
    // The script object is built from the dialog's key and not from the pointer, which is used
    // only within this call.
    return pyGUIDialog::New(dlg->GetKey());
}

PyObject* IIsGUIModal(PyObject*, PyObject*) {
    vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance();
    return PyBool_FromLong(gui && gui->IsModalBlocking());
}

// The interpreter's function objects point into this table, so it must have static storage. The
// flags have to match each function's signature: the two with METH_KEYWORDS take a third
// parameter, and their casts go through a plain function pointer type because PyCFunction has only
// two. The null entry at the end is what stops a reader of the table.
PyMethodDef sGUIMethods[] = {
    {"VtWhatGUIControlType", IWhatGUIControlType, METH_VARARGS,
     "Params: guiKey\nReturns the control type of the key passed in"},
    {"VtGUICursorOff", IGUICursorOff, METH_NOARGS, "Turns the GUI cursor off"},
    {"VtGUICursorOn", IGUICursorOn, METH_NOARGS, "Turns the GUI cursor on"},
    {"VtGUICursorDimmed", IGUICursorDimmed, METH_NOARGS, "Dimms the GUI cursor"},
    {"VtYesNoDialog", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(IYesNoDialog)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (cb: Union[None, vtKey, Callable], message: str, /, dialogType: int = "
     "VtConfirmationType.YesNo) -> None\nThis will display a confirmation dialog to the user "
     "with the text `message`. This dialog _has_ to be answered by the user, and their answer "
     "will be returned in a Notify message or callback given by `cb`."},
    {"VtLocalizedYesNoDialog",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ILocalizedYesNoDialog)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (cb: Union[None, Callable, vtKey], path: str, *args, dialogType: int = "
     "VtConfirmationType.YesNo) -> None\nThis will display a confirmation dialog to the user "
     "with the localized text `path` with any optional localization `args` applied. This "
     "dialog _has_ to be answered by the user, and their answer will be returned in a Notify "
     "message or callback given by `cb`."},
    {"VtLoadDialog", ILoadDialog, METH_VARARGS,
     "Params: dialogName,selfKey=None,ageName=\"\"\nLoads a GUI dialog by name and optionally "
     "set the Notify proc key\nIf the dialog is already loaded then it won't load it again"},
    {"VtUnloadDialog", IUnloadDialog, METH_VARARGS,
     "Params: dialogName\nThis will unload the GUI dialog by name. If not loaded then nothing "
     "will happen"},
    {"VtIsDialogLoaded", IIsDialogLoaded, METH_VARARGS,
     "Params: dialogName\nTest to see if a GUI dialog is loaded, by name"},
    {"VtShowDialog", IShowDialog, METH_VARARGS,
     "Params: dialogName\nShow a GUI dialog by name (does not load dialog)"},
    {"VtHideDialog", IHideDialog, METH_VARARGS,
     "Params: dialogName\nHide a GUI dialog by name (does not unload dialog)"},
    {"VtGetDialogFromTagID", IGetDialogFromTagID, METH_VARARGS,
     "Params: tagID\nReturns the dialog associated with the tagID"},
    {"VtGetDialogFromString", IGetDialogFromString, METH_VARARGS,
     "Params: dialogName\nGet a vtGUIDialog from its name"},
    {"VtIsGUIModal", IIsGUIModal, METH_NOARGS,
     "Returns true if the GUI is displaying a modal dialog and blocking input"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Gives the address of the first entry without a count; callers walk on until the entry with a
// null name.
const PyMethodDef* pyGUIDialog::ModuleFunctions() {
    return sGUIMethods;
}
