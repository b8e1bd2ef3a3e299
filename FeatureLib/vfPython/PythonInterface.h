// PythonInterface: the embedded interpreter's life in the client.
//
// initPython starts the interpreter once (isolated, UTF-8 mode, in two
// phases so that the packed-module finder is on sys.meta_path before the
// main phase imports anything), makes the engine modules and replaces
// sys.stdout, sys.stderr and sys.excepthook with the capturing redirectors.
// Everything captured goes to the script log "Python.log"; the text of every
// unhandled script exception also goes to the traceback reporter, which the
// comm layer installs to send it to the auth server.
//
// The packs must be in the data-file table before initPython: the main
// phase's own imports already ask the finder.
//
// Static members only. Main thread only: it holds the interpreter lock from
// start-up to finalisation and never releases it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"

class voStatusLog;

class PythonInterface {
public:
    // Receives the error text of one unhandled script exception (all error
    // text written since the previous report, the display included).
    using TracebackReporter = void (*)(const ST::string& traceback);

    // Life cycle
    static void initPython();
    static void WeAreInShutdown() { IsInShutdown = true; }
    // Finalises once the start count drops to 0, only after WeAreInShutdown.
    // Script threads that are not daemons get fThreadWaitSeconds in all to
    // end; those still running then are logged and left behind, so that the
    // program always gets to its exit.
    static void finiPython();
    static bool IsRunning() { return initialized > 0 && Py_IsInitialized(); }

    // Output
    // The captured standard output since the last call, also written to the
    // script log; empty (and nothing logged) without redirectors.
    static ST::string getOutputAndReset();
    static voStatusLog* GetLog() { return dbgLog; }

    // The developer console
    // Runs one interactive statement in the module ("__main__" when null).
    static void RunStringInteractive(const char* command, PyObject* module);
    // The module registered as name when it is a module, else null (borrowed).
    static PyObject* FindModule(const char* name);
    // The object stored under name in the module's dictionary (borrowed), or
    // null when the module is null or holds no such name; never sets an error.
    static PyObject* GetModuleItem(const char* name, PyObject* module);

    // Imports
    // The finders sys.meta_path held once start-up was done (the
    // interpreter's own and the engine's pack finder), in that order, as a
    // tuple (borrowed); null when not running. Finders that scripts add
    // later are not among them.
    static PyObject* GetOwnFinders() { return IsRunning() ? ownFinders : nullptr; }

    // Compiling (the script packer): the text as a whole module, with the
    // interpreter's grammar and optimisation level; null with the error
    // pending on failure.
    static PyObject* CompileString(const char* text, const char* fileName);
    // The linked interpreter's version number ("3.11.2"), without the build text.
    static ST::string GetVersion();

    // Errors
    // Prints the pending script error the way the interpreter prints an
    // uncaught one (through sys.excepthook, hence the redirectors and the
    // traceback reporter; the error kept as sys.last_value) and clears it.
    // Unlike the interpreter's own print, a SystemExit, whether the script
    // or its except hook raised it, is printed as an error like any other:
    // a script never ends the program.
    static void PrintError();

    // Exception reports
    // The comm layer installs the function that sends a traceback to the
    // auth server; without one the text is only logged.
    static void SetTracebackReporter(TracebackReporter reporter) { sTracebackReporter = reporter; }
    static void ReportTraceback(const ST::string& traceback);

    static voStatusLog* dbgLog;         // "Python.log", made at the first start attempt
    static bool FirstTimeInit;          // cleared at the first start attempt
    static int initialized;             // starts completed minus finiPython calls
    static bool IsInShutdown;           // set by WeAreInShutdown
    static PyObject* builtInModuleName; // interned "__builtins__"
    static PyObject* stdOut;            // the vtOutputRedirector
    static PyObject* stdErr;            // the vtErrorRedirector
    static PyObject* ownFinders;        // tuple of the finders at start-up
    static double fThreadWaitSeconds;   // finiPython's wait for script threads

private:
    static void IReportInitError(const char* step, const PyStatus& status);
    static void IInstallImporter();
    static void IInitBuiltinModule(const char* name, const char* doc, void (*classes)(PyObject*),
                                   void (*methods)(PyObject*));
    static void IInstallRedirectors();
    static void IWaitForScriptThreads();

    static TracebackReporter sTracebackReporter;
};
