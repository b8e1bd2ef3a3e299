// Two players in one online age, end to end: the run's servers and data set
// (RunServerSet, as scripts/run starts them) and two built clients, each on
// an X server of its own with OpenAL Soft's null back-end. The first player
// logs in at its terminal, the second by a console file of its init folder
// (as scripts/run 2 does). Both start-up scripts link their players to the
// online age "Plaza", whose script writes what it sees to "Python.0.log":
// the members, the avatars that come and go and where they stand, the chat
// and the state that reach it. The game server hands the age to the first
// player and, when that one leaves, to the second; only the player who holds
// the age writes its state. A third player joins for a while once the age's
// state has been written and both have stepped, and the first player's
// account is typed at another client while it is in. Every wait polls with
// a deadline, and each failure names its step.
#include "CoreLib/crStream.h"
#include "support/run/RunDataSet.h"
#include "voCreatableIndex.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// Last: it brings the X headers, whose names (None, Bool, Status) the
// others use.
#include "ClientRunFixture.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TwoPlayers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runset::WriteRunDataSet(fServers.Path()));
        fSet = std::make_unique<runset::RunServerSet>(fServers.Path());
    }

    // Waits for text in a log of a player, reading both players' output.
    bool InLog(RunClient& player, const char* log, const std::string& text,
               std::chrono::milliseconds timeout = kLong) {
        return WaitForLog(player, log, text, timeout, {&fDemo, &fGuest, &fVisitor});
    }
    // Polls done with a deadline, reading both players' output.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            for (RunClient* player : {&fDemo, &fGuest, &fVisitor})
                player->Drain(10ms);
        }
        return true;
    }

    // The instance the network log names for the game server's join.
    static std::string InstanceOf(const std::string& network) {
        std::smatch found;
        static const std::regex kJoin("Connecting to game server [0-9.]+, ageInstId ([0-9a-f-]+)");
        return std::regex_search(network, found, kJoin) ? found[1].str() : std::string();
    }

    // The net messages of a class the game server received from, or sent
    // to, a connection.
    size_t Received(LoopbackServer::ConnId conn, uint16_t classIndex) const {
        const auto all = fSet->fGame.NetMessages();
        return size_t(std::count_if(all.begin(), all.end(), [&](const GamePeer::NetMsg& m) {
            return m.conn == conn && m.classIndex == classIndex;
        }));
    }
    size_t Sent(LoopbackServer::ConnId conn, uint16_t classIndex) const {
        const auto all = fSet->fGame.SentMessages();
        return size_t(std::count_if(all.begin(), all.end(), [&](const GamePeer::Sent& m) {
            return m.conn == conn && m.classIndex == classIndex;
        }));
    }
    // The last net message of class T a connection sent the game server.
    template <class T>
    crRef<T> LastFrom(LoopbackServer::ConnId conn,
                      const std::function<bool(const T&)>& match = nullptr) const {
        crRef<T> found;
        for (const GamePeer::NetMsg& got : fSet->fGame.NetMessages()) {
            if (got.conn != conn || got.classIndex != T::Index())
                continue;
            crRef<T> msg(new T, crStealRef);
            crReadOnlyStream in(static_cast<int>(got.bytes.size()), got.bytes.data());
            if (msg->PeekBuffer(&in) != 0 && (!match || match(*msg)))
                found = msg;
        }
        return found;
    }

    // Holds the push-to-talk key in the player's window until done, pressing
    // it again every few seconds (a press the window missed is no proof).
    bool Talk(RunClient& player, const std::function<bool()>& done) {
        XDriver driver(player.X().DisplayName());
        const Window window = driver.Open() ? driver.FindViewable() : 0;
        if (!window)
            return false;
        bool ok = false;
        for (int press = 0; press < 10 && !ok; ++press) {
            driver.Key(window, XK_Tab, true);
            ok = Until(done, 3s);
            driver.Key(window, XK_Tab, false);
        }
        return ok;
    }

    // Where a player's script saw another player's avatar stand, in order
    // (the script writes a place down when it changed).
    struct Place {
        float x, y, z;
    };
    struct Spot {
        float x, y;
    };
    static constexpr float kNear = 0.25f, kOnFloor = 0.5f;
    static std::vector<Place> Seen(RunClient& seer, const std::string& mover) {
        const std::string log = seer.Log("Python");
        const std::regex line("xPlaza: avatar of " + mover +
                              R"( at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\))");
        std::vector<Place> seen;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            seen.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])});
        return seen;
    }
    // Whether some place seen is the spot, on the floor.
    static bool StoodAt(const std::vector<Place>& seen, Spot spot) {
        return std::any_of(seen.begin(), seen.end(), [&](const Place& at) {
            return std::abs(at.x - spot.x) <= kNear && std::abs(at.y - spot.y) <= kNear &&
                   std::abs(at.z) <= kOnFloor;
        });
    }

    // Presses Q in a player's window; false when it shows none.
    static bool PressQ(RunClient& player) {
        XDriver driver(player.X().DisplayName());
        const Window window = driver.Open() ? driver.FindViewable() : 0;
        if (!window)
            return false;
        driver.TapKey(window, XK_q);
        return true;
    }

    // Whether a player has handled everything the server sent it so far: a
    // marker sent after it (a class the client does not take, which its
    // network log names) is seen handled.
    bool HandledAllSent(RunClient& player, LoopbackServer::ConnId conn) {
        static const std::string kMarker = "Unknown msg: voNetMsgMembersListReq";
        const size_t before = Count(player.Log("network"), kMarker);
        voNetMsgMembersListReq marker;
        fSet->fGame.SendNetMsg(conn, marker);
        return Until([&] { return Count(player.Log("network"), kMarker) > before; });
    }

    // The environment that has a client record its voice from a capture
    // device that gives silence (ALSA's null device), its sound still on
    // OpenAL Soft's null back-end.
    static std::vector<std::pair<std::string, std::optional<std::string>>>
    SilentCapture(RunClient& player) {
        player.Work().WriteFile("alsoft.conf", "[alsa]\ncapture = null\n");
        return {{"ALSOFT_DRIVERS", "null,alsa"}, {"ALSOFT_CONF", player.Work() / "alsoft.conf"}};
    }

    // The age script's state records a connection sent the game server
    // (the script's scene object, state description "xPlaza"), with their
    // bytes.
    std::vector<std::string> PlazaStatesFrom(LoopbackServer::ConnId conn) const {
        std::vector<std::string> found;
        for (const GamePeer::NetMsg& got : fSet->fGame.NetMessages()) {
            if (got.conn != conn || (got.classIndex != voNetMsgSDLState::Index() &&
                                     got.classIndex != voNetMsgSDLStateBCast::Index()))
                continue;
            crRef<voNetMsgSDLState> msg(new voNetMsgSDLStateBCast, crStealRef);
            crReadOnlyStream in(static_cast<int>(got.bytes.size()), got.bytes.data());
            if (msg->PeekBuffer(&in) != 0 &&
                msg->ObjectInfo()->GetUoid().GetObjectName() == "xPlazaScript")
                found.push_back(got.bytes);
        }
        return found;
    }

    // What a log of a player holds after a mark (its size then).
    static std::string After(const std::string& log, size_t mark) {
        return log.size() > mark ? log.substr(mark) : std::string();
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    TempDir fServers;
    std::unique_ptr<runset::RunServerSet> fSet; // outlives the players
    RunClient fDemo, fGuest, fVisitor;
};

TEST_F(TwoPlayers, JoinSeeEachOtherTalkAndLeaveThroughTheGameServer) {
    // Each player records its voice from a capture device that gives
    // silence (ALSA's null device), its sound still on the null back-end.
    ASSERT_TRUE(fDemo.Start(*fSet, fServers.Path(), SilentCapture(fDemo)));
    fDemo.TypeAccount(runset::kAccount, runset::kPassword);
    ASSERT_TRUE(InLog(fDemo, "Python", "xPlaza: Demo is in Plaza", 2 * kLong))
        << "step: the first player joins the online age\n"
        << fDemo.Log("network") << fDemo.Log("Python") << fDemo.Program().ErrorOutput();

    fGuest.WriteInitFile("account.ini", runset::SecondPlayerConsoleFile());
    ASSERT_TRUE(fGuest.Start(*fSet, fServers.Path(), SilentCapture(fGuest)));
    ASSERT_TRUE(InLog(fGuest, "Python", "xPlaza: Guest is in Plaza", 2 * kLong))
        << "step: the second player, logged in by its console file, joins\n"
        << fGuest.Program().Output() << fGuest.Log("network") << fGuest.Log("Python");
    EXPECT_EQ(fGuest.Program().Output().find("Password"), std::string::npos)
        << "step: the second player is asked nothing";

    // One instance: the same one named to both, and both its members.
    const std::string instance = InstanceOf(fDemo.Log("network"));
    EXPECT_FALSE(instance.empty()) << "step: the same instance";
    EXPECT_EQ(InstanceOf(fGuest.Log("network")), instance) << "step: the same instance";
    EXPECT_EQ(fSet->fGame.Members(),
              (std::vector<uint32_t>{runset::kPlayerId, runset::kSecondPlayerId}))
        << "step: the same instance";
    const auto conns = fSet->fGame.JoinedConnections();
    ASSERT_EQ(conns.size(), 2u);
    const LoopbackServer::ConnId demoConn = conns[0], guestConn = conns[1];

    // Each sees the other as a member and loads the other's avatar.
    EXPECT_TRUE(InLog(fDemo, "Python", "xPlaza: members: Guest")) << "step: members\n"
                                                                  << fDemo.Log("Python");
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: members: Demo")) << "step: members\n"
                                                                  << fGuest.Log("Python");
    EXPECT_TRUE(InLog(fDemo, "Python", "xPlaza: avatar of Guest loaded"))
        << "step: the other's avatar\n"
        << fDemo.Log("Python");
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: avatar of Demo loaded"))
        << "step: the other's avatar\n"
        << fGuest.Log("Python");

    // The age is the first player's: the server told each player whether
    // it holds it, and the first one's script noted itself as the host.
    const uint16_t ownership = voNetMsgGroupOwner::Index();
    EXPECT_EQ(fSet->fGame.Owner(), runset::kPlayerId) << "step: ownership";
    EXPECT_EQ(Sent(demoConn, ownership), 1u) << "step: ownership";
    EXPECT_EQ(Sent(guestConn, ownership), 1u) << "step: ownership";
    EXPECT_TRUE(InLog(fDemo, "Python", "xPlaza: Demo holds the age")) << "step: ownership\n"
                                                                      << fDemo.Log("Python");
    // State, both ways through its holder: the first player's record
    // reaches the second in the age's initial state; the second asks the
    // first to note it as the greeter, and the record the first writes for
    // it reaches the second.
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: state host = Demo"))
        << "step: the first's state reaches the second\n"
        << fGuest.Log("Python") << fGuest.Log("network");
    EXPECT_TRUE(InLog(fDemo, "Python", "xPlaza: Guest asks to be noted as the greeter"))
        << "step: the second asks the first\n"
        << fDemo.Log("Python") << fDemo.Log("network") << fDemo.Log("NetScreener");
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: state greeter = Guest"))
        << "step: the state the second asked for reaches it\n"
        << fGuest.Log("Python") << fDemo.Log("Python");
    // Chat between the scripts, under the sender's name, both ways.
    EXPECT_TRUE(InLog(fDemo, "Python", "xPlaza: chat from Guest: hello from Guest"))
        << "step: chat\n"
        << fDemo.Log("Python");
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: chat from Demo: welcome Guest, from Demo"))
        << "step: chat\n"
        << fGuest.Log("Python");

    // Movement, both ways: each script steps its avatar to its player's
    // spots, and the other sees the avatar stand there, on the floor. The
    // first player stepped before the second joined: the second meets its
    // avatar in the initial state where it stands (the server keeps each
    // member's avatar records while it is in), not only once it moves on.
    struct Move {
        RunClient* seer;
        const char* mover;
        Spot spot;
        const char* step;
    };
    const Move moves[] = {
        {&fGuest, runset::kPlayer, {4.f, 2.f}, "the first's avatar, met where it stands"},
        {&fDemo, runset::kSecondPlayer, {-3.f, -5.f}, "the second's move reaches the first"},
        {&fGuest, runset::kPlayer, {6.f, -3.f}, "the first's move reaches the second"},
        {&fDemo, runset::kSecondPlayer, {-6.f, 4.f}, "the second's next move reaches the first"},
    };
    for (const Move& move : moves) {
        EXPECT_TRUE(Until([&] { return StoodAt(Seen(*move.seer, move.mover), move.spot); }))
            << "step: " << move.step << "\n"
            << move.seer->Log("Python") << fDemo.Log("Python") << fGuest.Log("Python");
    }
    // No avatar was ever seen below the floor.
    for (RunClient* seer : {&fDemo, &fGuest}) {
        for (const char* mover : {runset::kPlayer, runset::kSecondPlayer}) {
            const std::vector<Place> seen = Seen(*seer, mover);
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(),
                                    [](const Place& at) { return at.z > -kOnFloor; }))
                << "step: " << mover << "'s avatar stays on the floor\n"
                << seer->Log("Python");
        }
    }

    // A third player joins after the holder wrote the age's state in two
    // sends (its host, later its greeter) and after both players stepped:
    // it receives the whole state, and sees each avatar where it stands
    // within a second of its join.
    fVisitor.WriteInitFile("account.ini",
                           runset::ConsoleLoginFile(runset::kThirdAccount, runset::kThirdPassword));
    ASSERT_TRUE(fVisitor.Start(*fSet, fServers.Path()));
    ASSERT_TRUE(InLog(fVisitor, "Python", "xPlaza: Visitor is in Plaza", 2 * kLong))
        << "step: a third player joins\n"
        << fVisitor.Program().Output() << fVisitor.Log("network") << fVisitor.Log("Python");
    struct Stand {
        const char* mover;
        Spot spot;
    };
    const Stand stands[] = {{runset::kPlayer, {6.f, -3.f}}, {runset::kSecondPlayer, {-6.f, 4.f}}};
    EXPECT_TRUE(Until(
        [&] {
            return std::all_of(std::begin(stands), std::end(stands), [&](const Stand& stand) {
                return StoodAt(Seen(fVisitor, stand.mover), stand.spot);
            });
        },
        1s))
        << "step: the third sees each avatar where it stands within a second of its join\n"
        << fVisitor.Log("Python") << fVisitor.Log("network");
    for (const char* state : {"xPlaza: state host = Demo", "xPlaza: state greeter = Guest"})
        EXPECT_TRUE(InLog(fVisitor, "Python", state, 30s))
            << "step: the third receives the whole age state\n"
            << fVisitor.Log("Python") << fVisitor.Log("network");
    EXPECT_EQ(fSet->fGame.Members(),
              (std::vector<uint32_t>{runset::kPlayerId, runset::kSecondPlayerId,
                                     runset::kThirdPlayerId}));

    // One account is on once: the first player's account, typed at another
    // client, is refused with one line and that client ends with 1; the
    // first player's session goes on as it was.
    {
        RunClient again;
        ASSERT_TRUE(again.Start(*fSet, fServers.Path()));
        again.TypeAccount(runset::kAccount, runset::kPassword);
        EXPECT_EQ(again.Program().Wait(kLong), 1)
            << "step: the account again\n"
            << again.Program().Output() << again.Program().ErrorOutput();
        const std::string out = again.Program().Output();
        ASSERT_NE(out.find("Save password? [y/n] "), std::string::npos) << out;
        EXPECT_EQ(LinesAfterTheSaveQuestion(out), std::vector<std::string>{"Logged In Elsewhere"})
            << "step: the account again, one line\n"
            << out;
        EXPECT_TRUE(Clean(again.Program().ErrorOutput())) << again.Program().ErrorOutput();
    }
    EXPECT_EQ(
        fSet->fGame.Members(),
        (std::vector<uint32_t>{runset::kPlayerId, runset::kSecondPlayerId, runset::kThirdPlayerId}))
        << "step: the first session goes on";

    // The third player leaves again; the two others see it go.
    {
        const size_t demoMark = fDemo.Log("Python").size();
        ASSERT_TRUE(PressQ(fVisitor)) << "step: the third player quits";
        EXPECT_EQ(fVisitor.Program().Wait(kLong), 0) << "step: the third player quits\n"
                                                     << fVisitor.Program().ErrorOutput();
        EXPECT_TRUE(Clean(fVisitor.Program().ErrorOutput())) << fVisitor.Program().ErrorOutput();
        EXPECT_TRUE(fSet->fGame.WaitForMembers(2)) << "step: the third player quits";
        EXPECT_TRUE(Until([&] {
            return After(fDemo.Log("Python"), demoMark)
                       .find("xPlaza: avatar of Visitor unloaded") != std::string::npos;
        })) << "step: the third player quits\n"
            << fDemo.Log("Python");
    }

    // The players' own steps are warps of their own avatars: the screen
    // refuses none of them.
    for (RunClient* player : {&fDemo, &fGuest})
        EXPECT_EQ(Count(player->Log("NetScreener"), "Rejected"), 0u)
            << "step: the steps pass the screen\n"
            << player->Log("NetScreener");

    // Voice, both ways: to the talk list, which holds the other player, and
    // played on the speaker's avatar there.
    const uint16_t voice = voNetMsgVoice::Index();
    struct Speech {
        RunClient* speaker;
        LoopbackServer::ConnId from;
        RunClient* hearer;
        LoopbackServer::ConnId to;
        uint32_t hearerId;
        const char* step;
    };
    const Speech speeches[] = {
        {&fDemo, demoConn, &fGuest, guestConn, runset::kSecondPlayerId,
         "step: the first's voice reaches the second"},
        {&fGuest, guestConn, &fDemo, demoConn, runset::kPlayerId,
         "step: the second's voice reaches the first"},
    };
    for (const Speech& speech : speeches) {
        const size_t heardBefore = Sent(speech.to, voice);
        EXPECT_TRUE(Talk(*speech.speaker, [&] { return Sent(speech.to, voice) > heardBefore; }))
            << speech.step << "\n"
            << speech.speaker->Log("network") << speech.speaker->Log("audio")
            << speech.speaker->Log("voice");
        crRef<voNetMsgVoice> spoken = LastFrom<voNetMsgVoice>(speech.from);
        ASSERT_TRUE(spoken) << speech.step;
        ASSERT_EQ(spoken->Receivers()->GetNumReceivers(), 1u) << speech.step;
        EXPECT_EQ(spoken->Receivers()->GetReceiverPlayerID(0), speech.hearerId) << speech.step;
        // What the server sent after the voice is handled after it: the
        // hearer played it on the avatar the speaker loaded there.
        ASSERT_TRUE(HandledAllSent(*speech.hearer, speech.to)) << speech.step;
        crRef<voNetMsgLoadClone> avatar =
            LastFrom<voNetMsgLoadClone>(speech.from, [](const voNetMsgLoadClone& m) {
                return m.GetIsPlayer() && m.GetIsLoading();
            });
        ASSERT_TRUE(avatar) << speech.step;
        EXPECT_TRUE(InLog(
            *speech.hearer, "voice",
            "Playing voice on " + avatar->ObjectInfo()->GetUoid().StringIze().to_std_string(), 30s))
            << speech.step << ", played on the speaker's avatar\n"
            << speech.hearer->Log("voice") << speech.hearer->Log("network");
        EXPECT_EQ(Count(speech.hearer->Log("network"), "Can't find loaded object") +
                      Count(speech.hearer->Log("network"), "doesn't have audible"),
                  0u)
            << speech.step << "\n"
            << speech.hearer->Log("network");
    }

    // The server says the second player stopped listening: the first one's
    // voice then reaches nobody.
    voNetMsgListenListUpdate stopped;
    stopped.SetAdding(false);
    stopped.SetPlayerID(runset::kSecondPlayerId);
    fSet->fGame.SendNetMsg(demoConn, stopped);
    ASSERT_TRUE(InLog(fDemo, "voice", "Removing Guest from talklist", 30s))
        << "step: off the talk list\n"
        << fDemo.Log("voice");
    const size_t heard = Sent(guestConn, voice), spokenBefore = Received(demoConn, voice);
    EXPECT_TRUE(Talk(fDemo, [&] { return Received(demoConn, voice) > spokenBefore; }))
        << "step: voice off the talk list";
    EXPECT_EQ(Sent(guestConn, voice), heard) << "step: voice reaches nobody off the talk list";
    crRef<voNetMsgVoice> spoken = LastFrom<voNetMsgVoice>(demoConn);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->Receivers()->GetNumReceivers(), 0u)
        << "step: voice reaches nobody off the talk list";

    // A message only the first player may send itself, sent by the second:
    // the unload of the first one's avatar, refused with one line.
    crRef<voNetMsgLoadClone> own = LastFrom<voNetMsgLoadClone>(
        demoConn, [](const voNetMsgLoadClone& m) { return m.GetIsPlayer() && m.GetIsLoading(); });
    ASSERT_TRUE(own) << "step: refusal";
    const size_t localUnloads = Count(fDemo.Log("network"), "Net: Unloading local player");
    own->SetIsLoading(false);
    own->SetPlayerID(runset::kSecondPlayerId);
    fSet->fGame.SendNetMsg(demoConn, *own);
    EXPECT_TRUE(InLog(fDemo, "network",
                      "Refused unload of " +
                          own->ObjectInfo()->GetUoid().StringIze().to_std_string() +
                          " from player 1002",
                      30s))
        << "step: refusal\n"
        << fDemo.Log("network");
    EXPECT_EQ(Count(fDemo.Log("network"), "Refused unload"), 1u) << "step: refusal, one line";
    EXPECT_EQ(Count(fDemo.Log("network"), "Net: Unloading local player"), localUnloads)
        << "step: the avatar stays";

    // A warp of the first player's avatar, sent by the second (the first
    // one's own step, sent again in the second one's name): the screen
    // refuses it with one line.
    crRef<voNetMsgGameMessage> step =
        LastFrom<voNetMsgGameMessage>(demoConn, [](const voNetMsgGameMessage& m) {
            return m.StreamInfo()->GetStreamType() == voWarpMsgIDX;
        });
    ASSERT_TRUE(step) << "step: another's warp";
    step->SetPlayerID(runset::kSecondPlayerId);
    fSet->fGame.SendNetMsg(demoConn, *step);
    EXPECT_TRUE(InLog(fDemo, "NetScreener", "Rejected: (Incoming) voWarpMsg", 30s))
        << "step: another's warp\n"
        << fDemo.Log("NetScreener");
    ASSERT_TRUE(HandledAllSent(fDemo, demoConn)) << "step: another's warp";
    EXPECT_EQ(Count(fDemo.Log("NetScreener"), "Rejected"), 1u) << "step: another's warp, one line\n"
                                                               << fDemo.Log("NetScreener");

    // Until the first player leaves, the second one's script wrote no state
    // of the age.
    EXPECT_TRUE(PlazaStatesFrom(guestConn).empty()) << "step: only the holder writes";
    EXPECT_FALSE(PlazaStatesFrom(demoConn).empty()) << "step: the holder writes";

    // The first player quits: it leaves the game server first, so the
    // second one learns of it from the server alone, as a server may tell
    // it: the member goes before its avatar.
    fSet->fGame.SetRemoveBeforeUnload(true);
    const size_t guestMark = fGuest.Log("Python").size();
    ASSERT_TRUE(PressQ(fDemo)) << "step: the first player quits";
    EXPECT_EQ(fDemo.Program().Wait(kLong), 0) << "step: the first player quits\n"
                                              << fDemo.Program().ErrorOutput();
    EXPECT_TRUE(Clean(fDemo.Program().ErrorOutput())) << fDemo.Program().ErrorOutput();
    EXPECT_FALSE(LastFrom<voNetMsgPlayerPage>(demoConn, [](const voNetMsgPlayerPage& m) {
        return m.GetUnload();
    })) << "step: the leaver sends no unload of its own";
    EXPECT_FALSE(LastFrom<voNetMsgLoadClone>(demoConn, [](const voNetMsgLoadClone& m) {
        return !m.GetIsLoading();
    })) << "step: the leaver sends no unload of its own";
    EXPECT_TRUE(Until([&] {
        return After(fGuest.Log("Python"), guestMark).find("xPlaza: members: none") !=
               std::string::npos;
    })) << "step: the other's members shrink\n"
        << fGuest.Log("Python");
    EXPECT_TRUE(Until([&] {
        return After(fGuest.Log("Python"), guestMark).find("xPlaza: avatar of Demo unloaded") !=
               std::string::npos;
    })) << "step: the other unloads the leaver's avatar\n"
        << fGuest.Log("Python") << fGuest.Log("network");
    // The server dropped the member before it unloaded the avatar, so the
    // list shrank at the removal itself: the script lists only members with
    // an avatar, and the unload alone would empty the list too.
    {
        const std::string left = After(fGuest.Log("Python"), guestMark);
        EXPECT_LT(left.find("xPlaza: members: none"), left.find("xPlaza: avatar of Demo unloaded"))
            << "step: the other's members shrink at the removal\n"
            << left;
    }
    EXPECT_TRUE(fSet->fGame.WaitForMembers(1)) << "step: the game server's members";

    // The age passes to the second player, whose script notes itself as
    // the host: its state record reaches the game server now.
    EXPECT_TRUE(Until([&] { return fSet->fGame.Owner() == runset::kSecondPlayerId; }))
        << "step: ownership passes on";
    EXPECT_EQ(Sent(guestConn, ownership), 2u) << "step: ownership passes on";
    EXPECT_TRUE(InLog(fGuest, "Python", "xPlaza: Guest holds the age"))
        << "step: ownership passes on\n"
        << fGuest.Log("Python");
    EXPECT_TRUE(Until([&] {
        const auto states = PlazaStatesFrom(guestConn);
        return !states.empty() && states.back().find("Guest") != std::string::npos;
    })) << "step: the second one's state arrives";

    // The leaver's avatar is known until its unload, under its player's
    // name, and never seen after it.
    const std::string left = After(fGuest.Log("Python"), guestMark);
    EXPECT_EQ(left.find("avatar of -1"), std::string::npos) << left;
    EXPECT_EQ(left.find("avatar of player"), std::string::npos) << left;
    const size_t unloaded = left.find("xPlaza: avatar of Demo unloaded");
    ASSERT_NE(unloaded, std::string::npos) << left;
    EXPECT_EQ(left.find("xPlaza: avatar of Demo at", unloaded), std::string::npos) << left;

    // The other order a server may take: the avatar goes, then the member.
    // The first player's arrival and leave are played to the second again.
    crRef<voNetMsgLoadClone> arrival = LastFrom<voNetMsgLoadClone>(
        demoConn, [](const voNetMsgLoadClone& m) { return m.GetIsPlayer() && m.GetIsLoading(); });
    ASSERT_TRUE(arrival) << "step: the other order";
    voNetMsgMemberUpdate member;
    member.SetAddingMember(true);
    member.MemberInfo()->GetClientGuid()->SetPlayerID(runset::kPlayerId);
    member.MemberInfo()->GetClientGuid()->SetPlayerName(runset::kPlayer);
    member.MemberInfo()->SetAvatarUoid(arrival->ObjectInfo()->GetUoid());
    const size_t againMark = fGuest.Log("Python").size();
    fSet->fGame.SendNetMsg(guestConn, member);
    arrival->SetPlayerID(runset::kPlayerId);
    arrival->SetIsInitialState(false);
    fSet->fGame.SendNetMsg(guestConn, *arrival);
    EXPECT_TRUE(Until([&] {
        return After(fGuest.Log("Python"), againMark).find("xPlaza: avatar of Demo loaded") !=
               std::string::npos;
    })) << "step: the other order\n"
        << fGuest.Log("Python") << fGuest.Log("network");
    arrival->SetIsLoading(false);
    fSet->fGame.SendNetMsg(guestConn, *arrival);
    member.SetAddingMember(false);
    fSet->fGame.SendNetMsg(guestConn, member);
    EXPECT_TRUE(Until([&] {
        const std::string again = After(fGuest.Log("Python"), againMark);
        const size_t gone = again.find("xPlaza: avatar of Demo unloaded");
        return gone != std::string::npos &&
               again.find("xPlaza: members: none", gone) != std::string::npos;
    })) << "step: the other order\n"
        << fGuest.Log("Python");

    ASSERT_TRUE(PressQ(fGuest)) << "step: the second player quits";
    EXPECT_EQ(fGuest.Program().Wait(kLong), 0) << "step: the second player quits\n"
                                               << fGuest.Program().ErrorOutput();
    EXPECT_TRUE(Clean(fGuest.Program().ErrorOutput())) << fGuest.Program().ErrorOutput();

    // Nothing was seen of an avatar once it was unloaded, and neither
    // client lost the network on the way.
    const std::string again = After(fGuest.Log("Python"), againMark);
    const size_t gone = again.find("xPlaza: avatar of Demo unloaded");
    ASSERT_NE(gone, std::string::npos) << again;
    EXPECT_EQ(again.find("xPlaza: avatar of Demo at", gone), std::string::npos) << again;
    for (RunClient* player : {&fDemo, &fGuest})
        EXPECT_EQ(Count(player->Log("network"), "the network is off"), 0u)
            << player->Log("network");
}

} // namespace
} // namespace test
