// The engine module's functions of a link book offered to another player.
// The offer lives in the offerer's scene input interface; these functions
// only send it commands, locally or over the network to the offerer's
// client.
#include "vfPython/koMisc.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnUUID/voUUID.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetApp.h"

#include <cstdint>

namespace {

uint32_t ILocalPlayerId() {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    return app ? app->GetPlayerID() : 0;
}

// A command to the scene input interface, sent with the local player as
// sender.
voInputIfaceMgrMsg* INewCommand(uint8_t command, uint32_t pageId = 0) {
    auto* msg = new voInputIfaceMgrMsg(command, pageId);
    msg->SetSender(voNetClientApp::LocalPlayerKey());
    return msg;
}

// An answer to the offerer: delivered here when the offerer is the local
// player, else only on the offerer's client.
void ISendToOfferer(voInputIfaceMgrMsg* msg, uint32_t offerer) {
    if (offerer != ILocalPlayerId()) {
        msg->SetBCastFlag(voMessage::kLocalPropagate, false);
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
        msg->AddNetReceiver(offerer);
    }
    msg->Send();
}

bool IParseOfferer(PyObject* args, const char* error, uint32_t* offerer) {
    long id = 0;
    if (!PyArg_ParseTuple(args, "l", &id)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *offerer = static_cast<uint32_t>(static_cast<unsigned long>(id));
    return true;
}

PyObject* IAcceptInviteInGame(PyObject*, PyObject* args) {
    ST::string friendName, inviteKey;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &friendName,
                          PyUnicode_STStringConverter, &inviteKey))
        return pyGlue::TypeError("VtAcceptInviteInGame expects two strings");
    Py_RETURN_NONE;
}

PyObject* ISetOfferBookMode(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    ST::string ageFilename, ageInstanceName;
    if (!PyArg_ParseTuple(args, "OO&O&", &keyObj, PyUnicode_STStringConverter, &ageFilename,
                          PyUnicode_STStringConverter, &ageInstanceName) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtSetOfferBookMode expects a vtKey, and two strings");
    auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kSetOfferBookMode);
    msg->SetSender(pyKey::ConvertFrom(keyObj)->getKey());
    msg->SetAgeFileName(ageFilename);
    msg->SetAgeName(ageInstanceName);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* ISetShareSpawnPoint(PyObject*, PyObject* args) {
    ST::string spawnPoint;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &spawnPoint))
        return pyGlue::TypeError("VtSetShareSpawnPoint expects a string");
    voInputIfaceMgrMsg* msg = INewCommand(voInputIfaceMgrMsg::kSetShareSpawnPoint);
    msg->SetSpawnPoint(spawnPoint);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* ISetShareAgeInstanceGuid(PyObject*, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("VtSetShareAgeInstanceGuid expects a string");
    const voUUID guid(text);
    if (guid.IsNull())
        return pyGlue::TypeError("VtSetShareAgeInstanceGuid string parameter is not a guid string");
    voInputIfaceMgrMsg* msg = INewCommand(voInputIfaceMgrMsg::kSetShareAgeInstanceGuid);
    msg->SetAgeInstanceGuid(guid);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* INotifyOffererLinkAccepted(PyObject*, PyObject* args) {
    uint32_t offerer = 0;
    if (!IParseOfferer(args, "VtNotifyOffererLinkAccepted expects an unsigned long", &offerer))
        return nullptr;
    ISendToOfferer(INewCommand(voInputIfaceMgrMsg::kNotifyOfferAccepted), offerer);
    Py_RETURN_NONE;
}

PyObject* INotifyOffererLinkRejected(PyObject*, PyObject* args) {
    uint32_t offerer = 0;
    if (!IParseOfferer(args, "VtNotifyOffererLinkRejected expects an unsigned long", &offerer))
        return nullptr;
    ISendToOfferer(INewCommand(voInputIfaceMgrMsg::kNotifyOfferRejected), offerer);
    koMisc::ToggleAvatarClickability(true);
    Py_RETURN_NONE;
}

PyObject* INotifyOffererLinkCompleted(PyObject*, PyObject* args) {
    uint32_t offerer = 0;
    if (!IParseOfferer(args, "VtNotifyOffererLinkCompleted expects an unsigned long", &offerer))
        return nullptr;
    ISendToOfferer(INewCommand(voInputIfaceMgrMsg::kNotifyOfferCompleted, ILocalPlayerId()),
                   offerer);
    Py_RETURN_NONE;
}

PyObject* IClearOfferBookMode(PyObject*, PyObject*) {
    (new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kClearOfferBookMode))->Send();
    Py_RETURN_NONE;
}

PyMethodDef sOfferMethods[] = {
    {"VtAcceptInviteInGame", IAcceptInviteInGame, METH_VARARGS,
     "Params: friendName,inviteKey\nSends a VaultTask to the server to perform the invite"},
    {"VtSetOfferBookMode", ISetOfferBookMode, METH_VARARGS,
     "Params: selfkey,ageFilename,ageInstanceName\nPut us into the offer book interface"},
    {"VtSetShareSpawnPoint", ISetShareSpawnPoint, METH_VARARGS,
     "Params: spawnPoint\nThis sets the desired spawn point for the receiver to link to"},
    {"VtSetShareAgeInstanceGuid", ISetShareAgeInstanceGuid, METH_VARARGS,
     "Params: instanceGuid\nThis sets the desired age instance guid for the receiver to link to"},
    {"VtNotifyOffererLinkAccepted", INotifyOffererLinkAccepted, METH_VARARGS,
     "Params: offerer\nTell the offerer that we accepted the link offer"},
    {"VtNotifyOffererLinkRejected", INotifyOffererLinkRejected, METH_VARARGS,
     "Params: offerer\nTell the offerer that we rejected the link offer"},
    {"VtNotifyOffererLinkCompleted", INotifyOffererLinkCompleted, METH_VARARGS,
     "Params: offerer\nTell the offerer that we completed the link"},
    {"VtClearOfferBookMode", IClearOfferBookMode, METH_NOARGS, "Cancel the offer book interface"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

const PyMethodDef* koMisc::OfferFunctions() {
    return sOfferMethods;
}
