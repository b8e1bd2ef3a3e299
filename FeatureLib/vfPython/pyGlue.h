// The conventions every script class and every call into scripts follow.
//
// pyObjectRef owns one reference to a script object; the text converters
// turn script text into engine text for the argument parser; CallObject
// calls a script callable with engine values; pyEnum makes the integer enum
// classes of the constants modules; pyGlue::ScriptType makes the type object
// of every script class the same way.
//
// Everything here runs on the main thread with the interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

// One owned reference to a script object (or none).
class pyObjectRef {
public:
    pyObjectRef() = default;
    // Takes over a reference the caller owns.
    explicit pyObjectRef(PyObject* owned) : fPyObject(owned) {}
    pyObjectRef(const pyObjectRef& other) : fPyObject(Py_XNewRef(other.fPyObject)) {}
    pyObjectRef(pyObjectRef&& other) noexcept
        : fPyObject(std::exchange(other.fPyObject, nullptr)) {}
    pyObjectRef& operator=(const pyObjectRef& other) {
        if (this != &other)
            Reset(Py_XNewRef(other.fPyObject));
        return *this;
    }
    pyObjectRef& operator=(pyObjectRef&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.fPyObject, nullptr));
        return *this;
    }
    ~pyObjectRef() { Py_XDECREF(fPyObject); }

    // Access
    PyObject* Get() const { return fPyObject; }
    explicit operator bool() const { return fPyObject != nullptr; }

    // Changing what is held; the old reference is released.
    void Reset(PyObject* owned = nullptr) {
        PyObject* old = std::exchange(fPyObject, owned);
        Py_XDECREF(old);
    }
    void SetPyNone() { Reset(Py_NewRef(Py_None)); }
    // Hands the reference to the caller.
    PyObject* Release() { return std::exchange(fPyObject, nullptr); }

private:
    PyObject* fPyObject = nullptr;
};

// Text converters.
// A str gives its UTF-8 text; anything else, or a str that cannot be encoded,
// gives an empty text (the encoding error stays pending).
ST::string PyUnicode_AsSTString(PyObject* obj);
// "O&" converters of the argument parser: 1 and the text stored, or 0.
int PyUnicode_STStringConverter(PyObject* obj, void* str);
int PyUnicode_PlFileNameDecoder(PyObject* obj, void* filename);

namespace voPython {

// One keyword argument of CallObject.
struct KwArg {
    pyObjectRef fName;
    pyObjectRef fValue;
    KwArg(const char* name, pyObjectRef value)
        : fName(PyUnicode_FromString(name)), fValue(std::move(value)) {}
};

// Engine values to script objects, each giving one owned reference.
inline PyObject* ConvertFrom(bool value) {
    return PyBool_FromLong(value ? 1 : 0);
}
inline PyObject* ConvertFrom(float value) {
    return PyFloat_FromDouble(value);
}
inline PyObject* ConvertFrom(double value) {
    return PyFloat_FromDouble(value);
}
inline PyObject* ConvertFrom(const ST::string& value) {
    return PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
}
inline PyObject* ConvertFrom(const char* value) {
    return PyUnicode_FromString(value);
}
// A script object given by pointer: its reference is consumed.
inline PyObject* ConvertFrom(PyObject* value) {
    return value;
}
inline PyObject* ConvertFrom(pyObjectRef&& value) {
    return value.Release();
}
inline PyObject* ConvertFrom(pyObjectRef& value) {
    return value.Release();
}
template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) &&
    (!std::is_same_v<T, bool>)PyObject* ConvertFrom(T value) {
    if constexpr (std::is_enum_v<T>)
        return PyLong_FromLongLong(static_cast<long long>(value));
    else if constexpr (std::is_signed_v<T>)
        return PyLong_FromLongLong(value);
    else
        return PyLong_FromUnsignedLongLong(value);
}

namespace _detail {

// Calls through the vector call with one spare slot before the arguments, so
// a bound method may prepend its object without copying. Releases every
// argument reference and the keyword-name tuple. The result is none when the
// call raised; the error stays pending.
pyObjectRef VectorcallObject(PyObject* callable, std::vector<PyObject*>& args, size_t nPositional,
                             PyObject* kwNames);

// The one out-of-line instance: a borrowed object and one owned reference.
pyObjectRef VectorcallObject(PyObject* callable, PyObject* borrowed, pyObjectRef&& owned);

} // namespace _detail

// Calls a script callable with engine values; KwArg values follow the
// positional ones.
template <typename... Args>
pyObjectRef CallObject(PyObject* callable, Args&&... args) {
    std::vector<PyObject*> slots;
    slots.reserve(sizeof...(Args) + 1);
    slots.push_back(nullptr); // the spare slot
    std::vector<KwArg*> kwArgs;
    auto add = [&](auto&& arg) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(arg)>, KwArg>)
            kwArgs.push_back(const_cast<KwArg*>(&arg));
        else
            slots.push_back(ConvertFrom(std::forward<decltype(arg)>(arg)));
    };
    (add(std::forward<Args>(args)), ...);
    (void)add; // unused when there are no arguments
    const size_t nPositional = slots.size() - 1;
    PyObject* kwNames = nullptr;
    if (!kwArgs.empty()) {
        kwNames = PyTuple_New(static_cast<Py_ssize_t>(kwArgs.size()));
        for (size_t i = 0; i < kwArgs.size(); ++i) {
            if (kwNames)
                PyTuple_SET_ITEM(kwNames, static_cast<Py_ssize_t>(i),
                                 Py_XNewRef(kwArgs[i]->fName.Get()));
            slots.push_back(Py_XNewRef(kwArgs[i]->fValue.Get()));
        }
    }
    return _detail::VectorcallObject(callable, slots, nPositional, kwNames);
}

} // namespace voPython

// Integer enum classes of the constants modules.
class pyEnum {
public:
    struct EnumValue {
        pyObjectRef fName;
        pyObjectRef fValue;
        template <typename T>
        EnumValue(const char* name, T value)
            : fName(PyUnicode_FromString(name)), fValue(voPython::ConvertFrom(value)) {}
    };

    // Adds IntEnum(name, [(member, value), ...]) to the module. A failure
    // leaves the error pending for the module's creation to report.
    static void MakeEnum(PyObject* module, const char* name, std::vector<EnumValue>&& values);
};

namespace pyGlue {

// The type object of one script class, the one way every class of the
// glue makes its type. The description names the type ("Vosmar." and the
// class name), the wrapper's size, the creation, initialisation and release
// functions, the methods and the optional slots; the type is filled from it
// and readied the first time it is asked for (its script base class first),
// with the "default" and "base type" flags, so that scripts may subclass
// every class. A class with a comparison and no hash is unhashable.
// Static type objects live as long as the program: a ScriptType is made
// once, at static initialisation, and never copied.
class ScriptType {
public:
    struct Info {
        const char* fName;
        const char* fDoc;
        Py_ssize_t fBasicSize;
        newfunc fNew;
        initproc fInit;
        destructor fDealloc;
        PyMethodDef* fMethods;
        // Optional slots.
        richcmpfunc fCompare = nullptr;
        PyGetSetDef* fGetSet = nullptr;
        PyNumberMethods* fNumber = nullptr;
        PyMappingMethods* fMapping = nullptr;
        // The script base class, readied; null with its error pending.
        PyTypeObject* (*fBase)() = nullptr;
    };

    constexpr explicit ScriptType(const Info& info) : fInfo(info) {}
    ScriptType(const ScriptType&) = delete;
    ScriptType& operator=(const ScriptType&) = delete;

    // The readied type; null (the error pending) when it or its base cannot
    // be readied.
    PyTypeObject* Get();
    // A new object made by the type's creation alone, without __init__ (a
    // class's New fills it); null when the type cannot be readied or the
    // allocation fails.
    PyObject* NewObject();
    // Whether obj is of the class or of a subclass; raises nothing.
    bool Check(PyObject* obj) const;
    // Check, else TypeError "object is not a <class name>".
    bool CheckOrRaise(PyObject* obj) const;
    // Readies the type and adds it to the module under its class name (the
    // module keeps a reference); false, the error pending, when the type
    // cannot be readied or added.
    bool AddTo(PyObject* module);
    // The type name after the module's name and its dot.
    const char* ClassName() const;
    // Whether type is this class's own type object (not a subclass); asks
    // nothing of the interpreter.
    bool Is(const PyTypeObject* type) const { return type == &fType; }

private:
    Info fInfo;
    PyTypeObject fType{};
    bool fReady = false;
};

// The standard wrapper of a script class: the script object owns one engine
// object, made by the type's allocation and deleted with the script object.
template <class T>
struct Wrapper {
    PyObject_HEAD T* fThis;
};

template <class T>
PyObject* WrapperNew(PyTypeObject* type, PyObject*, PyObject*) {
    auto* self = reinterpret_cast<Wrapper<T>*>(type->tp_alloc(type, 0));
    if (!self)
        return nullptr;
    self->fThis = new T;
    return reinterpret_cast<PyObject*>(self);
}

template <class T>
void WrapperDealloc(PyObject* obj) {
    auto* self = reinterpret_cast<Wrapper<T>*>(obj);
    delete self->fThis;
    Py_TYPE(obj)->tp_free(obj);
}

// The engine-side object of a wrapper, unchecked.
template <class T>
T* WrapperOf(PyObject* obj) {
    return reinterpret_cast<Wrapper<T>*>(obj)->fThis;
}

// The engine-side object of an object of type (or a subclass); else the
// type's TypeError and null.
template <class T>
T* ConvertWrapper(const ScriptType& type, PyObject* obj) {
    return type.CheckOrRaise(obj) ? WrapperOf<T>(obj) : nullptr;
}

// None as a new reference, for an argument or a result.
inline PyObject* NewNone() {
    return Py_NewRef(Py_None);
}
// A method that takes no arguments and always answers None.
inline PyObject* AnswerNone(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

// Raises TypeError with the call's own text, in place of whatever the
// argument parser set, and gives the null result the call returns.
inline PyObject* TypeError(const char* text) {
    PyErr_SetString(PyExc_TypeError, text);
    return nullptr;
}

// The one argument of every class's netForce method, a boolean read as a
// byte; false with the TypeError raised (the shared text unless the class
// has its own).
bool ParseNetForce(PyObject* args, bool* force,
                   const char* error = "netForce requires a boolean argument");

} // namespace pyGlue
