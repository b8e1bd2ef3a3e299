#include "voNetGameLib/voNetCliAuth.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"
#include "NetClientFixture.h"
#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnAsyncCore/voAsyncSocket.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::u16string Name(const NetCliAuthFileInfo& info) {
    return std::u16string(info.filename);
}

std::string Contents(crRAMStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetEOF());
}

class AuthFilesTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliAuthInstall();
        NetCliAuthAutoReconnectEnable(true);
        StartCore(Fast());
    }
    void TearDown() override { StopCore(); }

    void Connect() {
        const ST::string addr = Text(fPeer.Address());
        NetCliAuthStartConnect(&addr, 1);
    }
    bool ConnectAndWait() {
        const size_t accepted = fPeer.AcceptedCount();
        Connect();
        // The client counts itself connected once its socket is; the peer
        // may take the connection in a little later.
        return PumpUntil([] { return NetCliAuthQueryConnected(); }) &&
               fPeer.WaitForAccepted(accepted + 1);
    }

    struct FileList {
        bool done = false;
        ENetError result = kNetPending;
        std::vector<NetCliAuthFileInfo> files;
    };
    FileList List(const std::u16string& directory, const std::u16string& ext) {
        FileList out;
        NetCliAuthFileListRequest(directory, ext, [&](ENetError result, const auto& files) {
            out.done = true;
            out.result = result;
            out.files = files;
        });
        EXPECT_TRUE(PumpUntil([&] { return out.done; }));
        return out;
    }
    ENetError Download(const std::string& name, crStream* writer) {
        ENetError out = kNetPending;
        NetCliAuthFileRequest(Text(name), writer, [&](ENetError result) { out = result; });
        EXPECT_TRUE(PumpUntil([&] { return out != kNetPending; }));
        return out;
    }
    template <class Request>
    ENetError Result(Request request) {
        ENetError out = kNetPending;
        request([&](ENetError result) { out = result; });
        EXPECT_TRUE(PumpUntil([&] { return out != kNetPending; }));
        return out;
    }
    struct Scores {
        ENetError result = kNetPending;
        std::vector<NetGameScore> list;
    };
    auto Into(Scores* out) {
        return [out](ENetError result, const std::vector<NetGameScore>& list) {
            out->result = result;
            out->list = list;
        };
    }
    void Wait(const Scores& scores) {
        EXPECT_TRUE(PumpUntil([&] { return scores.result != kNetPending; }));
    }
    // Answers the next request of that id with one message the test makes
    // from its transaction id.
    void Answer(uint16_t requestId, uint16_t replyId,
                std::function<FieldValues(uint32_t transId)> values) {
        fPeer.SetHandler(
            requestId, [this, replyId, values](LoopbackServer::ConnId conn, const ChannelMsg& msg) {
                fPeer.SendMessage(conn, replyId, values(msg.U32(0)));
            });
    }

    AuthPeer fPeer;
};

TEST_F(AuthFilesTest, FileListsEmptyOrWithSizesAndNamesCut) {
    fPeer.AddFile("Python", "game.pak", std::string(65536, 'g'));
    fPeer.AddFile("Python", "small.pak", "s");
    fPeer.AddFile("SDL", "avatar.sdl", "a");
    ASSERT_TRUE(ConnectAndWait());
    const FileList packs = List(u"Python", u"pak");
    EXPECT_EQ(packs.result, kNetSuccess);
    ASSERT_EQ(packs.files.size(), 2u);
    EXPECT_EQ(Name(packs.files[0]), u"game.pak");
    EXPECT_EQ(packs.files[0].filesize, 65536u); // the units 1 and 0
    EXPECT_EQ(Name(packs.files[1]), u"small.pak");
    EXPECT_EQ(packs.files[1].filesize, 1u);

    const FileList none = List(u"Python", u"sdl"); // two units
    EXPECT_EQ(none.result, kNetSuccess);
    EXPECT_TRUE(none.files.empty());

    List(std::u16string(300, u'd'), std::u16string(300, u'e'));
    const auto asked = fPeer.Messages(kCli2Auth_FileListRequest).back().msg;
    EXPECT_EQ(asked.Text(1), std::u16string(259, u'd'));
    EXPECT_EQ(asked.Text(2), std::u16string(255, u'e'));
}

TEST_F(AuthFilesTest, AFileListThatDoesNotParseFailsAndDropsTheConnection) {
    std::string unterminated = AuthFileListData({{std::u16string(260, u'n'), 1}});
    const std::string good = AuthFileListData({{u"a.pak", 5}, {u"b.pak", 6}});
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"a 260-unit name", unterminated},
        {"an entry cut short", good.substr(0, 12)},
        {"a missing closing zero", good.substr(0, good.size() - 2)},
        {"a size without its zero", good.substr(0, 14) + std::string(6, '\x01')},
    };
    ASSERT_TRUE(ConnectAndWait());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
        const size_t accepted = fPeer.AcceptedCount();
        const size_t refusals = RefusalLines().size();
        Answer(kCli2Auth_FileListRequest, kAuth2Cli_FileListReply,
               [data = c.data](uint32_t transId) -> FieldValues {
                   return {transId, 0u, static_cast<uint32_t>(data.size() / 2), data};
               });
        const FileList list = List(u"Python", u"pak");
        EXPECT_EQ(list.result, kNetErrInternalError);
        EXPECT_TRUE(list.files.empty());
        const auto lines = RefusalLines();
        ASSERT_EQ(lines.size(), refusals + 1);
        EXPECT_NE(lines.back().find("kAuth2Cli_FileListReply"), std::string::npos);
        ASSERT_TRUE(fPeer.WaitForAccepted(accepted + 1));
    }
}

TEST_F(AuthFilesTest, DownloadsArriveInAcknowledgedChunksWrittenInOrder) {
    std::string content(3000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13);
    fPeer.AddFile("Python", "big.pak", content);
    fPeer.AddFile("Python", "empty.pak", "");
    ASSERT_TRUE(ConnectAndWait());
    crRAMStream out;
    EXPECT_EQ(Download("big.pak", &out), kNetSuccess);
    EXPECT_EQ(Contents(out), content);
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_FileDownloadChunkAck, 3));
    PumpFor(50ms);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_FileDownloadChunkAck).size(), 3u);

    crRAMStream empty;
    EXPECT_EQ(Download("empty.pak", &empty), kNetSuccess);
    EXPECT_EQ(empty.GetEOF(), 0u);
    // A refused download is not acknowledged.
    crRAMStream missing;
    EXPECT_EQ(Download("missing.pak", &missing), kNetErrFileNotFound);
    PumpFor(50ms);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_FileDownloadChunkAck).size(), 4u);
    EXPECT_EQ(missing.GetEOF(), 0u);

    // A chunk that starts beyond what arrived is refused and writes nothing.
    const size_t refusals = RefusalLines().size();
    Answer(kCli2Auth_FileDownloadRequest, kAuth2Cli_FileDownloadChunk,
           [](uint32_t transId) -> FieldValues {
               return {transId, 0u, 1000000u, 900000u, 4u, std::string("abcd")};
           });
    crRAMStream far;
    EXPECT_EQ(Download("big.pak", &far), kNetErrInternalError);
    PumpFor(50ms);
    EXPECT_EQ(far.GetEOF(), 0u);
    EXPECT_EQ(RefusalLines().size(), refusals + 1);
}

TEST_F(AuthFilesTest, AnAgeRequestWaitsForAConnectionAndGivesTheGameServer) {
    const std::string longName(70, 'a');
    fPeer.AddAge("Teledahn", 7, 99);
    fPeer.AddAge(longName.substr(0, 63), 8, 100);
    fPeer.SetGameServerHost(0x0A000102); // 10.0.1.2, the first octet highest
    voUUID instance;
    instance.fData[0] = 0x42;
    instance.fData[15] = 0x24;
    struct Reply {
        bool done = false;
        ENetError result = kNetPending;
        uint32_t mcpId = 0, vaultId = 0;
        voUUID instance;
        voNetAddress addr;
    };
    auto ask = [&](const std::string& name, Reply* out) {
        NetCliAuthAgeRequest(Text(name), instance,
                             [out](ENetError result, uint32_t mcpId, uint32_t vaultId,
                                   const voUUID& id, const voNetAddress& addr) {
                                 out->done = true;
                                 out->result = result;
                                 out->mcpId = mcpId;
                                 out->vaultId = vaultId;
                                 out->instance = id;
                                 out->addr = addr;
                             });
    };
    Reply first;
    ask("Teledahn", &first);
    PumpFor(50ms);
    EXPECT_FALSE(first.done);
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return first.done; }));
    EXPECT_EQ(first.result, kNetSuccess);
    EXPECT_EQ(first.mcpId, 7u);
    EXPECT_EQ(first.vaultId, 99u);
    EXPECT_EQ(first.instance, instance);
    EXPECT_EQ(first.addr.fHost, 0x0201000Au); // 10 in the lowest byte
    EXPECT_EQ(first.addr.fPort, 0);

    Reply cut;
    ask(longName, &cut);
    ASSERT_TRUE(PumpUntil([&] { return cut.done; }));
    EXPECT_EQ(cut.result, kNetSuccess);
    EXPECT_EQ(cut.mcpId, 8u);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_AgeRequest).back().msg.Text(1), std::u16string(63, u'a'));

    Reply unknown;
    ask("Nowhere", &unknown);
    ASSERT_TRUE(PumpUntil([&] { return unknown.done; }));
    EXPECT_EQ(unknown.result, kNetErrAgeNotFound);
}

TEST_F(AuthFilesTest, FiveHundredTwelvePublicAges) {
    for (uint32_t i = 0; i < 512; ++i) {
        AuthPublicAge age;
        age.instance[0] = static_cast<uint8_t>(i);
        age.instance[1] = static_cast<uint8_t>(i >> 8);
        age.fileName = "Neighborhood";
        age.instanceName = "Hood " + std::to_string(i);
        age.userName = "Owner";
        age.description = std::string(1023, 'd');
        age.sequence = i;
        age.language = 1;
        age.population = 10 + i;
        age.currentPopulation = i % 7;
        fPeer.AddPublicAge(age);
    }
    ASSERT_TRUE(ConnectAndWait());
    ENetError result = kNetPending;
    std::vector<NetAgeInfo> ages;
    NetCliAuthGetPublicAgeList("Neighborhood", [&](ENetError r, const auto& list) {
        result = r;
        ages = list;
    });
    ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
    EXPECT_EQ(result, kNetSuccess);
    ASSERT_EQ(ages.size(), 512u);
    const NetAgeInfo& last = ages[511];
    EXPECT_EQ(last.ageInstId.fData[0], 0xFF);
    EXPECT_EQ(last.ageInstId.fData[1], 1);
    EXPECT_EQ(last.ageFilename, "Neighborhood");
    EXPECT_EQ(last.ageInstName, "Hood 511");
    EXPECT_EQ(last.ageUserName, "Owner");
    EXPECT_EQ(last.ageDesc.size(), 1023u);
    EXPECT_EQ(last.ageSequenceNumber, 511u);
    EXPECT_EQ(last.ageLanguage, 1u);
    EXPECT_EQ(last.population, 521u);
    EXPECT_EQ(last.currentPopulation, 511u % 7);
}

TEST_F(AuthFilesTest, ScoresAreCreatedListedChangedAndDeleted) {
    ASSERT_TRUE(ConnectAndWait());
    uint32_t ids[2] = {};
    for (int i = 0; i < 2; ++i) {
        ENetError result = kNetPending;
        uint32_t created = 0;
        NetCliAuthScoreCreate(1000 + i, "Race", 2, 10 * (i + 1),
                              [&](ENetError r, uint32_t id, uint32_t time) {
                                  result = r;
                                  ids[i] = id;
                                  created = time;
                              });
        ASSERT_TRUE(PumpUntil([&] { return result != kNetPending; }));
        EXPECT_EQ(result, kNetSuccess);
        EXPECT_NE(ids[i], 0u);
        EXPECT_NE(created, 0u);
    }
    Scores mine;
    NetCliAuthScoreGetScores(1000, "Race", Into(&mine));
    Wait(mine);
    EXPECT_EQ(mine.result, kNetSuccess);
    ASSERT_EQ(mine.list.size(), 1u);
    EXPECT_EQ(mine.list[0].scoreId, ids[0]);
    EXPECT_EQ(mine.list[0].ownerId, 1000u);
    EXPECT_EQ(mine.list[0].gameName, "Race");
    EXPECT_EQ(mine.list[0].gameType, 2u);
    EXPECT_EQ(mine.list[0].value, 10);

    const uint32_t a = ids[0], b = ids[1];
    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreAddPoints(a, -3, cb); }), kNetSuccess);
    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreSetPoints(b, 50, cb); }), kNetSuccess);
    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreTransferPoints(a, b, 100, cb); }),
              kNetErrScoreNotEnoughPoints);
    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreTransferPoints(b, a, 20, cb); }), kNetSuccess);

    Scores high;
    NetCliAuthScoreGetHighScores(5, 1, "Race", Into(&high));
    Wait(high);
    EXPECT_EQ(high.result, kNetSuccess);
    ASSERT_EQ(high.list.size(), 1u);
    EXPECT_EQ(high.list[0].scoreId, b);
    EXPECT_EQ(high.list[0].value, 30);
    const auto asked = fPeer.Messages(kCli2Auth_ScoreGetHighScores).back().msg;
    EXPECT_EQ(asked.U32(1), 5u);
    EXPECT_EQ(asked.U32(2), 1u);
    EXPECT_EQ(asked.Text(3), u"Race");

    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreDelete(a, cb); }), kNetSuccess);
    EXPECT_EQ(Result([&](auto cb) { NetCliAuthScoreDelete(a, cb); }), kNetErrScoreNoDataFound);
    Scores gone;
    NetCliAuthScoreGetScores(1000, "Race", Into(&gone));
    Wait(gone);
    EXPECT_EQ(gone.result, kNetErrScoreNoDataFound);
    EXPECT_TRUE(gone.list.empty());
}

TEST_F(AuthFilesTest, ScoreListRecordsAreReadAgainstTheirBuffer) {
    auto record = [](uint32_t id, uint32_t nameBytes, const std::u16string& name) {
        std::string out;
        for (uint32_t word : {id, 2u, 3u, 4u, 5u, nameBytes})
            PutU32(out, word);
        PutUtf16(out, name);
        return out;
    };
    struct Case {
        const char* what;
        uint32_t count;
        std::string buffer;
        ENetError expected;
        size_t scores;
    };
    const Case cases[] = {
        {"a name of 0 bytes", 1, record(1, 0, u""), ::kNetSuccess, 1},
        {"two records", 2, record(1, 4, std::u16string(u"A\0", 2)) + record(2, 2, {u'\0'}),
         ::kNetSuccess, 2},
        {"a name beyond the buffer", 1, record(1, 40, u"AB"), ::kNetErrInternalError, 0},
        {"more records than the buffer holds", 3, record(1, 0, u""), ::kNetErrInternalError, 0},
    };
    ASSERT_TRUE(ConnectAndWait());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
        const size_t refusals = RefusalLines().size();
        Answer(kCli2Auth_ScoreGetScores, kAuth2Cli_ScoreGetScoresReply,
               [count = c.count, buffer = c.buffer](uint32_t transId) -> FieldValues {
                   return {transId, 0u, count, static_cast<uint32_t>(buffer.size()), buffer};
               });
        Scores scores;
        NetCliAuthScoreGetScores(1, "Race", Into(&scores));
        Wait(scores);
        EXPECT_EQ(scores.result, c.expected);
        ASSERT_EQ(scores.list.size(), c.scores);
        for (const NetGameScore& score : scores.list) {
            EXPECT_EQ(score.value, 5);
        }
        if (c.scores == 2) {
            EXPECT_EQ(scores.list[0].gameName, "A");
            EXPECT_TRUE(scores.list[1].gameName.empty());
        }
        EXPECT_EQ(RefusalLines().size(), refusals + (c.expected == ::kNetSuccess ? 0 : 1));
    }
}

TEST_F(AuthFilesTest, AFriendInvitationCarriesItsIdAndNames) {
    ASSERT_TRUE(ConnectAndWait());
    voUUID invite;
    invite.fData[3] = 9;
    EXPECT_EQ(
        Result([&](auto cb) { NetCliAuthSendFriendInvite("f@example.com", "Friend", invite, cb); }),
        kNetSuccess);
    const auto sent = fPeer.Messages(kCli2Auth_SendFriendInviteRequest).back().msg;
    EXPECT_EQ(sent.Bytes(1), std::string(reinterpret_cast<const char*>(invite.fData), 16));
    EXPECT_EQ(sent.Text(2), u"f@example.com");
    EXPECT_EQ(sent.Text(3), u"Friend");
    fPeer.SetFriendInviteResult(kNetErrInviteNoMatchingPlayer);
    EXPECT_EQ(
        Result([&](auto cb) { NetCliAuthSendFriendInvite("x@example.com", "X", invite, cb); }),
        kNetErrInviteNoMatchingPlayer);
}

TEST_F(AuthFilesTest, TracebacksAndPublicMarksGoOutOnlyWhileConnected) {
    NetCliAuthLogPythonTraceback(u"lost");
    NetCliAuthSetAgePublic(5, true);
    ASSERT_TRUE(ConnectAndWait());
    NetCliAuthLogPythonTraceback(std::u16string(2000, u't'));
    NetCliAuthSetAgePublic(6, false);
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_SetAgePublic));
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_LogPythonTraceback));
    PumpFor(50ms);
    const auto tracebacks = fPeer.Messages(kCli2Auth_LogPythonTraceback);
    ASSERT_EQ(tracebacks.size(), 1u);
    EXPECT_EQ(tracebacks[0].msg.Text(0), std::u16string(1023, u't'));
    const auto marks = fPeer.Messages(kCli2Auth_SetAgePublic);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].msg.U32(0), 6u);
    EXPECT_EQ(marks[0].msg.U32(1), 0u);
}

} // namespace
} // namespace test
