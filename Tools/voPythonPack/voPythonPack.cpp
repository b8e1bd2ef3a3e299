// voPythonPack: compiles a directory of game scripts into the script packs
// the client loads.
//
// Every script is imported once in an embedded interpreter, compiled, and
// classified: a script-modifier script (its module, with the shared glue
// appended, answers glue_getBlockID with an integer) is packed together with
// the glue; any other script is an import file and is packed alone. The
// directory itself, its packages and the special folders "system" (the
// standard library) and "vosmar" (support modules and "glue.py") go into
// "python.pak"; every other first-level folder that is not a package gets a
// pack of its own.
//
// Marshalled code is bound to the interpreter that wrote it: only this tool,
// linked with the client's interpreter library, makes packs the client can
// read. Each pack is made by a freshly started interpreter.
//
// A script that does not compile or run leaves an entry without code and a
// warning. A pack that cannot be made whole (a script or the glue that
// cannot be read, an interpreter that does not start) or cannot be written
// is not written at all: the old pack stays as it was, one line names what
// was missing, and the tool ends with status 1 (after the other packs, when
// those can still be made). Each pack is written to a temporary file that
// replaces the old pack only once complete; an interrupt (SIGINT, SIGTERM)
// removes it before the signal ends the tool.

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <marshal.h>

#include "CoreLib/crCmdParser.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "CoreLib/voFileSystem.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"
#include "voFile/voFileReplacer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "CoreLib/crMain.h"

namespace {

enum { kArgPath, kArgQuiet, kArgHelp1, kArgHelp2 };

const std::set<ST::string, ST::less_i> s_ignoreSubdirs = {"vosmar", "system", "__pycache__"};
const std::set<ST::string, ST::less_i> s_ignoreModules = {"importlib._bootstrap",
                                                          "importlib._bootstrap_external"};
constexpr const char* kModuleFile = "__init__.py";

FILE* out = stdout;              // progress text; /dev/null in quiet mode
bool sInterpreterFailed = false; // a start failed: no further attempt in this process
bool sFailed = false;            // a pack or an interpreter failed: exit status 1
bool sStop = false;              // no further pack can be made whole

template <typename... Args>
void Print(FILE* stream, const char* fmt, const Args&... args) {
    const ST::string text = ST::format(fmt, args...);
    std::fwrite(text.data(), 1, text.size(), stream);
}

// On standard output when asked for, on standard error after a misuse.
void PrintUsage(FILE* stream) {
    std::fputs("The Python Pack Utility\n", stream);
    std::fputs("Usage:\n", stream);
    std::fputs("voPythonPack [options] <directory to pack...>\n", stream);
    std::fputs("NOTE: the directory to pack must have full system and vosmar dirs.\n", stream);
    std::fputs("\nAvailable options:\n", stream);
    std::fputs("\t-q\tQuiet  - Only print errors\n", stream);
    std::fputs("\t-h\tHelp   - Print this help\n", stream);
}

// The whole file, or false (errno telling why) when it cannot be opened or
// read to its end.
bool ReadWholeFile(const voFileName& name, std::string* text) {
    FILE* file = voFileSystem::Open(name, "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text->append(buffer, got);
    const bool whole = !std::ferror(file);
    const int error = errno;
    std::fclose(file);
    errno = error;
    return whole;
}

// The one line of a pack left unwritten because a file it needs cannot be
// read.
void ReportUnreadable(const voFileName& file, const voFileName& pakName) {
    Print(stderr, "ERROR: Unable to read {} ({}); {} is left as it was\n", file,
          std::strerror(errno), pakName);
}

void StripCarriageReturns(std::string* text) {
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
}

// The first folder of a pack's file list that is there but cannot be
// listed: a pack made without its scripts would pass for a whole one.
struct ListingFault {
    bool fFailed = false;
    voFileName fFolder;
    int fError = 0;
    std::string fUnnamed; // a script's name that is not UTF-8, shown escaped

    void Note(const voFileName& folder, int error) {
        if (fFailed || !voFileInfo(folder).Exists())
            return; // a folder that is not there holds nothing to pack
        fFailed = true;
        fFolder = folder;
        fError = error;
    }
    void NoteUnnamed(const voFileName& folder, const std::string& name) {
        if (fFailed)
            return;
        fFailed = true;
        fFolder = folder;
        fUnnamed = name;
    }
};

// A script whose name is not UTF-8 cannot be named in a pack; the listing
// leaves it out, so it is looked for here. Its name, with the bytes that
// are not printable ASCII as \xNN, or empty when there is none.
std::string UnnamedScript(const voFileName& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.AsString().c_str()), closedir);
    while (const dirent* entry = dir ? readdir(dir.get()) : nullptr) {
        const std::string_view name(entry->d_name);
        if (!name.ends_with(".py"))
            continue;
        try {
            (void)ST::string(entry->d_name);
        } catch (const ST::unicode_error&) {
            std::string shown;
            for (unsigned char c : name) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\x%02X", unsigned(c));
                shown += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(escaped);
            }
            return shown;
        }
    }
    return {};
}

void FindSubDirs(std::vector<ST::string>& dirnames, const voFileName& path,
                 ListingFault* fault = nullptr) {
    std::error_code error;
    std::filesystem::directory_iterator it(path.AsString().c_str(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ST::string name;
        try {
            name = ST::string(it->path().filename().string());
        } catch (const ST::unicode_error&) {
            continue; // a name that is not text cannot be a module
        }
        if (name == "." || name == "..")
            continue;
        if (!voFileInfo(voFileName::Join(path, name)).IsDirectory())
            continue;
        if (s_ignoreSubdirs.count(name) == 0)
            dirnames.push_back(name);
    }
    if (error && fault)
        fault->Note(path, error.value());
}

void FindFiles(std::vector<ST::string>& filenames, std::vector<voFileName>& pathnames,
               const voFileName& path, ListingFault* fault) {
    bool opened = false;
    for (const voFileName& file : voFileSystem::ListDir(path, "*.py", &opened)) {
        filenames.push_back(file.GetFileName());
        pathnames.push_back(path);
    }
    if (!opened) {
        fault->Note(path, errno);
        return;
    }
    const std::string unnamed = UnnamedScript(path);
    if (!unnamed.empty())
        fault->NoteUnnamed(path, unnamed);
}

void FindPackages(std::vector<ST::string>& fileNames, std::vector<voFileName>& pathNames,
                  const voFileName& path, const ST::string& parent_package, ListingFault* fault) {
    std::vector<ST::string> packages;
    FindSubDirs(packages, path, fault);
    for (const ST::string& dir : packages) {
        const ST::string packageName =
            parent_package.empty() ? dir : ST::format("{}.{}", parent_package, dir);
        const voFileName packagePath = voFileName::Join(path, dir);
        std::vector<ST::string> files;
        std::vector<voFileName> paths;
        FindFiles(files, paths, packagePath, fault);
        if (std::find(files.begin(), files.end(), ST::string(kModuleFile)) == files.end())
            continue;
        for (size_t i = 0; i < files.size(); ++i) {
            fileNames.push_back(ST::format("{}.{}", packageName, files[i]));
            pathNames.push_back(paths[i]);
        }
        FindPackages(fileNames, pathNames, packagePath, packageName, fault);
    }
}

// The configuration's strings are wide; in UTF-8 mode the locale decoder
// reads UTF-8, so non-ASCII folders survive.
bool AppendSearchPath(PyConfig& config, const voFileName& dir) {
    wchar_t* wide = Py_DecodeLocale(dir.AsString().c_str(), nullptr);
    if (!wide)
        return false;
    PyStatus status = PyWideStringList_Append(&config.module_search_paths, wide);
    PyMem_RawFree(wide);
    return !PyStatus_Exception(status);
}

bool StartInterpreter(const voFileName& rootPath, const std::vector<ST::string>& extraDirs) {
    if (Py_IsInitialized())
        return true;
    if (sInterpreterFailed)
        return false;
    // Without its codecs the interpreter cannot start, and says so only in
    // a dump of its search path: the missing folder is named instead.
    const voFileName encodings = voFileName::Join(rootPath, "system", "encodings");
    if (!voFileInfo(voFileName::Join(encodings, kModuleFile)).Exists()) {
        Print(stderr, "ERROR: Python cannot start: {} holds no {}\n", encodings, kModuleFile);
        sInterpreterFailed = true;
        return false;
    }
    PyPreConfig preConfig;
    PyPreConfig_InitIsolatedConfig(&preConfig);
    preConfig.utf8_mode = 1;
    PyStatus status = Py_PreInitialize(&preConfig);
    if (PyStatus_Exception(status)) {
        Print(stderr, "Python {} pre-init failed: {}\n", PythonInterface::GetVersion(),
              status.err_msg ? status.err_msg : "");
        sInterpreterFailed = true;
        return false;
    }
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.optimization_level = 2;
    config.write_bytecode = 0;
    config.site_import = 0;
    // Ctrl-C is the tool's, which removes the half-written pack.
    config.install_signal_handlers = 0;
    config.module_search_paths_set = 1;
    status = PyConfig_SetBytesString(&config, &config.program_name, "vosmar");
    bool pathOk = AppendSearchPath(config, rootPath) &&
                  AppendSearchPath(config, voFileName::Join(rootPath, "vosmar")) &&
                  AppendSearchPath(config, voFileName::Join(rootPath, "system")) &&
                  AppendSearchPath(config, voFileName::Join(rootPath, "system", "lib-dynload"));
    for (const ST::string& dir : extraDirs)
        pathOk = pathOk && AppendSearchPath(config, voFileName::Join(rootPath, dir));
    if (!PyStatus_Exception(status) && pathOk)
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status) || !pathOk) {
        Print(stderr, "Python {} init failed: {}\n", PythonInterface::GetVersion(),
              status.err_msg ? status.err_msg : "search path not representable");
        sInterpreterFailed = true;
        return false;
    }
    return true;
}

// Compiles, runs and classifies one script; the code to pack, or null.
PyObject* CompileEntry(const ST::string& moduleName, const ST::string& importName,
                       const std::string& script, const std::string& combined) {
    if (s_ignoreModules.count(importName) != 0) {
        std::fputs("......module is in skip list ", stderr);
        return nullptr;
    }
    if (!Py_IsInitialized())
        return nullptr;
    pyObjectRef module(PyImport_ImportModule(importName.c_str()));
    if (!module) {
        std::fputs("......import failed ", stderr);
        return nullptr;
    }
    pyObjectRef code(PythonInterface::CompileString(combined.c_str(), importName.c_str()));
    if (!code)
        return nullptr;
    PyObject* dict = PyModule_GetDict(module.Get()); // borrowed
    if (!PyDict_GetItemString(dict, "__builtins__"))
        PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    pyObjectRef result(PyEval_EvalCode(code.Get(), dict, dict));
    if (!result) {
        PyErr_Print();
        Print(stderr, "......blast! Error during run-code in {}!\n", moduleName);
        return code.Release();
    }
    result.Reset();
    PyErr_Clear();
    pyObjectRef glueName(voPython::ConvertFrom(importName));
    if (glueName)
        PyDict_SetItemString(dict, "glue_name", glueName.Get());
    PyErr_Clear();
    PyObject* getBlockID = PyDict_GetItemString(dict, "glue_getBlockID"); // borrowed
    if (getBlockID && PyCallable_Check(getBlockID)) {
        pyObjectRef blockID(PyObject_CallNoArgs(getBlockID));
        PyErr_Clear();
        if (blockID && PyLong_Check(blockID.Get())) {
            std::fputs("a PythonFile modifier(tm) ", out);
            return code.Release();
        }
    }
    std::string alone = script + '\n';
    StripCarriageReturns(&alone);
    PyObject* importCode = PythonInterface::CompileString(alone.c_str(), moduleName.c_str());
    if (!importCode)
        return nullptr;
    std::fputs("an import file ", out);
    return importCode;
}

// Writes one entry: its size and code, or a size of 0 when the script does
// not compile. False, with the one line, when the script cannot be read:
// the pack cannot be made whole.
bool WritePythonFile(const ST::string& packName, const voFileName& path, const std::string& glue,
                     const voFileName& pakName, crStream* s) {
    const ST::string moduleName = voFileName(packName).StripFileExt().AsString();
    ST::string importName = moduleName;
    const ptrdiff_t lastDot = moduleName.find_last('.');
    const ST::string lastPart = lastDot < 0 ? moduleName : moduleName.substr(lastDot + 1);
    if (lastPart == "__init__")
        importName = lastDot < 0 ? ST::string() : moduleName.left(static_cast<size_t>(lastDot));
    const voFileName scriptFile = voFileName::Join(path, lastPart + ".py");

    std::string script;
    if (!ReadWholeFile(scriptFile, &script)) {
        ReportUnreadable(scriptFile, pakName);
        return false;
    }
    Print(out, "== Packing {}, ", moduleName);
    std::string combined = script + "\n" + glue;
    StripCarriageReturns(&combined);

    pyObjectRef code(CompileEntry(moduleName, importName, script, combined));
    if (code) {
        pyObjectRef marshalled(PyMarshal_WriteObjectToString(code.Get(), 4));
        if (!marshalled)
            PyErr_Print();
        const char* bytes = marshalled ? PyBytes_AsString(marshalled.Get()) : nullptr;
        const Py_ssize_t size = marshalled ? PyBytes_Size(marshalled.Get()) : 0;
        std::fputs("\n", out);
        s->WriteLE32(static_cast<uint32_t>(size));
        if (bytes && size > 0)
            s->Write(static_cast<uint32_t>(size), bytes);
        return true;
    }
    std::fputs("......blast! ", stderr);
    const bool pending = Py_IsInitialized() && PyErr_Occurred();
    if (pending)
        Print(stderr, "Compile error in {}!\n", moduleName);
    else
        std::fputs("No code available!\n", stderr);
    s->WriteLE32(0);
    if (pending)
        PyErr_Print();
    return true;
}

// The pack's bytes: the directory with placeholder offsets, every entry,
// then the directory again with the real offsets. False when the pack
// cannot be made whole (the reason already written).
bool WritePack(crStream* s, const std::vector<ST::string>& fileNames,
               const std::vector<voFileName>& pathNames, const std::string& glue,
               const voFileName& rootPath, const std::vector<ST::string>& extraDirs,
               const voFileName& pakName) {
    s->WriteLE32(static_cast<uint32_t>(fileNames.size()));
    for (const ST::string& name : fileNames) {
        s->WriteSafeString(name);
        s->WriteLE32(0);
    }

    // An empty pack needs no compiler; without one, no entry would have
    // code.
    if (!fileNames.empty() && !StartInterpreter(rootPath, extraDirs)) {
        sStop = true; // no later pack can be compiled either
        return false;
    }

    std::vector<uint32_t> filePositions(fileNames.size(), 0);
    for (size_t i = 0; i < fileNames.size(); ++i) {
        filePositions[i] = s->GetPosition();
        if (!WritePythonFile(fileNames[i], pathNames[i], glue, pakName, s))
            return false;
    }

    s->SetPosition(4);
    for (size_t i = 0; i < fileNames.size(); ++i) {
        s->WriteSafeString(fileNames[i]);
        s->WriteLE32(filePositions[i]);
    }
    return true;
}

void PackDirectory(const voFileName& dir, const voFileName& rootPath, const voFileName& pakName,
                   const std::vector<ST::string>& extraDirs, bool packSysAndVosmar) {
    Print(out, "\nCreating {} using the contents of {}\n", pakName, dir);
    Print(out, "Changing working directory to {}\n", rootPath);
    if (!rootPath.IsValid() || chdir(rootPath.AsString().c_str()) != 0) {
        Print(stderr, "ERROR: Unable to enter {} ({}); {} is left as it was\n", rootPath,
              std::strerror(errno), pakName);
        sFailed = true;
        return;
    }
    Print(out, "Directory changed to {}\n", rootPath);

    std::vector<ST::string> fileNames;
    std::vector<voFileName> pathNames;
    ListingFault fault;
    FindFiles(fileNames, pathNames, dir, &fault);
    FindPackages(fileNames, pathNames, dir, "", &fault);
    if (packSysAndVosmar) {
        std::fputs("\nAdding the system and vosmar directories to this pack file...\n", out);
        for (const char* special : {"system", "vosmar"}) {
            const voFileName specialDir = voFileName::Join(dir, special);
            FindFiles(fileNames, pathNames, specialDir, &fault);
            FindPackages(fileNames, pathNames, specialDir, "", &fault);
        }
    }
    if (fault.fFailed && !fault.fUnnamed.empty()) {
        Print(stderr,
              "ERROR: {} holds the script {}, whose name is not UTF-8 text; {} is left as "
              "it was\n",
              fault.fFolder, fault.fUnnamed, pakName);
        sFailed = true;
        return;
    }
    if (fault.fFailed) {
        errno = fault.fError;
        ReportUnreadable(fault.fFolder, pakName);
        sFailed = true;
        return;
    }

    // Every script is packed with the glue: without it no pack can be made
    // whole.
    std::string glue;
    const voFileName glueFile = voFileName::Join("vosmar", "glue.py");
    if (!fileNames.empty() && !ReadWholeFile(glueFile, &glue)) {
        ReportUnreadable(glueFile, pakName);
        sFailed = true;
        sStop = true;
        return;
    }

    bool writerRan = false;
    bool whole = false;
    const bool written = voFileReplacer::WriteFileReplacing(pakName, [&](crStream* s) {
        writerRan = true;
        whole = WritePack(s, fileNames, pathNames, glue, rootPath, extraDirs, pakName);
        return whole;
    });
    const int error = errno;
    if (Py_IsInitialized())
        Py_FinalizeEx();
    if (!written) {
        // A pack that could not be made whole has said why already.
        if (!writerRan || whole)
            Print(stderr, "ERROR: Unable to create {} ({}); the old pack is left as it was\n",
                  pakName, std::strerror(error));
        sFailed = true;
        return;
    }
    Print(out, "\nPython Package written to {}\n", pakName);
}

} // namespace

static int crMain(std::vector<ST::string> args) {
    voTempFileNote::RemoveNotedFilesOnInterrupt();
    const voCmdArgDef defs[] = {
        {kCmdArgOptional | kCmdTypeString, "path", kArgPath},
        {kCmdArgFlagged | kCmdTypeBool, "quiet", kArgQuiet},
        {kCmdArgFlagged | kCmdTypeBool, "help", kArgHelp1},
        {kCmdArgFlagged | kCmdTypeBool, "?", kArgHelp2},
    };
    voCmdParser cmdParser(defs, std::size(defs));
    if (!cmdParser.Parse(args)) {
        PrintUsage(stderr);
        return 1;
    }
    if (cmdParser.GetBool(kArgHelp1) || cmdParser.GetBool(kArgHelp2)) {
        PrintUsage(stdout);
        return 0;
    }
    if (cmdParser.GetBool(kArgQuiet)) {
        out = std::fopen("/dev/null", "w");
        if (!out)
            out = stdout;
    }
    const voFileName baseDir = cmdParser.IsSpecified(kArgPath)
                                   ? voFileName(cmdParser.GetString(kArgPath))
                                   : voFileName(".");
    const voFileInfo baseInfo(baseDir);
    if (!baseInfo.IsDirectory()) {
        Print(stderr, "ERROR: Unable to open the folder {} ({})\n", baseDir,
              std::strerror(baseInfo.Exists() ? ENOTDIR : ENOENT));
        return 1;
    }
    std::fputs("The Python Pack Utility\n", out);

    std::vector<ST::string> dirNames;
    FindSubDirs(dirNames, baseDir);
    const voFileName rootPath = voFileSystem::AbsolutePath(baseDir);

    PackDirectory(rootPath, rootPath, voFileName::Join(rootPath, "python.pak"), dirNames, true);
    for (const ST::string& name : dirNames) {
        if (sStop)
            break;
        // A folder that cannot be listed might be a package: python.pak has
        // named it already, and it gets no pack of its own.
        bool listed = false;
        const voFileName dir = voFileName::Join(rootPath, name);
        if (voFileSystem::ListDir(dir, kModuleFile, &listed).empty() && listed)
            PackDirectory(name, rootPath, voFileName::Join(rootPath, name + ".pak"), dirNames,
                          false);
    }

    if (out != stdout)
        std::fclose(out);
    return sFailed ? 1 : 0;
}
