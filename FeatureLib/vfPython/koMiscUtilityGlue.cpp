// The engine module's utility functions: console commands, timer callbacks,
// control events, the forced cursor, the window flash, log dumps, localized
// text, the script logging level, and folders and files.
//
// Scripts come from downloaded packs, so the file functions accept only
// paths inside the user data directory (the rule vtStream follows), and log
// dumps only a plain sub-folder name of the log folder.
#include "vfPython/koMisc.h"

#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyStream.h"
#include "vfPython/voPythonFileMod.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <vector>

namespace {

// ---- Console -------------------------------------------------------------

PyObject* IConsole(PyObject*, PyObject* args) {
    ST::string command;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &command))
        return pyGlue::TypeError("VtConsole expects a string");
    koMisc::SendConsoleCmd(command);
    Py_RETURN_NONE;
}

PyObject* IConsoleNet(PyObject*, PyObject* args) {
    ST::string command;
    unsigned char netForce = 0;
    if (!PyArg_ParseTuple(args, "O&b", PyUnicode_STStringConverter, &command, &netForce))
        return pyGlue::TypeError("VtConsoleNet expects a string and a boolean");
    koMisc::SendConsoleCmd(command, netForce ? voMessage::kNetPropagate | voMessage::kNetForce
                                             : voMessage::kNetPropagate);
    Py_RETURN_NONE;
}

// ---- Timers --------------------------------------------------------------

PyObject* IAtTimeCallback(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    float time = 0.f;
    int id = 0;
    if (!PyArg_ParseTuple(args, "Ofi", &keyObj, &time, &id) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtAtTimeCallback expects a vtKey, a float, and an int");
    const pyKey* key = pyKey::ConvertFrom(keyObj);
    // The manager takes the message's one reference.
    vogTimerCallbackMgr::NewTimer(time, new voTimerCallbackMsg(key->getKey(), id));
    Py_RETURN_NONE;
}

PyObject* IClearTimerCallbacks(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtClearTimerCallbacks expects a vtKey");
    vogTimerCallbackMgr::CancelCallbacksToKey(pyKey::ConvertFrom(keyObj)->getKey());
    Py_RETURN_NONE;
}

// ---- Control events ------------------------------------------------------

// The script modifier a key names, when it is loaded.
voPythonFileMod* IScriptMod(const voKey& key) {
    return key ? voPythonFileMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

void ISendCmdIfaceMod(const voKey& sender, bool add, bool viaDispatcher) {
    auto* msg = new voCmdIfaceModMsg; // kBCastByExactType and kLocalPropagate
    msg->SetSender(sender);
    msg->SetCmd(add ? voCmdIfaceModMsg::kAdd : voCmdIfaceModMsg::kRemove);
    if (viaDispatcher)
        vogDispatch::MsgSend(msg);
    else
        msg->Send();
}

PyObject* IEnableControlKeyEvents(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtEnableControlKeyEvents expects a vtKey");
    voPythonFileMod* mod = IScriptMod(pyKey::ConvertFrom(keyObj)->getKey());
    if (mod && mod->HasMethod(voPythonFileMod::kfunc_OnControlKeyEvent))
        ISendCmdIfaceMod(mod->GetKey(), true, true);
    Py_RETURN_NONE;
}

PyObject* IDisableControlKeyEvents(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtDisableControlKeyEvents expects a vtKey");
    if (voPythonFileMod* mod = IScriptMod(pyKey::ConvertFrom(keyObj)->getKey()))
        ISendCmdIfaceMod(mod->GetKey(), false, true);
    Py_RETURN_NONE;
}

PyObject* IGetControlEvents(PyObject*, PyObject* args) {
    unsigned char on = 0;
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "bO", &on, &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtGetControlEvents expects a boolean and a vtKey");
    ISendCmdIfaceMod(pyKey::ConvertFrom(keyObj)->getKey(), on != 0, false);
    Py_RETURN_NONE;
}

// ---- Cursor and window ---------------------------------------------------

PyObject* IForceCursorHidden(PyObject*, PyObject*) {
    voMouseDevice::HideCursor(true);
    Py_RETURN_NONE;
}

PyObject* IForceCursorShown(PyObject*, PyObject*) {
    voMouseDevice::ShowCursor(true);
    Py_RETURN_NONE;
}

PyObject* IFlashWindow(PyObject*, PyObject*) {
    koMisc::SendToClient(new voClientMsg(voClientMsg::kFlashWindow));
    Py_RETURN_NONE;
}

// ---- Logs and text -------------------------------------------------------

PyObject* IDumpLogs(PyObject*, PyObject* args) {
    ST::string folder;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &folder))
        return pyGlue::TypeError("VtDumpLogs expects a string");
    // The manager takes only a plain name inside the log folder.
    return PyBool_FromLong(voStatusLogMgr::GetInstance().DumpLogs(voFileName(folder)) ? 1 : 0);
}

PyObject* IGetLocalizedString(PyObject*, PyObject* args) {
    constexpr const char* kError = "VtGetLocalizedString expects a string and a list of strings";
    ST::string name;
    PyObject* list = nullptr;
    if (!PyArg_ParseTuple(args, "O&|O", PyUnicode_STStringConverter, &name, &list) ||
        name.empty() || (list && list != Py_None && !PyList_Check(list)))
        return pyGlue::TypeError(kError);
    std::vector<ST::string> arguments;
    if (list && list != Py_None) {
        const Py_ssize_t count = PyList_Size(list);
        arguments.reserve(static_cast<size_t>(count));
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyObject* item = PyList_GetItem(list, i); // borrowed
            if (item == Py_None)
                arguments.emplace_back();
            else if (PyUnicode_Check(item))
                arguments.push_back(PyUnicode_AsSTString(item));
            else
                arguments.emplace_back("INVALID ARG");
        }
        // A str that cannot be encoded (a lone surrogate) left its error.
        if (PyErr_Occurred())
            return nullptr;
    }
    if (!vfLocalizationMgr::InstanceValid())
        return voPython::ConvertFrom(ST::string());
    return voPython::ConvertFrom(vfLocalizationMgr::Instance()->GetString(name, arguments));
}

PyObject* ISetPythonLoggingLevel(PyObject*, PyObject* args) {
    long level = 0;
    if (!PyArg_ParseTuple(args, "l", &level))
        return pyGlue::TypeError("VtSetPythonLoggingLevel expects an unsigned long");
    koMisc::fPythonLoggingLevel = static_cast<uint32_t>(level);
    Py_RETURN_NONE;
}

PyObject* IGetPythonLoggingLevel(PyObject*, PyObject*) {
    return PyLong_FromUnsignedLong(koMisc::fPythonLoggingLevel);
}

// ---- Folders and files ---------------------------------------------------

PyObject* ICreateDir(PyObject*, PyObject* args) {
    voFileName dir;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_PlFileNameDecoder, &dir))
        return pyGlue::TypeError("VtCreateDir expects a pathlike object or string");
    voFileName resolved;
    const bool made =
        pyStream::IResolveScriptPath(dir, &resolved) && voFileSystem::CreateDir(resolved, true);
    return PyBool_FromLong(made ? 1 : 0);
}

PyObject* IGetUserPath(PyObject*, PyObject*) {
    return voPython::ConvertFrom(voFileSystem::GetUserDataPath().AsString());
}

PyObject* IGetInitPath(PyObject*, PyObject*) {
    return voPython::ConvertFrom(voFileSystem::GetInitPath().AsString());
}

PyObject* IFileExists(PyObject*, PyObject* args) {
    voFileName file;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_PlFileNameDecoder, &file))
        return pyGlue::TypeError("VtFileExists expects a pathlike object or string");
    voFileName resolved;
    const bool exists =
        pyStream::IResolveScriptPath(file, &resolved) && voFileInfo(resolved).Exists();
    return PyBool_FromLong(exists ? 1 : 0);
}

PyMethodDef sUtilityMethods[] = {
    {"VtConsole", IConsole, METH_VARARGS,
     "Params: command\nThis will execute 'command' as if it were typed into the Vosmar console."},
    {"VtConsoleNet", IConsoleNet, METH_VARARGS,
     "Params: command,netForce\nThis will execute 'command' on the console, over the network, on "
     "all clients.\nIf 'netForce' is true then force command to be sent over the network."},
    {"VtAtTimeCallback", IAtTimeCallback, METH_VARARGS,
     "Params: selfkey,time,id\nThis will create a timer callback that will call OnTimer when "
     "complete\n- 'selfkey' is the vtKey of the PythonFile component\n- 'time' is how much time "
     "from now (in seconds) to call back\n- 'id' is an integer id that will be returned in the "
     "OnTimer call"},
    {"VtClearTimerCallbacks", IClearTimerCallbacks, METH_VARARGS,
     "Params: key\nThis will remove timer callbacks to the specified key"},
    {"VtEnableControlKeyEvents", IEnableControlKeyEvents, METH_VARARGS,
     "Params: selfKey\nEnable control key events to call "
     "OnControlKeyEvent(controlKey,activateFlag)"},
    {"VtDisableControlKeyEvents", IDisableControlKeyEvents, METH_VARARGS,
     "Params: selfKey\nDisable the control key events from calling OnControlKeyEvent"},
    {"VtGetControlEvents", IGetControlEvents, METH_VARARGS,
     "Params: on, key\nRegisters or unregisters for control event messages"},
    {"VtForceCursorHidden", IForceCursorHidden, METH_NOARGS,
     "Forces the cursor to hide, overriding everything.\nOnly call if other methods won't work. "
     "The only way to show the cursor after this call is VtForceMouseShown()"},
    {"VtForceCursorShown", IForceCursorShown, METH_NOARGS,
     "Forces the cursor to show, overriding everything.\nOnly call if other methods won't work. "
     "This is the only way to show the cursor after a call to VtForceMouseHidden()"},
    {"VtFlashWindow", IFlashWindow, METH_NOARGS, "Flashes the client window if it is not focused"},
    {"VtDumpLogs", IDumpLogs, METH_VARARGS,
     "Params: folder\nDumps all current log files to the specified folder (a sub-folder to the "
     "log folder)"},
    {"VtGetLocalizedString", IGetLocalizedString, METH_VARARGS,
     "Params: name, arguments=None\nReturns the localized string specified by name (format is "
     "Age.Set.Name) and substitutes the arguments in the list of strings passed in as "
     "arguments."},
    {"VtSetPythonLoggingLevel", ISetPythonLoggingLevel, METH_VARARGS,
     "Params: level\nSets the current level of python logging"},
    {"VtGetPythonLoggingLevel", IGetPythonLoggingLevel, METH_NOARGS,
     "Returns the current level of python logging"},
    {"VtCreateDir", ICreateDir, METH_VARARGS,
     "Params: directory\nCreates the directory and all parent folders. Returns false on failure"},
    {"VtGetUserPath", IGetUserPath, METH_NOARGS,
     "Returns the path to the client's root user directory."},
    {"VtGetInitPath", IGetInitPath, METH_NOARGS,
     "Returns the path to the client's init directory."},
    {"VtFileExists", IFileExists, METH_VARARGS,
     "Params: filename\nReturns true if the specified file exists"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

void koMisc::SendConsoleCmd(const ST::string& command, uint32_t netFlags) {
    auto* msg = new voControlEventMsg;
    msg->SetEvent(-1);
    msg->SetCmdString(command);
    msg->SetControlCode(B_CONTROL_CONSOLE_COMMAND);
    msg->SetControlActivated(true);
    msg->SetTurnToPt(crPoint3(0.f, 0.f, 0.f));
    msg->SetControlPct(1.0f);
    msg->SetAllBCastFlags(voMessage::kBCastByType | voMessage::kPropagateToModifiers |
                          voMessage::kLocalPropagate | netFlags);
    vogDispatch::MsgSend(msg);
}

void koMisc::SendToClient(voClientMsg* msg) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (const voKey client = mgr ? mgr->FindKey(voUoid(kClient_KEY)) : voKey())
        msg->AddReceiver(client);
    msg->Send();
}

const PyMethodDef* koMisc::UtilityFunctions() {
    return sUtilityMethods;
}
