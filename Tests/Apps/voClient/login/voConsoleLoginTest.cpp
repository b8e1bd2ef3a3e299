// The console log-in as a user meets it: the probe program runs it on a
// pseudo-terminal against the loopback gatekeeper, auth, file and status
// servers, with a private secret service when saved passwords matter.
#include "support/TempDir.h"
#include "support/TerminalProcess.h"
#include "support/secretservice/SecretSession.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/RawListener.h"
#include "support/servers/StatusPeer.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

constexpr const char* kPlainName = "mira";
constexpr const char* kEmailName = "ann@example.com";
constexpr const char* kPassword = "s3cret-Pass";
constexpr const char* kPrompt = "[Use Ctrl+D to cancel]\nUsername or Email: ";

const KeyExchange& AuthKex() {
    static const KeyExchange kex = KeyExchange::Generate(kNetAuthDefaultDhGValue);
    return kex;
}

// Every file under a folder that holds the bytes.
std::vector<std::string> FilesHolding(const std::filesystem::path& root, const std::string& bytes) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() &&
            TempDir::ReadFile(entry.path().string()).find(bytes) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

StatusPeer::Response Body(std::vector<std::string> chunks) {
    StatusPeer::Response response;
    response.chunks = std::move(chunks);
    return response;
}

StatusPeer::Response Redirect(std::string location) {
    StatusPeer::Response response;
    response.status = 302;
    response.location = std::move(location);
    return response;
}

class ConsoleLogin : public testing::Test {
protected:
    struct Ini {
        bool keys = true;       // the auth key-exchange constants
        bool addresses = true;  // auth and file addresses, else the gatekeeper's
        std::string gateKeeper; // its address; the loopback one when empty
        std::string status;     // the status address
        std::string auth;       // the auth server's address; fAuth's when empty
    };

    void SetUp() override {
        fAuth.SetKeyExchange(AuthKex());
        fAuth.AddAccount(kPlainName, kPassword, {{7, "Mira", "female", 1}});
        fAuth.AddAccount(kEmailName, kPassword, {{9, "Ann", "female", 1}, {10, "Bo", "male", 0}});
        std::filesystem::create_directory(fHome / "run");
        std::filesystem::permissions(fHome / "run", std::filesystem::perms::owner_all);
        WriteIni({});
    }

    static Ini WithStatus(std::string url) {
        Ini ini;
        ini.status = std::move(url);
        return ini;
    }

    void WriteIni(const Ini& ini) {
        std::string text = "Server.DispName \"Loopback\"\n";
        if (ini.addresses) {
            text +=
                "Server.Auth.Host \"" + (ini.auth.empty() ? fAuth.Address() : ini.auth) + "\"\n";
            text += "Server.File.Host \"" + fFile.Address() + "\"\n";
        }
        text += "Server.Gate.Host \"" +
                (ini.gateKeeper.empty() ? fGate.Address() : ini.gateKeeper) + "\"\n";
        if (ini.keys) {
            text += "Server.Auth.G " + std::to_string(AuthKex().g) + "\n";
            text += "Server.Auth.N \"" + Base64(AuthKex().n) + "\"\n";
            text += "Server.Auth.X \"" + Base64(AuthKex().PublicValue()) + "\"\n";
        }
        if (!ini.status.empty())
            text += "Server.Status \"" + ini.status + "\"\n";
        fWork.WriteFile("server.ini", text);
    }

    // The probe on a terminal (or with its input on a pipe), seeing only the
    // given session bus, or none.
    std::unique_ptr<TerminalProcess> Start(bool terminal = true, const std::string& bus = "",
                                           std::vector<std::string> args = {}) {
        TerminalProcess::Options options;
        options.workingDir = fWork.Path().string();
        options.inputIsTerminal = terminal;
        options.env = {{"HOME", fHome.Path().string()},
                       {"XDG_RUNTIME_DIR", fHome / "run"},
                       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
        if (!bus.empty())
            options.env.push_back({"DBUS_SESSION_BUS_ADDRESS", bus});
        auto probe = std::make_unique<TerminalProcess>(VOCONSOLELOGINPROBE_PATH, args, options);
        EXPECT_TRUE(probe->Started());
        return probe;
    }

    // Name, typed password, the save question answered (declined unless
    // told otherwise).
    static void TypeAccount(TerminalProcess& probe, const std::string& name,
                            const std::string& password = kPassword,
                            const std::string& save = "n") {
        ASSERT_TRUE(probe.WaitForText(kPrompt)) << probe.Output();
        probe.Type(name + "\n");
        ASSERT_TRUE(probe.WaitForText("Password: ")) << probe.Output();
        probe.Type(password + "\n");
        ASSERT_TRUE(probe.WaitForText("Save password? [y/n] ")) << probe.Output();
        probe.Type(save + "\n");
    }
    // Name, and the saved password taken.
    static void TakeSavedPassword(TerminalProcess& probe, const std::string& name) {
        ASSERT_TRUE(probe.WaitForText(kPrompt)) << probe.Output();
        probe.Type(name + "\n");
        ASSERT_TRUE(probe.WaitForText("Use saved password? [y/n] ")) << probe.Output();
        probe.Type("y\n");
    }

    // A log-in that ends before it is done: the account typed, then exit
    // code 3 and the text that ends the output.
    void ExpectTheLogInEnds(const std::string& name, const std::string& text,
                            std::vector<std::string> args = {}) {
        auto probe = Start(true, "", std::move(args));
        TypeAccount(*probe, name);
        EXPECT_EQ(probe->Wait(), 3) << probe->Output();
        EXPECT_TRUE(probe->WaitForText(text)) << probe->Output();
    }

    AuthPeer fAuth;
    FilePeer fFile;
    GateKeeperPeer fGate;
    StatusPeer fStatus;
    TempDir fWork, fHome;
};

TEST_F(ConsoleLogin, StatusThenPromptsInOrderWithThePasswordNeverShown) {
    fStatus.SetResponse("/status", Body({"Shard is up", "Welcome back"}));
    WriteIni(WithStatus(fStatus.Url("/status")));
    auto probe = Start();
    ASSERT_TRUE(probe->WaitForText(kPrompt)) << probe->Output();
    probe->Type(std::string(kPlainName) + "\n");
    ASSERT_TRUE(probe->WaitForText("Password: "));
    EXPECT_FALSE(probe->EchoOn()) << "the password is typed with the echo off";
    probe->Type(std::string(kPassword) + "\n");
    ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
    EXPECT_TRUE(probe->EchoOn()) << "the echo comes back after the password";
    probe->Type("n\n");
    EXPECT_EQ(probe->Wait(), 0) << probe->Output() << probe->ErrorOutput();

    // The whole transcript: a piece per chunk, the prompts, the echo of the
    // name and the answer, never the password.
    EXPECT_EQ(probe->Output(), std::string("Shard is up\n\nWelcome back\n\n") + kPrompt +
                                   "mira\nPassword: \nSave password? [y/n] n\n\n"
                                   "logged in\nplayer 7 Mira\n");
    EXPECT_EQ(probe->ErrorOutput(), "");
    const std::vector<StatusPeer::Request> requests = fStatus.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("user-agent"), "ZelClient/1.0");
    EXPECT_EQ(FilesHolding(fWork.Path(), kPassword), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(fHome.Path(), kPassword), std::vector<std::string>{});
}

TEST_F(ConsoleLogin, BothHashFormsLogIn) {
    const struct {
        const char* name;
        const char* players;
    } cases[] = {{kPlainName, "player 7 Mira\n"}, {kEmailName, "player 9 Ann\nplayer 10 Bo\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = Start();
        TypeAccount(*probe, c.name);
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_NE(probe->Output().find(std::string("logged in\n") + c.players), std::string::npos)
            << probe->Output();
    }
}

TEST_F(ConsoleLogin, EndOfInputBeforeANameOrAPasswordSendsNothing) {
    {
        auto probe = Start();
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->EndInput();
        EXPECT_EQ(probe->Wait(), 3);
        EXPECT_EQ(probe->Output(), std::string(kPrompt) + "log-in ended\n");
    }
    {
        auto probe = Start();
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->Type(std::string(kPlainName) + "\n");
        ASSERT_TRUE(probe->WaitForText("Password: "));
        probe->EndInput();
        EXPECT_EQ(probe->Wait(), 3);
        EXPECT_TRUE(probe->WaitForText("\nlog-in ended\n")) << probe->Output();
        EXPECT_EQ(probe->Output().find("Save password"), std::string::npos);
        EXPECT_TRUE(probe->EchoOn()) << "the echo is restored when input ends at the password";
    }
    EXPECT_EQ(fAuth.AcceptedCount(), 0u);
    EXPECT_EQ(fFile.AcceptedCount(), 0u);
    EXPECT_EQ(fGate.AcceptedCount(), 0u);
}

TEST_F(ConsoleLogin, ARefusedLogInPrintsItsErrorText) {
    auto probe = Start();
    TypeAccount(*probe, kPlainName, "wrong-password");
    EXPECT_EQ(probe->Wait(), 3);
    EXPECT_TRUE(probe->Output().ends_with("Save password? [y/n] n\n\nAuthentication Failed\n"
                                          "log-in ended\n"))
        << probe->Output();
    EXPECT_TRUE(fAuth.RecordHas("refused with 20"));
}

TEST_F(ConsoleLogin, WholeLinesAreReadAndTheirRestNeverAnswersTheNextQuestion) {
    // A password far beyond any fixed buffer logs in only when read whole.
    const std::string longPassword(3000, 'p');
    fAuth.AddAccount("long", longPassword);
    auto probe = Start();
    ASSERT_TRUE(probe->WaitForText(kPrompt));
    probe->Type("  long   y trailing words\n");
    ASSERT_TRUE(probe->WaitForText("Password: ")) << "the rest of the name's line is dropped";
    // In pieces, as a terminal hands over a line longer than its buffer.
    for (size_t at = 0; at < longPassword.size(); at += 500)
        probe->Type(longPassword.substr(at, 500));
    probe->Type(" y\n");
    ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
    probe->Type("\n   \nn\n");
    EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    EXPECT_NE(probe->Output().find("logged in\n"), std::string::npos) << probe->Output();
    EXPECT_EQ(probe->Output().find(longPassword.substr(0, 40)), std::string::npos);
}

TEST_F(ConsoleLogin, WithoutATerminalThePasswordIsReadAsALine) {
    auto probe = Start(false);
    ASSERT_TRUE(probe->WaitForText(kPrompt));
    probe->Type(std::string(kEmailName) + "\n" + kPassword + "\nn\n");
    EXPECT_EQ(probe->Wait(), 0) << probe->Output() << probe->ErrorOutput();
    EXPECT_EQ(probe->Output(), std::string(kPrompt) +
                                   "Password: \nSave password? [y/n] \nlogged in\n"
                                   "player 9 Ann\nplayer 10 Bo\n");
}

TEST_F(ConsoleLogin, ZeroKeyExchangeConstantsRefuseTheLogInBeforeAnyCredentialIsSent) {
    fAuth.SetKeyExchange({});
    Ini ini;
    ini.keys = false;
    WriteIni(ini);
    ExpectTheLogInEnds(kEmailName, "Service Forbidden\nlog-in ended\n");
    EXPECT_TRUE(fAuth.Messages(kCli2Auth_AcctLoginRequest).empty());
    EXPECT_TRUE(fAuth.Messages(kCli2Auth_AcctChangePasswordRequest).empty());
    EXPECT_FALSE(fAuth.Messages().empty()) << "the client did reach the server";
}

// A server that never answers keeps the log-in waiting for a connection
// (so does one that closes every connection, as one whose key-exchange
// constants are not the client's does, when the closing comes before the
// log-in is asked): the log-in ends once its time limit passes, as a log-in
// the server never answered does.
TEST_F(ConsoleLogin, AServerThatNeverAnswersEndsTheLogInInTime) {
    RawListener silent;
    silent.SetEcho(false);
    Ini ini;
    ini.auth = silent.Address();
    WriteIni(ini);
    ExpectTheLogInEnds(kEmailName, "No Response From Server\nlog-in ended\n",
                       {"--silence-ms", "1500"});
}

// An account the console files gave logs in without a question; its name is
// shown, its password never.
TEST_F(ConsoleLogin, AnAccountFromTheConsoleFilesLogsInWithoutAQuestion) {
    auto probe = Start(true, "", {"--account", kEmailName, kPassword});
    EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    EXPECT_TRUE(
        probe->WaitForText(std::string("Username or Email: ") + kEmailName + "\nlogged in\n"))
        << probe->Output();
    EXPECT_EQ(probe->Output().find("Password"), std::string::npos);
    EXPECT_EQ(probe->Output().find(kPassword), std::string::npos);
    EXPECT_EQ(fAuth.Messages(kCli2Auth_AcctLoginRequest).size(), 1u);
    // Half an account is no account: the questions come.
    auto asked = Start(true, "", {"--account", kEmailName, ""});
    TypeAccount(*asked, kEmailName);
    EXPECT_EQ(asked->Wait(), 0) << asked->Output();
}

TEST_F(ConsoleLogin, TheGateKeeperGivesTheAddressesWhenNoneAreSet) {
    fGate.SetAuthServer(fAuth.Address());
    fGate.SetFileServer(fFile.Address());
    Ini ini;
    ini.addresses = false;
    WriteIni(ini);
    auto probe = Start();
    TypeAccount(*probe, kPlainName);
    EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    EXPECT_EQ(fGate.Messages(kCli2GateKeeper_AuthSrvIpAddressRequest).size(), 1u);
    EXPECT_EQ(fGate.Messages(kCli2GateKeeper_FileSrvIpAddressRequest).size(), 1u);
}

TEST_F(ConsoleLogin, AGateKeeperThatCannotBeReachedEndsTheLogIn) {
    Ini ini;
    ini.addresses = false;
    ini.gateKeeper = "127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort());
    WriteIni(ini);
    // The gatekeeper's connection tries for the silence period before it
    // reports the failure.
    ExpectTheLogInEnds(kPlainName, "log-in ended\n", {"--silence-ms", "300"});
}

// Status texts: what reaches the terminal, and that no answer of the status
// address ever holds the questions back.
TEST_F(ConsoleLogin, StatusTextsAreCutCleanedAndNeverHoldTheLogIn) {
    const std::string longText(300, 'x');
    fStatus.SetResponse("/long", Body({longText}));
    fStatus.SetResponse("/escape", Body({"up \x1b]0;owned\x07\x1b[2Jnow\r\n\xC2\x9B"
                                         "31m!"}));
    fStatus.SetResponse("/empty", Body({}));
    fStatus.SetResponse("/moved", Redirect("/long"));
    fStatus.SetResponse("/to-file", Redirect("file://" + (fWork / "server.ini")));
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort());
    const struct {
        std::string url;
        std::string out; // before the prompt
        bool errorText;  // on standard error
    } cases[] = {
        {fStatus.Url("/long"), std::string(255, 'x') + "\n\n", false},
        {fStatus.Url("/escape"), "up ]0;owned[2Jnow\n31m!\n\n", false},
        {fStatus.Url("/empty"), "", false},
        {fStatus.Url("/moved"), std::string(255, 'x') + "\n\n", false},
        {fStatus.Url("/to-file"), "", true},
        {"file://" + (fWork / "server.ini"), "", true},
        {refused, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WriteIni(WithStatus(c.url));
        auto probe = Start();
        ASSERT_TRUE(probe->WaitForText(kPrompt)) << probe->Output();
        probe->EndInput();
        EXPECT_EQ(probe->Wait(), 3);
        EXPECT_EQ(probe->Output(), c.out + kPrompt + "log-in ended\n");
        if (c.errorText) {
            EXPECT_GT(probe->ErrorOutput().size(), 2u);
            EXPECT_TRUE(probe->ErrorOutput().ends_with("\n\n")) << probe->ErrorOutput();
            EXPECT_EQ(probe->ErrorOutput().find("Server.Auth"), std::string::npos);
        } else {
            EXPECT_EQ(probe->ErrorOutput(), "");
        }
    }
}

TEST_F(ConsoleLogin, AStatusServerThatNeverAnswersGivesUpInTime) {
    RawListener silent;
    silent.SetEcho(false);
    WriteIni(WithStatus("http://" + silent.Address() + "/"));
    auto probe = Start();
    ASSERT_TRUE(probe->WaitForText(kPrompt, std::chrono::seconds(30))) << probe->Output();
    probe->EndInput();
    EXPECT_EQ(probe->Wait(), 3);
    EXPECT_TRUE(probe->ErrorOutput().ends_with("\n\n")) << probe->ErrorOutput();
}

// Saved passwords, in a private secret service.
TEST_F(ConsoleLogin, ASavedPasswordIsOfferedDeclinedAndSaved) {
    SecretSession session;
    ASSERT_TRUE(session.Running()) << "the private bus and gnome-keyring did not start";
    const std::string bus = session.BusAddress();
    {
        // "y" after the password on its line answers nothing: not saved.
        auto probe = Start(true, bus);
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->Type(std::string(kPlainName) + " y\n");
        ASSERT_TRUE(probe->WaitForText("Password: "));
        probe->Type(std::string(kPassword) + " y\n");
        ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
        probe->Type("n\n");
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    }
    {
        auto probe = Start(true, bus);
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->Type(std::string(kPlainName) + "\n");
        ASSERT_TRUE(probe->WaitForText("Password: ")) << "nothing was saved: " << probe->Output();
        probe->Type(std::string(kPassword) + "\n");
        ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
        probe->Type("Y\n");
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    }
    {
        auto probe = Start(true, bus);
        TakeSavedPassword(*probe, kPlainName);
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_EQ(probe->Output(), std::string(kPrompt) + "mira\nUse saved password? [y/n] y\n\n"
                                                          "logged in\nplayer 7 Mira\n");
    }
    {
        // Declined: asked for, and offered for saving, again.
        auto probe = Start(true, bus);
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->Type(std::string(kPlainName) + "\n");
        ASSERT_TRUE(probe->WaitForText("Use saved password? [y/n] "));
        probe->Type("N\n");
        ASSERT_TRUE(probe->WaitForText("Password: "));
        probe->Type("wrong-password\n");
        ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
        probe->Type("n\n");
        EXPECT_EQ(probe->Wait(), 3);
        EXPECT_TRUE(probe->WaitForText("Authentication Failed\n")) << probe->Output();
    }
    {
        // Another account of the same server has nothing saved.
        auto probe = Start(true, bus);
        TypeAccount(*probe, kEmailName);
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_EQ(probe->Output().find("Use saved"), std::string::npos);
    }
}

// A saved password is offered only to the auth server it was saved for:
// another server that shows the same display name never gets it.
TEST_F(ConsoleLogin, ASavedPasswordGoesOnlyToTheServerItWasSavedFor) {
    SecretSession session;
    ASSERT_TRUE(session.Running()) << "the private bus and gnome-keyring did not start";
    const std::string bus = session.BusAddress();
    AuthPeer other;
    other.SetKeyExchange(AuthKex());
    other.AddAccount(kPlainName, "other-servers-own", {{8, "Other", "male", 1}});
    {
        auto probe = Start(true, bus);
        TypeAccount(*probe, kPlainName, kPassword, "y");
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
    }
    Ini elsewhere;
    elsewhere.auth = other.Address();
    WriteIni(elsewhere); // the same display name, "Loopback"
    {
        auto probe = Start(true, bus);
        ASSERT_TRUE(probe->WaitForText(kPrompt));
        probe->Type(std::string(kPlainName) + "\n");
        ASSERT_TRUE(probe->WaitForText("Password: "))
            << "offered to another server: " << probe->Output();
        probe->Type("other-servers-own\n");
        ASSERT_TRUE(probe->WaitForText("Save password? [y/n] "));
        probe->Type("n\n");
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_NE(probe->Output().find("player 8 Other"), std::string::npos) << probe->Output();
    }
    // One log-in reached it, with the password typed for it.
    EXPECT_EQ(other.Messages(kCli2Auth_AcctLoginRequest).size(), 1u);
    EXPECT_FALSE(other.RecordHas("refused"));
    // Back on the server it was saved for, it is offered again.
    WriteIni({});
    {
        auto probe = Start(true, bus);
        TakeSavedPassword(*probe, kPlainName);
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_NE(probe->Output().find("player 7 Mira"), std::string::npos) << probe->Output();
    }
}

// A user name of 100,000 characters: the e-mail test walks it without
// running out of stack, and the server refuses the account it names.
TEST_F(ConsoleLogin, AHundredThousandCharacterNameEndsTheLogInCleanly) {
    const std::string names[] = {
        std::string(100000 - 12, 'n') + "@example.com",
        [] {
            std::string name;
            while (name.size() < 100000)
                name += "a@";
            return name;
        }(),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 8));
        ASSERT_EQ(name.size(), 100000u);
        // A terminal hands over at most 4095 characters of a line: the name
        // comes whole only through a pipe.
        auto probe = Start(false);
        ASSERT_TRUE(probe->WaitForText(kPrompt)) << probe->Output();
        probe->Type(name + "\n" + kPassword + "\nn\n");
        EXPECT_EQ(probe->Wait(), 3);
        EXPECT_TRUE(probe->Output().ends_with("log-in ended\n")) << probe->Output().substr(0, 400);
        EXPECT_TRUE(probe->ErrorOutput().empty()) << probe->ErrorOutput().substr(0, 2000);
    }
}

// Once the log-in is over no copy of the password is left in the program's
// memory, freed memory included, in either hash form. The account name,
// which the client keeps, is found: the search sees what is there.
TEST_F(ConsoleLogin, NoCopyOfThePasswordOutlivesTheLogIn) {
    const std::string password = "long-enough-to-live-on-the-heap";
    fAuth.AddAccount("heapname", password, {{21, "Heap", "male", 1}});
    fAuth.AddAccount("someone@example.com", password, {{22, "Mail", "female", 1}});
    const struct {
        const char* name;
        std::string secret;
        bool left;
    } cases[] = {
        {"heapname", password, false},
        {"someone@example.com", password, false},
        {"someone@example.com", "someone@example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.left ? ", looking for the name" : ""));
        const std::string secretFile = fWork.WriteFile("secret", c.secret);
        auto probe = Start(true, "", {"--secret-file", secretFile});
        TypeAccount(*probe, c.name, password);
        EXPECT_EQ(probe->Wait(), 0) << probe->Output();
        EXPECT_NE(probe->Output().find("logged in\n"), std::string::npos) << probe->Output();
        EXPECT_EQ(probe->Output().find("secret left in memory as UTF-8") != std::string::npos,
                  c.left)
            << probe->Output();
        if (!c.left) {
            EXPECT_EQ(probe->Output().find("secret left in memory"), std::string::npos)
                << probe->Output();
        }
        std::filesystem::remove(secretFile);
    }
}

} // namespace
} // namespace test
