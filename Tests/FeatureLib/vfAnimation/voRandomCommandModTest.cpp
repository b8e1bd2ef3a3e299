// The random command modifier's picks, pauses and wake-ups, through a small
// player subclass on the test scene with real (time-held) message delivery.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"

#include "vfAnimation/vfAnimationCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voAvatarMsgCreatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using scenetest::Rec;

inline constexpr uint16_t TestCommandPlayerIDX = 0x05A1;

// Plays "commands" of fixed lengths by noting them.
class TestCommandPlayer : public voRandomCommandMod {
    VO_CREATABLE(TestCommandPlayer, voRandomCommandMod)
public:
    int fCount = 3;
    float fLength = 0.5f;
    std::vector<int> fPlayed;
    std::vector<double> fPlayTimes;

protected:
    void IPlayNext() override {
        const int pick = ISelectNext(fCount);
        if (pick < 0)
            return;
        fPlayed.push_back(pick);
        fPlayTimes.push_back(crTimer::GetSysSeconds());
        fEndTimes.resize(static_cast<size_t>(fCount), 0.0);
        fEndTimes[static_cast<size_t>(pick)] = crTimer::GetSysSeconds() + fLength;
        if (fMode & kOneCmd) {
            fState |= kStopped;
            return;
        }
        ISendWakeUp(fLength);
    }
};
VO_REGISTER_CREATABLE(TestCommandPlayer);

class RandomCommandTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        fApp->fOwned = voSynchedObject::kYes;
    }

    // A player read from its record (mode, state, delays), as a page does.
    TestCommandPlayer* ReadPlayer(const char* name, uint8_t mode, uint8_t state, float minDelay,
                                  float maxDelay) {
        const voKey key = fMgr->AddKey(name, TestCommandPlayer::Index());
        const auto record =
            Rec(fMgr).Key(key).U32(0).U32(0).U8(mode).U8(state).F32(minDelay).F32(maxDelay).Get();
        crRAMStream s;
        s.Write(record.size(), record.data());
        s.Rewind();
        auto* mod = new TestCommandPlayer; // the key takes it
        mod->Read(&s, fMgr);
        EXPECT_TRUE(s.AtEnd());
        // Read running, it stays stopped until its first pick comes due.
        EXPECT_TRUE(mod->IsStopped());
        const auto written = Rec(fMgr)
                                 .Key(key)
                                 .U32(0)
                                 .U32(0)
                                 .U8(mode)
                                 .U8(state | voRandomCommandMod::kStopped)
                                 .F32(minDelay)
                                 .F32(maxDelay)
                                 .Get();
        crRAMStream out;
        mod->Write(&out, fMgr);
        EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(written));
        return mod;
    }

    // Moves the game clock and lets the dispatcher hand out what is due.
    void Step(double secs) {
        const double now = fClock.Advance(secs);
        const float del = static_cast<float>(secs);
        (new voEvalMsg(voKey(), voKey(), &now, &del))->Send();
    }

    test::NetAppScope fApp;
    test::GameClock fClock;
};

TEST_F(RandomCommandTest, SequentialOneCyclePlaysEachInOrderAndStops) {
    TestCommandPlayer* mod = ReadPlayer(
        "Seq", voRandomCommandMod::kSequential | voRandomCommandMod::kOneCycle, 0, 2.f, 2.f);
    // Read running without a target: the first pick is put off by 2 s.
    EXPECT_TRUE(mod->fPlayed.empty());
    EXPECT_TRUE(mod->IsStopped());
    mod->SetTarget(fMgr->AddLoaded<voSceneObject>("Radio"));
    Step(1.9);
    EXPECT_TRUE(mod->fPlayed.empty()) << "the retry is not due before 2 s";
    for (int i = 0; i < 5; ++i)
        Step(2.2);
    EXPECT_EQ(mod->fPlayed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mod->GetCurrent(), -1);
    EXPECT_TRUE(mod->IsStopped());

    // A continue command starts it again from the first.
    auto* go = new voAnimCmdMsg(voKey(), mod->GetKey());
    go->SetCmd(voAnimCmdMsg::kContinue);
    go->Send();
    EXPECT_EQ(mod->fPlayed.back(), 0);
}

// More than 127 commands: every index is reached in order, none negative.
TEST_F(RandomCommandTest, SequentialReachesEveryIndexOfALongList) {
    TestCommandPlayer* mod = ReadPlayer(
        "Long", voRandomCommandMod::kSequential | voRandomCommandMod::kOneCycle, 0, 0.f, 0.f);
    mod->fCount = 200;
    mod->fLength = 0.01f;
    mod->SetTarget(fMgr->AddLoaded<voSceneObject>("Jukebox"));
    for (int i = 0; i < 400 && !(mod->IsStopped() && mod->fPlayed.size() == 200u); ++i)
        Step(0.05);
    ASSERT_EQ(mod->fPlayed.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(mod->fPlayed[static_cast<size_t>(i)], i);
    EXPECT_EQ(mod->GetCurrent(), -1);
}

TEST_F(RandomCommandTest, EqualDelaysGivePausesOfExactlyThatLength) {
    struct Case {
        uint8_t extraMode;
        double pause;
    };
    // kDelayFromEnd adds the command's length (0.5 s).
    for (const Case& c : {Case{0, 2.0}, Case{voRandomCommandMod::kDelayFromEnd, 2.5}}) {
        TestCommandPlayer* mod = ReadPlayer(c.extraMode ? "FromEnd" : "FromStart",
                                            voRandomCommandMod::kSequential | c.extraMode,
                                            voRandomCommandMod::kStopped, 2.f, 2.f);
        mod->SetTarget(fMgr->AddLoaded<voSceneObject>(c.extraMode ? "RadioE" : "RadioS"));
        mod->SetRandomSource([] { return 0.73f; });
        EXPECT_FLOAT_EQ(mod->IGetDelay(0.5f), static_cast<float>(c.pause));
    }
    // A negative pause becomes the remainder of the length by its size.
    TestCommandPlayer* neg = ReadPlayer("Neg", 0, voRandomCommandMod::kStopped, -0.3f, -0.3f);
    EXPECT_FLOAT_EQ(neg->IGetDelay(1.f), std::fmod(1.f, 0.3f));

    // And the wake-ups really come that far apart.
    TestCommandPlayer* mod = ReadPlayer("Timed", voRandomCommandMod::kSequential,
                                        voRandomCommandMod::kStopped, 2.f, 2.f);
    mod->SetTarget(fMgr->AddLoaded<voSceneObject>("Radio"));
    auto* go = new voAnimCmdMsg(voKey(), mod->GetKey());
    go->SetCmd(voAnimCmdMsg::kContinue);
    go->Send();
    ASSERT_EQ(mod->fPlayed.size(), 1u);
    Step(1.95);
    EXPECT_EQ(mod->fPlayed.size(), 1u);
    Step(0.2);
    EXPECT_EQ(mod->fPlayed.size(), 2u);
}

TEST_F(RandomCommandTest, CoverallPlaysEachOncePerCycle) {
    auto seeded = [] {
        return [seed = 12345u]() mutable {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.f;
        };
    };
    // Every cycle of 4 picks holds each command once.
    TestCommandPlayer* mod =
        ReadPlayer("Cover", voRandomCommandMod::kCoverall, voRandomCommandMod::kStopped, 0.f, 0.f);
    mod->SetRandomSource(seeded());
    std::vector<int> picks;
    for (int i = 0; i < 16; ++i)
        picks.push_back(mod->ISelectNext(4));
    for (int cycle = 0; cycle < 4; ++cycle) {
        std::set<int> seen(picks.begin() + cycle * 4, picks.begin() + cycle * 4 + 4);
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "cycle " << cycle;
    }

    // With no repeats, the command that ended a cycle is left out of the
    // next one's first pick: no command ever plays twice in a row.
    TestCommandPlayer* noRep =
        ReadPlayer("CoverNoRep", voRandomCommandMod::kCoverall | voRandomCommandMod::kNoRepeats,
                   voRandomCommandMod::kStopped, 0.f, 0.f);
    noRep->SetRandomSource(seeded());
    int last = noRep->ISelectNext(4);
    std::set<int> firstCycle{last};
    for (int i = 1; i < 40; ++i) {
        const int pick = noRep->ISelectNext(4);
        ASSERT_NE(pick, last) << i;
        if (i < 4)
            firstCycle.insert(pick);
        last = pick;
    }
    EXPECT_EQ(firstCycle, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(RandomCommandTest, PicksThatLeaveNoCandidateStop) {
    struct Case {
        const char* name;
        uint8_t mode;
        int n;
        int picks;             // picks made before the check
        std::vector<int> want; // results of those picks
    };
    const Case cases[] = {
        // One command, no repeats: nothing is left after the first.
        {"NoRepeatsOfOne", voRandomCommandMod::kNoRepeats, 1, 2, {0, -1}},
        // Coverall with one cycle over 2: two picks, then stop.
        {"CoverallOnce",
         voRandomCommandMod::kCoverall | voRandomCommandMod::kOneCycle,
         2,
         3,
         {0, 1, -1}},
    };
    for (const Case& c : cases) {
        TestCommandPlayer* mod = ReadPlayer(c.name, c.mode, voRandomCommandMod::kStopped, 0, 0);
        mod->SetRandomSource([] { return 0.f; });
        std::vector<int> got;
        for (int i = 0; i < c.picks; ++i)
            got.push_back(mod->ISelectNext(c.n));
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_TRUE(mod->IsStopped()) << c.name;
    }

    // A command still playing is not picked by the plain mode.
    TestCommandPlayer* mod = ReadPlayer("Busy", 0, voRandomCommandMod::kStopped, 5.f, 5.f);
    mod->SetTarget(fMgr->AddLoaded<voSceneObject>("Radio"));
    mod->fLength = 100.f;
    mod->SetRandomSource([] { return 0.f; });
    auto* go = new voAnimCmdMsg(voKey(), mod->GetKey());
    go->SetCmd(voAnimCmdMsg::kContinue);
    go->Send();
    ASSERT_EQ(mod->fPlayed, (std::vector<int>{0}));
    EXPECT_EQ(mod->ISelectNext(3), 1) << "0 is still playing";
}

TEST_F(RandomCommandTest, WakeUpsFromAnotherClientOrForeignTargetsPlayNothing) {
    TestCommandPlayer* mod = ReadPlayer("Guarded", voRandomCommandMod::kSequential, 0, 2.f, 2.f);
    mod->SetTarget(fMgr->AddLoaded<voSceneObject>("Radio"));
    Step(2.1); // the retry plays the first
    ASSERT_EQ(mod->fPlayed.size(), 1u);

    // Handed over as the network layer delivers a received message.
    for (uint32_t flag :
         {uint32_t{voMessage::kNetNonLocal}, uint32_t{voMessage::kNetCreatedRemotely}}) {
        crRef<voAnimCmdMsg> spoof(new voAnimCmdMsg(mod->GetKey(), mod->GetKey()), crStealRef);
        spoof->SetCmd(voAnimCmdMsg::kContinue);
        spoof->SetBCastFlag(flag);
        EXPECT_TRUE(mod->MsgReceive(spoof.Get()));
        EXPECT_EQ(mod->fPlayed.size(), 1u) << flag;
    }
    // The same from this client is the wake-up.
    auto* own = new voAnimCmdMsg(mod->GetKey(), mod->GetKey());
    own->Send();
    EXPECT_EQ(mod->fPlayed.size(), 2u);

    // A target owned by another client: nothing is played here.
    fApp->fOwned = voSynchedObject::kNo;
    auto* again = new voAnimCmdMsg(mod->GetKey(), mod->GetKey());
    again->Send();
    EXPECT_EQ(mod->fPlayed.size(), 2u);

    // Stop and toggle commands.
    fApp->fOwned = voSynchedObject::kYes;
    auto* stop = new voAnimCmdMsg(voKey(), mod->GetKey());
    stop->SetCmd(voAnimCmdMsg::kStop);
    stop->Send();
    EXPECT_TRUE(mod->IsStopped());
    auto* toggle = new voAnimCmdMsg(voKey(), mod->GetKey());
    toggle->SetCmd(voAnimCmdMsg::kToggleState);
    toggle->Send();
    EXPECT_FALSE(mod->IsStopped());
    EXPECT_EQ(mod->fPlayed.size(), 3u);
}

} // namespace
