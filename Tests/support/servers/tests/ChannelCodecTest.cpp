/*
 * Pins the exact bytes of the connect packets, the key exchange, the channel messages and the file
 * records, without opening a connection. Much of the expected data is spelled out through Bytes
 * and Header, so an error shared by encoder and decoder would still show. RoundTrip checks that
 * both sides agree on one message table, and other tests feed ChannelDecoder directly to check
 * limits and framing.
 */
#include "support/servers/ChannelCodec.h"
#include "ChannelTestClient.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/ConnectPacket.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GamePeer.h"
#include "support/servers/GateKeeperPeer.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace std::string_literals;

// Takes ints and keeps the low 8 bits of each, so values such as 0x96 can be listed without a
// cast.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::string ProductBytes() {
    const Uuid id = TestProductId();
    return std::string(reinterpret_cast<const char*>(id.data()), id.size());
}

Uuid Filled(uint8_t value) {
    Uuid id;
    id.fill(value);
    return id;
}

// The connect header as the table lays it out: type, 31, build id, build
// type 50, branch 1, product id.
std::string Header(int type, int buildLow, int buildHigh) {
    // The fields before the product id take 1 + 2 + 4 + 4 + 4 = 15 bytes, and the id's 16 bring
    // the header to 31. Only the two low bytes of the build id vary: 918 is 0x0396, passed as 0x96
    // and 0x03.
    return Bytes({type, 31, 0, buildLow, buildHigh, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0}) +
           ProductBytes();
}

// The data after the 31-byte header starts with its own size, which counts the size word too: 4 +
// 16 = 20 with one id, 4 + 32 = 36 with two. The packets are therefore 51 and 67 bytes long.
TEST(ConnectPackets, HaveTheLayoutAndSizesOfEachConnectionKind) {
    const std::string gk = MakeGateKeeperConnect(TestProductId());
    EXPECT_EQ(gk.size(), 51u);
    EXPECT_EQ(gk, Header(22, 0x96, 0x03) + Bytes({20, 0, 0, 0}) + std::string(16, '\0'));

    const std::string auth = MakeAuthConnect(TestProductId(), Filled(0xAB));
    EXPECT_EQ(auth.size(), 51u);
    EXPECT_EQ(auth, Header(10, 0x96, 0x03) + Bytes({20, 0, 0, 0}) + std::string(16, '\xAB'));

    const std::string game = MakeGameConnect(TestProductId(), Filled(1), Filled(2));
    EXPECT_EQ(game.size(), 67u);
    EXPECT_EQ(game, Header(11, 0x96, 0x03) + Bytes({36, 0, 0, 0}) + std::string(16, '\x01') +
                        std::string(16, '\x02'));

    // A file connection has build id 0 in the header and carries 918 in its data, which is 12
    // bytes with the size word.
    const std::string file = MakeFileConnect(TestProductId(), 0, 918, 0);
    EXPECT_EQ(file.size(), 43u);
    EXPECT_EQ(file, Header(16, 0, 0) + Bytes({12, 0, 0, 0, 0x96, 0x03, 0, 0, 0, 0, 0, 0}));
}

TEST(ConnectPackets, AreParsedOnlyWithTheValuesAClientMustSend) {
    struct Case {
        const char* what;
        size_t offset;
        char value;
        const char* why;
    };
    // Each case changes the low byte of one field in an otherwise good packet. Offset 31 is the
    // first byte after the header, the size of the connect data.
    const Case cases[] = {
        {"type", 0, 11, "connection type 11"},         {"header size", 1, 30, "header size 30"},
        {"build type", 7, 51, "build type 51"},        {"branch", 11, 2, "branch 2"},
        {"data size", 31, 21, "connect data size 21"},
    };
    for (const Case& c : cases) {
        std::string packet = MakeAuthConnect(TestProductId(), Filled(0));
        packet[c.offset] = c.value;
        ConnectPacket out;
        std::string why;
        EXPECT_EQ(ParseConnectPacket(packet, kConnTypeCliToAuth, 20, &out, &why),
                  ConnectParse::kRefused)
            << c.what;
        EXPECT_EQ(why, c.why);
    }
    const std::string good = MakeAuthConnect(TestProductId(), Filled(7)) + "rest";
    ConnectPacket out;
    std::string why;
    // One byte short of 51 is not an error: the parser asks for more, as the rest may still be on
    // its way.
    EXPECT_EQ(ParseConnectPacket(good.substr(0, 50), kConnTypeCliToAuth, 20, &out, &why),
              ConnectParse::kNeedMore);
    ASSERT_EQ(ParseConnectPacket(good, kConnTypeCliToAuth, 20, &out, &why), ConnectParse::kDone);
    // The count covers the packet alone, so the caller can tell where the following bytes, "rest",
    // begin.
    EXPECT_EQ(out.bytes, 51u);
    EXPECT_EQ(out.header.buildId, 918u);
    EXPECT_EQ(out.header.productId, TestProductId());
    EXPECT_EQ(out.data, std::string(16, '\x07'));
}

// The second byte is the length of the whole packet, itself and the type byte included: 2 with
// nothing after it, 2 + 7 = 9 for a seven-byte seed, 2 + 4 = 6 for an error word.
TEST(KeyExchangePackets, AreTheTwoByteFormsWithoutAKeyAndCarryTheSeedOrError) {
    EXPECT_EQ(MakeCli2SrvConnect(""), "\x00\x02"s);
    EXPECT_EQ(MakeSrv2CliEncrypt(""), "\x01\x02"s);
    EXPECT_EQ(MakeSrv2CliEncrypt("1234567"), "\x01\x09"s + "1234567");
    EXPECT_EQ(MakeSrv2CliError(8), "\x02\x06\x08\x00\x00\x00"s);
    EXPECT_EQ(MakeCli2SrvConnect("abc"), "\x00\x05"s + "abc");
}

// Encodes with one table and decodes with the same descriptors.
ChannelMsg RoundTrip(const MsgTable& table, uint16_t id, const FieldValues& values,
                     std::string* wire = nullptr) {
    std::string bytes, error;
    EXPECT_TRUE(EncodeMsg(*table.Find(id), values, &bytes, &error)) << error;
    if (wire)
        *wire = bytes;
    ChannelDecoder decoder(table);
    decoder.Feed(bytes);
    ChannelMsg msg;
    EXPECT_EQ(decoder.Next(&msg, &error), ChannelDecoder::kMessage) << error;
    // Nothing may be left over; otherwise the decoder would have read the message as shorter than
    // the encoder wrote it.
    EXPECT_EQ(decoder.Buffered(), 0u);
    return msg;
}

TEST(ChannelCodec, TheLoginReplyRecordIsFiftyBytes) {
    std::string wire;
    const ChannelMsg msg = RoundTrip(
        AuthSrv2Cli(), kAuth2Cli_AcctLoginReply,
        {7u, 0u, std::string(16, '\x5A'), 8u, 1u, std::vector<uint32_t>{1, 2, 3, 4}}, &wire);
    // 2 for the id, 4 + 4 for transaction and result, 16 for the account id, 4 + 4 for two more
    // words and 16 for the key make 50. The key therefore starts at byte 34.
    EXPECT_EQ(msg.record.size(), 50u);
    EXPECT_EQ(wire, msg.record); // no text: the record is the wire form
    EXPECT_EQ(msg.record.substr(0, 10), Bytes({4, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(msg.record.substr(34), Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(msg.Ints(5), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(ChannelCodec, AText24FieldAlwaysTakesFortyEightRecordBytes) {
    // Covers an empty text, one of middle length and one of 23 characters, the longest that leaves
    // room for the zero in 24 units.
    for (const std::u16string& text : {u""s, u"127.0.0.1:1"s, u"12345678901234567890123"s}) {
        std::string wire;
        const ChannelMsg msg = RoundTrip(GateKeeperSrv2Cli(), kGateKeeper2Cli_AuthSrvIpAddressReply,
                                         {3u, text}, &wire);
        EXPECT_EQ(msg.record.size(), 2u + 4 + 48);
        // The wire form has a two-byte count and only the characters in use: 11 characters make 2
        // + 4 + 2 + 22 = 30 bytes, while the record stays at 54.
        EXPECT_EQ(wire.size(), 2u + 4 + 2 + 2 * text.size());
        EXPECT_EQ(msg.Text(1), text);
        // The characters, then zeros to the end of the field.
        EXPECT_EQ(msg.record.substr(6 + 2 * text.size()), std::string(48 - 2 * text.size(), '\0'));
    }
    // An empty text is the two bytes of its count.
    std::string wire;
    RoundTrip(GateKeeperSrv2Cli(), kGateKeeper2Cli_AuthSrvIpAddressReply, {3u, u""s}, &wire);
    EXPECT_EQ(wire.substr(6), "\x00\x00"s);
}

TEST(ChannelCodec, RefusesATextWithoutRoomForItsTerminatorAndCountsAboveTheLimit) {
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    // Builds a reply with as many text bytes as its count claims, so a refusal comes from the
    // count and not from missing data.
    auto addressReply = [](uint16_t units) {
        std::string out = Bytes({2, 0, 3, 0, 0, 0, units & 0xFF, units >> 8});
        out.append(units * 2, 'a');
        return out;
    };
    // States the full count but supplies at most 4 payload bytes. At 65536 the decoder has to wait
    // for more, which is why the check below asks only for "no error"; 65537 must be refused from
    // the count alone.
    auto ping = [](uint32_t count) {
        return Bytes({0, 0, 1, 0, 0, 0, 2, 0, 0, 0, int(count & 0xFF), int((count >> 8) & 0xFF),
                      int((count >> 16) & 0xFF), 0}) +
               std::string(std::min<uint32_t>(count, 4), 'p');
    };
    const Case cases[] = {
        {"23 of 24 units", addressReply(23), false},
        {"24 of 24 units", addressReply(24), true},
        {"65535 units", addressReply(65535), true},
        {"payload at its limit", ping(65536), false},
        {"payload above its limit", ping(65537), true},
        {"unknown id", Bytes({9, 0}), true},
    };
    for (const Case& c : cases) {
        ChannelDecoder decoder(GateKeeperSrv2Cli());
        decoder.Feed(c.bytes);
        ChannelMsg msg;
        std::string error;
        const auto result = decoder.Next(&msg, &error);
        if (c.refused)
            EXPECT_EQ(result, ChannelDecoder::kError) << c.what;
        else
            EXPECT_NE(result, ChannelDecoder::kError) << c.what << ": " << error;
    }
}

TEST(ChannelCodec, FramesTheSameWhetherFedAByteAtATimeOrAllAtOnce) {
    const MsgTable& table = AuthCli2Srv();
    std::string stream, error;
    // The mix covers a counted payload, an empty text, a fixed run of 20 bytes, an empty buffer
    // and a message without fields, so that splits fall inside each kind.
    const std::pair<uint16_t, FieldValues> messages[] = {
        {kCli2Auth_PingRequest, {5u, 0u, 3u, "abc"s}},
        {kCli2Auth_AcctLoginRequest,
         {1u, 2u, u"name@example.org"s, std::string(20, 'h'), u""s, u"linux"s}},
        {kCli2Auth_DebuggerReport, {}},
        {kCli2Auth_VaultNodeSave, {4u, 9u, std::string(16, 'r'), 0u, ""s}},
        {kCli2Auth_LogPythonTraceback, {u"Traceback"s}},
    };
    // EncodeMsg appends to its output, so the stream ends up holding the messages back to back.
    for (const auto& [id, values] : messages)
        ASSERT_TRUE(EncodeMsg(*table.Find(id), values, &stream, &error)) << error;

    // One decoder lives through the whole stream and keeps partial input between feeds. The inner
    // loop is needed because a single feed can complete several messages, as it does when
    // everything arrives at once.
    auto decodeAll = [&](size_t step) {
        ChannelDecoder decoder(table);
        std::vector<ChannelMsg> out;
        for (size_t i = 0; i < stream.size(); i += step) {
            decoder.Feed(std::string_view(stream).substr(i, step));
            ChannelMsg msg;
            std::string why;
            while (decoder.Next(&msg, &why) == ChannelDecoder::kMessage)
                out.push_back(msg);
        }
        return out;
    };
    const auto whole = decodeAll(stream.size());
    const auto bytewise = decodeAll(1);
    ASSERT_EQ(whole.size(), std::size(messages));
    ASSERT_EQ(bytewise.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(bytewise[i].id, whole[i].id);
        EXPECT_EQ(bytewise[i].record, whole[i].record);
        EXPECT_EQ(bytewise[i].fields, whole[i].fields);
    }
    // The debugger report is its id alone.
    EXPECT_EQ(whole[2].record, Bytes({45, 0}));
}

TEST(AuthFileList, CountsUnitsWithSizesSplitInHalves) {
    // 65536 is the smallest size that needs the high half: it is written as 1 and then 0, which
    // shows the order of the halves.
    const std::string data = AuthFileListData({{u"Python/a.pak", 65536}});
    // Name, zero, high and low halves, zero, and the list's final zero.
    ASSERT_EQ(data.size() / 2, 12u + 1 + 2 + 1 + 1);
    EXPECT_EQ(data.substr(24), Bytes({0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // An empty list is two zero units, not the single one that closes a list with entries.
    EXPECT_EQ(AuthFileListData({}), std::string(4, '\0'));
}

TEST(FileProtocol, AManifestEntryTakesLPlusMPlus77Units) {
    FileEntry entry{"dat/City.prp", "dat/City.prp.gz", std::string(70000, 'c'), 0x8};
    const std::string data = ManifestEntryData(entry);
    // The 77 are 2 zeros after the names, 66 units of digests and 9 more, which begin with the
    // file size and end with the entry's value 8, each as high half, low half and zero.
    EXPECT_EQ(data.size() / 2, entry.clientName.size() + entry.downloadName.size() + 77);
    // The file size 70000 = 0x00011170 as high and low halves after the two digests.
    const size_t sizeAt = (entry.clientName.size() + 1 + entry.downloadName.size() + 1 + 66) * 2;
    EXPECT_EQ(data.substr(sizeAt, 6), Bytes({1, 0, 0x70, 0x11, 0, 0}));
    EXPECT_EQ(data.substr(data.size() - 6), Bytes({0, 0, 8, 0, 0, 0}));
}

// A record starts with two words, its whole size and its id, so it is 8 bytes longer than its
// fields: 4 gives 12, 528 gives 536, and 8 gives the 16 seen in the last check.
TEST(FileProtocol, RecordsCarryTheirOwnSizeAndId) {
    std::string fields(4, '\0');
    EXPECT_EQ(FileRecord(kCli2File_PingRequest, fields).size(), 12u);
    EXPECT_EQ(FileRecord(kCli2File_ManifestRequest, std::string(528, '\0')).size(), 536u);
    EXPECT_EQ(FileRecord(kCli2File_ManifestEntryAck, std::string(8, '\0')).substr(0, 8),
              Bytes({16, 0, 0, 0, 22, 0, 0, 0}));
}

} // namespace
} // namespace test
