// Python code calling VtDebugPrint, VtSetAlarm and the questions about the
// running client, with a script modifier from an engine-written page whose
// instance takes the alarms: the levels and colours of script log lines and
// how their text is built, alarms with their context, the network client
// application's modes, the chat key of the avatar layer and the clickables
// switch as the input interface manager keeps it.
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyAlarmMgr.h"

#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyMap.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

// Reads what the script log keeps for its display.
class LogPeek : public voStatusLogDrawerStub {
public:
    void Draw(voStatusLog*, voStatusLog*) override {}
    // The display keeps its last lines only: a test marks where it starts.
    static void Mark(voStatusLog* log) { log->AddLine(kMark); }
    // The lines after the last mark, each as "colour text".
    static std::vector<std::string> SinceMark(const voStatusLog* log) {
        const auto& lines = IGetLines(log);
        const auto& colors = IGetColors(log);
        size_t from = lines.size();
        while (from > 0 && lines[from - 1] != kMark)
            --from;
        std::vector<std::string> out;
        for (size_t i = from; i < lines.size(); ++i)
            out.push_back(ST::format("{#x} {}", colors[i], lines[i]).c_str());
        return out;
    }
    static constexpr const char* kMark = "-- test mark --";
};

class DebugTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys, xRecord\n"));
        const voKey clock = AddSceneObject("Clock");
        AddScriptMod("cPyAlarm", "xUtility", {}, {clock});
        WritePages();
        ASSERT_NE(LoadObject("Clock"), nullptr);
        ASSERT_EQ(test::ExecScript("inst = sys.modules['ClockcPyAlarm'].glue_inst\n"), "");
        fLog = PythonInterface::GetLog();
        ASSERT_NE(fLog, nullptr);
        koMisc::fPythonLoggingLevel = koMisc::kErrorLevel;
    }
    void TearDown() override {
        koMisc::fPythonLoggingLevel = koMisc::kErrorLevel;
        EXPECT_TRUE(test::RunScript("inst = None\n"));
        ScriptPageFixture::TearDown();
    }
    // Runs the statements and gives the script log lines they added.
    std::vector<std::string> Printed(const std::string& statements) {
        LogPeek::Mark(fLog);
        EXPECT_EQ(test::ExecScript(statements), "") << statements;
        return LogPeek::SinceMark(fLog);
    }

    voStatusLog* fLog = nullptr;
};

// ---------------------------------------------------------------------------
// Debug print

TEST_F(DebugTest, DebugPrintLogsByLevelInTheLevelsColour) {
    // The threshold is 3: level 2 is dropped, 3 and 4 are red, a negative
    // level passes as a large unsigned one and is white.
    EXPECT_TRUE(Printed("inst.debugPrint('two', level=2)\n").empty());
    EXPECT_EQ(
        Printed("inst.debugPrint('three')\ninst.debugPrint('four', level=4)\n"
                "inst.debugPrint('minus', level=-1)\ninst.debugPrint('big', level=2**40 + 3)\n"),
        (std::vector<std::string>{"0xffff0000 three", "0xffff0000 four", "0xffffffff minus",
                                  "0xffff0000 big"}));
    EXPECT_EQ(Printed("VtSetPythonLoggingLevel(1)\n"
                      "inst.debugPrint('one', level=1)\ninst.debugPrint('flag', level=True)\n"
                      "inst.debugPrint('warn', level=2)\ninst.debugPrint('zero', level=0)\n"
                      "inst.debugPrint('seven', level=7)\n"),
              (std::vector<std::string>{"0xff00ff00 one", "0xff00ff00 flag", "0xffffff00 warn",
                                        "0xffffffff seven"}));
}

TEST_F(DebugTest, DebugPrintBuildsItsTextFromTheArguments) {
    EXPECT_EQ(Printed("inst.debugPrint(1, 'a', 2.5, sep='-')\n"),
              std::vector<std::string>{"0xffff0000 1-a-2.5"});
    EXPECT_EQ(Printed("inst.debugPrint('x', [1], None, end='!')\n"
                      "inst.debugPrint('a', 'b', sep='', end='\\nc\\n')\n"
                      "inst.debugPrint(end='', level=3, colour=5)\n"
                      "inst.debugPrint()\n"),
              (std::vector<std::string>{"0xffff0000 x [1] None!", "0xffff0000 ab", "0xffff0000 c",
                                        "0xffff0000 "}))
        << "an empty text adds no line, a line feed alone an empty one";

    constexpr const char* kError =
        "TypeError: VtDebugPrint expects a sequence of objects, an integer explicitly keyed "
        "`level`, an object explicitly keyed `sep`, and an object explicitly keyed `end`";
    LogPeek::Mark(fLog);
    ASSERT_EQ(test::ExecScript("class Bad:\n"
                               "    def __str__(self):\n"
                               "        raise ValueError('no text')\n"),
              "");
    Check({
        {"inst.debugPrint('a', sep=5)", kError},
        {"inst.debugPrint('a', level='3')", kError},
        {"inst.debugPrint('a', level=3.0)", kError},
        {"inst.debugPrint('a', end=None)", kError},
        {"inst.debugPrint('ok', Bad())", "RuntimeError: Failed to `str()` argument index 1"},
        {"inst.debugPrint(Bad(), 'ok')", "RuntimeError: Failed to `str()` argument index 0"},
    });
    EXPECT_TRUE(LogPeek::SinceMark(fLog).empty()) << "nothing printed";
}

// ---------------------------------------------------------------------------
// Alarms

TEST_F(DebugTest, AlarmsCallOnAlarmWithTheirContextOnceDue) {
    test::GameClock clock;
    pyAlarmMgr& alarms = pyAlarmMgr::GetInstance();
    const size_t pending = alarms.GetNumAlarms();
    // An object without onAlarm is taken too; it is found out when it fires.
    EXPECT_EQ(test::ExecScript("inst.alarm(1.0, 5)\ninst.alarm(3, -1)\n"
                               "inst.alarm(0.5, 9, object())\n"),
              "");
    EXPECT_EQ(alarms.GetNumAlarms(), pending + 3);
    EXPECT_EQ(test::EvalScript("repr(xRecord.events)"), "[]");

    alarms.Update(clock.Advance(2.0));
    EXPECT_EQ(test::EvalScript("repr(xRecord.events)"), "[('onAlarm', 5)]");
    EXPECT_EQ(alarms.GetNumAlarms(), pending + 1);
    EXPECT_FALSE(PyErr_Occurred());

    alarms.Update(clock.Advance(2.0));
    EXPECT_EQ(test::EvalScript("repr(xRecord.events)"),
              "[('onAlarm', 5), ('onAlarm', 4294967295)]");
    EXPECT_EQ(alarms.GetNumAlarms(), pending);

    Check({
        {"inst.alarm('a', 1)",
         "TypeError: VtSetAlarm expects a float, a object with a onAlarm() method, and an int"},
        {"VtSetAlarm(1.0, inst)",
         "TypeError: VtSetAlarm expects a float, a object with a onAlarm() method, and an int"},
    });
    EXPECT_EQ(alarms.GetNumAlarms(), pending);
}

// ---------------------------------------------------------------------------
// The running client

TEST_F(DebugTest, ClientQueriesReadTheNetworkClientApplication) {
    Check({
        {"(VtIsSinglePlayerMode(), VtIsDemoMode(), VtIsInternalRelease())", "(False, True, False)"},
        {"VtGetAgeTimeOfDayPercent()", "0.0"},
    });
    test::NetAppScope app;
    Check({{"(VtIsSinglePlayerMode(), VtIsDemoMode())", "(False, False)"}});
    app->SetFlagsBit(voNetClientApp::kSinglePlayerMode);
    app->SetFlagsBit(voNetClientApp::kDemoMode);
    app->fAgeTimeOfDay = 0.25f;
    Check({
        {"(VtIsSinglePlayerMode(), VtIsDemoMode())", "(True, True)"},
        {"VtGetAgeTimeOfDayPercent()", "0.25"},
    });

    // New ids every time, in the usual text form.
    Check({
        {"(lambda a, b: a != b and all(len(p) == n for x in (a, b) for p, n in "
         "zip(x.split('-'), (8, 4, 4, 4, 12))))(VtGuidGenerate(), VtGuidGenerate())",
         "True"},
    });
}

TEST_F(DebugTest, TheChatKeyCountsOnlyWhenItsFirstKeyIsBound) {
    EXPECT_EQ(test::EvalScript("VtIsEnterChatModeKeyBound()"), "True")
        << "no avatar layer: assumed bound";
    voAvatarInputInterface avatar; // the instance, with its unbound rows
    voKeyMap* map = avatar.GetKeyMap();
    EXPECT_EQ(test::EvalScript("VtIsEnterChatModeKeyBound()"), "False");

    const voKeyCombo combo(KEY_T, 0);
    ASSERT_TRUE(map->BindKeyToConsoleCmd(combo, "Game.EnterChatMode", voKeyMap::kFirstAlways));
    EXPECT_EQ(test::EvalScript("VtIsEnterChatModeKeyBound()"), "True");
    voKeyBinding* row = map->FindConsoleBinding("Game.EnterChatMode");
    ASSERT_NE(row, nullptr);
    row->SetKey1(voKeyCombo::kUnmapped);
    row->SetKey2(combo);
    EXPECT_EQ(test::EvalScript("VtIsEnterChatModeKeyBound()"), "False")
        << "the second key is not looked at";
}

TEST_F(DebugTest, GlobalClickabilityReachesTheInputInterfaceManager) {
    auto* input = new voInputInterfaceMgr; // its fixed key holds it after Init
    input->Init();
    EXPECT_EQ(test::EvalScript("VtSetGlobalClickability(1)"), "None");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(input->IsClickEnabled());
    EXPECT_EQ(test::EvalScript("VtSetGlobalClickability(False)"), "None");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_FALSE(input->IsClickEnabled());
    EXPECT_EQ(test::EvalScript("VtSetGlobalClickability(256)"),
              "TypeError: VtSetGlobalClickability expects a boolean");
    input->Shutdown();
}

// ---------------------------------------------------------------------------
// Texts

TEST_F(DebugTest, ScriptsSeeTheExactTexts) {
    EXPECT_EQ(test::EvalScript("VtDebugPrint.__doc__"),
              "Params: *msgs, level=3, sep=\" \", end=\"\\n\"\nPrints msgs to the Python log "
              "given the message's level, optionally separated and terminated by the given "
              "strings");
    Check({
        {"VtDebugAssert(0, 'never shown')", "None"},
        {"VtDebugAssert(1, 2)", "TypeError: VtDebugAssert expects a boolean and a string"},
        {"[(f, getattr(sys.modules['Vosmar'], f).__doc__) for f in ('VtDebugAssert', "
         "'VtSetAlarm', 'VtIsSinglePlayerMode', 'VtIsDemoMode', 'VtIsInternalRelease', "
         "'VtGuidGenerate', 'VtGetAgeTimeOfDayPercent', 'VtIsEnterChatModeKeyBound', "
         "'VtSetGlobalClickability')]",
         "[('VtDebugAssert', 'Params: cond, msg\\nDebug only: Assert if condition is false.'), "
         "('VtSetAlarm', 'Params: secs, cbObject, cbContext\\nsecs is the amount of time before "
         "your alarm goes off.\\ncbObject is a python object with the method onAlarm(int "
         "context)\\ncbContext is an integer.'), ('VtIsSinglePlayerMode', 'Returns whether the "
         "game is in single player mode or not'), ('VtIsDemoMode', 'Returns whether the game is "
         "in Demo mode or not'), ('VtIsInternalRelease', 'Returns whether the client is an "
         "internal build or not'), ('VtGuidGenerate', 'Returns string representation for a new "
         "guid'), ('VtGetAgeTimeOfDayPercent', 'Returns the current age time of day as a "
         "percent (0 to 1)'), ('VtIsEnterChatModeKeyBound', 'Returns whether the EnterChatMode "
         "is bound to a key'), ('VtSetGlobalClickability', 'Params: enable\\nEnable or disable "
         "all clickables on the local client')]"},
    });
}

} // namespace
