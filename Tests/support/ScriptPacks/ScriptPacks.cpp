/*
 * Packs a script tree once, puts its packs in the data-file table as memory streams and starts one
 * interpreter that imports from them. Script text then runs in the dictionary of __main__, and its
 * outcome comes back as plain text. EvalScript and ExecScript both go through IEvalText, which
 * leaves its result there under one name, so the next evaluation overwrites it. They need
 * StartScriptEngine to have run first.
 */
#include "support/ScriptPacks/ScriptPacks.h"

#include "support/ScriptPacks/ScriptPackTree.h"
#include "support/TempDir.h"
#include "vfPython/PythonInterface.h"

#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test {

const char* const kPackerPath = VOPYTHONPACK_PATH;

ToolResult RunPacker(const std::vector<std::string>& args, const std::string& workingDir,
                     const ToolOptions& options) {
    return RunTool(kPackerPath, args, workingDir, options);
}

namespace {

struct PackedTree {
    TempDir fDir;
    ToolResult fResult;
    PackedTree() {
        // If the tree can't be written, the packer doesn't run and fResult keeps its default
        // value.
        if (WriteScriptTree(fDir.Path()))
            fResult = RunPacker({"-q", "."}, fDir.Path().string());
    }
};

PackedTree& Tree() {
    static PackedTree tree;
    return tree;
}

std::vector<ST::string> sTracebacks;

void RecordTraceback(const ST::string& traceback) {
    sTracebacks.push_back(traceback);
}

void PutLE32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A pack written byte for byte: entries of (name, code record bytes).
std::string BrokenPack() {
    // The explicit lengths keep the zero bytes, at which a plain literal would be cut. The two
    // longer records are a length word of 5 and five bytes.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"zerosize.py", std::string(4, '\0')},
        {"corrupt.py", std::string("\x05\0\0\0XXXXX", 9)},
        {"notcode.py", std::string("\x05\0\0\0i\x05\0\0\0", 9)},
    };
    // Offsets count from the start of the pack, so the index is measured first: 4 for the count,
    // then 17, 16 and 16 for the entries. The records therefore start at 53, 57 and 66.
    uint32_t offset = 4;
    for (const auto& [name, record] : entries)
        offset += 2 + static_cast<uint32_t>(name.size()) + 4;
    std::string bytes;
    PutLE32(bytes, static_cast<uint32_t>(entries.size()));
    for (const auto& [name, record] : entries) {
        // A safe string: the length word with its mark, then the name
        // bit-inverted.
        const uint16_t word = static_cast<uint16_t>(name.size() | 0xF000);
        // Low byte first: the 11 letters of zerosize.py give 0xF00B, stored as 0B F0.
        bytes.push_back(static_cast<char>(word & 0xFF));
        bytes.push_back(static_cast<char>(word >> 8));
        for (char c : name)
            bytes.push_back(static_cast<char>(~c));
        PutLE32(bytes, offset);
        offset += static_cast<uint32_t>(record.size());
    }
    for (const auto& [name, record] : entries)
        bytes += record;
    return bytes;
}

} // namespace

const std::string& PackedTreeDir() {
    static const std::string dir = Tree().fDir.Path().string();
    return dir;
}

const ToolResult& PackedTreeResult() {
    return Tree().fResult;
}

bool InsertPackBytes(const std::string& tableName, const std::string& bytes) {
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    // Writing leaves the position at the end, so a reader would find nothing without this.
    stream->Rewind();
    return voStreamSource::GetInstance()->InsertFile(tableName.c_str(), std::move(stream));
}

bool InsertPackFile(const std::string& tableName, const std::string& path) {
    const std::string bytes = TempDir::ReadFile(path);
    return !bytes.empty() && InsertPackBytes(tableName, bytes);
}

const std::vector<ST::string>& ReportedTracebacks() {
    return sTracebacks;
}

bool StartScriptEngine() {
    // The initializer runs once; later calls return the first outcome, even a false one, without
    // another try.
    static const bool running = [] {
        // This completes the static tree before the exit handler is registered. Exit work runs in
        // reverse order, so the interpreter is finalized before the tree is destroyed.
        const std::string& dir = PackedTreeDir();
        for (const char* pack : {"python", "group", "dupa", "dupb"})
            InsertPackFile(std::string("python/") + pack + ".pak", dir + "/" + pack + ".pak");
        InsertPackBytes("python/zbad.pak", BrokenPack());
        PythonInterface::SetTracebackReporter(RecordTraceback);
        PythonInterface::initPython();
        // Stopped as the client stops it, before the status logs go.
        std::atexit([] {
            PythonInterface::WeAreInShutdown();
            PythonInterface::finiPython();
        });
        return PythonInterface::IsRunning();
    }();
    return running;
}

bool RunScript(const char* source) {
    PyObject* main = PyImport_AddModule("__main__"); // borrowed
    if (!main)
        return false;
    PyObject* dict = PyModule_GetDict(main);
    // One dictionary serves as globals and locals, so names defined by one call remain for the
    // next.
    PyObject* result = PyRun_String(source, Py_file_input, dict, dict);
    if (!result) {
        PyErr_Print();
        return false;
    }
    Py_DECREF(result);
    return true;
}

namespace {

// The text of the value or of the error, made by the interpreter itself.
const char* kEvalHelper = "def _evaltext(f):\n"
                          "    try:\n"
                          "        v = f()\n"
                          "    except Exception as e:\n"
                          "        return type(e).__name__ + ': ' + str(e)\n"
                          "    return v if isinstance(v, str) else repr(v)\n";

std::string IEvalText(const std::string& lambdaBody) {
    // The lambda delays evaluation until inside the helper's try, so 1/0 gives "ZeroDivisionError:
    // division by zero". A syntax error in the body stops the whole line from compiling and gives
    // "<not run>".
    if (!RunScript(kEvalHelper) ||
        !RunScript(("_evalresult = _evaltext(lambda: " + lambdaBody + ")\n").c_str()))
        return "<not run>";
    PyObject* dict = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyDict_GetItemString(dict, "_evalresult"); // borrowed
    const char* text = result && PyUnicode_Check(result) ? PyUnicode_AsUTF8(result) : nullptr;
    return text ? text : "<not text>";
}

} // namespace

std::string EvalScript(const std::string& expression) {
    // The parentheses keep a comma inside the lambda: "1, 2" becomes a tuple, not a second
    // argument to _evaltext.
    return IEvalText("(" + expression + ")");
}

std::string PyQuoted(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        // A raw line feed would end the single-quoted literal early.
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted;
}

void CheckScript(const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases)
        EXPECT_EQ(EvalScript(c.fExpression), c.fResult) << c.fExpression;
}

void PublishInMain(const char* name, PyObject* owned) {
    ASSERT_NE(owned, nullptr);
    PyObject* main = PyImport_AddModule("__main__"); // borrowed
    // The dictionary takes its own reference, so the caller's is dropped afterwards.
    PyDict_SetItemString(PyModule_GetDict(main), name, owned);
    Py_DECREF(owned);
}

std::string ExecScript(const std::string& statements) {
    const std::string quoted = PyQuoted(statements);
    // As exec compiles at run time, a syntax error in the statements is caught and returned as
    // text. Passing globals() makes assignments land in __main__.
    const std::string text = IEvalText("exec('" + quoted + "', globals())");
    return text == "None" ? "" : text;
}

} // namespace test
