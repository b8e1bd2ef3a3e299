/*
 * Runs the client's auth connection against an AuthPeer on the loopback address and checks both
 * what the client reports and which messages reach the peer. The AuthTest fixture brings up the
 * async core and the net client. A test then starts a connection and pumps NetClientUpdate until a
 * callback, an error report or a peer record shows the expected state. The client's settings are
 * process-wide (Diffie-Hellman constants, connection delays, transaction timeout, debugger check),
 * so Start and Stop must stay paired. The tests of the name form and of the message tables call
 * plain functions and need no connection.
 */
#include "voNetGameLib/voNetCliAuth.h"
#include "support/PumpUntil.h"

#include "ConnectStart.h"
#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/ClientDh.h"
#include "support/servers/NetResults.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {
namespace {

using namespace std::chrono_literals;

// Initialised for the effect of the call, along with the file's other globals and so ahead of the
// tests. The pointer itself is not read here, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// The static is generated on the first call and kept for the whole process. Start gives the same
// object to the client's constants and to the peer; two separately generated exchanges would not
// belong together, and the two sides could not agree on a key.
const KeyExchange& TestKex() {
    static const KeyExchange kex = KeyExchange::Generate(kNetAuthDefaultDhGValue);
    return kex;
}

// The answer DebuggerCheck gives to the client. A test that sets it to true has to put it back,
// because Start and Stop do not touch it.
bool gDebugger = false;
// Start hands this function's address to the client and Stop takes it away again, so a test
// changes the answer through gDebugger without registering anything itself.
bool DebuggerCheck() {
    return gDebugger;
}

// Keeps the net client's error reports in arrival order, for all protocols. The error handler and
// the tests both take the mutex before they touch the list.
struct Errors {
    std::mutex mutex;
    std::vector<std::pair<ENetProtocol, ENetError>> list;
    // Counts the reports of one error for the auth protocol; the comparison adds 1 or 0 for each
    // entry. With a disconnect and a kick reason in the list, asking for the disconnect gives 1.
    // It locks the mutex itself, so a caller that already holds it would deadlock.
    size_t Count(ENetError error) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (auto& entry : list)
            n += entry.second == error && entry.first == kNetProtocolCli2Auth;
        return n;
    }
};

// Start and Stop are separate from SetUp and TearDown so that a test can restart the client half
// way. TearDown calls Stop in any case, so a test that stops the client itself starts it again
// before it ends. The peer and the error list live through such a restart, and their counts run
// on.
class AuthTest : public testing::Test {
protected:
    void SetUp() override { Start(true); }
    void TearDown() override { Stop(); }

    // Brings the client up, with or without a key exchange. The delays are set here on each start,
    // so a restart without the second argument puts the Fast values back.
    void Start(bool keyed, NetConnectionDelays delays = Fast()) {
        AsyncCoreInitialize();
        NetSetConnectionDelays(delays);
        // Saved before the next lines overwrite the global; Stop writes this copy back.
        fSavedDh = gNetAuthDhConstants;
        gNetAuthDhConstants.g = kNetAuthDefaultDhGValue;
        // With keys, the client's whole set of constants is replaced and the peer gets the
        // matching exchange. Without them, just the g value is set and the peer is given no
        // exchange, which is the state UnkeyedAuthTest needs.
        if (keyed) {
            gNetAuthDhConstants = test::ClientDhConstants(TestKex());
            fPeer.SetKeyExchange(TestKex());
        }
        NetCliAuthInstall();
        NetCliAuthAutoReconnectEnable(true);
        NetCliAuthSetDebuggerCheck(&DebuggerCheck);
        NetClientInitialize();
        // The handler keeps a pointer to the fixture. Stop destroys the net client in TearDown,
        // while the fixture's members still exist.
        NetClientSetErrorHandler([this](ENetProtocol protocol, ENetError error) {
            std::lock_guard lock(fErrors.mutex);
            fErrors.list.emplace_back(protocol, error);
        });
    }
    // Takes the client down first and puts the global settings back afterwards, so the connection
    // does not see them change while it is closing. It also restores values that Start does not
    // set, such as the transaction timeout a test has shortened.
    void Stop() {
        // With true the call waits until the connections are gone. Tests rely on this when they
        // read callbacks or counts right after Stop.
        NetClientDestroy(true);
        AsyncCoreDestroy(30000);
        gNetAuthDhConstants = fSavedDh;
        NetSetConnectionDelays({});
        Ngl::NetClientSetTransTimeoutMs(300000);
        NetCliAuthSetDebuggerCheck(nullptr);
    }

    // Reconnects come quickly, and the two delays differ so that a test can tell them apart.
    // Silence and pings are set to 30 seconds, well past the 5 seconds a wait takes by default, so
    // neither disturbs a test that has not lowered them.
    static NetConnectionDelays Fast() {
        NetConnectionDelays delays;
        delays.reconnectMs = 150;
        delays.reconnectTokenMs = 20;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        return delays;
    }

    // Client callbacks are delivered from NetClientUpdate, so a test has to keep calling it while
    // it waits. The qualified name is needed: inside the class, the plain one would find this
    // method and call itself.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return test::PumpUntil(done, NetClientUpdate, timeout);
    }
    // The condition is never met, so the pump runs for the full time. This is how the tests give
    // an unwanted message or reconnect the chance to appear before they check that it did not.
    void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    // Passes a list of one address and returns without waiting for the connection.
    void Connect(const std::string& address) {
        const ST::string addr = ST::string::from_utf8(address.c_str(), address.size());
        NetCliAuthStartConnect(&addr, 1);
    }
    // Connected here means more than an open socket: NetCliAuthQueryConnected stays false until
    // the peer has answered the register request. A test that holds that answer back has to use
    // Connect instead.
    bool ConnectAndWait() {
        Connect(fPeer.Address());
        return PumpUntil([] { return NetCliAuthQueryConnected(); });
    }

    // Starts as not done and pending, so a log-in whose callback never came cannot be taken for a
    // success.
    struct LoginResult {
        bool done = false;
        ENetError result = kNetPending;
        voUUID accountId;
        uint32_t flags = 0, billing = 0;
        std::vector<NetCliAuthPlayerInfo> players;
    };
    // Sends a log-in with the hash the client computes for this name and password, then pumps
    // until the callback has filled the result. The player array is copied inside the callback,
    // and a count of 0 leaves the vector empty. The wait is checked with EXPECT because gtest's
    // ASSERT macros return without a value and cannot be used in a function that has one.
    LoginResult Login(const std::string& name, const std::string& password) {
        const ST::string accountName = ST::string::from_utf8(name.c_str(), name.size());
        ShaDigest hash;
        NetCliAuthHashAccountPassword(accountName, ST::string::from_utf8(password.c_str()), hash);
        LoginResult out;
        NetCliAuthLoginRequest(accountName, hash, u"", u"linux",
                               [&](ENetError result, const voUUID& id, uint32_t flags,
                                   uint32_t billing, const NetCliAuthPlayerInfo players[],
                                   uint32_t count) {
                                   out.done = true;
                                   out.result = result;
                                   out.accountId = id;
                                   out.flags = flags;
                                   out.billing = billing;
                                   out.players.assign(players, players + count);
                               });
        EXPECT_TRUE(PumpUntil([&] { return out.done; }));
        return out;
    }

    AuthPeer fPeer;
    Errors fErrors;
    // The constants as they were before Start, held for Stop. Two starts in a row without a stop
    // would overwrite them with the test's own.
    NetDhConstants fSavedDh;
};

// Follows a connection through its first steps: the connect packet goes out, the register request
// follows, and a request made before the register reply is held back and then sent once. The pings
// are checked on the same connection.
TEST_F(AuthTest, ConnectPacketAndRegisterHoldRequestsAndPings) {
    NetConnectionDelays delays = Fast();
    delays.pingMs = 40;
    NetSetConnectionDelays(delays);
    // The register reply is held back until the test sends it.
    fPeer.SetHandler(kCli2Auth_ClientRegisterRequest,
                     [](LoopbackServer::ConnId, const ChannelMsg&) {});
    // ConnectAndWait would time out here, since the silent handler above keeps the connection from
    // becoming ready.
    Connect(fPeer.Address());
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_ClientRegisterRequest));
    const auto conn = fPeer.Messages(kCli2Auth_ClientRegisterRequest)[0].conn;
    const auto packet = fPeer.ConnectOf(conn);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->bytes, 51u);
    EXPECT_EQ(packet->header.connType, 10);
    EXPECT_EQ(packet->data, std::string(16, '\0')); // a nil token
    EXPECT_FALSE(NetCliAuthQueryConnected());

    // The request is made on a connection that is open but not registered. For 150 ms nothing may
    // reach the peer; after the reply exactly one request must, so it was neither lost nor sent
    // twice.
    ENetError setResult = kNetPending;
    NetCliAuthSetPlayerRequest(0, [&](ENetError result) { setResult = result; });
    PumpFor(150ms);
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_AcctSetPlayerRequest).empty());
    fPeer.SendMessage(conn, kAuth2Cli_ClientRegisterReply, {77u});
    ASSERT_TRUE(PumpUntil([&] { return setResult != kNetPending; }));
    EXPECT_EQ(fPeer.Messages(kCli2Auth_AcctSetPlayerRequest).size(), 1u);

    // At one ping every 40 ms, three of them take little more than a tenth of a second, far inside
    // the wait.
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_PingRequest, 3));
    for (const auto& ping : fPeer.Messages(kCli2Auth_PingRequest))
        EXPECT_EQ(ping.msg.U32(1), 0u);
    // The ping replies reach no transaction: nothing is left over.
    PumpFor(50ms);
    EXPECT_EQ(fErrors.Count(kNetErrDisconnected), 0u);
}

// The name decides how the password is hashed for the log-in. The peer holds accounts of both
// kinds, and a log-in succeeds just when the client picked the form the peer expects.
TEST_F(AuthTest, LoginByAccountNameForm) {
    struct Case {
        std::string name;
        bool emailForm;
    };
    // The third and fourth names look like e-mail addresses but do not count as such: the kovalin
    // domain is excluded whatever its letter case, and also behind a subdomain. The last name has
    // dots but no at sign.
    const Case cases[] = {
        {"player@example.com", true},   {"a.b@mail.example.org", true},
        {"someone@KoValin.com", false}, {"other@sub.kovalin.net", false},
        {"plainname", false},           {"no-at-sign.example.com", false},
    };
    fPeer.SetEncryptionKey({1, 2, 3, 4});
    for (const Case& c : cases)
        fPeer.AddAccount(c.name, "secret " + c.name,
                         {{11, "First", "female", 1}, {12, "Second", "male", 0}});
    fPeer.AddAccount("empty@example.com", "pw");
    ASSERT_TRUE(ConnectAndWait());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetCliAuthUsesEmailForm(ST::string::from_utf8(c.name.c_str())), c.emailForm);
        const LoginResult login = Login(c.name, "secret " + c.name);
        EXPECT_EQ(login.result, kNetSuccess);
        // Compares the 16 raw bytes, as the client and the peer use different types for the id.
        EXPECT_EQ(std::memcmp(login.accountId.fData, fPeer.Account(c.name)->id.data(), 16), 0);
        ASSERT_EQ(login.players.size(), 2u);
        EXPECT_EQ(login.players[0].playerInt, 11u);
        EXPECT_EQ(login.players[0].playerName, "First");
        EXPECT_EQ(login.players[0].avatarShape, "female");
        EXPECT_EQ(login.players[0].explorer, 1u);
        EXPECT_EQ(login.players[1].playerName, "Second");
        const auto sent = fPeer.Messages(kCli2Auth_AcctLoginRequest).back().msg;
        // Outside the e-mail form the challenge field is 0 and the hash depends on name and
        // password alone, so it can be compared byte for byte. In the e-mail form the request
        // carries a client challenge, and the peer's acceptance is the check.
        if (!c.emailForm) {
            EXPECT_EQ(sent.U32(1), 0u);
            const auto hash = AuthAccountHash(c.name, "secret " + c.name);
            EXPECT_EQ(sent.Bytes(3), std::string(hash.begin(), hash.end()));
        }
        EXPECT_EQ(sent.Text(5), u"linux");
    }
    // The log-ins above delivered the key the peer was given. The array starts as zeros, so words
    // that were not filled in would fail against 1 and 4.
    uint32_t key[4] = {};
    NetCliAuthGetEncryptionKey(key, 4);
    EXPECT_EQ(key[0], 1u);
    EXPECT_EQ(key[3], 4u);

    // An account without players still completes with success; the callback gets a count of 0.
    const LoginResult none = Login("empty@example.com", "pw");
    EXPECT_EQ(none.result, kNetSuccess);
    EXPECT_TRUE(none.players.empty());
    EXPECT_EQ(Login("player@example.com", "wrong").result, kNetErrAuthenticationFailed);

    // A name longer than its field goes out as its first 63 characters.
    Login(std::string(70, 'n'), "x");
    EXPECT_EQ(fPeer.Messages(kCli2Auth_AcctLoginRequest).back().msg.Text(2),
              std::u16string(63, u'n'));
}

// The e-mail test is the auth server's rule, a regular-expression search,
// walked without one. Every name of up to six pieces from a small alphabet
// (the pieces that the rule turns on) gets the server's answer.
TEST(AccountNameForm, EveryShortNameGetsTheServersAnswer) {
    // Lengths below are counted in pieces, not characters, so a six-piece name can have 42
    // characters. Each piece begins with a different character, so no two sequences spell the same
    // name and nothing is checked twice.
    const char* const pieces[] = {"a", "@", ".", "KoValin", "x@y"};
    std::vector<std::string> names = {""};
    size_t checked = 0;
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> longer;
        for (const std::string& name : names) {
            for (const char* piece : pieces)
                longer.push_back(name + piece);
        }
        // After round n the vector holds the 5 to the power n names of n pieces, each built by
        // adding one piece to a name of the round before. Round 1 starts from the empty name,
        // which is not checked itself.
        names = std::move(longer);
        for (const std::string& name : names) {
            ASSERT_EQ(NetCliAuthUsesEmailForm(ST::string::from_utf8(name.c_str())),
                      AuthUsesEmailForm(name))
                << '"' << name << '"';
            ++checked;
        }
    }
    // The sum is 19530. It guards the test itself: a broken loop that checked too few names would
    // otherwise pass.
    EXPECT_EQ(checked, 5u + 25 + 125 + 625 + 3125 + 15625);
}

// Names far longer than any field, in the shapes that make a search work
// hardest, are decided in one pass (the regular expression overflowed the
// stack on such names).
TEST(AccountNameForm, AHundredThousandCharacterNameIsDecided) {
    // Adds whole pieces until the name has at least 100000 characters. The pieces used here are 1,
    // 2 or 5 characters long, so the length comes out exact.
    const auto repeat = [](const std::string& piece) {
        std::string name;
        while (name.size() < 100000)
            name += piece;
        return name;
    };
    const struct {
        std::string name;
        bool emailForm;
    } cases[] = {
        {std::string(100000 - 12, 'n') + "@example.com", true},
        {std::string(100000 - 12, 'n') + "@kovalin.com", false},
        {"n@" + std::string(100000, 'd') + ".com", true},
        {repeat("a@"), false},
        {repeat("a@b.."), false},
        {repeat("a@b..") + "c@d.e", true},
        {repeat("a.") + "@b.c", true},
        {repeat("@"), false},
        {std::string(100000, 'n'), false},
    };
    for (const auto& c : cases) {
        // Shows the first 12 characters, as a failure would otherwise print the whole name.
        SCOPED_TRACE(c.name.substr(0, 12));
        EXPECT_EQ(NetCliAuthUsesEmailForm(ST::string::from_utf8(c.name.c_str())), c.emailForm);
    }
}

// The peer sends eight players with ids 100 to 107. The client keeps the first ones in arrival
// order, so index 5 holds 105, and the surplus does not make the log-in fail.
TEST_F(AuthTest, MorePlayersThanAnAccountHoldsAreIgnored) {
    std::vector<AuthPlayer> players;
    for (uint32_t i = 0; i < 8; ++i)
        players.push_back({100 + i, "P" + std::to_string(i), "male", 1});
    fPeer.AddAccount("many", "pw", players);
    ASSERT_TRUE(ConnectAndWait());
    const LoginResult login = Login("many", "pw");
    EXPECT_EQ(login.result, kNetSuccess);
    ASSERT_EQ(login.players.size(), kMaxPlayersPerAccount);
    EXPECT_EQ(login.players[5].playerInt, 105u);
}

TEST_F(AuthTest, APlayerNameWithAnUnpairedSurrogateArrivesWithAReplacement) {
    ASSERT_TRUE(ConnectAndWait());
    // Replaces the peer's own handling to send a text its account store would not produce. The
    // player message must come before the log-in reply, because the reply completes the request
    // with the players received so far. Both repeat the request's transaction id from field 0.
    fPeer.SetHandler(
        kCli2Auth_AcctLoginRequest, [this](LoopbackServer::ConnId conn, const ChannelMsg& msg) {
            const uint32_t transId = msg.U32(0);
            fPeer.SendMessage(conn, kAuth2Cli_AcctPlayerInfo,
                              {transId, 5u, std::u16string{u'A', char16_t(0xD800), u'B'},
                               std::u16string(u"male"), 1u});
            fPeer.SendMessage(
                conn, kAuth2Cli_AcctLoginReply,
                {transId, 0u, std::string(16, '\0'), 8u, 1u, std::vector<uint32_t>{0, 0, 0, 0}});
        });
    const LoginResult login = Login("p", "pw");
    EXPECT_EQ(login.result, kNetSuccess);
    ASSERT_EQ(login.players.size(), 1u);
    // The three bytes are U+FFFD in UTF-8, in place of the lone 0xD800. The literal is split
    // because a hex escape takes as many hex digits as follow, and B is one: unsplit, it would be
    // read as part of the last escape.
    EXPECT_EQ(login.players[0].playerName, ST::string("A\xEF\xBF\xBD"
                                                      "B"));
}

TEST_F(AuthTest, LoginAfterReconnectUsesTheNewChallenge) {
    fPeer.AddAccount("player@example.com", "pw");
    ASSERT_TRUE(ConnectAndWait());
    // The first log-in waits for its reply while the connection drops. Its
    // callback runs at the latest when the net core stops, so what it
    // writes outlives this test's frame.
    fPeer.SetHandler(kCli2Auth_AcctLoginRequest, [](LoopbackServer::ConnId, const ChannelMsg&) {});
    auto first = std::make_shared<std::optional<ENetError>>();
    ShaDigest hash;
    NetCliAuthHashAccountPassword("player@example.com", "pw", hash);
    NetCliAuthLoginRequest("player@example.com", hash, u"", u"linux",
                           [first](ENetError r, const voUUID&, uint32_t, uint32_t,
                                   const NetCliAuthPlayerInfo[], uint32_t) { *first = r; });
    ASSERT_TRUE(PumpUntil([&] { return !fPeer.Messages(kCli2Auth_AcctLoginRequest).empty(); }));
    // Gives the request back to the peer's own handling; without this the second log-in would not
    // be answered either.
    fPeer.SetHandler(kCli2Auth_AcctLoginRequest, nullptr);
    fPeer.CloseAll();
    // Waits for the second accepted connection first. Right after the close the client may not
    // have noticed the drop, and the connected query could still be true for the old connection.
    ASSERT_TRUE(fPeer.WaitForAccepted(2));
    ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
    // A new log-in on the new connection carries a new client challenge.
    const LoginResult again = Login("player@example.com", "pw");
    EXPECT_EQ(again.result, kNetSuccess);
    const auto logins = fPeer.Messages(kCli2Auth_AcctLoginRequest);
    ASSERT_GE(logins.size(), 2u);
    // Front is the log-in from before the drop and back the one after it. Different connections
    // show that the second was not sent on the old one.
    EXPECT_NE(logins.front().conn, logins.back().conn);
    EXPECT_NE(logins.front().msg.U32(1), logins.back().msg.U32(1));
    // The one sent before the drop keeps waiting for its reply, until the
    // stop completes it.
    EXPECT_FALSE(first->has_value());
    // Stop waits for the net client to finish, so the outcome can be read on the next line without
    // pumping. The start afterwards gives TearDown a running client to stop.
    Stop();
    EXPECT_EQ(*first, kNetErrRemoteShutdown);
    Start(true);
}

TEST_F(AuthTest, SetPlayerNeverTimesOut) {
    fPeer.AddAccount("p", "pw", {{7, "Seven", "male", 1}});
    // The pump below lasts 200 ms, more than six times this limit. A request that obeyed the
    // timeout would have completed by then.
    Ngl::NetClientSetTransTimeoutMs(30);
    ASSERT_TRUE(ConnectAndWait());
    fPeer.SetHandler(kCli2Auth_AcctSetPlayerRequest,
                     [](LoopbackServer::ConnId, const ChannelMsg&) {});
    ENetError result = kNetPending;
    NetCliAuthSetPlayerRequest(7, [&](ENetError r) { result = r; });
    ASSERT_TRUE(PumpUntil([&] { return !fPeer.Messages(kCli2Auth_AcctSetPlayerRequest).empty(); }));
    PumpFor(200ms);
    EXPECT_EQ(result, kNetPending);
    const auto request = fPeer.Messages(kCli2Auth_AcctSetPlayerRequest)[0];
    // Answers by hand with the transaction id taken from the recorded request; the client finds
    // the waiting callback by that id. A late answer, here an error, still arrives.
    fPeer.SendMessage(request.conn, kAuth2Cli_AcctSetPlayerReply,
                      {request.msg.U32(0), uint32_t(kNetErrPlayerNotFound)});
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_EQ(result, kNetErrPlayerNotFound);
}

TEST_F(AuthTest, PlayerCreateDeleteAndPasswordChange) {
    fPeer.AddAccount("mail@example.com", "old");
    fPeer.AddAccount("plain", "old");
    ASSERT_TRUE(ConnectAndWait());
    ASSERT_EQ(Login("mail@example.com", "old").result, kNetSuccess);

    ENetError result = kNetPending;
    NetCliAuthPlayerInfo info;
    // The shape of 300 characters is cut to 63 before it is sent. The peer stores what it
    // received, so the same 63 characters come back in the player info.
    NetCliAuthPlayerCreateRequest("Newbie", ST::string(std::string(300, 's').c_str()), "",
                                  [&](ENetError r, const NetCliAuthPlayerInfo& i) {
                                      result = r;
                                      info = i;
                                  });
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_EQ(result, kNetSuccess);
    EXPECT_EQ(info.playerName, "Newbie");
    EXPECT_EQ(info.avatarShape, ST::string(std::string(63, 's').c_str()));
    EXPECT_NE(info.playerInt, 0u);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_PlayerCreateRequest).back().msg.Text(2).size(), 63u);

    // A refused create leaves the player info empty.
    result = kNetPending;
    // The name is taken by the first create, so the peer refuses it. The info still holds the
    // first player here, which proves that the callback is handed an empty one and not merely left
    // alone.
    NetCliAuthPlayerCreateRequest("Newbie", "male", "",
                                  [&](ENetError r, const NetCliAuthPlayerInfo& i) {
                                      result = r;
                                      info = i;
                                  });
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_NE(result, kNetSuccess);
    EXPECT_EQ(info.playerInt, 0u);
    EXPECT_TRUE(info.playerName.empty());

    // The id is read from the peer's account, and the same list must be empty after the delete.
    const uint32_t created = fPeer.Account("mail@example.com")->players.at(0).id;
    result = kNetPending;
    NetCliAuthPlayerDeleteRequest(created, [&](ENetError r) { result = r; });
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_EQ(result, kNetSuccess);
    EXPECT_TRUE(fPeer.Account("mail@example.com")->players.empty());

    // Each account's new hash is in the form it logs in with.
    for (const char* name : {"mail@example.com", "plain"}) {
        SCOPED_TRACE(name);
        result = kNetPending;
        NetCliAuthAccountChangePasswordRequest(name, "new", [&](ENetError r) { result = r; });
        ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
        EXPECT_EQ(result, kNetSuccess);
        // Compares the stored hash with the peer's own computation for this name. The log-in after
        // it then shows that the client uses the same form for both requests.
        EXPECT_EQ(fPeer.Account(name)->hash, AuthAccountHash(name, "new"));
        EXPECT_EQ(Login(name, "new").result, kNetSuccess);
    }
}

TEST_F(AuthTest, ServerCapsReplaceTheDefaults) {
    ASSERT_TRUE(ConnectAndWait());
    // Before the server has said anything, capabilities 1 and 3 to 6 are on.
    for (uint32_t cap = 0; cap < 8; ++cap)
        EXPECT_EQ(NetCliAuthCheckCap(cap), cap == 1 || (cap >= 3 && cap <= 6)) << cap;
    const auto conn = fPeer.ReadyConnections().at(0);
    fPeer.SendServerCaps(conn, {0x5});
    // The word 0x5 has bits 0 and 2 set. Capability 2 is off by default, so it can turn true just
    // through this message. Capabilities 1 and 4 were on and must now be off, since the set is
    // replaced and not merged.
    ASSERT_TRUE(PumpUntil([] { return NetCliAuthCheckCap(2); }));
    EXPECT_TRUE(NetCliAuthCheckCap(0));
    EXPECT_FALSE(NetCliAuthCheckCap(1));
    EXPECT_FALSE(NetCliAuthCheckCap(4));
}

TEST_F(AuthTest, CapabilityDataCutShortIsRefusedAndDropsTheConnection) {
    ASSERT_TRUE(ConnectAndWait());
    const auto conn = fPeer.ReadyConnections().at(0);
    // The log may already hold refusals from earlier tests, so the check further down is for one
    // more than this.
    const size_t refusals = RefusalLines().size();
    // Read as little-endian words this is 3, then 1. The message's own length field says 8 and is
    // right, so the message frames correctly and the error lies in the count inside the data.
    std::string data = {3, 0, 0, 0, 1, 0, 0, 0}; // three words announced, one sent
    fPeer.SendMessage(conn, kAuth2Cli_ServerCaps, {uint32_t(data.size()), data});
    ASSERT_TRUE(fPeer.WaitForAccepted(2)); // dropped, then reconnected
    ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
    // The old capabilities were dropped before the data was read.
    EXPECT_FALSE(NetCliAuthCheckCap(1));
    const auto lines = RefusalLines();
    ASSERT_EQ(lines.size(), refusals + 1);
    EXPECT_NE(lines.back().find("kAuth2Cli_ServerCaps"), std::string::npos) << lines.back();
}

TEST_F(AuthTest, ServerAddrGivesTheNextReconnectItsHostAndToken) {
    NetConnectionDelays delays = Fast();
    // The long delay is made 3 seconds so that it cannot be mistaken for the 20 ms used with a
    // token; the limit of 1500 ms below lies between the two.
    delays.reconnectMs = 3000;
    NetSetConnectionDelays(delays);
    ASSERT_TRUE(ConnectAndWait());
    const auto conn = fPeer.ReadyConnections().at(0);
    Uuid token{};
    for (size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<uint8_t>(i + 1);
    fPeer.SendServerAddr(conn, AuthPeer::kLoopbackHost, token);
    // The address has to be read by the client before the close, or the reconnect would go out
    // without the token.
    PumpFor(50ms);
    const auto start = std::chrono::steady_clock::now();
    fPeer.Close(conn);
    ASSERT_TRUE(fPeer.WaitForAccepted(2));
    ASSERT_TRUE(PumpUntil([&] { return !fPeer.ReadyConnections().empty(); }));
    // The short delay of a connection with a token, not the long one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    const auto second = fPeer.ReadyConnections().back();
    // The connect packet of the new connection carries the 16 token bytes, 1 to 16, in the order
    // they were given.
    EXPECT_EQ(fPeer.ConnectOf(second)->data,
              std::string(reinterpret_cast<const char*>(token.data()), token.size()));
}

TEST_F(AuthTest, DroppedConnectionRetriesWhileHeardThenGivesUp) {
    Stop();
    NetConnectionDelays delays = Fast();
    // A retry every 60 ms within 400 ms of silence gives about seven attempts. The bounds of 3 and
    // 9 leave room for slow and uneven scheduling.
    delays.reconnectMs = 60;
    delays.silenceMs = 400;
    Start(true, delays);
    fPeer.SetAcceptAction(LoopbackServer::AcceptAction::kClose);
    Connect(fPeer.Address());
    ASSERT_TRUE(PumpUntil([&] { return fErrors.Count(kNetErrDisconnected) > 0; }));
    // Five more retry delays pass without a second report, so the client has really given up.
    PumpFor(300ms);
    EXPECT_EQ(fErrors.Count(kNetErrDisconnected), 1u);
    const size_t accepted = fPeer.AcceptedCount();
    EXPECT_GE(accepted, 3u);
    EXPECT_LE(accepted, 9u);
}

// The server drops the connection while the client gives it up: whichever
// comes first, the connection ends once (the waiting shutdown returns, so its
// object is gone) and never reconnects. The give-up is started at a range of
// moments around the drop, so that some land while the disconnect is being
// handled.
TEST_F(AuthTest, AConnectionGivenUpWhileTheServerDropsItEndsOnce) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ConnectAndWait());
        const size_t accepted = fPeer.AcceptedCount();
        fPeer.CloseAll();
        // The delay grows by 5 microseconds a round, from 0 to 195. The loop spins because a sleep
        // is too coarse for such steps.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 5);
        while (std::chrono::steady_clock::now() < until) {
        }
        NetCliAuthDisconnect();
        Stop(); // returns once the connection object is gone
        // The peer's count runs on through the rounds, so it is compared with the value read in
        // this round.
        EXPECT_EQ(fPeer.AcceptedCount(), accepted);
        // Zero or one: it depends on whether the drop or the give-up was handled first.
        EXPECT_LE(fErrors.Count(kNetErrDisconnected), 1u);
        {
            std::lock_guard lock(fErrors.mutex);
            fErrors.list.clear();
        }
        Start(true);
    }
}

// Given up while its connect is starting, before there is a cancel id: the
// connection lets go of "Lifetime" at once and its attempt keeps it until
// the connect reports; once the attempt has its id, it cancels the connect,
// whether the server's system has taken the connection (the socket is then
// closed), refused it or not answered at all (a silent server). The
// connection given up does not reconnect; its failed connect is reported as
// any auth connection's is. Either notice holds the object's last reference: the waiting stop
// returns only once it is gone.
TEST_F(AuthTest, AConnectionGivenUpWhileItsConnectStartsEndsWhenTheConnectReports) {
    PendingConnectPort silent;
    ASSERT_TRUE(silent.Ready());
    for (const ConnectAnswer& answer : ConnectAnswers(fPeer, silent)) {
        SCOPED_TRACE(answer.fName);
        const size_t accepted = fPeer.AcceptedCount();
        GiveUpWhileTheConnectStarts(
            answer, [&](uint16_t port) { Connect("127.0.0.1:" + std::to_string(port)); },
            [] { NetCliAuthDisconnect(); });
        // An ASSERT inside the helper returns from the helper alone, so the test has to look for
        // the failure itself before it goes on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(PumpUntil([&] { return fErrors.Count(kNetErrConnectFailed) == 1; }, 1s));
        Stop();
        // Just the answer with an acceptor adds a connection to the peer's count. In the other
        // cases it stays as it was.
        EXPECT_EQ(fPeer.AcceptedCount(), accepted + (answer.fAcceptor ? 1 : 0));
        {
            std::lock_guard lock(fErrors.mutex);
            // The whole list is checked here, not one error code, so an extra report of another
            // kind or protocol would fail as well.
            EXPECT_EQ(fErrors.list.size(), 1u);
            fErrors.list.clear();
        }
        Start(true);
    }
}

TEST_F(AuthTest, AnEmptyAddressListDoesNothing) {
    NetCliAuthStartConnect(nullptr, 0);
    PumpFor(100ms);
    EXPECT_EQ(fPeer.AcceptedCount(), 0u);
    std::lock_guard lock(fErrors.mutex);
    EXPECT_TRUE(fErrors.list.empty());
}

TEST_F(AuthTest, RefusedConnectWithReconnectionOffReportsAtOnce) {
    // With reconnection on, the client would go on trying the refused port. The next Start
    // switches it on again.
    NetCliAuthAutoReconnectEnable(false);
    Connect("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
    ASSERT_TRUE(PumpUntil([&] { return fErrors.Count(kNetErrConnectFailed) == 1; }, 1s));
}

TEST_F(AuthTest, KickedOffReportsItsReasonAndDoesNotReconnect) {
    ASSERT_TRUE(ConnectAndWait());
    fPeer.SendKickedOff(fPeer.ReadyConnections().at(0), ::kNetErrLoggedInElsewhere);
    ASSERT_TRUE(PumpUntil([&] { return fErrors.Count(kNetErrDisconnected) == 1; }));
    // Being kicked off gives two reports: the server's reason and the disconnect. The pump of 300
    // ms is twice the reconnect delay, so a reconnect would show up as a second accepted
    // connection.
    EXPECT_EQ(fErrors.Count(::kNetErrLoggedInElsewhere), 1u);
    EXPECT_FALSE(NetCliAuthQueryConnected());
    PumpFor(300ms);
    EXPECT_EQ(fPeer.AcceptedCount(), 1u);
}

TEST_F(AuthTest, NewBuildNoticeAndConnectedCallbackReachTheirHandlers) {
    int connected = 0, newBuild = 0;
    NetCliAuthSetConnectCallback([&] { ++connected; });
    NetCliAuthSetNotifyNewBuildHandler([&] { ++newBuild; });
    ASSERT_TRUE(ConnectAndWait());
    fPeer.SendNotifyNewBuild(fPeer.ReadyConnections().at(0));
    ASSERT_TRUE(PumpUntil([&] { return newBuild == 1; }));
    EXPECT_EQ(connected, 1);
}

TEST_F(AuthTest, DebuggerReportOncePerConnectionAndOnlyWithCause) {
    ASSERT_TRUE(ConnectAndWait());
    gDebugger = false;
    // Without a debugger even repeated calls send nothing. With one, the next 50 calls send a
    // single message, so the calls without cause have not used up the connection's one report.
    for (int i = 0; i < 50; ++i)
        NetCliAuthLogClientDebuggerConnect();
    PumpFor(50ms);
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_LogClientDebuggerConnect).empty());
    gDebugger = true;
    for (int i = 0; i < 50; ++i)
        NetCliAuthLogClientDebuggerConnect();
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_LogClientDebuggerConnect));
    PumpFor(50ms);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_LogClientDebuggerConnect).size(), 1u);
    // The peer takes it and goes on serving the connection.
    fPeer.AddAccount("p", "pw");
    EXPECT_EQ(Login("p", "pw").result, kNetSuccess);
    gDebugger = false;
}

class UnkeyedAuthTest : public AuthTest {
protected:
    void SetUp() override { Start(false); }
};

TEST_F(UnkeyedAuthTest, CredentialsNeverTravelInTheClear) {
    fPeer.AddAccount("player@example.com", "pw");
    ASSERT_TRUE(ConnectAndWait());
    EXPECT_EQ(Login("player@example.com", "pw").result, kNetErrServiceForbidden);
    ENetError result = kNetPending;
    NetCliAuthAccountChangePasswordRequest("player@example.com", "new",
                                           [&](ENetError r) { result = r; });
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_EQ(result, kNetErrServiceForbidden);
    // Leaves time for a request that was sent in spite of the error to reach the peer's records.
    PumpFor(50ms);
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_AcctLoginRequest).empty());
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_AcctChangePasswordRequest).empty());
}

// The client's tables against the peer's codec, message by message.
TEST(AuthMsgTables, MatchThePeersCodec) {
    // Compares one message field by field. For integers a count of 0 and a count of 1 both mean a
    // single value, so both become 1 first; other types must match as they stand. The loop stops
    // at the shorter list, so a different number of fields is reported and not read past the end.
    auto same = [](const NetMsg& mine, const MsgDesc& theirs) {
        EXPECT_EQ(mine.count, theirs.fields.size()) << mine.name;
        for (uint32_t i = 0; i < mine.count && i < theirs.fields.size(); ++i) {
            const NetMsgField& a = mine.fields[i];
            const Field& b = theirs.fields[i];
            const uint32_t countA = a.type == kNetMsgFieldInteger ? std::max(a.count, 1u) : a.count;
            const uint32_t countB = b.type == kFieldInteger ? std::max(b.count, 1u) : b.count;
            EXPECT_TRUE(a.type == b.type && countA == countB && a.size == b.size)
                << mine.name << " field " << i;
        }
    };
    // The loops below walk the client's tables, so a message that just the peer knows would be
    // noticed through these sizes alone.
    EXPECT_EQ(AuthCli2Srv().Size(), kAuthSendMessageCount);
    EXPECT_EQ(AuthSrv2Cli().Size(), kAuthRecvMessageCount);
    for (const NetMsg* msg : kAuthSendMsgs) {
        const MsgDesc* theirs = AuthCli2Srv().Find(static_cast<uint16_t>(msg->messageId));
        ASSERT_NE(theirs, nullptr) << msg->name;
        if (msg->messageId != kCli2Auth_LogClientDebuggerConnect) {
            EXPECT_EQ(theirs->name, msg->name);
        }
        same(*msg, *theirs);
    }
    for (const NetMsg* msg : kAuthRecvMsgs) {
        const MsgDesc* theirs = AuthSrv2Cli().Find(static_cast<uint16_t>(msg->messageId));
        ASSERT_NE(theirs, nullptr) << msg->name;
        EXPECT_EQ(theirs->name, msg->name);
        same(*msg, *theirs);
    }
    // The bare debugger report is its id alone.
    std::vector<uint8_t> bytes;
    // The encoder takes the values as words with the message id first. Id 45 becomes two bytes,
    // low byte first.
    const uintptr_t report[] = {kCli2Auth_LogClientDebuggerConnect};
    NetMsgEncode(*AuthSendMsg(kCli2Auth_LogClientDebuggerConnect), report, 1, &bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{45, 0}));
    EXPECT_EQ(AuthRecvMsg(kAuth2Cli_PublicAgeList)->fields[2].count * kNetAgeInfoBytes, 1261568u);
}

} // namespace
} // namespace test
