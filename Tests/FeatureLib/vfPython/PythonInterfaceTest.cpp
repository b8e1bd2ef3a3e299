// The client's interpreter over the fixture's packs: start-up, the packed
// module importer, output capture, the except hook, the console's
// interactive runs, finalisation and alarms.
#include "vfPython/PythonInterface.h"
#include "support/GameClock.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfPython/pyAlarmMgr.h"
#include "vfPython/pyCallback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream text(test::ReadLog("Python.0.log"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The lines ending with the text (the log puts a time stamp in front).
size_t CountLines(const std::string& text) {
    size_t count = 0;
    for (const std::string& line : LogLines())
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            ++count;
    return count;
}

// The value of an expression evaluated in "__main__", as its str().
std::string Eval(const char* expression) {
    PyObject* dict = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* value = PyRun_String(expression, Py_eval_input, dict, dict);
    if (!value) {
        PyErr_Clear();
        return "<raised>";
    }
    PyObject* text = PyObject_Str(value);
    std::string result = text ? PyUnicode_AsUTF8(text) : "<no text>";
    Py_XDECREF(text);
    Py_DECREF(value);
    return result;
}

class PythonInterfaceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::PackedTreeResult().status, 0) << test::PackedTreeResult().err;
        ASSERT_TRUE(test::StartScriptEngine()) << test::ReadLog("Python.0.log");
        PythonInterface::getOutputAndReset();
    }
};

// The interpreter starts once per process, so its start-up lines are looked
// for in the whole log, whichever test started it.
size_t CountLinesOfTheWholeLog(const std::string& text) {
    size_t count = 0;
    std::istringstream lines(test::TempDir::ReadFile(test::LogFile("Python.0.log")));
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            ++count;
    return count;
}

TEST_F(PythonInterfaceTest, StartUpLogsTheImporterAndTheLinkedVersion) {
    const std::string alive = "Python " + std::string(PythonInterface::GetVersion().c_str()) +
                              " interpreter is now alive!";
    EXPECT_EQ(PythonInterface::GetVersion().left(5), "3.11.");
    for (const char* line :
         {"Begin initializing PEP 451 python.pak functionality...",
          "Creating _VosmarImport module...", "Installing PEP 451 machinery...", alive.c_str()})
        EXPECT_EQ(CountLinesOfTheWholeLog(line), 1u) << line << "\n"
                                                     << test::ReadLog("Python.0.log");
    EXPECT_EQ(CountLinesOfTheWholeLog("Failed"), 0u);
    ASSERT_TRUE(test::RunScript("import sys"));
    EXPECT_EQ(Eval("(sys.flags.isolated, sys.flags.utf8_mode, sys.flags.no_site)"), "(1, 1, 1)");
    // The finder follows the interpreter's own finders of the core phase and
    // precedes the path finder of the main phase.
    EXPECT_EQ(Eval("[getattr(f, '__name__', type(f).__name__) for f in sys.meta_path]"),
              "['BuiltinImporter', 'FrozenImporter', 'vtModulePackFinder', 'PathFinder']");
    for (const char* module : {"Vosmar", "VosmarConstants", "VosmarGame", "VosmarGameConstants",
                               "VosmarNetConstants", "VosmarVaultConstants"})
        EXPECT_NE(PythonInterface::FindModule(module), nullptr) << module;
    EXPECT_EQ(Eval("sys.modules['Vosmar'].__doc__"), "Vosmar 2.0 Game Library");
    // The main phase took the encodings package from the pack.
    EXPECT_EQ(Eval("sys.modules['encodings'].__spec__.origin"), "encodings.__init__");
    // A second start does nothing and logs nothing.
    const size_t lines = LogLines().size();
    PythonInterface::initPython();
    EXPECT_EQ(LogLines().size(), lines);
}

TEST_F(PythonInterfaceTest, ClassNamesAndDocTextsAreTheContractTexts) {
    ASSERT_TRUE(test::RunScript("import sys, _VosmarImport\n"
                                "out, err = type(sys.stdout), type(sys.stderr)\n"
                                "finder = _VosmarImport.vtModulePackFinder\n"
                                "loader = _VosmarImport.vtModulePackLoader\n"));
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"out.__module__ + '.' + out.__qualname__", "Vosmar.vtOutputRedirector"},
        {"err.__module__ + '.' + err.__qualname__", "Vosmar.vtErrorRedirector"},
        {"finder.__module__ + '.' + finder.__qualname__", "Vosmar.vtModulePackFinder"},
        {"loader.__module__ + '.' + loader.__qualname__", "Vosmar.vtModulePackLoader"},
        {"out.__doc__", "A class that is used to redirect stdout and stderr"},
        {"err.__doc__", "A class that is used to redirect stdout and stderr"},
        {"out.write.__doc__", "Adds text to the output object"},
        {"out.flush.__doc__", "Flushes the output (currently a no-op)"},
        {"err.write.__doc__", "Adds text to the output object"},
        {"err.excepthook.__doc__", "Handles exceptions"},
        {"err.flush.__doc__", "Flushes the output (currently a no-op)"},
        {"finder.__doc__", "PEP 451 module finder for voPythonPack"},
        {"loader.__doc__", "PEP 451 module loader for voPythonPack"},
        // Empty doc texts, which the interpreter shows as None.
        {"finder.find_spec.__doc__", "None"},
        {"loader.exec_module.__doc__", "None"},
        {"sys.excepthook == sys.stderr.excepthook", "True"},
        // The redirectors accept anything on __init__ and do nothing.
        {"type(out(1, 2, key=3)).__name__", "vtOutputRedirector"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.text) << c.expression;
}

TEST_F(PythonInterfaceTest, PackedModulesPackagesAndSubmodulesImport) {
    ASSERT_TRUE(test::RunScript("import importmod, modifier, pkg, pkg.sub, pkg.deep.leaf, both\n"
                                "from pkg.deep import leaf\n"
                                "import grouped, dupmod\n"));
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"importmod.answer()", "42"},
        // The modifier's code carries the glue; its helper came from "vosmar".
        {"(modifier.DOUBLED, modifier.glue_getBlockID())", "(42, 7)"},
        {"hasattr(importmod, 'glue_getBlockID')", "False"},
        {"(pkg.PKG, pkg.sub.SUB, pkg.deep.DEEP, leaf.LEAF)", "('pkg', 'sub', 'deep', 'leaf')"},
        {"(pkg.__path__, pkg.__spec__.origin)", "([], 'pkg.__init__')"},
        {"pkg.sub.__spec__.origin", "pkg.sub"},
        // A plain module wins over a package of the same name.
        {"(both.KIND, hasattr(both, '__path__'))", "('plain', False)"},
        {"grouped.GROUPED", "True"},
        // Neither pack is on disk: the first in the table's order serves.
        {"dupmod.WHO", "a"},
        {"type(importmod.__loader__).__name__", "vtModulePackLoader"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

TEST_F(PythonInterfaceTest, ImportErrorsCarryTheContractTexts) {
    const struct {
        const char* statement;
        const char* text;
    } cases[] = {
        {"import zerosize", "ImportError: Could not load packed code for module zerosize"},
        {"import corrupt", "ImportError: Could not load packed code for module corrupt"},
        {"import notcode", "ImportError: Could not load packed code for module notcode"},
        {"import notpacked_anywhere", "ModuleNotFoundError: No module named 'notpacked_anywhere'"},
        {"import failing", "RuntimeError: packed module raised"},
        {"import _VosmarImport\n_VosmarImport.vtModulePackFinder()",
         "RuntimeError: Cannot create vtModulePackFinder objects from Python"},
        {"import _VosmarImport\n_VosmarImport.vtModulePackLoader()",
         "RuntimeError: Cannot create vtModulePackLoader objects from Python"},
        {"import sys\nsys.meta_path[2].find_spec(b'x')",
         "TypeError: find_spec expects a string, and optional object, and an optional module "
         "object"},
        {"import sys\nsys.meta_path[2].find_spec('x', None, 5)",
         "TypeError: find_spec expects a string, and optional object, and an optional module "
         "object"},
        {"import importmod\nimportmod.__loader__.exec_module(5)",
         "TypeError: exec_module expects a module object"},
        {"import types, importmod\nm = types.ModuleType('nospec')\nm.__spec__ = None\n"
         "del m.__spec__\nimportmod.__loader__.exec_module(m)",
         "ImportError: module spec missing"},
        {"import types, importmod\nm = types.ModuleType('badorigin')\n"
         "m.__spec__ = types.SimpleNamespace(origin=5)\nimportmod.__loader__.exec_module(m)",
         "ImportError: origin missing or invalid in ModuleSpec for module badorigin"},
        {"import sys\nsys.stdout.write(5)", "TypeError: write expects a string"},
    };
    for (const auto& c : cases) {
        PythonInterface::getOutputAndReset();
        EXPECT_FALSE(test::RunScript(c.statement)) << c.statement;
        const std::string output = PythonInterface::getOutputAndReset().c_str();
        EXPECT_NE(output.find(c.text), std::string::npos) << c.statement << "\n" << output;
    }
    // The finder answers None for what no pack holds.
    EXPECT_EQ(Eval("__import__('sys').meta_path[2].find_spec('nothing', None)"), "None");
}

TEST_F(PythonInterfaceTest, CapturedOutputBecomesLogLinesOnce) {
    ASSERT_TRUE(test::RunScript("print('first line')\nprint('second line')\n"));
    EXPECT_EQ(PythonInterface::getOutputAndReset(), "first line\nsecond line\n");
    EXPECT_EQ(CountLines("first line"), 1u);
    EXPECT_EQ(CountLines("second line"), 1u);
    // Nothing captured: an empty text and no line.
    const size_t lines = LogLines().size();
    EXPECT_EQ(PythonInterface::getOutputAndReset(), "");
    EXPECT_EQ(LogLines().size(), lines);
}

TEST_F(PythonInterfaceTest, InteractiveRunsPrintValuesAndSurviveErrors) {
    PythonInterface::RunStringInteractive("1+1", nullptr);
    EXPECT_EQ(PythonInterface::getOutputAndReset(), "2\n");
    PythonInterface::RunStringInteractive("x = 5", PythonInterface::FindModule("__main__"));
    EXPECT_EQ(PythonInterface::getOutputAndReset(), "");
    PythonInterface::RunStringInteractive("x +* 2", nullptr);
    EXPECT_NE(PythonInterface::getOutputAndReset().find("SyntaxError"), -1);
    PythonInterface::RunStringInteractive("x * 2", nullptr);
    EXPECT_EQ(PythonInterface::getOutputAndReset(), "10\n");
}

TEST_F(PythonInterfaceTest, UnhandledExceptionsReachTheLogAndTheReporter) {
    // Error text an earlier test left collected goes out with a report of
    // its own first.
    EXPECT_FALSE(test::RunScript("raise KeyError('what came before')"));
    PythonInterface::getOutputAndReset();
    const size_t before = test::ReportedTracebacks().size();
    // Error text without an exception travels with the next report.
    ASSERT_TRUE(test::RunScript("import sys\nsys.stderr.write('a warning\\n')\n"));
    EXPECT_FALSE(test::RunScript("raise ValueError('reported failure')"));
    ASSERT_EQ(test::ReportedTracebacks().size(), before + 1);
    const std::string report = test::ReportedTracebacks().back().c_str();
    EXPECT_EQ(report.find("a warning\n"), 0u) << report;
    EXPECT_NE(report.find("Traceback (most recent call last):"), std::string::npos) << report;
    EXPECT_NE(report.find("ValueError: reported failure"), std::string::npos) << report;
    const std::string output = PythonInterface::getOutputAndReset().c_str();
    EXPECT_NE(output.find("ValueError: reported failure"), std::string::npos);
    EXPECT_EQ(CountLines("ValueError: reported failure"), 1u);
    // The report emptied the collected error text.
    EXPECT_FALSE(test::RunScript("raise KeyError('second')"));
    ASSERT_EQ(test::ReportedTracebacks().size(), before + 2);
    EXPECT_EQ(test::ReportedTracebacks().back().find("a warning"), -1);
}

TEST_F(PythonInterfaceTest, FinalisationWaitsForTheShutdownMark) {
    // Finalising ends the interpreter for the program, so it runs in a child.
    EXPECT_EXIT(
        {
            PythonInterface::finiPython();
            const bool stillRunning = Py_IsInitialized() && PythonInterface::GetLog() != nullptr;
            PythonInterface::initialized = 1;
            PythonInterface::WeAreInShutdown();
            PythonInterface::finiPython();
            const bool gone = !Py_IsInitialized() && PythonInterface::GetLog() == nullptr &&
                              PythonInterface::initialized == 0;
            std::_Exit(stillRunning && gone ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A SystemExit is printed as the error it is, by every caller that prints
// script errors, and the program goes on (before, the interpreter's print
// ended it with the script's status).
TEST_F(PythonInterfaceTest, ASystemExitIsPrintedAsAnErrorAndTheProgramGoesOn) {
    const size_t reported = test::ReportedTracebacks().size();
    // Each case's error once more in the script log (some callers write
    // the captured output there themselves).
    auto logged = [](const char* text, size_t before) {
        PythonInterface::getOutputAndReset();
        EXPECT_EQ(CountLines(text), before + 1) << text;
    };
    size_t before = CountLines("SystemExit: 5");
    PythonInterface::RunStringInteractive("raise SystemExit(5)", nullptr);
    logged("SystemExit: 5", before);

    ASSERT_TRUE(test::RunScript("def _leave(result):\n    raise SystemExit(6)\n"));
    PyObject* leave = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")),
                                           "_leave"); // borrowed
    before = CountLines("SystemExit: 6");
    voPython::BuildCallback("VtYesNoDialog", leave)(1);
    logged("SystemExit: 6", before);

    // An except hook that raises SystemExit itself: both are shown.
    ASSERT_TRUE(test::RunScript("import sys\n_hook = sys.excepthook\n"
                                "def _exiting(*args):\n    raise SystemExit(7)\n"
                                "sys.excepthook = _exiting\n"));
    PythonInterface::RunStringInteractive("raise ValueError('shown anyway')", nullptr);
    ASSERT_TRUE(test::RunScript("sys.excepthook = _hook\n"));
    const std::string output = PythonInterface::getOutputAndReset().c_str();
    const size_t hookError = output.find("SystemExit: 7");
    EXPECT_NE(hookError, std::string::npos) << output;
    EXPECT_NE(output.find("ValueError: shown anyway", hookError), std::string::npos) << output;
    EXPECT_EQ(test::ReportedTracebacks().size(), reported + 2) << "the two through the hook";
    EXPECT_EQ(Eval("type(__import__('sys').last_value).__name__"), "ValueError");

    // An alarm's: the alarm clock of the program stays as it was in a child.
    ASSERT_TRUE(test::RunScript("class _Leaving:\n"
                                "    def onAlarm(self, context):\n"
                                "        raise SystemExit(8)\n"
                                "_leaving = _Leaving()\n"));
    EXPECT_EXIT(
        {
            PyObject* obj =
                PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "_leaving");
            // Later than any walk before, so this one is not held back.
            pyAlarmMgr::GetInstance().SetAlarm(1.0e12, 1.0f, obj, 1);
            pyAlarmMgr::GetInstance().Update(1.0e12 + 2.0);
            const std::string text = PythonInterface::getOutputAndReset().c_str();
            std::_Exit(text.find("SystemExit: 8") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ASSERT_TRUE(test::RunScript("del _leave, _hook, _exiting, _leaving, _Leaving\n"));
}

// A script thread that never ends (one sleeping, one spinning) keeps the
// finish waiting only for the bound; it is logged and left behind, a thread
// that ends in time is not, and the program gets to its exit. The finish
// runs in a child, polled with a deadline of its own.
TEST_F(PythonInterfaceTest, TheFinishWaitsForScriptThreadsABoundedTime) {
    PyOS_BeforeFork();
    const pid_t child = fork();
    if (child == 0) {
        PyOS_AfterFork_Child();
        const bool started =
            test::RunScript("import threading, time\n"
                            "def _sleeping():\n"
                            "    while True:\n"
                            "        time.sleep(0.01)\n"
                            "def _spinning():\n"
                            "    while True:\n"
                            "        pass\n"
                            "for _f, _n in ((_sleeping, 'sleeper'),\n"
                            "               (_spinning, 'spinner'),\n"
                            "               (lambda: time.sleep(0.05), 'quick')):\n"
                            "    threading.Thread(target=_f, name=_n).start()\n");
        PythonInterface::fThreadWaitSeconds = 0.5;
        PythonInterface::WeAreInShutdown();
        PythonInterface::finiPython();
        const std::string log = test::ReadLog("Python.0.log");
        auto left = [&log](const std::string& name) {
            return log.find("Python thread '" + name + "' still runs at shutdown") !=
                   std::string::npos;
        };
        const bool logged = left("sleeper") && left("spinner") && !left("quick");
        std::_Exit(!started ? 2 : !logged ? 3 : Py_IsInitialized() ? 4 : 0);
    }
    PyOS_AfterFork_Parent();
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the finish did not end";
    }
    ASSERT_EQ(done, child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no threads, 3: not logged, 4: not finished";
}

TEST_F(PythonInterfaceTest, DueAlarmsCallOnAlarmOnce) {
    ASSERT_TRUE(test::RunScript("class Waiter:\n"
                                "    def __init__(self):\n"
                                "        self.calls = []\n"
                                "    def onAlarm(self, context):\n"
                                "        self.calls.append(context)\n"
                                "class Broken:\n"
                                "    def onAlarm(self, context):\n"
                                "        raise ValueError('alarm failed')\n"
                                "waiter = Waiter()\nbroken = Broken()\nplain = object()\n"));
    PyObject* dict = PyModule_GetDict(PyImport_AddModule("__main__"));
    pyAlarmMgr& alarms = pyAlarmMgr::GetInstance();
    // The manager is the process's: an earlier run's pending alarm goes, and
    // the times are the game clock's, which a new clock moves past every walk
    // any earlier test made.
    alarms.Clear();
    test::GameClock clock;
    const double t = test::GameClock::Now();
    alarms.SetAlarm(t, 1.0f, PyDict_GetItemString(dict, "waiter"), 11);
    alarms.SetAlarm(t, 5.0f, PyDict_GetItemString(dict, "waiter"), 22);
    alarms.SetAlarm(t, 1.0f, PyDict_GetItemString(dict, "broken"), 33);
    alarms.SetAlarm(t, 1.0f, PyDict_GetItemString(dict, "plain"), 44);
    alarms.Update(t + 0.5);
    EXPECT_EQ(Eval("waiter.calls"), "[]");
    alarms.Update(t + 1.2); // due: 11, 33, 44
    EXPECT_EQ(Eval("waiter.calls"), "[11]");
    EXPECT_EQ(alarms.GetNumAlarms(), 1u);
    EXPECT_NE(PythonInterface::getOutputAndReset().find("ValueError: alarm failed"), -1);
    alarms.Update(t + 1.4); // within half a second of the last walk
    alarms.Update(t + 6.0);
    EXPECT_EQ(Eval("waiter.calls"), "[11, 22]");
    EXPECT_EQ(alarms.GetNumAlarms(), 0u);
    // A pending alarm is released before finalisation, never after it.
    alarms.SetAlarm(t + 100.0, 100.0f, PyDict_GetItemString(dict, "waiter"), 55);
    EXPECT_EXIT(
        {
            PythonInterface::WeAreInShutdown();
            PythonInterface::finiPython();
            std::_Exit(pyAlarmMgr::GetInstance().GetNumAlarms() == 0 && !Py_IsInitialized() ? 0
                                                                                            : 1);
        },
        testing::ExitedWithCode(0), "");
    alarms.Clear();
}

} // namespace
