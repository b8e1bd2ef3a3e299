/*
 * Presents the outcomes of score requests to Python scripts, as a base message class and three
 * derived ones for lists, transfers and updates. pyGameScoreMsg::New picks the class from the C++
 * type of the message and stores the message in a wrapper that all four share. The methods that
 * hand out scores pass through IGuarded, so a failed request raises when the script asks for its
 * scores, not when the message object is made. Those scores are wrapped anew by pyGameScore::New
 * at each call.
 */
#include "vfPython/pyGameScoreMsg.h"

#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vfPython/pyGameScore.h"
#include "vfPython/pyGlue.h"
#include "vnAsyncCore/voNetError.h"

namespace {

using ptGameScoreMsg = pyGlue::Wrapper<pyGameScoreMsg>;

// The cast suits all four script classes because they share one wrapper struct. The result is
// borrowed from the wrapper and can be null.
vfGameScoreMsg* IMsg(PyObject* self) {
    return reinterpret_cast<ptGameScoreMsg*>(self)->fThis->fMsg.Get();
}

// An init function receives no data of its own class, so the text is a template argument and each
// class gets its own instance.
template <const char* kText>
int IRefuseInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, kText);
    return -1;
}

// Named arrays, because a string literal cannot itself be a template argument.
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
        // The display text is wide and has to become UTF-8 for Python. The local string may end
        // with this block, since PyErr_SetString makes its own string object from it.
        const ST::string text = ST::string::from_wchar(NetErrorToString(msg->fResult));
        PyErr_SetString(PyExc_RuntimeError, text.c_str());
        return nullptr;
    }
    return msg;
}

// This and getOwnerID skip IGuarded, so a script can still read which name and owner a failed
// search was for.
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
    // A successful message of another kind gives an empty tuple and no error.
    if (!list)
        return PyTuple_New(0);
    // Owned while it is being filled: if a score cannot be made, the early return frees the tuple
    // with the scores already in it. Slots not yet filled are null, which Python's tuple cleanup
    // allows.
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(list->fScores.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < list->fScores.size(); ++i) {
        PyObject* score = pyGameScore::New(list->fScores[i].Get());
        if (!score)
            return nullptr;
        // The tuple takes over the reference to score, so it must not be released here.
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), score);
    }
    return tuple.Release();
}

PyObject* ITransferGetDestination(PyObject* self, PyObject*) {
    vfGameScoreMsg* msg = IGuarded(self);
    if (!msg)
        return nullptr;
    auto* transfer = vfGameScoreTransferMsg::ConvertNoRef(msg);
    // When there is no destination the script gets a vtGameScore without a record, not None; its
    // getPoints gives 0.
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

// The description of one message class; the derived ones have the base
// message class as their script base.
constexpr pyGlue::ScriptType::Info IMsgInfo(const char* name, const char* doc, initproc init,
                                            PyMethodDef* methods, PyTypeObject* (*base)()) {
    // The entries are positional, so the four nulls hold the places of unused fields ahead of
    // base. Passing base as a function means sMsgType.Get() is not called while this description
    // is built.
    return {name,
            doc,
            sizeof(ptGameScoreMsg),
            pyGlue::WrapperNew<pyGameScoreMsg>,
            init,
            pyGlue::WrapperDealloc<pyGameScoreMsg>,
            methods,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            base};
}

// Defined ahead of the derived types, whose descriptions lead back to it through IMsgType; objects
// in one source file are constructed in the order of their definitions.
pyGlue::ScriptType sMsgType(IMsgInfo("Vosmar.vtGameScoreMsg",
                                     "Game Score operation callback message", IRefuseInit<kMsgInit>,
                                     sMsgMethods, nullptr));

PyTypeObject* IMsgType() {
    return sMsgType.Get();
}

pyGlue::ScriptType sListType(IMsgInfo("Vosmar.vtGameScoreListMsg",
                                      "Game Score message for scores found on the server",
                                      IRefuseInit<kListInit>, sListMethods, IMsgType));
pyGlue::ScriptType sTransferType(IMsgInfo("Vosmar.vtGameScoreTransferMsg",
                                          "Game Score message indicating a score point transfer",
                                          IRefuseInit<kTransferInit>, sTransferMethods, IMsgType));
pyGlue::ScriptType sUpdateType(IMsgInfo("Vosmar.vtGameScoreUpdateMsg",
                                        "Game Score message for a score update operation",
                                        IRefuseInit<kUpdateInit>, sUpdateMethods, IMsgType));

} // namespace

// A message that is none of the three derived kinds keeps the base class, which has no methods of
// its own. The wrapper holds its own reference, so a script may keep the object after the message
// has been delivered. Null is returned when the object cannot be made.
PyObject* pyGameScoreMsg::New(vfGameScoreMsg* msg) {
    pyGlue::ScriptType* type = &sMsgType;
    if (vfGameScoreListMsg::ConvertNoRef(msg))
        type = &sListType;
    else if (vfGameScoreTransferMsg::ConvertNoRef(msg))
        type = &sTransferType;
    else if (vfGameScoreUpdateMsg::ConvertNoRef(msg))
        type = &sUpdateType;
    PyObject* obj = type->NewObject();
    if (obj)
        pyGlue::WrapperOf<pyGameScoreMsg>(obj)->fMsg = crRef<vfGameScoreMsg>(msg);
    return obj;
}

// The base class is added first, then the classes derived from it. A new message class needs an
// entry here as well as a test in New.
void pyGameScoreMsg::AddVosmarClasses(PyObject* module) {
    for (pyGlue::ScriptType* type : {&sMsgType, &sListType, &sTransferType, &sUpdateType})
        type->AddTo(module);
}
