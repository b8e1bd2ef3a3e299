// The engine module's debug print, alarms and questions about the running
// client: single-player and demo mode, the age's time of day, whether the
// chat key is bound, new unique ids and the switch of all clickables.
#include "vfPython/koMisc.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyAlarmMgr.h"
#include "vfPython/pyGlue.h"
#include "vnTimer/crTimer.h"
#include "vnUUID/voUUID.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voKeyMap.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

namespace {

// ---- Debug print ------------------------------------------------------------

uint32_t ILevelColor(uint32_t level) {
    // Levels are matched exactly, not by range. A number between or above the named levels gets
    // white, even when it is high enough to be logged.
    switch (level) {
    case koMisc::kDebugDump:
        return voStatusLog::kGreen;
    case koMisc::kWarningLevel:
        return voStatusLog::kYellow;
    case koMisc::kErrorLevel:
    case koMisc::kAssertLevel:
        return voStatusLog::kRed;
    default:
        return voStatusLog::kWhite;
    }
}

// A str argument as it stands, anything else through str(); null (the error
// pending) when that fails.
PyObject* IText(PyObject* obj) {
    // Both branches yield a reference the caller owns. Without Py_NewRef, releasing a str argument
    // would take away a reference that belongs to the argument tuple.
    return PyUnicode_Check(obj) ? Py_NewRef(obj) : PyObject_Str(obj);
}

// Builds the whole text before looking at the logging level, so an argument whose str() fails
// raises even when the line would not have been logged. The level decides both whether the line is
// written and its colour.
PyObject* IDebugPrint(PyObject*, PyObject* args, PyObject* kwargs) {
    constexpr const char* kError =
        "VtDebugPrint expects a sequence of objects, an integer explicitly keyed `level`, an "
        "object explicitly keyed `sep`, and an object explicitly keyed `end`";
    PyObject* levelObj = nullptr;
    PyObject* sepObj = nullptr;
    PyObject* endObj = nullptr;
    if (kwargs) {
        // Keywords other than these three are ignored.
        levelObj = PyDict_GetItemString(kwargs, "level");
        // PyDict_GetItemString gives borrowed references that live as long as kwargs, and null for
        // a missing key. They must not be released here.
        sepObj = PyDict_GetItemString(kwargs, "sep");
        endObj = PyDict_GetItemString(kwargs, "end");
    }
    // A missing keyword is fine, but an explicit None is not: end=None raises here, although
    // Python's own print accepts it.
    if ((levelObj && !PyLong_Check(levelObj)) || (sepObj && !PyUnicode_Check(sepObj)) ||
        (endObj && !PyUnicode_Check(endObj)))
        return pyGlue::TypeError(kError);

    // Compared as unsigned numbers: a negative level always passes.
    uint32_t level = koMisc::kErrorLevel;
    // The mask conversion does not raise on large or negative numbers. A level of -1 becomes
    // 4294967295, so it passes the threshold below and, matching no named level, is drawn white.
    if (levelObj)
        level = static_cast<uint32_t>(PyLong_AsUnsignedLongMask(levelObj));
    if (PyErr_Occurred())
        return nullptr;
    const ST::string sep = sepObj ? PyUnicode_AsSTString(sepObj) : ST::string(" ");
    const ST::string end = endObj ? PyUnicode_AsSTString(endObj) : ST::string("\n");
    // A sep or end that cannot be encoded leaves its own error pending, which is passed on as it
    // is.
    if (PyErr_Occurred())
        return nullptr;

    ST::string text;
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    for (Py_ssize_t i = 0; i < count; ++i) {
        pyObjectRef piece(IText(PyTuple_GET_ITEM(args, i)));
        const ST::string pieceText = piece ? PyUnicode_AsSTString(piece.Get()) : ST::string();
        // Two failures meet here: str() itself gave nothing, or its text could not be encoded. The
        // second shows only in the error state.
        if (!piece || PyErr_Occurred()) {
            // The first exception is replaced by one that names the position, counted from 0: a
            // failure in the second argument reports index 1. What the object's own code raised is
            // lost.
            PyErr_Clear();
            PyErr_SetString(PyExc_RuntimeError,
                            ST::format("Failed to `str()` argument index {}", i).c_str());
            return nullptr;
        }
        // The separator goes between pieces only. With the defaults, the arguments "a", 2 and "c"
        // give "a 2 c" and a line end, and a call without arguments gives just the line end.
        if (i > 0)
            text += sep;
        text += pieceText;
    }
    text += end;

    // The script log is the one the interpreter opened at start-up.
    if (level >= koMisc::fPythonLoggingLevel) {
        // Without a log the text is dropped and the call still succeeds.
        if (voStatusLog* log = PythonInterface::GetLog())
            log->AddLine(ILevelColor(level), text);
    }
    Py_RETURN_NONE;
}

// Only the argument types are checked. The condition is not acted on, so a false one returns None
// just as a true one does.
PyObject* IDebugAssert(PyObject*, PyObject* args) {
    unsigned char cond = 0;
    ST::string msg;
    if (!PyArg_ParseTuple(args, "bO&", &cond, PyUnicode_STStringConverter, &msg))
        return pyGlue::TypeError("VtDebugAssert expects a boolean and a string");
    Py_RETURN_NONE;
}

// ---- Alarms -----------------------------------------------------------------

PyObject* ISetAlarm(PyObject*, PyObject* args) {
    // The alarm manager is given the current system time and the delay as separate values. Any
    // object is accepted as the callback.
    float secs = 0.f;
    PyObject* cb = nullptr;
    long context = 0;
    if (!PyArg_ParseTuple(args, "fOl", &secs, &cb, &context))
        return pyGlue::TypeError(
            "VtSetAlarm expects a float, a object with a onAlarm() method, and an int");
    // Whether cb has an onAlarm shows when the alarm goes off.
    pyAlarmMgr::GetInstance().SetAlarm(crTimer::GetSysSeconds(), secs, cb,
                                       static_cast<uint32_t>(context));
    Py_RETURN_NONE;
}

// ---- The running client -------------------------------------------------

PyObject* IIsSinglePlayerMode(PyObject*, PyObject*) {
    // Without a client app the answer is False; IIsDemoMode answers True in the same case. The
    // conditional operator binds more loosely than the logical ones, so the whole test picks
    // between 1 and 0.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    return PyBool_FromLong(app && app->GetFlagsBit(voNetClientApp::kSinglePlayerMode) ? 1 : 0);
}

PyObject* IIsDemoMode(PyObject*, PyObject*) {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // The null test has to come first, since it guards the flag read after it.
    return PyBool_FromLong(!app || app->GetFlagsBit(voNetClientApp::kDemoMode) ? 1 : 0);
}

// A constant answer; the running client is not asked.
PyObject* IIsInternalRelease(PyObject*, PyObject*) {
    Py_RETURN_FALSE;
}

PyObject* IGuidGenerate(PyObject*, PyObject*) {
    // Generates a fresh id on each call, so a script that needs the same one twice has to keep the
    // string.
    return voPython::ConvertFrom(voUUID::Generate().AsString());
}

PyObject* IGetAgeTimeOfDayPercent(PyObject*, PyObject*) {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // Gives 0.0 when there is no client app, which a script cannot tell from the very start of the
    // age's day.
    return PyFloat_FromDouble(app ? app->GetCurrentAgeTimeOfDayPercent() : 0.0);
}

PyObject* IIsEnterChatModeKeyBound(PyObject*, PyObject*) {
    // With no input interface or no key map there is nothing to search, and the chat key is
    // reported as bound.
    const voAvatarInputInterface* avatar = voAvatarInputInterface::GetInstance();
    if (!avatar || !avatar->GetKeyMap())
        Py_RETURN_TRUE;
    // Only the first key of the chat binding counts.
    const voKeyMap* map = avatar->GetKeyMap();
    for (size_t i = 0; i < map->GetNumBindings(); ++i) {
        const voKeyBinding* row = map->GetBinding(i);
        // The name must match in full. A matching row whose first key is unmapped does not end the
        // search; the loop goes on to later rows.
        if (row->GetExtendedString() == "Game.EnterChatMode" &&
            !(row->GetKey1() == voKeyCombo::kUnmapped))
            Py_RETURN_TRUE;
    }
    // Reached both when no row has the name and when the rows that have it lack a first key.
    Py_RETURN_FALSE;
}

// Sends one of two commands and keeps no state here, so calls do not nest: after two disables, a
// single enable is sent as a plain enable.
PyObject* ISetGlobalClickability(PyObject*, PyObject* args) {
    unsigned char enable = 0;
    if (!PyArg_ParseTuple(args, "b", &enable))
        return pyGlue::TypeError("VtSetGlobalClickability expects a boolean");
    vogDispatch::MsgSend(new voInputIfaceMgrMsg(enable ? voInputIfaceMgrMsg::kEnableClickables
                                                       : voInputIfaceMgrMsg::kDisableClickables));
    Py_RETURN_NONE;
}

// VtDebugPrint takes a third parameter for keywords, which the table's function type lacks, hence
// the double cast through a plain function pointer. METH_KEYWORDS makes Python call it with three
// arguments and has to stay paired with that signature.
PyMethodDef sDebugMethods[] = {
    {"VtDebugPrint", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(IDebugPrint)),
     METH_VARARGS | METH_KEYWORDS,
     "Params: *msgs, level=3, sep=\" \", end=\"\\n\"\nPrints msgs to the Python log given the "
     "message's level, optionally separated and terminated by the given strings"},
    {"VtDebugAssert", IDebugAssert, METH_VARARGS,
     "Params: cond, msg\nDebug only: Assert if condition is false."},
    {"VtSetAlarm", ISetAlarm, METH_VARARGS,
     "Params: secs, cbObject, cbContext\nsecs is the amount of time before your alarm goes "
     "off.\ncbObject is a python object with the method onAlarm(int context)\ncbContext is an "
     "integer."},
    {"VtIsSinglePlayerMode", IIsSinglePlayerMode, METH_NOARGS,
     "Returns whether the game is in single player mode or not"},
    {"VtIsDemoMode", IIsDemoMode, METH_NOARGS, "Returns whether the game is in Demo mode or not"},
    {"VtIsInternalRelease", IIsInternalRelease, METH_NOARGS,
     "Returns whether the client is an internal build or not"},
    {"VtGuidGenerate", IGuidGenerate, METH_NOARGS, "Returns string representation for a new guid"},
    {"VtGetAgeTimeOfDayPercent", IGetAgeTimeOfDayPercent, METH_NOARGS,
     "Returns the current age time of day as a percent (0 to 1)"},
    {"VtIsEnterChatModeKeyBound", IIsEnterChatModeKeyBound, METH_NOARGS,
     "Returns whether the EnterChatMode is bound to a key"},
    {"VtSetGlobalClickability", ISetGlobalClickability, METH_VARARGS,
     "Params: enable\nEnable or disable all clickables on the local client"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Hands out the static table itself, not a copy; it ends with the null row.
const PyMethodDef* koMisc::DebugFunctions() {
    return sDebugMethods;
}
