/*
 * Checks the file server by writing raw records to it over a loopback socket and comparing its
 * answers as whole records or by offset. A record starts with its size and its id, four bytes
 * each; the helpers build requests in that form and cut the reply stream back into records. The
 * fixture offers a peer with three files and an empty group, and a client that has already sent
 * its connect packet. Tests that need bad connect packets or a server that ends before its client
 * set up their own.
 */
#include "support/servers/FilePeer.h"
#include "ChannelTestClient.h"
#include "ThreadCount.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

std::string U32s(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values)
        PutU32(out, v);
    return out;
}

// A request with a 260-unit name: 536 bytes in all.
std::string NamedRequest(uint32_t id, uint32_t transId, const std::u16string& name) {
    // The sum is 8 bytes of record header, 4 for the transaction, 2 * 260 = 520 for the name and 4
    // for the closing number, which makes 536.
    std::string fields = U32s({transId});
    PutFixedUtf16(fields, name, 260);
    PutU32(fields, 0);
    return FileRecord(id, fields);
}

// Holds the complete record with its header, so offsets count from the size field: 4 is the id, 8
// the transaction and 12 the result. U32 does not check its range; offset + 4 must lie within the
// message.
struct Reply {
    uint32_t id = 0;
    std::string message;
    uint32_t U32(size_t offset) const { return GetInt(message.data() + offset, 4); }
};

// Reads one whole record from the stream.
std::optional<Reply> ReadReply(LoopbackClient& client) {
    const std::string head = client.Read(4);
    if (head.size() < 4)
        return std::nullopt;
    const uint32_t size = GetInt(head.data(), 4);
    // The size counts its own four bytes, which have been read already.
    const std::string rest = client.Read(size - 4);
    if (rest.size() != size - 4)
        return std::nullopt;
    Reply reply;
    reply.message = head + rest;
    reply.id = reply.U32(4);
    return reply;
}

std::string Gunzip(const std::string& bytes) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer in place
    // of its own format.
    inflateInit2(&z, 15 + 16);
    // The text is unpacked in a single call, so this buffer of 1,048,576 bytes is the most that a
    // test file may hold.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    // Cut to what was really produced, so a body that ends early differs in length from the
    // expected text.
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

class FilePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manifest test rebuilds these three entries in the same order and compares bytes, so
        // a change here has to be made there too.
        peer.AddFile("ThinClient", {"dat/a.prp", "dat/a.prp.gz", std::string(5000, 'a'), 0});
        peer.AddFile("ThinClient", {"dat/b.age", "dat/b.age", "age text", 0x10});
        peer.AddFile("ThinClient", {"sfx/c.ogg", "sfx/c.ogg", "", 0x4});
        peer.AddGroup("Empty");
        ASSERT_EQ(client.Connect(peer.Port()), 0);
        ASSERT_TRUE(client.Send(MakeFileConnect(TestProductId(), 0, 918, 0)));
    }

    // Declared before the client and therefore destroyed after it.
    FilePeer peer;
    LoopbackClient client;
};

TEST_F(FilePeerTest, AnswersPingAndBuildIdAndSendsBuildUpdatesOnDemand) {
    client.Send(FileRecord(kCli2File_PingRequest, U32s({4242})));
    auto ping = ReadReply(client);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->message, FileRecord(kFile2Cli_PingReply, U32s({4242})));
    client.Send(FileRecord(kCli2File_BuildIdRequest, U32s({3})));
    auto build = ReadReply(client);
    ASSERT_TRUE(build);
    // 8 bytes of header and three numbers of 4: the transaction, the result 0 and the build.
    EXPECT_EQ(build->message.size(), 20u);
    EXPECT_EQ(build->message, FileRecord(kFile2Cli_BuildIdReply, U32s({3, 0, 918})));
    peer.SendBuildIdUpdate(peer.Connections().at(0), 919);
    // The update answers no request, so it carries the new build alone, without a transaction or a
    // result.
    EXPECT_EQ(ReadReply(client)->message, FileRecord(kFile2Cli_BuildIdUpdate, U32s({919})));
}

TEST_F(FilePeerTest, ServesAManifestInOneReplyOrInSeveralAcknowledgedOnes) {
    std::string all;
    for (const FileEntry& e : {FileEntry{"dat/a.prp", "dat/a.prp.gz", std::string(5000, 'a'), 0},
                               FileEntry{"dat/b.age", "dat/b.age", "age text", 0x10},
                               FileEntry{"sfx/c.ogg", "sfx/c.ogg", "", 0x4}})
        all += ManifestEntryData(e);

    client.Send(NamedRequest(kCli2File_ManifestRequest, 8, u"ThinClient"));
    auto whole = ReadReply(client);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->U32(8), 8u);  // transaction
    EXPECT_EQ(whole->U32(12), 0u); // result
    EXPECT_EQ(whole->U32(20), 3u); // files
    // The length is counted in 16-bit units and includes one closing zero unit, hence half the
    // bytes plus 1.
    EXPECT_EQ(whole->U32(24), all.size() / 2 + 1);
    EXPECT_EQ(whole->message.substr(28), all + "\x00\x00"s);
    // The entries start at offset 28, after seven 32-bit numbers.
    EXPECT_EQ(whole->message.size(), 28 + 2 * whole->U32(24));

    peer.SetEntriesPerReply(2);
    client.Send(NamedRequest(kCli2File_ManifestRequest, 9, u"ThinClient"));
    auto first = ReadReply(client);
    ASSERT_TRUE(first);
    // The count covers the whole manifest, not this reply, which holds just two of the three
    // entries.
    EXPECT_EQ(first->U32(20), 3u);
    // The second reply waits for the acknowledgement of the first.
    EXPECT_EQ(client.Read(1, 100ms), "");
    // The acknowledgement names the transaction and returns the number that the reply carried at
    // offset 16.
    client.Send(FileRecord(kCli2File_ManifestEntryAck, U32s({9, first->U32(16)})));
    auto second = ReadReply(client);
    ASSERT_TRUE(second);
    // Each part closes with its own zero unit. Taking off 30 bytes, 28 of header and 2 of
    // terminator, leaves the bare entries, which must join up to the full list.
    EXPECT_EQ(first->message.substr(28, first->message.size() - 30) +
                  second->message.substr(28, second->message.size() - 30),
              all);

    client.Send(NamedRequest(kCli2File_ManifestRequest, 10, u"Empty"));
    auto empty = ReadReply(client);
    // A group without entries is sent as 2 units, not the 1 that the sum above would give for an
    // empty list.
    EXPECT_EQ(empty->U32(24), 2u);
    client.Send(NamedRequest(kCli2File_ManifestRequest, 11, u"Missing"));
    // An unknown group still gets a reply, with the error in the result field, and the connection
    // stays usable.
    EXPECT_EQ(ReadReply(client)->U32(12), kNetErrFileNotFound);
}

TEST_F(FilePeerTest, ServesDownloadsInAcknowledgedChunksAndGzipBodiesForGz) {
    peer.SetChunkBytes(1000);
    client.Send(NamedRequest(kCli2File_FileDownloadRequest, 4, u"dat/a.prp.gz"));
    std::string body;
    uint32_t total = 0;
    // The total is known only from a reply, so at least one has to be read before the loop can
    // test it.
    do {
        auto chunk = ReadReply(client);
        ASSERT_TRUE(chunk);
        ASSERT_EQ(chunk->id, kFile2Cli_FileDownloadReply);
        EXPECT_EQ(chunk->U32(12), 0u);
        // This is the size of the body as sent, here the gzip data, and not the 5000 bytes that it
        // unpacks to.
        total = chunk->U32(20);
        EXPECT_LE(chunk->U32(24), 1000u);
        body += chunk->message.substr(28);
        // Each chunk is acknowledged, the last one too; the silence checked after the loop shows
        // that this final acknowledgement brings nothing more.
        client.Send(FileRecord(kCli2File_FileDownloadChunkAck, U32s({4, chunk->U32(16)})));
    } while (body.size() < total);
    EXPECT_EQ(Gunzip(body), std::string(5000, 'a'));
    EXPECT_EQ(client.Read(1, 100ms), "");

    client.Send(NamedRequest(kCli2File_FileDownloadRequest, 5, u"sfx/c.ogg"));
    auto empty = ReadReply(client);
    // An empty file is still answered with one reply, so that the client learns that it is
    // complete.
    EXPECT_EQ(empty->U32(20), 0u);
    EXPECT_EQ(empty->U32(24), 0u);
    client.Send(NamedRequest(kCli2File_FileDownloadRequest, 6, u"nothing"));
    EXPECT_EQ(ReadReply(client)->U32(12), kNetErrFileNotFound);
}

TEST_F(FilePeerTest, FramesRecordsSplitOrMergedAnywhere) {
    const std::string stream = FileRecord(kCli2File_PingRequest, U32s({1})) +
                               FileRecord(kCli2File_BuildIdRequest, U32s({2})) +
                               FileRecord(kCli2File_PingRequest, U32s({3}));
    peer.SetReadPace(1, 0ms);
    for (char c : stream)
        client.Send(std::string(1, c));
    // 0 is the id of a ping reply and 10 that of a build reply, so this checks that the answers
    // keep the order of the requests.
    for (uint32_t expected : {0u, 10u, 0u})
        EXPECT_EQ(ReadReply(client)->id, expected);
    const auto received = peer.Messages();
    ASSERT_EQ(received.size(), 3u);
    // The last record is compared whole: had an earlier one been cut at the wrong place, this one
    // would be shifted.
    EXPECT_EQ(received[2].message, FileRecord(kCli2File_PingRequest, U32s({3})));
}

TEST(FilePeer, ClosesConnectionsThatDoNotFrameOrConnectWrongly) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    };
    // A build id of 0 is accepted just as 918 is, since the good client below connects with this
    // packet; 917 is refused.
    const std::string connect = MakeFileConnect(TestProductId(), 0, 0, 0);
    // The size cases send a bare header with a false size: 4 and 0 are below the 8 bytes of the
    // header itself. The ping with two numbers is 8 + 8 = 16 bytes long, where a proper one has
    // 12.
    const Case cases[] = {
        {"a server type", MakeFileConnect(TestProductId(), 0, 918, 1), "server type 1"},
        {"a build id", MakeFileConnect(TestProductId(), 0, 917, 0), "build id 0/917"},
        {"a size below the header", connect + U32s({4, 0}), "message of 4 bytes"},
        {"a size of zero", connect + U32s({0, 0}), "message of 0 bytes"},
        {"a huge size", connect + U32s({0xFFFFFFFF, 0}), "message of 4294967295 bytes"},
        {"a ping of the wrong size", connect + FileRecord(0, U32s({1, 2})), "message 0 of 16"},
        {"an unknown id", connect + FileRecord(99, U32s({1})), "unknown message 99"},
    };
    FilePeer peer;
    LoopbackClient good;
    ASSERT_EQ(good.Connect(peer.Port()), 0);
    ASSERT_TRUE(good.Send(connect));
    for (const Case& c : cases) {
        LoopbackClient bad;
        ASSERT_EQ(bad.Connect(peer.Port()), 0);
        ASSERT_TRUE(bad.Send(c.bytes));
        EXPECT_EQ(bad.WaitForEnd(), 0) << c.what;
        EXPECT_TRUE(peer.WaitForRecord(c.line)) << c.what;
    }
    // Sent after all the bad clients are gone, to show that their errors did not touch this
    // connection.
    good.Send(FileRecord(kCli2File_PingRequest, U32s({5})));
    EXPECT_EQ(ReadReply(good)->U32(8), 5u);
}

TEST(FilePeer, StopsWithAClientConnectedAndLeavesNoThread) {
    const size_t before = ThreadCount();
    LoopbackClient client;
    {
        FilePeer peer;
        // With one byte per chunk and no acknowledgement sent, the 100-byte download is still
        // unfinished when the server is destroyed.
        peer.SetChunkBytes(1);
        peer.AddFile("G", {"x", "x", std::string(100, 'x'), 0});
        ASSERT_EQ(client.Connect(peer.Port()), 0);
        client.Send(MakeFileConnect(TestProductId(), 0, 918, 0));
        client.Send(NamedRequest(kCli2File_FileDownloadRequest, 1, u"x"));
        // Without this wait the server could be destroyed before it had seen the request, and the
        // test would not cover a transfer under way.
        ASSERT_TRUE(peer.WaitForMessage(kCli2File_FileDownloadRequest));
    }
    EXPECT_EQ(ThreadCountSettledAt(before), before);
}

} // namespace
} // namespace test
