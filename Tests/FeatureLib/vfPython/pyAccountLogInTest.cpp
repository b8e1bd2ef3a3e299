// Python code calling the account functions after a real log-in at the
// loopback auth peer: the player list is the one the peer's log-in reply
// gave, and the create and delete requests are read back from the peer.
#include "support/PageResMgr.h"
#include "support/PumpUntil.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/ClientDh.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voDispatchBase.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kAccount = "ann@example.com";
constexpr const char* kPassword = "secret";
// A wait that succeeds ends as soon as it does; a loaded machine may need
// long for a log-in.
constexpr auto kWait = 30s;

ST::string Text(const std::string& text) {
    return ST::string::from_utf8(text.c_str(), text.size());
}

const test::KeyExchange& AuthKex() {
    static const test::KeyExchange kex = test::KeyExchange::Generate(kNetAuthDefaultDhGValue);
    return kex;
}

class AccountLogInScriptTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        test::PageResMgrFixture::SetUp();
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\n"));
        auto* receiver = new test::RecordingReceiver;
        fReceiverKey = fMgr->NewKey("Accounts", receiver, voLocation(0x1A3));
        fKeys.push_back(fReceiverKey);
        receiver->fOnReceive = [this](voMessage* msg) {
            if (auto* update = voAccountUpdateMsg::ConvertNoRef(msg))
                fUpdates.push_back(std::to_string(update->GetUpdateType()) + " " +
                                   std::to_string(update->GetResult()) + " " +
                                   std::to_string(update->GetPlayerInt()));
        };
        crgResMgr::Dispatch()->RegisterForExactType(voAccountUpdateMsg::Index(), fReceiverKey);

        NetConnectionDelays delays;
        delays.reconnectMs = 150;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        NetSetConnectionDelays(delays);
        SetAuthSrvHostname(Text(fAuth.Address()));
        SetFileSrvHostname(Text(fFile.Address()));
        SetGateKeeperSrvHostname(Text(fGate.Address()));
        fSavedDh = gNetAuthDhConstants;
        // Credentials go only over an enciphered channel.
        gNetAuthDhConstants = test::ClientDhConstants(AuthKex());
        fAuth.SetKeyExchange(AuthKex());
        NetCommStartup();
    }
    void TearDown() override {
        NetCommShutdown();
        NetCommSetPlayerList({});
        NetCommGetAccount().accountName = "";
        SetAuthSrvHostname("");
        SetFileSrvHostname("");
        SetGateKeeperSrvHostname("");
        NetSetConnectionDelays({});
        gNetAuthDhConstants = fSavedDh;
        crgResMgr::Dispatch()->UnRegisterForExactType(voAccountUpdateMsg::Index(), fReceiverKey);
        fReceiverKey = voKey();
        test::PageResMgrFixture::TearDown();
    }

    static bool PumpUntil(const std::function<bool()>& done) {
        return test::PumpUntil(done, NetCommUpdate, kWait);
    }
    // Logs in to an account with those players.
    void LogIn(std::vector<test::AuthPlayer> players) {
        fAuth.AddAccount(kAccount, kPassword, std::move(players));
        ShaDigest hash;
        NetCliAuthHashAccountPassword(kAccount, kPassword, hash);
        NetCommSetAccountUsernamePassword(kAccount, hash);
        NetCommSetAuthTokenAndOS(nullptr, u"linux");
        NetCommConnect();
        NetCommAuthenticate(nullptr);
        ASSERT_TRUE(PumpUntil(NetCommIsLoginComplete));
        ASSERT_EQ(NetCommGetAuthResult(), kNetSuccess);
    }
    // The account updates once there are that many.
    std::vector<std::string> WaitUpdates(size_t count) {
        EXPECT_TRUE(PumpUntil([&] {
            crgResMgr::Dispatch()->MsgQueueProcess();
            return fUpdates.size() >= count;
        })) << count;
        return fUpdates;
    }
    std::vector<test::AuthPeer::Received> WaitRequests(uint16_t id, size_t count) {
        EXPECT_TRUE(PumpUntil([&] { return fAuth.Messages(id).size() >= count; })) << id;
        return fAuth.Messages(id);
    }

    test::AuthPeer fAuth;
    test::FilePeer fFile;
    test::GateKeeperPeer fGate;
    NetDhConstants fSavedDh;
    voKey fReceiverKey;
    std::vector<std::string> fUpdates;
};

struct ListCase {
    const char* fName; // of the test case
    std::vector<test::AuthPlayer> fPlayers;
    const char* fList;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.fName;
}

class AccountPlayerListTest : public AccountLogInScriptTest,
                              public testing::WithParamInterface<ListCase> {};

TEST_P(AccountPlayerListTest, TheLogInsPlayersListWithTheFirstVisitorFirst) {
    LogIn(GetParam().fPlayers);
    EXPECT_EQ(test::EvalScript("VtGetAccountPlayerList()"), GetParam().fList);
    EXPECT_EQ(test::EvalScript("(VtGetAccountName(), VtIsActivePlayerSet())"),
              "('ann@example.com', False)");
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, AccountPlayerListTest,
    testing::Values(ListCase{"NoPlayers", {}, "[None]"},
                    ListCase{"AllExplorers",
                             {{11, "Ann", "female", 1}, {12, "Bo", "male", 1}},
                             "[None, ('Ann', 11, 'female'), ('Bo', 12, 'male')]"},
                    ListCase{
                        "TwoVisitors",
                        {{11, "Ann", "female", 1}, {12, "Vi", "male", 0}, {13, "Cy", "male", 0}},
                        "[('Vi', 12, 'male'), ('Ann', 11, 'female'), ('Cy', 13, 'male')]"}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.fName); });

TEST_F(AccountLogInScriptTest, CreatedNamesAreCheckedAndNormalisedBeforeTheyGoOut) {
    LogIn({{11, "Ann", "female", 1}});
    const std::string forty(40, 'x');
    const std::string thirtyNine(39, 'y');
    ASSERT_EQ(test::ExecScript("VtCreatePlayer('  ab  ', 'male', '')\n"
                               "VtCreatePlayer('" +
                               forty + "', 'male', '')\n"),
              "");
    // Both are refused at once, before anything is sent.
    EXPECT_EQ(WaitUpdates(2), (std::vector<std::string>{"1 28 0", "1 28 0"}));

    ASSERT_EQ(test::ExecScript("VtCreatePlayer('" + thirtyNine +
                               "', 'female', '')\n"
                               "VtCreatePlayer(' Red \\t\\t Fox   Den ', 'male', 'inv')\n"),
              "");
    const auto creates = WaitRequests(test::kCli2Auth_PlayerCreateRequest, 2);
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].msg.Text(1), std::u16string(39, u'y'));
    EXPECT_EQ(creates[0].msg.Text(2), u"female");
    // Tabs and runs of spaces become one space; the ends are trimmed.
    EXPECT_EQ(creates[1].msg.Text(1), u"Red Fox Den");
    const auto updates = WaitUpdates(4);
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[2].substr(0, 4), "1 0 ");
    EXPECT_EQ(updates[3].substr(0, 4), "1 0 ");
    EXPECT_EQ(test::EvalScript("[p[0] for p in VtGetAccountPlayerList()[1:]]"),
              "['Ann', '" + thirtyNine + "', 'Red Fox Den']");
}

TEST_F(AccountLogInScriptTest, DeletingTakesTheIdsLow32Bits) {
    LogIn({{11, "Ann", "female", 1}});
    ASSERT_EQ(test::ExecScript("VtDeletePlayer(-1)\nVtDeletePlayer(11)\n"), "");
    const auto deletes = WaitRequests(test::kCli2Auth_PlayerDeleteRequest, 2);
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].msg.U32(1), 4294967295u);
    EXPECT_EQ(deletes[1].msg.U32(1), 11u);
    const auto updates = WaitUpdates(2);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1], "2 0 11");
    EXPECT_EQ(test::EvalScript("VtGetAccountPlayerList()"), "[None]");
}

} // namespace
