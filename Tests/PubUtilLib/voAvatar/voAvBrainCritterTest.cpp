// The creature brain on a real capsule: its default and added behaviours,
// the picks of the shared generator, goals and arrival, turning toward the
// goal, what it sees and hears of the players' avatars, its AI messages and
// the synchronisation of a creature this client drives.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/RecordingReceiver.h"
#include "vnDispatch/voDispatch.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAIMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace avtest;

namespace {

using C = voAvBrainCritter;

// A human brain whose behaviours have no animations, so that the test
// sets what the avatar plays (and draws nothing from the idles' generator).
class StillHuman : public voAvBrainHuman {
public:
    StillHuman() {
        for (int i = 0; i < kHuBehaviorMax; ++i) {
            auto* behavior = new voArmatureBehavior; // deleted by the brain
            behavior->Init(nullptr, false, this, nullptr, static_cast<uint8_t>(i));
            fBehaviors.push_back(behavior);
        }
    }
};

class CritterTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        fAvatarMgr = fMgr->AddLoaded<voAvatarMgr>("AvatarMgr");
        voAvatarMgr::SetInstance(fAvatarMgr);
        fReceiver = fMgr->AddLoaded<test::RecordingReceiver>("Logic", &fReceiverKey);
        NoteGoals();
        // Every creature draws from the one generator; each test starts it
        // where the process starts it.
        C::Random().SetSeed(1);
    }
    void TearDown() override {
        fBrain = nullptr;
        voAvatarMgr::SetInstance(nullptr);
        fReceiverKey = nullptr;
        fMgr->UnloadAll(); // the avatars and their capsules before the simulation
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // The creature at the origin facing -y, with the animations of the
    // prefix "Quab" that are named, and its brain pushed onto its stack.
    void MakeCritter(std::initializer_list<const char*> clips = {"Idle", "Run"}) {
        fCritter = AddArmature("Critter", &fCritterSO);
        fCritter->SetAnimationPrefix("Quab");
        for (const char* clip : clips)
            DoorClip((std::string("Quab") + clip).c_str(), "Door");
        Place(fCritterSO, 0, 0, 0);
        auto c = voPhysicalControllerCore::Create(fCritterSO->GetKey(), 2.f, 1.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(fCritterSO->GetLocalToWorld(), false);
        fCritter->SetController(std::move(c));
        fBrain = crRef<C>(new C, crStealRef);
        fBrain->Ref(); // the stack's
        fCritter->PushBrain(fBrain.Get());
        ASSERT_EQ(fBrain->GetArmature(), fCritter);
        fBrain->AddReceiver(fReceiverKey);
    }
    // Places the creature (scene object and capsule alike), turned by
    // degrees about z.
    void PlaceCritter(float x, float y, float degrees = 0.f) {
        // Counter-clockwise seen from above: turned 90 degrees the creature
        // looks down +x.
        const float a = degrees * std::numbers::pi_v<float> / 180.f;
        crMatrix44 l2w;
        l2w.fMap[0][0] = std::cos(a);
        l2w.fMap[0][1] = -std::sin(a);
        l2w.fMap[1][0] = std::sin(a);
        l2w.fMap[1][1] = std::cos(a);
        l2w.NotIdentity();
        l2w.SetTranslate(crVector3(x, y, 0));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        fCritterSO->SetTransform(l2w, w2l);
        fCritterSO->GetVolatileCoordinateInterface()->FlushTransform();
        fCritter->GetController()->SetGlobalLoc(l2w, false);
    }
    // A player's avatar whose key carries the player id, at (x, y, 0),
    // listed with the avatar manager; with a human brain when asked.
    voArmatureMod* MakePlayer(uint32_t id, float x, float y, bool human = false) {
        const std::string name = "Player" + std::to_string(id) + "_" + std::to_string(++fMade);
        voSceneObject* so = MakeObject(name);
        Place(so, x, y, 0);
        voUoid uoid(TestResMgrLoc(), voArmatureMod::Index(), ST::string(name + "Armature"));
        uoid.SetClone(id, 1);
        auto* arm = new voArmatureMod;
        arm->SetKey(fMgr->AddKey(uoid));
        LinkModifier(so, arm);
        if (human)
            arm->PushBrain(new StillHuman); // the stack owns it
        fAvatarMgr->AddAvatar(arm);
        return arm;
    }
    static voLocation TestResMgrLoc() { return test::TestResMgr::kTestLoc; }

    double Apply(double seconds = 0.2) {
        const double now = fClock.Advance(seconds);
        fBrain->Apply(now, float(seconds));
        return now;
    }
    float TurnStrength() const {
        auto* strategy = static_cast<voAnimatedMovementStrategy*>(
            fCritter->GetController()->GetMovementStrategy());
        return strategy ? strategy->GetTurnStrength() : NAN;
    }
    // The AI messages the logic received, by class.
    size_t Got(uint16_t cls) const { return fReceiver->Count(cls); }
    // What the goal messages carried, noted while they were delivered.
    struct Goal {
        crPoint3 fGoal;
        bool fAvoid;
        ST::string fUserStr;
    };
    void NoteGoals() {
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (auto* go = voAIGoToGoalMsg::ConvertNoRef(msg))
                fGoTo.push_back({go->Goal(), go->AvoidingAvatars(), go->BrainUserString()});
            if (auto* at = voAIArrivedAtGoalMsg::ConvertNoRef(msg))
                fArrived.push_back({at->Goal(), false, at->BrainUserString()});
        };
    }
    std::vector<Goal> fGoTo;
    std::vector<Goal> fArrived;

    voAvatarMgr* fAvatarMgr = nullptr;
    test::RecordingReceiver* fReceiver = nullptr;
    voKey fReceiverKey;
    voArmatureMod* fCritter = nullptr;
    voSceneObject* fCritterSO = nullptr;
    crRef<C> fBrain;
    int fMade = 0; // players made, for fresh names
};

// ---- Behaviours ----

TEST_F(CritterTest, ActivationBuildsIdleAndRunAndAnnouncesTheBrain) {
    fMgr->GetDispatch()->RegisterForExactType(voAIBrainCreatedMsg::Index(), fReceiverKey);
    MakeCritter();
    ASSERT_EQ(fBrain->GetNumBehaviors(), 2u);
    EXPECT_EQ(fBrain->BehaviorName(C::kIdle), ST::string("Idle"));
    EXPECT_EQ(fBrain->BehaviorName(C::kRun), ST::string("Run"));
    EXPECT_EQ(fBrain->AnimationName(C::kRun), ST::string("QuabRun"));
    EXPECT_EQ(fBrain->BehaviorName(2), ST::string()) << "outside the list";
    EXPECT_EQ(fBrain->AnimationName(-1), ST::string());
    EXPECT_TRUE(fBrain->GetBehavior(C::kIdle)->RandomStartPoint());
    EXPECT_FALSE(fBrain->GetBehavior(C::kRun)->RandomStartPoint());
    EXPECT_EQ(fBrain->IdleBehaviorName(), ST::string("Idle"));
    EXPECT_EQ(fBrain->RunBehaviorName(), ST::string("Run"));
    ASSERT_NE(fCritter->GetController()->GetMovementStrategy(), nullptr);

    ASSERT_EQ(Got(voAIBrainCreatedMsg::Index()), 1u);
    EXPECT_EQ(fReceiver->fReceived[0].fSender, fCritter->GetKey());
    EXPECT_TRUE(fReceiver->fReceived[0].fFlags & voMessage::kBCastByExactType);

    // The first frame switches to the idle behaviour at once (nothing was
    // on) and starts it at the generator's first draw of its length.
    EXPECT_EQ(fBrain->NextBehavior(), C::kIdle);
    Apply();
    EXPECT_EQ(fBrain->CurBehavior(), C::kIdle);
    EXPECT_EQ(fBrain->NextBehavior(), -1);
    EXPECT_TRUE(fBrain->RunningBehavior("Idle"));
    EXPECT_FALSE(fBrain->RunningBehavior("Run"));
    EXPECT_FALSE(fBrain->RunningBehavior("Nothing"));
    voAGAnimInstance* idle = fBrain->GetBehavior(C::kIdle)->GetAnimInstance();
    ASSERT_NE(idle, nullptr);
    EXPECT_NEAR(idle->GetTimeConvert()->CurrentAnimTime(), 0.23646f, 1e-4f);
}

TEST_F(CritterTest, AMissingAnimationLeavesItsSlotEmpty) {
    MakeCritter({"Idle"});
    ASSERT_EQ(fBrain->GetNumBehaviors(), 2u);
    EXPECT_EQ(fBrain->GetBehavior(C::kRun), nullptr);
    EXPECT_EQ(fBrain->BehaviorName(C::kRun), ST::string());
    Apply();
    // Going to a goal without a run behaviour falls back to the idle one.
    fBrain->GoToGoal(crPoint3(0, -20, 0));
    EXPECT_EQ(fBrain->NextBehavior(), C::kIdle);
    Apply();
    EXPECT_EQ(fBrain->CurBehavior(), C::kIdle);

    // An animation the creature lacks adds nothing; a name with no
    // behaviour asks for nothing.
    fBrain->AddBehavior("Sleep", "Sleep");
    EXPECT_EQ(fBrain->GetNumBehaviors(), 2u);
    fBrain->StartBehavior("Sleep");
    EXPECT_EQ(fBrain->NextBehavior(), -1);
}

TEST_F(CritterTest, WithoutAnyIdleNoSwitchHappens) {
    MakeCritter({});
    Apply();
    fBrain->GoToGoal(crPoint3(0, -20, 0));
    EXPECT_EQ(fBrain->NextBehavior(), -1);
    EXPECT_EQ(Got(voAIGoToGoalMsg::Index()), 1u);
    Apply(); // both slots empty: nothing to fade
}

TEST_F(CritterTest, StartBehaviorPicksAmongTheNameWithTheSharedGenerator) {
    MakeCritter({"Idle", "Run", "Eat", "Graze"});
    fBrain->AddBehavior("Eat", "Feed", true, false, 1.f, 1.f);
    fBrain->AddBehavior("Graze", "Feed", true, false, 1.f, 1.f);
    ASSERT_EQ(fBrain->GetNumBehaviors(), 4u);
    EXPECT_EQ(fBrain->AnimationName(3), ST::string("QuabGraze"));
    Apply();

    // The generator's draws decide: index floor(r * 2) of [2, 3].
    voRandom mirror(C::Random().GetSeed());
    bool seen[2] = {false, false};
    for (int i = 0; i < 12; ++i) {
        const int expected = 2 + static_cast<int>(mirror.RandZeroToOne() * 2.f);
        fBrain->StartBehavior("Feed", i % 2 == 0);
        ASSERT_EQ(fBrain->NextBehavior(), expected) << "draw " << i;
        seen[expected - 2] = true;
        Apply();
        EXPECT_EQ(fBrain->CurBehavior(), expected);
        EXPECT_TRUE(fBrain->RunningBehavior("Feed"));
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both behaviours come out";
}

TEST_F(CritterTest, SwitchesFadeOverTheBehavioursFadeTimesUnlessToldNot) {
    MakeCritter({"Idle", "Run", "Eat"});
    fBrain->AddBehavior("Eat", "Feed", true, false, 0.5f, 0.25f);
    // The first switch fades too: idle comes in over its 2 s.
    Apply(0.25);
    CritterBehavior* idle = fBrain->GetBehavior(C::kIdle);
    fClock.Advance(1.0);
    EXPECT_NEAR(idle->GetStrength(), 0.5f, 1e-3f);
    fClock.Advance(1.0);
    EXPECT_EQ(idle->GetStrength(), 1.f);

    // Idle fades out over its 2 s, Eat in over its 0.5 s.
    fBrain->StartBehavior("Feed", true);
    Apply(0.25);
    CritterBehavior* eat = fBrain->GetBehavior(2);
    fClock.Advance(0.25);
    EXPECT_NEAR(idle->GetStrength(), 0.875f, 1e-3f);
    EXPECT_NEAR(eat->GetStrength(), 0.5f, 1e-3f);
    fClock.Advance(0.25);
    EXPECT_NEAR(eat->GetStrength(), 1.f, 1e-3f);

    // Without fading both change at once.
    fBrain->StartBehavior("Idle", false);
    Apply(0.25);
    EXPECT_EQ(eat->GetStrength(), 0.f);
    EXPECT_EQ(idle->GetStrength(), 1.f);
}

// ---- Goals ----

TEST_F(CritterTest, GoToGoalWhileRunningSendsTheMessageButKeepsTheRun) {
    MakeCritter();
    fCritter->SetUserStr("Quab 3");
    Apply();
    fBrain->GoToGoal(crPoint3(0, -30, 0), true);
    EXPECT_EQ(fBrain->NextBehavior(), C::kRun);
    Apply();
    ASSERT_TRUE(fBrain->RunningBehavior("Run"));
    ASSERT_EQ(Got(voAIGoToGoalMsg::Index()), 1u);

    const uint32_t seed = C::Random().GetSeed();
    fBrain->GoToGoal(crPoint3(5, -40, 0), false);
    EXPECT_EQ(fBrain->NextBehavior(), -1) << "the run goes on";
    EXPECT_EQ(C::Random().GetSeed(), seed) << "nothing was picked";
    ASSERT_EQ(fGoTo.size(), 2u);
    EXPECT_EQ(fGoTo[0].fGoal, crPoint3(0, -30, 0));
    EXPECT_TRUE(fGoTo[0].fAvoid);
    EXPECT_EQ(fGoTo[1].fGoal, crPoint3(5, -40, 0));
    EXPECT_FALSE(fGoTo[1].fAvoid);
    EXPECT_EQ(fGoTo[1].fUserStr, ST::string("Quab 3")) << "the creature's user string";
    EXPECT_EQ(fReceiver->fReceived.back().fSender, fCritter->GetKey());
    EXPECT_EQ(fBrain->CurrentGoal(), crPoint3(5, -40, 0));
    EXPECT_FALSE(fBrain->AvoidingAvatars());
}

TEST_F(CritterTest, AGoToGoalMessageSetsTheGoal) {
    MakeCritter();
    Apply();
    auto* msg = new voAIGoToGoalMsg(voKey(), fCritter->GetKey());
    msg->Goal(crPoint3(3, 4, 0));
    msg->AvoidingAvatars(true);
    crRef<voMessage> keep(msg, crStealRef);
    EXPECT_TRUE(fBrain->MsgReceive(msg));
    EXPECT_EQ(fBrain->CurrentGoal(), crPoint3(3, 4, 0));
    EXPECT_TRUE(fBrain->AvoidingAvatars());
    EXPECT_EQ(fBrain->NextBehavior(), C::kRun);
}

TEST_F(CritterTest, ArrivalSwitchesToARandomIdleAndReportsOnce) {
    MakeCritter({"Idle", "Run", "Idle2"});
    fBrain->AddBehavior("Idle2", "Idle");
    Apply();
    fBrain->GoToGoal(crPoint3(0, -5, 0));
    Apply();
    ASSERT_TRUE(fBrain->RunningBehavior("Run"));
    EXPECT_FALSE(fBrain->AtGoal());
    EXPECT_EQ(Got(voAIArrivedAtGoalMsg::Index()), 0u);

    // Within the stop distance, on all three axes.
    PlaceCritter(0.6f, -5.f);
    fCritter->GetController()->SetGlobalLoc(
        [] {
            crMatrix44 m;
            m.MakeTranslateMat(crVector3(0.6f, -5.f, 0.7f));
            return m;
        }(),
        false);
    EXPECT_TRUE(fBrain->AtGoal()) << "0.36 + 0.49 is within 1";
    voRandom mirror(C::Random().GetSeed());
    const int expected = static_cast<int>(mirror.RandZeroToOne() * 2.f) == 0 ? C::kIdle : 2;
    Apply();
    EXPECT_EQ(fBrain->CurBehavior(), expected);
    EXPECT_TRUE(fBrain->RunningBehavior("Idle"));
    ASSERT_EQ(fArrived.size(), 1u);
    EXPECT_EQ(fArrived[0].fGoal, crPoint3(0, -5, 0));
    for (int i = 0; i < 3; ++i)
        Apply();
    EXPECT_EQ(Got(voAIArrivedAtGoalMsg::Index()), 1u) << "no longer running";

    // Further than the stop distance is not there.
    fBrain->StopDistance(0.5f);
    EXPECT_EQ(fBrain->StopDistance(), 0.5f);
    EXPECT_FALSE(fBrain->AtGoal());
}

// Turned 90 degrees (facing +x), the creature turns toward a goal on
// either side, and not at all while it faces the goal.
TEST_F(CritterTest, TheRunTurnsTowardTheGoal) {
    struct Case {
        const char* name;
        crPoint3 goal;
        float turn;
    } cases[] = {
        {"goal on its right (-y)", crPoint3(0, -20, 0), -1.f},
        {"goal on its left (+y)", crPoint3(0, 20, 0), 1.f},
        {"goal straight ahead", crPoint3(20, 0, 0), 0.f},
        // The dot with the view is about -0.99: close enough to go straight.
        {"goal ahead, a little left", crPoint3(20, 2.85f, 0), 0.f},
        {"goal ahead, further left", crPoint3(20, 5, 0), 1.f},
    };
    MakeCritter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceCritter(0, 0, 90.f);
        fBrain->GoToGoal(c.goal);
        Apply();
        ASSERT_TRUE(fBrain->RunningBehavior("Run"));
        EXPECT_EQ(TurnStrength(), c.turn)
            << "dot " << fBrain->DotGoal() << " right " << fBrain->AngRight();
    }
    PlaceCritter(0, 0, 90.f);
    fBrain->GoToGoal(crPoint3(20, 2.85f, 0));
    Apply();
    EXPECT_LT(fBrain->DotGoal(), -0.98f);
    EXPECT_GT(fBrain->DotGoal(), -0.995f);
    EXPECT_NE(fBrain->AngRight(), 0.f);

    // Idle, the creature never turns.
    fBrain->StartBehavior("Idle");
    Apply();
    EXPECT_EQ(TurnStrength(), 0.f);
}

// Avoiding avatars, the first seen avatar toward the goal replaces the
// side test by the right vector against the flattened cross product of the
// two directions: both lie in the ground plane, so it reads 0 and the
// creature turns right.
TEST_F(CritterTest, ASeenAvatarTowardTheGoalTakesOverTheSideTest) {
    MakeCritter();
    fApp->fMemberIDs = {31};
    MakePlayer(31, 0.f, 5.f); // seen: the vector to the creature runs along its view
    const crPoint3 goal(-3.f, 10.f, 0.f);
    struct Case {
        const char* name;
        bool avoid;
        float angRight, turn;
    } cases[] = {
        {"not avoiding", false, -0.2873479f, -1.f},
        {"avoiding", true, 0.f, -1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceCritter(0, 0);
        fBrain->GoToGoal(goal, c.avoid);
        Apply();
        EXPECT_NEAR(fBrain->AngRight(), c.angRight, 1e-5f);
        EXPECT_EQ(TurnStrength(), c.turn);
    }
    // A seen avatar more than 60 degrees off the goal direction changes
    // nothing.
    fAvatarMgr->RemoveAvatar(fAvatarMgr->FindAvatarByPlayerID(31));
    MakePlayer(31, 2.08f, 2.16f);
    ASSERT_TRUE(fBrain->CanSeeAvatar(31));
    PlaceCritter(0, 0);
    fBrain->GoToGoal(goal, true);
    Apply();
    EXPECT_NEAR(fBrain->AngRight(), -0.2873479f, 1e-5f);
}

class LineText : public voDebugText {
public:
    void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t) override {
        fLines.push_back(std::to_string(y) + ":" + text.c_str());
        fColors.push_back(color);
    }
    std::vector<std::string> fLines;
    std::vector<uint32_t> fColors;
};

TEST_F(CritterTest, DebugDisplayNamesTheModeAndListsTheBehaviours) {
    MakeCritter({"Run"});
    Apply(); // slot 0 is empty: nothing to show as the mode
    LineText text;
    int x = 0;
    int y = 10;
    fBrain->DumpToDebugDisplay(x, y, 12, text);
    ASSERT_EQ(text.fLines.size(), 3u);
    EXPECT_EQ(text.fLines[0], "10:Brain type: Critter");
    EXPECT_EQ(text.fColors[0], 0xff00ffffu);
    EXPECT_EQ(text.fLines[1], "22:Mode: Unknown");
    EXPECT_NE(text.fLines[2].find("QuabRun"), std::string::npos);
    EXPECT_EQ(y, 46);

    fBrain->GoToGoal(crPoint3(0, -20, 0));
    Apply();
    text.fLines.clear();
    fBrain->DumpToDebugDisplay(x, y, 12, text);
    EXPECT_EQ(text.fLines[1], "58:Mode: Run");
}

// ---- Senses ----

TEST_F(CritterTest, SightIsTheConeAlongTheVectorFromTheAvatar) {
    MakeCritter();
    fApp->fMemberIDs = {11, 12, 13};
    fApp->fPlayerID = 11;
    struct Case {
        const char* name;
        float x, y;
        bool seen;
    } cases[] = {
        // The creature looks down -y; the vector from the avatar to the
        // creature must lie within the cone around that direction.
        {"exactly 10 along it", 0.f, 10.f, true},
        {"10.01 along it", 0.f, 10.01f, false},
        {"on the other side", 0.f, -5.f, false},
        {"inside the cone, near its edge", 2.8f, 3.f, true},
        {"outside the cone", 4.f, 3.f, false},
        {"at the same place", 0.f, 0.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voArmatureMod* player = MakePlayer(12, c.x, c.y);
        EXPECT_EQ(fBrain->CanSeeAvatar(12), c.seen);
        EXPECT_EQ(fBrain->PlayersICanSee(),
                  c.seen ? std::vector<uint32_t>{12} : std::vector<uint32_t>{});
        const crVector3 v = fBrain->VectorToPlayer(12);
        EXPECT_EQ(v, crVector3(-c.x, -c.y, 0.f));
        fAvatarMgr->RemoveAvatar(player);
    }
    EXPECT_FALSE(fBrain->CanSeeAvatar(13)) << "not loaded";
    EXPECT_EQ(fBrain->VectorToPlayer(13), crVector3(0, 0, 0));

    // A narrower cone and a shorter sight.
    fBrain->SightCone(std::numbers::pi_v<float> / 4.f);
    EXPECT_FLOAT_EQ(fBrain->SightCone(), std::numbers::pi_v<float> / 4.f);
    MakePlayer(12, 3.f, 3.f);
    EXPECT_FALSE(fBrain->CanSeeAvatar(12));
    MakePlayer(13, 1.f, 6.f);
    EXPECT_TRUE(fBrain->CanSeeAvatar(13));
    fBrain->SightDistance(5.f);
    EXPECT_EQ(fBrain->SightDistance(), 5.f);
    EXPECT_FALSE(fBrain->CanSeeAvatar(13));
}

TEST_F(CritterTest, PlayersAreTheMembersThenTheLocalPlayer) {
    MakeCritter();
    fApp->fMemberIDs = {21, 22};
    fApp->fPlayerID = 23;
    MakePlayer(23, 0, 3);
    MakePlayer(21, 0, 4);
    MakePlayer(24, 0, 5); // not in the age
    EXPECT_EQ(fBrain->PlayersICanSee(), (std::vector<uint32_t>{21, 23}));
    EXPECT_EQ(fBrain->PlayersICanHear(), (std::vector<uint32_t>{21, 23}));
    fApp->fPlayerID = 21; // already a member: listed once
    EXPECT_EQ(fBrain->PlayersICanHear(), (std::vector<uint32_t>{21}));
}

TEST_F(CritterTest, LoudAvatarsAreHeardTwiceAsFar) {
    MakeCritter();
    voArmatureMod* player = MakePlayer(12, 0, 15, true);
    auto* human = voAvBrainHuman::ConvertNoRef(player->GetCurrentBrain());
    ASSERT_NE(human, nullptr);
    ASSERT_EQ(human->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));

    struct Case {
        const char* name;
        int behavior; // -1: standing quietly
        float distance;
        bool heard;
    } cases[] = {
        {"quiet at 10", -1, 10.f, true},
        {"quiet at 15", -1, 15.f, false},
        {"walking at 15", voAvBrainHuman::kWalk, 15.f, false},
        {"running at 15", voAvBrainHuman::kRun, 15.f, true},
        {"standing jump at 15", voAvBrainHuman::kStandingJump, 15.f, true},
        {"walking jump at 15", voAvBrainHuman::kWalkingJump, 15.f, true},
        {"running jump at 15", voAvBrainHuman::kRunningJump, 15.f, true},
        {"ground impact at 15", voAvBrainHuman::kGroundImpact, 15.f, true},
        {"running impact at 15", voAvBrainHuman::kRunningImpact, 15.f, true},
        {"running at 20", voAvBrainHuman::kRun, 20.f, true},
        {"running at 21", voAvBrainHuman::kRun, 21.f, false},
    };
    voSceneObject* so = player->GetTarget(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b = 1; b < voAvBrainHuman::kHuBehaviorMax; ++b)
            human->GetBehavior(b)->SetStrength(b == c.behavior ? 1.f : 0.f, 0.f);
        // Off to the side: hearing has no cone.
        Place(so, c.distance, 0, 0);
        EXPECT_EQ(fBrain->CanHearAvatar(12), c.heard);
    }
    EXPECT_FALSE(fBrain->CanHearAvatar(99)) << "not loaded";

    fBrain->HearingDistance(7.f);
    EXPECT_EQ(fBrain->HearingDistance(), 7.f);
    EXPECT_EQ(fBrain->LoudHearingDistanceSquared(), 196.f) << "the loud limit is 14";
    human->GetBehavior(voAvBrainHuman::kRun)->SetStrength(1.f, 0.f);
    Place(so, 14.f, 0, 0);
    EXPECT_TRUE(fBrain->CanHearAvatar(12));
    Place(so, 14.1f, 0, 0);
    EXPECT_FALSE(fBrain->CanHearAvatar(12));
}

// ---- Life on the stack ----

// The handle that script objects keep names the brain while it lives and
// nothing once it is gone.
TEST_F(CritterTest, TheHandleIsClearedWhenTheBrainGoes) {
    std::shared_ptr<voCritterBrainHandle> handle;
    {
        crRef<C> brain(new C, crStealRef);
        handle = brain->GetHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->fBrain, brain.Get());
        EXPECT_EQ(crRef<C>(new C, crStealRef)->GetHandle() == handle, false) << "one per brain";
    }
    EXPECT_EQ(handle->fBrain, nullptr);
}

TEST_F(CritterTest, SuspendAndResumeReturnToTheFirstBehaviour) {
    MakeCritter();
    Apply();
    fBrain->GoToGoal(crPoint3(0, -30, 0));
    Apply();
    ASSERT_TRUE(fBrain->RunningBehavior("Run"));
    fClock.Advance(2.5);
    ASSERT_EQ(fBrain->GetBehavior(C::kRun)->GetStrength(), 1.f);

    auto* other = new TestBrain("other", nullptr);
    fCritter->PushBrain(other); // suspends the creature's brain
    EXPECT_EQ(fBrain->NextBehavior(), C::kIdle);
    fClock.Advance(1.0);
    EXPECT_NEAR(fBrain->GetBehavior(C::kRun)->GetStrength(), 0.5f, 1e-3f) << "fading out over 2 s";
    fCritter->PopBrain();
    other->UnRef();
    EXPECT_EQ(fBrain->NextBehavior(), C::kIdle);
    Apply();
    EXPECT_EQ(fBrain->CurBehavior(), C::kIdle);
}

TEST_F(CritterTest, DeactivationTellsTheReceivers) {
    MakeCritter();
    fBrain->AddReceiver(fReceiverKey); // once only
    EXPECT_EQ(fBrain->GetReceivers().size(), 1u);
    fCritter->PopBrain();
    fBrain->UnRef(); // the stack's
    EXPECT_EQ(Got(voAIBrainDestroyedMsg::Index()), 1u);
    fBrain->RemoveReceiver(fReceiverKey);
    EXPECT_TRUE(fBrain->GetReceivers().empty());
}

TEST_F(CritterTest, ACreatureThisClientDrivesSynchronises) {
    MakeCritter();
    const double now = 100.0;
    fCritter->SynchIfLocal(now);
    fCritter->SynchIfLocal(now + 0.5);
    EXPECT_FALSE(fCritter->IsPendingSynch()) << "another client drives it";
    fBrain->LocallyControlled(true);
    EXPECT_TRUE(fBrain->LocallyControlled());
    fCritter->SynchIfLocal(now + 1.0);
    fCritter->SynchIfLocal(now + 1.5);
    EXPECT_TRUE(fCritter->IsPendingSynch()) << "the second within the second waits";
}

} // namespace
