#include "vfPython/pyPlayer.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

namespace {

using ptPlayer = pyGlue::Wrapper<pyPlayer>;

pyPlayer* IThis(PyObject* self) {
    return reinterpret_cast<ptPlayer*>(self)->fThis;
}

// The id through the argument's index conversion, clamped to the signed
// 64-bit range and kept as its low 32 bits; false with the conversion's
// error pending (a float has no index conversion).
bool IPlayerID(PyObject* obj, uint32_t* out) {
    PyObject* index = PyNumber_Index(obj);
    if (!index)
        return false;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (overflow > 0)
        value = INT64_MAX;
    else if (overflow < 0)
        value = INT64_MIN;
    else if (value == -1 && PyErr_Occurred())
        return false;
    *out = static_cast<uint32_t>(static_cast<unsigned long long>(value));
    return true;
}

int IPlayerInit(PyObject* self, PyObject* args, PyObject*) {
    constexpr const char* kError = "__init__ expects one of two argument lists: (vtKey, string, "
                                   "unsigned long, float) or (string, unsigned long)";
    const Py_ssize_t count = PyTuple_Size(args);
    PyObject* a[4] = {nullptr, nullptr, nullptr, nullptr};
    for (Py_ssize_t i = 0; i < count && i < 4; ++i)
        a[i] = PyTuple_GET_ITEM(args, i);
    voKey key;
    PyObject* nameObj = nullptr;
    PyObject* idObj = nullptr;
    float distSq = -1.f;
    if (count == 4 && pyKey::Check(a[0]) && PyUnicode_Check(a[1]) && PyNumber_Check(a[2]) &&
        PyFloat_Check(a[3])) {
        key = pyKey::ConvertFrom(a[0])->getKey();
        nameObj = a[1];
        idObj = a[2];
        distSq = static_cast<float>(PyFloat_AsDouble(a[3]));
    } else if (count == 2 && PyUnicode_Check(a[0]) && PyNumber_Check(a[1])) {
        nameObj = a[0];
        idObj = a[1];
    } else {
        PyErr_SetString(PyExc_TypeError, kError);
        return -1;
    }
    uint32_t id = 0;
    if (!IPlayerID(idObj, &id))
        return -1;
    const ST::string name = PyUnicode_AsSTString(nameObj);
    if (PyErr_Occurred())
        return -1;
    pyPlayer* player = IThis(self);
    player->fAvatarKey = key;
    player->fPlayerName = name;
    player->fPlayerID = id;
    player->fDistSq = distSq;
    player->fIsQSA = false;
    player->fIsServer = false;
    return 0;
}

PyObject* IGetPlayerName(PyObject* self, PyObject*) {
    return voPython::ConvertFrom(IThis(self)->GetPlayerName());
}
PyObject* IGetPlayerID(PyObject* self, PyObject*) {
    return PyLong_FromUnsignedLong(IThis(self)->GetPlayerID());
}
PyObject* IGetDistanceSq(PyObject* self, PyObject*) {
    return PyFloat_FromDouble(IThis(self)->GetDistSq());
}
PyObject* IIsQSA(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsQSA());
}
PyObject* IIsServer(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsServer());
}

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtPlayer object");
        return nullptr;
    }
    bool equal = false;
    if (pyPlayer::Check(a) && pyPlayer::Check(b))
        equal = IThis(a)->GetPlayerID() == IThis(b)->GetPlayerID();
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

PyMethodDef sPlayerMethods[] = {
    {"getPlayerName", IGetPlayerName, METH_NOARGS, "Returns the name of the player"},
    {"getPlayerID", IGetPlayerID, METH_NOARGS, "Returns the unique player ID"},
    {"getDistanceSq", IGetDistanceSq, METH_NOARGS,
     "Returns the distance to remote player from local player"},
    {"isQSA", IIsQSA, METH_NOARGS, "Is this player a QSA?"},
    {"isServer", IIsServer, METH_NOARGS, "Is this player a server?"},
    {nullptr, nullptr, 0, nullptr},
};

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType
    sPlayerType({"Vosmar.vtPlayer",
                 "Params: avkey,name,playerID,distanceSq\nAnd optionally __init__(name,playerID)",
                 sizeof(ptPlayer), pyGlue::WrapperNew<pyPlayer>, IPlayerInit,
                 pyGlue::WrapperDealloc<pyPlayer>, sPlayerMethods, IRichCompare});

} // namespace

PyObject* pyPlayer::New(const voKey& avKey, const ST::string& name, uint32_t playerID,
                        float distSq) {
    PyObject* obj = sPlayerType.NewObject();
    if (obj) {
        pyPlayer* player = IThis(obj);
        player->fAvatarKey = avKey;
        player->fPlayerName = name;
        player->fPlayerID = playerID;
        player->fDistSq = distSq;
    }
    return obj;
}

bool pyPlayer::Check(PyObject* obj) {
    return sPlayerType.Check(obj);
}

pyPlayer* pyPlayer::ConvertFrom(PyObject* obj) {
    return sPlayerType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyPlayer::AddVosmarClasses(PyObject* module) {
    sPlayerType.AddTo(module);
}
