// The script methods of vtVaultMarkerGameNode.
#include "vfPython/pyVaultMarkerGameNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "vfPython/pyGeometry3.h"

#include "vnUUID/voUUID.h"
#include "voVault/voVaultFormats.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <vector>

namespace {

using namespace pyVaultGlue;

VAULT_NODE_TEXT(VaultMarkerGameNode, IGetGameName, ISetGameName, GameName,
                "setGameName expects a string")
VAULT_NODE_TEXT(VaultMarkerGameNode, IGetReward, ISetReward, Reward, "setReward expects a string")
VAULT_NODE_UUID(VaultMarkerGameNode, IGetGameGuid, ISetGameGuid, GameGuid,
                "setGameGuid expects a string")

// The markers come from the server: the vault's reader bounds the count
// and every text by the bytes there are, and a list cut short gives the
// markers before the cut.
PyObject* IGetMarkers(PyObject* self, PyObject*) {
    // An object that holds no node gives None, while a node that yields no markers gives an empty
    // list, so scripts must tell the two apart.
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    std::vector<VaultMarker> markers;
    VaultMarkerGameNode(node).GetMarkerData(&markers);
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    for (const VaultMarker& marker : markers) {
        pyObjectRef point(pyPoint3::New(crPoint3(marker.x, marker.y, marker.z)));
        if (!point)
            return nullptr;
        // Builds an (id, age, point, description) tuple, the shape IParseMarker reads back. s#
        // takes a pointer and a length, so a text may contain null characters, but bytes that are
        // not UTF-8 fail here and end the whole read with an exception. O adds its own reference,
        // so point still releases the one it holds.
        pyObjectRef item(Py_BuildValue(
            "(ks#Os#)", static_cast<unsigned long>(marker.id), marker.age.data(),
            static_cast<Py_ssize_t>(marker.age.size()), point.Get(), marker.description.data(),
            static_cast<Py_ssize_t>(marker.description.size())));
        if (!item || PyList_Append(list.Get(), item.Get()) != 0)
            return nullptr;
    }
    return list.Release();
}

// One element of setMarkers: (int, str, vtPoint3, str); false (no error
// pending) for anything else.
bool IParseMarker(PyObject* item, VaultMarker* marker) {
    // The length test alone lets a string of four letters through: "abcd" splits into four strings
    // and is refused below because "a" is no int. A failed length query gives -1 and is refused
    // here.
    if (!PySequence_Check(item) || PySequence_Size(item) != 4) {
        PyErr_Clear();
        return false;
    }
    pyObjectRef id(PySequence_GetItem(item, 0));
    pyObjectRef age(PySequence_GetItem(item, 1));
    pyObjectRef pos(PySequence_GetItem(item, 2));
    pyObjectRef text(PySequence_GetItem(item, 3));
    // The null tests come first because the type checks read the object. PyLong_Check also accepts
    // True and False, which become ids 1 and 0.
    if (!id || !age || !pos || !text || !PyLong_Check(id.Get()) || !PyUnicode_Check(age.Get()) ||
        !pyPoint3::Check(pos.Get()) || !PyUnicode_Check(text.Get())) {
        PyErr_Clear();
        return false;
    }
    // The low 32 bits of an unsigned long; a negative id or one too large
    // for it is refused.
    const unsigned long value = PyLong_AsUnsignedLong(id.Get());
    // The pending error decides, not the value: the conversion signals failure with the largest
    // unsigned long, which can also be a valid result.
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    // A failure here can leave the marker partly filled; ISetMarkers then drops its whole vector,
    // so none of it reaches the node.
    if (!PyUnicode_STStringConverter(age.Get(), &marker->age) ||
        !PyUnicode_STStringConverter(text.Get(), &marker->description)) {
        PyErr_Clear();
        return false;
    }
    // Where unsigned long has 64 bits, 4294967301 gets this far and is stored as 5; where it has
    // 32 bits, that id was refused above.
    marker->id = static_cast<uint32_t>(value);
    const crPoint3& point = pyPoint3::ConvertFrom(pos.Get())->fPoint;
    marker->x = point.fX;
    marker->y = point.fY;
    marker->z = point.fZ;
    return true;
}

// Parses the whole sequence into a local vector before touching the node, so one bad element
// leaves the node's markers as they were. An error raised on the way is replaced by the TypeError
// text below.
PyObject* ISetMarkers(PyObject* self, PyObject* args) {
    static const char* kError =
        "setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, string)";
    PyObject* seq = nullptr;
    if (!PyArg_ParseTuple(args, "O", &seq) || !PySequence_Check(seq)) {
        PyErr_SetString(PyExc_TypeError, kError);
        return nullptr;
    }
    const Py_ssize_t count = PySequence_Size(seq);
    if (count < 0) {
        PyErr_SetString(PyExc_TypeError, kError);
        return nullptr;
    }
    std::vector<VaultMarker> markers(static_cast<size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        // The size was read once: a sequence that shrinks during the loop fails at the missing
        // index, and elements added meanwhile are ignored.
        pyObjectRef item(PySequence_GetItem(seq, i));
        if (!item || !IParseMarker(item.Get(), &markers[static_cast<size_t>(i)])) {
            PyErr_SetString(PyExc_TypeError, kError);
            return nullptr;
        }
    }
    if (RelVaultNode* node = INode(self))
        VaultMarkerGameNode(node).SetMarkerData(markers);
    Py_RETURN_NONE;
}

PyMethodDef sMethods[] = {
    {"getGameGuid", IGetGameGuid, METH_NOARGS, "Returns the marker game's guid"},
    {"getGameName", IGetGameName, METH_NOARGS, "Returns the marker game's name"},
    {"getMarkers", IGetMarkers, METH_NOARGS,
     "Returns a tuple of markers associated with this game"},
    {"getReward", IGetReward, METH_NOARGS,
     "Returns a string representing the reward for completing this game"},
    {"setGameGuid", ISetGameGuid, METH_VARARGS, "Params: guid\nSets the marker game's guid"},
    {"setGameName", ISetGameName, METH_VARARGS, "Params: name\nSets marker game's name"},
    {"setMarkers", ISetMarkers, METH_VARARGS,
     "Params: markers\nSets markers associated with this game"},
    {"setReward", ISetReward, METH_VARARGS,
     "Params: reward\nSets the reward for completing this marker game"},
    {nullptr, nullptr, 0, nullptr},
};

// Because a base type is given, this type installs no comparison function and inherits
// vtVaultNode's.
pyVaultNodeType sType({"Vosmar.vtVaultMarkerGameNode", "Params: n=0\nVosmar vault age info node",
                       pyVaultNodeNew<pyVaultMarkerGameNode, voVault::kNodeType_MarkerGame>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultMarkerGameNode, sType)
