// The swim brain on a real avatar with a real capsule: the human brain's
// hand-over, the surface probe answered by the line-of-sight dispatcher
// over bodies of water, the depths that switch walking, wading and
// swimming, leaving the water, the messages it swallows, forwards or
// queues, the swim behaviours the keys pick, the splash and, end to end, an
// avatar that enters water, floats up and drifts with the current.
#include "SwimTestSupport.h"

#include "CoreLib/stFormat.h"
#include "support/AvatarDoubles.h"
#include "support/GameClock.h"
#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voMovementStrategy.h"
#include "voDebugText.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voPhysX/voLOSDispatch.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

using namespace swimtest;
using avtest::Log;
using avtest::TestTask;
using S = voAvBrainSwim;

namespace {

const char* const kClips[] = {"Idle",
                              "Walk",
                              "Run",
                              "WalkBack",
                              "StepLeft",
                              "StepRight",
                              "TurnLeft",
                              "TurnRight",
                              "Fall",
                              "StandingJump",
                              "WalkingJump",
                              "RunningJump",
                              "GroundImpact",
                              "RunningImpact",
                              "BallPushWalk",
                              "SwimIdle",
                              "SwimSlow",
                              "SwimFast",
                              "SwimBackward",
                              "SideSwimLeft",
                              "SideSwimRight",
                              "TreadWaterTurnLeft",
                              "TreadWaterTurnRight"};

// The avatar's armature-effects manager, noting what reaches it instead of
// acting on it.
class EffectsStandIn : public voArmatureEffectsMgr {
public:
    bool MsgReceive(voMessage* msg) override {
        if (fOnReceive)
            fOnReceive(msg);
        return true;
    }
    std::function<void(voMessage*)> fOnReceive;
};

class SwimBrainTest : public SwimFixture {
protected:
    void TearDown() override {
        fSwim = nullptr;
        fHuman = nullptr;
        SwimFixture::TearDown();
        fRests.clear(); // the rest poses after the avatars they served
    }

    // The test avatar at foot height z with the human brain on its stack.
    // A walker has a root whose walk moves it 5 feet forward (-Y) a second.
    void MakeAvatar(float z = 0.f, bool walker = false) {
        voSceneObject* so = nullptr;
        fArm = AddArmature("Avatar" + std::to_string(++fMade), &so);
        Place(so, 0, 0, z);
        if (walker)
            WalkerClips(so);
        else
            for (const char* base : kClips)
                DoorClip((std::string("Male") + base).c_str(), "Door");
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fArm->SetController(std::move(c));
        fHuman = new voAvBrainHuman; // the stack takes this reference
        fArm->PushBrain(fHuman);
        fWalk = fHuman->GetWalkingStrategy();
        ASSERT_NE(fWalk, nullptr);
    }
    void WalkerClips(voSceneObject* so) {
        AddRoot(so, std::string((so->GetKeyName() + "Root").c_str()));
        for (const char* base : kClips) {
            const std::string name = std::string("Male") + base;
            RootClip(name, std::string(base) == "Walk" ? -5.f : 0.f);
        }
    }

    // The avatar enters water as a swim detector tells it.
    void Enter(const voKey& region = voKey()) {
        (new voSwimMsg(region, fArm->GetKey(), true, region))->Send();
        fSwim = voAvBrainSwim::ConvertNoRef(fArm->GetCurrentBrain());
        ASSERT_NE(fSwim, nullptr);
    }
    void Leave() { (new voSwimMsg(voKey(), fArm->GetKey(), false, voKey()))->Send(); }

    // Answers are given by hand from here on: the probe reaches nobody.
    void Quiet() { fSwim->GetSurfaceProbe()->ClearReceivers(); }
    // The probe's answer for water depth feet above the origin (a miss
    // below -50), then one frame.
    void Depth(float depth) {
        crRef<voLOSHitMsg> hit(new voLOSHitMsg, crStealRef);
        hit->fRequestID = 1;
        if (depth < -50.f)
            hit->fNoHit = true;
        else
            hit->fDistance = 100.f - depth;
        ASSERT_TRUE(fSwim->MsgReceive(hit.Get()));
        Frame();
    }
    // One frame of the swim brain.
    double Frame(double seconds = 0.1) {
        const double now = fClock.Advance(seconds);
        fSwim->Apply(now, float(seconds));
        return now;
    }
    // One frame of the whole avatar (the armature pops a brain that ends).
    void Eval(double seconds = 0.1) {
        const double now = fClock.Advance(seconds);
        fArm->IEval(now, float(seconds), 0);
    }
    void Hold(std::initializer_list<int> codes, bool on = true) {
        for (int code : codes)
            fArm->GetMoveFlags().SetBit(uint32_t(code), on);
    }
    float Strength(int index) { return fSwim->GetBehavior(index)->GetStrength(); }
    voMovementStrategy* Plugged() { return fArm->GetController()->GetMovementStrategy(); }

    voArmatureMod* fArm = nullptr;
    voAvBrainHuman* fHuman = nullptr; // held by the stack
    voAvBrainSwim* fSwim = nullptr;   // held by the stack
    voWalkingStrategy* fWalk = nullptr;
    int fMade = 0;
};

// Entering water pushes the swim brain over the human brain, which keeps
// driving; the probe is set up and answered by the dispatcher.
TEST_F(SwimBrainTest, EnteringWaterPushesTheSwimBrain) {
    MakeAvatar();
    Enter();
    ASSERT_EQ(fArm->GetBrainCount(), 2u);
    EXPECT_EQ(fArm->GetBrain(0), fHuman);
    EXPECT_TRUE(fSwim->IsWalking());
    EXPECT_EQ(fSwim->GetNumBehaviors(), size_t(S::kSwimBehaviorMax));
    EXPECT_EQ(Plugged(), fWalk) << "the human brain was woken again";
    // Every swim clip was found; the swim turns have none.
    for (int i = 0; i < S::kSwimBehaviorMax; ++i)
        EXPECT_EQ(fSwim->GetBehavior(i)->GetAnimInstance() != nullptr,
                  i != S::kSwimTurnLeft && i != S::kSwimTurnRight)
            << i;

    voLOSRequestMsg* probe = fSwim->GetSurfaceProbe();
    EXPECT_EQ(probe->GetRequestName(), "Swim Brain: Surface Probe");
    EXPECT_EQ(probe->GetRequestID(), 1u);
    EXPECT_EQ(probe->GetRequestType(), uint32_t(voSimDefs::kLOSDBSwimRegion));
    EXPECT_EQ(probe->GetTestType(), voLOSRequestMsg::kTestAny);
    EXPECT_EQ(probe->GetReportType(), voLOSRequestMsg::kReportHitOrMiss);
    EXPECT_EQ(probe->GetSender(), fArm->GetKey());

    Frame();
    const auto& requests = voSimulationMgr::GetInstance()->GetLOSDispatch()->GetRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().fName, "Swim Brain: Surface Probe");
    EXPECT_EQ(requests.back().fID, 1u);
    // No water under the avatar: a miss, and it walks on.
    EXPECT_EQ(fSwim->GetSurfaceDistance(), -100.f);
    EXPECT_TRUE(fSwim->IsWalking());

    // A second entering message changes nothing.
    Enter();
    EXPECT_EQ(fArm->GetBrainCount(), 2u);
}

// The dispatcher's answers over real water: shallow water wades, deep water
// swims with the region handed to the swim strategy; water that is no swim
// region gives the strategy no surface.
TEST_F(SwimBrainTest, ProbeOverRealWater) {
    struct Case {
        const char* name;
        float top;
        bool region;
        S::Mode mode;
        float buoyancy; // after one step of the swim strategy
    } cases[] = {
        {"shallow", 2.f, true, S::kWading, 0.f},
        {"deep", 6.f, true, S::kSwimming2D, 3.f},
        {"deep, no region", 6.f, false, S::kSwimming2D, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voSceneObject* water = nullptr;
        if (c.region)
            Region(std::string("Water") + c.name, &water);
        else
            water = MakeObject(std::string("Water") + c.name);
        Water(water, c.top);
        MakeAvatar();
        Enter();
        Frame();
        EXPECT_NEAR(fSwim->GetSurfaceDistance(), c.top, 0.05f);
        EXPECT_EQ(fSwim->GetMode(), c.mode);
        if (c.mode == S::kSwimming2D) {
            ASSERT_NE(fSwim->GetSwimStrategy(), nullptr);
            EXPECT_EQ(Plugged(), fSwim->GetSwimStrategy());
            Frame(); // the probe of a swimmer hands over the region
            fSwim->GetSwimStrategy()->Apply(1.f / 60.f);
            EXPECT_NEAR(fSwim->GetSwimStrategy()->GetBuoyancy(), c.buoyancy, 1e-4f);
        } else {
            EXPECT_EQ(Plugged(), fWalk);
        }
        fBodies.clear();
        fData.clear();
    }
}

// The depths that switch the modes, given by hand: more than 4 feet (and
// less than 100) swims, 4 exactly still wades; a miss walks again.
TEST_F(SwimBrainTest, DepthsSwitchModes) {
    struct Case {
        float depth;
        S::Mode mode;
    } cases[] = {{4.f, S::kWading}, {4.01f, S::kSwimming2D}, {100.f, S::kWading},
                 {0.f, S::kWading}, {-0.5f, S::kWalking},    {-100.f, S::kWalking}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        MakeAvatar();
        Enter();
        Quiet();
        Depth(2.f);
        ASSERT_TRUE(fSwim->IsWading());
        Depth(c.depth);
        EXPECT_EQ(fSwim->GetMode(), c.mode);
        EXPECT_EQ(Plugged() == fWalk, c.mode != S::kSwimming2D);
    }
}

// A swimmer surfacing into 3.4 feet of water keeps swimming until the
// capsule touches something; then the human brain takes over again, and
// deep water later plugs the same swim strategy back in.
TEST_F(SwimBrainTest, TouchingBottomInShallowWaterWades) {
    MakeAvatar();
    Enter();
    Quiet();
    Depth(6.f);
    ASSERT_TRUE(fSwim->IsSwimming());
    voSwimStrategy* swim = fSwim->GetSwimStrategy();
    ASSERT_EQ(Plugged(), swim);
    Depth(3.4f);
    EXPECT_TRUE(fSwim->IsSwimming());
    EXPECT_GT(Strength(S::kTreadWater), 0.f);

    swim->AddContact(nullptr, crPoint3(), crVector3(0, 0, 1));
    Depth(3.4f);
    EXPECT_TRUE(fSwim->IsWading());
    EXPECT_EQ(Plugged(), fWalk);
    fClock.Advance(0.6);
    for (int i = 0; i < S::kSwimBehaviorMax; ++i)
        EXPECT_EQ(Strength(i), 0.f) << i;

    Depth(6.f);
    EXPECT_TRUE(fSwim->IsSwimming());
    EXPECT_EQ(fSwim->GetSwimStrategy(), swim);
    EXPECT_EQ(Plugged(), swim);
}

// Leaving the water ends the brain at the next frame in which the brain
// below runs no task; the human brain walks on.
TEST_F(SwimBrainTest, LeavingWaitsForTheTaskBelow) {
    for (bool task : {false, true}) {
        SCOPED_TRACE(task ? "task below" : "no task");
        MakeAvatar();
        fArm->ClearWaitFlags(0xffff);
        Enter();
        Quiet();
        Depth(6.f);
        ASSERT_TRUE(fSwim->IsSwimming());
        Log log;
        if (task) {
            auto* t = new TestTask("task", &log);
            t->fPasses = 3;
            fHuman->QueueTask(t);
        }
        Leave();
        EXPECT_EQ(fSwim->GetMode(), S::kAbort);
        int frames = 0;
        while (fArm->GetBrainCount() > 1 && frames < 10) {
            Eval();
            ++frames;
        }
        EXPECT_EQ(fArm->GetCurrentBrain(), fHuman);
        EXPECT_EQ(Plugged(), fWalk);
        if (task) {
            // Start and two more passes, then the frame that finishes it;
            // the brain goes in the frame after.
            EXPECT_EQ(frames, 5);
            EXPECT_NE(std::find(log.begin(), log.end(), "task:Finish"), log.end());
        } else {
            EXPECT_EQ(frames, 1);
        }
        fSwim = nullptr;
    }
}

// The physics toggle is swallowed in every mode; other control events are
// left for the armature, also while wading.
TEST_F(SwimBrainTest, TogglePhysicalIsSwallowedInEveryMode) {
    for (float depth : {-100.f, 2.f, 6.f}) {
        SCOPED_TRACE(depth);
        MakeAvatar();
        Enter();
        Quiet();
        Depth(depth);
        struct Case {
            int code;
            bool activated;
            bool handled;
        } cases[] = {{B_CONTROL_TOGGLE_PHYSICAL, true, true},
                     {B_CONTROL_TOGGLE_PHYSICAL, false, false},
                     {S_PUSH_TO_TALK, true, false},
                     {B_CONTROL_MOVE_FORWARD, true, false}};
        for (const Case& c : cases) {
            crRef<voControlEventMsg> msg(new voControlEventMsg, crStealRef);
            msg->SetControlCode(c.code);
            msg->SetControlActivated(c.activated);
            EXPECT_EQ(fSwim->MsgReceive(msg.Get()), c.handled) << c.code << " " << c.activated;
        }
    }
}

// Seek and one-shot messages: the human brain's while wading, queued on
// the swim brain while swimming (a seek only unless no-seek is set).
TEST_F(SwimBrainTest, SeeksGoBelowWhileWadingAndQueueWhileSwimming) {
    MakeAvatar();
    Enter();
    Quiet();
    Depth(2.f);
    auto seek = [&](bool oneShot, bool noSeek) {
        crRef<voAvSeekMsg> msg(oneShot
                                   ? new voAvOneShotMsg(voKey(), fArm->GetKey(), voKey(), 1.f,
                                                        false, "Wave", false, false)
                                   : new voAvSeekMsg(voKey(), fArm->GetKey(), voKey(), 1.f, false),
                               crStealRef);
        msg->fNoSeek = noSeek;
        EXPECT_TRUE(fSwim->MsgReceive(msg.Get()));
    };
    seek(false, false);
    seek(true, false);
    EXPECT_EQ(fHuman->GetNumQueuedTasks(), 3u);
    EXPECT_EQ(fSwim->GetNumQueuedTasks(), 0u);

    Depth(6.f);
    ASSERT_TRUE(fSwim->IsSwimming());
    ASSERT_TRUE(fHuman->IsRunningTask());
    seek(false, false);
    EXPECT_EQ(fSwim->GetNumQueuedTasks(), 1u);
    seek(true, false);
    EXPECT_EQ(fSwim->GetNumQueuedTasks(), 3u);
    seek(true, true);
    EXPECT_EQ(fSwim->GetNumQueuedTasks(), 4u);
    // The human brain started its first task in the frame that began the
    // swim (its tasks keep it driving); it got no more.
    EXPECT_NE(fHuman->GetCurrentTask(), nullptr);
    EXPECT_EQ(fHuman->GetNumQueuedTasks(), 2u);
}

// Another client's seek or one-shot for this client's own swimming avatar
// queues nothing and writes its one refusal line; the same for another
// client's avatar is queued.
TEST_F(SwimBrainTest, SeeksFromAnotherClientLeaveTheLocalSwimmerAlone) {
    test::TestAvatarMgr avatars;
    MakeAvatar();
    Enter();
    Quiet();
    Depth(6.f);
    ASSERT_TRUE(fSwim->IsSwimming());
    avtest::EmptyAvatarLogDisplay();
    const auto refusals = avtest::OtherClientRefusals;
    for (const bool oneShot : {false, true}) {
        SCOPED_TRACE(oneShot ? "one-shot" : "seek");
        for (const bool local : {true, false}) {
            avatars.fLocal = local ? fArm : nullptr;
            const size_t queued = fSwim->GetNumQueuedTasks();
            const size_t before = refusals();
            crRef<voAvSeekMsg> msg(
                oneShot ? new voAvOneShotMsg(voKey(), fArm->GetKey(), voKey(), 1.f, false, "Wave",
                                             false, false)
                        : new voAvSeekMsg(voKey(), fArm->GetKey(), voKey(), 1.f, false),
                crStealRef);
            msg->SetBCastFlag(voMessage::kNetNonLocal);
            EXPECT_TRUE(fSwim->MsgReceive(msg.Get()));
            EXPECT_EQ(fSwim->GetNumQueuedTasks() - queued, local ? 0u : (oneShot ? 2u : 1u));
            EXPECT_EQ(refusals() - before, local ? 1u : 0u);
        }
    }
}

// Which swim behaviours the keys start, once faded in (half a second).
TEST_F(SwimBrainTest, KeysPickSwimBehaviors) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<int> on; // at full strength; every other one off
    } cases[] = {
        {"nothing", {}, {S::kTreadWater}},
        {"forward", {B_CONTROL_MOVE_FORWARD}, {S::kTreadWater, S::kSwimForward}},
        {"forward fast",
         {B_CONTROL_MOVE_FORWARD, B_CONTROL_MODIFIER_FAST},
         {S::kTreadWater, S::kSwimForwardFast}},
        {"back", {B_CONTROL_MOVE_BACKWARD}, {S::kTreadWater, S::kSwimBack}},
        {"strafe left", {B_CONTROL_STRAFE_LEFT}, {S::kTreadWater, S::kSwimLeft}},
        {"strafe right", {B_CONTROL_STRAFE_RIGHT}, {S::kTreadWater, S::kSwimRight}},
        {"both strafes", {B_CONTROL_STRAFE_LEFT, B_CONTROL_STRAFE_RIGHT}, {S::kTreadWater}},
        {"strafe left going forward",
         {B_CONTROL_STRAFE_LEFT, B_CONTROL_MOVE_FORWARD},
         {S::kTreadWater, S::kSwimForward}},
        {"turn left", {B_CONTROL_ROTATE_LEFT}, {S::kTreadWater, S::kTreadTurnLeft}},
        {"turn right", {B_CONTROL_ROTATE_RIGHT}, {S::kTreadWater, S::kTreadTurnRight}},
        {"turn left going forward",
         {B_CONTROL_ROTATE_LEFT, B_CONTROL_MOVE_FORWARD},
         {S::kTreadWater, S::kSwimForward, S::kSwimTurnLeft}},
        {"turn right going back",
         {B_CONTROL_ROTATE_RIGHT, B_CONTROL_MOVE_BACKWARD},
         {S::kTreadWater, S::kSwimBack, S::kSwimTurnRight}},
        {"strafe modifier with turn left",
         {B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_LEFT},
         {S::kTreadWater, S::kSwimLeft, S::kTreadTurnLeft}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeAvatar();
        Enter();
        Quiet();
        Depth(6.f);
        ASSERT_TRUE(fSwim->IsSwimming());
        for (int key : c.keys)
            Hold({key});
        // Long steps: the timer's smoothing lets them through whole.
        Frame(0.3);
        fClock.Advance(2.0);
        Frame(0.3);
        fClock.Advance(2.0);
        for (int i = 0; i < S::kSwimBehaviorMax; ++i) {
            const bool on = std::find(c.on.begin(), c.on.end(), i) != c.on.end();
            EXPECT_EQ(Strength(i), on ? 1.f : 0.f) << i;
        }
        EXPECT_EQ(fSwim->IsMovingForward(),
                  std::find(c.on.begin(), c.on.end(), S::kSwimForward) != c.on.end() ||
                      std::find(c.on.begin(), c.on.end(), S::kSwimForwardFast) != c.on.end());
    }
}

// A keyboard turn while swimming ramps to one radian a second within half
// a second and stops with the key.
TEST_F(SwimBrainTest, SwimTurnRamps) {
    MakeAvatar();
    Enter();
    Quiet();
    Depth(6.f);
    Hold({B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_LEFT});
    voSwimStrategy* s = fSwim->GetSwimStrategy();
    for (float expected : {0.2f, 0.4f, 0.6f, 0.8f, 1.f, 1.f}) {
        Frame(0.1);
        EXPECT_NEAR(s->GetTurnStrength(), expected, 1e-4f);
    }
    // The other way: the left turn stops first (its stop clears the turn),
    // so the right one ramps up afresh from 0.
    Hold({B_CONTROL_ROTATE_LEFT}, false);
    Hold({B_CONTROL_ROTATE_RIGHT});
    Frame(0.1);
    EXPECT_NEAR(s->GetTurnStrength(), -0.2f, 1e-4f);
    Hold({B_CONTROL_ROTATE_RIGHT}, false);
    Frame(0.1);
    EXPECT_EQ(s->GetTurnStrength(), 0.f);
}

// Falling into the water splashes: trigger 3 to the effects manager,
// inside an intercept of the same event; walking in does not.
TEST_F(SwimBrainTest, FallingInSplashes) {
    for (bool falling : {true, false}) {
        SCOPED_TRACE(falling ? "falling" : "walking");
        MakeAvatar();
        auto* effects = fMgr->AddLoaded<EffectsStandIn>("Effects" + std::to_string(fMade));
        crRef<voGenRefMsg> ref(new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnCreate, -1, -1),
                               crStealRef);
        ref->SetRef(effects);
        ASSERT_TRUE(fArm->MsgReceive(ref.Get()));
        ASSERT_EQ(fArm->GetArmatureEffects(), effects);
        struct Seen {
            voKey receiver, innerReceiver;
            int trigger;
            int event, index, repeats;
            float time;
        };
        std::vector<Seen> seen;
        effects->fOnReceive = [&](voMessage* msg) {
            auto* intercept = voEventCallbackInterceptMsg::ConvertNoRef(msg);
            ASSERT_NE(intercept, nullptr);
            auto* fx = voArmatureEffectMsg::ConvertNoRef(intercept->GetMessage());
            ASSERT_NE(fx, nullptr);
            EXPECT_EQ(fx->GetEvent(), intercept->GetEvent());
            EXPECT_EQ(fx->GetEventTime(), intercept->GetEventTime());
            seen.push_back({intercept->GetReceiver(0), fx->GetReceiver(0), fx->fTriggerIdx,
                            int(intercept->GetEvent()), intercept->GetIndex(),
                            intercept->GetRepeats(), intercept->GetEventTime()});
        };
        if (falling)
            fWalk->Update(0.2f); // 0.2 s in the air
        Enter();
        Quiet();
        const double now = fClock.Advance(0.1);
        crRef<voLOSHitMsg> hit(new voLOSHitMsg, crStealRef);
        hit->fRequestID = 1;
        hit->fDistance = 98.f;
        fSwim->MsgReceive(hit.Get());
        fSwim->Apply(now, 0.1f);
        ASSERT_TRUE(fSwim->IsWading());
        if (!falling) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].receiver, effects->GetKey());
            EXPECT_EQ(seen[0].innerReceiver, effects->GetKey());
            EXPECT_EQ(seen[0].trigger, 3);
            EXPECT_EQ(seen[0].event, int(voEventCallbackMsg::kTime));
            EXPECT_EQ(seen[0].index, 0);
            EXPECT_EQ(seen[0].repeats, -1);
            EXPECT_EQ(seen[0].time, float(now));
            Depth(2.f);
            EXPECT_EQ(seen.size(), 1u) << "one splash per fall";
        }
        effects->fOnReceive = nullptr;
    }
}

// End to end: an avatar standing where the water is deep is told by its
// swim region that it entered; it swims, floats up toward the surface and
// drifts with the stream; told it left, the human brain walks again.
TEST_F(SwimBrainTest, EntersWaterSwimsAndDrifts) {
    voSceneObject* water = nullptr;
    auto* stream = Region<voSwimStraightCurrentRegion>("River", &water);
    stream->fNearVel = stream->fFarVel = 2.f; // along +Y
    stream->fNearDist = 0.f;
    stream->fFarDist = 1.f;
    voSceneObject* flow = MakeObject("Flow");
    fMgr->AddViaNotify(flow->GetKey(),
                       new voGenRefMsg(stream->GetKey(), voRefMsg::kOnCreate, -1, -1),
                       voRefFlags::kActiveRef);
    ASSERT_EQ(stream->fCurrentSO, flow);
    Water(water, 6.f);
    Floor(-20.f);
    MakeAvatar(0.f);
    fArm->ClearWaitFlags(0xffff);

    auto step = [&] {
        Eval(1.0 / 30.0);
        voSimulationMgr::GetInstance()->Advance(1.f / 30.f);
        fArm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    };
    step();
    Enter(stream->GetKey());
    crPoint3 start;
    fArm->GetController()->GetPositionSim(start);
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_TRUE(fSwim->IsSwimming());
    crPoint3 end;
    fArm->GetController()->GetPositionSim(end);
    EXPECT_GT(end.fZ, start.fZ + 0.5f) << "buoyancy lifts the swimmer";
    EXPECT_LT(end.fZ, 2.5f) << "toward the depth where it floats";
    EXPECT_GT(end.fY - start.fY, 2.5f) << "the stream carries it";
    EXPECT_NEAR(end.fX, start.fX, 0.2f);

    Leave();
    step();
    EXPECT_EQ(fArm->GetBrainCount(), 1u);
    EXPECT_EQ(Plugged(), fWalk);
    fSwim = nullptr;
}

// End to end: the test avatar walks along the floor into a pool whose
// region tells it (as its detector would) that it entered; it swims and
// floats up off the floor.
TEST_F(SwimBrainTest, WalksIntoAPoolAndSwims) {
    voSceneObject* pool = nullptr;
    Region("Pool", &pool);
    // The pool's water begins 3 feet ahead of the avatar (-Y); surface at 6.
    Body(crPoint3(0, -53, -4), crPoint3(50, 50, 10), voSimDefs::kGroupLOSOnly,
         voSimDefs::kLOSDBSwimRegion, pool->GetKey());
    Floor(0.f);
    MakeAvatar(0.05f, true);
    fArm->ClearWaitFlags(0xffff);
    auto step = [&] {
        Eval(0.2);
        voSimulationMgr::GetInstance()->Advance(1.f / 60.f);
        fArm->GetTarget(0)->GetVolatileCoordinateInterface()->FlushTransform();
    };
    for (int i = 0; i < 3; ++i)
        step();
    ASSERT_TRUE(fWalk->IsOnGround());
    Hold({B_CONTROL_MOVE_FORWARD});
    crPoint3 foot;
    bool entered = false;
    for (int i = 0; i < 300 && !entered; ++i) {
        step();
        fArm->GetController()->GetPositionSim(foot);
        entered = foot.fY < -3.5f;
    }
    ASSERT_TRUE(entered) << "the avatar walked into the pool";
    Enter(pool->GetKey());
    Hold({B_CONTROL_MOVE_FORWARD}, false);
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_TRUE(fSwim->IsSwimming());
    EXPECT_EQ(Plugged(), fSwim->GetSwimStrategy());
    fArm->GetController()->GetPositionSim(foot);
    EXPECT_GT(foot.fZ, 0.5f) << "afloat, off the floor";
    EXPECT_GT(fSwim->GetSwimStrategy()->GetBuoyancy(), 0.f);
}

// The debug writer of the test: the lines queued, with their colours.
class RecordingText : public voDebugText {
public:
    void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t) override {
        fLines.push_back(ST::format("{} {x} {}", y, color, text).c_str());
    }
    std::vector<std::string> fLines;
};

// The debug lines: the brain type, the mode (none while walking), depth and
// buoyancy, the capsule's velocity, then one line per behaviour.
TEST_F(SwimBrainTest, DebugLines) {
    MakeAvatar();
    Enter();
    Quiet();
    struct Case {
        float depth;
        const char* mode; // null: no mode line
    } cases[] = {{-100.f, nullptr}, {2.f, "Mode: Wading"}, {6.f, "Mode: Swimming2D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Depth(c.depth);
        RecordingText text;
        int x = 0, y = 10;
        fSwim->DumpToDebugDisplay(x, y, 5, text);
        const size_t head = c.mode ? 4 : 3;
        ASSERT_EQ(text.fLines.size(), head + S::kSwimBehaviorMax);
        EXPECT_EQ(text.fLines[0], "10 ff00ffff Brain type: Swim");
        if (c.mode) {
            EXPECT_EQ(text.fLines[1], std::string("15 ffffffff ") + c.mode);
        }
        EXPECT_EQ(text.fLines[head - 2].rfind(c.mode ? "20" : "15", 0), 0u);
        EXPECT_NE(text.fLines[head - 2].find(
                      ST::format("Distance to surface: {f} Buoyancy: {f}", c.depth, 0.f).c_str()),
                  std::string::npos)
            << text.fLines[head - 2];
        EXPECT_NE(text.fLines[head - 1].find("Linear Velocity: ( 0.00,  0.00,  0.00)"),
                  std::string::npos)
            << text.fLines[head - 1];
        EXPECT_EQ(y, 10 + 5 * int(text.fLines.size()));
    }
}

} // namespace
