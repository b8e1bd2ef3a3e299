// The engine module's draw-control functions (shadows, mouse inversion,
// click-to-turn: process-wide settings owned by the pipeline, the input
// devices and the avatar) and the helpers that send a personal-device
// command and switch the local avatar's clickability.
#include "vfPython/koMisc.h"

#include "vfPython/pyGlue.h"
#include "voAvatar/voArmatureMod.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetApp.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// The script's distance is really a quality factor from 0 to 1, and values outside are pulled to
// the nearer end: 2.5 sets 1 and -3 sets 0.
PyObject* ISetShadowVisDistance(PyObject*, PyObject* args) {
    float distance = 0.f;
    if (!PyArg_ParseTuple(args, "f", &distance))
        return pyGlue::TypeError("VtSetShadowVisDistance expects a float");
    voShadowMaster::SetGlobalShadowQuality(std::clamp(distance, 0.f, 1.f));
    Py_RETURN_NONE;
}

// Reads the quality that ISetShadowVisDistance sets, so the result is on the 0 to 1 scale and not
// a length in the world.
PyObject* IGetShadowVisDistance(PyObject*, PyObject*) {
    return PyFloat_FromDouble(voShadowMaster::GetGlobalShadowQuality());
}

PyObject* IEnableShadows(PyObject*, PyObject*) {
    voShadowCaster::EnableShadowCast();
    Py_RETURN_NONE;
}

PyObject* IDisableShadows(PyObject*, PyObject*) {
    voShadowCaster::DisableShadowCast();
    Py_RETURN_NONE;
}

PyObject* IIsShadowsEnabled(PyObject*, PyObject*) {
    // The caster answers whether shadows are disabled, so the result is turned round for the
    // script.
    return PyBool_FromLong(voShadowCaster::ShadowCastDisabled() ? 0 : 1);
}

PyObject* ICanShadowCast(PyObject*, PyObject*) {
    // A constant answer: neither the device nor the current shadow setting is asked, so shadows
    // that were switched off still give True.
    Py_RETURN_TRUE;
}

// Scripts get two functions without arguments for one setting; this one and ISetMouseUninverted
// differ only in the value they store.
PyObject* ISetMouseInverted(PyObject*, PyObject*) {
    voMouseDevice::SetInverted(true);
    Py_RETURN_NONE;
}

PyObject* ISetMouseUninverted(PyObject*, PyObject*) {
    voMouseDevice::SetInverted(false);
    Py_RETURN_NONE;
}

PyObject* IIsMouseInverted(PyObject*, PyObject*) {
    return PyBool_FromLong(voMouseDevice::GetInverted() ? 1 : 0);
}

PyObject* ISetClickToTurn(PyObject*, PyObject* args) {
    unsigned char state = 0;
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("VtSetClickToTurn expects a boolean");
    // Written straight to the static member, so it holds for the whole process and no message is
    // sent. Any nonzero number turns it on, and 0 turns it off.
    voArmatureMod::fClickToTurn = state != 0;
    Py_RETURN_NONE;
}

PyObject* IIsClickToTurn(PyObject*, PyObject*) {
    return PyBool_FromLong(voArmatureMod::fClickToTurn ? 1 : 0);
}

// The names and help texts here are what scripts see. The null row ends the table and has to stay
// last.
PyMethodDef sDrawControlMethods[] = {
    {"VtSetShadowVisDistance", ISetShadowVisDistance, METH_VARARGS,
     "Params: distance\nSet the maximum shadow visibility distance"},
    {"VtGetShadowVisDistance", IGetShadowVisDistance, METH_NOARGS,
     "Returns the maximum shadow visibility distance"},
    {"VtEnableShadows", IEnableShadows, METH_NOARGS, "Turns shadows on"},
    {"VtDisableShadows", IDisableShadows, METH_NOARGS, "Turns shadows off"},
    {"VtIsShadowsEnabled", IIsShadowsEnabled, METH_NOARGS,
     "Returns whether shadows are currently turned on"},
    {"VtCanShadowCast", ICanShadowCast, METH_NOARGS, "Can we cast shadows?"},
    {"VtSetMouseInverted", ISetMouseInverted, METH_NOARGS, "Inverts the mouse"},
    {"VtSetMouseUninverted", ISetMouseUninverted, METH_NOARGS, "Uninverts the mouse"},
    {"VtIsMouseInverted", IIsMouseInverted, METH_NOARGS, "Is the mouse currently inverted?"},
    {"VtSetClickToTurn", ISetClickToTurn, METH_VARARGS, "Params: state\nTurns on click-to-turn"},
    {"VtIsClickToTurn", IIsClickToTurn, METH_NOARGS, "Is click-to-turn on?"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// The value is used for two commands only; for any other the message carries the command and the
// number is dropped. ISendTakMessage sends its floats and ints through here.
void koMisc::SendTakMessage(uint32_t command, float value) {
    auto* msg = new vfTakMsg(static_cast<uint8_t>(command));
    // The fade delay goes in as it is. The admin mode is a switch that only exactly 1.0 turns on:
    // 1.0 stores kAdminMsg in fFlags, while 0.0, 0.5 and 2.0 store 0.
    if (command == vfTakMsg::kSetChatFadeDelay)
        msg->fDelay = value;
    else if (command == vfTakMsg::kSetTextChatAdminMode)
        msg->fFlags = value == 1.0f ? static_cast<uint32_t>(vfTakMsg::kAdminMsg) : 0u;
    vogDispatch::MsgSend(msg);
}

// Changes nothing directly: it sends a message, and the clickability changes where that message is
// handled, on this client or another.
void koMisc::ToggleAvatarClickability(bool on) {
    auto* msg = new voInputIfaceMgrMsg(on ? voInputIfaceMgrMsg::kGUIEnableAvatarClickable
                                          : voInputIfaceMgrMsg::kGUIDisableAvatarClickable);
    // The key tells the receivers whose avatar is meant. It is read at the time of the call.
    msg->SetAvKey(voNetClientApp::LocalPlayerKey());
    // Every client switches this player's avatar; the scene input layer
    // applies a switch from another client to the sender's avatar only.
    msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    msg->Send();
}

// The returned table is static and must not be freed or changed by the caller.
const PyMethodDef* koMisc::DrawControlFunctions() {
    return sDrawControlMethods;
}
