/*
 * Lets Python scripts drive a GUI dialog through an object that stores just the dialog's key. The
 * methods here look the dialog up from that key on each call, so when it is not loaded, actions do
 * nothing, plain queries give zero or an empty name, and control look-ups raise KeyError. A
 * control look-up goes from a number to the control, then to its key, and on request through a
 * kind test to the matching script class. That kind test depends on its order, because some engine
 * classes derive from others.
 */
#include "vfPython/pyGUIDialog.h"

#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGUIDialogMethods.h"
#include "vfPython/pyGUIPopUpMenu.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

namespace {

using ptGUIDialog = pyGlue::Wrapper<pyGUIDialog>;

// The cast checks nothing. It holds for the self of this type's own methods; any other object must
// pass the type check first, as the comparison and ConvertFrom do.
pyGUIDialog* IThis(PyObject* self) {
    return reinterpret_cast<ptGUIDialog*>(self)->fThis;
}
// Also the template argument of Common, which is how the shared dialog methods reach the dialog of
// this wrapper. Null when the key is null, its object is not loaded or it is not a dialog, so test
// each result.
vfGUIDialogMod* IDlg(PyObject* self) {
    return IThis(self)->GetDialog();
}
using Common = pyGUIDialogMethods<IDlg>;

// Stores the key without asking whether its dialog is loaded, so a script may create the object
// early and use it later. The key test runs only after a successful parse, since keyObj is still
// null before that. Failure is -1 with an exception set, as Python expects of an initializer.
int IDialogInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    IThis(self)->fGCkey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

// Only == and != are supported; an ordering such as < raises. An object of another type is unequal
// rather than an error.
PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtGUIDialog object");
        return nullptr;
    }
    bool equal = false;
    if (pyGUIDialog::Check(a) && pyGUIDialog::Check(b))
        equal = *IThis(a) == *IThis(b);
    // The result is the int 1 or 0, not a bool. For != on two different dialogs, (op == Py_EQ) is
    // false and equal is false, so they match and the result is 1; for == on the same pair it is
    // 0.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// ---- Methods ----

PyObject* IGetKey(PyObject* self, PyObject*) {
    return pyKey::NewCopy(IThis(self)->fGCkey);
}

// Works without a loaded dialog too: the name is then an empty string, not None.
PyObject* IGetName(PyObject* self, PyObject*) {
    return voPython::ConvertFrom(IThis(self)->GetName());
}

PyObject* IGetNumControls(PyObject* self, PyObject*) {
    vfGUIDialogMod* dlg = IDlg(self);
    return PyLong_FromSize_t(dlg ? dlg->GetNumControls() : 0);
}

// The look-ups take the number as a signed long and use its low 32 bits.
bool IParseNumber(PyObject* args, uint32_t* number, const char* error) {
    // A negative number is accepted and wraps: -1 becomes 4294967295, and that is also the number
    // a KeyError then shows.
    long value = 0;
    if (!PyArg_ParseTuple(args, "l", &value)) {
        // The return value is dropped because this function reports by bool. Callers answer false
        // with a null return, which needs the exception raised here.
        pyGlue::TypeError(error);
        return false;
    }
    *number = static_cast<uint32_t>(value);
    return true;
}

// Always returns null, so a caller can raise and return in one statement. The name is kept in a
// local because c_str() must stay valid while the message is formatted. If the dialog itself is
// not loaded, the name is empty and the message ends after "GUIDialog ".
PyObject* INotFound(PyObject* self, const char* what, uint32_t number) {
    const ST::string name = IThis(self)->GetName();
    PyErr_Format(PyExc_KeyError, "%s %u not found in GUIDialog %s", what, number, name.c_str());
    return nullptr;
}

// A dialog that is not loaded and a look-up that finds nothing both come out as null, so scripts
// get the same KeyError for either.
vfGUIControlMod* IControlAt(PyObject* self, uint32_t index) {
    vfGUIDialogMod* dlg = IDlg(self);
    return dlg ? dlg->GetControl(index) : nullptr;
}
// Searches by the tag ID given to the control, not by its position, so the same number can lead to
// a different control than IControlAt finds.
vfGUIControlMod* IControlTagged(PyObject* self, uint32_t tag) {
    vfGUIDialogMod* dlg = IDlg(self);
    return dlg ? dlg->GetControlFromTag(tag) : nullptr;
}

// A key, or the control wrapped by its kind, of a control found, else the
// look-up's KeyError.
PyObject* IFound(PyObject* self, vfGUIControlMod* ctrl, bool wrap, const char* what,
                 uint32_t number) {
    if (!ctrl)
        return INotFound(self, what, number);
    if (!wrap)
        return pyKey::NewCopy(ctrl->GetKey());
    // Goes through the control's key, so the kind is worked out again from the loaded object.
    PyObject* wrapped = pyGUIDialog::ConvertControl(ctrl->GetKey());
    // ConvertControl can return null without an exception, and Python treats a null result with
    // none set as an internal error. So a control at index 4 whose kind has no script class gives
    // "Index 4 not found". An exception already set is kept, as it tells the real cause.
    if (!wrapped && !PyErr_Occurred())
        return INotFound(self, what, number);
    return wrapped;
}

// The four look-ups differ in two choices: index or tag, and bare key or wrapped control. The word
// passed to IFound serves only the error text.
PyObject* IGetControlFromIndex(PyObject* self, PyObject* args) {
    uint32_t index = 0;
    if (!IParseNumber(args, &index, "getControlFromIndex expects an unsigned long"))
        return nullptr;
    return IFound(self, IControlAt(self, index), false, "Index", index);
}

PyObject* IGetControlModFromIndex(PyObject* self, PyObject* args) {
    uint32_t index = 0;
    if (!IParseNumber(args, &index, "getControlModFromIndex expects an unsigned long"))
        return nullptr;
    return IFound(self, IControlAt(self, index), true, "Index", index);
}

PyObject* IGetControlFromTag(PyObject* self, PyObject* args) {
    uint32_t tag = 0;
    if (!IParseNumber(args, &tag, "getControlFromTag expects an unsigned long"))
        return nullptr;
    return IFound(self, IControlTagged(self, tag), false, "TagID", tag);
}

// The wrapped result may be a dialog or pop-up menu object, not just a control, since
// ConvertControl picks the class from the kind.
PyObject* IGetControlModFromTag(PyObject* self, PyObject* args) {
    uint32_t tag = 0;
    if (!IParseNumber(args, &tag, "getControlModFromTag expects an unsigned long"))
        return nullptr;
    return IFound(self, IControlTagged(self, tag), true, "TagID", tag);
}

// A wrong argument type raises, but a null key, an unloaded object or one that is not a control is
// ignored and leaves the focus where it was. It must not reach SetFocus as null, because that is
// how noFocus clears the focus.
PyObject* ISetFocus(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("setFocus expects a vtKey");
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    vfGUIControlMod* ctrl = key ? vfGUIControlMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    vfGUIDialogMod* dlg = IDlg(self);
    if (dlg && ctrl)
        dlg->SetFocus(ctrl);
    Py_RETURN_NONE;
}

PyObject* INoFocus(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self))
        dlg->SetFocus(nullptr);
    Py_RETURN_NONE;
}

// The refresh follows Show, so the controls are redrawn once the dialog has been shown.
// IShowNoReset makes no such refresh call.
PyObject* IShow(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self)) {
        dlg->Show();
        dlg->RefreshAllControls();
    }
    Py_RETURN_NONE;
}

PyObject* IShowNoReset(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self))
        dlg->ShowNoReset();
    Py_RETURN_NONE;
}

PyObject* IHide(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self))
        dlg->Hide();
    Py_RETURN_NONE;
}

// The size lives in the color scheme, not in the dialog. Without a scheme the result is 0.
PyObject* IGetFontSize(PyObject* self, PyObject*) {
    vfGUIColorScheme* scheme = Common::Scheme(self);
    return PyLong_FromLong(scheme ? scheme->fFontSize : 0);
}

PyObject* ISetFontSize(PyObject* self, PyObject* args) {
    long size = 0;
    if (!PyArg_ParseTuple(args, "l", &size))
        return pyGlue::TypeError("setFontSize expects an unsigned long");
    if (vfGUIColorScheme* scheme = Common::Scheme(self))
        scheme->fFontSize = static_cast<uint8_t>(size);
    Py_RETURN_NONE;
}

PyObject* IUpdateAllBounds(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self))
        dlg->UpdateAllBounds();
    Py_RETURN_NONE;
}

PyObject* IRefreshAllControls(PyObject* self, PyObject*) {
    if (vfGUIDialogMod* dlg = IDlg(self))
        dlg->RefreshAllControls();
    Py_RETURN_NONE;
}

// The Common entries are instantiated with IDlg, so they act on the same dialog as the functions
// above. Each color getter is one template that takes the scheme member to read as its argument.
// The null entry must stay last, as Python reads the table up to it.
PyMethodDef sDialogMethods[] = {
    {"getKey", IGetKey, METH_NOARGS, "Returns this dialog's vtKey"},
    {"getTagID", Common::GetTagID, METH_NOARGS, "Returns this dialog's tag ID"},
    {"enable", Common::Enable, METH_VARARGS, "Params: enableFlag=1\nEnable this dialog"},
    {"disable", Common::Disable, METH_NOARGS, "Disables this dialog"},
    {"isEnabled", Common::IsEnabled, METH_NOARGS, "Is this dialog currently enabled?"},
    {"getName", IGetName, METH_NOARGS, "Returns the dialog's name"},
    {"getVersion", Common::GetVersion, METH_NOARGS, "UNKNOWN"},
    {"getNumControls", IGetNumControls, METH_NOARGS,
     "Returns the number of controls in this dialog"},
    {"getControlFromIndex", IGetControlFromIndex, METH_VARARGS,
     "Params: index\nReturns the vtKey of the control with the specified index (not tag ID!)"},
    {"getControlModFromIndex", IGetControlModFromIndex, METH_VARARGS,
     "Type: (index: int) -> vtGUIControl\nReturns the vtGUIControl with the specified index "
     "(not tag ID!)"},
    {"setFocus", ISetFocus, METH_VARARGS, "Params: ctrlKey\nSets the control that has input focus"},
    {"noFocus", INoFocus, METH_NOARGS, "Makes sure no control has input focus"},
    {"show", IShow, METH_NOARGS, "Shows the dialog"},
    {"showNoReset", IShowNoReset, METH_NOARGS, "Show dialog without resetting clickables"},
    {"hide", IHide, METH_NOARGS, "Hides the dialog"},
    {"getControlFromTag", IGetControlFromTag, METH_VARARGS,
     "Params: tagID\nReturns the vtKey of the control with the specified tag ID"},
    {"getControlModFromTag", IGetControlModFromTag, METH_VARARGS,
     "Type: (tagID: int) -> vtGUIControl\nReturns the vtGUIControl with the specified tag ID"},
    {"getForeColor", Common::GetColor<&vfGUIColorScheme::fForeColor>, METH_NOARGS,
     "Returns the fore color as a vtColor object"},
    {"getSelectColor", Common::GetColor<&vfGUIColorScheme::fSelForeColor>, METH_NOARGS,
     "Returns the select color as a vtColor object"},
    {"getBackColor", Common::GetColor<&vfGUIColorScheme::fBackColor>, METH_NOARGS,
     "Returns the back color as a vtColor object"},
    {"getBackSelectColor", Common::GetColor<&vfGUIColorScheme::fSelBackColor>, METH_NOARGS,
     "Returns the select back color as a vtColor object"},
    {"getFontSize", IGetFontSize, METH_NOARGS, "Returns the font size"},
    {"setForeColor", Common::SetForeColor, METH_VARARGS,
     "Params: red,green,blue,alpha\nSets the fore color, -1 means don't change"},
    {"setSelectColor", Common::SetSelectColor, METH_VARARGS,
     "Params: red,green,blue,alpha\nSets the select color, -1 means don't change"},
    {"setBackColor", Common::SetBackColor, METH_VARARGS,
     "Params: red,green,blue,alpha\nSets the back color, -1 means don't change"},
    {"setBackSelectColor", Common::SetBackSelectColor, METH_VARARGS,
     "Params: red,green,blue,alpha\nSets the select back color, -1 means don't change"},
    {"setFontSize", ISetFontSize, METH_VARARGS, "Params: fontSize\nSets the font size"},
    {"updateAllBounds", IUpdateAllBounds, METH_NOARGS,
     "Tells the dialog to recompute all the bounds for its controls"},
    {"refreshAllControls", IRefreshAllControls, METH_NOARGS,
     "Tells the dialog to redraw all its controls"},
    {nullptr, nullptr, 0, nullptr},
};

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sDialogType({"Vosmar.vtGUIDialog", "Params: dialogKey\nVosmar GUI dialog class",
                                sizeof(ptGUIDialog), pyGlue::WrapperNew<pyGUIDialog>, IDialogInit,
                                pyGlue::WrapperDealloc<pyGUIDialog>, sDialogMethods, IRichCompare});

// The script class of each kind; kinds without one (no known kind, and the
// draggable and drag bar, which the kind test does not name) give null.
pyGUIControlType* IControlTypeOf(int kind) {
    // The address stays valid for the whole run, since each ScriptType returns a function-local
    // static. Dialogs and pop-up menus would also end in the default, but ConvertControl handles
    // them before it asks here. A new kind needs a case here as well as a test in WhatControlType.
    switch (kind) {
    case pyGUIDialog::kButton:
        return &pyGUIControlButton::ScriptType();
    case pyGUIDialog::kTextBox:
        return &pyGUIControlTextBox::ScriptType();
    case pyGUIDialog::kEditBox:
        return &pyGUIControlEditBox::ScriptType();
    case pyGUIDialog::kUpDownPair:
        return &pyGUIControlUpDownPair::ScriptType();
    case pyGUIDialog::kKnob:
        return &pyGUIControlKnob::ScriptType();
    case pyGUIDialog::kCheckBox:
        return &pyGUIControlCheckBox::ScriptType();
    case pyGUIDialog::kRadioGroup:
        return &pyGUIControlRadioGroup::ScriptType();
    case pyGUIDialog::kDynamicText:
        return &pyGUIControlDynamicText::ScriptType();
    case pyGUIDialog::kClickMap:
        return &pyGUIControlClickMap::ScriptType();
    case pyGUIDialog::kProgress:
        return &pyGUIControlProgress::ScriptType();
    case pyGUIDialog::kListBox:
        return &pyGUIControlListBox::ScriptType();
    case pyGUIDialog::kMultiLineEdit:
        return &pyGUIControlMultiLineEdit::ScriptType();
    default:
        return nullptr;
    }
}

} // namespace

// The key is not checked: a null one gives a valid object whose methods find no dialog. If the
// object cannot be created, the null is passed on to the caller.
PyObject* pyGUIDialog::New(const voKey& key) {
    PyObject* obj = sDialogType.NewObject();
    if (obj)
        IThis(obj)->fGCkey = key;
    return obj;
}

bool pyGUIDialog::Check(PyObject* obj) {
    return sDialogType.Check(obj);
}

// Null for an object of another type, so test the result before using it. Check answers the same
// question with a plain bool.
pyGUIDialog* pyGUIDialog::ConvertFrom(PyObject* obj) {
    return sDialogType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyGUIDialog::AddVosmarClasses(PyObject* module) {
    sDialogType.AddTo(module);
}

// Looks at the object behind the key, so the answer can change with loading: the same key gives 0
// while its object is not loaded and, say, kButton afterwards. The caller cannot tell that 0 from
// an unknown kind.
int pyGUIDialog::WhatControlType(const voKey& key) {
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    if (!obj)
        return 0;
    // The first match decides: a pop-up menu is a dialog too, and the knob,
    // the up/down pair and the progress bar are value controls.
    if (vfGUIPopUpMenu::ConvertNoRef(obj))
        return kPopUpMenu;
    // Must stay after the pop-up menu test. With the two swapped, every pop-up menu would be
    // reported as a dialog and wrapped in the wrong script class.
    if (vfGUIDialogMod::ConvertNoRef(obj))
        return kDialog;
    if (vfGUIButtonMod::ConvertNoRef(obj))
        return kButton;
    if (vfGUICheckBoxCtrl::ConvertNoRef(obj))
        return kCheckBox;
    if (vfGUIEditBoxMod::ConvertNoRef(obj))
        return kEditBox;
    if (vfGUIListBoxMod::ConvertNoRef(obj))
        return kListBox;
    if (vfGUIRadioGroupCtrl::ConvertNoRef(obj))
        return kRadioGroup;
    if (vfGUITextBoxMod::ConvertNoRef(obj))
        return kTextBox;
    if (vfGUIValueCtrl::ConvertNoRef(obj)) {
        if (vfGUIKnobCtrl::ConvertNoRef(obj))
            return kKnob;
        if (vfGUIUpDownPairMod::ConvertNoRef(obj))
            return kUpDownPair;
        if (vfGUIProgressCtrl::ConvertNoRef(obj))
            return kProgress;
        // A value control of none of the three kinds ends here, without going through the tests
        // below. It therefore has no script class, although the value base has one of its own.
        return 0;
    }
    if (vfGUIDynDisplayCtrl::ConvertNoRef(obj))
        return kDynamicText;
    if (vfGUIMultiLineEditCtrl::ConvertNoRef(obj))
        return kMultiLineEdit;
    if (vfGUIClickMapCtrl::ConvertNoRef(obj))
        return kClickMap;
    return 0;
}

// Returns a new object, or null. Null comes without an exception for a null key, an unloaded
// object or a kind with no script class, so a caller that returns to Python must raise its own, as
// IFound does.
PyObject* pyGUIDialog::ConvertControl(const voKey& key) {
    if (!key)
        return nullptr;
    const int kind = WhatControlType(key);
    // Dialogs and pop-up menus have script classes outside the control family, so they are built
    // by their own New and never reach the type look-up.
    if (kind == kDialog)
        return New(key);
    if (kind == kPopUpMenu)
        return pyGUIPopUpMenu::New(key);
    pyGUIControlType* type = IControlTypeOf(kind);
    return type ? type->New(key) : nullptr;
}

// Looked up afresh on each call and not stored, so the wrapper holds no pointer that could outlive
// the dialog. Use the result at once instead of keeping it between calls.
vfGUIDialogMod* pyGUIDialog::GetDialog() const {
    return fGCkey ? vfGUIDialogMod::ConvertNoRef(fGCkey->ObjectIsLoaded()) : nullptr;
}

ST::string pyGUIDialog::GetName() const {
    vfGUIDialogMod* dlg = GetDialog();
    return dlg ? dlg->GetName() : ST::string();
}

// Two null keys are equal, and a null key never equals a set one. Otherwise the identifiers are
// compared, not the key pointers, and neither dialog has to be loaded. The null test comes first
// because the last line dereferences both keys.
bool pyGUIDialog::operator==(const pyGUIDialog& other) const {
    if (!fGCkey || !other.fGCkey)
        return !fGCkey && !other.fGCkey;
    return fGCkey->GetUoid() == other.fGCkey->GetUoid();
}
