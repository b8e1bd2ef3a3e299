// The script classes of the simpler controls: button, check box, click map,
// drag bar, draggable and radio group.
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"

namespace {

// The control methods below all reach their control through this: the wrapper yields its
// engine-side object, whose key is looked up afresh and converted to T. Null stands alike for an
// empty key, an unloaded object and an object of another class, so each caller tests the result
// first. Use the pointer within the current call and do not store it, because the key does not
// keep the control loaded.
template <class T>
T* IResolve(PyObject* self) {
    return pyGUIControl::Of(self)->Resolve<T>();
}

// Every instantiation has the plain signature of pyGUIControlType::Maker, so a type can create its
// own engine-side class through a function pointer. The object is returned as a raw new pointer to
// the base, which the virtual destructor of pyGUIControl makes valid to delete through.
template <class Engine>
pyGUIControl* IMake() {
    return new Engine;
}

PyTypeObject* IBase() {
    return pyGUIControl::ScriptType().Get();
}

// ---- Button ----

PyObject* ISetNotifyType(PyObject* self, PyObject* args) {
    long kind = 0;
    if (!PyArg_ParseTuple(args, "l", &kind))
        return pyGlue::TypeError("setNotifyType expects a long");
    if (auto* button = IResolve<vfGUIButtonMod>(self))
        button->SetNotifyType(static_cast<int32_t>(kind));
    Py_RETURN_NONE;
}

PyObject* IGetNotifyType(PyObject* self, PyObject*) {
    auto* button = IResolve<vfGUIButtonMod>(self);
    // With no control the answer is 0, the same number as kNotifyOnUp, so a script cannot tell
    // these two cases apart.
    return PyLong_FromLong(button ? button->GetNotifyType() : 0);
}

PyObject* IIsButtonDown(PyObject* self, PyObject*) {
    auto* button = IResolve<vfGUIButtonMod>(self);
    // The null test has to come first; a missing control then reads as False. Python's True and
    // False equal 1 and 0, which is how the result matches the doc string.
    return PyBool_FromLong(button && button->IsButtonDown());
}

// CPython reads rows up to the one with a null name and keeps pointing into the array afterwards,
// so the last row must stay and the table needs static lifetime. A METH_NOARGS function receives
// null as its second argument, which is why those functions leave it unnamed.
PyMethodDef sButtonMethods[] = {
    {"setNotifyType", ISetNotifyType, METH_VARARGS,
     "Params: kind\nSets this button's notify type. See VtButtonNotifyTypes"},
    {"getNotifyType", IGetNotifyType, METH_NOARGS,
     "Returns this button's notify type. See VtButtonNotifyTypes"},
    {"isButtonDown", IIsButtonDown, METH_NOARGS,
     "Is the button down? Returns 1 for true otherwise returns 0"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Check box ----

PyObject* ISetChecked(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    // The "b" format accepts integers from 0 to 255: True, 1 and 200 parse, while -1 and 256 fail
    // and take the error return. Zero unchecks the box and a nonzero value checks it.
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("setChecked expects a boolean");
    if (auto* box = IResolve<vfGUICheckBoxCtrl>(self))
        box->SetChecked(state != 0);
    Py_RETURN_NONE;
}

PyObject* IIsChecked(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUICheckBoxCtrl>(self);
    return PyBool_FromLong(box && box->IsChecked());
}

PyMethodDef sCheckBoxMethods[] = {
    {"setChecked", ISetChecked, METH_VARARGS,
     "Params: checkedState\nSets this checkbox to the 'checkedState'"},
    {"isChecked", IIsChecked, METH_NOARGS,
     "Is this checkbox checked? Returns 1 for true otherwise returns 0"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Click map ----

template <const crPoint3& (vfGUIClickMapCtrl::*Point)() const>
PyObject* IClickPoint(PyObject* self, PyObject*) {
    // The accessor is a template argument, so each row of the table below gets a function of its
    // own with the signature CPython expects, and the lookup is written once.
    auto* map = IResolve<vfGUIClickMapCtrl>(self);
    // None, rather than a point at the origin, lets a script distinguish a missing control from a
    // real position.
    if (!map)
        Py_RETURN_NONE;
    return pyPoint3::New((map->*Point)());
}

PyMethodDef sClickMapMethods[] = {
    {"getLastMousePoint", IClickPoint<&vfGUIClickMapCtrl::GetLastMousePt>, METH_NOARGS,
     "Returns the last point the mouse was at"},
    {"getLastMouseUpPoint", IClickPoint<&vfGUIClickMapCtrl::GetLastMouseUpPt>, METH_NOARGS,
     "Returns the last point the mouse was released at"},
    {"getLastMouseDragPoint", IClickPoint<&vfGUIClickMapCtrl::GetLastMouseDragPt>, METH_NOARGS,
     "Returns the last point the mouse was dragged to"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Drag bar ----

PyObject* IAnchor(PyObject* self, PyObject*) {
    if (auto* bar = IResolve<vfGUIDragBarCtrl>(self))
        bar->SetAnchored(true);
    Py_RETURN_NONE;
}

PyObject* IUnanchor(PyObject* self, PyObject*) {
    if (auto* bar = IResolve<vfGUIDragBarCtrl>(self))
        bar->SetAnchored(false);
    Py_RETURN_NONE;
}

PyObject* IIsAnchored(PyObject* self, PyObject*) {
    auto* bar = IResolve<vfGUIDragBarCtrl>(self);
    // False means either an unanchored bar or no bar at all.
    return PyBool_FromLong(bar && bar->IsAnchored());
}

PyMethodDef sDragBarMethods[] = {
    {"anchor", IAnchor, METH_NOARGS,
     "Don't allow this dragbar object to be moved by the user.\nDrop anchor!"},
    {"unanchor", IUnanchor, METH_NOARGS,
     "Allow the user to drag this control around the screen.\nRaise anchor."},
    {"isAnchored", IIsAnchored, METH_NOARGS,
     "Is this dragbar control anchored? Returns 1 if true otherwise returns 0"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Draggable ----

PyObject* IStopDragging(PyObject* self, PyObject* args) {
    unsigned char cancel = 0;
    // Parsed before the control is looked up, so a bad argument raises even when the control is
    // not loaded.
    if (!PyArg_ParseTuple(args, "b", &cancel))
        return pyGlue::TypeError("stopDragging expects a boolean");
    if (auto* draggable = IResolve<vfGUIDraggableMod>(self))
        draggable->StopDragging(cancel != 0);
    Py_RETURN_NONE;
}

PyObject* IDragPoint(PyObject* self, PyObject*) {
    auto* draggable = IResolve<vfGUIDraggableMod>(self);
    if (!draggable)
        Py_RETURN_NONE;
    return pyPoint3::New(draggable->GetLastMousePt());
}

PyMethodDef sDraggableMethods[] = {
    {"stopDragging", IStopDragging, METH_VARARGS, "Params: cancelFlag\nUNKNOWN"},
    {"getLastMousePoint", IDragPoint, METH_NOARGS, "Returns the last point we were dragged to"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Radio group ----

PyObject* IGetValue(PyObject* self, PyObject*) {
    auto* group = IResolve<vfGUIRadioGroupCtrl>(self);
    // -1 is also the value setValue accepts for no selection, so an unresolved group looks like
    // one with nothing selected.
    return PyLong_FromLong(group ? group->GetValue() : -1);
}

PyObject* ISetValue(PyObject* self, PyObject* args) {
    long value = 0;
    if (!PyArg_ParseTuple(args, "l", &value))
        return pyGlue::TypeError("setValue expects a long");
    auto* group = IResolve<vfGUIRadioGroupCtrl>(self);
    // Narrowed before the test, so the number checked is exactly the number stored. With three
    // boxes, -1, 0, 1 and 2 are taken, while 3 and -2 leave the selection alone and still return
    // None without an error. The sign test precedes the size_t conversion, which therefore sees no
    // negative number.
    const auto index = static_cast<int32_t>(value);
    // A position that names none of the group's boxes would select nothing
    // while reporting a selection: it is not taken.
    if (group && (index == -1 || (index >= 0 && size_t(index) < group->GetNumControls())))
        group->SetValue(index);
    Py_RETURN_NONE;
}

PyMethodDef sRadioGroupMethods[] = {
    {"getValue", IGetValue, METH_NOARGS, "Returns the current selection of the radio group."},
    {"setValue", ISetValue, METH_VARARGS, "Params: value\nSets the current selection to 'value'"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

pyGUIControlType& pyGUIControlButton::ScriptType() {
    // A function-local static is built on the first call and the same object is returned from then
    // on, so the script type keeps one identity. The method table and the two helper functions are
    // tied to the type here.
    static pyGUIControlType type("Vosmar.vtGUIControlButton",
                                 "Params: ctrlKey\nVosmar GUI Control Button class", sButtonMethods,
                                 IBase, IMake<pyGUIControlButton>);
    return type;
}

void pyGUIControlButton::AddVosmarConstantsClasses(PyObject* module) {
    // These names give scripts the numbers that setNotifyType and getNotifyType exchange with the
    // button, so they must stay in step with the engine's own values.
    pyEnum::MakeEnum(module, "VtButtonNotifyTypes",
                     {{"kNotifyOnUp", 0}, {"kNotifyOnDown", 1}, {"kNotifyOnUpAndDown", 2}});
}

pyGUIControlType& pyGUIControlCheckBox::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlCheckBox",
                                 "Params: ctrlKey\nVosmar GUI Control Checkbox class",
                                 sCheckBoxMethods, IBase, IMake<pyGUIControlCheckBox>);
    return type;
}

pyGUIControlType& pyGUIControlClickMap::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlClickMap",
                                 "Params: ctrlKey\nVosmar GUI control Click Map", sClickMapMethods,
                                 IBase, IMake<pyGUIControlClickMap>);
    return type;
}

pyGUIControlType& pyGUIControlDragBar::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlDragBar",
                                 "Params: ctrlKey\nVosmar GUI Control DragBar class",
                                 sDragBarMethods, IBase, IMake<pyGUIControlDragBar>);
    return type;
}

pyGUIControlType& pyGUIControlDraggable::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlDraggable",
                                 "Params: ctrlKey\nVosmar GUI control for something draggable",
                                 sDraggableMethods, IBase, IMake<pyGUIControlDraggable>);
    return type;
}

// The engine-side class derives from pyGUIControl directly, not from pyGUIControlValue, so
// getValue and setValue come from this file's table and not from the value controls.
pyGUIControlType& pyGUIControlRadioGroup::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlRadioGroup",
                                 "Params: ctrlKey\nVosmar GUI Control Radio Group class",
                                 sRadioGroupMethods, IBase, IMake<pyGUIControlRadioGroup>);
    return type;
}
