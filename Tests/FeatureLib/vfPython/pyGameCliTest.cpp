// Python code joining and creating mini-games through VosmarGame against the
// loopback game peer: the peer records the requests the clients send, the
// test answers as the server and the handler objects note the events they
// hear, which the test reads back.
#include "vfPython/pyGameCli.h"

#include "NetClientFixture.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/servers/GamePeer.h"
#include "vfGameMgr/vfGameMgr.h"
#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLoopbackHost = 0x0100007F;
// SetUp makes this the only player in the list and the active one. An owner change to 7 therefore
// reads back as locally owned, and a PlayerJoined with 7 marks the client itself as joined.
constexpr uint32_t kLocalPlayer = 7;
// A loaded machine may take long to move a message; a wait that succeeds
// ends as soon as it does.
constexpr auto kWait = 30s;

// Handlers that note every event as a tuple in their list "events"; the
// instance and delete events note what gameCli holds when they run.
// Quiet has no methods at all, Raising raises in OnGameCliInstance, and
// Odd's OnGameWon is no callable.
const char* kHandlers = R"(
from VosmarGame import *
import VosmarGameConstants
def _note(name):
    def method(self, *args):
        self.events.append((name,) + args)
    return method
class Recorder:
    def __init__(self):
        self.events = []
    def OnGameCliInstance(self, result):
        self.events.append(('OnGameCliInstance', result, type(self.gameCli).__name__))
    def OnGameCliDelete(self):
        self.events.append(('OnGameCliDelete', self.gameCli))
for _name in ('OnPlayerJoined', 'OnPlayerLeft', 'OnOwnerChanged', 'OnClothOrder', 'OnClothHit',
              'OnGameWon', 'OnGameOver', 'OnGameStarted', 'OnTemplateCreated', 'OnTeamAssigned',
              'OnGameType', 'OnGamePaused', 'OnGameReset', 'OnGameNameChanged',
              'OnTimeLimitChanged', 'OnGameDeleted', 'OnMarkerAdded', 'OnMarkerDeleted',
              'OnMarkerNameChanged', 'OnMarkerCaptured', 'OnVarChanged', 'OnAllVarsSent',
              'OnVarCreated'):
    setattr(Recorder, _name, _note(_name))
class Quiet:
    pass
class Raising(Recorder):
    def OnGameCliInstance(self, result):
        Recorder.OnGameCliInstance(self, result)
        raise ValueError('instance refused by the script')
class Odd(Recorder):
    OnGameWon = 3
)";

// Each test starts with the handler classes defined and a client already in an age on the loopback
// peer. The age request doesn't count among the game manager messages, so message 1 is the first
// one the test's own script causes. The usual round is: run a script, read the request with
// WaitSentAt, answer with Reply or Deliver, then let WaitEvents pump until the handler has noted
// the result.
class GameCliScriptTest : public test::NetClientFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_EQ(test::ExecScript(kHandlers), "");
        NetCliGameInstall();
        StartCore(Fast());
        // The port has to be set before NetCliGameStartConnect below, so that the connection goes
        // to the loopback peer and not to the default port. TearDown puts the default back,
        // because the setting outlives the fixture.
        SetClientPort(fPeer.Port());
        // TearDown shuts the manager down after each test, and a manager that is shut down makes
        // no clients (APendingJoinEndsWithTheGameManager relies on that). It has to be started
        // anew before a script can join.
        vfGameMgrTestRestart();
        NetCommPlayer player;
        player.playerInt = kLocalPlayer;
        NetCommSetPlayerList({player});
        NetCommSetActivePlayerRecord(kLocalPlayer);

        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        // The callback ignores the error code and only marks that the request has finished; it
        // runs while PumpUntil below pumps.
        NetCliGameJoinAgeRequest(1, voUUID(), kLocalPlayer, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }, kWait));
        // The newest ready connection is the one just opened; every answer the test sends as the
        // server goes out on it.
        fConn = fPeer.ReadyConnections().back();
    }
    void TearDown() override {
        // The clients end with the manager; their handlers hear it while
        // the script objects still exist.
        vfGameMgr::Shutdown();
        // Drops the names the tests bind, then the last exception, whose traceback can keep frames
        // and with them handler objects alive, and finally collects cycles. This comes after
        // Shutdown, so that the handlers still hear OnGameCliDelete, and before StopCore.
        EXPECT_EQ(test::ExecScript("h = g = c = q = None\n"
                                   "import sys, gc\n"
                                   "sys.last_type = sys.last_value = sys.last_traceback = None\n"
                                   "gc.collect()\n"),
                  "");
        StopCore();
        SetClientPort(kDefaultClientPort);
        NetCommSetPlayerList({});
    }

    // ---- What the peer received ----
    std::vector<std::string> Sent() const {
        // Field 1 of each recorded net message holds the raw game message. The list is a snapshot
        // in order of arrival and counts from the start of the test.
        std::vector<std::string> out;
        for (const auto& received : fPeer.Messages(test::kCli2Game_GameMgrMsg))
            out.push_back(received.msg.Bytes(1));
        return out;
    }
    // The sent messages once there are that many (at least).
    std::vector<std::string> WaitSent(size_t count) const {
        // The count is a total since the start of the test, not since the last call. The check
        // doesn't stop the test, as this method returns a value, so after a timeout the list can
        // be shorter than asked; callers assert the size before they index into it.
        EXPECT_TRUE(fPeer.WaitForMessage(test::kCli2Game_GameMgrMsg, count, kWait)) << count;
        return Sent();
    }
    // The message sent last, once there are that many.
    std::string WaitSentAt(size_t count) const {
        // The count starts at 1, so WaitSentAt(6) gives sent[5]. After a timeout the result is an
        // empty string, which the size checks in the tests then catch.
        const auto sent = WaitSent(count);
        return sent.size() >= count ? sent[count - 1] : std::string();
    }
    // The reader gets a pointer into the string. Callers either keep the bytes in a named variable
    // for as long as they read, or finish with the reader within the same expression.
    static vfGameMsgReader Reader(const std::string& bytes) {
        return vfGameMsgReader(reinterpret_cast<const GameMsgHeader*>(bytes.data()),
                               static_cast<uint32_t>(bytes.size()));
    }

    // ---- Answering as the server ----
    void Deliver(vfGameMsgWriter& msg) {
        // This only sends. The client handles the message when a later WaitEvents or PumpUntil
        // pumps the network, so several messages can be delivered in a row and awaited together.
        msg.Header();
        fPeer.SendGameMgrMsg(fConn, std::string(msg.Bytes().begin(), msg.Bytes().end()));
    }
    // The transaction id must be the one read from the client's request, since it ties the answer
    // to the waiting client. The header's game id stays 0; the id of the new instance travels in
    // the body, and later messages for that client carry it in their header.
    void Reply(uint32_t transId, int32_t result, uint32_t newGameId) {
        vfGameMsgWriter msg(kSrv2Cli_GameMgr_GameInstance, transId, 0);
        msg.U32(static_cast<uint32_t>(result));
        // The client doesn't take its owner from this field: after a successful reply ownerID
        // still reads 0, and it changes only with an OwnerChange message.
        msg.U32(99); // ownerId
        msg.Uuid(voUUID());
        msg.U32(newGameId);
        Deliver(msg);
    }
    // Builds the messages whose body is a single number, such as PlayerJoined and OwnerChange. The
    // transaction id is 0 because they answer no request; the game id alone selects the client.
    void Shared(uint32_t id, uint32_t gameId, uint32_t value) {
        vfGameMsgWriter msg(id, 0, gameId);
        msg.U32(value);
        Deliver(msg);
    }

    // ---- The handlers ----
    static size_t EventCount(const std::string& handler) {
        // The handler is given as a Python expression, such as "h". If the evaluation fails, the
        // result is an error text instead of a number, so a first character that is no digit
        // counts as zero events and std::stoul never sees it.
        const std::string count = test::EvalScript("len(" + handler + ".events)");
        return count.empty() || !std::isdigit(static_cast<unsigned char>(count[0]))
                   ? 0
                   : std::stoul(count);
    }
    // Pumps the network until the handler has noted that many events, then
    // gives them all.
    std::string WaitEvents(const std::string& handler, size_t count) {
        // Waits for at least that many events, counted since the handler was made. The whole list
        // is returned, so a test that compares it also notices an event too many or a wrong order,
        // as far as it had arrived by then.
        EXPECT_TRUE(PumpUntil([&] { return EventCount(handler) >= count; }, kWait))
            << handler << " " << count << ": " << test::EvalScript("repr(" + handler + ".events)");
        return test::EvalScript("repr(" + handler + ".events)");
    }

    // As a member the peer exists before SetUp asks for its port and outlives TearDown, so the
    // core stops while the peer is still there.
    test::GamePeer fPeer;
    test::LoopbackServer::ConnId fConn = 0;
};

TEST_F(GameCliScriptTest, VarSyncJoinsTheCommonGameAndSendsNumbersAsDoubles) {
    // The old value shows that join overwrites gameCli and doesn't merely leave it unset. No
    // answer has been sent at this point, so the handler must not see a client yet.
    ASSERT_EQ(test::ExecScript("h = Recorder()\nh.gameCli = 'stale'\nvtGmVarSync.join(h)"), "");
    // The adapter set gameCli to None before anything was sent.
    EXPECT_EQ(test::EvalScript("h.gameCli"), "None");
    const std::string join = WaitSentAt(1);
    // Offsets count from the start of the message. The header takes 16 bytes and its last word, at
    // 12, holds the total length, 45 here; the body starts at 16.
    ASSERT_EQ(join.size(), 45u);
    const vfGameMsgReader msg = Reader(join);
    EXPECT_EQ(msg.MessageId(), uint32_t(kCli2Srv_GameMgr_JoinGame));
    EXPECT_EQ(msg.U32(12), 45u);
    EXPECT_EQ(msg.U32(16), 255u); // the age's common game
    EXPECT_EQ(msg.U32(20), 4u);   // kGameJoinCommon
    EXPECT_EQ(msg.Uuid(24), kGameTypeId_VarSync);

    Reply(msg.TransId(), kGameJoinSuccess, 255);
    // The noted type name shows that gameCli already holds the client when OnGameCliInstance runs.
    // The 0 is kGameJoinSuccess.
    EXPECT_EQ(WaitEvents("h", 1), "[('OnGameCliInstance', 0, 'vtGmVarSync')]");
    // Each pair is an expression and the text of its value, or of the exception it raises. The
    // order matters here, because the calls that go through become sent[1] and sent[2] below.
    test::CheckScript({
        {"(h.gameCli.gameID, h.gameCli.ownerID, h.gameCli.isLocallyOwned)", "(255, 0, False)"},
        {"h.gameCli.handler", "None"},
        {"isinstance(h.gameCli, vtGameCli)", "True"},
        {"h.gameCli.setVariable(3, 7)", "None"},
        {"h.gameCli.setVariable(3, [7])",
         "TypeError: setVariable expects an unsigned integer and a number or string"},
        {"h.gameCli.createVariable('door', 'x' * 300)", "None"},
        {"h.gameCli.createVariable('door', None)",
         "TypeError: createVariable expects a string and a number or string"},
        {"h.gameCli.createVariable(5, 1.0)",
         "TypeError: createVariable expects a string and a number or string"},
    });
    // The three are the join, setVariable(3, 7) and createVariable('door', ...). The refused
    // setVariable(3, [7]) ran between the last two, so had it sent anything, that would stand at
    // index 2.
    const auto sent = WaitSent(3);
    ASSERT_EQ(sent.size(), 3u); // the refused calls sent nothing
    const vfGameMsgReader number = Reader(sent[1]);
    // 16 bytes of header, 4 for the variable id and 8 for the value make 28. The Python int 7 is
    // widened to a double, as there is no separate whole-number form.
    ASSERT_EQ(sent[1].size(), 28u);
    EXPECT_EQ(number.MessageId(), uint32_t(kCli2Srv_VarSync_SetNumericVar));
    EXPECT_EQ(number.RecvGameId(), 255u);
    EXPECT_EQ(number.U32(16), 3u);
    EXPECT_EQ(number.F64(20), 7.0);
    const vfGameMsgReader created = Reader(sent[2]);
    EXPECT_EQ(created.MessageId(), uint32_t(kCli2Srv_VarSync_CreateStringVar));
    // The name field starts at 16 and takes 256 UTF-16 units of two bytes, so the value starts at
    // 16 + 512 = 528. One unit is kept for the closing zero, which is why 300 characters come back
    // as 255.
    EXPECT_EQ(created.Text(16, kGameMsgTextUnits), "door");
    EXPECT_EQ(created.Text(528, kGameMsgTextUnits), ST::string(std::string(255, 'x')));

    // A whole number arrives as a float; owner changes update the client
    // before the handler hears them.
    vfGameMsgWriter changed(kSrv2Cli_VarSync_NumericVarChanged, 0, 255);
    changed.U32(3);
    changed.F64(7.0);
    Deliver(changed);
    vfGameMsgWriter createdText(kSrv2Cli_VarSync_StringVarCreated, 0, 255);
    // The body order of name, id and value is also the order of the arguments in OnVarCreated:
    // 'door', 8, 'shut'.
    createdText.Text(ST::string("door"), kGameMsgTextUnits);
    createdText.U32(8);
    createdText.Text(ST::string("shut"), kGameMsgTextUnits);
    Deliver(createdText);
    // 7 is the active player from SetUp, so this one message changes ownerID from 0 to 7 and turns
    // isLocallyOwned to True.
    Shared(kSrv2Cli_Game_OwnerChange, 255, kLocalPlayer);
    EXPECT_EQ(WaitEvents("h", 4), "[('OnGameCliInstance', 0, 'vtGmVarSync'), "
                                  "('OnVarChanged', 3, 7.0), ('OnVarCreated', 'door', 8, 'shut'), "
                                  "('OnOwnerChanged', 7)]");
    test::CheckScript({
        {"(h.gameCli.ownerID, h.gameCli.isLocallyOwned)", "(7, True)"},
        {"type(h.events[1][2]).__name__", "float"},
    });
}

TEST_F(GameCliScriptTest, AttributesAreReadOnlyAndTheHandlerReadsNone) {
    ASSERT_EQ(test::ExecScript("h = Recorder()\nvtGmVarSync.join(h)"), "");
    Reply(Reader(WaitSentAt(1)).TransId(), kGameJoinSuccess, 255);
    // Only the pumping matters here, not the returned list: until the instance event has been
    // noted, gameCli is None and has no attributes to test.
    WaitEvents("h", 1);
    // Assignments are statements and CheckScript takes expressions, hence setattr. The gameID read
    // afterwards shows that the refused assignment left the value alone.
    test::CheckScript({
        {"setattr(h.gameCli, 'gameID', 3)", "RuntimeError: gameID is read-only"},
        {"setattr(h.gameCli, 'handler', h)", "RuntimeError: handler is read-only"},
        {"setattr(h.gameCli, 'isLocallyOwned', True)", "RuntimeError: isLocallyOwned is read-only"},
        {"setattr(h.gameCli, 'ownerID', 1)", "RuntimeError: ownerID is read-only"},
        {"h.gameCli.gameID", "255"},
        // The handler object is alive, yet the attribute reads None.
        {"h.gameCli.handler", "None"},
    });
}

TEST_F(GameCliScriptTest, MarkerRequestsAndTheClientKeptAfterItEnded) {
    ASSERT_EQ(test::ExecScript("h = Recorder()\nvtGmMarker.create(h, 2, 't' * 100)"), "");
    const std::string create = WaitSentAt(1);
    const vfGameMsgReader request = Reader(create);
    // The template id is the last field. It starts at 557 and takes 80 units of two bytes, and 557
    // + 160 = 717. Of the 100 characters passed, 79 fit in front of the closing zero.
    ASSERT_EQ(create.size(), 717u);
    EXPECT_EQ(request.MessageId(), uint32_t(kCli2Srv_GameMgr_CreateGame));
    EXPECT_EQ(request.Uuid(16), kGameTypeId_Marker);
    EXPECT_EQ(request.U8(40), uint8_t(kMarkerGameCapture));
    EXPECT_EQ(request.U32(553), 0u);                                    // no time limit
    EXPECT_EQ(request.Text(557, 80), ST::string(std::string(79, 't'))); // the template id, cut
    // From here on the client is known as game 9, and the requests below must carry that id in
    // their header.
    Reply(request.TransId(), kGameJoinSuccess, 9);
    WaitEvents("h", 1);

    // Not joined yet: leaving sends nothing, so the next message the peer
    // gets is the marker.
    ASSERT_EQ(test::ExecScript("c = h.gameCli\n"
                               "c.leaveGame()\n"
                               "c.addMarker(1.5, -2.0, z=3.25, name='n' * 300, age='Cleft')\n"
                               "c.changeMarkerName(5, 'm')\n"
                               "c.captureMarker(-1)\n"
                               "c.changeTimeLimit(600)\n"),
              "");
    // Create, addMarker, changeMarkerName, captureMarker and changeTimeLimit make five. A message
    // from the early leaveGame would have pushed in at index 1, where the marker is expected.
    auto sent = WaitSent(5);
    ASSERT_EQ(sent.size(), 5u);
    const vfGameMsgReader add = Reader(sent[1]);
    // Three doubles at 16, 24 and 32, the name from 40 to 551 and the age name in the last 160
    // bytes from 552 add up to 712.
    ASSERT_EQ(sent[1].size(), 712u);
    EXPECT_EQ(add.MessageId(), uint32_t(kCli2Srv_Marker_AddMarker));
    EXPECT_EQ(add.RecvGameId(), 9u);
    EXPECT_EQ((std::vector<double>{add.F64(16), add.F64(24), add.F64(32)}),
              (std::vector<double>{1.5, -2.0, 3.25}));
    // 300 characters go out as their first 255 UTF-16 units and a zero.
    EXPECT_EQ(add.Text(40, kGameMsgTextUnits), ST::string(std::string(255, 'n')));
    // Looks at both bytes of the last name unit, at 550 and 551. Joined with OR they give 0 only
    // if both are zero, so the cut text still ends in a terminator.
    EXPECT_EQ(add.U8(40 + 2 * 255) | add.U8(41 + 2 * 255), 0);
    EXPECT_EQ(add.Text(552, kGameMsgShortTextUnits), "Cleft");
    EXPECT_EQ(Reader(sent[2]).U32(16), 5u);
    EXPECT_EQ(Reader(sent[2]).Text(20, kGameMsgTextUnits), "m");
    EXPECT_EQ(Reader(sent[3]).MessageId(), uint32_t(kCli2Srv_Marker_CaptureMarker));
    // Marker ids are sent as unsigned words without a range check, so -1 wraps to 0xFFFFFFFF and
    // is not refused. hitCloth differs: it raises for a value outside its byte.
    EXPECT_EQ(Reader(sent[3]).U32(16), 0xFFFFFFFFu);
    EXPECT_EQ(Reader(sent[4]).U32(16), 600u);

    // Server events, then a deletion: the joined client leaves on its own
    // and ends, which the handler hears last.
    Shared(kSrv2Cli_Game_PlayerJoined, 9, kLocalPlayer);
    vfGameMsgWriter captured(kSrv2Cli_Marker_MarkerCaptured, 0, 9);
    captured.U32(44);
    captured.U8(2);
    Deliver(captured);
    // The zero byte reaches the handler as OnGameDeleted(True), so the flag is turned round on the
    // way. In the blue spiral's GameStarted message it is the 1 that becomes True.
    vfGameMsgWriter deleted(kSrv2Cli_Marker_GameDeleted, 0, 9);
    deleted.U8(0);
    Deliver(deleted);
    // The test never sends a PlayerLeft message, so OnPlayerLeft comes from the client leaving by
    // itself after the deletion. By the time of OnGameCliDelete, gameCli has already been set back
    // to None.
    EXPECT_EQ(WaitEvents("h", 6),
              "[('OnGameCliInstance', 0, 'vtGmMarker'), ('OnPlayerJoined', 7), "
              "('OnMarkerCaptured', 44, 2), ('OnGameDeleted', True), ('OnPlayerLeft', 7), "
              "('OnGameCliDelete', None)]");
    // PlayerJoined for the local player is what makes leaving possible: the leaveGame call before
    // it sent nothing, while the deletion after it produces this sixth message.
    const std::string leaveBytes = WaitSentAt(6);
    const vfGameMsgReader leave = Reader(leaveBytes);
    EXPECT_EQ(leave.MessageId(), uint32_t(kCli2Srv_Game_LeaveGame));
    EXPECT_EQ(leave.RecvGameId(), 9u);
    EXPECT_EQ(vfGameMgr::GetInstance()->GameCliCount(), 0u);

    // The object the script kept holds no client: it reads as unjoined and
    // sends nothing, so the next message the peer gets is a new join.
    test::CheckScript({
        {"h.gameCli", "None"},
        {"(type(c).__name__, c.gameID, c.ownerID, c.isLocallyOwned)",
         "('vtGmMarker', 0, 0, False)"},
        {"(c.startGame(), c.addMarker(1, 2, 3, 'a', 'b'), c.deleteGame(), c.leaveGame())",
         "(None, None, None, None)"},
        {"vtGmVarSync.join(Quiet())", "None"},
    });
    // The four calls on the kept object would each have sent a message if it still held a client.
    // The seventh message being the join for Quiet shows that none of them did.
    sent = WaitSent(7);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(Reader(sent[6]).MessageId(), uint32_t(kCli2Srv_GameMgr_JoinGame));
}

TEST_F(GameCliScriptTest, ARefusedJoinEndsTheClientAtOnce) {
    // 0x100000003 is 2^32 + 3. The table id is cut to 32 bits without an overflow error, so the
    // request asks for table 3.
    ASSERT_EQ(test::ExecScript("h = Recorder()\nvtGmBlueSpiral.join(h, 0x100000003)"), "");
    const std::string join = WaitSentAt(1);
    ASSERT_EQ(join.size(), 45u);
    EXPECT_EQ(Reader(join).U32(16), 3u); // the table id's low 32 bits
    EXPECT_EQ(Reader(join).U32(20), 4u);
    EXPECT_EQ(Reader(join).Uuid(24), kGameTypeId_BlueSpiral);
    Reply(Reader(join).TransId(), kGameJoinErrMaxPlayers, 0);
    // Even a refused handler first hears OnGameCliInstance, with the error code 5 and gameCli
    // still set to the client, and only then OnGameCliDelete with gameCli reset.
    EXPECT_EQ(WaitEvents("h", 2),
              "[('OnGameCliInstance', 5, 'vtGmBlueSpiral'), ('OnGameCliDelete', None)]");
    test::CheckScript({
        {"h.gameCli", "None"},
        {"h.events[0][1] == VosmarGameConstants.VtGameJoinError.kGameJoinErrMaxPlayers", "True"},
    });
    EXPECT_EQ(vfGameMgr::GetInstance()->GameCliCount(), 0u);
    // The answer closes the transaction whatever its result. While a join is unanswered the count
    // is 1, as the pending join test checks.
    EXPECT_EQ(vfGameMgr::GetInstance()->TransactionCount(), 0u);
}

TEST_F(GameCliScriptTest, ClothEventsAndHandlersThatRaiseOrLackMethods) {
    // The list of reported tracebacks can already hold entries, so the checks below compare with
    // this starting count.
    const size_t tracebacks = test::ReportedTracebacks().size();
    ASSERT_EQ(test::ExecScript("h = Raising()\nvtGmBlueSpiral.join(h, 3)\n"
                               "q = Quiet()\nvtGmBlueSpiral.join(q, 4)\n"
                               "g = Odd()\nvtGmBlueSpiral.join(g, 5)\n"),
              "");
    const auto joins = WaitSent(3);
    ASSERT_EQ(joins.size(), 3u);
    // The joins arrive in the order the script made them, so h becomes game 30, q game 31 and g
    // game 32.
    for (uint32_t i = 0; i < 3; ++i)
        Reply(Reader(joins[i]).TransId(), kGameJoinSuccess, 30 + i);
    // Quiet keeps no event list to wait on. g is answered last on the same connection, so once it
    // has its event the answers for h and q have been handled too.
    WaitEvents("g", 1);
    ASSERT_TRUE(PumpUntil([] { return vfGameMgr::GetInstance()->GameCliCount() == 3; }, kWait));

    // The raised error was printed and cleared; gameCli keeps the client.
    ASSERT_EQ(test::ReportedTracebacks().size(), tracebacks + 1);
    const std::string traceback = test::ReportedTracebacks().back().c_str();
    EXPECT_NE(traceback.find("ValueError: instance refused by the script"), std::string::npos)
        << traceback;
    test::CheckScript({
        {"type(h.gameCli).__name__", "vtGmBlueSpiral"},
        {"type(q.gameCli).__name__", "vtGmBlueSpiral"},
        {"h.gameCli.hitCloth(6)", "None"},
        {"h.gameCli.hitCloth(256)", "TypeError: hitCloth expects an unsigned byte"},
        {"h.gameCli.hitCloth('6')", "TypeError: hitCloth expects an unsigned byte"},
        {"h.gameCli.startGame()", "None"},
    });
    // Three joins, hitCloth(6) and startGame make five. The two refused hitCloth calls ran between
    // the valid ones and would have shown up at index 4.
    const auto sent = WaitSent(5);
    ASSERT_EQ(sent.size(), 5u);
    // The 16-byte header plus one byte for the cloth. StartGame has no body, so its message below
    // is the bare header of 16 bytes.
    EXPECT_EQ(sent[3].size(), 17u);
    EXPECT_EQ(Reader(sent[3]).MessageId(), uint32_t(kCli2Srv_BlueSpiral_HitCloth));
    EXPECT_EQ(Reader(sent[3]).RecvGameId(), 30u);
    EXPECT_EQ(Reader(sent[3]).U8(16), 6u);
    EXPECT_EQ(sent[4].size(), 16u);
    EXPECT_EQ(Reader(sent[4]).MessageId(), uint32_t(kCli2Srv_BlueSpiral_StartGame));

    // Later events still reach the handler that raised; the handler without
    // methods and the one whose OnGameWon is no callable drop them quietly.
    for (uint32_t game : {30u, 31u, 32u}) {
        vfGameMsgWriter order(kSrv2Cli_BlueSpiral_ClothOrder, 0, game);
        // Fills the seven places with 7 down to 1. The descending values show that the handler
        // gets one tuple in the order of the message, neither sorted nor split into seven
        // arguments.
        for (uint8_t i = 0; i < 7; ++i)
            order.U8(uint8_t(7 - i));
        Deliver(order);
        vfGameMsgWriter won(kSrv2Cli_BlueSpiral_GameWon, 0, game);
        Deliver(won);
        vfGameMsgWriter started(kSrv2Cli_BlueSpiral_GameStarted, 0, game);
        started.U8(1);
        Deliver(started);
    }
    EXPECT_EQ(WaitEvents("h", 4), "[('OnGameCliInstance', 0, 'vtGmBlueSpiral'), "
                                  "('OnClothOrder', (7, 6, 5, 4, 3, 2, 1)), ('OnGameWon',), "
                                  "('OnGameStarted', True)]");
    // OnGameWon is missing because the attribute is the number 3, yet the event after it still
    // arrives. Game 32 was served last, so the messages for q in game 31 have been handled as
    // well, and the traceback count below covers all three handlers.
    EXPECT_EQ(WaitEvents("g", 3), "[('OnGameCliInstance', 0, 'vtGmBlueSpiral'), "
                                  "('OnClothOrder', (7, 6, 5, 4, 3, 2, 1)), "
                                  "('OnGameStarted', True)]");
    EXPECT_EQ(test::ReportedTracebacks().size(), tracebacks + 1);

    // The handler without methods sees gameCli set and reset, and nothing
    // is reported.
    vfGameMgr::Shutdown();
    test::CheckScript({
        {"(q.gameCli, h.gameCli, g.gameCli)", "(None, None, None)"},
        {"h.events[-1]", "('OnGameCliDelete', None)"},
    });
    // TearDown calls Shutdown a second time after this test, so the manager must accept being
    // stopped twice.
    EXPECT_EQ(test::ReportedTracebacks().size(), tracebacks + 1);
}

TEST_F(GameCliScriptTest, APendingJoinEndsWithTheGameManager) {
    ASSERT_EQ(test::ExecScript("h = Recorder()\nvtGmVarSync.join(h)"), "");
    // Makes sure the request has really gone out. The test never answers it, which leaves the
    // transaction open for the shutdown to end.
    WaitSent(1);
    EXPECT_EQ(vfGameMgr::GetInstance()->TransactionCount(), 1u);
    vfGameMgr::Shutdown();
    // A client that ends before its answer arrives reports only the deletion; the handler never
    // hears OnGameCliInstance.
    EXPECT_EQ(test::EvalScript("repr(h.events)"), "[('OnGameCliDelete', None)]");
    // After shutdown a join makes no client and leaves gameCli None.
    test::CheckScript({
        {"(vtGmVarSync.join(h), h.gameCli, len(h.events))", "(None, None, 1)"},
        {"vtGmMarker.create(h, 0, '')", "None"},
    });
}

// The classes, their texts and refusals, on objects without client.
class GameCliTextsTest : public testing::Test {
protected:
    // These tests need neither core nor peer. Calling the classes raises, so __new__ is called
    // directly to get objects that hold no client.
    void SetUp() override {
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_EQ(test::ExecScript(kHandlers), "");
        ASSERT_EQ(test::ExecScript("b = vtGmBlueSpiral.__new__(vtGmBlueSpiral)\n"
                                   "m = vtGmMarker.__new__(vtGmMarker)\n"
                                   "v = vtGmVarSync.__new__(vtGmVarSync)\n"),
                  "");
    }
    void TearDown() override { EXPECT_EQ(test::ExecScript("b = m = v = None"), ""); }
};

TEST_F(GameCliTextsTest, DocstringsAndErrorTextsAreTheContractTexts) {
    // The texts are compared character by character, so a changed docstring or error text in the
    // bindings needs the same change here. Arguments are checked before the client:
    // m.deleteMarker(1.5) raises although m has no client, while valid calls on such objects
    // return None. The game type must fit a byte, so create refuses 256. The enum lists follow the
    // order of definition, which puts kGameJoinPending with its -1 last.
    test::CheckScript({
        // Classes
        {"[(c.__module__ + '.' + c.__name__, c.__doc__) for c in (vtGameCli, vtGmBlueSpiral, "
         "vtGmMarker, vtGmVarSync)]",
         "[('Vosmar.vtGameCli', 'Abstract bass class for legacy game clients.'), "
         "('Vosmar.vtGmBlueSpiral', 'Legacy blue spiral game client.'), "
         "('Vosmar.vtGmMarker', 'Legacy marker game client.'), "
         "('Vosmar.vtGmVarSync', 'Legacy var sync game client.')]"},
        {"[c.__base__.__name__ for c in (vtGmBlueSpiral, vtGmMarker, vtGmVarSync)]",
         "['vtGameCli', 'vtGameCli', 'vtGameCli']"},
        {"vtGameCli()", "RuntimeError: Cannot create vtGameCli objects from Python"},
        {"vtGmBlueSpiral()", "RuntimeError: Cannot create vtGmBlueSpiral objects from Python"},
        {"vtGmMarker(1, x=2)", "RuntimeError: Cannot create vtGmMarker objects from Python"},
        {"vtGmVarSync()", "RuntimeError: Cannot create vtGmVarSync objects from Python"},
        // vtGameCli
        {"vtGameCli.leaveGame.__doc__",
         "Type: () -> None\nExplicitly ask the server to allow us to leave the game."},
        {"vtGameCli.gameID.__doc__", "Type: int\nThe ID of the game instance on the server."},
        {"vtGameCli.handler.__doc__", "Type: Any\nThe game event handler."},
        {"vtGameCli.isLocallyOwned.__doc__",
         "Type: bool\nWhether or not we are the owner of this game instance."},
        {"vtGameCli.ownerID.__doc__",
         "Type: int\nThe ID of the player who owns this game instance."},
        // vtGmBlueSpiral
        {"vtGmBlueSpiral.startGame.__doc__",
         "Type: () -> None\nRequest for the server to start the game timer."},
        {"vtGmBlueSpiral.hitCloth.__doc__",
         "Type: (cloth: int) -> None\nRequest for the server to hit a specific cloth index and "
         "validate the correct sequence of cloth inputs."},
        {"vtGmBlueSpiral.join.__doc__",
         "Type: (handler: Any, tableID: int) -> None\nJoin a common blue spiral game in the "
         "current Age."},
        {"vtGmBlueSpiral.isSupported.__doc__",
         "Type: () -> bool\nChecks for the presence of a server-side blue spiral game manager."},
        // vtGmMarker
        {"vtGmMarker.startGame.__doc__",
         "Type: () -> None\nRequest for the server to start the marker game."},
        {"vtGmMarker.pauseGame.__doc__",
         "Type: () -> None\nRequest for the server to pause the marker game."},
        {"vtGmMarker.resetGame.__doc__",
         "Type: () -> None\nRequest for the server to clear all markers to the uncaptured "
         "state."},
        {"vtGmMarker.changeGameName.__doc__",
         "Type: (name: str) -> None\nRequest for the server to change the internal marker game "
         "name."},
        {"vtGmMarker.changeTimeLimit.__doc__",
         "Type: (timeLimit: int) -> None\nRequest for the server to change the marker game's "
         "time limit."},
        {"vtGmMarker.deleteGame.__doc__",
         "Type: () -> None\nRequest for the server to delete all data associated with this "
         "game, including the marker definitions and game name."},
        {"vtGmMarker.addMarker.__doc__",
         "Type: (x: float, y: float, z: float, name: str, age: str) -> None\nRequest for the "
         "server to add a new marker to the game."},
        {"vtGmMarker.deleteMarker.__doc__",
         "Type: (markerID: int) -> None\nRequest for the server to delete a specific marker "
         "from the game."},
        {"vtGmMarker.changeMarkerName.__doc__",
         "Type: (markerID: int) -> None\nRequest for the server to change the name of a "
         "specific marker from the game."},
        {"vtGmMarker.captureMarker.__doc__",
         "Type: (markerId: int) -> None\nRequest for the server to register a capture of the "
         "specified marker for our team."},
        {"vtGmMarker.create.__doc__",
         "Type: (handler: Any, gameType: int, templateId: Optional[str]) -> None\nInitialize a "
         "new marker game client with the server."},
        {"vtGmMarker.isSupported.__doc__",
         "Type: () -> bool\nChecks for the presence of a server-side marker game manager."},
        // vtGmVarSync
        {"vtGmVarSync.join.__doc__",
         "Type: (handler: Any) -> None\nJoin the common var sync game in the current Age."},
        {"vtGmVarSync.isSupported.__doc__",
         "Type: () -> bool\nChecks for the presence of a server-side var sync game manager."},
        {"vtGmVarSync.setVariable.__doc__",
         "Type: (varID: int, value: Union[float, str]) -> None\nChange the value of a variable "
         "on the server."},
        {"vtGmVarSync.createVariable.__doc__",
         "Type: (varName: str, value: Union[float, str]) -> None\nCreate a new variable on the "
         "server."},
        // Argument errors
        {"b.hitCloth(-1)", "TypeError: hitCloth expects an unsigned byte"},
        {"vtGmBlueSpiral.join(Recorder(), 'x')",
         "TypeError: vtGmBlueSpiral.join() expects an object and an unsigned int"},
        {"vtGmBlueSpiral.join(Recorder())",
         "TypeError: vtGmBlueSpiral.join() expects an object and an unsigned int"},
        {"m.changeGameName(3)", "TypeError: changeGameName expects a string"},
        {"m.changeTimeLimit('x')", "TypeError: changeTimeLimit expects an unsigned int"},
        {"m.addMarker(1, 2, 3, 'a')",
         "TypeError: addMarker expects a double, double, double, string, and string"},
        {"m.addMarker(1, 2, 3, 'a', b'b')",
         "TypeError: addMarker expects a double, double, double, string, and string"},
        {"m.deleteMarker(1.5)", "TypeError: deleteMarker expects an unsigned int"},
        {"m.changeMarkerName(1)", "TypeError: changeMarkerName expects an unsigned int and string"},
        {"m.captureMarker('1')", "TypeError: captureMarker expects an unsigned int"},
        {"vtGmMarker.create(Recorder(), 0, None)",
         "TypeError: vtGmMarker.create() expects an object, an int, and a string"},
        {"vtGmMarker.create(Recorder(), 256, '')",
         "TypeError: vtGmMarker.create() expects an object, an int, and a string"},
        {"vtGmVarSync.join()", "TypeError: vtGmVarSync.join() expects an object"},
        {"v.setVariable('x', 1)",
         "TypeError: setVariable expects an unsigned integer and a number or string"},
        {"v.setVariable(1, 2j)",
         "TypeError: setVariable expects an unsigned integer and a number or string"},
        {"v.createVariable('x', [])",
         "TypeError: createVariable expects a string and a number or string"},
        // Objects without client send nothing and read as unjoined.
        {"(b.gameID, b.ownerID, b.isLocallyOwned, b.handler)", "(0, 0, False, None)"},
        {"(b.startGame(), b.hitCloth(1), b.leaveGame(), m.pauseGame(), v.setVariable(1, 'x'))",
         "(None, None, None, None, None)"},
        // No auth server has announced any game.
        {"(vtGmBlueSpiral.isSupported(), vtGmMarker.isSupported(), vtGmVarSync.isSupported())",
         "(False, False, False)"},
        // Constants
        {"[(e.name, int(e)) for e in VosmarGameConstants.VtGameJoinError]",
         "[('kGameJoinSuccess', 0), ('kGameJoinErrNotExist', 1), ('kGameJoinErrInitFailed', 2), "
         "('kGameJoinErrGameStarted', 3), ('kGameJoinErrGameOver', 4), "
         "('kGameJoinErrMaxPlayers', 5), ('kGameJoinErrAlreadyJoined', 6), "
         "('kGameJoinErrNoInvite', 7), ('kNumGameJoinErrors', 8), ('kGameJoinPending', -1)]"},
        {"[(e.name, int(e)) for e in VosmarGameConstants.VtMarkerGameType]",
         "[('kMarkerGameQuest', 0), ('kMarkerGameCQV', 1), ('kMarkerGameCapture', 2), "
         "('kMarkerGameCaptureAndHold', 3)]"},
        {"sorted(n for n in dir(VosmarGameConstants) if n.startswith('Vt'))",
         "['VtGameJoinError', 'VtMarkerGameType']"},
    });
}

} // namespace
