// voFilePatcher run as a process: its command line, an update against the
// loopback gatekeeper and file servers under each selection, the failures
// it reports, and the progress display on a pseudo-terminal.
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/WireBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace test {
namespace {

// Made before any test starts a server thread: the program can move into a
// mount namespace of its own only while it has one thread, and the small
// disks of the tests below need it.
[[maybe_unused]] const SmallDisk gMountsReady(4096);

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const std::string kTool = VOFILEPATCHER_PATH;
// Stands for the help text on standard error, which a misuse prints.
const std::string kParseError = "<the help text>";

bool IsHelp(const std::string& text) {
    return text.starts_with("Vosmar File Patcher\n") &&
           text.find("\tvoFilePatcher [options]\n\n") != std::string::npos &&
           text.ends_with("\"server.ini\" for server connection details.\n");
}

std::string Bytes(size_t size, char seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + i * 7 + (i >> 5));
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(voFilePatcherCommandLine, HelpParseErrorsAndTheConfigurationName) {
    TempDir dir;
    const std::string missing = "server.ini file not found or could not be opened: ";
    struct Case {
        std::vector<std::string> args;
        int status;
        bool help;       // the help text on standard output
        std::string err; // standard error
    };
    const Case cases[] = {
        {{"/?"}, 0, true, ""},
        {{"-HELP"}, 0, true, ""},
        {{"--quiet", "--help", "--DataOnly"}, 0, true, ""},
        {{"server.ini"}, 1, false, kParseError},
        {{"-help", "-Bogus"}, 1, false, kParseError},
        {{"--DataOnly=maybe"}, 1, false, kParseError},
        // -q is "quiet": the run goes on to the missing configuration.
        {{"-q"},
         1,
         false,
         "File Patching failed: Error in server config file server.ini: " + missing +
             "server.ini\n"},
        // Without a value the default name stays.
        {{"--ServerIni"},
         1,
         false,
         "File Patching failed: Error in server config file server.ini: " + missing +
             "server.ini\n"},
        // The next word is the value, whatever it looks like.
        {{"--ServerIni", "--quiet"},
         1,
         false,
         "File Patching failed: Error in server config file --quiet: " + missing + "--quiet\n"},
        {{"/ServerIni:other.ini"},
         1,
         false,
         "File Patching failed: Error in server config file other.ini: " + missing + "other.ini\n"},
        // A joined value is kept whole, blanks and all.
        {{"--ServerIni=sp ace \xC3\xA9/server.ini"},
         1,
         false,
         "File Patching failed: Error in server config file sp ace \xC3\xA9/server.ini: " +
             missing + "sp ace \xC3\xA9/server.ini\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ToolResult result = RunTool(kTool, c.args, dir.Path().string());
        EXPECT_EQ(result.status, c.status);
        if (c.err == kParseError)
            EXPECT_TRUE(IsHelp(result.err)) << result.err;
        else
            EXPECT_EQ(result.err, c.err);
        if (c.help) {
            EXPECT_TRUE(IsHelp(result.out)) << result.out;
        } else {
            EXPECT_EQ(result.out, "");
        }
    }
    // Nothing was written to the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A configuration that is not a regular file ends the run at once: a folder
// is not taken for an empty file, and a device is not read without end.
TEST(voFilePatcherCommandLine, AConfigurationThatIsNotARegularFileIsRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir / "server.ini");
    // Should the size ever be unbounded again, the run fails at 256 MiB
    // instead of taking the machine's memory.
    const char* before = std::getenv("ASAN_OPTIONS");
    const std::string saved = before ? before : "";
    setenv("ASAN_OPTIONS",
           (saved + (saved.empty() ? "" : ":") + "max_allocation_size_mb=256").c_str(), 1);
    for (const std::string& ini : {std::string("/dev/zero"), dir / "server.ini"}) {
        SCOPED_TRACE(ini);
        const auto start = std::chrono::steady_clock::now();
        const ToolResult result =
            RunTool(kTool, {"--ServerIni", ini, "--quiet"}, dir.Path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "File Patching failed: Error in server config file " + ini +
                                  ": server.ini file is not a regular file: " + ini + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
            << "no connection is tried";
    }
    if (before)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

class voFilePatcherTest : public testing::Test {
protected:
    void SetUp() override {
        fGate.SetFileServer(fFile.Address());
        WriteIni(fGate.Address());
    }
    void WriteIni(const std::string& gate) {
        WriteFile(fDir.Path() / "server.ini", "Server.Gate.Host \"" + gate + "\"\n");
    }

    // The client's file list: a data file, a program, game code the tool
    // never asks for, and names that would leave the folder.
    void ServeTheClient() {
        for (const FileEntry& entry : Entries())
            fFile.AddFile("External", entry);
    }
    std::vector<FileEntry> Entries() const {
        const std::string outside = (fDir.Path().parent_path() / (Tag() + "-abs")).string();
        return {
            {"dat/city.vrp", "dat/city.vrp", kData, 0},
            {"voClient", "voClient.gz", kProgram, 0},
            {"python/code.pak", "python/code.pak", "code", 0},
            {"SDL/state.sdl", "SDL/state.sdl", "state", 0},
            {"../" + Tag() + "-up", "up", "evil", 0},
            {"dat/../../" + Tag() + "-up2", "up", "evil", 0},
            {outside, "up", "evil", 0},
        };
    }
    std::string Tag() const { return fDir.Path().filename().string(); }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(fDir.Path() / name);
    }
    std::string Read(const std::string& name) const { return TempDir::ReadFile(fDir / name); }
    ToolResult Run(const std::vector<std::string>& args) {
        return RunTool(kTool, args, fDir.Path().string());
    }
    // Download names the file server was asked for.
    std::vector<std::string> Asked() const {
        std::vector<std::string> names;
        for (const FilePeer::Received& msg : fFile.Messages()) {
            if (msg.id != kCli2File_FileDownloadRequest)
                continue;
            std::string name;
            for (size_t at = 12; at + 1 < msg.message.size(); at += 2) {
                const uint16_t unit = static_cast<uint16_t>(GetInt(msg.message.data() + at, 2));
                if (unit == 0)
                    break;
                name += static_cast<char>(unit);
            }
            names.push_back(name);
        }
        return names;
    }

    const std::string kData = Bytes(5000, 'd');
    const std::string kProgram = Bytes(9000, 'p');
    TempDir fDir;
    FilePeer fFile;
    GateKeeperPeer fGate;
};

TEST_F(voFilePatcherTest, TheSelectionDecidesWhatIsFetchedGameCodeAndEscapesNever) {
    struct Case {
        std::vector<std::string> args;
        bool data, program;
    };
    const Case cases[] = {
        {{}, true, true},
        {{"--DataOnly"}, true, false},
        {{"--ClientOnly"}, false, true},
        {{"--ClientOnly", "--DataOnly"}, true, true},
    };
    ServeTheClient();
    fFile.SetChunkBytes(1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no option") : c.args.back());
        std::filesystem::remove_all(fDir.Path() / "dat");
        std::filesystem::remove(fDir.Path() / "voClient");
        const size_t askedBefore = Asked().size();
        const ToolResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, ""); // not a terminal: nothing printed
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(Exists("dat/city.vrp"), c.data);
        EXPECT_EQ(Exists("voClient"), c.program);
        if (c.data) {
            EXPECT_EQ(Read("dat/city.vrp"), kData);
        }
        if (c.program) {
            EXPECT_EQ(Read("voClient"), kProgram);
        }
        const std::vector<std::string> asked = Asked();
        for (size_t i = askedBefore; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i] == "dat/city.vrp" || asked[i] == "voClient.gz") << asked[i];
        EXPECT_EQ(asked.size() - askedBefore, size_t(c.data) + size_t(c.program));
        // The run's log refused the three names that leave the folder, one
        // line each.
        size_t refused = 0;
        for (const std::string& line : RefusalLines())
            refused += line.find(Tag()) != std::string::npos;
        EXPECT_EQ(refused, 3u);
    }

    EXPECT_FALSE(Exists("python"));
    EXPECT_FALSE(Exists("SDL"));
    for (const char* suffix : {"-up", "-up2", "-abs"})
        EXPECT_FALSE(std::filesystem::exists(fDir.Path().parent_path() / (Tag() + suffix)))
            << suffix;

    // Up to date: a second run fetches nothing.
    const size_t asked = Asked().size();
    EXPECT_EQ(Run({}).status, 0);
    EXPECT_EQ(Asked().size(), asked);
}

TEST_F(voFilePatcherTest, AnUnreachableGatekeeperIsReported) {
    std::string address;
    {
        GateKeeperPeer gone;
        address = gone.Address();
    }
    WriteIni(address);
    const ToolResult result = Run({"-q"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("File Patching failed: Patching failed: ")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(voFilePatcherTest, AFileServerThatCannotBeReachedIsReported) {
    std::string address;
    {
        FilePeer gone;
        address = gone.Address();
    }
    fGate.SetFileServer(address);
    // The updater's file list request, cancelled as the network shuts down,
    // does not replace the cause.
    const ToolResult result = Run({"-q"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "File Patching failed: Patching failed: File Server - kNetErrConnectFailed\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(voFilePatcherTest, ADroppedDownloadKeepsTheOldFileAndReportsItsOwnError) {
    ServeTheClient();
    WriteFile(fDir.Path() / "dat/city.vrp", "the old file");
    fFile.SetHandler(kCli2File_FileDownloadRequest,
                     [this](LoopbackServer::ConnId conn, uint32_t, const std::string& message) {
                         std::string fields;
                         PutU32(fields, GetInt(message.data() + 8, 4));
                         PutU32(fields, 0);
                         PutU32(fields, 1);
                         PutU32(fields, 5000);
                         PutU32(fields, 1000);
                         fields += kData.substr(0, 1000);
                         fFile.Send(conn, FileRecord(kFile2Cli_FileDownloadReply, fields));
                         fFile.Close(conn);
                     });
    const ToolResult result = Run({"--DataOnly"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "File Patching failed: Patching failed: kNetErrTimeout (dat/city.vrp)\n");
    EXPECT_EQ(Read("dat/city.vrp"), "the old file");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fDir.Path() / "dat"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// Runs the tool on a pseudo-terminal of 80 columns (no output translation)
// and returns everything it drew, and its exit status.
ToolResult RunOnTerminal(const std::vector<std::string>& args, const std::string& workingDir) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kTool.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    termios mode{};
    cfmakeraw(&mode);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1;
    ToolResult result;
    const pid_t pid = forkpty(&master, nullptr, &mode, &size);
    if (pid == 0) {
        if (chdir(workingDir.c_str()) != 0)
            _exit(127);
        execv(kTool.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0)
        return result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof(buffer));
        if (got <= 0)
            break; // EIO once the tool has gone
        result.out.append(buffer, static_cast<size_t>(got));
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

TEST_F(voFilePatcherTest, OnATerminalTheNameOverwritesTheBarAndTheBarFillsTheLine) {
    fFile.AddFile("External", {"dat/city.vrp", "dat/city.vrp", kData, 0});
    fFile.SetChunkBytes(2500); // progress at half and at the whole
    const ToolResult result = RunOnTerminal({}, fDir.Path().string());
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(Read("dat/city.vrp"), kData);
    const std::string& out = result.out;

    // The name, padded to the 79 columns used, then the (empty) last bar.
    const std::string name = "\r" + std::string("dat/city.vrp") + std::string(79 - 12, ' ') + "\n";
    EXPECT_NE(out.find(name), std::string::npos) << out;
    // The run ends by clearing the line.
    EXPECT_TRUE(out.ends_with("\r" + std::string(79, ' ') + "\r")) << out;

    // Every bar fills the line: W cells, the status, three frame characters.
    std::vector<size_t> fills;
    for (size_t at = out.find("\r|"); at != std::string::npos; at = out.find("\r|", at + 1)) {
        const size_t close = out.find("| ", at + 2);
        ASSERT_NE(close, std::string::npos);
        const size_t end = out.find_first_of("\r\n", close);
        const std::string bar = out.substr(at + 2, close - at - 2);
        const std::string status = out.substr(close + 2, end - close - 2);
        EXPECT_EQ(bar.size() + status.size() + 3, 79u) << bar << status;
        const size_t filled = bar.find_first_not_of('=');
        const size_t f = filled == std::string::npos ? bar.size() : filled;
        EXPECT_EQ(bar.find_first_not_of(' ', f), std::string::npos) << bar;
        EXPECT_TRUE(f == bar.size() || f == bar.size() / 2 || f == 0) << bar;
        fills.push_back(f == bar.size() ? 2 : f == 0 ? 0 : 1);
    }
    EXPECT_NE(std::find(fills.begin(), fills.end(), 1), fills.end()) << out; // half drawn
    EXPECT_NE(std::find(fills.begin(), fills.end(), 2), fills.end()) << out; // whole drawn
}

} // namespace
} // namespace test

namespace test {
namespace {

// A download this machine cannot store (a full disk, a folder the user may
// not write) is named in the one line with the system's reason, and the old
// file stays as it was with nothing left beside it.
TEST_F(voFilePatcherTest, ADownloadThatCannotBeStoredNamesTheFileAndWhy) {
    ServeTheClient();
    struct Case {
        const char* fWhat;
        bool fOnDisk;
        std::string fWhy;
    };
    const Case cases[] = {
        {"a full disk", true, "No space left on device"},
        {"a read-only folder", false, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        SmallDisk disk(256 * 1024);
        if (c.fOnDisk && !disk.Mounted()) {
            std::cout << "[ SKIPPED  ] " << c.fWhat << ": no file system can be mounted here\n";
            continue;
        }
        const std::filesystem::path cwd = c.fOnDisk ? disk.Path() : fDir.Path();
        WriteFile(cwd / "server.ini", TempDir::ReadFile(fDir / "server.ini"));
        WriteFile(cwd / "dat/city.vrp", "the old file");
        ToolOptions options;
        if (c.fOnDisk) {
            ASSERT_TRUE(disk.Fill());
        } else {
            std::filesystem::permissions(cwd / "dat", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
            options.withoutFileRights = true;
        }
        const ToolResult result = RunTool(kTool, {"--DataOnly"}, cwd.string(), options);
        std::filesystem::permissions(cwd / "dat", std::filesystem::perms::owner_all);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "File Patching failed: Patching failed: kNetErrInternalError "
                              "(cannot write dat/city.vrp (" +
                                  c.fWhy + "); it is left as it was)\n");
        EXPECT_EQ(TempDir::ReadFile(cwd / "dat/city.vrp"), "the old file");
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(cwd / "dat"))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 1u) << "a temporary file stayed";
    }
}

} // namespace
} // namespace test
