/*
 * Exposes a 4x4 matrix to scripts as a mutable object with methods and a multiply operator. Points
 * are treated as columns, with the translation in the last column, so a factor placed on the left
 * acts after what the matrix already does. Most methods parse into locals first and write to the
 * matrix last, so a refused argument leaves it as it was. Code that writes entries directly then
 * calls NotIdentity, since a matrix still marked as the identity would be skipped in products. The
 * number slot must be filled before the type is built, which is why New and AddVosmarClasses go
 * through IMatrixType.
 */
#include "vfPython/pyMatrix44.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"

#include <cmath>

namespace {

using ptMatrix44 = pyGlue::Wrapper<pyMatrix44>;

// Returns a reference to the matrix inside the script object, so assigning to it changes what
// scripts see. It is valid while self lives, and self must already be known to be a vtMatrix44.
crMatrix44& IMatrix(PyObject* self) {
    return reinterpret_cast<ptMatrix44*>(self)->fThis->fMatrix;
}

// Whatever a script passes to the constructor is accepted and ignored; the matrix keeps the value
// it was created with.
int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// The one object argument of a method, of the class Check accepts; else the
// method's TypeError and null.
PyObject* IArg(PyObject* args, bool (*check)(PyObject*), const char* error) {
    // The result is borrowed from the args tuple. A caller that hands it back to Python has to
    // take a reference of its own first.
    PyObject* obj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &obj) || !check(obj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    return obj;
}

// The rotation by radians about axis 0, 1 or 2, written into m (the
// identity for both callers). Sine and cosine are taken in double precision
// and then narrowed, as scripts have always had them. False, and m
// unchanged, for any other axis.
bool IWriteRotation(crMatrix44& m, int axis, float radians) {
    // The rows and columns i and j span the plane that turns, with i below j. For axis 2 and a
    // quarter turn, i is 0, j is 1, c is about 0 and s is 1, so entry [0][1] becomes 1 and [1][0]
    // becomes -1. The point (1, 0, 0) then lands on (0, -1, 0).
    int i = 0, j = 0;
    switch (axis) {
    case 0:
        i = 1;
        j = 2;
        break;
    case 1:
        i = 0;
        j = 2;
        break;
    case 2:
        i = 0;
        j = 1;
        break;
    default:
        return false;
    }
    const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    const float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    // Only four entries are written. The rest must already be those of the identity, so a caller
    // passes a fresh matrix and not one in use.
    m.fMap[i][i] = c;
    m.fMap[j][j] = c;
    m.fMap[i][j] = s;
    m.fMap[j][i] = -s;
    // The mark is cleared even for an angle of 0, where the entries still equal the identity; the
    // product is then worked out in full with the same outcome.
    m.NotIdentity();
    return true;
}

PyObject* ICopy(PyObject* self, PyObject*) {
    // New stores the matrix by value, so later changes to either object do not show in the other.
    return pyMatrix44::New(IMatrix(self));
}

PyObject* ITranslate(PyObject* self, PyObject* args) {
    PyObject* obj = IArg(args, pyVector3::Check, "translate expects a vtVector3");
    if (!obj)
        return nullptr;
    const crVector3 v = pyVector3::ConvertFrom(obj)->fVector;
    crMatrix44& m = IMatrix(self);
    // Adding to the last column moves the result after any rotation or scale already in the
    // matrix. A translation of (1, 2, 3) moved by (4, 0, 0) becomes (5, 2, 3), however the axes
    // are turned.
    m.fMap[0][3] += v.fX;
    m.fMap[1][3] += v.fY;
    m.fMap[2][3] += v.fZ;
    m.NotIdentity();
    Py_RETURN_NONE;
}

PyObject* IScale(PyObject* self, PyObject* args) {
    PyObject* obj = IArg(args, pyVector3::Check, "scale expects a vtVector3");
    if (!obj)
        return nullptr;
    const crVector3 v = pyVector3::ConvertFrom(obj)->fVector;
    crMatrix44& m = IMatrix(self);
    // Whole rows are scaled, the last column included, which is the same as multiplying by a scale
    // matrix on the left. Scaling by (2, 1, 1) therefore also turns a translation of (5, 2, 3)
    // into (10, 2, 3). Row 3 is left alone.
    for (int c = 0; c < 4; ++c) {
        m.fMap[0][c] *= v.fX;
        m.fMap[1][c] *= v.fY;
        m.fMap[2][c] *= v.fZ;
    }
    m.NotIdentity();
    Py_RETURN_NONE;
}

// A script may pass any axis; one that names no plane changes nothing.
PyObject* IRotate(PyObject* self, PyObject* args) {
    int axis = 0;
    float radians = 0.f;
    if (!PyArg_ParseTuple(args, "if", &axis, &radians)) {
        PyErr_SetString(PyExc_TypeError, "rotate expects an integer and a float");
        return nullptr;
    }
    crMatrix44 rotation;
    // The rotation stands on the left, so it is applied after the existing transform and swings
    // the translation round the origin too. A quarter turn about axis 2 takes a translation of (5,
    // 0, 0) to (0, -5, 0).
    if (IWriteRotation(rotation, axis, radians))
        IMatrix(self) = rotation * IMatrix(self);
    Py_RETURN_NONE;
}

PyObject* IReset(PyObject* self, PyObject*) {
    IMatrix(self).Reset();
    Py_RETURN_NONE;
}

PyObject* IMakeTranslateMat(PyObject* self, PyObject* args) {
    PyObject* obj = IArg(args, pyVector3::Check, "makeTranslateMat expects a vtVector3");
    if (!obj)
        return nullptr;
    IMatrix(self).MakeTranslateMat(pyVector3::ConvertFrom(obj)->fVector);
    // This comes after the build so that it has the last word on the mark. Even a zero vector
    // leaves a matrix that counts as an ordinary one.
    IMatrix(self).NotIdentity();
    Py_RETURN_NONE;
}

PyObject* IMakeScaleMat(PyObject* self, PyObject* args) {
    PyObject* obj = IArg(args, pyVector3::Check, "makeScaleMat expects a vtVector3");
    if (!obj)
        return nullptr;
    IMatrix(self).MakeScaleMat(pyVector3::ConvertFrom(obj)->fVector);
    // As in IMakeTranslateMat, a scale of (1, 1, 1) also ends up unmarked.
    IMatrix(self).NotIdentity();
    Py_RETURN_NONE;
}

PyObject* IMakeRotateMat(PyObject* self, PyObject* args) {
    int axis = 0;
    float radians = 0.f;
    if (!PyArg_ParseTuple(args, "if", &axis, &radians)) {
        PyErr_SetString(PyExc_TypeError, "makeRotateMat expects an integer and a float");
        return nullptr;
    }
    crMatrix44 rotation;
    // Unlike rotate, this discards the old contents. With an axis other than 0, 1 or 2 the old
    // matrix stays, and the script gets None without an error.
    if (IWriteRotation(rotation, axis, radians))
        IMatrix(self) = rotation;
    Py_RETURN_NONE;
}

// The three arguments of make and makeUpPreserving.
bool IFrameArgs(PyObject* args, const char* error, crPoint3* from, crPoint3* at, crVector3* up) {
    PyObject *fromObj = nullptr, *atObj = nullptr, *upObj = nullptr;
    // The parse is tested first because the three pointers are null until it succeeds. The outputs
    // are filled only once all three classes have been checked, so a failed call leaves them
    // untouched.
    if (!PyArg_ParseTuple(args, "OOO", &fromObj, &atObj, &upObj) || !pyPoint3::Check(fromObj) ||
        !pyPoint3::Check(atObj) || !pyVector3::Check(upObj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *from = pyPoint3::ConvertFrom(fromObj)->fPoint;
    *at = pyPoint3::ConvertFrom(atObj)->fPoint;
    *up = pyVector3::ConvertFrom(upObj)->fVector;
    return true;
}

PyObject* IMake(PyObject* self, PyObject* args) {
    crPoint3 from, at;
    crVector3 up;
    if (!IFrameArgs(args, "make expects two vtPoint3 objects and a vtVector3", &from, &at, &up))
        return nullptr;
    // No NotIdentity follows here or in makeUpPreserving: the mark stays as the engine call leaves
    // it.
    IMatrix(self).Make(from, at, up);
    Py_RETURN_NONE;
}

PyObject* IMakeUpPreserving(PyObject* self, PyObject* args) {
    crPoint3 from, at;
    crVector3 up;
    if (!IFrameArgs(args, "makeUpPreserving expects two vtPoint3 objects and a vtVector3", &from,
                    &at, &up))
        return nullptr;
    IMatrix(self).MakeUpPreserving(from, at, up);
    Py_RETURN_NONE;
}

PyObject* IGetParity(PyObject* self, PyObject*) {
    return PyBool_FromLong(IMatrix(self).GetParity() ? 1 : 0);
}

PyObject* IGetDeterminant(PyObject* self, PyObject*) {
    return PyFloat_FromDouble(IMatrix(self).GetDeterminant());
}

// The getters that write into a matrix the script passes and hand it back.
PyObject* IMatrixTarget(PyObject* args, const char* error) {
    return IArg(args, pyMatrix44::Check, error);
}

PyObject* IGetInverse(PyObject* self, PyObject* args) {
    PyObject* target = IMatrixTarget(args, "getInverse expects a vtMatrix44");
    if (!target)
        return nullptr;
    // Through a copy: the target may be this matrix itself.
    crMatrix44 result;
    // The identity mark of the result is whatever GetInverse gives it, unlike in the transpose and
    // the adjoint, where it is cleared by hand.
    IMatrix(self).GetInverse(&result);
    IMatrix(target) = result;
    // The target is borrowed from args, but Python expects to own what a method returns. Without
    // the new reference the script's matrix would be released once too often.
    return Py_NewRef(target);
}

PyObject* IGetTranspose(PyObject* self, PyObject* args) {
    PyObject* target = IMatrixTarget(args, "getTranspose expects a vtMatrix44");
    if (!target)
        return nullptr;
    crMatrix44 result;
    IMatrix(self).GetTranspose(&result);
    // The target may have been a marked identity: it must now multiply as
    // the transpose, so the mark goes whatever the source had.
    result.NotIdentity();
    IMatrix(target) = result;
    return Py_NewRef(target);
}

PyObject* IGetAdjoint(PyObject* self, PyObject* args) {
    PyObject* target = IMatrixTarget(args, "getAdjoint expects a vtMatrix44");
    if (!target)
        return nullptr;
    crMatrix44 result;
    IMatrix(self).GetAdjoint(&result);
    // Cleared for the same reason as in getTranspose; result starts out as a default, identity
    // matrix.
    result.NotIdentity();
    IMatrix(target) = result;
    return Py_NewRef(target);
}

PyObject* IGetTranslate(PyObject* self, PyObject* args) {
    PyObject* target = IArg(args, pyVector3::Check, "translateObj expects a vtVector3");
    if (!target)
        return nullptr;
    // The script's vector is overwritten in place and then returned, so the argument and the
    // return value are the same object.
    pyVector3::ConvertFrom(target)->fVector = IMatrix(self).GetTranslate();
    return Py_NewRef(target);
}

PyObject* IView(PyObject* self, PyObject*) {
    const crMatrix44& m = IMatrix(self);
    // The view direction is the negated second column: the identity gives (0, -1, 0). The column
    // is not normalised, so a matrix scaled uniformly by 2 yields a vector of length 2.
    return pyVector3::New(crVector3(-m.fMap[0][1], -m.fMap[1][1], -m.fMap[2][1]));
}

PyObject* IUp(PyObject* self, PyObject*) {
    const crMatrix44& m = IMatrix(self);
    // Up is the third column with its sign kept, so the identity gives (0, 0, 1).
    return pyVector3::New(crVector3(m.fMap[0][2], m.fMap[1][2], m.fMap[2][2]));
}

PyObject* IRight(PyObject* self, PyObject*) {
    const crMatrix44& m = IMatrix(self);
    // Right is the negated first column, (-1, 0, 0) for the identity. The minus sign has to stay
    // in step with the one in IView.
    return pyVector3::New(crVector3(-m.fMap[0][0], -m.fMap[1][0], -m.fMap[2][0]));
}

PyObject* IGetData(PyObject* self, PyObject*) {
    const float(&m)[4][4] = IMatrix(self).fMap;
    // The tuple goes row by row, so the x translation is the fourth number of the first inner
    // tuple. ISetData reads the same layout, and the output of getData can be passed straight back
    // to setData.
    return Py_BuildValue("((ffff)(ffff)(ffff)(ffff))", m[0][0], m[0][1], m[0][2], m[0][3], m[1][0],
                         m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0],
                         m[3][1], m[3][2], m[3][3]);
}

PyObject* ISetData(PyObject* self, PyObject* args) {
    // The parser may fill some numbers before it meets a bad one. Collecting them here keeps a
    // half-read matrix out of the script object.
    float v[4][4];
    if (!PyArg_ParseTuple(args, "((ffff)(ffff)(ffff)(ffff))", &v[0][0], &v[0][1], &v[0][2],
                          &v[0][3], &v[1][0], &v[1][1], &v[1][2], &v[1][3], &v[2][0], &v[2][1],
                          &v[2][2], &v[2][3], &v[3][0], &v[3][1], &v[3][2], &v[3][3])) {
        PyErr_SetString(PyExc_TypeError, "setData expects a 4x4 tuple of floats");
        return nullptr;
    }
    crMatrix44& m = IMatrix(self);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m.fMap[r][c] = v[r][c];
    }
    // The entries are not compared with the identity: setting identity values also leaves the
    // matrix unmarked.
    m.NotIdentity();
    Py_RETURN_NONE;
}

// m * x with the matrix on the left; anything else is declined, so the
// interpreter reports unsupported operands.
PyObject* IMultiply(PyObject* a, PyObject* b) {
    // Python calls this slot with the operands in written order even when the matrix is on the
    // right, so for 2 * m the first operand is the integer 2. That is why the left side is checked
    // before it is cast.
    if (!pyMatrix44::Check(a))
        Py_RETURN_NOTIMPLEMENTED;
    const crMatrix44& m = IMatrix(a);
    // Each branch returns a new object of the right operand's kind and leaves both operands as
    // they were.
    if (pyMatrix44::Check(b))
        return pyMatrix44::New(m * IMatrix(b));
    if (pyVector3::Check(b))
        return pyVector3::New(m * pyVector3::ConvertFrom(b)->fVector);
    if (pyPoint3::Check(b))
        return pyPoint3::New(m * pyPoint3::ConvertFrom(b)->fPoint);
    Py_RETURN_NOTIMPLEMENTED;
}

// Zero-initialised, so the operators other than multiplication have no handler here. It needs
// static lifetime because the type refers to it by address.
PyNumberMethods sMatrixNumber{};

PyMethodDef sMatrixMethods[] = {
    {"copy", ICopy, METH_NOARGS, "Copies the matrix and returns the copy"},
    {"translate", ITranslate, METH_VARARGS, "Params: vector\nTranslates the matrix by the vector"},
    {"scale", IScale, METH_VARARGS, "Params: scale\nScales the matrix by the vector"},
    {"rotate", IRotate, METH_VARARGS,
     "Params: axis,radians\nRotates the matrix by radians around the axis"},
    {"reset", IReset, METH_NOARGS, "Reset the matrix to identity"},
    {"makeTranslateMat", IMakeTranslateMat, METH_VARARGS,
     "Params: trans\nMakes the matrix a translation matrix"},
    {"makeScaleMat", IMakeScaleMat, METH_VARARGS,
     "Params: scale\nMakes the matrix a scaling matrix"},
    {"makeRotateMat", IMakeRotateMat, METH_VARARGS,
     "Params: axis,radians\nMakes the matrix a rotation matrix"},
    {"make", IMake, METH_VARARGS,
     "Params: fromPt, atPt, upVec\nCreates the matrix from from and at points, and the up vector"},
    {"makeUpPreserving", IMakeUpPreserving, METH_VARARGS,
     "Params: fromPt, atPt, upVec\nCreates the matrix from from and at points, and the up vector "
     "(perserving the up vector)"},
    {"getParity", IGetParity, METH_NOARGS, "Get the parity of the matrix"},
    {"getDeterminant", IGetDeterminant, METH_NOARGS, "Get the matrix's determinant"},
    {"getInverse", IGetInverse, METH_VARARGS,
     "Params: inverseMat\nReturns the inverse of the matrix"},
    {"getTranspose", IGetTranspose, METH_VARARGS,
     "Params: transposeMat\nReturns the transpose of the matrix"},
    {"getAdjoint", IGetAdjoint, METH_VARARGS,
     "Params: adjointMat\nReturns the adjoint of the matrix"},
    {"getTranslate", IGetTranslate, METH_VARARGS,
     "Params: vector\nReturns the translate vector of the matrix (and sets vector to it as well)"},
    {"view", IView, METH_NOARGS, "Returns the view vector of the matrix"},
    {"up", IUp, METH_NOARGS, "Returns the up vector of the matrix"},
    {"right", IRight, METH_NOARGS, "Returns the right vector of the matrix"},
    {"getData", IGetData, METH_NOARGS, "Returns the matrix in tuple form"},
    {"setData", ISetData, METH_VARARGS, "Params: mat\nSets the matrix using tuples"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sMatrixType({"Vosmar.vtMatrix44", "Vosmar Matrix44 class", sizeof(ptMatrix44),
                                pyGlue::WrapperNew<pyMatrix44>, IInitNothing,
                                pyGlue::WrapperDealloc<pyMatrix44>, sMatrixMethods, nullptr,
                                nullptr, &sMatrixNumber});

// Python derives __mul__ from the slots a type has when it is made ready, so nb_multiply is set
// before Get is called. Setting it again on later calls writes the same value and does no harm.
PyTypeObject* IMatrixType() {
    sMatrixNumber.nb_multiply = IMultiply;
    return sMatrixType.Get();
}

} // namespace

PyObject* pyMatrix44::New(const crMatrix44& matrix) {
    PyTypeObject* type = IMatrixType();
    // Creation goes through tp_new alone, without __init__. If the type could not be had, or the
    // allocation fails, the result is null and nothing is copied.
    PyObject* obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    if (obj)
        IMatrix(obj) = matrix;
    return obj;
}

bool pyMatrix44::Check(PyObject* obj) {
    return sMatrixType.Check(obj);
}

pyMatrix44* pyMatrix44::ConvertFrom(PyObject* obj) {
    // The cast happens only after the check has passed; on failure the error is already pending
    // and the caller just returns.
    return sMatrixType.CheckOrRaise(obj) ? reinterpret_cast<ptMatrix44*>(obj)->fThis : nullptr;
}

void pyMatrix44::AddVosmarClasses(PyObject* module) {
    // Asking for the type first makes sure the multiply slot is in place when the class is added;
    // if there is no type, nothing is added.
    if (IMatrixType())
        sMatrixType.AddTo(module);
}
