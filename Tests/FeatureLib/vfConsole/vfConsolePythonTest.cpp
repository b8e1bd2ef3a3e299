// The overlay's interpreter mode on the embedded interpreter: the banner,
// the echoes, blocks, the full block buffer and the interpreter history.
#include "ConsoleTestSupport.h"

#include "support/ScriptPacks/ScriptPacks.h"
#include "support/UserData.h"

namespace contest {
namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using Rows = std::vector<std::string>;

class InterpreterTest : public ConsoleFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartScriptEngine());
        ConsoleFixture::SetUp();
        Show();
    }
};

TEST_F(InterpreterTest, BackslashStartsTheInterpreterWithItsBannerOnce) {
    Type("\\");
    EXPECT_TRUE(fConsole->IsPythonMode());
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
    const Rows rows = fConsole->GetOutput();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().rfind("Python 3.11", 0), 0u) << rows.front();

    // Out and in again: no second banner.
    Type("\\");
    EXPECT_FALSE(fConsole->IsPythonMode());
    Type("\\");
    EXPECT_TRUE(fConsole->IsPythonMode());
    EXPECT_EQ(fConsole->GetOutput(), rows);

    // '?' is text here, not a help request.
    Type("?");
    EXPECT_FALSE(fConsole->IsHelpMode());
    Press(KEY_ESCAPE, 0x1B);
    EXPECT_FALSE(fConsole->IsPythonMode()) << "Escape leaves the interpreter";
}

TEST_F(InterpreterTest, LinesEchoAndRunAndBlocksRunOnAnEmptyLine) {
    Type("\\");
    TypeLine("6*7");
    EXPECT_EQ(Last(2), (Rows{">>> 6*7", "42"}));
    Enter();
    EXPECT_EQ(LastRow(), ">>> ");

    TypeLine("for i in range(2):");
    EXPECT_EQ(LastRow(), ">>> for i in range(2):");
    EXPECT_EQ(fConsole->GetPythonMultiLines(), 1u);
    // Tab indents in the interpreter.
    Press(KEY_TAB, U'\t');
    EXPECT_EQ(fConsole->GetWorkingLine(), "  ");
    TypeLine("print('row', i)");
    EXPECT_EQ(LastRow(), "...   print('row', i)");
    Enter();
    EXPECT_EQ(Last(2), (Rows{"row 0", "row 1"}));
    EXPECT_EQ(fConsole->GetPythonMultiLines(), 0u);

    // The interpreter keeps a history of its own.
    Press(KEY_UP);
    EXPECT_EQ(fConsole->GetWorkingLine(), "  print('row', i)");
    EXPECT_EQ(fConsole->GetHistory(vfConsole::kCommandHistory, 0), "");
}

TEST_F(InterpreterTest, TheSixteenthLineOfABlockRunsItAtOnce) {
    Type("\\");
    TypeLine("if True:");
    for (int i = 0; i < 14; ++i)
        TypeLine("  x = " + std::to_string(i));
    EXPECT_EQ(fConsole->GetPythonMultiLines(), 15u);
    TypeLine("  print('full', x)");
    EXPECT_EQ(Last(3),
              (Rows{"...   print('full', x)", "Python Multi-line buffer full!", "full 13"}));
    EXPECT_EQ(fConsole->GetPythonMultiLines(), 0u);
}

} // namespace
} // namespace contest
