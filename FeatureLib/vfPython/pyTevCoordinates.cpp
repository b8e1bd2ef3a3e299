/*
 * Backs the script class vtTevCoordinates with a record of three numbers that scripts fill and
 * then read. A script calls update or fromPoint, which reach Update and FromPoint; both clear
 * fCoords and let the avatar manager write the result, and the three getters then read whatever
 * the last measurement left. Nothing is measured when a getter is called, so the values stay as
 * they were until the next update.
 */
#include "vfPython/pyTevCoordinates.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "voAvatar/voAvatarMgr.h"

namespace {

using ptTevCoordinates = pyGlue::Wrapper<pyTevCoordinates>;

pyTevCoordinates* IThis(PyObject* self) {
    return reinterpret_cast<ptTevCoordinates*>(self)->fThis;
}

// Arguments have always been accepted and ignored.
int ITevCoordinatesInit(PyObject*, PyObject*, PyObject*) {
    // Returning 0 reports success. The record is not touched here, so calling __init__ again on a
    // live object keeps its coordinates.
    return 0;
}

PyObject* IGetHSpans(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis(self)->fCoords.GetHSpans());
}
PyObject* IGetVSpans(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis(self)->fCoords.GetVSpans());
}
PyObject* IGetVethis(PyObject* self, PyObject*) {
    return PyLong_FromLong(IThis(self)->fCoords.GetVethis());
}

PyObject* IUpdate(PyObject* self, PyObject*) {
    IThis(self)->Update();
    Py_RETURN_NONE;
}

PyObject* IFromPoint(PyObject* self, PyObject* args) {
    PyObject* pointObj = nullptr;
    // The type check runs only after a successful parse has set pointObj. Both failures end in the
    // same TypeError, which replaces the one the parse raised.
    if (!PyArg_ParseTuple(args, "O", &pointObj) || !pyPoint3::Check(pointObj)) {
        PyErr_SetString(PyExc_TypeError, "fromPoint expects a vtPoint3");
        return nullptr;
    }
    IThis(self)->FromPoint(pyPoint3::ConvertFrom(pointObj)->fPoint);
    Py_RETURN_NONE;
}

PyMethodDef sTevCoordinatesMethods[] = {
    {"getHSpans", IGetHSpans, METH_NOARGS, "Returns the HSpans component of the coordinate"},
    {"getVSpans", IGetVSpans, METH_NOARGS, "Returns the VSpans component of the coordinate"},
    {"getVethis", IGetVethis, METH_NOARGS, "Returns the Vethis component of the coordinate"},
    {"update", IUpdate, METH_NOARGS, "Update these coordinates with the players current position"},
    {"fromPoint", IFromPoint, METH_VARARGS,
     "Params: point\nUpdate these coordinates with the specified vtPoint3"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sTevCoordinatesType(
    {"Vosmar.vtTevCoordinates", "Constructor for a T'ev coordinate", sizeof(ptTevCoordinates),
     pyGlue::WrapperNew<pyTevCoordinates>, ITevCoordinatesInit,
     pyGlue::WrapperDealloc<pyTevCoordinates>, sTevCoordinatesMethods});

// Clearing first keeps an earlier result from surviving a failed measurement: after a good
// fromPoint, an update with no avatar manager reads 0, 0, 0.
void IZero(voTevCoordinateInfo& coords) {
    coords.SetHSpans(0);
    coords.SetVSpans(0);
    coords.SetVethis(0);
}

} // namespace

PyObject* pyTevCoordinates::New() {
    return sTevCoordinatesType.NewObject();
}

bool pyTevCoordinates::Check(PyObject* obj) {
    return sTevCoordinatesType.Check(obj);
}

pyTevCoordinates* pyTevCoordinates::ConvertFrom(PyObject* obj) {
    return sTevCoordinatesType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyTevCoordinates::AddVosmarClasses(PyObject* module) {
    sTevCoordinatesType.AddTo(module);
}

void pyTevCoordinates::Update() {
    IZero(fCoords);
    // The manager finds the local player through the network client
    // application, without loading the avatar.
    if (const voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->GetTevCoordinate(&fCoords);
}

void pyTevCoordinates::FromPoint(const crPoint3& point) {
    IZero(fCoords);
    if (const voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->PointToTevCoordinate(point, &fCoords);
}
