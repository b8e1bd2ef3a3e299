// voGeneratePythonStubs: writes stub modules of the script interface for
// script writers' editors.
//
// The tool starts the embedded interpreter with every engine module exactly
// as the client does, then imports the client's own script "generate_stubs"
// and calls its "run", which walks the engine modules and writes the stubs.
// What the stubs hold is decided by that script, not here.
//
// The client reads scripts only from its packs; this tool instead puts the
// client's "python" folder first on the search path so that the script's
// source is found. It runs the code of the tree it is given: use it on
// trusted trees only.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crCmdParser.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "CoreLib/voProduct.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

#include "CoreLib/crMain.h"

namespace {

enum { kArgClientPath, kArgStubsPath, kArgHelp };

void Write(FILE* stream, const ST::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintHeader() {
    Write(stdout, "voGeneratePythonStubs\n");
    Write(stdout, ST::format("{}\n\n", voProduct::ProductString()));
}

// On standard output when asked for, on standard error after a misuse.
void PrintHelp(FILE* stream) {
    Write(stream, "Available options:\n");
    Write(stream,
          "\t--Client [directory]\tSpecify the directory containing the Vosmar game client\n");
    Write(stream, "\t--Stubs [directory]\tSpecify the directory to output the Python stubs\n");
    Write(stream, "\t--help\t\t\tDisplay this help message.\n");
}

bool CheckScriptsDir(const voFileName& scriptsDir) {
    const voFileInfo dirInfo(scriptsDir);
    if (!dirInfo.Exists() || !dirInfo.IsDirectory())
        return false;
    const voFileInfo systemInfo(voFileName::Join(scriptsDir, "system"));
    return systemInfo.Exists() && systemInfo.IsDirectory();
}

PyObject* PyUnicode_FromSTString(const ST::string& text) {
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// The pending exception as "Type: text", left pending for PyErr_Print.
ST::string PendingErrorText() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    ST::string text = "an unknown error";
    if (type) {
        const char* name = reinterpret_cast<PyTypeObject*>(type)->tp_name;
        text = name ? name : "an error";
        pyObjectRef message(value ? PyObject_Str(value) : nullptr);
        const char* utf8 = message ? PyUnicode_AsUTF8(message.Get()) : nullptr;
        if (utf8 && *utf8)
            text += ST::format(": {}", utf8);
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return text;
}

// Restores the working directory the tool was started in.
class WorkingDirGuard {
public:
    explicit WorkingDirGuard(voFileName dir) : fDir(std::move(dir)) {}
    ~WorkingDirGuard() { (void)chdir(fDir.AsString().c_str()); }
    WorkingDirGuard(const WorkingDirGuard&) = delete;
    WorkingDirGuard& operator=(const WorkingDirGuard&) = delete;

private:
    voFileName fDir;
};

// Puts the client's script sources first on the search path: the client
// itself imports only from its packs, but the generator is a source script.
bool PrependScriptsPath(const voFileName& clientPath) {
    const voFileName scripts = voFileSystem::AbsolutePath(voFileName::Join(clientPath, "python"));
    PyObject* path = PySys_GetObject("path"); // borrowed
    pyObjectRef entry(PyUnicode_FromSTString(scripts.AsString()));
    if (!path || !PyList_Check(path) || !entry || PyList_Insert(path, 0, entry.Get()) < 0) {
        PyErr_Clear();
        return false;
    }
    return true;
}

void GenerateStubs(const voFileName& clientPath, const ST::string& stubsDir) {
    {
        WorkingDirGuard restore(voFileSystem::GetCWD());
        (void)chdir(clientPath.AsString().c_str());
        PythonInterface::initPython();
    }
    // The start-up reports its own failures to the script log only; an
    // interpreter that did not come up is never called into.
    if (!PythonInterface::IsRunning())
        throw std::runtime_error("The Python interpreter could not be started");
    if (!PrependScriptsPath(clientPath))
        throw std::runtime_error("Failed to add the client's python directory to sys.path");
    // The client's folder is the user's: importing its sources leaves no
    // compiled copies ("__pycache__") in it.
    PySys_SetObject("dont_write_bytecode", Py_True);

    pyObjectRef moduleName(PyUnicode_FromSTString("generate_stubs"));
    pyObjectRef module(moduleName ? PyImport_Import(moduleName.Get()) : nullptr);
    if (!module) {
        PyErr_Clear();
        throw std::runtime_error("Failed to import generate_stubs.py");
    }

    PyObject* run = PythonInterface::GetModuleItem("run", module.Get()); // borrowed
    if (!run)
        throw std::runtime_error("Could not find generate_stubs.run()");
    if (!PyCallable_Check(run))
        throw std::runtime_error("generate_stubs.run is not callable!");
    pyObjectRef function(Py_NewRef(run));

    Write(stdout, "Generating stubs...\n");
    std::fflush(stdout);

    pyObjectRef result;
    if (!stubsDir.empty()) {
        pyObjectRef dir(PyUnicode_FromSTString(stubsDir));
        if (dir)
            result.Reset(PyObject_CallOneArg(function.Get(), dir.Get()));
    } else {
        result.Reset(PyObject_CallNoArgs(function.Get()));
    }
    const ST::string why = result ? ST::string() : PendingErrorText();
    if (!result)
        PyErr_Print();
    // The interpreter's output is captured, and only collecting it writes it
    // to the script log: without this the script's output and the error
    // that stopped it would be lost.
    PythonInterface::getOutputAndReset();
    if (!result) {
        const voStatusLog* log = PythonInterface::GetLog();
        const voFileName logFile = log ? log->GetWrittenFile() : voFileName();
        throw std::runtime_error(ST::format("generate_stubs.run() failed: {}{}", why,
                                            logFile.IsValid()
                                                ? ST::format(" (the traceback is in {})", logFile)
                                                : ST::string())
                                     .to_std_string());
    }
    result.Reset();
    function.Reset();
    module.Reset();
    PythonInterface::finiPython();
}

} // namespace

static int crMain(std::vector<ST::string> args) {
    PrintHeader();

    const voCmdArgDef cmdLineArgs[] = {
        {kCmdArgFlagged | kCmdTypeString, "Client", kArgClientPath},
        {kCmdArgFlagged | kCmdTypeString, "Stubs", kArgStubsPath},
        {kCmdArgFlagged | kCmdTypeBool, "help", kArgHelp},
    };
    voCmdParser cmdParser(cmdLineArgs, std::size(cmdLineArgs));
    if (!cmdParser.Parse(args)) {
        PrintHelp(stderr);
        return 1;
    }
    if (cmdParser.GetBool(kArgHelp)) {
        PrintHelp(stdout);
        return 0;
    }

    const voFileName clientPath(cmdParser.GetString(kArgClientPath));
    const voFileInfo clientInfo(clientPath);
    if (clientPath.AsString().empty() || !clientInfo.Exists() || !clientInfo.IsDirectory()) {
        Write(stderr, "The specified client directory is invalid.\n");
        return 1;
    }
    if (!CheckScriptsDir(voFileName::Join(clientPath, "python"))) {
        Write(stderr, "The specified client directory does not appear to have a valid Vosmar "
                      "Python directory.\n");
        return 1;
    }

    try {
        GenerateStubs(clientPath, cmdParser.GetString(kArgStubsPath));
    } catch (const std::exception& error) {
        std::fflush(stdout);
        Write(stderr, ST::format("ERROR: {}\n", error.what()));
        PythonInterface::finiPython();
        return 1;
    }
    return 0;
}
