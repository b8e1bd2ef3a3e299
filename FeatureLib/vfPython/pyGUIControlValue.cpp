// The script classes of the value controls: the value base, knob, up/down
// pair and progress bar. The value methods work on any value control,
// whatever class the script object is; animateToPercent only on a progress
// bar.
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGlue.h"

namespace {

// T is the engine class a method needs, chosen at each call rather than taken from the script
// class. The callers test the result for null, so a setter on a control that does not resolve to T
// does nothing and still returns None.
template <class T>
T* IResolve(PyObject* self) {
    return pyGUIControl::Of(self)->Resolve<T>();
}

// Gives each script class a plain function that its type can hold as a pointer. Engine needs a
// default constructor, and the new object passes to whoever calls the function.
template <class Engine>
pyGUIControl* IMake() {
    return new Engine;
}

// Handed uncalled to the three derived types below, so evaluating their constructor arguments does
// not itself build the value type.
PyTypeObject* IValueBase() {
    return pyGUIControlValue::ScriptType().Get();
}

// The getter is a template argument, so each instantiation is a separate function with the
// signature a method table needs. Without a control the result is 0.0, which a script cannot tell
// from a real zero.
template <float (vfGUIValueCtrl::*Getter)() const>
PyObject* IGet(PyObject* self, PyObject*) {
    auto* ctrl = IResolve<vfGUIValueCtrl>(self);
    return PyFloat_FromDouble(ctrl ? (ctrl->*Getter)() : 0.f);
}

// The "f" format also takes a Python int, so setValue(3) passes 3.0. A bad argument raises even
// when there is no control to set.
PyObject* ISetValue(PyObject* self, PyObject* args) {
    float value = 0.f;
    if (!PyArg_ParseTuple(args, "f", &value))
        return pyGlue::TypeError("setValue expects a float");
    if (auto* ctrl = IResolve<vfGUIValueCtrl>(self))
        ctrl->SetCurrValue(value);
    Py_RETURN_NONE;
}

// Both numbers must parse before the control is looked up, so a call with one argument leaves the
// range untouched.
PyObject* ISetRange(PyObject* self, PyObject* args) {
    float minimum = 0.f;
    float maximum = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &minimum, &maximum))
        return pyGlue::TypeError("setRange expects two floats");
    if (auto* ctrl = IResolve<vfGUIValueCtrl>(self))
        ctrl->SetRange(minimum, maximum);
    Py_RETURN_NONE;
}

PyObject* ISetStep(PyObject* self, PyObject* args) {
    float step = 0.f;
    if (!PyArg_ParseTuple(args, "f", &step))
        return pyGlue::TypeError("setStep expects a float");
    if (auto* ctrl = IResolve<vfGUIValueCtrl>(self))
        ctrl->SetStep(step);
    Py_RETURN_NONE;
}

PyMethodDef sValueMethods[] = {
    {"getValue", IGet<&vfGUIValueCtrl::GetCurrValue>, METH_NOARGS,
     "Returns the current value of the control."},
    {"setValue", ISetValue, METH_VARARGS, "Params: value\nSets the current value of the control."},
    {"getMin", IGet<&vfGUIValueCtrl::GetMin>, METH_NOARGS, "Returns the minimum of the control."},
    {"getMax", IGet<&vfGUIValueCtrl::GetMax>, METH_NOARGS, "Returns the maximum of the control."},
    {"getStep", IGet<&vfGUIValueCtrl::GetStep>, METH_NOARGS,
     "Returns the step increment of the control."},
    {"setRange", ISetRange, METH_VARARGS,
     "Params: minimum,maximum\nSets the minimum and maximum range of the control."},
    {"setStep", ISetStep, METH_VARARGS, "Params: step\nSets the step increment of the control."},
    {nullptr, nullptr, 0, nullptr},
};

// Holds just the end marker: the knob and the up/down pair add nothing to what they inherit
// through IValueBase.
PyMethodDef sNoMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

// Resolves to the progress class instead of the value base, so on another kind of control the call
// has no effect. The number is passed on unscaled.
PyObject* IAnimateToPercent(PyObject* self, PyObject* args) {
    float percent = 0.f;
    if (!PyArg_ParseTuple(args, "f", &percent))
        return pyGlue::TypeError("animateToPercent expects a float");
    if (auto* bar = IResolve<vfGUIProgressCtrl>(self))
        bar->AnimateToPercentage(percent);
    Py_RETURN_NONE;
}

PyMethodDef sProgressMethods[] = {
    {"animateToPercent", IAnimateToPercent, METH_VARARGS,
     "Params: percent\nSets the value of the control and animates to that point."},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// The static is built on the first call and the same object is returned from then on, so other
// files can ask for the type without depending on the order of static initialization.
pyGUIControlType& pyGUIControlValue::ScriptType() {
    static pyGUIControlType type(
        "Vosmar.vtGUIControlValue",
        "Params: ctrlKey\nVosmar GUI Control Value class  - knobs, spinners", sValueMethods,
        []() { return pyGUIControl::ScriptType().Get(); }, IMake<pyGUIControlValue>);
    return type;
}

pyGUIControlType& pyGUIControlKnob::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlKnob",
                                 "Params: ctrlKey\nVosmar GUI control for knob", sNoMethods,
                                 IValueBase, IMake<pyGUIControlKnob>);
    return type;
}

pyGUIControlType& pyGUIControlUpDownPair::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlUpDownPair",
                                 "Params: ctrlKey\nVosmar GUI control for up/down pair", sNoMethods,
                                 IValueBase, IMake<pyGUIControlUpDownPair>);
    return type;
}

pyGUIControlType& pyGUIControlProgress::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlProgress",
                                 "Params: ctrlKey\nVosmar GUI control for progress bar",
                                 sProgressMethods, IValueBase, IMake<pyGUIControlProgress>);
    return type;
}
