#include "vfPython/pyGUIControl.h"

#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

#include <cstring>
#include <vector>

namespace {

using ptGUIControl = pyGlue::Wrapper<pyGUIControl>;

// Every control type made so far, so that the allocation of a script
// subclass finds the engine-side class of the nearest engine type.
std::vector<pyGUIControlType*>& IRegistry() {
    static std::vector<pyGUIControlType*> registry;
    return registry;
}

pyGUIControlType* IEngineTypeOf(PyTypeObject* type) {
    for (PyTypeObject* t = type; t; t = t->tp_base) {
        for (pyGUIControlType* known : IRegistry()) {
            if (known->Is(t))
                return known;
        }
    }
    return nullptr;
}

PyObject* IControlNew(PyTypeObject* type, PyObject*, PyObject*) {
    pyGUIControlType* engineType = IEngineTypeOf(type);
    if (!engineType) {
        PyErr_SetString(PyExc_TypeError, "not a GUI control type");
        return nullptr;
    }
    auto* self = reinterpret_cast<ptGUIControl*>(type->tp_alloc(type, 0));
    if (!self)
        return nullptr;
    self->fThis = engineType->Make();
    return reinterpret_cast<PyObject*>(self);
}

void IControlDealloc(PyObject* obj) {
    auto* self = reinterpret_cast<ptGUIControl*>(obj);
    delete self->fThis;
    self->fThis = nullptr;
    Py_TYPE(obj)->tp_free(obj);
}

int IControlInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    pyGUIControl::Of(self)->fGCkey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtGUIControl object");
        return nullptr;
    }
    bool equal = false;
    if (pyGUIControl::Check(a) && pyGUIControl::Check(b))
        equal = *pyGUIControl::Of(a) == *pyGUIControl::Of(b);
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// ---- Methods ----

pyGUIControl* IThis(PyObject* self) {
    return pyGUIControl::Of(self);
}
vfGUIControlMod* ICtrl(PyObject* self) {
    return IThis(self)->GetControl();
}

// One boolean argument read as a byte; false with the method's TypeError.
bool IParseFlag(PyObject* args, const char* format, unsigned char* flag, const char* error) {
    if (!PyArg_ParseTuple(args, format, flag)) {
        pyGlue::TypeError(error);
        return false;
    }
    return true;
}

PyObject* IGetKey(PyObject* self, PyObject*) {
    return pyKey::NewCopy(IThis(self)->fGCkey);
}

PyObject* IGetTagID(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return PyLong_FromUnsignedLong(ctrl ? ctrl->GetTagID() : 0);
}

// Enabling also decides whether the GUI manager tests the mouse against it.
void IEnable(PyObject* self, bool enable) {
    vfGUIControlMod* ctrl = ICtrl(self);
    if (!ctrl)
        return;
    ctrl->SetEnabled(enable);
    if (enable)
        ctrl->ClearFlag(vfGUIControlMod::kIntangible);
    else
        ctrl->SetFlag(vfGUIControlMod::kIntangible);
}

PyObject* IEnableMethod(PyObject* self, PyObject* args) {
    unsigned char flag = 1;
    if (!IParseFlag(args, "|b", &flag, "enable expects an optional boolean"))
        return nullptr;
    IEnable(self, flag != 0);
    Py_RETURN_NONE;
}

PyObject* IDisable(PyObject* self, PyObject*) {
    IEnable(self, false);
    Py_RETURN_NONE;
}

PyObject* IIsEnabled(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return PyBool_FromLong(ctrl && ctrl->IsEnabled());
}

PyObject* ISetFocus(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    if (!IParseFlag(args, "b", &state, "setFocus expects a boolean"))
        return nullptr;
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetFocused(state != 0);
    Py_RETURN_NONE;
}

PyObject* IFocus(PyObject* self, PyObject*) {
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetFocused(true);
    Py_RETURN_NONE;
}

PyObject* IUnFocus(PyObject* self, PyObject*) {
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetFocused(false);
    Py_RETURN_NONE;
}

PyObject* IIsFocused(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return PyBool_FromLong(ctrl && ctrl->IsFocused());
}

PyObject* ISetVisible(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    if (!IParseFlag(args, "b", &state, "setVisible expects a boolean"))
        return nullptr;
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetVisible(state != 0);
    Py_RETURN_NONE;
}

PyObject* IShow(PyObject* self, PyObject*) {
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetVisible(true);
    Py_RETURN_NONE;
}

PyObject* IHide(PyObject* self, PyObject*) {
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetVisible(false);
    Py_RETURN_NONE;
}

// Registered to take arguments, which it ignores.
PyObject* IIsVisible(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return PyBool_FromLong(ctrl && ctrl->IsVisible());
}

PyObject* IIsInteresting(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return PyBool_FromLong(ctrl && ctrl->IsInteresting());
}

PyObject* ISetNotifyOnInteresting(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    if (!IParseFlag(args, "b", &state, "setNotifyOnInteresting expects a boolean"))
        return nullptr;
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetNotifyOnInteresting(state != 0);
    Py_RETURN_NONE;
}

PyObject* IRefresh(PyObject* self, PyObject*) {
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->Refresh();
    Py_RETURN_NONE;
}

PyObject* ISetObjectCenter(PyObject* self, PyObject* args) {
    PyObject* pointObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &pointObj) || !pyPoint3::Check(pointObj))
        return pyGlue::TypeError("setObjectCenter expects a vtPoint3");
    const crPoint3 point = pyPoint3::ConvertFrom(pointObj)->fPoint;
    if (vfGUIControlMod* ctrl = ICtrl(self))
        ctrl->SetObjectCenter(point.fX, point.fY);
    Py_RETURN_NONE;
}

PyObject* IGetObjectCenter(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    return pyPoint3::New(ctrl ? ctrl->GetObjectCenter() : crPoint3(0.f, 0.f, 0.f));
}

PyObject* IGetOwnerDialog(PyObject* self, PyObject*) {
    vfGUIControlMod* ctrl = ICtrl(self);
    vfGUIDialogMod* dlg = ctrl ? ctrl->GetOwnerDlg() : nullptr;
    if (!dlg) {
        PyErr_SetString(PyExc_NameError, "No owner GUIDialog could be found for this control...?");
        return nullptr;
    }
    return pyGUIDialog::New(dlg->GetKey());
}

template <crColorRGBA vfGUIColorScheme::*Color>
PyObject* IGetColor(PyObject* self, PyObject*) {
    vfGUIColorScheme* scheme = IThis(self)->GetColorScheme();
    if (!scheme)
        Py_RETURN_NONE;
    return pyColor::New(scheme->*Color);
}

template <crColorRGBA vfGUIColorScheme::*Color>
PyObject* ISetColor(PyObject* self, PyObject* args, const char* error) {
    float values[4] = {0.f, 0.f, 0.f, 0.f};
    if (!PyArg_ParseTuple(args, "ffff", &values[0], &values[1], &values[2], &values[3]))
        return pyGlue::TypeError(error);
    if (vfGUIColorScheme* scheme = IThis(self)->GetColorScheme())
        pyGUIStoreColorComponents(scheme->*Color, values);
    Py_RETURN_NONE;
}
PyObject* ISetForeColor(PyObject* self, PyObject* args) {
    return ISetColor<&vfGUIColorScheme::fForeColor>(self, args, "setForeColor expects four floats");
}
PyObject* ISetSelectColor(PyObject* self, PyObject* args) {
    return ISetColor<&vfGUIColorScheme::fSelForeColor>(self, args,
                                                       "setSelectColor expects four floats");
}
PyObject* ISetBackColor(PyObject* self, PyObject* args) {
    return ISetColor<&vfGUIColorScheme::fBackColor>(self, args, "setBackColor expects four floats");
}
PyObject* ISetBackSelectColor(PyObject* self, PyObject* args) {
    return ISetColor<&vfGUIColorScheme::fSelBackColor>(self, args,
                                                       "setBackSelectColor expects four floats");
}

PyObject* IGetFontSize(PyObject* self, PyObject*) {
    return PyLong_FromUnsignedLong(IThis(self)->GetFontSize());
}

PyObject* ISetFontSize(PyObject* self, PyObject* args) {
    long size = 0;
    if (!PyArg_ParseTuple(args, "l", &size))
        return pyGlue::TypeError("setFontSize expects an unsigned long");
    IThis(self)->SetFontSize(static_cast<uint32_t>(size));
    Py_RETURN_NONE;
}

PyObject* IGetFontFlags(PyObject* self, PyObject*) {
    vfGUIColorScheme* scheme = IThis(self)->GetColorScheme();
    return PyLong_FromLong(scheme ? scheme->fFontFlags : 0);
}

PyObject* ISetFontFlags(PyObject* self, PyObject* args) {
    unsigned char flags = 0;
    if (!IParseFlag(args, "b", &flags, "setFontFlags expects an unsigned 8-bit int"))
        return nullptr;
    vfGUIControlMod* ctrl = ICtrl(self);
    vfGUIColorScheme* scheme = ctrl ? ctrl->GetColorScheme() : nullptr;
    if (scheme) {
        scheme->fFontFlags = flags;
        ctrl->UpdateColorScheme();
    }
    Py_RETURN_NONE;
}

PyMethodDef sControlMethods[] = {
    {"getKey", IGetKey, METH_NOARGS, "Returns the vtKey for this GUI control"},
    {"getTagID", IGetTagID, METH_NOARGS, "Returns the Tag ID for this GUI control"},
    {"enable", IEnableMethod, METH_VARARGS, "Params: flag=1\nEnables this GUI control"},
    {"disable", IDisable, METH_NOARGS, "Disables this GUI control"},
    {"isEnabled", IIsEnabled, METH_NOARGS, "Returns whether this GUI control is enabled"},
    {"setFocus", ISetFocus, METH_VARARGS,
     "Params: state\nSets the state of the focus of this GUI control"},
    {"focus", IFocus, METH_NOARGS, "Gets focus for this GUI control"},
    {"unFocus", IUnFocus, METH_NOARGS, "Releases focus for this GUI control"},
    {"isFocused", IIsFocused, METH_NOARGS, "Returns whether this GUI control has focus"},
    {"setVisible", ISetVisible, METH_VARARGS,
     "Params: state\nSets the state of visibility of this GUI control"},
    {"show", IShow, METH_NOARGS, "Shows this GUI control"},
    {"hide", IHide, METH_NOARGS, "Hides this GUI control"},
    {"isVisible", IIsVisible, METH_VARARGS, "Returns whether this GUI control is visible"},
    {"isInteresting", IIsInteresting, METH_NOARGS,
     "Returns whether this GUI control is interesting at the moment"},
    {"setNotifyOnInteresting", ISetNotifyOnInteresting, METH_VARARGS,
     "Params: state\nSets whether this control should send interesting events or not"},
    {"refresh", IRefresh, METH_NOARGS, "UNKNOWN"},
    {"setObjectCenter", ISetObjectCenter, METH_VARARGS,
     "Params: point\nSets the GUI controls object center to 'point'"},
    {"getObjectCenter", IGetObjectCenter, METH_NOARGS,
     "Returns vtPoint3 of the center of the GUI control object"},
    {"getOwnerDialog", IGetOwnerDialog, METH_NOARGS,
     "Returns a vtGUIDialog of the dialog that owns this GUI control"},
    {"getForeColor", IGetColor<&vfGUIColorScheme::fForeColor>, METH_NOARGS,
     "Returns the foreground color"},
    {"getSelectColor", IGetColor<&vfGUIColorScheme::fSelForeColor>, METH_NOARGS,
     "Returns the selection color"},
    {"getBackColor", IGetColor<&vfGUIColorScheme::fBackColor>, METH_NOARGS,
     "Returns the background color"},
    {"getBackSelectColor", IGetColor<&vfGUIColorScheme::fSelBackColor>, METH_NOARGS,
     "Returns the background selection color"},
    {"getFontSize", IGetFontSize, METH_NOARGS, "Returns the font size"},
    {"getFontFlags", IGetFontFlags, METH_NOARGS, "Returns the current fontflags"},
    {"setForeColor", ISetForeColor, METH_VARARGS, "Params: r,g,b,a\nSets the foreground color"},
    {"setSelectColor", ISetSelectColor, METH_VARARGS, "Params: r,g,b,a\nSets the selection color"},
    {"setBackColor", ISetBackColor, METH_VARARGS, "Params: r,g,b,a\nSets the background color"},
    {"setBackSelectColor", ISetBackSelectColor, METH_VARARGS,
     "Params: r,g,b,a\nSets the selection background color"},
    {"setFontSize", ISetFontSize, METH_VARARGS, "Params: fontSize\nSets the font size"},
    {"setFontFlags", ISetFontFlags, METH_VARARGS, "Params: fontflags\nSets current fontflags"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// ---- The script types ----

pyGUIControlType::pyGUIControlType(const char* name, const char* doc, PyMethodDef* methods,
                                   PyTypeObject* (*base)(), Maker make)
    : pyGlue::ScriptType({name, doc, sizeof(ptGUIControl), IControlNew, IControlInit,
                          IControlDealloc, methods, base ? nullptr : IRichCompare, nullptr, nullptr,
                          nullptr, base}),
      fMake(make) {
    IRegistry().push_back(this);
}

PyObject* pyGUIControlType::New(const voKey& key) {
    PyObject* obj = NewObject();
    if (obj)
        pyGUIControl::Of(obj)->fGCkey = key;
    return obj;
}

// ---- pyGUIControl ----

void pyGUIStoreColorComponents(crColorRGBA& color, const float (&values)[4]) {
    float* parts[4] = {&color.r, &color.g, &color.b, &color.a};
    for (int i = 0; i < 4; ++i) {
        if (values[i] >= 0.f && values[i] <= 1.f)
            *parts[i] = values[i];
    }
}

pyGUIControlType& pyGUIControl::ScriptType() {
    static pyGUIControlType type(
        "Vosmar.vtGUIControl", "Params: controlKey\nBase class for all GUI controls",
        sControlMethods, nullptr, []() -> pyGUIControl* { return new pyGUIControl; });
    return type;
}

PyObject* pyGUIControl::New(const voKey& key) {
    return ScriptType().New(key);
}

bool pyGUIControl::Check(PyObject* obj) {
    return ScriptType().Check(obj);
}

pyGUIControl* pyGUIControl::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtGUIControl");
        return nullptr;
    }
    return Of(obj);
}

pyGUIControl* pyGUIControl::Of(PyObject* obj) {
    return reinterpret_cast<ptGUIControl*>(obj)->fThis;
}

void pyGUIControl::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}

// Each control class has its own registration, so that the module lists the
// classes in its own order, not in the order of their bases.
void pyGUIControlButton::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlCheckBox::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlClickMap::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlDragBar::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlDraggable::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlRadioGroup::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlEditBox::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlTextBox::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlDynamicText::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlValue::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlKnob::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlUpDownPair::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlProgress::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlListBox::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}
void pyGUIControlMultiLineEdit::AddVosmarClasses(PyObject* module) {
    ScriptType().AddTo(module);
}

vfGUIControlMod* pyGUIControl::GetControl() const {
    return Resolve<vfGUIControlMod>();
}

vfGUIColorScheme* pyGUIControl::GetColorScheme() const {
    vfGUIControlMod* ctrl = GetControl();
    return ctrl ? ctrl->GetColorScheme() : nullptr;
}

uint32_t pyGUIControl::GetFontSize() const {
    vfGUIColorScheme* scheme = GetColorScheme();
    return scheme ? scheme->fFontSize : 0;
}

void pyGUIControl::SetFontSize(uint32_t size) {
    if (vfGUIColorScheme* scheme = GetColorScheme())
        scheme->fFontSize = static_cast<uint8_t>(size);
}

bool pyGUIControl::operator==(const pyGUIControl& other) const {
    if (!fGCkey || !other.fGCkey)
        return !fGCkey && !other.fGCkey;
    return fGCkey->GetUoid() == other.fGCkey->GetUoid();
}
