// The avatar capsule controller on Bullet: where a new one stands, what its
// moves run into (walls, floors, steps, slopes), its heading and worlds, its
// part in the frame's step (taking over outside moves, interpolating between
// steps, riding a subworld while disabled) and what it does to the bodies it
// touches (pushes, ownership, riding).
#include "ControllerTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voMessage/voCollideMsg.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <numbers>

using namespace ctrltest;
using namespace voSimDefs;
using Ctrl = voPhysicalControllerCore;

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

constexpr float kStep = voPXSimulation::kDefaultStepSize;

crPoint3 Foot(const voPhysicalControllerCore* c) {
    crPoint3 p;
    c->GetPositionSim(p);
    return p;
}

// Moves the controller by velocity for a number of steps; the union of the
// collision bits, and those of the last move.
struct Walk {
    uint32_t fAll = 0;
    uint32_t fLast = 0;
};
Walk WalkFor(voPhysicalControllerCore* c, const crVector3& velocity, int steps,
             uint32_t groups = 0x13) {
    Walk w;
    for (int i = 0; i < steps; ++i) {
        w.fLast = c->Move(velocity, kStep, groups);
        w.fAll |= w.fLast;
    }
    return w;
}

using ControllerTest = ControllerFixture;

TEST_F(ControllerTest, NewControllerWaitsBelowTheWorldWithTheAvatarsSize) {
    voSceneObject* owner = Place("Avatar");
    auto c = voPhysicalControllerCore::Create(owner->GetKey(), 6.f, 2.f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRadius(), 1.f);
    EXPECT_FLOAT_EQ(c->GetHeight(), 4.8f);
    const crPoint3 foot = Foot(c.get());
    EXPECT_EQ(foot, crPoint3(0, 0, -2000));
    crPoint3 pos;
    float rot = 1;
    c->GetState(pos, rot);
    EXPECT_EQ(pos, crPoint3(0, 0, -2000));
    EXPECT_EQ(rot, 0.f);

    auto* px = static_cast<voPXPhysicalControllerCore*>(c.get());
    c->SetLOSDB(kLOSDBLocalAvatar);
    ASSERT_NE(px->GetActor(), nullptr);
    EXPECT_EQ(px->GetActor()->GetFilterData(), (voPXFilterData{8, 0, kLOSDBLocalAvatar, 0}));
    EXPECT_EQ(px->GetActor()->GetUserData()->fController, px);
    EXPECT_EQ(px->GetActor()->GetUserData()->fKey, owner->GetKey());
    // The body's centre: feet + half the straight part + radius + contact offset.
    EXPECT_NEAR(px->GetActor()->GetGlobalPose().getOrigin().z(), -2000.f + 2.4f + 1.f + 0.1f,
                1e-3f);
    // Its debug capsule goes with the proxies of physicals.
    ASSERT_NE(px->GetProxy(), nullptr);
    EXPECT_EQ(px->GetProxy()->GetProxyMsgType(), uint32_t(voProxyDrawMsg::kPhysical));
    EXPECT_EQ(px->GetProxy()->GetColor(), crColorRGBA(0.2f, 0.1f, 0.2f, 1.f));
    EXPECT_EQ(px->GetProxy()->GetAmbient(), crColorRGBA(0.f, 0.f, 0.f, 0.8f));
    EXPECT_TRUE(px->GetProxy()->GetKeyName().starts_with("Avatar_ProxyGen"));
    EXPECT_EQ(voPXPhysicalControllerCore::GetControllers().size(), 1u);
    c.reset();
    EXPECT_TRUE(voPXPhysicalControllerCore::GetControllers().empty());
}

TEST_F(ControllerTest, NoSimulationMakesNoController) {
    voSimulationMgr::Shutdown();
    EXPECT_EQ(voPhysicalControllerCore::Create(Place("Avatar")->GetKey(), 6.f, 2.f), nullptr);
    ASSERT_TRUE(voSimulationMgr::Init()); // for TearDown
}

TEST_F(ControllerTest, StandingTouchesBottomAndWallsSlideAtTheSides) {
    Floor();
    // A wall whose face is at x = 3.
    Body(voPXGeometry::Box(btVector3(1, 50, 10)), phystest::At(4, 0, 10), kGroupStatic);
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));

    EXPECT_EQ(c->Move(crVector3(0, 0, -1), kStep, 0x13), Ctrl::kBottom);
    EXPECT_NEAR(Foot(c).fZ, 0.f, 0.02f);

    // Into the wall at an angle: stopped at the wall, sliding along it.
    const Walk w = WalkFor(c, crVector3(6, 6, -1), 120);
    EXPECT_EQ(w.fLast, Ctrl::kSides | Ctrl::kBottom);
    EXPECT_EQ(w.fLast, 5u);
    const crPoint3 foot = Foot(c);
    EXPECT_LT(foot.fX, 3.f - 1.1f + 0.001f);
    EXPECT_GT(foot.fX, 3.f - 1.1f - 0.05f);
    EXPECT_GT(foot.fY, 5.f);
    EXPECT_NEAR(foot.fZ, 0.f, 0.02f);

    // Walls outside the group mask let it through.
    c->SetPositionSim(crPoint3(0, -20, 0.01f));
    WalkFor(c, crVector3(12, 0, 0), 60, 1u << kGroupDynamic);
    EXPECT_GT(Foot(c).fX, 5.f);
}

TEST_F(ControllerTest, ClimbsStepsUpToTheStepOffsetButNoSteepSlopes) {
    struct Case {
        const char* name;
        float height; // of a step whose edge is at x = 3; 0 for the slope
        float slope;  // degrees of a slope starting at x = 3
        bool climbs;
    };
    const Case cases[] = {
        {"step 0.3", 0.3f, 0, true},
        {"step 0.5", 0.5f, 0, false},
        {"slope 30", 0, 30, true},
        {"slope 60", 0, 60, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fControllers.clear();
        fBodies.clear();
        Floor();
        if (k.height > 0) {
            Body(voPXGeometry::Box(btVector3(5, 50, k.height / 2)),
                 phystest::At(8, 0, k.height / 2), kGroupStatic);
        } else {
            // A box tilted so that its top face rises from the line x = 3.
            const float a = k.slope * std::numbers::pi_v<float> / 180.f;
            const btVector3 normal(-std::sin(a), 0, std::cos(a));
            btTransform pose(btQuaternion(btVector3(0, 1, 0), -a),
                             btVector3(3, 0, 0) - normal * 20.f);
            Body(voPXGeometry::Box(btVector3(20, 50, 20)), pose, kGroupStatic);
        }
        voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
        WalkFor(c, crVector3(6, 0, -3), 240);
        const crPoint3 foot = Foot(c);
        if (k.climbs) {
            EXPECT_GT(foot.fZ, 0.25f);
            EXPECT_GT(foot.fX, 4.f);
        } else {
            EXPECT_LT(foot.fZ, 0.05f);
            EXPECT_LT(foot.fX, 3.f);
        }
    }
}

TEST_F(ControllerTest, StateReportsTheHeadingTurnedAboutUp) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(1, 2, 3));
    crPoint3 pos;
    float rot = -1;
    c->GetState(pos, rot);
    EXPECT_EQ(rot, 0.f);
    EXPECT_EQ(pos, crPoint3(1, 2, 3));

    c->IncrementAngle(3.f * std::numbers::pi_v<float> / 2.f);
    c->GetState(pos, rot);
    EXPECT_NEAR(rot, 4.712f, 1e-3f);
    // A full turn wraps back to the same heading.
    c->IncrementAngle(6.2831855f);
    c->GetState(pos, rot);
    EXPECT_NEAR(rot, 4.712f, 1e-3f);
}

TEST_F(ControllerTest, SetStatePlacesTheAvatarAndTheNextStepTakesItOver) {
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0), &owner);
    c->SetState(crPoint3(5, 6, 7), std::numbers::pi_v<float> / 2.f);
    const crMatrix44 l2w = owner->GetLocalToWorld();
    EXPECT_NEAR(l2w.fMap[0][3], 5.f, 1e-5f);
    // Turned a quarter left: its x axis points along +y.
    EXPECT_NEAR(l2w.fMap[1][0], 1.f, 1e-5f);
    EXPECT_EQ(Foot(c), crPoint3(0, 0, 0)); // not before the step

    Frame(kStep);
    EXPECT_NEAR(Foot(c).fX, 5.f, 1e-4f);
    crPoint3 pos;
    float rot = 0;
    c->GetState(pos, rot);
    EXPECT_NEAR(rot, std::numbers::pi_v<float> / 2.f, 1e-4f);
}

TEST_F(ControllerTest, ChangingSubworldKeepsTheWorldPlace) {
    // A subworld turned a quarter about up, at (10, 0, 0).
    crMatrix44 sub;
    crQuat(0, 0, std::sin(std::numbers::pi_v<float> / 4), std::cos(std::numbers::pi_v<float> / 4))
        .MakeMatrix(&sub);
    sub.SetTranslate(crVector3(10, 0, 0));
    voSceneObject* world = Subworld("Ship", sub);
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(12, 1, 0), &owner);

    c->SetSubworld(world->GetKey());
    EXPECT_EQ(c->GetSubworld(), world->GetKey());
    ASSERT_NE(c->GetActor()->GetWorld(), nullptr);
    EXPECT_EQ(c->GetActor()->GetWorld()->fKey, world->GetKey());
    // In the subworld's frame: (2, 1) turned back a quarter is (1, -2).
    const crPoint3 local = Foot(c);
    EXPECT_NEAR(local.fX, 1.f, 1e-4f);
    EXPECT_NEAR(local.fY, -2.f, 1e-4f);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 12.f, 1e-4f);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[1][3], 1.f, 1e-4f);
    EXPECT_EQ(c->GetSubworldCI(), world->GetCoordinateInterface());

    // The same world again does nothing.
    voPXRigidActor* body = c->GetActor();
    c->SetSubworld(world->GetKey());
    EXPECT_EQ(c->GetActor(), body);

    // Leaving the age returns it to the main world, in the same place.
    c->LeaveAge();
    EXPECT_FALSE(c->GetSubworld());
    EXPECT_NEAR(Foot(c).fX, 12.f, 1e-4f);
    EXPECT_NEAR(Foot(c).fY, 1.f, 1e-4f);
    EXPECT_EQ(Sim().FindWorld(world->GetKey()), nullptr) << "emptied subworld is released";
}

TEST_F(ControllerTest, LeavingTheAgeInTheMainWorldOnlyForgetsThePushedBody) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(3, 0, 0));
    voPXPhysical* box = Physical("Box", StaticBox({0, 0, 50}));
    c->SetPushingPhysical(box);
    voPXRigidActor* body = c->GetActor();
    c->LeaveAge();
    EXPECT_EQ(c->GetPushingPhysical(), nullptr);
    EXPECT_EQ(c->GetActor(), body);
    EXPECT_EQ(Foot(c), crPoint3(3, 0, 0));
}

TEST_F(ControllerTest, EnableWritesTheFlagsIntoWordThreeOnlyOnChange) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    c->SetLOSDB(kLOSDBUIItems);
    c->Enable(true);
    EXPECT_EQ(c->GetActor()->GetFilterData().fWord3, 0u);
    c->Enable(false);
    EXPECT_FALSE(c->IsEnabled());
    EXPECT_EQ(c->GetActor()->GetFilterData(), (voPXFilterData{8, 0, kLOSDBUIItems, 1}));
    // A new database leaves a disabled capsule disabled.
    c->SetLOSDB(kLOSDBCustom);
    EXPECT_EQ(c->GetActor()->GetFilterData(), (voPXFilterData{8, 0, kLOSDBCustom, 1}));
    c->Enable(true);
    EXPECT_EQ(c->GetActor()->GetFilterData().fWord3, 0u);
}

TEST_F(ControllerTest, SweepsReportPhysicalsInOrderOfDistance) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    voPXPhysical* near = Physical("Near", StaticBox({5, 0, 3}));
    voPXPhysical* far = Physical("Far", StaticBox({10, 0, 3}));
    // A plain body without a physical is no part of the probes.
    Body(voPXGeometry::Box(btVector3(1, 1, 1)), phystest::At(2.5f, 0, 3), kGroupStatic);

    auto all = c->SweepMulti(crPoint3(0, 0, 0), crPoint3(20, 0, 0), 1u << kGroupStatic);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].PhysHit, near->GetKey());
    EXPECT_EQ(all[1].PhysHit, far->GetKey());
    // The grown capsule (radius 1.1) meets the near box's face at x = 4.
    EXPECT_NEAR(all[0].Displacement, 4.f - 1.1f, 0.02f);
    EXPECT_NEAR(all[0].Normal.fX, -1.f, 1e-3f);
    EXPECT_EQ(all[0].Direction, all[0].Normal);

    auto one = c->SweepSingle(crPoint3(0, 0, 0), crVector3(1, 0, 0), 20.f, 1u << kGroupStatic);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].PhysHit, near->GetKey());
    EXPECT_TRUE(c->SweepSingle(crPoint3(0, 0, 0), crVector3(0, 1, 0), 20.f, 1).empty());
    EXPECT_TRUE(c->SweepMulti(crPoint3(0, 0, 0), crPoint3(0, 0, 0), 1).empty());
}

TEST_F(ControllerTest, GroundIsThePhysicalStoodOn) {
    voPXPhysical* floor = Physical("Floor", StaticBox({0, 0, -1}, {50, 50, 1}));
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    EXPECT_FALSE(c->GetGround());
    c->Move(crVector3(0, 0, -1), kStep, 0x13);
    EXPECT_EQ(c->GetGround(), floor->GetKey());
    c->SetPositionSim(crPoint3(0, 0, 5));
    c->Move(crVector3(0, 0, -1), kStep, 0x13);
    EXPECT_FALSE(c->GetGround());
}

// The frame's step

TEST_F(ControllerTest, FramesWithoutAStepInterpolateByTheCarriedFraction) {
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0), &owner);
    FixedStrategy* s = Strategy(c, crVector3(12, 0, 0));
    s->fGroups = 0; // nothing in the way

    Frame(kStep); // one step: 0.1 ft
    EXPECT_EQ(s->fApplies, 1);
    EXPECT_EQ(s->fUpdates, 1);
    EXPECT_NEAR(Foot(c).fX, 0.1f, 1e-4f);
    EXPECT_NEAR(c->GetAchievedLinearVelocity().fX, 12.f, 1e-2f);
    // Shown one step behind, at the start of the step just made.
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 0.f, 1e-4f);

    Frame(kStep / 2); // no step: halfway between the last two places
    EXPECT_EQ(s->fApplies, 1);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 0.05f, 1e-4f);

    Frame(kStep * 0.75f); // a step, a quarter carried over
    EXPECT_EQ(s->fApplies, 2);
    EXPECT_NEAR(Foot(c).fX, 0.2f, 1e-4f);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 0.1f + 0.1f * 0.25f, 1e-3f);
}

TEST_F(ControllerTest, AnAvatarMovedFromOutsideIsTakenOverAtTheNextStep) {
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0), &owner);
    Strategy(c, crVector3(0, 0, 0))->fGroups = 0;
    Frame(kStep);

    // Frames without a step leave it where it was put.
    Move(owner, Translation(50, 0, 0));
    Frame(kStep / 4);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 50.f, 1e-5f);
    EXPECT_EQ(Foot(c), crPoint3(0, 0, 0));

    Frame(kStep);
    EXPECT_NEAR(Foot(c).fX, 50.f, 1e-4f);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 50.f, 1e-4f);
}

// An avatar placed before its controller is made (a clone that its load
// message put at its spawn point before the armature made its capsule) is
// taken over at the first step wherever it was put, the origin too, and a
// frame without a step leaves it there: it is never pulled down to where a
// new capsule waits.
TEST_F(ControllerTest, AnAvatarPlacedBeforeItsControllerIsMadeStaysWhereItWasPut) {
    Floor();
    const crPoint3 places[] = {crPoint3(0, 0, 0), crPoint3(4, 2, 0)};
    for (const crPoint3& at : places) {
        SCOPED_TRACE(::testing::Message() << "placed at " << at.fX << ", " << at.fY);
        voSceneObject* owner =
            Place("Avatar" + std::to_string(int(at.fX)), Translation(at.fX, at.fY, at.fZ));
        auto c = voPhysicalControllerCore::Create(owner->GetKey(), 6.f, 2.f);
        ASSERT_NE(c, nullptr);
        Strategy(c.get(), crVector3(0, 0, 0));

        Frame(kStep / 4); // no step yet
        EXPECT_NEAR(owner->GetLocalToWorld().fMap[2][3], at.fZ, 1e-4f);
        Frame(kStep);
        EXPECT_NEAR(Foot(c.get()).fX, at.fX, 1e-3f);
        EXPECT_NEAR(Foot(c.get()).fY, at.fY, 1e-3f);
        EXPECT_NEAR(Foot(c.get()).fZ, at.fZ, 0.2f);
        EXPECT_NEAR(owner->GetLocalToWorld().fMap[2][3], at.fZ, 0.2f);
        fControllers.push_back(std::move(c));
    }
}

TEST_F(ControllerTest, ControllersOfUnloadedAvatarsAreSkipped) {
    const voKey ghost = fMgr->AddKey("Ghost", voSceneObject::Index());
    auto c = voPhysicalControllerCore::Create(ghost, 6.f, 2.f);
    FixedStrategy* s = Strategy(c.get(), crVector3(5, 0, 0));
    Frame(kStep);
    Frame(kStep / 3);
    EXPECT_EQ(s->fApplies, 0);
    EXPECT_EQ(s->fUpdates, 0);
    EXPECT_EQ(Foot(c.get()), crPoint3(0, 0, -2000));
    fStrategies.clear();
}

TEST_F(ControllerTest, ADisabledCapsuleRidesItsSubworldAndStillEntersRegions) {
    voSceneObject* ship = Subworld("Ship", Translation(10, 0, 0));
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(11, 0, 0), &owner);
    FixedStrategy* s = Strategy(c, crVector3(3, 0, 0));
    c->SetSubworld(ship->GetKey());
    c->Enable(false);

    Move(ship, Translation(15, 2, 0));
    Frame(kStep);
    EXPECT_EQ(s->fApplies, 0) << "a disabled capsule is not moved by its strategy";
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 16.f, 1e-4f);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[1][3], 2.f, 1e-4f);
    EXPECT_EQ(c->GetAchievedLinearVelocity(), crVector3(0, 0, 0));

    // Frames without a step carry it too.
    Move(ship, Translation(16, 2, 0));
    Frame(kStep / 4);
    EXPECT_NEAR(owner->GetLocalToWorld().fMap[0][3], 17.f, 1e-4f);

    // Back in the main world, still disabled, moved into a detector region.
    c->SetSubworld(voKey());
    std::vector<bool> entered;
    auto* region = fMgr->AddLoaded<test::RecordingReceiver>("Region");
    region->fOnReceive = [&entered](voMessage* msg) {
        if (auto* collide = voCollideMsg::ConvertNoRef(msg))
            entered.push_back(collide->fEntering);
    };
    voPXRigidActor* trigger = Body(voPXGeometry::Box(btVector3(2, 2, 2)), phystest::At(40, 0, 2),
                                   kGroupDetector, 0, region->GetKey());
    trigger->SetFilterData(phystest::Filter(kGroupDetector, 1u << kGroupAvatar));
    trigger->SetTrigger(true);
    Move(owner, Translation(40, 0, 0));
    Frame(kStep);
    Frame(kStep);
    ASSERT_FALSE(entered.empty());
    EXPECT_TRUE(entered.front());
}

// Pushing

TEST_F(ControllerTest, PushForceFollowsTheSpeedTermAndTheBlockedRule) {
    const btVector3 along(1, 0, 0);
    const float length = 0.05f;
    btVector3 slow, three, fast;
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(crVector3(2, 0, 0), along, length,
                                                             kStep, false, 1.f, slow));
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(crVector3(3, 0, 0), along, length,
                                                             kStep, false, 1.f, three));
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(crVector3(6, 0, 0), along, length,
                                                             kStep, false, 1.f, fast));
    EXPECT_EQ(slow, three) << "2 u/s pushes with the minimum speed term, 3";
    EXPECT_FLOAT_EQ(slow.x(), 3.f * kStep * length);
    EXPECT_FLOAT_EQ(fast.x(), 2.f * three.x());

    // Pressing down on a blocked body: a tall one stays, a short one is
    // kicked horizontally along the velocity.
    const btVector3 down = btVector3(1, 0, -4).normalized();
    btVector3 kick;
    EXPECT_FALSE(voPXPhysicalControllerCore::ComputePushForce(crVector3(1, 0, -4), down, length,
                                                              kStep, true, 2.f, kick));
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(crVector3(1, 0, -4), down, length,
                                                             kStep, true, 1.f, kick));
    EXPECT_GT(kick.x(), 0.f);
    EXPECT_EQ(kick.y(), 0.f);
    EXPECT_EQ(kick.z(), 0.f);
    EXPECT_FLOAT_EQ(kick.x(), crVector3(1, 0, -4).Magnitude() * kStep * length);
    // Straight down with no horizontal velocity: no kick at all.
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(
        crVector3(0, 0, -4), btVector3(0, 0, -1), length, kStep, true, 1.f, kick));
    EXPECT_TRUE(kick.isZero());
    // Sideways into a blocked body: pushed along the motion all the same.
    ASSERT_TRUE(voPXPhysicalControllerCore::ComputePushForce(crVector3(3, 0, 0), along, length,
                                                             kStep, true, 2.f, kick));
    EXPECT_EQ(kick, three);
}

TEST_F(ControllerTest, WalkingIntoADynamicBodyPushesIt) {
    // In mid-air, where nothing holds the box back.
    voPXPhysical* box = Physical("Box", DynamicBox({3, 0, 3}, {0.5f, 0.5f, 0.5f}));
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 2));
    FixedStrategy* s = Strategy(c, crVector3(4, 0, 0));
    for (int i = 0; i < 60 && s->fContacts.empty(); ++i)
        voPXPhysicalControllerCore::Apply(kStep);
    ASSERT_EQ(s->fContacts.size(), 1u);
    EXPECT_EQ(s->fContacts[0].fPhysical, box);
    EXPECT_NEAR(s->fContacts[0].fNormal.fX, -1.f, 1e-3f);
    const btVector3 v = box->GetActor()->GetLinearVelocity();
    // Speed term 4, times the step's share of the attempted motion, times 120.
    EXPECT_NEAR(v.x(), 4.f * (kStep * 4.f * kStep) * 120.f, 1e-4f);
    EXPECT_NEAR(v.y(), 0.f, 1e-6f);
    EXPECT_NEAR(v.z(), 0.f, 1e-6f);
    EXPECT_EQ(c->GetHitObjects().size(), 0u) << "owned here: no handover";

    // Through whole frames the box is shoved on ahead.
    for (int i = 0; i < 60; ++i)
        Frame(kStep);
    EXPECT_GT(box->GetActor()->GetGlobalPose().getOrigin().x(), 3.1f);
}

TEST_F(ControllerTest, StandingOnABlockedBodyKicksOnlyAShortOne) {
    Physical("Floor", StaticBox({0, 0, -1}, {50, 50, 1})); // the push test sees physicals only
    voPXPhysical* tall = Physical("Tall", DynamicBox({0, 0, 2}, {1, 1, 2}));
    voPXPhysical* shortBox = Physical("Short", DynamicBox({20, 0, 1}, {1, 1, 1}));
    struct Case {
        voPXPhysical* box;
        crPoint3 foot;
        bool kicked;
    };
    for (const Case& k : {Case{tall, {0, 0, 4.01f}, false}, Case{shortBox, {20, 0, 2.01f}, true}}) {
        SCOPED_TRACE(k.box->GetKeyName().c_str());
        fStrategies.clear();
        fControllers.clear();
        voPXPhysicalControllerCore* c = Controller("Avatar", k.foot);
        Strategy(c, crVector3(1, 0, -4));
        ASSERT_TRUE(c->IApply(kStep));
        EXPECT_EQ(c->GetGround(), k.box->GetKey());
        const btVector3 v = k.box->GetActor()->GetLinearVelocity();
        if (k.kicked) {
            EXPECT_GT(v.x(), 0.f);
            EXPECT_EQ(v.z(), 0.f);
        } else {
            EXPECT_TRUE(v.isZero());
        }
    }
}

class PushTest : public ControllerFixture {
protected:
    // The controllers' part of steps that touch the box, without moving the
    // world.
    void StepUntilSent(test::NetAppDouble* app, int steps) {
        for (int i = 0; i < steps && app->fSentClasses.empty(); ++i) {
            voPXPhysicalControllerCore::Apply(kStep);
            voPXPhysicalControllerCore::Update(1, 0.f);
            for (voSceneObject* so : fPlaced)
                so->GetVolatileCoordinateInterface()->FlushTransform();
        }
    }
};

// The hand-over as another client's copy of it arrives: taken by a
// physical, to the remote-physicals group only; a scene object takes no
// group from the network at all.
TEST_F(PushTest, AnotherClientsHandOverIsTakenOnlyByAPhysical) {
    voPXPhysical* box = Physical("Box", DynamicBox({2.2f, 0, 3}, {0.5f, 0.5f, 0.5f}));
    voSceneObject* lamp = Place("Lamp");
    const auto fromAnotherClient = [](const voKey& to, const voNetGroupId& group) {
        auto* msg = new voSetNetGroupIDMsg;
        msg->fId = group;
        msg->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kNetNonLocal |
                              voMessage::kNetCreatedRemotely);
        msg->AddReceiver(to);
        vogDispatch::MsgSend(msg);
    };
    const voNetGroupId boxGroup = box->GetNetGroup();
    const voNetGroupId lampGroup = lamp->GetNetGroup();
    fromAnotherClient(box->GetKey(), voNetGroup::kNetGroupRemotePlayer);
    fromAnotherClient(lamp->GetKey(), voNetGroup::kNetGroupRemotePhysicals);
    EXPECT_EQ(box->GetNetGroup(), boxGroup);
    EXPECT_EQ(lamp->GetNetGroup(), lampGroup);
    fromAnotherClient(box->GetKey(), voNetGroup::kNetGroupRemotePhysicals);
    EXPECT_EQ(box->GetNetGroup(), voNetGroup::kNetGroupRemotePhysicals);
}

TEST_F(PushTest, PushingARemoteBodyHandsItToTheLocalPlayer) {
    test::NetAppScope app;
    app->fOwned = voSynchedObject::kNo;
    // Owned here from the moment the handover goes out, as the group says.
    test::NetAppDouble* net = app.Get();
    app->fOnGameMessage = [net](voMessage* msg) {
        if (voSetNetGroupIDMsg::ConvertNoRef(msg))
            net->fOwned = voSynchedObject::kYes;
    };
    voPXPhysical* box = Physical("Box", DynamicBox({2.2f, 0, 3}, {0.5f, 0.5f, 0.5f}));
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 2));
    c->SetLOSDB(kLOSDBLocalAvatar);
    Strategy(c, crVector3(4, 0, 0));
    StepUntilSent(net, 60);

    ASSERT_EQ(app->fSentClasses.size(), 1u);
    EXPECT_EQ(app->fSentClasses[0], "voSetNetGroupIDMsg");
    EXPECT_EQ(box->GetNetGroup(), voNetGroup::kNetGroupLocalPhysicals);
    EXPECT_TRUE(c->GetHitObjects().empty());
    EXPECT_NE(voSimulationMgr::GetInstance()->FindPendingSynch(box), nullptr);
    // Now owned here: further pushes hand nothing over.
    StepUntilSent(net, 20);
    EXPECT_EQ(app->fSentClasses.size(), 1u);
}

TEST_F(PushTest, OtherPlayersAvatarsMoveRemoteBodiesWithoutTakingThem) {
    test::NetAppScope app;
    app->fOwned = voSynchedObject::kNo;
    voPXPhysical* box = Physical("Box", DynamicBox({2.2f, 0, 3}, {0.5f, 0.5f, 0.5f}));
    const voNetGroupId before = box->GetNetGroup();
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 2));
    c->SetLOSDB(kLOSDBUIItems);
    Strategy(c, crVector3(4, 0, 0));
    StepUntilSent(app.Get(), 60);
    EXPECT_TRUE(app->fSentClasses.empty());
    EXPECT_EQ(box->GetNetGroup(), before);
    EXPECT_GT(box->GetActor()->GetLinearVelocity().x(), 0.f);
}

TEST_F(ControllerTest, APushedBodyUnloadedBeforeTheUpdateIsDropped) {
    test::NetAppScope app;
    app->fOwned = voSynchedObject::kNo;
    Floor();
    voPXPhysical* box = Physical("Box", DynamicBox({2.2f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}));
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    c->SetLOSDB(kLOSDBLocalAvatar);
    Strategy(c, crVector3(8, 0, -1));
    for (int i = 0; i < 30 && c->GetHitObjects().empty(); ++i)
        voPXPhysicalControllerCore::Apply(kStep);
    ASSERT_EQ(c->GetHitObjects().size(), 1u);
    test::Imp(box->GetKey())->UnRegister();
    voPXPhysicalControllerCore::Update(1, 0.f);
    EXPECT_TRUE(c->GetHitObjects().empty());
    EXPECT_TRUE(app->fSentClasses.empty());
}

TEST_F(ControllerTest, BehaviourFlagsFollowTheStrategyAndTheTouchedBody) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    FixedStrategy* s = Strategy(c, crVector3(0, 0, 0));
    voPXPhysical* small = Physical("Small", DynamicBox({0, 0, 30}, {1, 1, 1}));
    voPXPhysical* big = Physical("Big", DynamicBox({0, 0, 60}, {1, 1, 2}));
    voPXPhysical* walkable =
        Physical("Walkable", StaticBox({0, 0, 90}, {1, 1, 1}, kLOSDBAvatarWalkable));
    voPXPhysical* plain = Physical("Plain", StaticBox({0, 0, 120}));
    struct Case {
        const char* name;
        bool riding, sliding;
        voPXPhysical* body;
        uint32_t flags;
    };
    const Case cases[] = {
        {"small body, riding", true, false, small, eCCT_USER_DEFINED_RIDE},
        {"small body, sliding", false, true, small, eCCT_USER_DEFINED_RIDE},
        {"big body, riding", true, false, big, eCCT_CAN_RIDE_ON_OBJECT},
        {"big body, sliding", false, true, big, 0},
        {"walkable, sliding", false, true, walkable, 0},
        {"plain, sliding", false, true, plain, eCCT_SLIDE},
        {"plain, riding", true, false, plain, eCCT_CAN_RIDE_ON_OBJECT},
        {"plain, both", true, true, plain, eCCT_SLIDE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s->fRiding = k.riding;
        s->fSliding = k.sliding;
        EXPECT_EQ(c->GetBehaviorCallback()->getBehaviorFlags(*k.body->GetActor()), k.flags);
    }
    EXPECT_EQ(c->GetBehaviorCallback()->getBehaviorFlags(*c), eCCT_USER_DEFINED_RIDE);
}

TEST_F(ControllerTest, RidingStrategiesMoveWithTheGroundTheyStandOn) {
    PhysRec liftRec = StaticBox({0, 0, -1}, {5, 5, 1});
    liftRec.mass = 1; // a static group with mass: moved by the engine
    voPXPhysical* lift = Physical("Lift", liftRec);
    ASSERT_EQ(lift->GetActor()->GetType(), kKinematicActor);
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    FixedStrategy* s = Strategy(c, crVector3(0, 0, -1));
    s->fRiding = true;
    s->fSliding = false;
    Frame(kStep);
    ASSERT_EQ(c->GetGround(), lift->GetKey());
    // The platform moves 1 ft along x a second.
    for (int i = 1; i <= 60; ++i) {
        lift->GetActor()->SetGlobalPose(phystest::At(i / 120.f, 0, -1));
        Frame(kStep);
    }
    EXPECT_GT(Foot(c).fX, 0.4f);
}

} // namespace
