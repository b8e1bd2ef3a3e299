// The network command file: its groups and commands as registered, the
// listen limits, the echo flag and the account, also before the network
// client manager exists and after it has gone.
#include "vfConsole/vfConsoleNetCmds.h"

#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "voNetClient/voNetClientCreatable.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

VF_CONSOLE_USE_FILE(Net)

namespace {

// Initialised at namespace scope, so the call is made during static initialisation, before a test
// body runs. Nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// The engine takes its output callback as a plain function, which can hold no state, so the
// printed lines collect here. SetUp empties the list for each test.
std::vector<std::string> gPrinted;
void Print(const ST::string& line) {
    gPrinted.emplace_back(line.c_str());
}

using Lines = std::vector<std::string>;

// Each test gets a new engine, but the listen limits are static members that outlive it. The
// fixture therefore saves them before the test and puts them back afterwards.
class vfConsoleNetCmdsTest : public testing::Test {
protected:
    void SetUp() override {
        gPrinted.clear();
        fDistSq = voNetListenList::kMaxListenDistSq;
        fListSize = voNetListenList::kMaxListenListSize;
    }
    // GoogleTest calls this even when a failed ASSERT has left the test body early, so neither
    // changed limits nor a live manager leak into the next test.
    void TearDown() override {
        voNetListenList::kMaxListenDistSq = fDistSq;
        voNetListenList::kMaxListenListSize = fListSize;
        DropManager();
    }

    bool Run(const std::string& line) { return fEngine.RunCommand(ST::string(line), Print); }
    // crStealRef makes fMgr take over the reference that new created. The returned pointer is only
    // borrowed and is good until DropManager. Call DropManager before making another, since
    // assigning over fMgr would skip Shutdown.
    voNetClientMgr* MakeManager() {
        fMgr = crRef<voNetClientMgr>(new voNetClientMgr, crStealRef);
        return fMgr.Get();
    }
    // Shutdown has to come while fMgr still holds the object. With no manager this does nothing,
    // so a test may call it itself and TearDown may call it again.
    void DropManager() {
        if (fMgr) {
            fMgr->Shutdown();
            fMgr = nullptr;
        }
    }

    vfConsoleEngine fEngine;
    crRef<voNetClientMgr> fMgr;
    float fDistSq = 0.f;
    int fListSize = 0;
};

TEST_F(vfConsoleNetCmdsTest, TheGroupsAndCommandsAsRegistered) {
    vfConsoleCmdGroup* net = vfConsoleCmdGroup::GetBaseGroup()->FindSubGroupNoCase("Net");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->GetName(), "Net");
    EXPECT_EQ(net->GetFirstCommand(), nullptr);

    // Lists are head-first: the group registered last comes first.
    struct Cmd {
        const char* fullName;
        // The bare command name with its typed parameters; the same text follows "Usage: " when a
        // call has bad parameters.
        const char* signature;
        const char* help;
    };
    struct Group {
        const char* name;
        std::vector<Cmd> commands; // in list order
    };
    const Group groups[] = {
        {"Auth",
         {{"Net.Auth.SetAccountPassword", "SetAccountPassword [string password]",
           "Sets account password."},
          {"Net.Auth.SetAccountName", "SetAccountName [string name]", "Sets account name."}}},
        {"Voice",
         {{"Net.Voice.SetMaxNumListeningTo", "SetMaxNumListeningTo [int num]",
           "Set the max number of other players that I can listen to at once"},
          {"Net.Voice.SetMaxListeningRadius", "SetMaxListeningRadius [float dist]",
           "Set the max distance that I hear another player's voice"},
          {"Net.Voice.Echo", "Echo [bool on]", "Turn on/off echoing of voice packets"}}},
    };
    const vfConsoleCmdGroup* group = net->GetFirstSubGroup();
    // Walks the expected table and the registered list in step. The ASSERT_NE checks stop the walk
    // before a null pointer is used if the list is too short; the null checks after each loop
    // catch extra entries.
    for (const Group& expected : groups) {
        SCOPED_TRACE(expected.name);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetName(), expected.name);
        EXPECT_EQ(group->GetFirstSubGroup(), nullptr);
        const vfConsoleCmd* cmd = group->GetFirstCommand();
        for (const Cmd& c : expected.commands) {
            ASSERT_NE(cmd, nullptr);
            EXPECT_EQ(cmd->GetFullName(), c.fullName);
            EXPECT_EQ(cmd->GetSignature(), c.signature);
            EXPECT_EQ(cmd->GetHelp(), c.help);
            cmd = cmd->GetNext();
        }
        EXPECT_EQ(cmd, nullptr);
        group = group->GetNext();
    }
    EXPECT_EQ(group, nullptr);
}

TEST_F(vfConsoleNetCmdsTest, TheListenLimitsNeedNoManager) {
    ASSERT_EQ(voNetClientMgr::GetInstance(), nullptr);
    // The limit is kept as a squared distance: 5625 is 75 * 75. These two checks see the starting
    // values only because the fixture undoes what other tests set.
    EXPECT_EQ(voNetListenList::kMaxListenDistSq, 5625.f);
    EXPECT_EQ(voNetListenList::kMaxListenListSize, -1);

    const Lines usage = {"Invalid parameters to command", "Usage: SetMaxNumListeningTo [int num]"};
    struct Case {
        const char* line;
        bool ran;
        float distSq;
        int listSize;
        Lines printed;
    };
    // The rows run in order and build on each other, so each also shows that the other limit is
    // left alone. The radius is squared: 10 gives 100, -10 gives 100 as well, and 0.5 gives 0.25,
    // which then stays through the last three rows.
    const Case cases[] = {
        {"Net.Voice.SetMaxListeningRadius 10", true, 100.f, -1, {}},
        {"Net.Voice.SetMaxListeningRadius -10", true, 100.f, -1, {}},
        {"Net.Voice.SetMaxListeningRadius 0.5", true, 0.25f, -1, {}},
        {"Net.Voice.SetMaxNumListeningTo 2", true, 0.25f, 2, {}},
        // An integer must use the whole argument: the limit stays.
        {"Net.Voice.SetMaxNumListeningTo 2.5", false, 0.25f, 2, usage},
        {"Net.Voice.SetMaxNumListeningTo -7", true, 0.25f, -7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gPrinted.clear();
        EXPECT_EQ(Run(c.line), c.ran);
        EXPECT_EQ(voNetListenList::kMaxListenDistSq, c.distSq);
        EXPECT_EQ(voNetListenList::kMaxListenListSize, c.listSize);
        EXPECT_EQ(gPrinted, c.printed);
    }
}

TEST_F(vfConsoleNetCmdsTest, EchoWritesTheFlagBitsOnlyWhenTheBitDiffers) {
    voNetClientMgr* mgr = MakeManager();
    ASSERT_EQ(voNetClientMgr::GetInstance(), mgr);
    const bool allowTimeOut = mgr->GetFlagsBit(voNetClientApp::kAllowTimeOut);

    // Run returns true whether or not the bit changed, so repeating the command can't show if a
    // write took place. The direct SetEchoVoice calls below do, as they return true only for a
    // write.
    EXPECT_TRUE(Run("Net.Voice.Echo 1"));
    EXPECT_TRUE(mgr->GetFlagsBit(voNetClientApp::kEchoVoice));
    EXPECT_TRUE(Run("Net.Voice.Echo 1"));
    EXPECT_TRUE(mgr->GetFlagsBit(voNetClientApp::kEchoVoice));
    // What the handler does: the second "on" writes nothing.
    EXPECT_FALSE(vfConsoleNetCmds::SetEchoVoice(*mgr, true));

    EXPECT_TRUE(Run("Net.Voice.Echo false"));
    EXPECT_FALSE(mgr->GetFlagsBit(voNetClientApp::kEchoVoice));
    EXPECT_FALSE(vfConsoleNetCmds::SetEchoVoice(*mgr, false));
    // The bit is clear here, so on and then off are both real changes and both return true.
    EXPECT_TRUE(vfConsoleNetCmds::SetEchoVoice(*mgr, true));
    EXPECT_TRUE(vfConsoleNetCmds::SetEchoVoice(*mgr, false));

    // The other flags stay as they were, and nothing was printed.
    EXPECT_EQ(mgr->GetFlagsBit(voNetClientApp::kAllowTimeOut), allowTimeOut);
    EXPECT_TRUE(gPrinted.empty());
}

TEST_F(vfConsoleNetCmdsTest, TheAccountGoesToTheManagerAndThePasswordIsNeverPrinted) {
    voNetClientMgr* mgr = MakeManager();
    // The blank makes the quotes necessary: without them this would be two arguments.
    const std::string secret = "pa ss-word";

    EXPECT_TRUE(Run("Net.Auth.SetAccountName alice"));
    EXPECT_EQ(mgr->GetIniAccountName(), "alice");
    EXPECT_TRUE(Run("Net.Auth.SetAccountName \"\""));
    EXPECT_EQ(mgr->GetIniAccountName(), "");
    EXPECT_TRUE(Run("Net.Auth.SetAccountPassword \"" + secret + "\""));
    EXPECT_EQ(mgr->GetIniAccountPass(), secret);
    EXPECT_TRUE(gPrinted.empty());

    // A wrong call reports the usage, not what was typed, and changes
    // nothing.
    EXPECT_FALSE(Run("Net.Auth.SetAccountPassword other " + secret));
    EXPECT_EQ(gPrinted, (Lines{"Invalid parameters to command",
                               "Usage: SetAccountPassword [string password]"}));
    EXPECT_EQ(mgr->GetIniAccountPass(), secret);
    // ST::string's find returns -1 when the text is absent.
    EXPECT_EQ(fEngine.GetErrorMsg().find(secret.c_str()), -1);

    // From a console file, as a "general.ini" gives them.
    test::TempDir dir;
    const std::string file = dir.WriteFile("general.ini", "Net.Auth.SetAccountName \"bob b\"\n"
                                                          "Net.Auth.SetAccountPassword hunter2\n");
    // A second engine, yet the same manager changes: the account lives in the manager, not in the
    // engine that runs the line.
    vfConsoleEngine fileEngine;
    EXPECT_TRUE(fileEngine.ExecuteFile(voFileName(file.c_str())));
    EXPECT_EQ(mgr->GetIniAccountName(), "bob b");
    EXPECT_EQ(mgr->GetIniAccountPass(), "hunter2");
}

TEST_F(vfConsoleNetCmdsTest, WithoutTheManagerTheManagerCommandsChangeAndPrintNothing) {
    const char* const lines[] = {
        "Net.Voice.Echo 1",
        "Net.Auth.SetAccountName alice",
        "Net.Auth.SetAccountPassword secret",
    };
    // Before it exists (a "server.ini" run before the client is built) ...
    ASSERT_EQ(voNetClientMgr::GetInstance(), nullptr);
    for (const char* line : lines)
        EXPECT_TRUE(Run(line)) << line;
    EXPECT_TRUE(gPrinted.empty());
    // A manager made after the lines ran starts with echo off and an empty account, so the earlier
    // lines were dropped, not held for it.
    voNetClientMgr* mgr = MakeManager();
    EXPECT_FALSE(mgr->GetFlagsBit(voNetClientApp::kEchoVoice));
    EXPECT_EQ(mgr->GetIniAccountName(), "");
    EXPECT_EQ(mgr->GetIniAccountPass(), "");

    // ... and after it has shut down and gone.
    DropManager();
    ASSERT_EQ(voNetClientMgr::GetInstance(), nullptr);
    for (const char* line : lines)
        EXPECT_TRUE(Run(line)) << line;
    EXPECT_TRUE(gPrinted.empty());
}

} // namespace
