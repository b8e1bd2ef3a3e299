/*
 * Lets scripts translate between key names, key codes and control codes, bind keys, and look up
 * what is bound. The binding calls and lookups fetch the input interface manager anew each time
 * and test it, since it may be missing. A lookup has two steps: IControlRow or IConsoleRow finds a
 * row in the key map the manager routes for the request, then IPartOf picks one number from it. A
 * missing manager, map or row ends as 0.
 */
#include "vfPython/pyKeyMap.h"

#include "vfPython/pyGlue.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnInputCore/voInputMap.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyMap.h"

#include <cstdint>
#include <limits>

namespace {

using ptKeyMap = pyGlue::Wrapper<pyKeyMap>;

// Arguments, if any, are ignored: the class has no state.
int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// A script's control code as the input system's; codes that no control can
// have become END_CONTROLS, which names nothing and binds nothing.
ControlEventCode ICode(long code) {
    // The range test comes before the cast so that no number outside it reaches the enum: -1
    // becomes END_CONTROLS, as does 2147483648 where long has 64 bits, while 0 and 2147483647 pass
    // through.
    if (code < 0 || code > std::numeric_limits<int32_t>::max())
        return END_CONTROLS;
    return static_cast<ControlEventCode>(code);
}

// Parses one string argument; false (our TypeError set) when it is none.
bool IOneString(PyObject* args, ST::string* text, const char* error) {
    if (PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, text))
        return true;
    PyErr_SetString(PyExc_TypeError, error);
    return false;
}

bool IOneCode(PyObject* args, long* code, const char* error) {
    if (PyArg_ParseTuple(args, "l", code))
        return true;
    // Replaces the parser's own error, so a number too large for a long is reported with the same
    // text as an argument of the wrong type.
    PyErr_SetString(PyExc_TypeError, error);
    return false;
}

// ---- Names and codes ----------------------------------------------------------

PyObject* IConvertVKeyToChar(PyObject*, PyObject* args) {
    long virtualKey = 0, flags = 0;
    if (!PyArg_ParseTuple(args, "ll", &virtualKey, &flags))
        return pyGlue::TypeError("convertVKeyToChar expects two unsigned longs");
    return voPython::ConvertFrom(pyKeyMap::ConvertVKeyToChar(virtualKey, flags));
}

// The text is parsed as a whole combination and just its key is returned. convertCharToFlags
// repeats the parse and returns the modifiers, so a script needs both calls for the full
// combination.
PyObject* IConvertCharToVKey(PyObject*, PyObject* args) {
    ST::string text;
    if (!IOneString(args, &text, "convertCharToVKey expects a string"))
        return nullptr;
    return PyLong_FromLong(static_cast<long>(voKeyMap::StringToKeyCombo(text).fKey));
}

PyObject* IConvertCharToFlags(PyObject*, PyObject* args) {
    ST::string text;
    if (!IOneString(args, &text, "convertCharToFlags expects a string"))
        return nullptr;
    return PyLong_FromLong(voKeyMap::StringToKeyCombo(text).fFlags);
}

PyObject* IConvertCharToControlCode(PyObject*, PyObject* args) {
    ST::string text;
    if (!IOneString(args, &text, "convertCharToControlCode expects a string"))
        return nullptr;
    return PyLong_FromLong(voInputMap::ConvertCharToControlCode(text));
}

PyObject* IConvertControlCodeToString(PyObject*, PyObject* args) {
    long code = 0;
    if (!IOneCode(args, &code, "convertControlCodeToString expects an unsigned long"))
        return nullptr;
    return voPython::ConvertFrom(voInputMap::ConvertControlCodeToString(ICode(code)));
}

// ---- Binding ------------------------------------------------------------------

PyObject* IBindKey(PyObject*, PyObject* args) {
    ST::string key1, key2, action;
    if (!PyArg_ParseTuple(args, "O&O&O&", PyUnicode_STStringConverter, &key1,
                          PyUnicode_STStringConverter, &key2, PyUnicode_STStringConverter, &action))
        return pyGlue::TypeError("bindKey expects three strings");
    // An action that resolves to END_CONTROLS binds nothing. The script gets None in that case
    // too, so the result does not tell it whether a binding was made.
    const ControlEventCode code = voInputMap::ConvertCharToControlCode(action);
    voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    if (code != END_CONTROLS && mgr)
        mgr->BindAction(voKeyMap::StringToKeyCombo(key1), voKeyMap::StringToKeyCombo(key2), code);
    Py_RETURN_NONE;
}

PyObject* IBindKeyToConsoleCommand(PyObject*, PyObject* args) {
    ST::string key, command;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &key,
                          PyUnicode_STStringConverter, &command))
        return pyGlue::TypeError("bindKeyToConsoleCommand expects two strings");
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->BindConsoleCmd(voKeyMap::StringToKeyCombo(key), command);
    Py_RETURN_NONE;
}

// ---- Bindings of a control ----------------------------------------------------

// The first row for the code in the key map routed for it, or null.
const voKeyBinding* IControlRow(ControlEventCode code) {
    const voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    const voKeyMap* map = mgr ? mgr->IGetRoutedKeyMap(code) : nullptr;
    if (!map)
        return nullptr;
    // Rows are tried in order and the first match wins, so further rows for the same code stay
    // invisible to the getters.
    for (size_t i = 0; i < map->GetNumBindings(); ++i) {
        if (map->GetBinding(i)->GetCode() == code)
            return map->GetBinding(i);
    }
    return nullptr;
}

// The order matters: IGetBinding uses the value as an index into its error texts, so kFlags2, with
// value 3, selects the fourth. A new part needs a text at the matching position.
enum class Part { kKey1, kFlags1, kKey2, kFlags2 };

// A null row gives 0 for each part, so callers can pass a failed lookup straight in.
long IPartOf(const voKeyBinding* row, Part part) {
    if (!row)
        return 0;
    switch (part) {
    case Part::kKey1:
        return static_cast<long>(row->GetKey1().fKey);
    case Part::kFlags1:
        return row->GetKey1().fFlags;
    case Part::kKey2:
        return static_cast<long>(row->GetKey2().fKey);
    case Part::kFlags2:
        return row->GetKey2().fFlags;
    }
    // Reached only for a value outside the enumerators. With no default case, compilers can warn
    // about a part the switch leaves out.
    return 0;
}

template <Part P>
PyObject* IGetBinding(PyObject*, PyObject* args) {
    static constexpr const char* kErrors[] = {
        "getBindingKey1 expects an unsigned long", "getBindingFlags1 expects an unsigned long",
        "getBindingKey2 expects an unsigned long", "getBindingFlags2 expects an unsigned long"};
    long code = 0;
    if (!IOneCode(args, &code, kErrors[static_cast<int>(P)]))
        return nullptr;
    const ControlEventCode control = ICode(code);
    // A code that cannot be a control answers 0 without a search, so no row is ever matched
    // against END_CONTROLS here.
    return PyLong_FromLong(control == END_CONTROLS ? 0 : IPartOf(IControlRow(control), P));
}

// The row bound to the console command in the key map routed for console
// commands, or null.
const voKeyBinding* IConsoleRow(const ST::string& command) {
    const voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    const voKeyMap* map = mgr ? mgr->IGetRoutedKeyMap(B_CONTROL_CONSOLE_COMMAND) : nullptr;
    return map ? map->IFindConsoleBinding(command) : nullptr;
}

PyObject* IGetBindingKeyConsole(PyObject*, PyObject* args) {
    ST::string command;
    if (!IOneString(args, &command, "getBindingKeyConsole expects a string"))
        return nullptr;
    return PyLong_FromLong(IPartOf(IConsoleRow(command), Part::kKey1));
}

// For console commands just the first combination can be read, which fits IBindKeyToConsoleCommand
// passing on a single one.
PyObject* IGetBindingFlagsConsole(PyObject*, PyObject* args) {
    ST::string command;
    if (!IOneString(args, &command, "getBindingFlagsConsole expects a string"))
        return nullptr;
    return PyLong_FromLong(IPartOf(IConsoleRow(command), Part::kFlags1));
}

PyObject* IWriteKeyMap(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

PyMethodDef sKeyMapMethods[] = {
    {"convertVKeyToChar", IConvertVKeyToChar, METH_VARARGS,
     "Params: virtualKey,flags\nConvert virtual key and shift flags to string"},
    {"convertCharToVKey", IConvertCharToVKey, METH_VARARGS,
     "Params: charString\nConvert char string to virtual key"},
    {"convertCharToFlags", IConvertCharToFlags, METH_VARARGS,
     "Params: charString\nConvert char string to flags"},
    {"convertCharToControlCode", IConvertCharToControlCode, METH_VARARGS,
     "Params: controlCodeString\nConvert string version of control code to number"},
    {"convertControlCodeToString", IConvertControlCodeToString, METH_VARARGS,
     "Params: controlCode\nConvert control code to character string"},
    {"bindKey", IBindKey, METH_VARARGS, "Params: key1,key2,action\nBind keys to an action"},
    {"getBindingKey1", IGetBinding<Part::kKey1>, METH_VARARGS,
     "Params: controlCode\nReturns key code for controlCode"},
    {"getBindingFlags1", IGetBinding<Part::kFlags1>, METH_VARARGS,
     "Params: controlCode\nReturns modifier flags for controlCode"},
    {"getBindingKey2", IGetBinding<Part::kKey2>, METH_VARARGS,
     "Params: controlCode\nReturns key code for controlCode"},
    {"getBindingFlags2", IGetBinding<Part::kFlags2>, METH_VARARGS,
     "Params: controlCode\nReturns modifier flags for controlCode"},
    {"bindKeyToConsoleCommand", IBindKeyToConsoleCommand, METH_VARARGS,
     "Params: keyStr1, command\nBinds key to console command"},
    {"getBindingKeyConsole", IGetBindingKeyConsole, METH_VARARGS,
     "Params: command\nReturns key for console command mapping"},
    {"getBindingFlagsConsole", IGetBindingFlagsConsole, METH_VARARGS,
     "Params: command\nReturns modifier flags for the console command mapping"},
    {"writeKeyMap", IWriteKeyMap, METH_NOARGS, "Forces write of the keymap file"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sKeyMapType({"Vosmar.vtKeyMap", "Accessor class to the Key Mapping functions",
                                sizeof(ptKeyMap), pyGlue::WrapperNew<pyKeyMap>, IInitNothing,
                                pyGlue::WrapperDealloc<pyKeyMap>, sKeyMapMethods});

// Explicit ranges, because isalnum depends on the locale and is undefined for most values beyond a
// byte, while this accepts any long.
bool IIsAsciiLetterOrDigit(long code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= 'a' && code <= 'z');
}

} // namespace

ST::string pyKeyMap::ConvertVKeyToChar(long virtualKey, long flags) {
    ST::string text;
    // A value that does not fit in 32 unsigned bits skips the name table instead of being cut down
    // to some other key's code.
    if (virtualKey >= 0 && virtualKey <= std::numeric_limits<uint32_t>::max())
        text = voKeyMap::ConvertVKeyToChar(static_cast<uint32_t>(virtualKey));
    if (text.empty()) {
        // Reached for codes without a name. A nameless 65 becomes "A"; a nameless 200 returns
        // "(unmapped)" at once, with no suffix whatever the flags.
        if (virtualKey > 127 || !IIsAsciiLetterOrDigit(virtualKey))
            return "(unmapped)";
        const char letter = static_cast<char>(virtualKey);
        text = ST::string(&letter, 1);
    }
    // The suffixes come in this fixed order, so a nameless 65 with both flags gives "A_C_S". Other
    // flag bits leave no trace in the text.
    if (flags & voKeyCombo::kCtrl)
        text += "_C";
    if (flags & voKeyCombo::kShift)
        text += "_S";
    return text;
}

bool pyKeyMap::Check(PyObject* obj) {
    return sKeyMapType.Check(obj);
}

void pyKeyMap::AddVosmarClasses(PyObject* module) {
    sKeyMapType.AddTo(module);
}
