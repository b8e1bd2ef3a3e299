/*
 * Lets scripts open, write and close a log through the engine's status log manager. The script
 * functions near the top parse their arguments, reach the wrapped C++ object through IThis and
 * turn its bool results into Python ones. The object holds a log pointer and an ownership flag,
 * which Open sets together and Close clears together, so Write and IsOpen need only test the
 * pointer.
 */
#include "vfPython/pyStatusLog.h"

#include "vfPython/pyColor.h"
#include "vfPython/pyGlue.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>
#include <string_view>

namespace {

using ptStatusLog = pyGlue::Wrapper<pyStatusLog>;

// No type check happens here: self must already be a vtStatusLog or a subclass instance. Python
// ensures that for method calls, and ConvertFrom checks before it calls this.
pyStatusLog* IThis(PyObject* self) {
    return reinterpret_cast<ptStatusLog*>(self)->fThis;
}

int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// A name the status logs would write outside their folder, or not at all.
bool IIsPlainLogName(const ST::string& name) {
    if (name == "." || name == "..")
        return false;
    // Both separators are refused on every platform. The view carries the size, so a NUL inside
    // the name does not end the scan early.
    for (char c : std::string_view(name.data(), name.size())) {
        if (c == '/' || c == '\\')
            return false;
    }
    return true;
}

PyObject* IOpen(PyObject* self, PyObject* args) {
    ST::string logName;
    long numLines = 0;
    long flags = 0;
    if (!PyArg_ParseTuple(args, "O&ll", PyUnicode_STStringConverter, &logName, &numLines, &flags)) {
        PyErr_SetString(PyExc_TypeError, "open expects a string and two unsigned longs");
        return nullptr;
    }
    const bool opened =
        IThis(self)->Open(logName, static_cast<uint32_t>(numLines), static_cast<uint32_t>(flags));
    return PyBool_FromLong(opened ? 1 : 0);
}

PyObject* IWrite(PyObject* self, PyObject* args) {
    ST::string text;
    PyObject* colorObj = nullptr;
    // The bar makes the colour optional: colorObj stays null when it is left out, and the null
    // test then skips the type check.
    if (!PyArg_ParseTuple(args, "O&|O", PyUnicode_STStringConverter, &text, &colorObj) ||
        (colorObj && !pyColor::Check(colorObj))) {
        PyErr_SetString(PyExc_TypeError, "write expects a string and an optional vtColor");
        return nullptr;
    }
    const uint32_t color = colorObj ? pyStatusLog::ColorWord(pyColor::ConvertFrom(colorObj)->fColor)
                                    : uint32_t{voStatusLog::kWhite};
    return PyBool_FromLong(IThis(self)->Write(text, color) ? 1 : 0);
}

PyObject* IClose(PyObject* self, PyObject*) {
    IThis(self)->Close();
    Py_RETURN_NONE;
}

PyObject* IIsOpen(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsOpen() ? 1 : 0);
}

PyMethodDef sStatusLogMethods[] = {
    {"open", IOpen, METH_VARARGS,
     "Params: logName,numLines,flags\nOpen a status log for writing to\n'logname' is the name of "
     "the log file (example: special.log)\n'numLines' is the number of lines to display on debug "
     "screen\n'flags' is a VosmarConstants.VtStatusLogFlags"},
    {"write", IWrite, METH_VARARGS,
     "Params: text,color=None\nIf the status log is open, write 'text' to log\n'color' is the "
     "display color in debug screen"},
    {"close", IClose, METH_NOARGS, "Close the status log file"},
    {"isOpen", IIsOpen, METH_NOARGS, "Returns whether the status log is currently opened"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sStatusLogType({"Vosmar.vtStatusLog", "A status log class", sizeof(ptStatusLog),
                                   pyGlue::WrapperNew<pyStatusLog>, IInitNothing,
                                   pyGlue::WrapperDealloc<pyStatusLog>, sStatusLogMethods});

// 255 times a component, cut toward zero; a value outside the 64-bit range
// (or NaN) gives 0 rather than an undefined conversion.
int64_t IScaled(float component) {
    const float scaled = 255.f * component;
    // NaN fails both comparisons, so the negated test catches it along with the huge values. A
    // component of 0.5 scales to 127.5 and ends as 127.
    if (!(scaled > -9.0e18f && scaled < 9.0e18f))
        return 0;
    return static_cast<int64_t>(std::trunc(scaled));
}

} // namespace

pyStatusLog::~pyStatusLog() {
    Close();
}

uint32_t pyStatusLog::ColorWord(const crColorRGBA& color) {
    // The sum is unsigned, so a component outside 0 to 1 carries into or borrows from its
    // neighbours. Alpha 0.5 with full red and no green or blue gives 0x7FFF0000; a blue of 2.0
    // gives 510, or 0x1FE, which adds 1 to the green byte.
    const uint64_t word = (static_cast<uint64_t>(IScaled(color.a)) << 24) +
                          (static_cast<uint64_t>(IScaled(color.r)) << 16) +
                          (static_cast<uint64_t>(IScaled(color.g)) << 8) +
                          static_cast<uint64_t>(IScaled(color.b));
    return static_cast<uint32_t>(word);
}

bool pyStatusLog::Open(const ST::string& logName, uint32_t numLines, uint32_t flags) {
    // Closing comes first, so a refused name or a failed creation still ends the previous log and
    // leaves the object closed.
    Close();
    if (!IIsPlainLogName(logName))
        return false;
    // The mask wraps the count instead of capping it: 300 becomes 44 and 256 becomes 0.
    fLog = voStatusLogMgr::GetInstance().CreateStatusLog(static_cast<uint8_t>(numLines & 0xFF),
                                                         logName, flags);
    if (!fLog)
        return false;
    // This object deletes it, whatever the flags asked of the manager.
    fLog->Adopt();
    fLog->SetForceLog(true);
    fICreatedLog = true;
    return true;
}

bool pyStatusLog::Write(const ST::string& text, uint32_t color) {
    if (!fLog)
        return false;
    fLog->AddLine(color, text);
    return true;
}

void pyStatusLog::Close() {
    if (fICreatedLog)
        delete fLog;
    // Clearing both fields makes a second call do nothing, which matters because Open and the
    // destructor both call Close.
    fLog = nullptr;
    fICreatedLog = false;
}

bool pyStatusLog::Check(PyObject* obj) {
    return sStatusLogType.Check(obj);
}

pyStatusLog* pyStatusLog::ConvertFrom(PyObject* obj) {
    // When this returns null a Python error is already set, so the caller can simply return its
    // own failure value.
    return sStatusLogType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyStatusLog::AddVosmarClasses(PyObject* module) {
    sStatusLogType.AddTo(module);
}

void pyStatusLog::AddConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtStatusLogFlags",
                     {{"kFilledBackground", voStatusLog::kFilledBackground},
                      {"kAppendToLast", voStatusLog::kAppendToLast},
                      {"kDontWriteFile", voStatusLog::kDontWriteFile},
                      {"kDeleteForMe", voStatusLog::kDeleteForMe},
                      {"kAlignToTop", voStatusLog::kAlignToTop},
                      {"kDebugOutput", voStatusLog::kDebugOutput},
                      {"kTimestamp", voStatusLog::kTimestamp},
                      {"kStdout", voStatusLog::kStdout},
                      {"kTimeInSeconds", voStatusLog::kTimeInSeconds},
                      {"kTimeAsDouble", voStatusLog::kTimeAsDouble}});
}
