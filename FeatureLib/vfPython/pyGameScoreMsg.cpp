#include "vfPython/pyGameScoreMsg.h"

#include "vfMessage/vfGameScoreMsg.h"
#include "vfPython/pyGameScore.h"
#include "vfPython/pyGlue.h"
#include "vnAsyncCore/voNetError.h"

namespace {

using ptGameScoreMsg = pyGlue::Wrapper<pyGameScoreMsg>;

PyTypeObject sMsgType{};
PyTypeObject sListType{};
PyTypeObject sTransferType{};
PyTypeObject sUpdateType{};
bool sMsgReady = false;
bool sListReady = false;
bool sTransferReady = false;
bool sUpdateReady = false;

vfGameScoreMsg* IMsg(PyObject* self) {
    return reinterpret_cast<ptGameScoreMsg*>(self)->fThis->fMsg.Get();
}

template <const char* kText>
int IRefuseInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, kText);
    return -1;
}

constexpr char kMsgInit[] = "Cannot create vtGameScoreMsg objects from Python";
constexpr char kListInit[] = "Cannot create vtGameScoreListMsg objects from Python";
constexpr char kTransferInit[] = "Cannot create vtGameScoreTransferMsg objects from Python";
constexpr char kUpdateInit[] = "Cannot create vtGameScoreUpdateMsg objects from Python";

// The message when it succeeded; else RuntimeError with the result's
// display text and null.
vfGameScoreMsg* IGuarded(PyObject* self) {
    vfGameScoreMsg* msg = IMsg(self);
    if (!msg) {
        PyErr_SetString(PyExc_RuntimeError, "vfGameScoreMsg is NULL");
        return nullptr;
    }
    if (msg->fResult != kNetSuccess) {
        const ST::string text = ST::string::from_wchar(NetErrorToString(msg->fResult));
        PyErr_SetString(PyExc_RuntimeError, text.c_str());
        return nullptr;
    }
    return msg;
}

PyObject* IListGetName(PyObject* self, PyObject*) {
    auto* list = vfGameScoreListMsg::ConvertNoRef(IMsg(self));
    return voPython::ConvertFrom(list ? list->fName : ST::string());
}

PyObject* IListGetOwnerID(PyObject* self, PyObject*) {
    auto* list = vfGameScoreListMsg::ConvertNoRef(IMsg(self));
    return PyLong_FromUnsignedLong(list ? list->fOwnerId : 0);
}

PyObject* IListGetScores(PyObject* self, PyObject*) {
    vfGameScoreMsg* msg = IGuarded(self);
    if (!msg)
        return nullptr;
    auto* list = vfGameScoreListMsg::ConvertNoRef(msg);
    if (!list)
        return PyTuple_New(0);
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(list->fScores.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < list->fScores.size(); ++i) {
        PyObject* score = pyGameScore::New(list->fScores[i].Get());
        if (!score)
            return nullptr;
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), score);
    }
    return tuple.Release();
}

PyObject* ITransferGetDestination(PyObject* self, PyObject*) {
    vfGameScoreMsg* msg = IGuarded(self);
    if (!msg)
        return nullptr;
    auto* transfer = vfGameScoreTransferMsg::ConvertNoRef(msg);
    return pyGameScore::New(transfer ? transfer->fDestination.Get() : nullptr);
}

PyObject* ITransferGetSource(PyObject* self, PyObject*) {
    vfGameScoreMsg* msg = IGuarded(self);
    if (!msg)
        return nullptr;
    auto* transfer = vfGameScoreTransferMsg::ConvertNoRef(msg);
    return pyGameScore::New(transfer ? transfer->fSource.Get() : nullptr);
}

PyObject* IUpdateGetScore(PyObject* self, PyObject*) {
    vfGameScoreMsg* msg = IGuarded(self);
    if (!msg)
        return nullptr;
    auto* update = vfGameScoreUpdateMsg::ConvertNoRef(msg);
    return pyGameScore::New(update ? update->fScore.Get() : nullptr);
}

PyMethodDef sMsgMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sListMethods[] = {
    {"getName", IListGetName, METH_NOARGS, "Returns the template score name"},
    {"getOwnerID", IListGetOwnerID, METH_NOARGS, "Returns the template score ownerID"},
    {"getScores", IListGetScores, METH_NOARGS, "Returns a list of scores found by the server"},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sTransferMethods[] = {
    {"getDestination", ITransferGetDestination, METH_NOARGS,
     "Returns the score points were transferred to"},
    {"getSource", ITransferGetSource, METH_NOARGS,
     "Returns the score points were transferred from"},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef sUpdateMethods[] = {
    {"getScore", IUpdateGetScore, METH_NOARGS, "Returns the updated game score"},
    {nullptr, nullptr, 0, nullptr},
};

void IAddType(PyObject* module, PyTypeObject& type, bool& ready, const char* name,
              const char* shortName, const char* doc, initproc init, PyMethodDef* methods,
              PyTypeObject* base) {
    pyGlue::InitType(type, name, sizeof(ptGameScoreMsg), doc, pyGlue::WrapperNew<pyGameScoreMsg>,
                     init, pyGlue::WrapperDealloc<pyGameScoreMsg>, methods);
    if (base)
        type.tp_base = base;
    if (pyGlue::ReadyType(type, ready))
        PyModule_AddObjectRef(module, shortName, reinterpret_cast<PyObject*>(&type));
}

} // namespace

PyObject* pyGameScoreMsg::New(vfGameScoreMsg* msg) {
    PyTypeObject* type = &sMsgType;
    if (vfGameScoreListMsg::ConvertNoRef(msg))
        type = &sListType;
    else if (vfGameScoreTransferMsg::ConvertNoRef(msg))
        type = &sTransferType;
    else if (vfGameScoreUpdateMsg::ConvertNoRef(msg))
        type = &sUpdateType;
    PyObject* obj = type->tp_alloc(type, 0);
    if (!obj)
        return nullptr;
    auto* self = reinterpret_cast<ptGameScoreMsg*>(obj);
    self->fThis = new pyGameScoreMsg;
    self->fThis->fMsg = crRef<vfGameScoreMsg>(msg);
    return obj;
}

void pyGameScoreMsg::AddVosmarClasses(PyObject* module) {
    IAddType(module, sMsgType, sMsgReady, "Vosmar.vtGameScoreMsg", "vtGameScoreMsg",
             "Game Score operation callback message", IRefuseInit<kMsgInit>, sMsgMethods, nullptr);
    IAddType(module, sListType, sListReady, "Vosmar.vtGameScoreListMsg", "vtGameScoreListMsg",
             "Game Score message for scores found on the server", IRefuseInit<kListInit>,
             sListMethods, &sMsgType);
    IAddType(module, sTransferType, sTransferReady, "Vosmar.vtGameScoreTransferMsg",
             "vtGameScoreTransferMsg", "Game Score message indicating a score point transfer",
             IRefuseInit<kTransferInit>, sTransferMethods, &sMsgType);
    IAddType(module, sUpdateType, sUpdateReady, "Vosmar.vtGameScoreUpdateMsg",
             "vtGameScoreUpdateMsg", "Game Score message for a score update operation",
             IRefuseInit<kUpdateInit>, sUpdateMethods, &sMsgType);
}
