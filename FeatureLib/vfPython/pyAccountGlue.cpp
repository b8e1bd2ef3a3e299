#include "vfPython/pyAccount.h"

#include "vfPython/pyGlue.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetCommon/voNetCommRecords.h"

#include <cstdint>

namespace {

PyObject* IGetAccountPlayerList(PyObject*, PyObject*) {
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    // The first visitor player leads the list; None stands there when every
    // player is an explorer, so the screens always find the slot.
    pyObjectRef visitor;
    for (const NetCommPlayer& player : NetCommGetPlayerList()) {
        pyObjectRef entry(Py_BuildValue("(NIN)", voPython::ConvertFrom(player.playerName),
                                        static_cast<unsigned int>(player.playerInt),
                                        voPython::ConvertFrom(player.avatarDatasetName)));
        if (!entry)
            return nullptr;
        if (player.explorer == 0 && !visitor) {
            visitor = std::move(entry);
            continue;
        }
        if (PyList_Append(list.Get(), entry.Get()) < 0)
            return nullptr;
    }
    if (PyList_Insert(list.Get(), 0, visitor ? visitor.Get() : Py_None) < 0)
        return nullptr;
    return list.Release();
}

PyObject* IGetAccountName(PyObject*, PyObject*) {
    return voPython::ConvertFrom(NetCommGetAccount().accountName);
}

PyObject* IIsActivePlayerSet(PyObject*, PyObject*) {
    return PyBool_FromLong(NetCommGetPlayer().playerInt != 0);
}

// "I" takes any integer and keeps its low 32 bits, as player ids are.
PyObject* ISetActivePlayer(PyObject*, PyObject* args) {
    unsigned int playerInt = 0;
    if (!PyArg_ParseTuple(args, "I", &playerInt))
        return pyGlue::TypeError("VtSetActivePlayer expects a unsigned int");
    NetCommSetActivePlayer(playerInt, nullptr);
    Py_RETURN_NONE;
}

PyObject* IDeletePlayer(PyObject*, PyObject* args) {
    unsigned int playerInt = 0;
    if (!PyArg_ParseTuple(args, "I", &playerInt))
        return pyGlue::TypeError("VtDeletePlayer expects a unsigned int");
    NetCommDeletePlayer(playerInt, nullptr);
    Py_RETURN_NONE;
}

PyObject* ICreatePlayer(PyObject*, PyObject* args) {
    ST::string name;
    ST::string shape;
    ST::string invitation;
    if (!PyArg_ParseTuple(args, "O&O&O&", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &shape, PyUnicode_STStringConverter,
                          &invitation))
        return pyGlue::TypeError("VtCreatePlayer expects three strings");
    // The comm layer normalises and checks the name.
    NetCommCreatePlayer(name, shape, invitation, nullptr);
    Py_RETURN_NONE;
}

PyObject* IChangePassword(PyObject*, PyObject* args) {
    ST::string password;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &password))
        return pyGlue::TypeError("VtChangePassword expects a string");
    // Hashed by the comm layer in the account's log-in form; never logged.
    NetCommChangeMyPassword(password);
    Py_RETURN_NONE;
}

PyMethodDef sAccountMethods[] = {
    {"VtGetAccountPlayerList", IGetAccountPlayerList, METH_NOARGS,
     "Returns list of players associated with the current account"},
    {"VtGetAccountName", IGetAccountName, METH_NOARGS,
     "Returns the account name for the current account"},
    {"VtIsActivePlayerSet", IIsActivePlayerSet, METH_NOARGS,
     "Returns whether or not an active player is set"},
    {"VtSetActivePlayer", ISetActivePlayer, METH_VARARGS,
     "Params: playerInt\nSets the active player associated with the current account"},
    {"VtDeletePlayer", IDeletePlayer, METH_VARARGS,
     "Params: playerInt\nDeletes a player associated with the current account"},
    {"VtCreatePlayer", ICreatePlayer, METH_VARARGS,
     "Params: playerName, avatarShape, invitation\nCreates a new player"},
    {"VtChangePassword", IChangePassword, METH_VARARGS,
     "Params: password\nChanges the current account's password"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

const PyMethodDef* pyAccount::ModuleFunctions() {
    return sAccountMethods;
}

void pyAccount::AddVosmarConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtAccountUpdateType",
                     {{"kCreatePlayer", static_cast<int>(voAccountUpdateMsg::kCreatePlayer)},
                      {"kDeletePlayer", static_cast<int>(voAccountUpdateMsg::kDeletePlayer)},
                      {"kUpgradePlayer", static_cast<int>(voAccountUpdateMsg::kUpgradePlayer)},
                      {"kActivePlayer", static_cast<int>(voAccountUpdateMsg::kActivePlayer)},
                      {"kChangePassword", static_cast<int>(voAccountUpdateMsg::kChangePassword)}});
}
