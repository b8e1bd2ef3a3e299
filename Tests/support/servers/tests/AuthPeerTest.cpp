/*
 * Drives an AuthPeer through client connections and checks its replies field by field, with fields
 * counted from 0. The fixture sets up two accounts and a key, then registers one client.
 * Registration yields the server challenge that an e-mail log-in must hash in, so it has to come
 * before such a log-in. Login gathers replies up to the log-in reply, while Ask sends one request
 * and waits for one reply id.
 */
#include "support/servers/AuthPeer.h"
#include "ChannelTestClient.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"

#include "vnEncryption/voChecksum.h"
#include "vnEncryption/voSha0.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace test {
namespace {

using namespace std::string_literals;

// Gives the 20 hash bytes in storage order, as a string that can be sent as a field or appended to
// further hash input.
std::string HashBytes(const std::array<uint8_t, 20>& hash) {
    return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// The challenge hash of the e-mail form, computed here from its recipe:
// SHA-0 over the two challenges (little-endian) and the account hash.
std::string ChallengeHash(uint32_t clientChallenge, uint32_t serverChallenge,
                          const std::array<uint8_t, 20>& accountHash) {
    // The input is 4 + 4 + 20 = 28 bytes. The client's challenge comes before the server's, and
    // swapping them gives a different digest.
    std::string input;
    PutU32(input, clientChallenge);
    PutU32(input, serverChallenge);
    input += HashBytes(accountHash);
    voSha0 sha;
    sha.AddTo(input.size(), reinterpret_cast<const uint8_t*>(input.data()));
    uint8_t digest[20];
    sha.Finish(digest);
    return std::string(reinterpret_cast<const char*>(digest), 20);
}

class AuthPeerTest : public ::testing::Test {
protected:
    // The e-mail account has two players, ids 11 and 12, and the plain account has none, so the
    // two differ in how many messages precede the log-in reply.
    void SetUp() override {
        peer.AddAccount("mira@example.org", "secret",
                        {{11, "Mira", "female", 1}, {12, "Oren", "male", 0}});
        peer.AddAccount("plainname", "hunter2");
        peer.SetEncryptionKey({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10});
        Register(client, &serverChallenge);
    }

    // Connects a client and registers it: its server challenge in
    // challenge.
    void Register(ChannelTestClient& on, uint32_t* challenge) {
        // The order is fixed: the connect packet, the handshake, then the register request with
        // 918, the build id the connect packet carries too. ASSERT macros need a void function,
        // which is why the challenge leaves through a pointer.
        ASSERT_TRUE(on.Open(peer.Port(), MakeAuthConnect(TestProductId(), {})));
        ASSERT_TRUE(on.HandshakeClear());
        on.Send(kCli2Auth_ClientRegisterRequest, {918u});
        auto reply = on.Receive();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->id, kAuth2Cli_ClientRegisterReply);
        *challenge = reply->U32(0);
    }

    // Logs in and gives the replies up to the log-in reply.
    std::vector<ChannelMsg> Login(const std::string& name, const std::string& hashSent,
                                  uint32_t clientChallenge = 0) {
        return LoginOn(client, name, hashSent, clientChallenge);
    }
    std::vector<ChannelMsg> LoginOn(ChannelTestClient& on, const std::string& name,
                                    const std::string& hashSent, uint32_t clientChallenge = 0) {
        // 77 is the transaction number that comes back in the replies. The name is widened char by
        // char, which is right for ASCII names only.
        on.Send(kCli2Auth_AcctLoginRequest,
                {77u, clientChallenge, std::u16string(name.begin(), name.end()), hashSent, u""s,
                 u"linux"s});
        std::vector<ChannelMsg> out;
        // Player messages come before the log-in reply, so the loop collects until that reply. If
        // Receive gives nothing, the list ends early and may be empty.
        while (auto msg = on.Receive()) {
            out.push_back(*msg);
            if (msg->id == kAuth2Cli_AcctLoginReply)
                break;
        }
        return out;
    }

    // Logs the fixture's client in for tests that need a session. The client challenge 5 has to be
    // the same in the hash and in the request, since the peer can only repeat the hash from the
    // value it was sent.
    void LoginMira() {
        const auto hash = AuthAccountHash("mira@example.org", "secret");
        const auto replies = Login("mira@example.org", ChallengeHash(5, serverChallenge, hash), 5);
        ASSERT_FALSE(replies.empty());
        ASSERT_EQ(replies.back().U32(1), kNetSuccess);
    }

    // Sends on the fixture's client and waits for the given reply id. A missing reply marks the
    // test as failed but does not stop it: the caller gets a default message and its own checks
    // still run.
    ChannelMsg Ask(uint16_t id, FieldValues values, uint16_t replyId) {
        client.Send(id, std::move(values));
        auto reply = client.ReceiveId(replyId);
        EXPECT_TRUE(reply) << "no reply " << replyId;
        return reply ? *reply : ChannelMsg{};
    }

    // Members are destroyed in reverse order, so the client goes first and the peer outlives the
    // connection made to it.
    AuthPeer peer;
    ChannelTestClient client{AuthCli2Srv(), AuthSrv2Cli()};
    uint32_t serverChallenge = 0;
};

// The cases fix which names take the e-mail form. A domain without a dot does not count as an
// e-mail address, and one domain is treated as plain whatever its letter case, ending or
// subdomain.
TEST(AuthHashForms, FollowTheFormOfTheAccountName) {
    struct Case {
        const char* name;
        bool email;
    };
    const Case cases[] = {
        {"mira@example.org", true},       {"a@b.c.d", true},    {"mira@kovalin.com", false},
        {"mira@mail.KoVaLin.net", false}, {"plainname", false}, {"x@localhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthUsesEmailForm(c.name), c.email) << c.name;

    // The plain form: SHA-1 of the password with each word's bytes reversed.
    const auto plain = AuthAccountHash("plainname", "abc");
    voChecksum sha1(voChecksum::kSHA1, 3, reinterpret_cast<const uint8_t*>("abc"));
    // The index mirrors each group of four bytes: i = 0, 1, 2, 3 read bytes 3, 2, 1, 0, and i = 4
    // reads byte 7.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(plain[i], sha1.GetValue()[(i / 4) * 4 + 3 - i % 4]);
}

// Three messages are expected: one for each of the two players, then the log-in reply. The client
// challenge 99 is both hashed and sent.
TEST_F(AuthPeerTest, LogsInAnEmailAccountWithPlayersAndTheKey) {
    const auto hash = AuthAccountHash("mira@example.org", "secret");
    const auto replies = Login("mira@example.org", ChallengeHash(99, serverChallenge, hash), 99);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].id, kAuth2Cli_AcctPlayerInfo);
    EXPECT_EQ(replies[0].U32(0), 77u);
    EXPECT_EQ(replies[0].U32(1), 11u);
    EXPECT_EQ(replies[0].Text(2), u"Mira");
    EXPECT_EQ(replies[0].Text(3), u"female");
    EXPECT_EQ(replies[1].U32(4), 0u); // a visitor
    const ChannelMsg& reply = replies[2];
    EXPECT_EQ(reply.U32(1), kNetSuccess);
    // The key's words come back in the order SetEncryptionKey was given them.
    EXPECT_EQ(reply.Ints(5),
              (std::vector<uint32_t>{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}));
    const auto account = peer.Account("mira@example.org");
    ASSERT_TRUE(account);
    // Field 2 carries the 16 bytes of the account's id, compared here with the id the peer itself
    // keeps.
    EXPECT_EQ(reply.Bytes(2), std::string(reinterpret_cast<const char*>(account->id.data()), 16));
}

// The plain form leaves both challenges out, so the account hash is sent unchanged. The account
// has no players, which makes the log-in reply the only message.
TEST_F(AuthPeerTest, LogsInAPlainAccountWithItsHashAsIs) {
    const auto replies = Login("plainname", HashBytes(AuthAccountHash("plainname", "hunter2")));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].U32(1), kNetSuccess);
}

// A refusal is a single reply with no player messages before it. The cases share one connection,
// so a refused log-in must also leave it usable for the next.
TEST_F(AuthPeerTest, RefusesAWrongHashAndAnUnknownName) {
    struct Case {
        const char* what;
        std::string name;
        std::string hash;
        uint32_t result;
    };
    const auto mira = AuthAccountHash("mira@example.org", "secret");
    const Case cases[] = {
        {"another password", "mira@example.org",
         ChallengeHash(1, serverChallenge, AuthAccountHash("mira@example.org", "guess")),
         kNetErrAuthenticationFailed},
        {"the account hash without the challenge", "mira@example.org", HashBytes(mira),
         kNetErrAuthenticationFailed},
        {"an e-mail hash for a plain account", "plainname",
         HashBytes(AuthAccountHash("plainname@example.org", "hunter2")),
         kNetErrAuthenticationFailed},
        {"an unknown name", "nobody@example.org", HashBytes(mira), kNetErrAccountNotFound},
    };
    // The client challenge sent is 1, the same value hashed into the first case, so that case
    // fails because of its password and not because of a mismatched challenge.
    for (const Case& c : cases) {
        const auto replies = Login(c.name, c.hash, 1);
        ASSERT_EQ(replies.size(), 1u) << c.what;
        EXPECT_EQ(replies[0].U32(1), c.result) << c.what;
    }
}

// An account is on once: a log-in of an account that another connection
// has logged in is refused with its own result, and the first session goes
// on as it was; once the first connection closes, the account logs in again.
TEST_F(AuthPeerTest, RefusesASecondLogInOfAnAccountThatIsOn) {
    struct Case {
        const char* name;
        const char* password;
        bool email;
        uint32_t player; // one of its players, 0 for none
    };
    const Case cases[] = {
        {"mira@example.org", "secret", true, 11},
        {"plainname", "hunter2", false, 0},
    };
    for (const Case& c : cases) {
        const auto hash = AuthAccountHash(c.name, c.password);
        // Each connection has a server challenge of its own, so the e-mail hash must be made anew
        // for each; the plain hash ignores the challenge.
        const auto hashFor = [&](uint32_t challenge) {
            return c.email ? ChallengeHash(3, challenge, hash) : HashBytes(hash);
        };
        // Held by pointer so that reset() can close this connection in the middle of the test
        // while the second one stays open.
        auto first = std::make_unique<ChannelTestClient>(AuthCli2Srv(), AuthSrv2Cli());
        uint32_t firstChallenge = 0;
        Register(*first, &firstChallenge);
        ASSERT_EQ(LoginOn(*first, c.name, hashFor(firstChallenge), 3).back().U32(1), kNetSuccess)
            << c.name;

        // The same account from another connection: one reply, no players.
        uint32_t challenge = 0;
        ChannelTestClient second(AuthCli2Srv(), AuthSrv2Cli());
        Register(second, &challenge);
        const auto refused = LoginOn(second, c.name, hashFor(challenge), 3);
        ASSERT_EQ(refused.size(), 1u) << c.name;
        EXPECT_EQ(refused[0].U32(1), kNetErrLoggedInElsewhere) << c.name;
        // Choosing a player shows that the refused log-in left no session behind. The answer is an
        // authentication failure even for the plain account, whose player here is 0.
        second.Send(kCli2Auth_AcctSetPlayerRequest, {4u, c.player});
        auto notIn = second.ReceiveId(kAuth2Cli_AcctSetPlayerReply);
        ASSERT_TRUE(notIn) << c.name;
        EXPECT_EQ(notIn->U32(1), kNetErrAuthenticationFailed) << c.name << ": not logged in";

        // The first session is the account's still.
        if (c.player) {
            first->Send(kCli2Auth_AcctSetPlayerRequest, {5u, c.player});
            auto chosen = first->ReceiveId(kAuth2Cli_AcctSetPlayerReply);
            ASSERT_TRUE(chosen) << c.name;
            EXPECT_EQ(chosen->U32(1), kNetSuccess) << c.name;
        }
        // A log-in again on its own connection is no second session.
        EXPECT_EQ(LoginOn(*first, c.name, hashFor(firstChallenge), 3).back().U32(1), kNetSuccess)
            << c.name;

        // Off once its connection closes.
        first.reset();
        bool loggedIn = false;
        // The peer notices the close on its server thread, some time after reset() returns, so the
        // first tries may still be refused. Retrying on the same connection works because a
        // refusal leaves its challenge valid; after ten seconds the test gives up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!loggedIn && std::chrono::steady_clock::now() < deadline)
            loggedIn = LoginOn(second, c.name, hashFor(challenge), 3).back().U32(1) == kNetSuccess;
        EXPECT_TRUE(loggedIn) << c.name << ": on again after the first connection closed";
    }
}

TEST_F(AuthPeerTest, SetsCreatesAndDeletesPlayersOfTheAccountLoggedIn) {
    // Without a log-in even an existing player id is refused, and with a different result than the
    // unknown id 99 gets after the log-in.
    EXPECT_EQ(Ask(kCli2Auth_AcctSetPlayerRequest, {1u, 11u}, kAuth2Cli_AcctSetPlayerReply).U32(1),
              kNetErrAuthenticationFailed);
    LoginMira();
    EXPECT_EQ(Ask(kCli2Auth_AcctSetPlayerRequest, {1u, 99u}, kAuth2Cli_AcctSetPlayerReply).U32(1),
              kNetErrPlayerNotFound);
    EXPECT_EQ(Ask(kCli2Auth_AcctSetPlayerRequest, {2u, 12u}, kAuth2Cli_AcctSetPlayerReply).U32(1),
              kNetSuccess);
    // The fixture opens a single connection, so the first ready one is this client's.
    EXPECT_EQ(peer.ActivePlayer(peer.ReadyConnections()[0]), 12u);

    const auto created = Ask(kCli2Auth_PlayerCreateRequest, {3u, u"Tamsin"s, u"female"s, u""s},
                             kAuth2Cli_PlayerCreateReply);
    EXPECT_EQ(created.U32(1), kNetSuccess);
    EXPECT_NE(created.U32(2), 0u);
    EXPECT_EQ(created.Text(4), u"Tamsin");
    // Player names clash without regard to case: "tamsin" is refused once "Tamsin" exists.
    EXPECT_EQ(Ask(kCli2Auth_PlayerCreateRequest, {4u, u"tamsin"s, u"female"s, u""s},
                  kAuth2Cli_PlayerCreateReply)
                  .U32(1),
              kNetErrPlayerAlreadyExists);
    // Three more names, a, b and c, fill the account: Mira, Oren, Tamsin and these make 6, as the
    // refused "tamsin" added nothing. The next create must then hit the limit.
    for (char c = 'a'; c < 'd'; ++c)
        Ask(kCli2Auth_PlayerCreateRequest, {5u, std::u16string(1, c), u"male"s, u""s},
            kAuth2Cli_PlayerCreateReply);
    EXPECT_EQ(peer.Account("mira@example.org")->players.size(), 6u);
    EXPECT_EQ(Ask(kCli2Auth_PlayerCreateRequest, {6u, u"Seventh"s, u"male"s, u""s},
                  kAuth2Cli_PlayerCreateReply)
                  .U32(1),
              kNetErrMaxPlayersOnAcct);

    EXPECT_EQ(Ask(kCli2Auth_PlayerDeleteRequest, {7u, created.U32(2)}, kAuth2Cli_PlayerDeleteReply)
                  .U32(1),
              kNetSuccess);
    // The same id a second time is no longer found, so only one player goes and 6 becomes 5.
    EXPECT_EQ(Ask(kCli2Auth_PlayerDeleteRequest, {8u, created.U32(2)}, kAuth2Cli_PlayerDeleteReply)
                  .U32(1),
              kNetErrPlayerNotFound);
    EXPECT_EQ(peer.Account("mira@example.org")->players.size(), 5u);
}

// The request carries the account hash of the new password, not the password itself. A log-in with
// that same hash then shows that the peer stored it as sent.
TEST_F(AuthPeerTest, APasswordChangeTakesTheHashTheAccountLogsInWith) {
    const auto newHash = AuthAccountHash("plainname", "changed");
    EXPECT_EQ(Ask(kCli2Auth_AcctChangePasswordRequest, {1u, u"plainname"s, HashBytes(newHash)},
                  kAuth2Cli_AcctChangePasswordReply)
                  .U32(1),
              kNetSuccess);
    EXPECT_EQ(Login("plainname", HashBytes(newHash)).back().U32(1), kNetSuccess);
    EXPECT_EQ(Ask(kCli2Auth_AcctChangePasswordRequest, {2u, u"ghost"s, HashBytes(newHash)},
                  kAuth2Cli_AcctChangePasswordReply)
                  .U32(1),
              kNetErrAccountNotFound);
}

TEST_F(AuthPeerTest, ListsFilesAndServesThemInAcknowledgedChunks) {
    std::string file(3000, '\0');
    // The pattern repeats every 256 bytes, and 1460 is no multiple of 256, so chunks that were
    // swapped or repeated would not compare equal to the file.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 7);
    peer.AddFile("Python", "Python/game.pak", file);
    peer.AddFile("Python", "Python/empty.pak", "");
    peer.AddFile("SDL", "SDL/avatar.sdl", "x");

    // Directory and extension match in any letter case: "python" and "PAK" find both .pak files,
    // listed in the order they were added. The .sdl file stays out.
    const auto list =
        Ask(kCli2Auth_FileListRequest, {1u, u"python"s, u"PAK"s}, kAuth2Cli_FileListReply);
    EXPECT_EQ(list.Bytes(3),
              AuthFileListData({{u"Python/game.pak", 3000}, {u"Python/empty.pak", 0}}));
    const auto none =
        Ask(kCli2Auth_FileListRequest, {2u, u"Python"s, u"sdl"s}, kAuth2Cli_FileListReply);
    // No match is still answered with a list: two zero units, the form AuthFileListData gives for
    // no files.
    EXPECT_EQ(none.U32(2), 2u);

    client.Send(kCli2Auth_FileDownloadRequest, {3u, u"Python/game.pak"s});
    std::string got;
    // 3000 bytes go out as 1460 + 1460 + 80, and each chunk states the whole file's size and its
    // own offset.
    const uint32_t offsets[] = {0, 1460, 2920};
    for (uint32_t offset : offsets) {
        auto chunk = client.ReceiveId(kAuth2Cli_FileDownloadChunk);
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->U32(1), kNetSuccess);
        EXPECT_EQ(chunk->U32(2), 3000u);
        EXPECT_EQ(chunk->U32(3), offset);
        EXPECT_LE(chunk->U32(4), AuthPeer::kMaxChunkBytes);
        got += chunk->Bytes(5);
        // Each chunk is acknowledged under the download's transaction number, 3, before the next
        // one is awaited.
        client.Send(kCli2Auth_FileDownloadChunkAck, {3u});
    }
    EXPECT_EQ(got, file);
    // Nothing follows the last acknowledgement.
    EXPECT_FALSE(client.Receive(std::chrono::milliseconds(100)));

    // An empty file still gets one chunk, with both sizes 0, so the client learns that the
    // download is complete. That chunk is left unacknowledged here, and the next request is
    // answered all the same.
    client.Send(kCli2Auth_FileDownloadRequest, {4u, u"Python/empty.pak"s});
    auto empty = client.ReceiveId(kAuth2Cli_FileDownloadChunk);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->U32(2), 0u);
    EXPECT_EQ(empty->U32(4), 0u);
    client.Send(kCli2Auth_FileDownloadRequest, {5u, u"Python/missing.pak"s});
    EXPECT_EQ(client.ReceiveId(kAuth2Cli_FileDownloadChunk)->U32(1), kNetErrFileNotFound);
}

TEST_F(AuthPeerTest, AnswersAgesPublicAgesScoresAndInvites) {
    peer.AddAge("Neighborhood", 5, 500);
    // The instance id is 16 arbitrary bytes, which the reply has to give back unchanged.
    const std::string instance(16, '\x42');
    const auto age =
        Ask(kCli2Auth_AgeRequest, {1u, u"Neighborhood"s, instance}, kAuth2Cli_AgeReply);
    EXPECT_EQ(age.U32(1), kNetSuccess);
    EXPECT_EQ(age.U32(2), 5u);
    EXPECT_EQ(age.Bytes(3), instance);
    EXPECT_EQ(age.U32(4), 500u);
    // The loopback address as a number, with its first part in the highest byte.
    EXPECT_EQ(age.U32(5), 0x7F000001u);
    EXPECT_EQ(Ask(kCli2Auth_AgeRequest, {2u, u"Nowhere"s, instance}, kAuth2Cli_AgeReply).U32(1),
              kNetErrAgeNotFound);

    AuthPublicAge hood;
    hood.fileName = "Neighborhood";
    hood.instanceName = "Hood";
    hood.population = 3;
    peer.AddPublicAge(hood);
    const auto ages =
        Ask(kCli2Auth_GetPublicAgeList, {3u, u"Neighborhood"s}, kAuth2Cli_PublicAgeList);
    EXPECT_EQ(ages.U32(2), 1u);
    // One age takes one fixed record of 2464 bytes. Its file name starts at byte 16, where 12
    // characters fill 24 bytes, and its population is the word at byte 2456.
    ASSERT_EQ(ages.Bytes(3).size(), 2464u);
    EXPECT_EQ(GetUtf16(ages.Bytes(3).substr(16, 24)), u"Neighborhood");
    EXPECT_EQ(GetInt(ages.Bytes(3).data() + 2456, 4), 3u);

    const auto created =
        Ask(kCli2Auth_ScoreCreate, {4u, 11u, u"Race"s, 1u, 10u}, kAuth2Cli_ScoreCreateReply);
    const uint32_t id = created.U32(2);
    // The score was created with 10 points; adding 5 gives the 15 that the record must show.
    Ask(kCli2Auth_ScoreAddPoints, {5u, id, 5u}, kAuth2Cli_ScoreAddPointsReply);
    const auto scores =
        Ask(kCli2Auth_ScoreGetScores, {6u, 11u, u"Race"s}, kAuth2Cli_ScoreGetScoresReply);
    EXPECT_EQ(scores.U32(2), 1u);
    const std::string record = scores.Bytes(4);
    // A score record is 24 fixed bytes followed by its name: "Race" with its zero is 5 units, or
    // 10 bytes.
    ASSERT_EQ(record.size(), 24u + 10);
    EXPECT_EQ(GetInt(record.data() + 16, 4), 15u);
    EXPECT_EQ(GetInt(record.data() + 20, 4), 10u); // "Race" and its zero unit
    EXPECT_EQ(
        Ask(kCli2Auth_ScoreTransferPoints, {7u, id, 999u, 1u}, kAuth2Cli_ScoreTransferPointsReply)
            .U32(1),
        kNetErrScoreNoDataFound);

    // 44 is passed through as it is: the peer answers an invite with whatever result was set.
    peer.SetFriendInviteResult(44);
    EXPECT_EQ(Ask(kCli2Auth_SendFriendInviteRequest,
                  {8u, std::string(16, '\0'), u"a@b.c"s, u"Friend"s},
                  kAuth2Cli_SendFriendInviteReply)
                  .U32(1),
              44u);
}

// Reports get no answer at all. A vault request without a handler is recorded but not answered
// either, until SetHandler supplies the reply.
TEST_F(AuthPeerTest, TakesReportsWithoutReplyAndRoutesVaultRequestsToHandlers) {
    client.Send(kCli2Auth_SetAgePublic, {9u, 1u});
    client.Send(kCli2Auth_LogPythonTraceback, {u"Traceback"s});
    client.Send(kCli2Auth_DebuggerReport, {});
    client.Send(kCli2Auth_VaultNodeFetch, {3u, 42u});
    // The vault request was sent last on the one connection, so once it has arrived the three
    // reports before it have arrived too. Only then does the short wait for silence mean anything.
    ASSERT_TRUE(peer.WaitForMessage(kCli2Auth_VaultNodeFetch));
    EXPECT_FALSE(client.Receive(std::chrono::milliseconds(100)));
    // The report has no fields, so its record is the message id alone: 45, or 0x2D, in two
    // little-endian bytes.
    EXPECT_EQ(peer.Messages(kCli2Auth_DebuggerReport)[0].msg.record, "\x2D\x00"s);

    peer.SetHandler(
        kCli2Auth_VaultNodeFetch, [&](LoopbackServer::ConnId conn, const ChannelMsg& msg) {
            // The handler repeats the request's transaction number from field 0, so 4 must come
            // back. The 8 before the last field is that field's byte count.
            peer.SendMessage(conn, kAuth2Cli_VaultNodeFetched,
                             {msg.U32(0), uint32_t(kNetSuccess), 8u, std::string(8, '\0')});
        });
    const auto fetched = Ask(kCli2Auth_VaultNodeFetch, {4u, 42u}, kAuth2Cli_VaultNodeFetched);
    EXPECT_EQ(fetched.U32(0), 4u);
    EXPECT_EQ(fetched.U32(2), 8u);
}

// The notices answer no request: the test has the peer send them in one run, and the client must
// receive them in the same order.
TEST_F(AuthPeerTest, SendsTheConnectionNoticesOnDemand) {
    const auto conn = peer.ReadyConnections().at(0);
    Uuid token;
    token.fill(0x33);
    peer.SendServerAddr(conn, 0x7F000001, token);
    peer.SendServerCaps(conn, {0x7A});
    peer.SendNotifyNewBuild(conn);
    peer.SendVaultNodeChanged(conn, 5, token);
    peer.SendVaultNodeDeleted(conn, 6);
    peer.SendVaultNodeAdded(conn, 1, 2, 3);
    peer.SendVaultNodeRemoved(conn, 1, 2);
    peer.SendKickedOff(conn, 39);
    const uint16_t expected[] = {kAuth2Cli_ServerAddr,       kAuth2Cli_ServerCaps,
                                 kAuth2Cli_NotifyNewBuild,   kAuth2Cli_VaultNodeChanged,
                                 kAuth2Cli_VaultNodeDeleted, kAuth2Cli_VaultNodeAdded,
                                 kAuth2Cli_VaultNodeRemoved, kAuth2Cli_KickedOff};
    // Kept so that single fields can be checked by position once the order of the ids is
    // confirmed.
    std::vector<ChannelMsg> got;
    for (size_t i = 0; i < std::size(expected); ++i) {
        auto msg = client.Receive();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->id, expected[i]);
        got.push_back(*msg);
    }
    EXPECT_EQ(got[0].U32(0), 0x7F000001u);
    // Two little-endian words: 1, then the 0x7A that was given.
    EXPECT_EQ(got[1].Bytes(1), "\x01\x00\x00\x00\x7A\x00\x00\x00"s);
    // Index 5 is the added-node notice, sent with 1, 2 and 3, so its field 2 is the last of these.
    // Index 7 is the kick, whose reason 39 passes through.
    EXPECT_EQ(got[5].U32(2), 3u);
    EXPECT_EQ(got[7].U32(0), 39u);
}

} // namespace
} // namespace test
