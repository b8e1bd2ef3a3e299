// The client program as a player starts it: the built program on a
// pseudo-terminal against the loopback gatekeeper, auth and file servers,
// its window on a private Xvfb (the OpenGL pipeline on Mesa) and its user
// data under a temporary home.
#include "support/TempDir.h"
#include "support/TerminalProcess.h"
#include "support/ToolProcess.h"
#include "support/WebmFiles.h"
#include "support/XvfbServer.h"
#include "support/run/RunDataSet.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: it brings the X headers, whose names (None, Bool, Status) the
// others use.
#include "ClientRunFixture.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kName = "mira";
constexpr const char* kPassword = "s3cret-Pass";
// The auth peer's id of a log-in request.
constexpr uint16_t kLoginRequest = 3;

const KeyExchange& AuthKex() {
    static const KeyExchange kex = KeyExchange::Generate(kNetAuthDefaultDhGValue);
    return kex;
}

std::string LE32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// "resource.dat" of the current version without entries.
std::string EmptyResourceFile() {
    return LE32(0x12345678) + LE32(1) + LE32(0);
}

class ClientProgram : public testing::Test {
protected:
    void SetUp() override {
        fAuth.SetKeyExchange(AuthKex());
        fAuth.AddAccount(kName, kPassword, {{7, "Mira", "female", 1}});
        // The ages the game brings up to date before it starts, all empty:
        // a manifest that is not found ends the run.
        for (const char* group :
             {"SecurePreloader", "CustomAvatars", "GlobalAnimations", "GlobalAvatars",
              "GlobalClothing", "GlobalMarkers", "GUI", "StartUp"})
            fFile.AddGroup(group);
        fs::create_directory(fHome / "run");
        fs::permissions(fHome / "run", fs::perms::owner_all);
        WriteIni();
    }

    void WriteIni(const std::string& name = "server.ini") {
        std::string text = "Server.DispName \"Loopback\"\n";
        text += "Server.Auth.Host \"" + fAuth.Address() + "\"\n";
        text += "Server.File.Host \"" + fFile.Address() + "\"\n";
        text += "Server.Gate.Host \"" + fGate.Address() + "\"\n";
        text += "Server.Auth.G " + std::to_string(AuthKex().g) + "\n";
        text += "Server.Auth.N \"" + Base64(AuthKex().n) + "\"\n";
        text += "Server.Auth.X \"" + Base64(AuthKex().PublicValue()) + "\"\n";
        fWork.WriteFile(name, text);
    }

    // The program on a terminal, with DISPLAY pointing at display (removed
    // when empty) and no session bus, so no saved password is offered.
    std::unique_ptr<TerminalProcess> Start(const std::string& display,
                                           std::vector<std::string> args = {}) {
        TerminalProcess::Options options;
        options.workingDir = fWork.Path().string();
        options.env = {{"HOME", fHome.Path().string()},
                       {"XDG_RUNTIME_DIR", fHome / "run"},
                       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                       {"DISPLAY", std::nullopt},
                       // OpenAL Soft's null back-end: no sound card needed.
                       {"ALSOFT_DRIVERS", "null"}};
        if (!display.empty())
            options.env.push_back({"DISPLAY", display});
        auto program = std::make_unique<TerminalProcess>(VOCLIENT_PATH, args, options);
        EXPECT_TRUE(program->Started());
        return program;
    }

    // Name and typed password, the save question declined.
    static void TypeAccount(TerminalProcess& program) {
        ASSERT_TRUE(program.WaitForText(kPrompt, kLong))
            << program.Output() << program.ErrorOutput();
        program.Type(std::string(kName) + "\n");
        ASSERT_TRUE(program.WaitForText("Password: ")) << program.Output();
        program.Type(std::string(kPassword) + "\n");
        ASSERT_TRUE(program.WaitForText("Save password? [y/n] ")) << program.Output();
        program.Type("n\n");
    }

    std::unique_ptr<XvfbServer> StartX() {
        auto server = std::make_unique<XvfbServer>("1024x768x24");
        EXPECT_TRUE(server->Running());
        return server;
    }

    // Whether the init folder holds a file of that name somewhere under the
    // home (the user data folder is the program's choice).
    bool HomeHolds(const std::string& name) const {
        for (const auto& entry : fs::recursive_directory_iterator(fHome.Path()))
            if (entry.path().filename() == name)
                return true;
        return false;
    }

    AuthPeer fAuth;
    FilePeer fFile;
    GateKeeperPeer fGate;
    TempDir fWork, fHome;
};

TEST_F(ClientProgram, StartUpFailuresEndWithStatusOneAndSayWhy) {
    auto x = StartX();
    const struct {
        const char* what;
        std::string ini; // written as "server.ini" ("" : none)
        std::vector<std::string> args;
        bool display;
        std::string line; // the one line on standard error
    } cases[] = {
        {"no server.ini",
         "",
         {},
         true,
         "voClient: the server configuration file \"server.ini\" cannot be read\n"},
        {"malformed server.ini",
         "Server.Bogus 1\n",
         {},
         true,
         "voClient: \"server.ini\": Unknown server.ini setting: Server.Bogus\n"},
        {"ServerIni naming a missing file",
         "keep",
         {"-ServerIni", "other.ini"},
         true,
         "voClient: the server configuration file \"other.ini\" cannot be read\n"},
        // An argument that is not UTF-8 is read leniently: start-up goes on
        // to the next check.
        {"an argument that is not UTF-8",
         "",
         {"-Renderer", "\xff\xfe"},
         true,
         "voClient: the server configuration file \"server.ini\" cannot be read\n"},
        {"no display", "keep", {}, false, "voClient: cannot open a window on the display \"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(fWork / "server.ini");
        if (c.ini == "keep")
            WriteIni();
        else if (!c.ini.empty())
            fWork.WriteFile("server.ini", c.ini);
        auto program = Start(c.display ? x->DisplayName() : "", c.args);
        EXPECT_EQ(program->Wait(kLong), 1);
        EXPECT_EQ(program->ErrorOutput(), c.line);
        EXPECT_EQ(program->Output(), "") << "no prompt before the failure";
        EXPECT_TRUE(fAuth.Messages(kLoginRequest).empty());
    }
}

TEST_F(ClientProgram, WithoutResourceDatLogsInAndEndsWithoutAWindow) {
    // Username changes nothing: the name is still asked for.
    auto x = StartX();
    auto program = Start(x->DisplayName(), {"-Username", "somebody"});
    TypeAccount(*program);
    EXPECT_EQ(program->Wait(kLong), 0) << program->Output() << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    const auto logins = fAuth.Messages(kLoginRequest);
    EXPECT_EQ(logins.size(), 1u);
    // The loader stopped after the resource manager: no client was made, so
    // no settings file was written.
    EXPECT_FALSE(HomeHolds("graphics.ini"));
}

TEST_F(ClientProgram, EndOfInputAtTheNameEndsWithZeroOnceTheLoaderHasFinished) {
    fWork.WriteFile("resource.dat", EmptyResourceFile());
    auto x = StartX();
    auto program = Start(x->DisplayName());
    ASSERT_TRUE(program->WaitForText(kPrompt, kLong)) << program->ErrorOutput();
    program->EndInput();
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_TRUE(fAuth.Messages(kLoginRequest).empty());
    // The client was made on the loader thread (its constructor writes the
    // default settings files) and shut down after it.
    EXPECT_TRUE(HomeHolds("graphics.ini"));
    EXPECT_TRUE(HomeHolds("audio.ini"));
}

// Ctrl-C typed at the terminal (SIGINT) and SIGTERM end the client as its
// cancel or quit does, with 128 and the signal's number: at the log-in's
// question, and (ClientRun below) while the game runs frames.
struct EndSignal {
    const char* fName;
    int fSignal; // 0: Ctrl-C typed at the terminal, whose driver sends SIGINT
    int fStatus;
};

const EndSignal kEndSignals[] = {
    {"CtrlC", 0, 130},
    {"SigTerm", SIGTERM, 143},
};

void PrintTo(const EndSignal& end, std::ostream* os) {
    *os << end.fName;
}

void SendEnd(TerminalProcess& program, const EndSignal& end) {
    if (end.fSignal)
        ASSERT_TRUE(program.Signal(end.fSignal));
    else
        program.Type("\x03");
}

class ClientProgramSignal : public ClientProgram, public testing::WithParamInterface<EndSignal> {};

TEST_P(ClientProgramSignal, AtTheLogInEndsOnceTheLoaderHasFinished) {
    fWork.WriteFile("resource.dat", EmptyResourceFile());
    auto x = StartX();
    auto program = Start(x->DisplayName());
    ASSERT_TRUE(program->WaitForText(kPrompt, kLong)) << program->ErrorOutput();
    SendEnd(*program, GetParam());
    EXPECT_EQ(program->Wait(kLong), GetParam().fStatus) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_TRUE(fAuth.Messages(kLoginRequest).empty());
    EXPECT_EQ(program->Output().find("Password: "), std::string::npos) << "no question after it";
    // The client the loader made was shut down as after a cancel.
    EXPECT_TRUE(HomeHolds("graphics.ini"));
    EXPECT_TRUE(HomeHolds("audio.ini"));
}

// At the password, typed without echo: the echo is back when the client
// has ended, and nothing was sent.
TEST_P(ClientProgramSignal, AtThePasswordEndsWithTheEchoBack) {
    fWork.WriteFile("resource.dat", EmptyResourceFile());
    auto x = StartX();
    auto program = Start(x->DisplayName());
    ASSERT_TRUE(program->WaitForText(kPrompt, kLong)) << program->ErrorOutput();
    program->Type(std::string(kName) + "\n");
    ASSERT_TRUE(program->WaitForText("Password: ")) << program->Output();
    SendEnd(*program, GetParam());
    EXPECT_EQ(program->Wait(kLong), GetParam().fStatus) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_TRUE(program->EchoOn());
    EXPECT_TRUE(fAuth.Messages(kLoginRequest).empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, ClientProgramSignal, testing::ValuesIn(kEndSignals),
                         [](const testing::TestParamInfo<EndSignal>& info) {
                             return std::string(info.param.fName);
                         });

// The servers' ages are all empty: the game starts, its window shows, and
// the run ends on its own once the start-up age cannot be loaded (the
// window, frames and Q of a full run are ClientRun's).
TEST_F(ClientProgram, WithoutTheStartUpAgeTheGameShowsItsWindowAndEndsOnItsOwn) {
    fWork.WriteFile("resource.dat", EmptyResourceFile());
    auto x = StartX();
    auto program = Start(x->DisplayName(), {"-SkipIntroMovies"});
    TypeAccount(*program);
    XDriver driver(x->DisplayName());
    ASSERT_TRUE(driver.Open());

    // The window shows once the loader has finished and the game starts.
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    while (!(window = driver.FindViewable()) && std::chrono::steady_clock::now() < deadline) {
        program->WaitForText("\x01", 100ms); // keeps reading its output meanwhile
    }
    ASSERT_NE(window, 0u) << program->Output() << program->ErrorOutput();
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_EQ(fAuth.Messages(kLoginRequest).size(), 1u);
    std::ifstream log(fHome.Path() / ".config" / "Zel Live" / "Log" / "network.0.log");
    std::ostringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Failed to load age StartUp"), std::string::npos) << text.str();
}

// The windows the tests look for belong to the client, which may close them
// between the test listing a window and asking about it: such a window is
// not found, and the test program (with its servers' threads running) goes
// on instead of being ended by the X library.
TEST_F(ClientProgram, AWindowGoneBeforeTheTestAsksAboutItIsNotFound) {
    auto x = StartX();
    Display* owner = XOpenDisplay(x->DisplayName().c_str());
    ASSERT_NE(owner, nullptr);
    const Window window =
        XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(owner, window);
    XDestroyWindow(owner, window);
    XSync(owner, False);

    XDriver driver(x->DisplayName());
    ASSERT_TRUE(driver.Open());
    EXPECT_FALSE(driver.Shows(window));
    EXPECT_EQ(driver.FindViewable(), 0u);
    XCloseDisplay(owner);
}

// The run a newcomer starts with scripts/run: the servers on the data set
// RunServers writes, the client in its own working folder with its user
// data under a home of the test's.
class ClientRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runset::WriteRunDataSet(fServers.Path()));
        fs::copy_file(fServers / "resource.dat", fWork / "resource.dat");
        fs::create_directory(fHome / "run");
        fs::permissions(fHome / "run", fs::perms::owner_all);
    }

    std::unique_ptr<TerminalProcess> Start(const runset::RunServerSet& set,
                                           const std::string& display) {
        fWork.WriteFile("server.ini", set.ServerIni());
        TerminalProcess::Options options;
        options.workingDir = fWork.Path().string();
        options.env = {{"HOME", fHome.Path().string()},
                       {"XDG_CONFIG_HOME", fHome.Path().string()},
                       {"XDG_RUNTIME_DIR", fHome / "run"},
                       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                       {"DISPLAY", display},
                       {"ALSOFT_DRIVERS", "null"}};
        auto program = std::make_unique<TerminalProcess>(
            VOCLIENT_PATH, std::vector<std::string>{"-SkipIntroMovies"}, options);
        EXPECT_TRUE(program->Started());
        return program;
    }

    static void TypeAccount(TerminalProcess& program, const char* password) {
        ASSERT_TRUE(program.WaitForText(kPrompt, kLong))
            << program.Output() << program.ErrorOutput();
        program.Type(std::string(runset::kAccount) + "\n");
        ASSERT_TRUE(program.WaitForText("Password: ")) << program.Output();
        program.Type(std::string(password) + "\n");
        ASSERT_TRUE(program.WaitForText("Save password? [y/n] ")) << program.Output();
        program.Type("n\n");
    }

    std::string Log(const std::string& name) const {
        std::ifstream in(fs::path(fHome / "Zel Live") / "Log" / (name + ".0.log"),
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits for text in the log, reading the program's output meanwhile.
    bool WaitForLog(TerminalProcess& program, const std::string& name, const std::string& text,
                    std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Log(name).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            program.WaitForText("\x01", 200ms);
        }
        return true;
    }

    static std::unique_ptr<XvfbServer> StartX() {
        auto server = std::make_unique<XvfbServer>("1024x768x24");
        EXPECT_TRUE(server->Running());
        return server;
    }

    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What scripts/run says at the end of this run (the client's logs, the
    // mark made before the client started, its exit status).
    ToolResult RunEnds(int status) const {
        return RunTool("/bin/bash",
                       {"-c",
                        "set -euo pipefail; source \"$1\"; logs=\"$2\" mark=\"$3\" client=\"$4\" "
                        "online_age=Plaza private=1; run_ended_early \"$5\"",
                        "run", RUN_ENDS_SCRIPT, (fs::path(fHome / "Zel Live") / "Log").string(),
                        fWork / "started", fWork.Path().string(), std::to_string(status)},
                       fWork.Path().string());
    }

    TempDir fServers, fWork, fHome;
};

TEST_F(ClientRun, LogsInUpdatesJoinsStartUpRunsFramesAndEndsOnQ) {
    runset::RunServerSet set(fServers.Path());
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    ASSERT_TRUE(program->WaitForText(set.StatusText(), kLong)) << program->ErrorOutput();
    TypeAccount(*program, runset::kPassword);

    ASSERT_TRUE(WaitForLog(*program, "network", "AgeJoiner: Exec:kNotifyAgeLoaded", 2 * kLong))
        << Log("network") << Log("patcher") << program->Output() << program->ErrorOutput();
    const std::string patcher = Log("patcher");
    for (const char* manifest : {"CustomAvatars", "GlobalAnimations", "GlobalAvatars",
                                 "GlobalClothing", "GlobalMarkers", "GUI", "StartUp"})
        EXPECT_NE(patcher.find(std::string("Downloaded Manifest '") + manifest + "'"),
                  std::string::npos)
            << manifest << "\n"
            << patcher;
    // The game code comes through the auth server's file lists.
    for (const char* file : {"python/python.pak", "SDL/avatar.sdl", "SDL/xPlaza.sdl"})
        EXPECT_NE(patcher.find(std::string("Downloaded Legacy File '") + file + "'"),
                  std::string::npos)
            << file << "\n"
            << patcher;
    EXPECT_NE(patcher.find("--- Patch Complete ---"), std::string::npos) << patcher;
    // The client's data folder holds the served pages as the servers hold them.
    for (const char* file : {"StartUp.age", "StartUp_District_Room.vrp", "GlobalAvatars.age",
                             "GlobalAvatars_District_Male.vrp"})
        EXPECT_EQ(Md5Hex(ReadAll(fs::path(fWork / "dat") / file)),
                  Md5Hex(ReadAll(fs::path(fServers / "dat") / file)))
            << file;
    const std::string network = Log("network");
    EXPECT_LT(network.find("AgeJoiner: Exec:kLoadAge"),
              network.find("AgeJoiner: Exec:kNotifyAgeLoaded"));

    // Frames run: the window stays up until Q ends the run.
    XDriver driver(x->DisplayName());
    ASSERT_TRUE(driver.Open());
    program->WaitForText("\x01", 2s);
    const Window window = driver.FindViewable();
    ASSERT_NE(window, 0u) << program->ErrorOutput();
    driver.TapKey(window, XK_q);
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_EQ(set.fAuth.Messages(kLoginRequest).size(), 1u);
}

TEST_F(ClientRun, WithoutKeyExchangeConstantsNoCredentialsAreSent) {
    runset::RunServerSet set(fServers.Path(), false);
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    TypeAccount(*program, runset::kPassword);
    EXPECT_TRUE(program->WaitForText("Service Forbidden", kLong))
        << program->Output() << program->ErrorOutput();
    EXPECT_EQ(program->Wait(kLong), 1) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_TRUE(set.fAuth.Messages(kLoginRequest).empty());
}

// A refused log-in is the end of the run: the client says why in one line
// after the password and ends with status 1, which scripts/run passes on
// without a line of its own.
TEST_F(ClientRun, ARefusedLogInEndsTheClientAndTheRunWithOneAndItsLine) {
    runset::RunServerSet set(fServers.Path());
    fWork.WriteFile("started", "");
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    TypeAccount(*program, "not-the-password");
    EXPECT_EQ(program->Wait(kLong), 1) << program->Output() << program->ErrorOutput();
    const std::string out = program->Output();
    ASSERT_NE(out.find("Save password? [y/n] "), std::string::npos) << out;
    // After the answer to the question, one line.
    EXPECT_EQ(LinesAfterTheSaveQuestion(out), std::vector<std::string>{"Authentication Failed"})
        << out;
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();

    const ToolResult ended = RunEnds(1);
    EXPECT_EQ(ended.status, 1) << ended.err;
    EXPECT_EQ(ended.out + ended.err, "");
}

// A failed update ends the run with the one line scripts/run prints for it:
// the file server knows no manifest the client asks for, the update is
// killed, and the end of the run names the first failure of the update.
TEST_F(ClientRun, AFailedUpdateEndsTheRunWithTheLineThatSaysWhy) {
    runset::RunServerSet set(fServers.Path());
    set.fFile.SetHandler(kCli2File_ManifestRequest,
                         [&set](LoopbackServer::ConnId conn, uint32_t, const std::string& message) {
                             std::string fields;
                             PutU32(fields, GetInt(message.data() + 8, 4)); // the transaction
                             PutU32(fields, kNetErrFileNotFound);
                             for (int i = 0; i < 3; ++i)
                                 PutU32(fields, 0); // reader, files, units
                             set.fFile.Send(conn, FileRecord(kFile2Cli_ManifestReply, fields));
                         });
    // The run's mark: logs older than it are an earlier run's.
    fWork.WriteFile("started", "");
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    TypeAccount(*program, runset::kPassword);
    ASSERT_TRUE(WaitForLog(*program, "patcher", "--- Patch Killed by Error ---", 2 * kLong))
        << Log("patcher") << program->Output() << program->ErrorOutput();
    // The client ends by itself once the update is killed, as after a
    // refused log-in; the run's status comes from the line below.
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();

    const ToolResult ended = RunEnds(0);
    EXPECT_EQ(ended.status, 1) << ended.err;
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err, "run: the update failed: Download Failed: Manifest 'CustomAvatars'\n")
        << Log("patcher");
}

// The game server closes the connection while the player is in the
// online age: the network log says so in one line at once, which scripts/run
// shows on the terminal as it is written, and the run ends with a line that
// says why and a status that is not 0. The client goes on offline until Q.
TEST_F(ClientRun, AGameServerThatDropsTheConnectionMidAgeIsNamedInOneLine) {
    runset::RunServerSet set(fServers.Path());
    fWork.WriteFile("started", "");
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    TypeAccount(*program, runset::kPassword);
    ASSERT_TRUE(WaitForLog(*program, "Python", "xPlaza: Demo is in Plaza", 2 * kLong))
        << Log("network") << Log("Python") << program->Output() << program->ErrorOutput();
    const auto conns = set.fGame.JoinedConnections();
    ASSERT_EQ(conns.size(), 1u);
    set.fGame.Close(conns[0]);

    const std::string line = "ERR: Game Server: Disconnected From Server; the network is off";
    ASSERT_TRUE(WaitForLog(*program, "network", line, kLong)) << Log("network");
    XDriver driver(x->DisplayName());
    ASSERT_TRUE(driver.Open());
    const Window window = driver.FindViewable();
    ASSERT_NE(window, 0u) << program->ErrorOutput();
    driver.TapKey(window, XK_q);
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    const std::string network = Log("network");
    size_t lines = 0;
    for (size_t at = network.find("the network is off"); at != std::string::npos;
         at = network.find("the network is off", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << network;

    const ToolResult ended = RunEnds(0);
    EXPECT_EQ(ended.status, 1) << ended.err;
    EXPECT_EQ(ended.err,
              "run: a server connection was lost: Game Server: Disconnected From Server\n")
        << network;
}

// A signal while the game runs frames ends the run as Q does: the client
// shuts down, and its logs hold what the shutdown wrote (the audio system's
// last line).
class ClientRunSignal : public ClientRun, public testing::WithParamInterface<EndSignal> {};

TEST_P(ClientRunSignal, InTheGameEndsItAsItsQuitDoes) {
    runset::RunServerSet set(fServers.Path());
    auto x = StartX();
    auto program = Start(set, x->DisplayName());
    TypeAccount(*program, runset::kPassword);
    ASSERT_TRUE(WaitForLog(*program, "Python", "xPlaza: Demo is in Plaza", 2 * kLong))
        << Log("network") << Log("Python") << program->Output() << program->ErrorOutput();
    ASSERT_EQ(Log("audio").find("ASYS: -- Shutdown --"), std::string::npos);

    SendEnd(*program, GetParam());
    EXPECT_EQ(program->Wait(kLong), GetParam().fStatus) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    EXPECT_NE(Log("audio").find("ASYS: -- Shutdown --"), std::string::npos) << Log("audio");
}

INSTANTIATE_TEST_SUITE_P(Ends, ClientRunSignal, testing::ValuesIn(kEndSignals),
                         [](const testing::TestParamInfo<EndSignal>& info) {
                             return std::string(info.param.fName);
                         });

// Any other failed end of the client gets the line of scripts/run.
TEST_F(ClientRun, AClientThatEndsWithAnotherStatusIsNamedByTheRun) {
    fWork.WriteFile("started", "");
    const ToolResult crashed = RunEnds(134);
    EXPECT_EQ(crashed.status, 1);
    EXPECT_EQ(crashed.err, "run: the client ended with status 134\n");
    const ToolResult fine = RunEnds(0);
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.out + fine.err, "");
}

// What scripts/run does with its folders, through the functions it sources:
// a stand-in for a run (a shell that takes the folder and then becomes the
// program it starts) and the run that comes after it.
class RunFolders : public testing::Test {
protected:
    // A shell that sources the functions and runs body ($1 and $2 are the
    // run folder and the first run's client folder).
    std::vector<std::string> Shell(const std::string& body) const {
        return {"-c", "set -uo pipefail; source \"$0\"; " + body, RUN_FOLDERS_SCRIPT,
                fRun.Path().string(), (fRun.Path() / "client").string()};
    }
    ToolResult Run(const std::string& body) const {
        return RunTool("/bin/bash", Shell(body), fRun.Path().string());
    }
    std::unique_ptr<RunningTool> Start(const std::string& body) const {
        return std::make_unique<RunningTool>("/bin/bash", Shell(body), fRun.Path().string());
    }
    // Polls for a file the stand-in makes.
    bool WaitForFile(const fs::path& path) const {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(path)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    static size_t Lines(const std::string& text) {
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }

    TempDir fRun;
};

// One client a folder: a run in a folder whose client still runs (the run
// itself gone, as when its shell was killed) refuses with one line and
// touches nothing of it; once the client has ended, the folder is free.
TEST_F(RunFolders, ARunRefusesAFolderWhoseClientStillRuns) {
    auto first = Start("take_client_folder \"$2\" || exit 1; echo client >\"$2/client.0.log\"; "
                       "exec sleep 60");
    ASSERT_TRUE(WaitForFile(fRun.Path() / "client" / "client.0.log"));
    const ToolResult second = Run("take_client_folder \"$2\" && echo taken >\"$2/client.0.log\"");
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(Lines(second.err), 1u) << second.err;
    EXPECT_NE(second.err.find("run: a client already runs in " + (fRun.Path() / "client").string()),
              std::string::npos)
        << second.err;
    EXPECT_EQ(ReadWhole(fRun.Path() / "client" / "client.0.log"), "client\n")
        << "the first's log is whole";

    // Another folder is free meanwhile, and this one once the client ends.
    EXPECT_EQ(Run("take_client_folder \"$1/2/client\"").status, 0);
    ASSERT_TRUE(first->Signal(SIGKILL));
    first->Wait(30s);
    EXPECT_EQ(Run("take_client_folder \"$2\"").status, 0);
}

// A second player's run takes the servers of a first run, waiting for them
// while that run still starts them: the first writes "servers.pid" last, so
// its "server.ini" is there once the wait ends. Without a first run, after
// one that ended without servers, or with servers that have ended, it
// refuses with one line.
TEST_F(RunFolders, ASecondRunWaitsForTheServersOfAFirstRunStillStartingThem) {
    const std::string waits = "wait_for_servers \"$1\" \"$2\" 30 && test -s \"$2/server.ini\"";
    struct Case {
        const char* what;
        const char* first; // the stand-in for the first run, or none
        int status;
    };
    const Case cases[] = {
        {"no first run", nullptr, 1},
        {"a first run still starting its servers",
         "take_client_folder \"$2\" || exit 1; touch \"$1/taken\"; sleep 1; "
         "echo Server.Port 1 >\"$2/server.ini\"; echo $$ >\"$1/servers.pid\"; exec sleep 60",
         0},
        {"a first run that ends without servers",
         "take_client_folder \"$2\" || exit 1; touch \"$1/taken\"; sleep 1", 1},
        {"servers that have ended",
         "take_client_folder \"$2\" || exit 1; echo 2147483 >\"$1/servers.pid\"; "
         "touch \"$1/taken\"; exec sleep 60",
         1},
    };
    for (const Case& c : cases) {
        for (const char* stale : {"taken", "servers.pid", "client/server.ini"})
            fs::remove(fRun.Path() / stale);
        std::unique_ptr<RunningTool> first;
        if (c.first) {
            first = Start(c.first);
            ASSERT_TRUE(WaitForFile(fRun.Path() / "taken")) << c.what;
        }
        const ToolResult second = Run(waits);
        EXPECT_EQ(second.status, c.status) << c.what << "\n" << second.err;
        if (c.status != 0) {
            EXPECT_EQ(second.err,
                      "run: no servers are running: start scripts/run first, then scripts/run 2\n")
                << c.what;
        }
    }
}

TEST_F(ClientProgram, PlaysTheIntroMovieAndGoesOn) {
    fWork.WriteFile("resource.dat", EmptyResourceFile());
    // One second of one colour with its sound, where the client looks for
    // its intro.
    WebmMovie movie;
    movie.colours = std::vector<Yuv>(25, Yuv{81, 90, 240});
    movie.audio[0].packets = 50;
    fs::create_directory(fWork.Path() / "avi");
    fWork.WriteFile("avi/Veskaworks.webm", WriteWebm(movie));

    auto x = StartX();
    auto program = Start(x->DisplayName());
    TypeAccount(*program);
    XDriver driver(x->DisplayName());
    ASSERT_TRUE(driver.Open());
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    while (!(window = driver.FindViewable()) && std::chrono::steady_clock::now() < deadline)
        program->WaitForText("\x01", 100ms);
    ASSERT_NE(window, 0u) << program->Output() << program->ErrorOutput();
    // The game goes on after the movie, to the end this fixture's servers
    // give it (no start age to load).
    EXPECT_EQ(program->Wait(kLong), 0) << program->ErrorOutput();
    EXPECT_TRUE(Clean(program->ErrorOutput())) << program->ErrorOutput();
    // Every way a movie fails to start writes the movie log: none was made.
    bool movieLog = false;
    for (const auto& entry : fs::recursive_directory_iterator(fHome.Path()))
        movieLog = movieLog || entry.path().filename().string().starts_with("movie");
    EXPECT_FALSE(movieLog) << "the intro movie played";
    EXPECT_EQ(fAuth.Messages(kLoginRequest).size(), 1u);
}

} // namespace
} // namespace test
