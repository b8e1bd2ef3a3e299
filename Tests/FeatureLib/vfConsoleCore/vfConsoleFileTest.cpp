/*
 * Runs console files through vfConsoleEngine::ExecuteFile, and folders of them through
 * vfConsoleDirSrc, then checks which handlers were called and what error the engine holds. Each
 * test writes its files into a temporary folder of its own. Plain and enciphered files go through
 * the same Run helper, so both are held to the same results. The engine keeps the last error and
 * failing line, while each directory source keeps its own list of processed files. The last test
 * adds a command filter, which works on single lines and files alike.
 */
#include "vfConsoleCore/vfConsoleDirSrc.h"
#include "vfConsoleCore/vfConsoleEngine.h"

#include "TestCommands.h"

#include "CoreLib/voFileSystem.h"
#include "support/TempDir.h"
#include "voFile/voEncryptedStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, not the
// test that called it, so the caller would go on with a missing or incomplete file.
void WriteEnciphered(const std::string& path, const std::string& data) {
    voEncryptedStream stream;
    ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
    stream.Write(static_cast<uint32_t>(data.size()), data.data());
    ASSERT_TRUE(stream.Close());
}

// Builds the report ExecuteFile makes from a failing line. The inner error may be empty, as after
// a usage report, and the text then ends in ": ".
std::string FileError(const std::string& path, int line, const std::string& error) {
    return "Error in console file " + path + ", command line " + std::to_string(line) + ": " +
           error;
}

class vfConsoleFileTest : public testing::Test {
protected:
    void SetUp() override { test::ClearConsoleCalls(); }

    bool Run(const std::string& path) { return fEngine.ExecuteFile(voFileName(path.c_str())); }

    // Declared before the engine and so destroyed after it: the folder outlives the engine that
    // read from it.
    test::TempDir fDir;
    vfConsoleEngine fEngine;
};

} // namespace

TEST_F(vfConsoleFileTest, FilesRunLineByLineAndStopAtTheFirstFailure) {
    struct Row {
        const char* name;
        std::string text;
        bool result;
        // Counts command lines, not lines of the file. In blank.ini the comment and the empty line
        // are skipped, the first Echo is 1 and the line of blanks is 2, although it stands fourth
        // in the file.
        int failingLine;   // 0: none
        const char* error; // the failing line's own error text
        // The failing line as read, with its leading blanks. It stays empty on success and also
        // for text that isn't UTF-8, where the error alone is reported.
        const char* lastErrorLine;
        Lines calls;
    };
    const Row rows[] = {
        {"comment.ini",
         "# a comment\n\nNet.Voice.Echo 1\n",
         true,
         0,
         "",
         "",
         {"Net.Voice.Echo(b:true)"}},
        {"crlf.ini",
         "Net.Voice.Echo 1\r\n\r\nNet.Voice.Echo 0\r\n",
         true,
         0,
         "",
         "",
         {"Net.Voice.Echo(b:true)", "Net.Voice.Echo(b:false)"}},
        {"noend.ini",
         "Net.Voice.Echo 1\nNet.Auth.SetAccountName last",
         true,
         0,
         "",
         "",
         {"Net.Voice.Echo(b:true)", "Net.Auth.SetAccountName(s:last)"}},
        {"empty.ini", "", true, 0, "", "", {}},
        // Comments and empty lines are not counted: the blank line is line 2.
        {"blank.ini",
         "# c\n\nNet.Voice.Echo 1\n   \nNet.Voice.Echo 0\n",
         false,
         2,
         "Invalid syntax: command not found",
         "   ",
         {"Net.Voice.Echo(b:true)"}},
        // A '#' after blanks makes no comment.
        {"indented.ini",
         "  # not a comment\n",
         false,
         1,
         "Invalid syntax: command not found",
         "  # not a comment",
         {}},
        // The usage report empties the error text.
        {"badarg.ini",
         "Net.Voice.SetMaxNumListeningTo x\nNet.Voice.Echo 1\n",
         false,
         1,
         "",
         "Net.Voice.SetMaxNumListeningTo x",
         {}},
        {"quote.ini",
         "Net.Auth.SetAccountName \"open\n",
         false,
         1,
         "Invalid syntax: unterminated quoted parameter",
         "Net.Auth.SetAccountName \"open",
         {}},
        // Text that is not UTF-8 fails its line instead of ending the program.
        {"latin1.ini",
         "Net.Voice.Echo 1\nNet.Auth.SetAccountName Jos\x80!\nNet.Voice.Echo 0\n",
         false,
         2,
         "Invalid UTF-8 sequence byte",
         "",
         {"Net.Voice.Echo(b:true)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ClearConsoleCalls();
        const std::string path = fDir.WriteFile(row.name, row.text);
        EXPECT_EQ(Run(path), row.result);
        // Calls made before the failing line stay in effect; a file isn't undone when it stops.
        EXPECT_EQ(test::ConsoleCalls(), row.calls);
        // The latin1 row expects "" right after quote.ini left a line here, so an old line must
        // not carry over into the next run.
        EXPECT_EQ(fEngine.GetLastErrorLine(), row.lastErrorLine);
        // Successful rows skip this check, so what a good run leaves in the error text isn't
        // settled here.
        if (row.failingLine > 0) {
            EXPECT_EQ(fEngine.GetErrorMsg(), FileError(path, row.failingLine, row.error));
        }
    }
}

TEST_F(vfConsoleFileTest, HandlerOutputFromFilesIsDiscarded) {
    // Lib.Ping prints; a file run shows nothing and still succeeds.
    EXPECT_TRUE(Run(fDir.WriteFile("ping.ini", "Lib.Ping\n")));
    EXPECT_TRUE(test::PrintedLines().empty());
}

// The result alone can't tell a missing file from one that ran: it is true in both cases. Only the
// error text, which replaces "earlier", shows that nothing was opened.
TEST_F(vfConsoleFileTest, MissingFileCountsAsSuccess) {
    fEngine.SetErrorMsg("earlier");
    EXPECT_TRUE(Run(fDir / "missing.ini"));
    EXPECT_EQ(fEngine.GetErrorMsg(), "Cannot open given file");
    EXPECT_TRUE(test::ConsoleCalls().empty());
}

TEST_F(vfConsoleFileTest, PlainAndEncipheredFilesRunTheSameCommands) {
    const std::string text = "# settings\nNet.Voice.Echo 1\nNet.Auth.SetAccountName \"a b\"\n"
                             "Net.Voice.SetMaxListeningRadius 75\n";
    const std::string plain = fDir.WriteFile("plain.ini", text);
    const std::string enciphered = fDir / "enciphered.ini";
    WriteEnciphered(enciphered, text);
    // Without this check a stream that wrote plain text would pass unnoticed, as the comparison
    // below would then be between two plain files.
    ASSERT_TRUE(voEncryptedStream::IsEncryptedFile(voFileName(enciphered.c_str())));

    ASSERT_TRUE(Run(plain));
    // A copy, since the record is cleared before the second run.
    const Lines plainCalls = test::ConsoleCalls();
    test::ClearConsoleCalls();
    ASSERT_TRUE(Run(enciphered));
    EXPECT_EQ(test::ConsoleCalls(), plainCalls);
    // Equal results could also be two empty lists, so the calls are spelled out once.
    EXPECT_EQ(plainCalls, (Lines{"Net.Voice.Echo(b:true)", "Net.Auth.SetAccountName(s:a b)",
                                 "Net.Voice.SetMaxListeningRadius(f:75)"}));

    // A failing line of an enciphered file is reported like a plain one.
    const std::string bad = fDir / "bad.ini";
    WriteEnciphered(bad, "Net.Voice.Echo 1\nNope\n");
    test::ClearConsoleCalls();
    EXPECT_FALSE(Run(bad));
    EXPECT_EQ(fEngine.GetErrorMsg(), FileError(bad, 2, "Invalid syntax: command not found"));
    EXPECT_EQ(fEngine.GetLastErrorLine(), "Nope");
}

// Both masks match net1.fni, but the second pass over the same source skips it and runs only
// other.fni. The list of processed files belongs to the source and not to the engine, which all
// the sources here share.
TEST_F(vfConsoleFileTest, DirectorySourceRunsEachFileOnceAcrossMasks) {
    fDir.WriteFile("net1.fni", "Net.Auth.SetAccountName net1\n");
    fDir.WriteFile("other.fni", "Net.Auth.SetAccountName other\n");
    fDir.WriteFile("skip.ini", "Net.Auth.SetAccountName skip\n");
    const voFileName folder(fDir.Path().string().c_str());

    vfConsoleDirSrc source(&fEngine);
    source.ParseDirectory(folder, "net*.fni");
    EXPECT_EQ(test::ConsoleCalls(), Lines{"Net.Auth.SetAccountName(s:net1)"});
    EXPECT_TRUE(source.GetCheckProcessedFiles());
    test::ClearConsoleCalls();
    source.ParseDirectory(folder, "*.fni");
    EXPECT_EQ(test::ConsoleCalls(), Lines{"Net.Auth.SetAccountName(s:other)"});
    // Must stop the test on failure, because the next lines index into the list.
    ASSERT_EQ(source.GetProcessedFiles().size(), 2u);
    EXPECT_EQ(source.GetProcessedFiles()[0].fPath, folder);
    EXPECT_EQ(source.GetProcessedFiles()[0].fFile, voFileName("net1.fni"));

    // A second source knows nothing of the first.
    test::ClearConsoleCalls();
    vfConsoleDirSrc second(&fEngine);
    second.ParseDirectory(folder, "net*.fni");
    EXPECT_EQ(test::ConsoleCalls(), Lines{"Net.Auth.SetAccountName(s:net1)"});

    // Resetting forgets the files but keeps checking on.
    test::ClearConsoleCalls();
    source.ResetProcessedFiles();
    EXPECT_TRUE(source.GetProcessedFiles().empty());
    EXPECT_TRUE(source.GetCheckProcessedFiles());
    source.ParseDirectory(folder, "net*.fni");
    EXPECT_EQ(test::ConsoleCalls(), Lines{"Net.Auth.SetAccountName(s:net1)"});
}

TEST_F(vfConsoleFileTest, DirectorySourceStopsAtTheFirstFailingFile) {
    for (const char* name : {"a.ini", "b.ini", "c.ini"})
        fDir.WriteFile(name, std::string("Net.Auth.SetAccountName ") + name + "\n");
    const voFileName folder(fDir.Path().string().c_str());
    // Files run in listing order, whatever it is: make the second one fail.
    const std::vector<voFileName> listed = voFileSystem::ListDir(folder, "*.ini");
    ASSERT_EQ(listed.size(), 3u);
    // Overwrites the file after listing, which keeps its name and so its place. This relies on
    // ParseDirectory meeting the files in the same order as ListDir did.
    fDir.WriteFile(listed[1].GetFileName().to_std_string(), "Broken line\n");

    vfConsoleDirSrc source(&fEngine);
    source.ParseDirectory(folder, "*.ini");
    EXPECT_EQ(test::ConsoleCalls(),
              Lines{"Net.Auth.SetAccountName(s:" + listed[0].GetFileName().to_std_string() + ")"});
    // The report names the file by the path from the listing, so the expected text is built from
    // listed[1] and not from the folder and a name.
    EXPECT_EQ(fEngine.GetErrorMsg(), FileError(listed[1].AsString().to_std_string(), 1,
                                               "Invalid syntax: command not found"));
    EXPECT_EQ(fEngine.GetLastErrorLine(), "Broken line");
    // The failing file counts as processed; the one after it does not.
    EXPECT_EQ(source.GetProcessedFiles().size(), 2u);
    EXPECT_TRUE(source.GetCheckProcessedFiles());
}

TEST_F(vfConsoleFileTest, DirectorySourceOverMissingFolderRunsNothing) {
    vfConsoleDirSrc source(&fEngine);
    source.ParseDirectory(voFileName((fDir / "none").c_str()), "*.ini");
    EXPECT_TRUE(test::ConsoleCalls().empty());
    EXPECT_TRUE(source.GetProcessedFiles().empty());
    EXPECT_TRUE(source.GetCheckProcessedFiles());
}

// A command filter refuses its commands before their arguments are read,
// in single lines and in files, where the refusal stops the file.
namespace {
// Returns true to let a command run. The comparison is case-sensitive, yet it also catches
// "net.voice.echo", because GetFullName gives the registered spelling and not the typed one.
bool NoVoiceEcho(const vfConsoleCmd& cmd) {
    return cmd.GetFullName() != "Net.Voice.Echo";
}
} // namespace

TEST_F(vfConsoleFileTest, AFilterRefusesItsCommandsInLinesAndFiles) {
    fEngine.SetCmdFilter(NoVoiceEcho);
    // The open quote would be a syntax error of its own. Getting the refusal message instead shows
    // that the filter is asked first.
    EXPECT_FALSE(fEngine.RunCommand("net.voice.echo \"unterminated", nullptr));
    EXPECT_EQ(fEngine.GetErrorMsg(), vfConsoleEngine::kRefusedMsg);
    EXPECT_TRUE(test::ConsoleCalls().empty());

    const std::string path =
        fDir.WriteFile("filtered.ini", "Net.Voice.SetMaxNumListeningTo 4\nNet.Voice.Echo 1\n"
                                       "Net.Voice.SetMaxNumListeningTo 5\n");
    EXPECT_FALSE(Run(path));
    EXPECT_EQ(fEngine.GetErrorMsg(), FileError(path, 2, vfConsoleEngine::kRefusedMsg));
    // The value 4 was set before the refusal and 5 never is, since the file stops at its second
    // command.
    EXPECT_EQ(test::ConsoleCalls(), (Lines{"Net.Voice.SetMaxNumListeningTo(i:4)"}));

    // A null filter lifts the restriction, and the command refused above runs again.
    fEngine.SetCmdFilter(nullptr);
    EXPECT_TRUE(fEngine.RunCommand("Net.Voice.Echo 1", nullptr));
}
