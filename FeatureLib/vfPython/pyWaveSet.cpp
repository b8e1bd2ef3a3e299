#include "vfPython/pyWaveSet.h"

#include "vfPython/pyColor.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voDrawable/voWaveSet7.h"

#include <algorithm>
#include <cstddef>

namespace {

using ptWaveSet = pyGlue::Wrapper<pyWaveSet>;

// The cast is unchecked, so self must already be known to be a vtWaveSet or a subclass instance.
// Python ensures that for the methods and __init__ in the type; ConvertFrom runs CheckOrRaise
// first.
pyWaveSet* IThis(PyObject* self) {
    return reinterpret_cast<ptWaveSet*>(self)->fThis;
}

// The key is assigned only after both checks pass, so a failed second __init__ leaves the earlier
// binding in place. A subclass that never calls this keeps an empty key, and its calls act as if
// the water were not loaded.
int IWaveSetInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // The order matters: keyObj is still null when parsing fails, and the || then skips the key
    // check. The TypeError set below replaces the one the parser raised.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    // Rebinding to another wave set lets go of the key held before.
    IThis(self)->fWaterKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

// A method name as a template argument, so that one function body serves
// every property and still names its own method in its errors.
template <size_t N>
struct Name {
    // Public because a class type used as a template argument may have no private members. N
    // counts the closing null, so "setGeoChop" gives N = 11 and fText can go straight to a %s.
    char fText[N];
    constexpr Name(const char (&text)[N]) { std::copy_n(text, N, fText); }
};

// ---- Float properties: "f|f" ----

template <Name Method, void (voWaveSet7::*Setter)(float, float)>
PyObject* ISetFloat(PyObject* self, PyObject* args) {
    float value = 0.f;
    float secs = 0.f;
    // secs keeps its 0 when the script leaves it out: setGeoChop(2.5) ends in SetGeoChop(2.5f,
    // 0.f).
    if (!PyArg_ParseTuple(args, "f|f", &value, &secs)) {
        PyErr_Format(PyExc_TypeError, "%s expects a float and an optional float", Method.fText);
        return nullptr;
    }
    // Arguments are checked before the lookup, so a wrong call raises TypeError even while the
    // water is unloaded; a correct one then returns None without effect.
    if (voWaveSet7* waveSet = IThis(self)->GetWaveSet())
        (waveSet->*Setter)(value, secs);
    Py_RETURN_NONE;
}

template <float (voWaveSet7::*Getter)() const>
PyObject* IGetFloat(PyObject* self, PyObject*) {
    const voWaveSet7* waveSet = IThis(self)->GetWaveSet();
    return PyFloat_FromDouble(waveSet ? (waveSet->*Getter)() : -1.f);
}

// ---- Vector, point and colour properties: "O|f" ----

template <class T>
struct ValueClass;
// The primary template is only declared, so a property of a type without a specialisation fails to
// compile. From dereferences the converted pointer untested: call it only after Check has accepted
// the object.
template <>
struct ValueClass<crVector3> {
    static constexpr const char* kExpects = "%s expects a vtVector3 and an optional float";
    static bool Check(PyObject* obj) { return pyVector3::Check(obj); }
    static crVector3 From(PyObject* obj) { return pyVector3::ConvertFrom(obj)->fVector; }
    static PyObject* New(const crVector3& value) { return pyVector3::New(value); }
};
template <>
struct ValueClass<crPoint3> {
    static constexpr const char* kExpects = "%s expects a vtPoint3 and an optional float";
    static bool Check(PyObject* obj) { return pyPoint3::Check(obj); }
    static crPoint3 From(PyObject* obj) { return pyPoint3::ConvertFrom(obj)->fPoint; }
    static PyObject* New(const crPoint3& value) { return pyPoint3::New(value); }
};
template <>
struct ValueClass<crColorRGBA> {
    static constexpr const char* kExpects = "%s expects a vtColor and an optional float";
    static bool Check(PyObject* obj) { return pyColor::Check(obj); }
    static crColorRGBA From(PyObject* obj) { return pyColor::ConvertFrom(obj)->fColor; }
    static PyObject* New(const crColorRGBA& value) { return pyColor::New(value); }
};

template <Name Method, class T, void (voWaveSet7::*Setter)(const T&, float)>
PyObject* ISetValue(PyObject* self, PyObject* args) {
    PyObject* valueObj = nullptr;
    float secs = 0.f;
    // ValueClass<T>::Check is reached only once parsing has filled valueObj. It also makes the
    // From call below valid.
    if (!PyArg_ParseTuple(args, "O|f", &valueObj, &secs) || !ValueClass<T>::Check(valueObj)) {
        PyErr_Format(PyExc_TypeError, ValueClass<T>::kExpects, Method.fText);
        return nullptr;
    }
    if (voWaveSet7* waveSet = IThis(self)->GetWaveSet())
        (waveSet->*Setter)(ValueClass<T>::From(valueObj), secs);
    Py_RETURN_NONE;
}

// Unlike the float getter, this gives None when nothing is loaded. The getter returns by value, so
// the script receives a snapshot: changing it leaves the water alone until it is passed to the
// setter.
template <class T, T (voWaveSet7::*Getter)() const>
PyObject* IGetValue(PyObject* self, PyObject*) {
    const voWaveSet7* waveSet = IThis(self)->GetWaveSet();
    if (!waveSet)
        Py_RETURN_NONE;
    return ValueClass<T>::New((waveSet->*Getter)());
}

// ---- Buoys ----

PyObject* IAddBuoy(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "addBuoy expects a vtKey");
        return nullptr;
    }
    // A passive request: the buoy joins when its object loads, and the
    // request neither loads it nor keeps it loaded.
    if (voWaveSet7* waveSet = IThis(self)->GetWaveSet())
        waveSet->AddBuoy(pyKey::ConvertFrom(keyObj)->getKey());
    // None is also the answer when the wave set was not loaded. The request is not kept for later,
    // so the script has to call again once the water is there.
    Py_RETURN_NONE;
}

PyObject* IRemoveBuoy(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "removeBuoy expects a vtKey");
        return nullptr;
    }
    // A vtKey that holds no key names no buoy: the wave set sends nothing.
    if (voWaveSet7* waveSet = IThis(self)->GetWaveSet())
        waveSet->RemoveBuoy(pyKey::ConvertFrom(keyObj)->getKey());
    Py_RETURN_NONE;
}

constexpr const char* kSetterDoc = "Params: s, secs = 0\nSets the attribute to s over secs time";
constexpr const char* kGetterDoc = "Returns the attribute's value";

// The setter and the getter of one property, setter first.
// clang-format off
#define VT_WAVESET_FLOAT(Prop)                                                                  \
    {"set" #Prop, ISetFloat<"set" #Prop, &voWaveSet7::Set##Prop>, METH_VARARGS, kSetterDoc},    \
    {"get" #Prop, IGetFloat<&voWaveSet7::Get##Prop>, METH_NOARGS, kGetterDoc}
// Prop has to match the voWaveSet7 member names exactly: WindDir with crVector3 yields the rows
// setWindDir and getWindDir, bound to SetWindDir and GetWindDir. A missing member or another
// signature stops the build.
#define VT_WAVESET_VALUE(Prop, Type)                                                            \
    {"set" #Prop, ISetValue<"set" #Prop, Type, &voWaveSet7::Set##Prop>, METH_VARARGS,           \
     kSetterDoc},                                                                               \
    {"get" #Prop, IGetValue<Type, &voWaveSet7::Get##Prop>, METH_NOARGS, kGetterDoc}
// clang-format on

PyMethodDef sWaveSetMethods[] = {
    VT_WAVESET_FLOAT(GeoMaxLength),
    VT_WAVESET_FLOAT(GeoMinLength),
    VT_WAVESET_FLOAT(GeoAmpOverLen),
    VT_WAVESET_FLOAT(GeoChop),
    VT_WAVESET_FLOAT(GeoAngleDev),
    VT_WAVESET_FLOAT(TexMaxLength),
    VT_WAVESET_FLOAT(TexMinLength),
    VT_WAVESET_FLOAT(TexAmpOverLen),
    VT_WAVESET_FLOAT(TexChop),
    VT_WAVESET_FLOAT(TexAngleDev),
    VT_WAVESET_FLOAT(RippleScale),
    // The wave set's own (virtual) wind direction, as the water reads it.
    VT_WAVESET_VALUE(WindDir, crVector3),
    VT_WAVESET_FLOAT(SpecularNoise),
    VT_WAVESET_FLOAT(SpecularStart),
    VT_WAVESET_FLOAT(SpecularEnd),
    VT_WAVESET_FLOAT(WaterHeight),
    VT_WAVESET_VALUE(WaterOffset, crVector3),
    VT_WAVESET_FLOAT(OpacOffset),
    VT_WAVESET_FLOAT(ReflOffset),
    VT_WAVESET_FLOAT(WaveOffset),
    VT_WAVESET_VALUE(DepthFalloff, crVector3),
    VT_WAVESET_FLOAT(OpacFalloff),
    VT_WAVESET_FLOAT(ReflFalloff),
    VT_WAVESET_FLOAT(WaveFalloff),
    VT_WAVESET_VALUE(MaxAtten, crVector3),
    VT_WAVESET_VALUE(MinAtten, crVector3),
    VT_WAVESET_VALUE(WaterTint, crColorRGBA),
    VT_WAVESET_FLOAT(WaterOpacity),
    VT_WAVESET_VALUE(SpecularTint, crColorRGBA),
    VT_WAVESET_FLOAT(SpecularMute),
    VT_WAVESET_VALUE(EnvCenter, crPoint3),
    VT_WAVESET_FLOAT(EnvRadius),
    {"addBuoy", IAddBuoy, METH_VARARGS,
     "Type: (soKey: vtKey) -> None\nAdds the specified object as a buoy"},
    {"removeBuoy", IRemoveBuoy, METH_VARARGS,
     "Type: (soKey: vtKey) -> None\nRemoves the specified object as a buoy"},
    {nullptr, nullptr, 0, nullptr},
};

#undef VT_WAVESET_FLOAT
#undef VT_WAVESET_VALUE

// The size, the new and dealloc functions and the cast in IThis all rely on the same
// Wrapper<pyWaveSet> layout and must change together. Python keeps pointers into the method table,
// which therefore has to be static.
pyGlue::ScriptType sWaveSetType({"Vosmar.vtWaveSet", "Params: key\nCreates a new vtWaveSet",
                                 sizeof(ptWaveSet), pyGlue::WrapperNew<pyWaveSet>, IWaveSetInit,
                                 pyGlue::WrapperDealloc<pyWaveSet>, sWaveSetMethods});

} // namespace

bool pyWaveSet::Check(PyObject* obj) {
    return sWaveSetType.Check(obj);
}

pyWaveSet* pyWaveSet::ConvertFrom(PyObject* obj) {
    // On null a Python error is already set, so a caller answering a script call should return its
    // failure value without clearing it.
    return sWaveSetType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyWaveSet::AddVosmarClasses(PyObject* module) {
    sWaveSetType.AddTo(module);
}

voWaveSet7* pyWaveSet::GetWaveSet() const {
    // The key is tested first because an empty one cannot be dereferenced. The result carries no
    // reference: use it within the current call and look it up again next time, since the wave set
    // may unload in between.
    return fWaterKey ? voWaveSet7::ConvertNoRef(fWaterKey->ObjectIsLoaded()) : nullptr;
}
