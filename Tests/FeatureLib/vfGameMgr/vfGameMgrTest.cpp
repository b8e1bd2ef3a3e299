/*
 * Drives the game manager and its three game clients against a loopback peer and checks both
 * directions of the traffic. A test joins or creates a game, reads the bytes the peer received,
 * delivers hand-built server messages and compares what the handlers heard. The recorders turn
 * handler calls into text lines in one shared list, so a single comparison checks content and
 * order. Replies are matched by transaction id, later messages by game id, so a test has to wait
 * for its request, reply to it, and only then address the game.
 */
#include "vfGameMgr/vfGameMgr.h"
#include "vfGameMgr/vfGameMgrCreatable.h"

#include "NetClientFixture.h"
#include "support/UserData.h"
#include "support/servers/GamePeer.h"
#include "vnFactory/voFactory.h"
#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace test {
namespace {

using namespace std::chrono_literals;

// Initialised at namespace scope so that the call has run before the first test starts; the value
// itself is not read.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

constexpr uint32_t kLoopbackHost = 0x0100007F;
// Server messages that name this id change the client's own joined and owned state; the tests use
// 12 for somebody else.
constexpr uint32_t kLocalPlayer = 7;

using Calls = std::vector<std::string>;

std::string Str(const ST::string& text) {
    return std::string(text.c_str(), text.size());
}

// Handlers that write every call they get as one line.
class BlueSpiralRecorder : public vfGmBlueSpiralHandler {
public:
    // Only the pointer is kept, so the list must outlive the recorder. The fixture's list does,
    // since recorders live inside a test body.
    explicit BlueSpiralRecorder(Calls* calls) : fCalls(calls) {}
    void OnGameCliInstance(EGameJoinError r) override { Add("Instance " + std::to_string(r)); }
    void OnGameCliDelete() override { Add("Delete"); }
    void OnPlayerJoined(uint32_t p) override { Add("Joined " + std::to_string(p)); }
    void OnPlayerLeft(uint32_t p) override { Add("Left " + std::to_string(p)); }
    void OnOwnerChanged(uint32_t p) override { Add("Owner " + std::to_string(p)); }
    void OnClothOrder(const uint8_t order[7]) override {
        std::string line = "ClothOrder";
        for (int i = 0; i < 7; ++i)
            line += " " + std::to_string(order[i]);
        Add(line);
    }
    void OnClothHit() override { Add("ClothHit"); }
    void OnGameWon() override { Add("Won"); }
    void OnGameOver() override { Add("Over"); }
    void OnGameStarted(bool spin) override { Add(spin ? "Started spin" : "Started"); }

private:
    // The prefix tells handlers apart when several write to the same list, which lets a test check
    // the order of calls across games.
    void Add(std::string line) { fCalls->push_back("spiral " + line); }
    Calls* fCalls;
};

class MarkerRecorder : public vfGmMarkerHandler {
public:
    explicit MarkerRecorder(Calls* calls) : fCalls(calls) {}
    void OnGameCliInstance(EGameJoinError r) override { Add("Instance " + std::to_string(r)); }
    void OnGameCliDelete() override { Add("Delete"); }
    void OnPlayerJoined(uint32_t p) override { Add("Joined " + std::to_string(p)); }
    void OnPlayerLeft(uint32_t p) override { Add("Left " + std::to_string(p)); }
    void OnTemplateCreated(const ST::string& t) override { Add("Template " + Str(t)); }
    void OnGameDeleted(bool ok) override { Add(ok ? "Deleted ok" : "Deleted failed"); }
    void OnGamePaused(uint32_t left) override { Add("Paused " + std::to_string(left)); }
    void OnMarkerAdded(double x, double y, double z, uint32_t id, const ST::string& name,
                       const ST::string& age) override {
        // std::to_string prints a double with six decimals, so 1.0 is recorded as 1.000000 and the
        // expected lines must spell it that way.
        Add("Marker " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
            " " + std::to_string(id) + " " + Str(name) + " " + Str(age));
    }
    void OnMarkerCaptured(uint32_t id, uint8_t team) override {
        Add("Captured " + std::to_string(id) + " " + std::to_string(team));
    }

private:
    void Add(std::string line) { fCalls->push_back("marker " + line); }
    Calls* fCalls;
};

class VarSyncRecorder : public vfGmVarSyncHandler {
public:
    explicit VarSyncRecorder(Calls* calls) : fCalls(calls) {}
    void OnGameCliInstance(EGameJoinError r) override { Add("Instance " + std::to_string(r)); }
    void OnGameCliDelete() override { Add("Delete"); }
    void OnPlayerLeft(uint32_t p) override { Add("Left " + std::to_string(p)); }
    void OnVarChanged(uint32_t id, const vfGmVarSyncValue& v) override {
        Add("Changed " + std::to_string(id) + " " + Value(v));
    }
    void OnAllVarsSent() override { Add("AllSent"); }
    void OnVarCreated(const ST::string& name, uint32_t id, const vfGmVarSyncValue& v) override {
        Add("Created " + Str(name) + " " + std::to_string(id) + " " + Value(v));
    }

private:
    // Text is quoted and numbers are not, so the text 7.000000 and the number 7 give different
    // lines.
    static std::string Value(const vfGmVarSyncValue& v) {
        if (const auto* text = std::get_if<ST::string>(&v))
            return "'" + Str(*text) + "'";
        return std::to_string(std::get<double>(v));
    }
    void Add(std::string line) { fCalls->push_back("varsync " + line); }
    Calls* fCalls;
};

// Assembles the value from its lowest byte up, whatever the host's byte order: 2D 00 00 00 gives
// 45. at() throws when the message ends too early, so a short message fails the test instead of
// being read past its end.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= uint32_t(uint8_t(bytes.at(at + b))) << (8 * b);
    return v;
}

// Collects the bits as an integer first and then copies them, because reading a double through a
// pointer to another type would be undefined.
double F64At(const std::string& bytes, size_t at) {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
        bits |= uint64_t(uint8_t(bytes.at(at + b))) << (8 * b);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The UTF-16 units of a text field up to its first zero.
std::u16string TextAt(const std::string& bytes, size_t at, size_t capacity) {
    // The offset counts bytes but the capacity counts units, so a capacity of 256 covers 512
    // bytes. Without a zero unit the result has exactly capacity units.
    std::u16string out;
    for (size_t i = 0; i < capacity; ++i) {
        const char16_t unit =
            char16_t(uint8_t(bytes.at(at + 2 * i)) | (uint8_t(bytes.at(at + 2 * i + 1)) << 8));
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

// The raw bytes as they lie in memory, for comparison with the 16 bytes found in a message.
std::string Uuid(const voUUID& id) {
    return std::string(reinterpret_cast<const char*>(id.fData), sizeof(id.fData));
}

class GameMgrTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliGameInstall();
        StartCore(Fast());
        // The peer listens on its own port, so this has to precede the connect below.
        SetClientPort(fPeer.Port());
        // The tests expect transaction ids to count from 1, so each needs a manager that starts
        // afresh.
        vfGameMgrTestRestart();
        NetCommPlayer player;
        player.playerInt = kLocalPlayer;
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(kLocalPlayer);

        // Game-manager messages travel over a joined game connection, so the connect and the age
        // join are completed here, before a test sends anything.
        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        NetCliGameJoinAgeRequest(1, voUUID(), kLocalPlayer, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));
        // The newest ready connection is the one just joined; server messages are delivered on it
        // and one test closes it.
        fConn = fPeer.ReadyConnections().back();
    }
    // By now the test's own recorders are gone, so clients still in the table are released with no
    // handler to tell. The port and the player list were changed through free functions and would
    // carry over to the next test if not put back.
    void TearDown() override {
        vfGameMgr::Shutdown();
        StopCore();
        SetClientPort(kDefaultClientPort);
        NetCommSetPlayerList({});
    }

    // Must not be called after Shutdown, when GetInstance returns null; the last test therefore
    // asks GetInstance directly.
    vfGameMgr& Mgr() { return *vfGameMgr::GetInstance(); }

    // The game-manager messages the peer has, their bytes.
    std::vector<std::string> Sent() {
        // Holds everything since the test began, so indexes and counts are cumulative: the first
        // join or create stays at index 0.
        std::vector<std::string> out;
        for (const auto& received : fPeer.Messages(kCli2Game_GameMgrMsg))
            out.push_back(received.msg.Bytes(1));
        return out;
    }
    std::vector<std::string> WaitSent(size_t count) {
        // A fatal assertion cannot be used in a function that returns a value, so callers check
        // the size themselves before they index the result.
        EXPECT_TRUE(fPeer.WaitForMessage(kCli2Game_GameMgrMsg, count));
        return Sent();
    }

    // A server message, made with the clients' own writer.
    void Deliver(vfGameMsgWriter& msg) { DeliverBytes(MsgBytes(msg)); }
    static std::string MsgBytes(vfGameMsgWriter& msg) {
        // Called after the fields are written, because the header carries the length of the whole
        // message. Its 16 bytes hold message id, transaction id, game id and length, four bytes
        // each.
        msg.Header();
        return std::string(msg.Bytes().begin(), msg.Bytes().end());
    }
    // The pump posts the message to the manager within a few passes; a
    // loaded machine may need many.
    void DeliverBytes(std::string bytes) {
        fPeer.SendGameMgrMsg(fConn, std::move(bytes));
        // A fixed time rather than a condition, since many tests expect that a message causes no
        // call, and there is nothing to wait for in that case.
        PumpFor(250ms);
    }
    // A header and nothing more.
    static std::string Bare(uint32_t id, uint32_t gameId) {
        // The length field truthfully says 16, so what is wrong with such a message is that its
        // body is too short for its id.
        vfGameMsgWriter msg(id, 0, gameId);
        return MsgBytes(msg);
    }

    // The header's game id is 0 because the client has none yet; the transaction id finds it, and
    // the new game id comes last in the body. The owner 99 is neither the local player nor the
    // other one the tests use.
    void Reply(uint32_t transId, int32_t result, uint32_t newGameId) {
        vfGameMsgWriter msg(kSrv2Cli_GameMgr_GameInstance, transId, 0);
        msg.U32(static_cast<uint32_t>(result));
        msg.U32(99); // ownerId
        msg.Uuid(voUUID());
        msg.U32(newGameId);
        Deliver(msg);
    }
    // For messages whose body is one 32-bit player id: joined, left and owner change, 20 bytes in
    // all.
    void Shared(uint32_t id, uint32_t gameId, uint32_t value) {
        vfGameMsgWriter msg(id, 0, gameId);
        msg.U32(value);
        Deliver(msg);
    }

    GamePeer fPeer;
    LoopbackServer::ConnId fConn = 0;
    Calls fCalls;
};

TEST_F(GameMgrTest, TheClassesAreKnownToTheFactoryButNeverMade) {
    for (uint16_t index : {uint16_t(0x047C), uint16_t(0x0480), uint16_t(0x047F), uint16_t(0x0483)})
        EXPECT_EQ(voFactory::Create(index), nullptr);
    EXPECT_TRUE(vfGmBlueSpiral::HasBaseClass(vfGameCli::Index()));
    EXPECT_TRUE(vfGmMarker::HasBaseClass(0x047F));
    EXPECT_TRUE(vfGmVarSync::HasBaseClass(0x0483));
    // Without an auth connection no server has announced any game.
    EXPECT_FALSE(vfGmBlueSpiral::IsSupported() || vfGmMarker::IsSupported() ||
                 vfGmVarSync::IsSupported());
}

TEST_F(GameMgrTest, CreateRequestsHaveTheirLayouts) {
    BlueSpiralRecorder spiral(&fCalls);
    VarSyncRecorder varSync(&fCalls);
    MarkerRecorder marker(&fCalls);
    // The order of these three calls fixes the transaction ids 1, 2 and 3 that are checked below.
    vfGmBlueSpiral::Join(&spiral, 3);
    vfGmVarSync::Join(&varSync);
    vfGmMarker::Create(&marker, kMarkerGameCapture, 600, ST::string(std::string(100, 't')));
    const auto sent = WaitSent(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Mgr().TransactionCount(), 3u);

    for (int i = 0; i < 2; ++i) {
        const std::string& join = sent[i];
        // 16 header bytes, game id 4, options 4, type id 16, data size 4 and one data byte make
        // 45. The size at offset 40 counts only what follows it, here 1.
        ASSERT_EQ(join.size(), 45u);
        EXPECT_EQ(U32At(join, 0), 1u);     // JoinGame
        EXPECT_EQ(U32At(join, 4), i + 1u); // transaction ids from 1
        EXPECT_EQ(U32At(join, 8), 0u);     // recvGameId
        EXPECT_EQ(U32At(join, 12), 45u);   // messageBytes
        // The spiral join sends the table id it was given; the VarSync join takes none and sends
        // 255.
        EXPECT_EQ(U32At(join, 16), i == 0 ? 3u : 255u);
        EXPECT_EQ(U32At(join, 20), 4u); // kGameJoinCommon
        EXPECT_EQ(join.substr(24, 16), Uuid(i == 0 ? kGameTypeId_BlueSpiral : kGameTypeId_VarSync));
        EXPECT_EQ(U32At(join, 40), 1u);
        EXPECT_EQ(join[44], '\0');
    }
    const std::string& create = sent[2];
    // 16 header, 16 type id, 4 and 4 up to offset 40, then 1 type byte, 512 name, 4 time limit and
    // 160 template id: 717. The size at offset 36 is the 677 bytes after offset 40.
    ASSERT_EQ(create.size(), 717u);
    EXPECT_EQ(U32At(create, 0), 0u); // CreateGame
    EXPECT_EQ(U32At(create, 4), 3u);
    EXPECT_EQ(U32At(create, 12), 717u);
    EXPECT_EQ(create.substr(16, 16), Uuid(kGameTypeId_Marker));
    EXPECT_EQ(U32At(create, 32), 0u);
    EXPECT_EQ(U32At(create, 36), 677u);
    EXPECT_EQ(create[40], char(kMarkerGameCapture));
    EXPECT_EQ(create.substr(41, 512), std::string(512, '\0')); // the name goes empty
    EXPECT_EQ(U32At(create, 553), 600u);
    // A template id of 100 units is cut to 79 and a zero.
    EXPECT_EQ(TextAt(create, 557, 80), std::u16string(79, u't'));
    // The eightieth unit starts 158 bytes into the field, so these are bytes 715 and 716, the last
    // two of the message.
    EXPECT_EQ(create.substr(557 + 158, 2), std::string(2, '\0'));
    // Sending a request calls no handler; the first call comes with the reply.
    EXPECT_TRUE(fCalls.empty());
}

TEST_F(GameMgrTest, RepliesRouteByTransactionThenByGameId) {
    BlueSpiralRecorder spiral(&fCalls);
    MarkerRecorder marker(&fCalls);
    vfGmBlueSpiral::Join(&spiral, 3);
    vfGmMarker::Create(&marker, kMarkerGameQuest, 0, ST::string());
    WaitSent(2);

    // A reply completes its transaction whatever its message id.
    Reply(2, kGameJoinSuccess, 41);
    // Answered in the reverse of the request order, so the marker handler must be called first.
    // Matching replies by arrival would swap the two games.
    Reply(1, kGameJoinSuccess, 40);
    EXPECT_EQ((Calls{"marker Instance 0", "spiral Instance 0"}), fCalls);
    EXPECT_EQ(Mgr().TransactionCount(), 0u);
    ASSERT_EQ(Mgr().GameCliCount(), 2u);
    vfGameCli* cli = Mgr().GetGameCli(40);
    ASSERT_TRUE(cli);
    EXPECT_EQ(cli, spiral.fCli);
    EXPECT_EQ(cli->GetGameID(), 40u);
    fCalls.clear();

    Shared(kSrv2Cli_Game_PlayerJoined, 40, 12);
    // The handler hears about every join, but only the local player's id makes the client joined.
    EXPECT_FALSE(cli->IsJoined());
    Shared(kSrv2Cli_Game_PlayerJoined, 40, kLocalPlayer);
    EXPECT_TRUE(cli->IsJoined());
    Shared(kSrv2Cli_Game_OwnerChange, 40, 12);
    EXPECT_FALSE(cli->IsLocallyOwned());
    Shared(kSrv2Cli_Game_OwnerChange, 40, kLocalPlayer);
    EXPECT_TRUE(cli->IsLocallyOwned());
    EXPECT_EQ(cli->GetOwnerID(), kLocalPlayer);
    Shared(kSrv2Cli_Game_PlayerLeft, 40, 12);
    vfGameMsgWriter order(kSrv2Cli_BlueSpiral_ClothOrder, 0, 40);
    for (uint8_t i = 0; i < 7; ++i)
        order.U8(i + 1);
    Deliver(order);
    vfGameMsgWriter started(kSrv2Cli_BlueSpiral_GameStarted, 0, 40);
    started.U8(1);
    Deliver(started);
    // A game id nobody has, and an id the game does not know: dropped.
    Shared(kSrv2Cli_Game_PlayerJoined, 77, kLocalPlayer);
    vfGameMsgWriter unknown(30, 0, 40);
    Deliver(unknown);
    EXPECT_EQ((Calls{"spiral Joined 12", "spiral Joined 7", "spiral Owner 12", "spiral Owner 7",
                     "spiral Left 12", "spiral ClothOrder 1 2 3 4 5 6 7", "spiral Started spin"}),
              fCalls);
    fCalls.clear();

    // The local player leaves: the client leaves the table, and with no
    // other holder it goes, which its handler hears.
    Shared(kSrv2Cli_Game_PlayerLeft, 40, kLocalPlayer);
    EXPECT_EQ((Calls{"spiral Left 7", "spiral Delete"}), fCalls);
    EXPECT_EQ(spiral.fCli, nullptr);
    // The marker game with id 41 is untouched by the other game's end.
    EXPECT_EQ(Mgr().GameCliCount(), 1u);
}

TEST_F(GameMgrTest, ASecondClientForAGameIdLeavesTheFirstInTheTable) {
    BlueSpiralRecorder first(&fCalls);
    BlueSpiralRecorder second(&fCalls);
    vfGmBlueSpiral::Join(&first, 3);
    vfGmBlueSpiral::Join(&second, 3);
    WaitSent(2);
    Reply(1, kGameJoinSuccess, 3);
    Reply(2, kGameJoinSuccess, 3);
    // Both replies name game 3. The second client hears its success, finds the id taken and is
    // deleted, while the first keeps its entry.
    ASSERT_EQ(Mgr().GameCliCount(), 1u);
    EXPECT_EQ(Mgr().GetGameCli(3), first.fCli);
    EXPECT_EQ(second.fCli, nullptr); // released with its transaction
    EXPECT_EQ((Calls{"spiral Instance 0", "spiral Instance 0", "spiral Delete"}), fCalls);
}

TEST_F(GameMgrTest, AFailedCreateReachesTheHandlerAndNeverTheTable) {
    VarSyncRecorder varSync(&fCalls);
    vfGmVarSync::Join(&varSync);
    WaitSent(1);
    Reply(1, kGameJoinErrGameStarted, 255);
    // The handler gets the error code first and the deletion after it: the client exists for the
    // call but nothing holds it once its transaction ends.
    EXPECT_EQ((Calls{"varsync Instance 3", "varsync Delete"}), fCalls);
    EXPECT_EQ(Mgr().GameCliCount(), 0u);
    EXPECT_EQ(Mgr().TransactionCount(), 0u);
}

TEST_F(GameMgrTest, ALostGameConnectionEmptiesTheTable) {
    BlueSpiralRecorder spiral(&fCalls);
    VarSyncRecorder varSync(&fCalls);
    vfGmBlueSpiral::Join(&spiral, 3);
    vfGmVarSync::Join(&varSync);
    WaitSent(2);
    Reply(1, kGameJoinSuccess, 3);
    Reply(2, kGameJoinSuccess, 255);
    Shared(kSrv2Cli_Game_PlayerJoined, 3, kLocalPlayer); // only the cloth game is joined
    fCalls.clear();

    fPeer.Close(fConn);
    ASSERT_TRUE(PumpUntil([&] { return Mgr().GameCliCount() == 0; }));
    // The joined client hears the local player leave; the other goes quietly.
    // Both are released with the table, in no particular order.
    ASSERT_EQ(fCalls.size(), 3u);
    EXPECT_EQ(fCalls[0], "spiral Left 7");
    // The first entry has a fixed place and stays out of the sort; sorting the other two makes the
    // comparison independent of the table's order.
    std::sort(fCalls.begin() + 1, fCalls.end());
    EXPECT_EQ((Calls{"spiral Left 7", "spiral Delete", "varsync Delete"}), fCalls);
}

TEST_F(GameMgrTest, LeaveGameSendsOnlyWhenJoined) {
    MarkerRecorder marker(&fCalls);
    vfGmMarker::Create(&marker, kMarkerGameQuest, 0, ST::string());
    WaitSent(1);
    Reply(1, kGameJoinSuccess, 9);
    // This reference keeps the client alive after it leaves the table. It allows the IsJoined
    // check at the end and is why no Delete line is expected.
    crRef<vfGameCli> held(marker.fCli); // as the script layer would
    held->LeaveGame();
    // Nothing should be sent, so the test pumps for a while and then counts: the create is still
    // the only message.
    PumpFor(50ms);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Mgr().GameCliCount(), 1u);

    Shared(kSrv2Cli_Game_PlayerJoined, 9, kLocalPlayer);
    fCalls.clear();
    held->LeaveGame();
    const auto sent = WaitSent(2);
    ASSERT_EQ(sent.size(), 2u);
    // Message id 0, transaction 0, game 9, length 16. The explicit size is needed because the
    // literal contains zeros.
    EXPECT_EQ(sent[1], std::string("\0\0\0\0\0\0\0\0\x09\0\0\0\x10\0\0\0", 16));
    // The test delivers no PlayerLeft here: LeaveGame itself tells the handler and empties the
    // table.
    EXPECT_EQ((Calls{"marker Left 7"}), fCalls);
    EXPECT_FALSE(held->IsJoined());
    EXPECT_EQ(Mgr().GameCliCount(), 0u);
}

TEST_F(GameMgrTest, MarkerMessagesAndTheirTexts) {
    MarkerRecorder marker(&fCalls);
    vfGmMarker::Create(&marker, kMarkerGameQuest, 0, ST::string());
    WaitSent(1);
    Reply(1, kGameJoinSuccess, 9);
    auto* cli = static_cast<vfGmMarker*>(marker.fCli);
    ASSERT_TRUE(cli);
    crRef<vfGameCli> held(cli);

    // Texts longer than a field are cut at a character boundary: a pair
    // that would straddle the last unit goes whole.
    const std::string name = std::string(254, 'n') + "\xF0\x9F\x98\x80"; // 254 + 2 units
    cli->AddMarker(1.5, -2.0, 3.25, ST::string(name), ST::string(std::string(200, 'a')));
    cli->ChangeMarkerName(5, ST::string(std::string(300, 'm')));
    const auto sent = WaitSent(3);
    ASSERT_EQ(sent.size(), 3u);
    const std::string& add = sent[1];
    // 16 header, three doubles for 24, 512 for the name and 160 for the age: 712. The server's
    // version also carries the marker id and has 716.
    ASSERT_EQ(add.size(), 712u);
    EXPECT_EQ(U32At(add, 0), 9u);
    EXPECT_EQ(U32At(add, 8), 9u);
    EXPECT_EQ(F64At(add, 16), 1.5);
    EXPECT_EQ(F64At(add, 24), -2.0);
    EXPECT_EQ(F64At(add, 32), 3.25);
    EXPECT_EQ(TextAt(add, 40, 256), std::u16string(254, u'n'));
    EXPECT_EQ(TextAt(add, 552, 80), std::u16string(79, u'a'));
    ASSERT_EQ(sent[2].size(), 532u);
    EXPECT_EQ(U32At(sent[2], 16), 5u);
    EXPECT_EQ(TextAt(sent[2], 20, 256), std::u16string(255, u'm'));

    vfGameMsgWriter added(kSrv2Cli_Marker_MarkerAdded, 0, 9);
    added.F64(1.0);
    added.F64(2.0);
    added.F64(3.0);
    added.U32(44);
    added.Text(ST::string("Spot"), kGameMsgTextUnits);
    added.Text(ST::string("Cleft"), kGameMsgShortTextUnits);
    ASSERT_EQ(added.Bytes().size(), 716u);
    Deliver(added);
    vfGameMsgWriter captured(kSrv2Cli_Marker_MarkerCaptured, 0, 9);
    captured.U32(44);
    captured.U8(2);
    Deliver(captured);
    // A text with no zero unit inside its field reads to the field's end.
    vfGameMsgWriter tmpl(kSrv2Cli_Marker_TemplateCreated, 0, 9);
    std::string full = MsgBytes(tmpl);
    for (int i = 0; i < 80; ++i)
        full += std::string("x\0", 2);
    // The header was written before the text was appended and still says 16. The true length is 16
    // + 80 * 2 = 176, or B0.
    full.replace(12, 4, std::string("\xB0\0\0\0", 4));
    DeliverBytes(full);

    Shared(kSrv2Cli_Game_PlayerJoined, 9, kLocalPlayer);
    vfGameMsgWriter failed(kSrv2Cli_Marker_GameDeleted, 0, 9);
    // On the wire 1 means failure and 0 success, the reverse of the handler's argument. A failed
    // deletion leaves the client joined.
    failed.U8(1);
    Deliver(failed);
    EXPECT_TRUE(cli->IsJoined());
    vfGameMsgWriter deleted(kSrv2Cli_Marker_GameDeleted, 0, 9);
    deleted.U8(0);
    Deliver(deleted);
    EXPECT_FALSE(cli->IsJoined());
    // The create, the added marker, the renamed marker and the leave that a successful deletion
    // triggers.
    EXPECT_EQ(WaitSent(4).size(), 4u); // the leave
    EXPECT_EQ(
        (Calls{"marker Instance 0", "marker Marker 1.000000 2.000000 3.000000 44 Spot Cleft",
               "marker Captured 44 2", "marker Template " + std::string(80, 'x'), "marker Joined 7",
               "marker Deleted failed", "marker Deleted ok", "marker Left 7"}),
        fCalls);
}

TEST_F(GameMgrTest, VarSyncValuesBothWays) {
    VarSyncRecorder varSync(&fCalls);
    vfGmVarSync::Join(&varSync);
    WaitSent(1);
    Reply(1, kGameJoinSuccess, 255);
    auto* cli = static_cast<vfGmVarSync*>(varSync.fCli);
    ASSERT_TRUE(cli);
    // The value's type picks the message. Setting text takes 16 + 4 + 512 = 532 bytes and a number
    // 16 + 4 + 8 = 28; creating replaces the 4-byte id with a 512-byte name, giving 1040 and 536.
    cli->SetVariable(3, ST::string("on"));
    cli->SetVariable(4, 2.5);
    cli->CreateVariable(ST::string("door"), ST::string("shut"));
    cli->CreateVariable(ST::string("count"), 7.0);
    const auto sent = WaitSent(5);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1].size(), 532u);
    EXPECT_EQ(TextAt(sent[1], 20, 256), u"on");
    EXPECT_EQ(sent[2].size(), 28u);
    EXPECT_EQ(F64At(sent[2], 20), 2.5);
    EXPECT_EQ(sent[3].size(), 1040u);
    EXPECT_EQ(TextAt(sent[3], 528, 256), u"shut");
    EXPECT_EQ(sent[4].size(), 536u);
    EXPECT_EQ(F64At(sent[4], 528), 7.0);

    vfGameMsgWriter changed(kSrv2Cli_VarSync_StringVarChanged, 0, 255);
    changed.U32(3);
    changed.Text(ST::string("off"), kGameMsgTextUnits);
    Deliver(changed);
    vfGameMsgWriter created(kSrv2Cli_VarSync_NumericVarCreated, 0, 255);
    created.Text(ST::string("count"), kGameMsgTextUnits);
    created.U32(8);
    created.F64(7.0);
    Deliver(created);
    vfGameMsgWriter all(kSrv2Cli_VarSync_AllVarsSent, 0, 255);
    Deliver(all);
    EXPECT_EQ((Calls{"varsync Instance 0", "varsync Changed 3 'off'",
                     "varsync Created count 8 7.000000", "varsync AllSent"}),
              fCalls);
}

TEST_F(GameMgrTest, MessagesShorterThanTheirLayoutAreRefused) {
    BlueSpiralRecorder spiral(&fCalls);
    vfGmBlueSpiral::Join(&spiral, 3);
    WaitSent(1);
    const size_t refusalsBefore = RefusalLines().size();

    // A create reply cut short leaves the transaction waiting.
    vfGameMsgWriter shortReply(kSrv2Cli_GameMgr_GameInstance, 1, 0);
    // Only the result is present: 20 bytes, where a full reply has 44. The complete reply sent
    // afterwards must still find transaction 1.
    shortReply.U32(0);
    DeliverBytes(MsgBytes(shortReply));
    EXPECT_EQ(Mgr().TransactionCount(), 1u);
    Reply(1, kGameJoinSuccess, 3);
    ASSERT_EQ(Mgr().GameCliCount(), 1u);
    fCalls.clear();

    const std::vector<std::string> cutShort = {
        std::string("\x01\0\0", 3), // not even a header
        Bare(kSrv2Cli_Game_PlayerLeft, 3),
        Bare(kSrv2Cli_BlueSpiral_ClothOrder, 3),
        Bare(kSrv2Cli_BlueSpiral_GameStarted, 3),
        Bare(kSrv2Cli_Game_PlayerLeft, 0),
    };
    for (const std::string& bytes : cutShort)
        DeliverBytes(bytes);
    EXPECT_TRUE(fCalls.empty());
    EXPECT_EQ(Mgr().GameCliCount(), 1u);
    // One refusal for the short reply and one for each of the five messages above, so six more
    // lines than before.
    EXPECT_EQ(RefusalLines().size(), refusalsBefore + 1 + cutShort.size());
    EXPECT_EQ(fErrors.Size(), 0u); // the connection stays
    EXPECT_EQ(fPeer.OpenCount(), 1u);
}

TEST_F(GameMgrTest, AHandlerDestroyedFirstHearsNothingMore) {
    auto spiral = std::make_unique<BlueSpiralRecorder>(&fCalls);
    vfGmBlueSpiral::Join(spiral.get(), 3);
    WaitSent(1);
    // The pending client must let go of its handler here; otherwise the reply below would call a
    // destroyed object.
    spiral.reset(); // while the create is pending
    Reply(1, kGameJoinSuccess, 3);
    // With no handler there is no recorded call to look for, so the table and the joined flag show
    // that messages still arrive.
    ASSERT_TRUE(PumpUntil([&] { return Mgr().GetGameCli(3) != nullptr; }));
    vfGameCli* cli = Mgr().GetGameCli(3);
    EXPECT_EQ(cli->GetHandler(), nullptr);
    Shared(kSrv2Cli_Game_PlayerJoined, 3, kLocalPlayer);
    EXPECT_TRUE(PumpUntil([&] { return cli->IsJoined(); }));
    vfGameMsgWriter won(kSrv2Cli_BlueSpiral_GameWon, 0, 3);
    Deliver(won);
    EXPECT_TRUE(fCalls.empty());

    // And the other order: the client goes first, its handler hears it.
    BlueSpiralRecorder second(&fCalls);
    vfGmBlueSpiral::Join(&second, 4);
    WaitSent(2);
    Reply(2, kGameJoinSuccess, 4);
    // Releases the client while its handler is alive, which clears the handler's pointer. TearDown
    // calls Shutdown again, so a second call must do no harm.
    vfGameMgr::Shutdown();
    EXPECT_EQ(second.fCli, nullptr);
    EXPECT_EQ((Calls{"spiral Instance 0", "spiral Delete"}), fCalls);
    EXPECT_EQ(vfGameMgr::GetInstance(), nullptr);
}

} // namespace
} // namespace test
