#include "voNetGameLib/voNetCliFile.h"

#include "ConnectStart.h"
#include "CoreLib/crStream.h"
#include "NetClientFixture.h"
#include "support/UserData.h"
#include "support/servers/FilePeer.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnAsyncCore/voNetClock.h"
#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string_view>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::string Utf8(const char16_t* units, size_t max) {
    std::u16string text;
    for (size_t i = 0; i < max && units[i]; ++i)
        text.push_back(units[i]);
    return ST::string::from_utf16(text).c_str();
}

std::string Contents(crRAMStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetEOF());
}

// A manifest reply record as the server writes it.
std::string ManifestReply(uint32_t transId, uint32_t result, uint32_t readerId, uint32_t numFiles,
                          const std::string& data) {
    std::string fields;
    PutU32(fields, transId);
    PutU32(fields, result);
    PutU32(fields, readerId);
    PutU32(fields, numFiles);
    PutU32(fields, static_cast<uint32_t>(data.size() / 2));
    return FileRecord(kFile2Cli_ManifestReply, fields + data);
}

std::string WithEnd(std::string data) {
    PutU16(data, 0);
    return data;
}

class FileTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliFileInstall();
        StartCore(Fast());
    }
    void TearDown() override { StopCore(); }

    void Connect(bool isPatcher = false) {
        const ST::string addr = Text(fPeer.Address());
        NetCliFileStartConnect(&addr, 1, isPatcher);
    }
    bool ConnectAndWait() {
        const size_t accepted = fPeer.AcceptedCount();
        Connect();
        // The client counts itself connected once its socket is; the peer
        // may take the connection in a little later.
        return PumpUntil([] { return NetCliFileQueryConnected(); }) &&
               fPeer.WaitForAccepted(accepted + 1);
    }

    struct Manifest {
        bool done = false;
        ENetError result = kNetPending;
        std::vector<NetCliFileManifestEntry> entries;
    };
    Manifest AskManifest(const std::u16string& group) {
        Manifest out;
        NetCliFileManifestRequest(group, 0, [&](ENetError result, const auto& entries) {
            out.done = true;
            out.result = result;
            out.entries = entries;
        });
        EXPECT_TRUE(PumpUntil([&] { return out.done; }));
        return out;
    }
    ENetError Download(const std::string& name, crStream* writer) {
        ENetError out = kNetPending;
        NetCliFileDownloadRequest(Text(name), writer, 0, [&](ENetError result) { out = result; });
        EXPECT_TRUE(PumpUntil([&] { return out != kNetPending; }));
        return out;
    }
    // Answers the next manifest request with the bytes the test makes from
    // its transaction id.
    void AnswerManifest(std::function<std::string(uint32_t transId)> reply) {
        fPeer.SetHandler(
            kCli2File_ManifestRequest,
            [this, reply](LoopbackServer::ConnId conn, uint32_t, const std::string& message) {
                fPeer.Send(conn, reply(GetInt(message.data() + 8, 4)));
            });
    }
    std::string LastOf(uint32_t id) {
        std::string last;
        for (const auto& received : fPeer.Messages())
            if (received.id == id)
                last = received.message;
        return last;
    }
    // The connection the last message of the id came on.
    LoopbackServer::ConnId LastConnOf(uint32_t id) {
        LoopbackServer::ConnId conn = 0;
        for (const auto& received : fPeer.Messages())
            if (received.id == id)
                conn = received.conn;
        return conn;
    }
    size_t Count(uint32_t id) {
        size_t n = 0;
        for (const auto& received : fPeer.Messages())
            n += received.id == id;
        return n;
    }

    FilePeer fPeer;
};

TEST_F(FileTest, TheConnectPacketCarriesTheBuildIdOrZeroForThePatcher) {
    for (bool patcher : {false, true}) {
        SCOPED_TRACE(patcher);
        Connect(patcher);
        ASSERT_TRUE(fPeer.WaitForAccepted(patcher ? 2 : 1));
        ASSERT_TRUE(PumpUntil([&] {
            const auto conns = fPeer.Connections();
            return !conns.empty() && fPeer.ConnectOf(conns.back()).has_value();
        }));
        const auto packet = fPeer.ConnectOf(fPeer.Connections().back());
        EXPECT_EQ(packet->bytes, 43u);
        EXPECT_EQ(packet->header.connType, 16);
        EXPECT_EQ(packet->header.buildId, 0u);
        ASSERT_EQ(packet->data.size(), 8u);
        EXPECT_EQ(GetInt(packet->data.data(), 4), patcher ? 0u : 918u);
        EXPECT_EQ(GetInt(packet->data.data() + 4, 4), 0u);
        NetCliFileDisconnect();
        ASSERT_TRUE(fPeer.WaitForOpen(0));
    }
}

TEST_F(FileTest, AManifestArrivesWholeOrSplitEachReplyAcknowledged) {
    const FileEntry files[] = {
        {"dat/city.vrp", "dat/city.vrp.gz", std::string(5000, 'c'), 0x08},
        {"sfx/wind.ogg", "sfx/wind.ogg", "ogg", 0x05},
        {"python/game.pak", "python/game.pak", std::string(70000, 'p'), 0},
    };
    for (const FileEntry& file : files)
        fPeer.AddFile("Client", file);
    fPeer.AddGroup("Empty");
    ASSERT_TRUE(ConnectAndWait());
    for (uint32_t perReply : {0u, 2u}) {
        SCOPED_TRACE(perReply);
        fPeer.SetEntriesPerReply(perReply);
        const size_t acks = Count(kCli2File_ManifestEntryAck);
        const Manifest manifest = AskManifest(u"Client");
        EXPECT_EQ(manifest.result, kNetSuccess);
        ASSERT_EQ(manifest.entries.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const NetCliFileManifestEntry& entry = manifest.entries[i];
            EXPECT_EQ(Utf8(entry.clientName, 260), files[i].clientName);
            EXPECT_EQ(Utf8(entry.downloadName, 260), files[i].downloadName);
            EXPECT_EQ(Utf8(entry.md5, 32), Md5Hex(files[i].content));
            EXPECT_EQ(entry.fileSize, files[i].content.size());
            EXPECT_EQ(entry.flags, files[i].flags);
        }
        EXPECT_EQ(manifest.entries[0].zipSize, GzipBytes(files[0].content).size());
        EXPECT_EQ(manifest.entries[2].fileSize, 70000u); // the high unit in use
        ASSERT_TRUE(fPeer.WaitForMessage(kCli2File_ManifestEntryAck, acks + (perReply ? 2 : 1)));
    }
    // Two units: success and no entries.
    const Manifest empty = AskManifest(u"Empty");
    EXPECT_EQ(empty.result, kNetSuccess);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(AskManifest(u"Missing").result, kNetErrFileNotFound);
}

TEST_F(FileTest, AMalformedManifestFailsTheRequestAndDropsTheConnection) {
    const std::string one = ManifestEntryData({"a.txt", "a.txt", "a", 0});
    const std::string longName = ManifestEntryData({std::string(260, 'n'), "b", "b", 0});
    const std::string maxName = ManifestEntryData({std::string(259, 'n'), "b", "b", 0});
    struct Case {
        const char* what;
        uint32_t numFiles;
        std::string data;
        ENetError expected;
    };
    const Case cases[] = {
        {"more entries than announced", 1, WithEnd(one + one), ::kNetErrInternalError},
        {"a 260-character name", 1, WithEnd(longName), ::kNetErrInternalError},
        {"no closing zero", 1, one, ::kNetErrInternalError},
        {"an entry cut short", 1, WithEnd(one.substr(0, 60)), ::kNetErrInternalError},
        {"a 259-character name", 1, WithEnd(maxName), ::kNetSuccess},
        {"two units, whatever the count", 7, std::string(4, '\0'), ::kNetSuccess},
    };
    ASSERT_TRUE(ConnectAndWait());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t refusals = RefusalLines().size();
        const size_t acks = Count(kCli2File_ManifestEntryAck);
        const size_t accepted = fPeer.AcceptedCount();
        AnswerManifest([numFiles = c.numFiles, data = c.data](uint32_t transId) {
            return ManifestReply(transId, kNetSuccess, 9, numFiles, data);
        });
        ASSERT_TRUE(PumpUntil([] { return NetCliFileQueryConnected(); }));
        const Manifest manifest = AskManifest(u"Any");
        EXPECT_EQ(manifest.result, c.expected);
        // Acknowledged before its contents were looked at. A reply that is
        // refused drops the connection at once, which may take the
        // acknowledgement still being written with it.
        const bool acked = fPeer.WaitForMessage(kCli2File_ManifestEntryAck, acks + 1,
                                                c.expected == ::kNetSuccess ? 5000ms : 500ms);
        if (c.expected == ::kNetSuccess) {
            ASSERT_TRUE(acked);
        }
        if (acked) {
            EXPECT_EQ(GetInt(LastOf(kCli2File_ManifestEntryAck).data() + 12, 4), 9u);
        }
        if (c.expected == ::kNetErrInternalError) {
            EXPECT_EQ(RefusalLines().size(), refusals + 1);
            ASSERT_TRUE(fPeer.WaitForAccepted(accepted + 1)); // dropped, then reconnected
        } else {
            EXPECT_EQ(RefusalLines().size(), refusals);
        }
    }
}

TEST_F(FileTest, AChunkedDownloadEndsExactlyAtTheFileSize) {
    std::string content(3000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    fPeer.AddFile("Client", {"big.bin", "big.bin", content, 0});
    fPeer.AddFile("Client", {"empty.bin", "empty.bin", "", 0});
    fPeer.SetChunkBytes(1000);
    ASSERT_TRUE(ConnectAndWait());
    crRAMStream out;
    EXPECT_EQ(Download("big.bin", &out), kNetSuccess);
    EXPECT_EQ(Contents(out), content);
    // The last acknowledgement may reach the peer after the download ended.
    EXPECT_TRUE(fPeer.WaitForMessage(kCli2File_FileDownloadChunkAck, 3));
    EXPECT_EQ(Count(kCli2File_FileDownloadChunkAck), 3u);

    crRAMStream empty;
    EXPECT_EQ(Download("empty.bin", &empty), kNetSuccess);
    EXPECT_EQ(empty.GetEOF(), 0u);
    crRAMStream missing;
    EXPECT_EQ(Download("missing.bin", &missing), kNetErrFileNotFound);
    EXPECT_EQ(missing.GetEOF(), 0u);

    // A reply announcing more bytes than it holds writes nothing.
    fPeer.SetHandler(kCli2File_FileDownloadRequest,
                     [this](LoopbackServer::ConnId conn, uint32_t, const std::string& message) {
                         std::string fields;
                         PutU32(fields, GetInt(message.data() + 8, 4));
                         PutU32(fields, kNetSuccess);
                         PutU32(fields, 1);
                         PutU32(fields, 100);
                         PutU32(fields, 100);
                         fields += std::string(50, 'x');
                         fPeer.Send(conn, FileRecord(kFile2Cli_FileDownloadReply, fields));
                     });
    const size_t refusals = RefusalLines().size();
    crRAMStream cut;
    EXPECT_EQ(Download("big.bin", &cut), kNetErrInternalError);
    PumpFor(50ms);
    EXPECT_EQ(cut.GetEOF(), 0u);
    EXPECT_EQ(RefusalLines().size(), refusals + 1);
}

TEST_F(FileTest, MessagesFrameAlikeHoweverTheReadsCut) {
    const std::string data = WithEnd(ManifestEntryData({"a.txt", "a.txt", "a", 0}));
    std::string update;
    PutU32(update, 5);
    const std::string buildIdUpdate = FileRecord(kFile2Cli_BuildIdUpdate, update);
    ASSERT_TRUE(ConnectAndWait());
    const auto conn = fPeer.Connections().at(0);
    // An ignored build id update and the reply in one write.
    AnswerManifest([&](uint32_t transId) {
        return buildIdUpdate + ManifestReply(transId, kNetSuccess, 1, 1, data);
    });
    const Manifest together = AskManifest(u"A");
    EXPECT_EQ(together.result, kNetSuccess);
    ASSERT_EQ(together.entries.size(), 1u);

    // The reply in three pieces, some time apart. The request is held, and
    // its transaction id read from the server's record of it (the handler
    // runs on the server's thread).
    fPeer.SetHandler(kCli2File_ManifestRequest,
                     [](LoopbackServer::ConnId, uint32_t, const std::string&) {});
    const size_t requests = Count(kCli2File_ManifestRequest);
    Manifest split;
    NetCliFileManifestRequest(u"B", 0, [&](ENetError result, const auto& entries) {
        split.done = true;
        split.result = result;
        split.entries = entries;
    });
    ASSERT_TRUE(PumpUntil([&] { return Count(kCli2File_ManifestRequest) > requests; }));
    const uint32_t transId = GetInt(LastOf(kCli2File_ManifestRequest).data() + 8, 4);
    const std::string reply = ManifestReply(transId, kNetSuccess, 2, 1, data);
    fPeer.Send(conn, reply.substr(0, 3));
    PumpFor(30ms);
    fPeer.Send(conn, reply.substr(3, 40));
    PumpFor(30ms);
    fPeer.Send(conn, reply.substr(43));
    ASSERT_TRUE(PumpUntil([&] { return split.done; }));
    EXPECT_EQ(split.result, kNetSuccess);
    ASSERT_EQ(split.entries.size(), 1u);
    EXPECT_EQ(Utf8(split.entries[0].clientName, 260), "a.txt");
    EXPECT_EQ(fPeer.AcceptedCount(), 1u);
}

TEST_F(FileTest, ASizeThatCannotBeFramedClosesTheConnection) {
    ASSERT_TRUE(ConnectAndWait());
    fPeer.SetHandler(kCli2File_ManifestRequest,
                     [](LoopbackServer::ConnId, uint32_t, const std::string&) {});
    for (uint32_t size : {0u, 11u, kMaxFileSrvMessageBytes + 1}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(PumpUntil([] { return NetCliFileQueryConnected(); }));
        const size_t requests = Count(kCli2File_ManifestRequest);
        const size_t refusals = RefusalLines().size();
        Manifest manifest;
        NetCliFileManifestRequest(u"A", 0, [&](ENetError result, const auto&) {
            manifest.done = true;
            manifest.result = result;
        });
        // The client may count itself connected before the peer has taken
        // the connection in: the request's arrival is what shows both ends
        // agree.
        ASSERT_TRUE(PumpUntil([&] { return Count(kCli2File_ManifestRequest) == requests + 1; }));
        const size_t accepted = fPeer.AcceptedCount();
        std::string bytes;
        PutU32(bytes, size);
        PutU32(bytes, kFile2Cli_ManifestReply);
        PutU32(bytes, 0);
        // The answer goes on the connection the request came on.
        fPeer.Send(LastConnOf(kCli2File_ManifestRequest), bytes);
        ASSERT_TRUE(PumpUntil([&] { return manifest.done; }));
        EXPECT_EQ(manifest.result, kNetErrTimeout);
        EXPECT_EQ(RefusalLines().size(), refusals + 1);
        ASSERT_TRUE(fPeer.WaitForAccepted(accepted + 1));
    }
}

// Given up while its connect is starting, before there is a cancel id: the
// connection lets go of "Lifetime" at once and its attempt keeps it until
// the connect reports; once the attempt has its id, it cancels the connect,
// whether the server's system has taken the connection (the socket is then
// closed), refused it or not answered at all (a silent server). Either notice holds the
// object's last reference: the waiting stop returns only once the object is
// gone, and at once.
TEST_F(FileTest, AConnectionGivenUpWhileItsConnectStartsEndsWhenTheConnectReports) {
    PendingConnectPort silent;
    ASSERT_TRUE(silent.Ready());
    for (const ConnectAnswer& answer : ConnectAnswers(fPeer, silent)) {
        SCOPED_TRACE(answer.fName);
        GiveUpWhileTheConnectStarts(
            answer,
            [&](uint16_t port) {
                const ST::string addr = Text("127.0.0.1:" + std::to_string(port));
                NetCliFileStartConnect(&addr, 1, false);
            },
            [] { NetCliFileDisconnect(); });
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(WaitingStopEndsWithin(1s));
        StopCore();
        EXPECT_FALSE(NetCliFileQueryConnected());
        StartCore(Fast());
    }
}

// Holds the timer thread still at its next read of the network clock, as a
// reconnect starts: the clock waits there, on that thread alone, until the
// gate opens.
struct TimerThreadClockGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool reached = false;
    bool open = false;

    static TimerThreadClockGate& Instance() {
        static TimerThreadClockGate gate;
        return gate;
    }
    static uint32_t Clock() {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        if (std::string_view(name) == "AcTimerMgr") {
            TimerThreadClockGate& gate = Instance();
            std::unique_lock lock(gate.mutex);
            if (gate.armed) {
                gate.armed = false;
                gate.reached = true;
                gate.changed.notify_all();
                gate.changed.wait_for(lock, 10s, [&] { return gate.open; });
            }
        }
        return crTimer::GetMilliSeconds<uint32_t>();
    }
    void Arm() {
        std::lock_guard lock(mutex);
        armed = true;
        reached = false;
        open = false;
    }
    bool WaitReached() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return reached; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        armed = false;
        open = true;
        changed.notify_all();
    }
};

// The module stops while a lost connection's reconnect is starting on the
// timer thread, after the reconnect was due but before it made itself the
// current connection: the stop finds no current connection to give up, so
// the reconnect has to see the stop itself and give itself up rather than
// connect, or a waiting shutdown would wait for it for ever.
TEST_F(FileTest, AReconnectStartingAsTheModuleStopsGivesItselfUp) {
    ASSERT_TRUE(ConnectAndWait());
    ASSERT_TRUE(WaitForTimerThread()); // the connection's first ping has run
    TimerThreadClockGate& gate = TimerThreadClockGate::Instance();
    struct Restore {
        ~Restore() {
            TimerThreadClockGate::Instance().Open();
            NetClockSetProc(nullptr);
        }
    } restore;
    gate.Arm();
    NetClockSetProc(&TimerThreadClockGate::Clock);
    fPeer.CloseAll();
    ASSERT_TRUE(gate.WaitReached()) << "the reconnect did not start";

    ConnectStartHook connectStart(fPeer.Port(), [] {});
    NetClientDestroy(false);
    gate.Open();
    // A connect is started inside the reconnect's run, which is over now.
    ASSERT_TRUE(WaitForTimerThread());
    EXPECT_FALSE(connectStart.WaitFired(0ms)) << "the reconnect connected after the stop";
    EXPECT_FALSE(NetCliFileQueryConnected());
    // The fixture's waiting stop ends the restarted core: nothing is left.
    NetClientInitialize();
}

TEST_F(FileTest, FiveFailedConnectsReportConnectFailed) {
    const ST::string addr = Text("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
    NetCliFileStartConnect(&addr, 1, false);
    ASSERT_TRUE(PumpUntil([&] { return fErrors.Size() > 0; }));
    PumpFor(200ms);
    EXPECT_EQ(fErrors.Count(kNetProtocolCli2File, kNetErrConnectFailed), 1u);
    EXPECT_EQ(fErrors.Size(), 1u);
}

TEST_F(FileTest, FiveShortConnectionsReportDisconnected) {
    fPeer.SetAcceptAction(LoopbackServer::AcceptAction::kClose);
    const auto start = std::chrono::steady_clock::now();
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return fErrors.Size() > 0; }));
    // Four pauses between the five connections.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * 60ms);
    PumpFor(300ms);
    EXPECT_EQ(fErrors.Count(kNetProtocolCli2File, kNetErrDisconnected), 1u);
    EXPECT_EQ(fErrors.Size(), 1u);
    EXPECT_EQ(fPeer.AcceptedCount(), 5u);
}

TEST_F(FileTest, ALongConnectionReconnectsAtOnce) {
    StopCore();
    NetConnectionDelays delays = Fast();
    delays.reconnectMs = 5000;
    delays.shortConnectionMs = 50;
    StartCore(delays);
    ASSERT_TRUE(ConnectAndWait());
    PumpFor(100ms);
    const auto start = std::chrono::steady_clock::now();
    fPeer.CloseAll();
    ASSERT_TRUE(fPeer.WaitForAccepted(2));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(fErrors.Size(), 0u);
}

} // namespace
} // namespace test
