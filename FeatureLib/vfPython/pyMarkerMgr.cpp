/*
 * Turns script calls on a vtMarkerMgr object into calls on the single marker manager. The wrapper
 * functions parse their arguments, narrow ids through IMarkerId, normalise flags to bool and
 * forward the result, so self goes unused and two script objects act on the same markers. A parse
 * failure returns before the manager is fetched and therefore changes nothing. The message type
 * constant is registered separately from the class, through its own function.
 */
#include "vfPython/pyMarkerMgr.h"

#include "vfCharacter/vfMarkerMgr.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"

#include <cstdint>

namespace {

using ptMarkerMgr = pyGlue::Wrapper<pyMarkerMgr>;

// Scripts pass ids as signed longs; the low 32 bits are the marker id, so
// -1 stands for "no marker selected".
uint32_t IMarkerId(long id) {
    // The cast goes through unsigned long so that each step is a plain wrap-around. Where long has
    // 64 bits, 4294967301 (2 to the 32nd, plus 5) becomes 5, so ids that differ only in the high
    // bits name the same marker.
    return static_cast<uint32_t>(static_cast<unsigned long>(id));
}

// Returning 0 tells Python that construction succeeded; there is no state to set up.
int IMarkerMgrInit(PyObject*, PyObject*, PyObject*) {
    return 0; // any arguments are accepted and ignored
}

PyObject* IAddMarker(PyObject*, PyObject* args) {
    PyObject* pointObj = nullptr;
    long id = 0;
    unsigned char justCreated = 0;
    // The format b reads an integer from 0 to 255, and a Python bool counts as 0 or 1. Passing 256
    // fails the parse and ends in the TypeError below. The variable must stay an unsigned char,
    // because the parser writes exactly one byte through the pointer.
    if (!PyArg_ParseTuple(args, "Olb", &pointObj, &id, &justCreated) || !pyPoint3::Check(pointObj))
        return pyGlue::TypeError("addMarker expects a vtPoint3, an unsigned long, and a bool");
    vfMarkerMgr::Instance()->AddMarker(pyPoint3::ConvertFrom(pointObj)->fPoint, IMarkerId(id),
                                       justCreated != 0);
    Py_RETURN_NONE;
}

PyObject* IRemoveMarker(PyObject*, PyObject* args) {
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id))
        return pyGlue::TypeError("removeMarker expects an unsigned long");
    vfMarkerMgr::Instance()->RemoveMarker(IMarkerId(id));
    Py_RETURN_NONE;
}

PyObject* IRemoveAllMarkers(PyObject*, PyObject*) {
    vfMarkerMgr::Instance()->RemoveAllMarkers();
    Py_RETURN_NONE;
}

PyObject* ISetSelectedMarker(PyObject*, PyObject* args) {
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id))
        return pyGlue::TypeError("setSelectedMarker expects an unsigned long");
    vfMarkerMgr::Instance()->SetSelectedMarker(IMarkerId(id));
    Py_RETURN_NONE;
}

PyObject* IGetSelectedMarker(PyObject*, PyObject*) {
    const uint32_t id = vfMarkerMgr::Instance()->GetSelectedMarker();
    // The sentinel is handled apart because the unsigned conversion below would show scripts a
    // large positive number in place of -1. Other ids stay unsigned, so 3000000000 comes back as
    // 3000000000 and not as a negative number.
    if (id == vfMarkerMgr::kNoMarkerSelected)
        return PyLong_FromLong(-1);
    return PyLong_FromUnsignedLong(id);
}

PyObject* IClearSelectedMarker(PyObject*, PyObject*) {
    vfMarkerMgr::Instance()->ClearSelectedMarker();
    Py_RETURN_NONE;
}

PyObject* ISetMarkersRespawn(PyObject*, PyObject* args) {
    unsigned char respawn = 0;
    if (!PyArg_ParseTuple(args, "b", &respawn))
        return pyGlue::TypeError("setMarkersRespawn expects a boolean");
    // The comparison turns the parsed byte into a real bool: 0 gives false, and 1 or 200 gives
    // true.
    vfMarkerMgr::Instance()->SetMarkersRespawn(respawn != 0);
    Py_RETURN_NONE;
}

PyObject* IGetMarkersRespawn(PyObject*, PyObject*) {
    return PyBool_FromLong(vfMarkerMgr::Instance()->GetMarkersRespawn());
}

PyObject* ICaptureQuestMarker(PyObject*, PyObject* args) {
    long id = 0;
    unsigned char captured = 0;
    if (!PyArg_ParseTuple(args, "lb", &id, &captured))
        return pyGlue::TypeError("captureQuestMarker expects an unsigned long and a bool");
    // The comparison makes the second argument a bool, while ICaptureTeamMarker passes an int to a
    // method of the same name. That type is what tells the two calls apart, so passing the raw
    // byte here could change which meaning is chosen.
    vfMarkerMgr::Instance()->CaptureMarker(IMarkerId(id), captured != 0);
    Py_RETURN_NONE;
}

PyObject* ICaptureTeamMarker(PyObject*, PyObject* args) {
    long id = 0;
    int team = 0;
    if (!PyArg_ParseTuple(args, "li", &id, &team))
        return pyGlue::TypeError("captureTeamMarker expects an unsigned long and an int");
    // The team number is forwarded as parsed, with no range check here; a value too large for an
    // int already fails in the parser.
    vfMarkerMgr::Instance()->CaptureMarker(IMarkerId(id), team);
    Py_RETURN_NONE;
}

PyObject* IShowMarkersLocal(PyObject*, PyObject*) {
    vfMarkerMgr::Instance()->LocalShowMarkers(true);
    Py_RETURN_NONE;
}

PyObject* IHideMarkersLocal(PyObject*, PyObject*) {
    vfMarkerMgr::Instance()->LocalShowMarkers(false);
    Py_RETURN_NONE;
}

PyObject* IAreLocalMarkersShowing(PyObject*, PyObject*) {
    return PyBool_FromLong(vfMarkerMgr::Instance()->AreLocalMarkersShowing());
}

// Functions listed as METH_NOARGS get null as their second parameter, and Python itself refuses
// extra arguments for them. The row of nulls ends the table, so new entries go above it.
PyMethodDef sMarkerMgrMethods[] = {
    {"addMarker", IAddMarker, METH_VARARGS,
     "Params: x, y, z, id, justCreated\nAdd a marker in the specified location with the specified "
     "id"},
    {"removeMarker", IRemoveMarker, METH_VARARGS,
     "Params: id\nRemoves the specified marker from the game"},
    {"removeAllMarkers", IRemoveAllMarkers, METH_NOARGS, "Removes all markers"},
    {"setSelectedMarker", ISetSelectedMarker, METH_VARARGS,
     "Params: id\nSets the selected marker to the one with the specified id"},
    {"getSelectedMarker", IGetSelectedMarker, METH_NOARGS, "Returns the id of the selected marker"},
    {"clearSelectedMarker", IClearSelectedMarker, METH_NOARGS, "Unselects the selected marker"},
    {"setMarkersRespawn", ISetMarkersRespawn, METH_VARARGS,
     "Params: respawn\nSets whether markers respawn after being captured, or not"},
    {"getMarkersRespawn", IGetMarkersRespawn, METH_NOARGS,
     "Returns whether markers respawn after being captured, or not"},
    {"captureQuestMarker", ICaptureQuestMarker, METH_VARARGS,
     "Params: id, captured\nSets a marker as captured or not"},
    {"captureTeamMarker", ICaptureTeamMarker, METH_VARARGS,
     "Params: id, team\nSets a marker as captured by the specified team (0 = not captured)"},
    {"showMarkersLocal", IShowMarkersLocal, METH_NOARGS,
     "Shows the markers on your machine, so you can see where they are"},
    {"hideMarkersLocal", IHideMarkersLocal, METH_NOARGS,
     "Hides the markers on your machine, so you can no longer see where they are"},
    {"areLocalMarkersShowing", IAreLocalMarkersShowing, METH_NOARGS,
     "Returns true if we are showing the markers on this local machine"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sMarkerMgrType({"Vosmar.vtMarkerMgr", "Marker manager accessor class",
                                   sizeof(ptMarkerMgr), pyGlue::WrapperNew<pyMarkerMgr>,
                                   IMarkerMgrInit, pyGlue::WrapperDealloc<pyMarkerMgr>,
                                   sMarkerMgrMethods});

} // namespace

void pyMarkerMgr::AddVosmarClasses(PyObject* module) {
    sMarkerMgrType.AddTo(module);
}

void pyMarkerMgr::AddVosmarConstantsClasses(PyObject* module) {
    // The enumerator is cast to int because the script enum is built from pairs of a name and an
    // integer.
    pyEnum::MakeEnum(module, "VtMarkerMsgType",
                     {{"kMarkerCaptured", static_cast<int>(vfMarkerMsg::kMarkerCaptured)}});
}
