// What scripts find in the engine modules after the interpreter's start-up:
// the packed census script walks them and reports every difference from
// what the engine promises (names, order, class tree, calling kinds, enum
// values), and modules hand out their items by name.
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/pyModuleTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class PythonModulesCensusTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::PackedTreeResult().status, 0) << test::PackedTreeResult().err;
        ASSERT_TRUE(test::StartScriptEngine()) << test::ReadLog("Python.0.log");
    }
};

TEST_F(PythonModulesCensusTest, EngineModulesHoldWhatScriptsAreOffered) {
    ASSERT_EQ(test::ExecScript("import xCensus\ncensusReport = '\\n'.join(xCensus.census())"), "");
    EXPECT_EQ(test::EvalScript("censusReport"), "");
}

// Every glue function has its one place in the module's tables, and every
// name the tables list is a glue function.
TEST_F(PythonModulesCensusTest, EveryGlueFunctionHasOnePlaceInTheModule) {
    EXPECT_EQ(pyModuleTables::Misplaced(), std::vector<std::string>{});
}

TEST_F(PythonModulesCensusTest, TheRulesScriptsMostRelyOn) {
    test::CheckScript({
        {"__import__('VosmarGameConstants').VtGameJoinError.kGameJoinPending == -1", "True"},
        {"[int(m) for m in __import__('VosmarConstants').VtFontFlags]", "[1, 2, 4]"},
        {"[m.name for m in __import__('VosmarConstants').VtJustify]",
         "['kCenter', 'kLeftJustify', 'kRightJustify']"},
        {"int(__import__('VosmarConstants').VtJustify.kLeftJustify)", "0"},
        {"issubclass(__import__('Vosmar').vtVaultFolderNode, __import__('Vosmar').vtVaultNode)",
         "True"},
        {"(lambda V: issubclass(V.vtGUIControlKnob, V.vtGUIControlValue) and "
         "issubclass(V.vtGUIControlKnob, V.vtGUIControl))(__import__('Vosmar'))",
         "True"},
        {"len([c for c in vars(__import__('VosmarGame')).values() if isinstance(c, type)])", "4"},
        {"__import__('Vosmar').VtGetAgeName(1)",
         "TypeError: Vosmar.VtGetAgeName() takes no arguments (1 given)"},
    });
}

// The sweep runs beside a resource manager and its dispatcher, as every
// script does in the client.
class EngineClassSweepTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        ASSERT_TRUE(test::StartScriptEngine()) << test::ReadLog("Python.0.log");
    }
};

// Every class of the engine modules, made by __new__ alone (as a script may
// make it, without __init__), answers every method like an empty object or
// raises. Each call is named on standard error before it is made, so that a
// crash names the call; the sweep runs in a child, since it leaves the
// objects' calls behind in the engine.
TEST_F(EngineClassSweepTest, EveryEngineClassMadeWithoutInitAnswersOrRaises) {
    EXPECT_EXIT(
        {
            const std::string failed = test::ExecScript(R"PY(
import os, Vosmar, VosmarGame, _VosmarImport
def say(text):
    os.write(2, (text + '\n').encode())
# Arguments of every shape a method takes: none, a packed module's name, a
# number or two, None, and an empty object of the same class.
shapes = [(), ('xRecorder',), (0,), (0, 0), (None,), ('x', 0), (1, 1, 1)]
for module in (Vosmar, VosmarGame, _VosmarImport):
    for name, cls in list(vars(module).items()):
        if not isinstance(cls, type) or cls.__module__ in ('enum', 'builtins'):
            continue
        say(name)
        obj = cls.__new__(cls)
        other = cls.__new__(cls)
        for probe in (repr, str, lambda o: o == other, lambda o: o != other, hash, bool):
            try:
                probe(obj)
            except Exception:
                pass
        for attr in dir(obj):
            if attr.startswith('__'):
                continue
            try:
                value = getattr(obj, attr)
            except Exception:
                continue
            if not callable(value):
                continue
            for args in shapes + [(other,)]:
                say('  %s.%s%r' % (name, attr, args))
                try:
                    value(*args)
                except Exception:
                    pass
)PY");
            std::_Exit(failed.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PythonModulesCensusTest, GetModuleItemLooksInTheModulesDictionary) {
    PyObject* vosmar = PythonInterface::FindModule("Vosmar");
    ASSERT_NE(vosmar, nullptr);
    PyObject* item = PythonInterface::GetModuleItem("VtGetAgeName", vosmar);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(PyCFunction_Check(item));
    EXPECT_EQ(PythonInterface::GetModuleItem("vtKey", vosmar),
              PyDict_GetItemString(PyModule_GetDict(vosmar), "vtKey"));
    // Absent names and absent modules give null and leave no error behind.
    EXPECT_EQ(PythonInterface::GetModuleItem("NoSuchName", vosmar), nullptr);
    EXPECT_EQ(PythonInterface::GetModuleItem("VtGetAgeName", nullptr), nullptr);
    EXPECT_FALSE(PyErr_Occurred());
    // Only the dictionary counts: a module's attribute hook is not asked.
    ASSERT_EQ(test::ExecScript("import types\n"
                               "hooked = types.ModuleType('hooked')\n"
                               "hooked.__getattr__ = lambda name: 'from the hook'\n"),
              "");
    PyObject* main = PythonInterface::FindModule("__main__");
    PyObject* hooked = PythonInterface::GetModuleItem("hooked", main);
    ASSERT_NE(hooked, nullptr);
    EXPECT_EQ(PythonInterface::GetModuleItem("anything", hooked), nullptr);
    EXPECT_NE(PythonInterface::GetModuleItem("__getattr__", hooked), nullptr);
    EXPECT_FALSE(PyErr_Occurred());
}

} // namespace
