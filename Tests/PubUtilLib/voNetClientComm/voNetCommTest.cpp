// The comm layer against the loopback gatekeeper, auth (with its vault
// store), file and game peers; the messages it posts are read back from a
// receiver registered for exactly their classes.
#include "voNetClientComm/voNetComm.h"
#include "support/PumpUntil.h"
#include "voNetClientComm/voNetMsgHandler.h"

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/servers/GamePeer.h"
#include "support/servers/OnlineSession.h"
#include "support/servers/RawListener.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voFile/voStreamSource.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voNetApp.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

constexpr const char* kAccount = OnlineSession::kAccount;
constexpr const char* kPassword = OnlineSession::kPassword;

// Shared fixture: the session supplies the peers, and a registered receiver turns posted messages
// into short texts in fPosted. Tests drive the comm layer, pump until enough texts have arrived,
// then compare them along with what the peers recorded.
class NetCommPeers : public testing::Test {
protected:
    void SetUp() override {
        fSession.Start();
        auto* receiver = fMgr->AddLoaded<RecordingReceiver>("Comm");
        // Registration is by exact class, so a new kind of message needs its index here as well as
        // a branch in the lambda below. With either missing, nothing reaches fPosted and a wait
        // for it times out.
        for (uint16_t index : {voNetCommActivePlayerMsg::Index(), voAccountUpdateMsg::Index(),
                               voNetCommLinkToAgeMsg::Index(), voNetCommPublicAgeListMsg::Index(),
                               vfTakMsg::Index()})
            fMgr->GetDispatch()->RegisterForExactType(index, receiver->GetKey());
        // Texts hold the fields in a fixed order: "account 4 0 7" is update type 4, result 0,
        // player 7. The word "param" appears only when the message carries this fixture's address,
        // so passing `this` to a call checks that its parameter comes back. A missing age list
        // counts as 0 ages.
        receiver->fOnReceive = [this](voMessage* msg) {
            if (auto* update = voAccountUpdateMsg::ConvertNoRef(msg))
                fPosted.push_back("account " + std::to_string(update->GetUpdateType()) + " " +
                                  std::to_string(update->GetResult()) + " " +
                                  std::to_string(update->GetPlayerInt()));
            else if (auto* active = voNetCommActivePlayerMsg::ConvertNoRef(msg))
                fPosted.push_back("active " + std::to_string(active->result) +
                                  (active->param == this ? " param" : ""));
            else if (auto* ages = voNetCommPublicAgeListMsg::ConvertNoRef(msg))
                fPosted.push_back("ages " + std::to_string(ages->result) +
                                  (ages->param == this ? " param " : " ") +
                                  std::to_string(ages->GetAges() ? ages->GetAges()->size() : 0));
            else if (auto* tak = vfTakMsg::ConvertNoRef(msg))
                fPosted.push_back("tak " + std::to_string(tak->fCommand) + " " +
                                  std::to_string(tak->fValue) + " " + tak->fUser.c_str());
            else if (auto* link = voNetCommLinkToAgeMsg::ConvertNoRef(msg))
                fPosted.push_back("link " + std::to_string(link->result) +
                                  (link->param == this ? " param" : ""));
        };
        // Tests rely on these ids and on their order: 7 is first in the player list and 9 second.
        fAuth.AddAccount(kAccount, kPassword, {{7, "Ann", "female", 1}, {9, "Bo", "male", 0}});
    }
    // The session stops while the receiver and fPosted still exist, so a message posted during the
    // stop still has somewhere to go.
    void TearDown() override { fSession.Stop(); }

    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = OnlineSession::kWait) {
        return OnlineSession::PumpUntil(done, timeout);
    }
    static ST::string Text(const std::string& text) { return OnlineSession::Text(text); }

    // Completion is checked for refused log-ins too, so a failure must also end the log-in. The
    // caller judges the result itself.
    ENetError LogIn(const char* password = kPassword) {
        const ENetError result = fSession.LogIn(kAccount, password);
        EXPECT_TRUE(NetCommIsLoginComplete());
        return result;
    }
    // Counts everything since the last clear, not just new entries: a test that has already seen
    // two messages and expects two more must wait for 4.
    bool PumpForPosted(size_t count) {
        return PumpUntil([&] { return fPosted.size() >= count; });
    }

public:
    // Public because ConnectTwiceThroughTheGateKeeper is a free function and can't reach the
    // protected members.
    OnlineSession& Session() { return fSession; }

protected:
    // Declared ahead of the references below, which are bound to its parts in declaration order.
    OnlineSession fSession;
    AuthPeer& fAuth = fSession.auth;
    AuthVaultStore& fStore = fSession.store;
    FilePeer& fFile = fSession.file;
    GateKeeperPeer& fGate = fSession.gate;
    TestResMgrScope fMgr;
    std::vector<std::string> fPosted;
};

TEST_F(NetCommPeers, ConnectAsksTheGateKeeperForBothAddressesAndDropsIt) {
    SetAuthSrvHostname("");
    SetFileSrvHostname("");
    fGate.SetAuthServer(fAuth.Address());
    fGate.SetFileServer(fFile.Address());
    NetCommConnect();
    // One predicate covers both connections, so it doesn't matter which of them is made first.
    EXPECT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected() && NetCliFileQueryConnected(); }));
    EXPECT_EQ(fGate.Messages(kCli2GateKeeper_AuthSrvIpAddressRequest).size(), 1u);
    EXPECT_EQ(fGate.Messages(kCli2GateKeeper_FileSrvIpAddressRequest).size(), 1u);
    // The peer learns of the disconnect only after a while, so this is awaited rather than checked
    // at once.
    EXPECT_TRUE(PumpUntil([&] { return fGate.ReadyConnections().empty(); }))
        << "the gatekeeper connection is dropped";
}

TEST_F(NetCommPeers, ConnectStopsWaitingWhenTheGateKeeperCannotBeReached) {
    SetAuthSrvHostname("");
    SetGateKeeperSrvHostname(Text("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())));
    // The current delays are read first and one field is changed, which leaves the others as they
    // were.
    NetConnectionDelays delays = NetGetConnectionDelays();
    delays.silenceMs = 100; // give up on the first failed connect
    NetSetConnectionDelays(delays);
    NetCommConnect(); // returns: the wait ends with the gatekeeper's failure
    // No pump comes between the connect and this check: the error must already be recorded when
    // NetCommConnect returns.
    EXPECT_TRUE(NetCommIsLoginComplete()) << "the log-in ends with the error";
    EXPECT_NE(NetCommGetAuthResult(), kNetSuccess);
}

// A first connect takes one server's address from the gatekeeper; the next
// one finds the gatekeeper gone: it must not connect to the first address,
// but go on with none, which names the loopback host on the client port,
// where a listener stands in.
void ConnectTwiceThroughTheGateKeeper(NetCommPeers& test, bool authThroughGate) {
    OnlineSession& session = test.Session();
    const auto connected = [authThroughGate] {
        return authThroughGate ? NetCliAuthQueryConnected() : NetCliFileQueryConnected();
    };
    // The cast gives both branches a common base type. AuthPeer and FilePeer are different types,
    // and without it the conditional would not compile.
    const LoopbackServer& peer =
        authThroughGate ? static_cast<const LoopbackServer&>(session.auth) : session.file;
    // The listener must be open before its port becomes the client port, and it stays open to the
    // end of the function, so that a connect without an address lands here and is counted.
    RawListener noAddress;
    SetClientPort(noAddress.Port());
    if (authThroughGate)
        SetAuthSrvHostname("");
    else
        SetFileSrvHostname("");
    session.gate.SetAuthServer(session.auth.Address());
    session.gate.SetFileServer(session.file.Address());
    NetCommConnect();
    // A failed ASSERT leaves only this helper, not the calling test. Both callers do nothing after
    // the call, so that is enough.
    ASSERT_TRUE(OnlineSession::PumpUntil(connected));
    // The client can see itself connected before the peer has counted the accept, hence the wait
    // before the exact count.
    EXPECT_TRUE(peer.WaitForAccepted(1)) << "the gatekeeper's address reached the peer";
    EXPECT_EQ(peer.AcceptedCount(), 1u);
    if (authThroughGate)
        NetCliAuthDisconnect();
    else
        NetCliFileDisconnect();
    // The second connect has to start from a closed connection. Were the first one still up, the
    // predicate and the counts below would say nothing about the second.
    ASSERT_TRUE(OnlineSession::PumpUntil([&] { return !connected(); }));

    SetGateKeeperSrvHostname(
        OnlineSession::Text("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())));
    NetConnectionDelays delays = NetGetConnectionDelays();
    delays.silenceMs = 100; // give up on the first failed connect
    NetSetConnectionDelays(delays);
    NetCommConnect(); // returns when the gatekeeper has failed
    EXPECT_NE(NetCommGetAuthResult(), kNetSuccess);
    // Either outcome ends the wait, so a wrong connect shows up without running into the timeout.
    // Expected counts are 1 for the listener and 1 for the peer; a reused address would give 0 and
    // 2.
    EXPECT_TRUE(OnlineSession::PumpUntil(
        [&] { return noAddress.AcceptedCount() > 0 || peer.AcceptedCount() > 1; }));
    EXPECT_EQ(noAddress.AcceptedCount(), 1u);
    EXPECT_EQ(peer.AcceptedCount(), 1u) << "the connect was given the first log-in's address";
}

TEST_F(NetCommPeers, AFailedGateKeeperRequestDoesNotReuseTheLastAuthAddress) {
    ConnectTwiceThroughTheGateKeeper(*this, true);
}

TEST_F(NetCommPeers, AFailedGateKeeperRequestDoesNotReuseTheLastFileAddress) {
    ConnectTwiceThroughTheGateKeeper(*this, false);
}

TEST_F(NetCommPeers, LogInGivesTheAccountItsPlayersAndTheServerKey) {
    // Set before the log-in, because the log-in is what brings the key to the client.
    fAuth.SetEncryptionKey({11, 22, 33, 44});
    ASSERT_EQ(LogIn(), kNetSuccess);
    ASSERT_EQ(NetCommGetPlayerList().size(), 2u);
    EXPECT_EQ(NetCommGetPlayerList()[0].playerName, "Ann");
    EXPECT_EQ(NetCommGetPlayerList()[0].avatarDatasetName, "female");
    EXPECT_EQ(NetCommGetPlayerList()[1].playerInt, 9u);
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u) << "no player is active after log-in";
    EXPECT_EQ(NetCommGetAccount().accountName, kAccount);
    EXPECT_FALSE(NetCommGetAccount().accountUuid.IsNull());
    // The key is read from the global stream source, where the log-in stores it, as four 32-bit
    // words.
    const uint32_t* key = voStreamSource::GetInstance()->GetEncryptionKey();
    EXPECT_EQ(std::vector<uint32_t>(key, key + 4), (std::vector<uint32_t>{11, 22, 33, 44}));
}

TEST_F(NetCommPeers, AFailedLogInClearsTheAccountAndLeavesTheKey) {
    uint32_t* key = voStreamSource::GetInstance()->GetEncryptionKey();
    // Writes straight into the live key. The server offers 1 as its first word, so a 5 still found
    // there at the end proves that the refused log-in did not overwrite it.
    key[0] = 5;
    fAuth.SetEncryptionKey({1, 2, 3, 4});
    EXPECT_NE(LogIn("wrong"), kNetSuccess);
    EXPECT_TRUE(NetCommGetAccount().accountUuid.IsNull());
    EXPECT_TRUE(NetCommGetPlayerList().empty());
    EXPECT_EQ(key[0], 5u);
}

TEST_F(NetCommPeers, SettingTheActivePlayerDownloadsItsTreeAndPostsBothMessages) {
    crRef<NetVaultNode> player(new NetVaultNode, crStealRef);
    player->SetNodeId(7);
    player->SetNodeType(voVault::kNodeType_VNodeMgrPlayer);
    // The node carries the id of the account's first player and must be in the store before the
    // player is made active, since that step fetches the tree from there.
    fStore.AddNode(*player);
    ASSERT_EQ(LogIn(), kNetSuccess);
    NetCommSetActivePlayer(7, this);
    ASSERT_TRUE(PumpForPosted(2));
    // Comparing the whole vector fixes the order as well: the active player message comes before
    // the account update.
    EXPECT_EQ(fPosted, (std::vector<std::string>{"active 0 param", "account 4 0 7"}));
    EXPECT_EQ(NetCommGetPlayer().playerInt, 7u);
    EXPECT_TRUE(VaultGetNode(7));
    // Checks the server's side too: the auth peer has noted player 7 for this connection.
    EXPECT_EQ(fAuth.ActivePlayer(fAuth.ReadyConnections().at(0)), 7u);
}

TEST_F(NetCommPeers, SwitchingPlayersSignsTheOldOneOffAndDropsItsNodes) {
    for (uint32_t id : {7u, 9u}) {
        crRef<NetVaultNode> player(new NetVaultNode, crStealRef);
        player->SetNodeId(id);
        player->SetNodeType(voVault::kNodeType_VNodeMgrPlayer);
        fStore.AddNode(*player);
    }
    crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
    info->SetNodeId(71);
    info->SetNodeType(voVault::kNodeType_PlayerInfo);
    info->SetUInt32(1, 7);
    info->SetInt32(1, 1); // online
    fStore.AddNode(*info);
    // This reference hangs node 71 under player 7. Without it the download of 7's tree would not
    // bring 71 along, and the check for it after the first switch would fail.
    fStore.AddRef(7, 71);
    ASSERT_EQ(LogIn(), kNetSuccess);
    NetCommSetActivePlayer(7, nullptr);
    ASSERT_TRUE(PumpForPosted(2));
    ASSERT_TRUE(VaultGetNode(71));

    NetCommSetActivePlayer(9, this);
    // fPosted is not cleared after the first switch, so the new messages are entries 2 and 3.
    ASSERT_TRUE(PumpForPosted(4));
    EXPECT_EQ(fPosted.at(2), "active 0 param");
    EXPECT_EQ(fPosted.at(3), "account 4 0 9");
    EXPECT_FALSE(VaultGetNode(7)) << "the old player's nodes are culled";
    EXPECT_FALSE(VaultGetNode(71));
    // Looks at the store's copy, since the client's node is already gone. The save travels to the
    // server, so it needs pumping.
    ASSERT_TRUE(PumpUntil([&] { return fStore.Node(71)->GetInt32(1) == 0; }))
        << "the old player is saved offline";
}

TEST_F(NetCommPeers, CreatingAndDeletingPlayersKeepsTheActivePlayer) {
    ASSERT_EQ(LogIn(), kNetSuccess);
    // Player 9 is second in the list on purpose: deleting 7 moves it from index 1 to index 0, so
    // the active player has to be followed by id, not by position.
    NetCommSetActivePlayerRecord(9);

    NetCommCreatePlayer("a b", "female", "", nullptr);
    // Checked without pumping: the refusal is posted before NetCommCreatePlayer returns.
    EXPECT_EQ(fPosted, (std::vector<std::string>{"account 1 28 0"}))
        << "a name too short is refused at once";
    fPosted.clear();

    NetCommCreatePlayer(" Red \t Fox ", "female", "", nullptr);
    ASSERT_TRUE(PumpForPosted(1));
    // Exactly one request shows that the refused name did not reach the server.
    ASSERT_EQ(fAuth.Messages(kCli2Auth_PlayerCreateRequest).size(), 1u);
    ASSERT_EQ(NetCommGetPlayerList().size(), 3u);
    const NetCommPlayer created = NetCommGetPlayerList().back();
    EXPECT_EQ(created.playerName, "Red Fox");
    EXPECT_EQ(fPosted.at(0), "account 1 0 " + std::to_string(created.playerInt));
    EXPECT_EQ(NetCommGetPlayer().playerInt, 9u);

    // Cleared so that the wait below counts from one again.
    fPosted.clear();
    NetCommDeletePlayer(7, nullptr);
    ASSERT_TRUE(PumpForPosted(1));
    EXPECT_EQ(fPosted.at(0), "account 2 0 7");
    ASSERT_EQ(NetCommGetPlayerList().size(), 2u);
    EXPECT_EQ(NetCommGetPlayerList()[0].playerInt, 9u);
    EXPECT_EQ(NetCommGetPlayer().playerInt, 9u);
}

TEST_F(NetCommPeers, PasswordAgeListAndInviteCompletionsPostTheirMessages) {
    ASSERT_EQ(LogIn(), kNetSuccess);
    NetCommChangeMyPassword("fresh");
    ASSERT_TRUE(PumpForPosted(1));
    EXPECT_EQ(fPosted.at(0), "account 5 0 0");
    // The expected hash is computed from the account name and the new password together, then
    // compared byte for byte with what the server stored.
    ShaDigest fresh;
    NetCliAuthHashAccountPassword(kAccount, "fresh", fresh);
    EXPECT_EQ(0, std::memcmp(fAuth.Account(kAccount)->hash.data(), fresh, sizeof(fresh)))
        << "the new password is stored in the form the account logs in with";

    AuthPublicAge age;
    age.fileName = "Neighborhood";
    age.instanceName = "Bevin";
    fAuth.AddPublicAge(age);
    NetCommGetPublicAgeList("Neighborhood", this);
    ASSERT_TRUE(PumpForPosted(2));
    // Result 0, the caller's parameter, and one age in the list.
    EXPECT_EQ(fPosted.at(1), "ages 0 param 1");

    // The server is told to fail the invite, to show that an error code also arrives, in the
    // message's value field.
    fAuth.SetFriendInviteResult(kNetErrInviteNoMatchingPlayer);
    NetCommSendFriendInvite("bo@example.com", "Bo", voUUID());
    ASSERT_TRUE(PumpForPosted(3));
    EXPECT_EQ(fPosted.at(2), "tak " + std::to_string(vfTakMsg::kFriendInviteSent) + " " +
                                 std::to_string(kNetErrInviteNoMatchingPlayer) + " ");
}

TEST_F(NetCommPeers, TheNewBuildNoticeWaitsForAPlayerInAnAge) {
    ASSERT_EQ(LogIn(), kNetSuccess);
    NetCommActivateMsgDispatchers();
    const auto conn = fAuth.ReadyConnections().at(0);
    NetCommGetAge().ageInstId = voUUID();
    // The player is set before the first notice, so the age instance is the only condition still
    // lacking.
    NetCommSetActivePlayerRecord(7);
    fAuth.SendNotifyNewBuild(conn);
    // The predicate is never true, so this pumps for the full 300 ms. An absent message offers no
    // event to wait for; the pause gives a wrongly posted one time to appear.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(fPosted.empty()) << "no age instance yet";

    voUUID instance;
    instance.fData[0] = 1;
    NetCommGetAge().ageInstId = instance;
    fAuth.SendNotifyNewBuild(conn);
    ASSERT_TRUE(PumpForPosted(1));
    EXPECT_EQ(fPosted.at(0),
              "tak " + std::to_string(vfTakMsg::kHACKChatMsg) + " 0 Updater Service");
    // The age record lives outside the fixture, so the instance set here is taken out again for
    // whatever runs next.
    NetCommGetAge().ageInstId = voUUID();
}

TEST(NetCommPlayerName, IsCleanedAndChecked) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    // The longest accepted name has 39 bytes. Both strings must outlive the table, which keeps
    // only their c_str pointers.
    const std::string max(39, 'x');
    const std::string over(40, 'x');
    // Runs of whitespace shrink to one space and the ends are trimmed. At least three bytes other
    // than spaces are needed: "abc" passes, "a b" does not. The literals after \xa9 are split
    // because a following "a" would be read as another hex digit.
    const Case cases[] = {
        {" Red \t Fox ", true, "Red Fox"},
        {"Red\r\n\n Fox", true, "Red Fox"},
        {"a b", false, "a b"},
        {"abc", true, "abc"},
        {"  \t ", false, ""},
        {"\xc3\xa9", false, "\xc3\xa9"}, // two bytes
        {"\xc3\xa9"
         "a",
         true,
         "\xc3\xa9"
         "a"}, // three
        {max.c_str(), true, max.c_str()},
        {over.c_str(), false, over.c_str()},
    };
    for (const Case& c : cases) {
        ST::string out;
        EXPECT_EQ(NetCommNormalizePlayerName(c.in, &out), c.ok) << c.in;
        // The cleaned text is expected for refused names as well, so the output is filled in
        // whatever the verdict.
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST_F(NetCommPeers, TracebacksGoOutInPieces) {
    ASSERT_EQ(LogIn(), kNetSuccess);
    // 1022 characters are the most shown here to go out whole, with no marker added.
    NetCommLogPythonTraceback(ST::string(std::string(1022, 'a')));
    ASSERT_TRUE(fAuth.WaitForMessage(kCli2Auth_LogPythonTraceback, 1));
    // 1018 + 5 = 1023 characters, one more than the piece above, so the text is cut. The first
    // piece keeps 1018 and gains the five-character marker; the rest follows alone. The letter
    // changes exactly at the cut, so a shifted cut would show in both pieces.
    NetCommLogPythonTraceback(ST::string(std::string(1018, 'b') + "ccccc"));
    ASSERT_TRUE(fAuth.WaitForMessage(kCli2Auth_LogPythonTraceback, 3));
    const auto sent = fAuth.Messages(kCli2Auth_LogPythonTraceback);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].msg.Text(0), std::u16string(1022, u'a'));
    EXPECT_EQ(sent[1].msg.Text(0), std::u16string(1018, u'b') + u"[...]");
    EXPECT_EQ(sent[2].msg.Text(0), u"ccccc");
}

TEST_F(NetCommPeers, LinkingOfflineSucceedsAtOnceAndSendsNothing) {
    ASSERT_EQ(LogIn(), kNetSuccess);
    auto* app = fMgr->AddLoaded<voNetClientApp>("NetApp");
    app->SetFlagsBit(voNetClientApp::kLinkingToOfflineAge);
    voNetApp::SetInstance(app);
    NetCommAge age;
    age.ageDatasetName = "Neighborhood";
    age.SetSpawnPtName("LinkInPointDefault");
    NetCommLinkToAge(age, this);
    // The app belongs to this test's resource manager scope, so the global pointer is cleared
    // before that scope ends.
    voNetApp::SetInstance(nullptr);
    // The text lacks "param" although `this` was passed: the offline path posts its message
    // without the caller's parameter, unlike the online link. Nothing is pumped, so the message
    // was posted during the call.
    EXPECT_EQ(fPosted, (std::vector<std::string>{"link 0"}));
    EXPECT_EQ(NetCommGetAge().ageDatasetName, "Neighborhood");
    EXPECT_EQ(NetCommGetAge().SpawnPtName(), "LinkInPointDefault");
    EXPECT_TRUE(fAuth.Messages(kCli2Auth_AgeRequest).empty());
}

class Incoming : public voNetMsgHandler {
public:
    // The game server hands the group's ownership over right after the
    // join: it reaches the handler only when it arrives after the handler
    // was set, so it is left out of what the test compares.
    Status ReceiveMsg(voNetMessage* msg) override {
        if (!voNetMsgGroupOwner::ConvertNoRef(msg))
            fClasses.push_back(msg->ClassIndex());
        return kHandled;
    }
    std::vector<uint16_t> fClasses;
};

TEST_F(NetCommPeers, LinkingJoinsTheGameServerAndCarriesNetMessages) {
    GamePeer game;
    // The auth peer is given only a host for the game server; the port comes from the client port,
    // so it must be set before the link.
    SetClientPort(game.Port());
    fAuth.AddAge("Neighborhood", 5, 50);
    fAuth.SetGameServerHost(AuthPeer::kLoopbackHost);
    ASSERT_EQ(LogIn(), kNetSuccess);
    NetCommSetActivePlayerRecord(7);
    NetCommAge age;
    age.ageDatasetName = "Neighborhood";
    NetCommLinkToAge(age, this);
    ASSERT_TRUE(PumpForPosted(1));
    EXPECT_EQ(fPosted, (std::vector<std::string>{"link 0 param"}));
    // 50 is the vault id given to AddAge above, carried back in the auth server's answer.
    EXPECT_EQ(NetCommGetAge().ageVaultId, 50u);
    ASSERT_EQ(game.JoinedConnections().size(), 1u);

    Incoming handler;
    NetCommActivateMsgDispatchers();
    voNetClientComm::SetMsgHandler(&handler);
    const auto conn = game.JoinedConnections().at(0);
    // The count keeps running across tests on this thread, so only the difference from here is
    // compared.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    // Junk: an index beyond the table, a class that is no net message and
    // a net message cut short; each is dropped with one line.
    game.SendRawBuffer(conn, 0x7FFF, "xx");
    game.SendRawBuffer(conn, voAccountUpdateMsg::Index(), "xx");
    game.SendRawBuffer(conn, voNetMsgPlayerPage::Index(), "x");
    voNetMsgPlayerPage good;
    good.SetPlayerID(3);
    // Sent last on the same connection, so once it arrives the three junk buffers have been dealt
    // with. The checks for one class and three refusals are then final without a timed wait.
    game.SendNetMsg(conn, good);
    ASSERT_TRUE(PumpUntil([&] { return !handler.fClasses.empty(); }));
    EXPECT_EQ(handler.fClasses, (std::vector<uint16_t>{voNetMsgPlayerPage::Index()}));
    EXPECT_EQ(voStatusLog::RefusalsOnThisThread() - refusals, 3u);

    // Outgoing: the active player's id rides along.
    voNetMsgPlayerPage out;
    NetCommSendMsg(&out);
    ASSERT_TRUE(game.WaitForNetMsgTotal(1));
    EXPECT_EQ(game.NetMessages().at(0).classIndex, voNetMsgPlayerPage::Index());
    // Sending writes the id into the caller's own message: `out` was built without one and now
    // holds 7, the active player set above.
    EXPECT_EQ(out.GetPlayerID(), 7u);
}

} // namespace
} // namespace test
