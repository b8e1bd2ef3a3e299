/*
 * Exposes the engine's points and vectors to scripts as wrapper objects that own their value. A
 * call goes from a method table to a small function, which reaches the engine value through IPoint
 * or IVector and hands back a Python float, None or a new object. Setters, zero and normalize
 * change the object in place, while copy, scale, add, subtract and crossProduct leave it alone and
 * return a new one. The vector type must be readied through IVector3Type, which fills in its
 * operators.
 */
#include "vfPython/pyGeometry3.h"

#include "vfPython/pyGlue.h"

#include <cmath>

namespace {

using ptPoint3 = pyGlue::Wrapper<pyPoint3>;
using ptVector3 = pyGlue::Wrapper<pyVector3>;

// The cast is unchecked: self must be a vtPoint3 or subclass instance. For methods the interpreter
// has checked self; an argument has to pass pyPoint3::Check first.
crPoint3& IPoint(PyObject* self) {
    return reinterpret_cast<ptPoint3*>(self)->fThis->fPoint;
}
crVector3& IVector(PyObject* self) {
    return reinterpret_cast<ptVector3*>(self)->fThis->fVector;
}

// Both constructors take up to three positional numbers; keyword arguments
// are ignored, as scripts have always passed them.
int IInitTriple(crScalarTriple& triple, PyObject* args) {
    // Parsing into locals keeps the triple unchanged when an argument is bad. Missing numbers stay
    // 0, so vtPoint3(1, 2) gives (1, 2, 0), and calling __init__ again without arguments resets an
    // object to zero.
    float x = 0.f, y = 0.f, z = 0.f;
    if (!PyArg_ParseTuple(args, "|fff", &x, &y, &z)) {
        PyErr_SetString(PyExc_TypeError, "init optionally expects three floats");
        return -1;
    }
    triple.Set(x, y, z);
    return 0;
}

// Getters and setters of one coordinate of either class.
template <crScalarTriple& (*Of)(PyObject*), float crScalarTriple::*Component>
PyObject* IGet(PyObject* self, PyObject*) {
    // Widening to Python's double keeps the float's rounding: after setX(0.1), getX returns
    // 0.10000000149011612.
    return PyFloat_FromDouble(Of(self).*Component);
}

// The extra error parameter means this does not fit the method table; ISetX, ISetY and ISetZ wrap
// it with their texts. The coordinate is written only after the parse succeeds.
template <crScalarTriple& (*Of)(PyObject*), float crScalarTriple::*Component>
PyObject* ISet(PyObject* self, PyObject* args, const char* error) {
    float value = 0.f;
    if (!PyArg_ParseTuple(args, "f", &value)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    Of(self).*Component = value;
    Py_RETURN_NONE;
}

// IGet and the setters take a function returning crScalarTriple& as template argument. IPoint
// returns crPoint3&, and function pointers don't convert between the two, so this adapter is
// needed.
crScalarTriple& IPointTriple(PyObject* self) {
    return IPoint(self);
}
crScalarTriple& IVectorTriple(PyObject* self) {
    return IVector(self);
}

template <crScalarTriple& (*Of)(PyObject*)>
PyObject* ISetX(PyObject* self, PyObject* args) {
    return ISet<Of, &crScalarTriple::fX>(self, args, "setX expects a float");
}
template <crScalarTriple& (*Of)(PyObject*)>
PyObject* ISetY(PyObject* self, PyObject* args) {
    return ISet<Of, &crScalarTriple::fY>(self, args, "setY expects a float");
}
template <crScalarTriple& (*Of)(PyObject*)>
PyObject* ISetZ(PyObject* self, PyObject* args) {
    return ISet<Of, &crScalarTriple::fZ>(self, args, "setZ expects a float");
}
template <crScalarTriple& (*Of)(PyObject*)>
PyObject* IZero(PyObject* self, PyObject*) {
    Of(self).Set(0.f, 0.f, 0.f);
    Py_RETURN_NONE;
}

// The one object argument of a method: a vtPoint3 (or vtVector3), else the
// method's TypeError and null.
PyObject* IPointArg(PyObject* args, const char* error) {
    // Borrowed from the args tuple, which holds it for the duration of the call, so callers must
    // not release it. A missing argument fails the parse and the || skips the check.
    PyObject* other = nullptr;
    if (!PyArg_ParseTuple(args, "O", &other) || !pyPoint3::Check(other)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    return other;
}
PyObject* IVectorArg(PyObject* args, const char* error) {
    PyObject* other = nullptr;
    if (!PyArg_ParseTuple(args, "O", &other) || !pyVector3::Check(other)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    return other;
}

// ---- vtPoint3 ----

int IPoint3Init(PyObject* self, PyObject* args, PyObject*) {
    return IInitTriple(IPoint(self), args);
}

// Goes through New, so copying an instance of a script subclass gives a plain vtPoint3.
PyObject* IPointCopy(PyObject* self, PyObject*) {
    return pyPoint3::New(IPoint(self));
}

PyObject* IPointDistance(PyObject* self, PyObject* args) {
    PyObject* other = IPointArg(args, "distance expects a vtPoint3");
    if (!other)
        return nullptr;
    // From (1, 2, 3) to (4, 6, 3) the difference is (-3, -4, 0), its squared magnitude 25 and the
    // result 5. Swapping the points changes just the signs, which squaring removes.
    const float squared = (IPoint(self) - IPoint(other)).MagnitudeSquared();
    return PyFloat_FromDouble(std::sqrt(squared));
}

// Without the square root, the result must be compared with a squared limit: 25 for a range of 5.
PyObject* IPointDistanceSq(PyObject* self, PyObject* args) {
    PyObject* other = IPointArg(args, "distanceSq expects a vtPoint3");
    if (!other)
        return nullptr;
    return PyFloat_FromDouble((IPoint(self) - IPoint(other)).MagnitudeSquared());
}

// The flags must match how each function reads its arguments: METH_NOARGS passes null as the
// second parameter, METH_VARARGS a tuple. The type keeps pointing at this array, so it must live
// as long as the type; the null entry ends it.
PyMethodDef sPoint3Methods[] = {
    {"getX", IGet<IPointTriple, &crScalarTriple::fX>, METH_NOARGS,
     "Returns the 'x' component of the point"},
    {"getY", IGet<IPointTriple, &crScalarTriple::fY>, METH_NOARGS,
     "Returns the 'y' component of the point"},
    {"getZ", IGet<IPointTriple, &crScalarTriple::fZ>, METH_NOARGS,
     "Returns the 'z' component of the point"},
    {"setX", ISetX<IPointTriple>, METH_VARARGS, "Params: x\nSets the 'x' component of the point"},
    {"setY", ISetY<IPointTriple>, METH_VARARGS, "Params: y\nSets the 'y' component of the point"},
    {"setZ", ISetZ<IPointTriple>, METH_VARARGS, "Params: z\nSets the 'z' component of the point"},
    {"zero", IZero<IPointTriple>, METH_NOARGS, "Sets the 'x','y' and the 'z' component to zero"},
    {"copy", IPointCopy, METH_NOARGS, "Returns a copy of the point in another vtPoint3 object"},
    {"distance", IPointDistance, METH_VARARGS,
     "Params: other\nComputes the distance from this point to 'other' point"},
    {"distanceSq", IPointDistanceSq, METH_VARARGS,
     "Params: other\nComputes the distance squared from this point to 'other' point\n- this "
     "function is faster than distance(other)"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sPoint3Type({"Vosmar.vtPoint3", "Params: x=0, y=0, z=0\nVosmar Point class",
                                sizeof(ptPoint3), pyGlue::WrapperNew<pyPoint3>, IPoint3Init,
                                pyGlue::WrapperDealloc<pyPoint3>, sPoint3Methods});

// ---- vtVector3 ----

int IVector3Init(PyObject* self, PyObject* args, PyObject*) {
    return IInitTriple(IVector(self), args);
}

PyObject* IVectorCopy(PyObject* self, PyObject*) {
    return pyVector3::New(IVector(self));
}

// Returns a new vector and keeps self as it is: (1, 2, 3) scaled by 2 gives a separate (2, 4, 6).
PyObject* IVectorScale(PyObject* self, PyObject* args) {
    float scale = 0.f;
    if (!PyArg_ParseTuple(args, "f", &scale)) {
        PyErr_SetString(PyExc_TypeError, "scale expects a float");
        return nullptr;
    }
    return pyVector3::New(IVector(self) * scale);
}

PyObject* IVectorAdd(PyObject* self, PyObject* args) {
    PyObject* other = IVectorArg(args, "add expects a vtVector3");
    return other ? pyVector3::New(IVector(self) + IVector(other)) : nullptr;
}

PyObject* IVectorSubtract(PyObject* self, PyObject* args) {
    PyObject* other = IVectorArg(args, "subtract expects a vtVector3");
    return other ? pyVector3::New(IVector(self) - IVector(other)) : nullptr;
}

PyObject* IVectorNormalize(PyObject* self, PyObject*) {
    IVector(self).Normalize();
    Py_RETURN_NONE;
}

PyObject* IVectorDot(PyObject* self, PyObject* args) {
    PyObject* other = IVectorArg(args, "dotProduct expects a vtVector3");
    return other ? PyFloat_FromDouble(IVector(self).InnerProduct(IVector(other))) : nullptr;
}

PyObject* IVectorCross(PyObject* self, PyObject* args) {
    PyObject* other = IVectorArg(args, "crossProduct expects a vtVector3");
    return other ? pyVector3::New(IVector(self) % IVector(other)) : nullptr;
}

PyObject* IVectorLength(PyObject* self, PyObject*) {
    return PyFloat_FromDouble(IVector(self).Magnitude());
}

PyObject* IVectorLengthSq(PyObject* self, PyObject*) {
    return PyFloat_FromDouble(IVector(self).MagnitudeSquared());
}

// a + b and a - b of two vectors; any other operand is declined, so the
// interpreter reports unsupported operands.
PyObject* INumberAdd(PyObject* a, PyObject* b) {
    // Both operands need the check because the interpreter also calls this slot for the right
    // operand's type: in 1 + v, a is the int 1, and IVector would misread it.
    if (!pyVector3::Check(a) || !pyVector3::Check(b))
        Py_RETURN_NOTIMPLEMENTED;
    return pyVector3::New(IVector(a) + IVector(b));
}

PyObject* INumberSubtract(PyObject* a, PyObject* b) {
    if (!pyVector3::Check(a) || !pyVector3::Check(b))
        Py_RETURN_NOTIMPLEMENTED;
    return pyVector3::New(IVector(a) - IVector(b));
}

PyNumberMethods sVector3Number{};

PyMethodDef sVector3Methods[] = {
    {"getX", IGet<IVectorTriple, &crScalarTriple::fX>, METH_NOARGS,
     "Returns the 'x' component of the vector"},
    {"getY", IGet<IVectorTriple, &crScalarTriple::fY>, METH_NOARGS,
     "Returns the 'y' component of the vector"},
    {"getZ", IGet<IVectorTriple, &crScalarTriple::fZ>, METH_NOARGS,
     "Returns the 'z' component of the vector"},
    {"setX", ISetX<IVectorTriple>, METH_VARARGS, "Params: x\nSets the 'x' component of the vector"},
    {"setY", ISetY<IVectorTriple>, METH_VARARGS, "Params: y\nSets the 'y' component of the vector"},
    {"setZ", ISetZ<IVectorTriple>, METH_VARARGS, "Params: z\nSets the 'z' component of the vector"},
    {"zero", IZero<IVectorTriple>, METH_NOARGS, "Zeros the vector's components"},
    {"copy", IVectorCopy, METH_NOARGS, "Copies the vector into another one (which it returns)"},
    {"scale", IVectorScale, METH_VARARGS, "Params: scale\nScale the vector by scale"},
    {"add", IVectorAdd, METH_VARARGS, "Params: other\nAdds other to the current vector"},
    {"subtract", IVectorSubtract, METH_VARARGS,
     "Params: other\nSubtracts other from the current vector"},
    {"normalize", IVectorNormalize, METH_NOARGS, "Normalizes the vector to length 1"},
    {"dotProduct", IVectorDot, METH_VARARGS,
     "Params: other\nFinds the dot product between other and this vector"},
    {"crossProduct", IVectorCross, METH_VARARGS,
     "Params: other\nFinds the cross product between other and this vector"},
    {"length", IVectorLength, METH_NOARGS, "Returns the length of the vector"},
    {"lengthSq", IVectorLengthSq, METH_NOARGS,
     "Returns the length of the vector, squared\n- this function is faster then length(other)"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sVector3Type({"Vosmar.vtVector3",
                                 "Params: x=0, y=0, z=0\nVosmar 3D Vector class", sizeof(ptVector3),
                                 pyGlue::WrapperNew<pyVector3>, IVector3Init,
                                 pyGlue::WrapperDealloc<pyVector3>, sVector3Methods, nullptr,
                                 nullptr, &sVector3Number});

// PyType_Ready builds __add__ and __sub__ from the slots it finds, so both must be set before Get
// readies the type; filled later, the type would lack these methods. Repeated calls store the same
// values and get the ready type back.
PyTypeObject* IVector3Type() {
    sVector3Number.nb_add = INumberAdd;
    sVector3Number.nb_subtract = INumberSubtract;
    return sVector3Type.Get();
}

} // namespace

PyObject* pyPoint3::New(const crPoint3& point) {
    PyObject* obj = sPoint3Type.NewObject();
    if (obj)
        IPoint(obj) = point;
    return obj;
}

bool pyPoint3::Check(PyObject* obj) {
    return sPoint3Type.Check(obj);
}

// The pointer belongs to the script object and is valid only while that lives; writing through it
// changes what scripts see.
pyPoint3* pyPoint3::ConvertFrom(PyObject* obj) {
    return sPoint3Type.CheckOrRaise(obj) ? reinterpret_cast<ptPoint3*>(obj)->fThis : nullptr;
}

void pyPoint3::AddVosmarClasses(PyObject* module) {
    sPoint3Type.AddTo(module);
}

PyObject* pyVector3::New(const crVector3& vector) {
    // NewObject would ready the type through Get alone, and if this were the first use the
    // operators would be missing. WrapperNew ignores its arguments, so null is fine.
    PyTypeObject* type = IVector3Type();
    PyObject* obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    if (obj)
        IVector(obj) = vector;
    return obj;
}

bool pyVector3::Check(PyObject* obj) {
    return sVector3Type.Check(obj);
}

pyVector3* pyVector3::ConvertFrom(PyObject* obj) {
    return sVector3Type.CheckOrRaise(obj) ? reinterpret_cast<ptVector3*>(obj)->fThis : nullptr;
}

void pyVector3::AddVosmarClasses(PyObject* module) {
    // IVector3Type comes first for the same reason as in New; AddTo then finds the type ready,
    // with its operators in place.
    if (IVector3Type())
        sVector3Type.AddTo(module);
}
