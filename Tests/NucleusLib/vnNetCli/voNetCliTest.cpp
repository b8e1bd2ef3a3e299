/*
 * Runs the client's message layer over loopback sockets: the tables built from message
 * descriptors, the handshake with and without a key, the encoding of sends and the decoding of
 * whatever pieces the reads bring. A ChannelOwner connects either to a RawListener, for which the
 * test writes the server's bytes itself, or to a GateKeeperPeer that answers on its own. The
 * NetCli is made when the connection succeeds and is fed from the read callback, and its decoded
 * records land in an Inbox. Callbacks come from pool threads, so the tests wait on conditions with
 * a limit of ten seconds. Owners must let go of their NetCli before the async core is shut down.
 */
#include "vnNetCli/voNetCli.h"
#include "CoreLib/stFormat.h"
#include "support/UserData.h"
#include "support/servers/ClientDh.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/RawListener.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncThread.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetFields.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>

namespace test {
namespace {

using namespace std::chrono_literals;

// Set up while the program starts, ahead of the tests that write and read logs. The variable
// itself is not used again.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::string Hex(const std::string& bytes) {
    std::string out;
    // Unsigned, so that a byte such as 0xFF prints as ff; a plain char may be negative.
    for (unsigned char c : bytes)
        out += ST::format("{02x} ", c).c_str();
    return out;
}

// Takes ints so that numbers and characters can stand in one list. Zero bytes are kept, where a
// string built from a plain literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01. The last shift leaves just eight bits and
// needs no mask.
std::string LE32(uint32_t v) {
    return Bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
}

std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The text may stand anywhere in the line, not just at its start.
        if (line.find(prefix) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// The gatekeeper protocol as the client's side describes it: what it sends
// and what it receives.
const NetMsgField kPingFields[] = {kNetMsgFieldTimeMs, kNetMsgFieldTransId,
                                   NetMsgFieldVarCount(1, 65536), NetMsgFieldVarPtr()};
const NetMsgField kFileAddrReqFields[] = {kNetMsgFieldTransId, NetMsgFieldInteger(1)};
const NetMsgField kAuthAddrReqFields[] = {kNetMsgFieldTransId};
// Name, message id, field table and number of fields. The last has to agree with the array, here
// the four entries of kPingFields.
const NetMsg kCli2GkPing = {"kCli2GateKeeper_PingRequest", 0, kPingFields, 4};
const NetMsg kCli2GkFileAddr = {"kCli2GateKeeper_FileSrvIpAddressRequest", 1, kFileAddrReqFields,
                                2};
const NetMsg kCli2GkAuthAddr = {"kCli2GateKeeper_AuthSrvIpAddressRequest", 2, kAuthAddrReqFields,
                                1};

// The reply has the transaction id before the time, the reverse of the request.
const NetMsgField kPingReplyFields[] = {kNetMsgFieldTransId, kNetMsgFieldTimeMs,
                                        NetMsgFieldVarCount(1, 65536), NetMsgFieldVarPtr()};
// Shared by both address replies. Their record takes 2 bytes for the id, 4 for the transaction id
// and 24 * 2 = 48 for the text, 54 in all.
const NetMsgField kAddrReplyFields[] = {kNetMsgFieldTransId, NetMsgFieldString(24)};
const NetMsg kGk2CliPing = {"kGateKeeper2Cli_PingReply", 0, kPingReplyFields, 4};
const NetMsg kGk2CliFileAddr = {"kGateKeeper2Cli_FileSrvIpAddressReply", 1, kAddrReplyFields, 2};
const NetMsg kGk2CliAuthAddr = {"kGateKeeper2Cli_AuthSrvIpAddressReply", 2, kAddrReplyFields, 2};

// A test protocol for the decoder: the auth server's reply record of six
// fields (50 bytes), a text field and a variable field.
const NetMsgField kReplyFields[] = {NetMsgFieldInteger(4), NetMsgFieldInteger(4),
                                    NetMsgFieldData(16),   NetMsgFieldInteger(4),
                                    NetMsgFieldInteger(4), NetMsgFieldInteger(4, 4)};
const NetMsgField kTextFields[] = {NetMsgFieldString(24)};
// Elements of 2 bytes with a limit of 8: a count of 2 brings 4 bytes of data, and a count of 9 is
// refused.
const NetMsgField kVarFields[] = {NetMsgFieldVarCount(2, 8), NetMsgFieldVarPtr()};
const NetMsgField kSendFields[] = {NetMsgFieldInteger(1), NetMsgFieldInteger(4, 4),
                                   NetMsgFieldString(64), NetMsgFieldVarCount(1, 16),
                                   NetMsgFieldVarPtr()};
// The 50 bytes are 2 for the id, 4 + 4 + 16 + 4 + 4 for the first five fields and 4 * 4 for the
// array at the end.
const NetMsg kReplyMsg = {"Reply", 3, kReplyFields, 6};
const NetMsg kTextMsg = {"Text", 5, kTextFields, 1};
const NetMsg kVarMsg = {"Var", 7, kVarFields, 2};
const NetMsg kSendMsg = {"Send", 9, kSendFields, 5};

// Receives every message record; a record is refused while fRefuse is set.
struct Inbox {
    // Guards the fields below, since Recv runs on pool threads while the test waits or compares.
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::string> fRecords;
    int fRefusals = 0; // records left to refuse
    int fCalls = 0;

    // Static so that it can stand in the receive tables. The inbox comes back as param, the
    // pointer that ChannelOwner hands to NetCliDispatch with each read.
    static bool Recv(const uint8_t msg[], uint32_t bytes, void* param) {
        auto* inbox = static_cast<Inbox*>(param);
        std::lock_guard lock(inbox->fMutex);
        // Refused offers count too, so fCalls can exceed the number of records.
        ++inbox->fCalls;
        if (inbox->fRefusals > 0) {
            --inbox->fRefusals;
            inbox->fChanged.notify_all();
            return false;
        }
        // Copied with its length, because records contain zero bytes.
        inbox->fRecords.emplace_back(reinterpret_cast<const char*>(msg), bytes);
        inbox->fChanged.notify_all();
        return true;
    }
    bool WaitFor(size_t records) {
        std::unique_lock lock(fMutex);
        // The number is a minimum: a test that needs an exact count checks fRecords afterwards.
        // False means that ten seconds went by.
        return fChanged.wait_for(lock, 10s, [&] { return fRecords.size() >= records; });
    }
};

// A connection owner as the protocol clients are: makes the NetCli in the
// connected notice, feeds it every read, and lets go on disconnect.
class ChannelOwner : public AsyncNotifySocketCallbacks {
public:
    ChannelOwner(vnNetCli::NetMsgChannel* channel, Inbox* inbox)
        : fChannel(channel), fInbox(inbox) {}

    void Connect(uint16_t port, EConnType type, uint32_t dataBytes) {
        // dataBytes includes the 4-byte length word that leads the data, so it must be at least 4
        // or the subtraction wraps. With 20 there are 16 zero bytes behind the length, and the
        // whole packet is 31 + 20 = 51 bytes.
        const std::vector<uint8_t> data(dataBytes - 4, 0); // a nil token and the like
        const auto packet = NetMakeConnectPacket(type, 918, data.data(), dataBytes - 4);
        AsyncCancelId id;
        AsyncSocketConnect(&id, {htonl(INADDR_LOOPBACK), port}, this, packet.data(), packet.size());
    }

    void AsyncNotifySocketConnectFailed(voNetAddress) override {
        // Changes nothing, but wakes the waiting test so that it looks at its condition again.
        INote([] {});
    }
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress&,
                                         const voNetAddress&) override {
        // Held across the accept: a read that comes in at once has to wait until fCli is set, or
        // it would find null and end the connection.
        std::lock_guard lock(fMutex);
        fCli = NetCliConnectAccept(sock, fChannel, false, [this](ENetError error) {
            std::lock_guard lock(fMutex);
            fEncryptResults.push_back(error);
            fChanged.notify_all();
            return true;
        });
        fChanged.notify_all();
        return true;
    }
    void AsyncNotifySocketDisconnect(AsyncSocket) override {
        INote([this] { ++fDisconnects; });
    }
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer,
                                                size_t bytes) override {
        // Under the owner's lock, so that a release cannot delete the
        // channel state while it decodes.
        std::lock_guard lock(fMutex);
        // Without a NetCli, as after Release, or when the decoder refuses the input, the empty
        // result ends the reading.
        if (!fCli || !NetCliDispatch(fCli, buffer, static_cast<uint32_t>(bytes), fInbox))
            return std::nullopt;
        // The whole buffer is reported as used even if it ends in the middle of a message, so the
        // NetCli has to keep the unfinished part itself.
        return bytes;
    }

    // Sends one message and flushes, as a protocol client does.
    void Send(std::initializer_list<uintptr_t> args) {
        std::lock_guard lock(fMutex);
        // The first word is the message id, followed by one word per field of its descriptor;
        // arrays, texts and variable data are passed as addresses. fCli must exist by now, which
        // the tests ensure by waiting for the encrypt callback.
        const std::vector<uintptr_t> msg(args);
        NetCliSend(fCli, msg.data(), static_cast<uint32_t>(msg.size()));
        NetCliFlush(fCli);
    }

    bool WaitFor(const std::function<bool()>& condition) {
        // The condition runs with the lock held and may read the owner's fields directly. Do not
        // call this while already holding fMutex: the wait gives up one level of a recursive lock,
        // so the callbacks would stay shut out until the time is up.
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, 10s, condition);
    }
    bool WaitForEncrypt() {
        return WaitFor([this] { return !fEncryptResults.empty(); });
    }
    bool WaitForDisconnect() {
        return WaitFor([this] { return fDisconnects == 1; });
    }
    void Release() {
        std::lock_guard lock(fMutex);
        // fCli is cleared before the deletion gets the pointer, so a second Release, such as the
        // one in TearDown, does nothing.
        if (fCli)
            NetCliDelete(std::exchange(fCli, nullptr), true);
    }

    // Recursive because the encrypt callback takes it again when it is called from within
    // NetCliDispatch, where the read callback already holds it.
    std::recursive_mutex fMutex;
    std::vector<ENetError> fEncryptResults;
    int fDisconnects = 0;

private:
    template <class F>
    void INote(F change) {
        std::lock_guard lock(fMutex);
        change();
        fChanged.notify_all();
    }

    // The plain std::condition_variable works with std::mutex alone, and fMutex is a recursive
    // one.
    std::condition_variable_any fChanged;
    vnNetCli::NetMsgChannel* fChannel;
    Inbox* fInbox;
    NetCli* fCli = nullptr;
};

class NetCliTest : public testing::Test {
protected:
    void SetUp() override { AsyncCoreInitialize(); }
    void TearDown() override {
        // The order matters. The owners let go of their connections first, then the core shuts
        // down, and the owners are deleted after that, because callbacks may still point to them
        // until the core has stopped. The fixture's channel references go last.
        for (auto& owner : fOwners)
            owner->Release();
        AsyncCoreDestroy(30000);
        EXPECT_EQ(AsyncPerfThreadsCurr(), 0);
        fOwners.clear();
        for (auto* channel : fChannels)
            channel->UnRef();
    }

    vnNetCli::NetMsgChannel* TestChannel(const NetDhConstants& dh = {}) {
        static const NetMsgInitSend send[] = {{&kSendMsg}, {&kCli2GkAuthAddr}};
        const NetMsgInitRecv recv[] = {
            {&kReplyMsg, &Inbox::Recv}, {&kTextMsg, &Inbox::Recv}, {&kVarMsg, &Inbox::Recv}};
        // The fixture keeps the pointer and gives up its reference in TearDown, so callers must
        // not release the channel themselves.
        return fChannels.emplace_back(NetMsgChannelCreate(0, send, 2, recv, 3, dh));
    }
    vnNetCli::NetMsgChannel* GateKeeperChannel(const NetDhConstants& dh = {}) {
        static const NetMsgInitSend send[] = {
            {&kCli2GkPing}, {&kCli2GkFileAddr}, {&kCli2GkAuthAddr}};
        const NetMsgInitRecv recv[] = {{&kGk2CliPing, &Inbox::Recv},
                                       {&kGk2CliFileAddr, &Inbox::Recv},
                                       {&kGk2CliAuthAddr, &Inbox::Recv}};
        return fChannels.emplace_back(
            NetMsgChannelCreate(kNetProtocolCli2GateKeeperValue, send, 3, recv, 3, dh));
    }
    ChannelOwner& MakeOwner(vnNetCli::NetMsgChannel* channel, Inbox* inbox) {
        // Held through unique_ptr, so the returned reference stays valid when the vector grows.
        return *fOwners.emplace_back(std::make_unique<ChannelOwner>(channel, inbox));
    }

    // A gatekeeper connection to peer, keyed with a fresh key exchange or in
    // the clear; the caller waits for its encryption to be settled.
    ChannelOwner& ConnectGateKeeper(GateKeeperPeer& peer, bool keyed, Inbox& inbox) {
        KeyExchange kex;
        if (keyed) {
            kex = KeyExchange::Generate(7);
            // The peer needs its side of the exchange before the client connects, since the
            // handshake begins with the connection.
            peer.SetKeyExchange(kex);
        }
        ChannelOwner& owner = MakeOwner(
            GateKeeperChannel(keyed ? test::ClientDhConstants(kex) : NetDhConstants{}), &inbox);
        owner.Connect(peer.Port(), ::kConnTypeCliToGateKeeper, 20);
        return owner;
    }

    // A raw listener that takes the connect packet and the client's
    // key-exchange packet; the test then plays the server byte by byte.
    ChannelOwner& ConnectRaw(RawListener& listener, Inbox& inbox, NetDhConstants dh = {}) {
        // An echo would send the client's own packets back, and the client would take them for the
        // server's answer.
        listener.SetEcho(false);
        ChannelOwner& owner = MakeOwner(TestChannel(dh), &inbox);
        owner.Connect(listener.Port(), ::kConnTypeCliToGateKeeper, 20);
        // 51 bytes of connect packet and 2 of an empty key-exchange packet. Once they are in, the
        // listener has a connection that Conn can name.
        EXPECT_TRUE(listener.WaitForReceived(51 + 2));
        return owner;
    }
    // Throws if nothing has connected yet, so ConnectRaw has to come first.
    LoopbackServer::ConnId Conn(RawListener& listener) { return listener.Connections().at(0); }

    static constexpr uint32_t kNetProtocolCli2GateKeeperValue = 2;
    std::vector<vnNetCli::NetMsgChannel*> fChannels;
    std::vector<std::unique_ptr<ChannelOwner>> fOwners;
};

TEST_F(NetCliTest, ChannelTablesReachTheHighestIdAndLeaveOtherSlotsEmpty) {
    std::vector<NetMsg> msgs;
    for (uint32_t id : {0u, 48u, 4097u, 4098u})
        msgs.push_back({"m", id, kTextFields, 1});
    // The addresses are taken after msgs is complete. Adding to msgs later could move its elements
    // and leave these pointers dangling.
    std::vector<NetMsgInitRecv> recv;
    for (const NetMsg& msg : msgs)
        recv.push_back({&msg, &Inbox::Recv});
    const NetMsgInitSend send[] = {{&kSendMsg}};
    vnNetCli::NetMsgChannel* channel =
        NetMsgChannelCreate(4, send, 1, recv.data(), static_cast<uint32_t>(recv.size()), {});
    // The tables are indexed by message id: four messages up to id 4098 need 4099 slots, and the
    // single send message with id 9 needs 10.
    EXPECT_EQ(channel->m_recvMsgs.size(), 4099u);
    EXPECT_EQ(channel->m_sendMsgs.size(), 10u);
    EXPECT_NE(channel->RecvMsg(48), nullptr);
    EXPECT_NE(channel->RecvMsg(4098), nullptr);
    // Two gaps beside used ids, the last gap before 4097, the first index past the end and one far
    // beyond it: each has to give null.
    for (uint32_t id : {1u, 49u, 4096u, 4099u, 70000u})
        EXPECT_EQ(channel->RecvMsg(id), nullptr) << id;
    EXPECT_EQ(channel->SendMsg(9), &kSendMsg);
    EXPECT_EQ(channel->SendMsg(8), nullptr);
    channel->UnRef();
}

TEST_F(NetCliTest, WithoutAModulusTheHandshakeIsInTheClearAndSoIsEveryLaterByte) {
    RawListener listener;
    Inbox inbox;
    ChannelOwner& owner = ConnectRaw(listener, inbox);
    // The connect packet, then the key-exchange packet without a key.
    const std::string received = listener.Received();
    ASSERT_EQ(received.size(), 53u);
    EXPECT_EQ(received[0], char(::kConnTypeCliToGateKeeper));
    EXPECT_EQ(received.substr(31, 4), LE32(20));
    // The second byte counts the whole packet with its two leading bytes. So 0 2 carries nothing,
    // as does the answer 1 2, while the 1 9 and 2 6 used further down have seven and four bytes
    // behind them.
    EXPECT_EQ(received.substr(51), Bytes({0, 2}));

    listener.Send(Conn(listener), Bytes({1, 2}));
    ASSERT_TRUE(owner.WaitForEncrypt());
    EXPECT_EQ(owner.fEncryptResults, std::vector<ENetError>{kNetSuccess});
    owner.Send({2, 0x01020304});
    ASSERT_TRUE(listener.WaitForReceived(53 + 6));
    // The message id as two bytes, then the transaction id with its lowest byte first: six
    // readable bytes.
    EXPECT_EQ(listener.Received().substr(53), Bytes({2, 0, 4, 3, 2, 1}));
}

TEST_F(NetCliTest, SendEncodesEachFieldKind) {
    RawListener listener;
    Inbox inbox;
    ChannelOwner& owner = ConnectRaw(listener, inbox);
    listener.Send(Conn(listener), Bytes({1, 2}));
    ASSERT_TRUE(owner.WaitForEncrypt());

    const uint32_t ints[4] = {1, 2, 3, 0x04030201};
    const std::u16string seventy(70, u'a');
    // Integer(0,1) takes the lowest byte; Integer(4,4) the array; a text of
    // 70 characters in a String(64) leaves as its first 63; VarCount 0 and
    // its VarPtr are four zero bytes.
    owner.Send({9, 0x1FF, reinterpret_cast<uintptr_t>(ints),
                reinterpret_cast<uintptr_t>(seventy.c_str()), 0, 0});
    std::string expected = Bytes({9, 0, 0xFF});
    for (uint32_t v : ints)
        expected += LE32(v);
    // The length in front of the text counts characters, not bytes: 63 stands before 126 bytes.
    expected += Bytes({63, 0});
    for (int i = 0; i < 63; ++i)
        expected += Bytes({'a', 0});
    expected += LE32(0);
    // An empty text is 00 00.
    owner.Send({9, 7, reinterpret_cast<uintptr_t>(ints), reinterpret_cast<uintptr_t>(u""), 2,
                reinterpret_cast<uintptr_t>("xy")});
    expected += Bytes({9, 0, 7});
    for (uint32_t v : ints)
        expected += LE32(v);
    expected += Bytes({0, 0}) + LE32(2) + "xy";
    // The first message has 2 + 1 + 16 + 2 + 126 + 4 = 151 bytes and the second 2 + 1 + 16 + 2 + 4
    // + 2 = 27. TCP may deliver them in pieces, so the full number is awaited before comparing.
    ASSERT_TRUE(listener.WaitForReceived(53 + expected.size()));
    EXPECT_EQ(Hex(listener.Received().substr(53)), Hex(expected));
}

TEST_F(NetCliTest, RecordsFollowTheDescriptorsWhateverTheReadsSplit) {
    RawListener listener;
    Inbox inbox;
    ChannelOwner& owner = ConnectRaw(listener, inbox);
    std::string reply = Bytes({3, 0}) + LE32(7) + LE32(0) + std::string(16, 'u') + LE32(1) +
                        LE32(2) + LE32(3) + LE32(4) + LE32(5) + LE32(6);
    const std::string text = Bytes({5, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0});
    const std::string empty = Bytes({5, 0, 0, 0});
    const std::string var = Bytes({7, 0}) + LE32(2) + std::string(4, 'v'); // two 2-byte elements
    const std::string zeroVar = Bytes({7, 0}) + LE32(0);
    // The Encrypt answer and the first message in one read; the rest a byte
    // at a time.
    listener.Send(Conn(listener), Bytes({1, 2}) + reply);
    // The cuts fall inside ids, lengths, texts and counts alike, so the decoder has to be able to
    // stop and resume at each of them.
    for (char c : text + empty + var + zeroVar)
        listener.Send(Conn(listener), std::string(1, c));
    ASSERT_TRUE(inbox.WaitFor(5));
    EXPECT_EQ(owner.fEncryptResults, std::vector<ENetError>{kNetSuccess});
    std::lock_guard lock(inbox.fMutex);
    ASSERT_EQ(inbox.fRecords.size(), 5u);
    EXPECT_EQ(inbox.fRecords[0].size(), 50u);
    EXPECT_EQ(inbox.fRecords[0], reply);
    // A String(24) takes 48 bytes of the record whatever the text.
    EXPECT_EQ(Hex(inbox.fRecords[1]),
              Hex(Bytes({5, 0, 'a', 0, 'b', 0, 'c', 0}) + std::string(42, '\0')));
    // On the wire this message has four bytes, in the record fifty: the text's place is filled
    // with zeros.
    EXPECT_EQ(inbox.fRecords[2], Bytes({5, 0}) + std::string(48, '\0'));
    // A variable field keeps its count in the record, unlike a text, whose length word is dropped.
    EXPECT_EQ(inbox.fRecords[3], var);
    EXPECT_EQ(inbox.fRecords[4], zeroVar);
    // Five calls for five records: no record was offered before it was whole, and none twice.
    EXPECT_EQ(inbox.fCalls, 5);
}

TEST_F(NetCliTest, ARecordItsFunctionRefusesIsOfferedAgainWithTheNextRead) {
    RawListener listener;
    Inbox inbox;
    // Set before connecting, so the first record is refused however early it arrives.
    inbox.fRefusals = 1;
    ChannelOwner& owner = ConnectRaw(listener, inbox);
    const std::string text = Bytes({5, 0, 1, 0, 'z', 0});
    listener.Send(Conn(listener), Bytes({1, 2}) + text);
    ASSERT_TRUE(owner.WaitForEncrypt());
    ASSERT_TRUE(owner.WaitFor([&] {
        // The inbox's lock is taken while the owner's is held, the same order as in a read, which
        // gets to Inbox::Recv through NetCliDispatch.
        std::lock_guard lock(inbox.fMutex);
        return inbox.fCalls == 1;
    }));
    // New input makes the decoder run again. It first offers the held record with the 'z' and then
    // the empty text, so the order is kept.
    listener.Send(Conn(listener), Bytes({5, 0, 0, 0}));
    ASSERT_TRUE(inbox.WaitFor(2));
    std::lock_guard lock(inbox.fMutex);
    EXPECT_EQ(inbox.fRecords[0].substr(0, 4), Bytes({5, 0, 'z', 0}));
    EXPECT_EQ(inbox.fRecords[1], Bytes({5, 0}) + std::string(48, '\0'));
    EXPECT_EQ(LinesOf(ReadLog("OLD_ASYNC_LOG.0.log"), "ERR_DISPATCH_FAILED").size(), 1u);
}

// Input the decoder refuses: one refusal line, reading ends and the socket
// closes; nothing reaches a receive function.
TEST_F(NetCliTest, BadInputFromTheServerIsRefusedAndEndsTheConnection) {
    struct Case {
        const char* fName;
        std::string fBytes;
        const char* fLogLine;
    };
    // String(24) holds 23 characters and a closing zero, so a length of 24 is already too long.
    std::string longText = Bytes({5, 0, 24, 0});
    for (int i = 0; i < 24; ++i)
        longText += Bytes({'a', 0});
    std::string longestText = Bytes({5, 0, 23, 0});
    for (int i = 0; i < 23; ++i)
        longestText += Bytes({'a', 0});
    // The second case sends a text of 23 characters, which has to pass, before the one of 24. In
    // the third all 18 bytes of data are present, and the count of 9 alone is the reason to
    // refuse.
    const Case cases[] = {
        {"unknown id", Bytes({4, 0, 1, 2, 3}),
         "vnNetCli: ERR_NO_HANDLER. msg: (unknown) (4). cli: 0x"},
        {"text as long as its capacity", longestText + longText,
         "vnNetCli: ERR_BAD_COUNT. msg: Text (5). cli: 0x"},
        {"count above its limit", Bytes({7, 0}) + LE32(9) + std::string(18, 'v'),
         "vnNetCli: ERR_BAD_COUNT. msg: Var (7). cli: 0x"},
    };
    // Kept beyond the loop for the checks at the end, and on the heap so that the addresses held
    // by the owners do not change as the vector grows.
    std::vector<std::unique_ptr<Inbox>> inboxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        RawListener listener;
        Inbox& inbox = *inboxes.emplace_back(std::make_unique<Inbox>());
        ChannelOwner& owner = ConnectRaw(listener, inbox);
        listener.Send(Conn(listener), Bytes({1, 2}) + c.fBytes);
        ASSERT_TRUE(owner.WaitForDisconnect());
        EXPECT_TRUE(listener.WaitForOpen(0));
        // The log grows from case to case, but each case looks for a different message name and
        // id, so lines of the earlier ones are not counted.
        const auto lines = LinesOf(ReadLog("OLD_ASYNC_LOG.0.log"), c.fLogLine);
        EXPECT_EQ(lines.size(), 1u);
    }
    EXPECT_EQ(RefusalLines().size(), 3u);
    // A text of capacity less one passed; nothing else reached a function.
    EXPECT_EQ(inboxes[0]->fCalls, 0);
    EXPECT_EQ(inboxes[1]->fRecords.size(), 1u);
    EXPECT_EQ(inboxes[2]->fCalls, 0);
}

TEST_F(NetCliTest, ConnectPhaseFaultsEndReading) {
    struct Case {
        const char* fName;
        bool fKeyed;
        std::string fAnswer;
        std::vector<ENetError> fCallbacks;
    };
    const KeyExchange kex = KeyExchange::Generate(5);
    // An answer has to suit the client: a key is refused without a modulus, and an empty answer is
    // refused with one. Of these cases only the error packet reaches the callback, with the code
    // from its four data bytes; the others end the connection without a call.
    const Case cases[] = {
        {"01 09 without a modulus", false, Bytes({1, 9, 1, 2, 3, 4, 5, 6, 7}), {}},
        {"01 02 with a modulus", true, Bytes({1, 2}), {}},
        {"another packet", false, Bytes({3, 2}), {}},
        {"error 02 06", false, Bytes({2, 6}) + LE32(kNetErrLoginDenied), {kNetErrLoginDenied}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        RawListener listener;
        Inbox inbox;
        ChannelOwner& owner =
            ConnectRaw(listener, inbox, c.fKeyed ? test::ClientDhConstants(kex) : NetDhConstants{});
        // The answer split in two reads still counts as one packet.
        listener.Send(Conn(listener), c.fAnswer.substr(0, 1));
        // Gives the first byte time to be read alone. The outcome has to be the same if both parts
        // arrive together.
        std::this_thread::sleep_for(20ms);
        listener.Send(Conn(listener), c.fAnswer.substr(1));
        ASSERT_TRUE(owner.WaitForDisconnect());
        std::lock_guard lock(owner.fMutex);
        EXPECT_EQ(owner.fEncryptResults, c.fCallbacks);
    }
}

TEST_F(NetCliTest, HandshakeSplitByTcpWaitsForItsOtherByte) {
    RawListener listener;
    Inbox inbox;
    ChannelOwner& owner = ConnectRaw(listener, inbox);
    listener.Send(Conn(listener), Bytes({1}));
    // Time enough for the single byte to be read, so that a callback made too early would show in
    // the check below.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(owner.fMutex);
        EXPECT_TRUE(owner.fEncryptResults.empty());
    }
    listener.Send(Conn(listener), Bytes({2}));
    ASSERT_TRUE(owner.WaitForEncrypt());
    // Under the owner's lock: the listener's close at the end of the test
    // reaches the owner on a pool thread.
    std::lock_guard lock(owner.fMutex);
    EXPECT_EQ(owner.fDisconnects, 0);
}

TEST_F(NetCliTest, GateKeeperPeerAnswersInTheClearAndEnciphered) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "clear");
        GateKeeperPeer peer;
        peer.SetAuthServer("127.0.0.1:14618");
        Inbox inbox;
        ChannelOwner& owner = ConnectGateKeeper(peer, keyed, inbox);
        ASSERT_TRUE(owner.WaitForEncrypt());
        ASSERT_TRUE(peer.WaitForReady(1));
        // The peer has a session key just in the keyed round, which proves that the two rounds
        // really differ.
        EXPECT_EQ(peer.SessionKey(peer.ReadyConnections()[0]).has_value(), keyed);
        owner.Send({2, 77});
        ASSERT_TRUE(inbox.WaitFor(1));
        ASSERT_TRUE(peer.WaitForMessage(2));
        EXPECT_EQ(peer.Messages(2)[0].msg.U32(0), 77u);
        std::lock_guard lock(inbox.fMutex);
        const std::string& record = inbox.fRecords[0];
        ASSERT_EQ(record.size(), 2u + 4 + 48);
        EXPECT_EQ(record.substr(0, 6), Bytes({2, 0}) + LE32(77));
        // The text starts behind the message id and the transaction id, 2 + 4 = 6, and the zeros
        // that fill up its place end the string.
        std::u16string address(reinterpret_cast<const char16_t*>(record.data() + 6));
        EXPECT_EQ(address, u"127.0.0.1:14618");
    }
}

// The connection keeps its encoding and ciphering buffers from one send to
// the next and lets go of one that a large message grew: each message of a
// run of small, large and small ones arrives whole and in order, in the
// clear and enciphered.
TEST_F(NetCliTest, SmallMessagesAfterALargeOneArriveWholeInTheClearAndEnciphered) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "clear");
        GateKeeperPeer peer;
        Inbox inbox;
        ChannelOwner& owner = ConnectGateKeeper(peer, keyed, inbox);
        ASSERT_TRUE(owner.WaitForEncrypt());
        const size_t sizes[] = {3, 20000, 5, 0, 1500};
        std::vector<std::string> payloads;
        for (const size_t bytes : sizes) {
            // The letter is worked out before the payload is added and the ids below after it: the
            // first message is "aaa" with transaction id 1 and time 1001, the second is 20000
            // times 'b' with id 2.
            payloads.emplace_back(bytes, static_cast<char>('a' + payloads.size()));
            owner.Send({0, 1000 + payloads.size(), payloads.size(), bytes,
                        reinterpret_cast<uintptr_t>(payloads.back().data())});
        }
        ASSERT_TRUE(peer.WaitForMessage(0, payloads.size()));
        const auto pings = peer.Messages(0);
        ASSERT_EQ(pings.size(), payloads.size());
        for (size_t i = 0; i < payloads.size(); ++i) {
            EXPECT_EQ(pings[i].msg.U32(1), i + 1);
            // Field 3 is the variable data. The payload of size 0 has to arrive as an empty one
            // and not be left out.
            EXPECT_EQ(pings[i].msg.Bytes(3), payloads[i]) << "message " << i;
        }
        // Every reply in before the inbox and the peer go.
        EXPECT_TRUE(inbox.WaitFor(payloads.size()));
        // The owner lives until TearDown, but the inbox and the peer end with this round, so the
        // connection must be let go here.
        owner.Release();
    }
}

} // namespace
} // namespace test
