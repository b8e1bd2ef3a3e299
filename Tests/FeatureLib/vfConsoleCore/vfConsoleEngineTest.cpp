/*
 * Feeds typed console lines to a vfConsoleEngine and checks the returned bool, the engine's error
 * text, the printed lines and the handlers called. Handlers and the print function write to a
 * record in the test namespace, outside the engine, so the tables clear it before each row.
 * Parsing, help and step-by-step completion are table-driven; nested completion and handler output
 * use direct calls. The tables compare whole strings, so a change of wording, order or spacing in
 * the engine's output fails here.
 */
#include "vfConsoleCore/vfConsoleEngine.h"

#include "TestCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The error text the engine holds before each row, to tell "left as it
// was" from "set".
constexpr const char* kBefore = "<before>";

// One command line and all it should leave behind. Syntax errors set the error text and print
// nothing, while arguments that don't fit the signature empty the error text and print the two
// usage lines.
struct Row {
    const char* line;
    bool result;
    // kBefore means the engine left the text alone and "" that it emptied it, so the two can't be
    // merged into one "no error" value.
    const char* errorMsg; // after the line
    Lines printed;
    Lines calls;
};

const Lines kNone{};
const char* const kNotFoundMsg = "Invalid syntax: command not found";
const char* const kBadParams = "Invalid parameters to command";

// Gives the two lines in printing order. The signature has the command's own name without its
// groups, and a command without parameters keeps the blank after its name, hence "DisableLogging "
// in the table.
Lines Usage(const char* signature) {
    return {kBadParams, std::string("Usage: ") + signature};
}

// GoogleTest builds a new fixture for each test, which gives each a fresh engine. The call record
// isn't a member and would keep the previous test's calls if SetUp didn't clear it.
class vfConsoleEngineTest : public testing::Test {
protected:
    void SetUp() override { test::ClearConsoleCalls(); }
    vfConsoleEngine fEngine;
};

} // namespace

TEST_F(vfConsoleEngineTest, CommandLines) {
    const char* echoUsage = "Echo [bool on]";
    const char* numUsage = "SetMaxNumListeningTo [int num]";
    // Neighbouring rows can differ by one blank and give other arguments. In "1, 2" the comma and
    // blank form one run between two arguments, but in "1 , 2" the blank ends the first argument
    // and the comma then yields an empty one: 1, empty, 2. A closing quote ends its argument in
    // the same way, so "a",b has an empty middle argument too. Among the integers, 4294967297 is
    // 2^32 + 1, and its low 32 bits are 1.
    const Row rows[] = {
        // Names: case, separators and their runs.
        {"net.voice.echo 1", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"NET VOICE ECHO true", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net_Voice.Echo=1", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net..Voice.Echo 1", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"  \tNet.Voice.Echo,0  ", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.,Voice.Echo 1", false, kNotFoundMsg, kNone, kNone},
        {"Net", false, kNotFoundMsg, kNone, kNone},
        {"Net.Voice", false, kNotFoundMsg, kNone, kNone},
        {"", false, kNotFoundMsg, kNone, kNone},
        {"   ", false, kNotFoundMsg, kNone, kNone},
        {"Net.Voice.Echoo 1", false, kNotFoundMsg, kNone, kNone},
        {"Echo 1", false, kNotFoundMsg, kNone, kNone},
        {"# Net.Voice.Echo 1", false, kNotFoundMsg, kNone, kNone},
        // A group wins over a command of the same name.
        {"Test.Sub", false, kNotFoundMsg, kNone, kNone},
        {"test sub run", true, kBefore, kNone, {"Test.Sub.Run()"}},
        // Base-group commands and empty signatures.
        {"disablelogging", true, kBefore, kNone, {"DisableLogging()"}},
        {"DisableLogging 1", false, "", Usage("DisableLogging "), kNone},
        {"DumpLogs saved", true, kBefore, kNone, {"DumpLogs(s:saved)"}},
        // Integers: the whole argument, cut to 32 bits.
        {"Net.Voice.SetMaxNumListeningTo 5",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxNumListeningTo(i:5)"}},
        {"Net.Voice.SetMaxNumListeningTo -1",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxNumListeningTo(i:-1)"}},
        {"Net.Voice.SetMaxNumListeningTo \" 5\"",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxNumListeningTo(i:5)"}},
        {"Net.Voice.SetMaxNumListeningTo 4294967297",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxNumListeningTo(i:1)"}},
        {"Net.Voice.SetMaxNumListeningTo 5x", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo 2.5", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo \"5 \"", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo \"\"", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo 0x10", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo", false, "", Usage(numUsage), kNone},
        {"Net.Voice.SetMaxNumListeningTo 5 6", false, "", Usage(numUsage), kNone},
        // Floats.
        {"Net.Voice.SetMaxListeningRadius -10",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxListeningRadius(f:-10)"}},
        {"Net.Voice.SetMaxListeningRadius 1e2",
         true,
         kBefore,
         kNone,
         {"Net.Voice.SetMaxListeningRadius(f:100)"}},
        {"Net.Voice.SetMaxListeningRadius 2.5m", false, "",
         Usage("SetMaxListeningRadius [float dist]"), kNone},
        // Booleans.
        {"Net.Voice.Echo T", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net.Voice.Echo F", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.Voice.Echo TRUE", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net.Voice.Echo false", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.Voice.Echo 0x10", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net.Voice.Echo 2", true, kBefore, kNone, {"Net.Voice.Echo(b:true)"}},
        {"Net.Voice.Echo 0", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.Voice.Echo yes", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.Voice.Echo \"\"", true, kBefore, kNone, {"Net.Voice.Echo(b:false)"}},
        {"Net.Voice.Echo", false, "", Usage(echoUsage), kNone},
        // Console variables: the root table is empty, so the text converts.
        {"Net.Voice.Echo $x",
         true,
         "Invalid console variable name",
         kNone,
         {"Net.Voice.Echo(b:false)"}},
        {"Net.Auth.SetAccountName $x",
         true,
         "Invalid console variable name",
         kNone,
         {"Net.Auth.SetAccountName(s:$x)"}},
        {"Net.Voice.SetMaxNumListeningTo $x", false, "", Usage(numUsage), kNone},
        // Quoting.
        {"Net.Auth.SetAccountName \"two words\"",
         true,
         kBefore,
         kNone,
         {"Net.Auth.SetAccountName(s:two words)"}},
        {"Net.Auth.SetAccountName 'say \"hi\"'",
         true,
         kBefore,
         kNone,
         {"Net.Auth.SetAccountName(s:say \"hi\")"}},
        {"Net.Auth.SetAccountName \"\"", true, kBefore, kNone, {"Net.Auth.SetAccountName(s:)"}},
        {"Net.Auth.SetAccountName a\"b", true, kBefore, kNone, {"Net.Auth.SetAccountName(s:a\"b)"}},
        {"Net.Auth.SetAccountName \"open", false, "Invalid syntax: unterminated quoted parameter",
         kNone, kNone},
        {"Net.Auth.SetAccountName 'open\"", false, "Invalid syntax: unterminated quoted parameter",
         kNone, kNone},
        // Argument separators and their runs.
        {"Test.Words 1 , 2", true, kBefore, kNone, {"Test.Words(a:1,a:,a:2)"}},
        {"Test.Words a = b", true, kBefore, kNone, {"Test.Words(a:a,a:,a:b)"}},
        {"Test.Words 1,2", true, kBefore, kNone, {"Test.Words(a:1,a:2)"}},
        {"Test.Words 1, 2", true, kBefore, kNone, {"Test.Words(a:1,a:2)"}},
        {"Test.Words 1,,2", true, kBefore, kNone, {"Test.Words(a:1,a:2)"}},
        {"Test.Words \"a\",b", true, kBefore, kNone, {"Test.Words(a:a,a:,a:b)"}},
        {"Test.Words \"a\"b", true, kBefore, kNone, {"Test.Words(a:a,a:b)"}},
        {"Test.Words 1 # not a comment",
         true,
         kBefore,
         kNone,
         {"Test.Words(a:1,a:#,a:not,a:a,a:comment)"}},
        {"Test.Words", true, kBefore, kNone, {"Test.Words()"}},
        // "..." after a typed entry, and "void".
        {"Test.Etc 1.5", true, kBefore, kNone, {"Test.Etc(f:1.5)"}},
        {"Test.Etc 1.5 a 2", true, kBefore, kNone, {"Test.Etc(f:1.5,a:a,a:2)"}},
        {"Test.Etc", false, "", Usage("Etc [float g], [...]"), kNone},
        {"Test.Etc x", false, "", Usage("Etc [float g], [...]"), kNone},
        {"Test.Void", true, kBefore, kNone, {"Test.Void()"}},
        {"Test.Void abc", true, kBefore, kNone, {"Test.Void(a:abc)"}},
        {"Test.Void a b", false, "", Usage("Void [void]"), kNone},
        // Several typed entries.
        {"Test.Multi name 3", true, kBefore, kNone, {"Test.Multi(s:name,i:3)"}},
        {"Test.Multi name", false, "", Usage("Multi [string a], [int b]"), kNone},
        {"Graphics.Renderer.Fog.SetDefColor 0.5 1 0",
         true,
         kBefore,
         kNone,
         {"Graphics.Renderer.Fog.SetDefColor(f:0.5,f:1,f:0)"}},
        // Characters: exactly one byte.
        {"Test.Char x", true, kBefore, kNone, {"Test.Char(c:x)"}},
        {"Test.Char xy", false, "", Usage("Char [char c]"), kNone},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        test::ClearConsoleCalls();
        // Set again for each row; otherwise a row expecting kBefore would see the message an
        // earlier row left.
        fEngine.SetErrorMsg(kBefore);
        EXPECT_EQ(fEngine.RunCommand(row.line, test::CapturePrint), row.result);
        // A true result doesn't imply untouched text: Echo and SetAccountName with $x succeed and
        // still leave the variable error here.
        EXPECT_EQ(fEngine.GetErrorMsg(), row.errorMsg);
        EXPECT_EQ(test::PrintedLines(), row.printed);
        // Empty for each row that returns false, so no handler may run before its whole argument
        // list has converted. "Test.Multi name" has a good first argument but lacks the second,
        // and calls nothing.
        EXPECT_EQ(test::ConsoleCalls(), row.calls);
    }
}

// Lib.Ping must write with the function given to RunCommand; printing anywhere else would leave
// the record empty.
TEST_F(vfConsoleEngineTest, HandlersPrintThroughTheCallersFunction) {
    EXPECT_TRUE(fEngine.RunCommand("Lib.Ping", test::CapturePrint));
    EXPECT_EQ(test::PrintedLines(), Lines{"pong"});
}

// Names are matched without regard to case, as in command lines, but a group is a valid answer
// here, while RunCommand fails on "Net".
TEST_F(vfConsoleEngineTest, HelpForCommandsAndGroups) {
    struct HelpRow {
        const char* name;
        bool result;
        Lines printed;
    };
    // Subgroups come before commands, and both headings appear even with nothing under them, as
    // for Net. The base listing, asked for with an empty name, isn't alphabetical. Help for a
    // single command keeps a text of several lines in one printed string, line break included.
    const HelpRow rows[] = {
        {"net.voice.echo",
         true,
         {"\nHelp for the command Echo:", "\\iTurn on/off echoing of voice packets",
          "\\iUsage: Echo [bool on]"}},
        {"Test.Multi",
         true,
         {"\nHelp for the command Multi:", "\\iFirst line of help\nSecond line of help",
          "\\iUsage: Multi [string a], [int b]"}},
        {"Net", true, {"Group Net:", "  Subgroups:", "    Auth", "    Voice", "  Commands:"}},
        // The group's own name, not its path.
        {"Graphics.Renderer", true, {"Group Renderer:", "  Subgroups:", "    Fog", "  Commands:"}},
        {"Test.Sub", true, {"Group Sub:", "  Subgroups:", "  Commands:", "    Run: Runs"}},
        {"",
         true,
         {"Base commands and groups:", "  Subgroups:", "    Test", "    Lib", "    Graphics",
          "    Net", "    Game", "  Commands:",
          "    DumpLogs: Dumps all current logs to the folder specified, relative to the log "
          "folder",
          "    EnableLogging: Turns on logging", "    DisableLogging: Turns off logging"}},
        {"Net.Voice.Nope", false, {}},
    };
    for (const HelpRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::ClearConsoleCalls();
        fEngine.SetErrorMsg(kBefore);
        EXPECT_EQ(fEngine.PrintCmdHelp(row.name, test::CapturePrint), row.result);
        EXPECT_EQ(test::PrintedLines(), row.printed);
        // Help that is found leaves the error text alone; an unknown name sets the same message as
        // an unknown command.
        EXPECT_EQ(fEngine.GetErrorMsg(), row.result ? kBefore : kNotFoundMsg);
    }

    // A group listing shows only the first line of a help text.
    test::ClearConsoleCalls();
    ASSERT_TRUE(fEngine.PrintCmdHelp("Test", test::CapturePrint));
    const Lines& printed = test::PrintedLines();
    // Looks for one line instead of comparing the whole listing, so other commands can join the
    // group Test without breaking this check. The four leading blanks are part of the printed
    // text.
    EXPECT_NE(std::find(printed.begin(), printed.end(), "    Multi: First line of help"),
              printed.end());
}

// The engine remembers where the last search stopped, so the steps depend on their order:
// findAgain true goes on from there, false starts from the beginning.
TEST_F(vfConsoleEngineTest, PartialCompletionOffersSubGroupsThenCommandsThenNothing) {
    struct Step {
        const char* line;
        bool findAgain;
        // The full path in its registered case. A final dot marks a group, a final blank a command
        // ready for arguments, and "" means no match is left.
        const char* result;
    };
    // "Net.Voice.Se" gives SetMaxNumListeningTo, then SetMaxListeningRadius, then nothing. The
    // fourth step passes findAgain false and so gets SetMaxNumListeningTo again, with the typed 5
    // put after it.
    const Step steps[] = {
        {"Net.Voice.Se", false, "Net.Voice.SetMaxNumListeningTo "},
        {"Net.Voice.Se", true, "Net.Voice.SetMaxListeningRadius "},
        {"Net.Voice.Se", true, ""},
        // Starting over clears the cursors; typed arguments are kept.
        {"net voice se 5", false, "Net.Voice.SetMaxNumListeningTo 5"},
        // In the group Test the sub-group Sub is offered before the command
        // of the same name.
        {"test.s", false, "Test.Sub."},
        {"test.s", true, "Test.Sub "},
        {"test.s", true, ""},
        // A line naming only a group gives the group's path and a dot.
        {"net", false, "Net."},
        {"NET.", false, "Net."},
        {"n", false, "Net."},
        {"n", true, ""},
        {"", false, ""},
        {"Zz", false, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        EXPECT_EQ(fEngine.FindPartialCmd(step.line, step.findAgain, true), step.result);
    }
    // Without preserving parameters the typed arguments are dropped.
    EXPECT_EQ(fEngine.FindPartialCmd("net voice se 5", false, false),
              "Net.Voice.SetMaxNumListeningTo ");
}

// Takes just the start of a command name and finds it below the base group, where FindPartialCmd
// is given the path. The number is how many earlier matches to skip, so each call picks its match
// by itself.
TEST_F(vfConsoleEngineTest, NestedCompletionWalksTheWholeTree) {
    EXPECT_EQ(fEngine.FindNestedPartialCmd("setmax", 0, true), "Net.Voice.SetMaxNumListeningTo ");
    EXPECT_EQ(fEngine.FindNestedPartialCmd("setmax", 1, true), "Net.Voice.SetMaxListeningRadius ");
    // Two commands start with "setmax", so skipping two runs past the last and gives an empty
    // string.
    EXPECT_EQ(fEngine.FindNestedPartialCmd("setmax", 2, true), "");
    // Group names do not match; base-group commands do.
    EXPECT_EQ(fEngine.FindNestedPartialCmd("Net", 0, true), "");
    EXPECT_EQ(fEngine.FindNestedPartialCmd("dump", 0, true), "DumpLogs ");
}
