// The physics worlds: fixed stepping, bodies meeting (or not) by group,
// subworlds, materials, meshes, refusals and the lifetime of bodies and
// worlds.
#include "PhysXTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voPhysX/voPXSubWorld.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace phystest;
using namespace voSimDefs;

// Drives voPXSimulation through its public calls and judges it by where bodies come to rest, what
// the calls return and what reaches the simulation log. A test builds a body with MakeBody or
// CreateRigidActor, puts it in a world with AddToWorld and then moves time on with RunFor or
// Advance. An empty key means the main world; a scene object's key means a subworld, which appears
// on first use and goes when its last body leaves. Lengths are in feet, with a default gravity of
// -32.174049 along z.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// Both helpers give the body to the caller, and a body leaves its world when its pointer is
// destroyed. A test therefore has to keep the result in a variable: a discarded Floor() would be
// gone before the first step.
class SimulationTest : public PhysXFixture {
protected:
    // A wide static floor whose top is at z = 0.
    std::unique_ptr<voPXRigidActor> Floor(const voKey& world = voKey()) {
        // Half a foot of thickness each way around z = -0.5 puts the top at 0, so a body's rest
        // height equals its own half height.
        auto floor = MakeBody(fSim, voPXGeometry::Box(btVector3(20, 20, 0.5f)), At(0, 0, -0.5f),
                              kStaticActor, kGroupStatic);
        // EXPECT is used because the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(fSim.AddToWorld(floor.get(), world));
        return floor;
    }

    // z is the centre of the box, not its underside: with the default half size it rests on the
    // floor at 0.5 and on another such box at 1.5.
    std::unique_ptr<voPXRigidActor> Box(float z, float half = 0.5f,
                                        uint32_t group = kGroupDynamic) {
        auto box = MakeBody(fSim, voPXGeometry::Box(btVector3(half, half, half)), At(0, 0, z),
                            kDynamicActor, group);
        EXPECT_TRUE(fSim.AddToWorld(box.get(), voKey()));
        return box;
    }
};

std::string SimLog() {
    return test::ReadLog("Simulation.0.log");
}

} // namespace

// ---- Stepping ----

TEST_F(SimulationTest, FramesRunWholeStepsAndCarryTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> frames;
        int lastSteps; // steps of the last frame
        float carried; // accumulator after it
    };
    // A step is 1/120 s, about 0.008333. Two frames of 0.005 make 0.01, which is one step with
    // 0.001667 left. A frame of 1 s gives 18 steps (0.15 s), not 120, and the excess is dropped,
    // so the 0.004 s after it is still too short for a step.
    const Case cases[] = {
        {"short frame", {0.005f}, 0, 0.005f},
        {"two short frames", {0.005f, 0.005f}, 1, 0.001667f},
        {"one step exactly", {1.f / 120.f}, 1, 0.f},
        {"long frame is capped", {1.0f}, 18, 0.f},
        {"cap then short", {1.0f, 0.004f}, 0, 0.004f},
        {"bad frame times count as nothing", {0.005f, nan, -1.f}, 0, 0.005f},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh simulation, since time carried over from the case before would
        // shift the step counts.
        voPXSimulation sim;
        ASSERT_TRUE(sim.Init());
        bool ran = false;
        for (float f : c.frames)
            ran = sim.Advance(f);
        EXPECT_EQ(sim.GetLastStepCount(), c.lastSteps) << c.name;
        EXPECT_EQ(ran, c.lastSteps > 0) << c.name;
        EXPECT_NEAR(sim.GetAccumulator(), c.carried, 1e-5f) << c.name;
        EXPECT_GE(sim.GetAccumulator(), 0.f) << c.name;
        // A remainder of a whole step or more would mean that a step was owed and not run.
        EXPECT_LT(sim.GetAccumulator(), voPXSimulation::kDefaultStepSize) << c.name;
    }

    // The controllers' interpolation fraction after a short first frame.
    voPXSimulation sim;
    ASSERT_TRUE(sim.Init());
    sim.Advance(0.005f);
    // 0.005 s times 120 steps per second is 0.6 of a step.
    EXPECT_NEAR(sim.GetAccumulator() / voPXSimulation::kDefaultStepSize, 0.6f, 1e-5f);
}

TEST_F(SimulationTest, EveryWorldTakesTheStepsOfTheFrame) {
    // A body falling freely gains gravity times the simulated time, in the
    // main world and in a subworld alike: 18 steps of 1/120 s for a frame of
    // one second.
    voKey subKey;
    fMgr->AddLoaded<voSceneObject>("Sub", &subKey);
    // With no floor and a start at 100, nothing but gravity changes the velocity of either body.
    auto a = Box(100.f);
    auto b =
        MakeBody(fSim, voPXGeometry::Sphere(0.5f), At(0, 0, 100.f), kDynamicActor, kGroupDynamic);
    ASSERT_TRUE(fSim.AddToWorld(b.get(), subKey));
    ASSERT_EQ(fSim.GetNumWorlds(), 2u);

    fSim.Advance(1.0f);
    // -32.174049 * 18 / 120 is about -4.83. Running the whole second would give about -32.2, so
    // this also checks the cap in both worlds.
    const float expected = voPXSimulation::kDefaultGravity * 18 * voPXSimulation::kDefaultStepSize;
    EXPECT_NEAR(a->GetLinearVelocity().z(), expected, 1e-3f);
    EXPECT_NEAR(b->GetLinearVelocity().z(), expected, 1e-3f);

    fSim.Advance(0.005f); // no step
    EXPECT_NEAR(a->GetLinearVelocity().z(), expected, 1e-3f);
}

// ---- Groups in a world ----

TEST_F(SimulationTest, DynamicBoxStopsOnlyOnTheGroupsItCollidesWith) {
    // A slab at z = 3 of each group over a floor: the box rests on the slab
    // or falls through it to the floor.
    struct Case {
        uint32_t slabGroup;
        float restZ;
    };
    // The slab spans z = 2.5 to 3.5. A box stopped by it rests with its centre at 4; one that
    // passes rests on the floor at 0.5.
    const Case cases[] = {
        {kGroupStatic, 3.5f + 0.5f},
        {kGroupDynamicBlocker, 3.5f + 0.5f},
        {kGroupExcludeRegion, 3.5f + 0.5f},
        {kGroupAvatarBlocker, 0.5f},
        {kGroupLOSOnly, 0.5f},
    };
    for (const Case& c : cases) {
        // All three bodies are local to the loop, so they leave the world at the end of each pass.
        // A slab left over from one group would catch the box of the next.
        auto floor = Floor();
        auto slab = MakeBody(fSim, voPXGeometry::Box(btVector3(5, 5, 0.5f)), At(0, 0, 3.f),
                             kStaticActor, c.slabGroup);
        ASSERT_TRUE(fSim.AddToWorld(slab.get(), voKey()));
        auto box = Box(6.f);
        // Falling from 6 to 0.5 takes about 0.6 s, which leaves more than two seconds to settle.
        RunFor(fSim, 3.f);
        EXPECT_NEAR(box->GetGlobalPose().getOrigin().z(), c.restZ, 0.05f)
            << "slab group " << c.slabGroup;
    }
}

TEST_F(SimulationTest, AvatarCapsulesPassThroughEachOther) {
    auto floor = Floor();
    auto capsule = [&](float z) {
        // The second size is half of the straight part: 1 plus the radius of 0.5 gives the rest
        // height of 1.5.
        auto c = MakeBody(fSim, voPXGeometry::Capsule(0.5f, 1.f), At(0, 0, z), kDynamicActor,
                          kGroupAvatar);
        c->GetBody()->setAngularFactor(0); // stays upright
        EXPECT_TRUE(fSim.AddToWorld(c.get(), voKey()));
        return c;
    };
    auto lower = capsule(1.5f);
    // The lower capsule covers z = 0 to 3 and this one 2.5 to 5.5, so they overlap from the start.
    // If they collided, this one would be pushed up to about 4.5 instead of sinking to 1.5.
    auto upper = capsule(4.f);
    RunFor(fSim, 3.f);
    // Both stand on the floor (centre 1.5 above it), one inside the other.
    EXPECT_NEAR(lower->GetGlobalPose().getOrigin().z(), 1.5f, 0.05f);
    EXPECT_NEAR(upper->GetGlobalPose().getOrigin().z(), 1.5f, 0.05f);
}

TEST_F(SimulationTest, AvatarWithCollisionOffFallsThroughTheFloor) {
    auto floor = Floor();
    auto avatar = MakeBody(fSim, voPXGeometry::Capsule(0.5f, 1.f), At(0, 0, 1.6f), kDynamicActor,
                           kGroupAvatar);
    // Starts from the words the body already has and changes one, so the group stays avatar and
    // the fall can come from fWord3 alone.
    voPXFilterData off = avatar->GetFilterData();
    off.fWord3 = 0x1;
    avatar->SetFilterData(off);
    ASSERT_TRUE(fSim.AddToWorld(avatar.get(), voKey()));
    // One second of free fall is about 16 feet, far past the bound of -2; with collision on, the
    // capsule would stop at 1.5.
    RunFor(fSim, 1.f);
    EXPECT_LT(avatar->GetGlobalPose().getOrigin().z(), -2.f);
}

TEST_F(SimulationTest, ChangingFilterWordsOfABodyInAWorldTakesEffect) {
    // The box rests on an avatar blocker once that becomes a plain static.
    auto floor = Floor();
    auto slab = MakeBody(fSim, voPXGeometry::Box(btVector3(5, 5, 0.5f)), At(0, 0, 3.f),
                         kStaticActor, kGroupAvatarBlocker);
    ASSERT_TRUE(fSim.AddToWorld(slab.get(), voKey()));
    // The words change after the slab has entered the world. If the world went on using the words
    // it saw on entry, the box would fall through to 0.5 instead of resting at 3 + 0.5 + 0.5 = 4.
    slab->SetFilterData(Filter(kGroupStatic));
    auto box = Box(6.f);
    RunFor(fSim, 3.f);
    EXPECT_NEAR(box->GetGlobalPose().getOrigin().z(), 4.f, 0.05f);
}

TEST_F(SimulationTest, DetectorShapesPushNothing) {
    auto floor = Floor();
    auto region = MakeBody(fSim, voPXGeometry::Box(btVector3(5, 5, 0.5f)), At(0, 0, 3.f),
                           kStaticActor, kGroupDetector, GroupBit(kGroupDynamic));
    // The region sits where the slabs of the tests above sat, but as a trigger it must let the box
    // through to the floor at 0.5.
    region->SetTrigger(true);
    ASSERT_TRUE(fSim.AddToWorld(region.get(), voKey()));
    auto box = Box(6.f);
    RunFor(fSim, 3.f);
    EXPECT_NEAR(box->GetGlobalPose().getOrigin().z(), 0.5f, 0.05f);
}

// ---- Bodies leaving ----

TEST_F(SimulationTest, RemovingABodyWakesTheBodiesOnIt) {
    auto floor = Floor();
    auto bottom = Box(0.5f);
    auto top = Box(1.5f);
    // Bullet lets a body sleep only after it has been nearly still for some time, so five seconds
    // are run even though the boxes start in their rest positions.
    RunFor(fSim, 5.f);
    // A box that never slept would be awake below in any case, and the check after the removal
    // would prove nothing.
    ASSERT_TRUE(top->IsSleeping()) << "the stack must have come to rest";

    // The solver does not move sleeping bodies, so unless the removal wakes the top box it would
    // hang in the air at 1.5.
    fSim.RemoveFromWorld(bottom.get());
    EXPECT_FALSE(bottom->IsInWorld());
    EXPECT_FALSE(top->IsSleeping());
    RunFor(fSim, 2.f);
    EXPECT_NEAR(top->GetGlobalPose().getOrigin().z(), 0.5f, 0.05f);
}

TEST_F(SimulationTest, EmptiedSubworldIsReleasedAndMainWorldStays) {
    voKey subKey, otherKey;
    fMgr->AddLoaded<voSceneObject>("Sub", &subKey);
    fMgr->AddLoaded<voSceneObject>("Other", &otherKey);
    auto box = MakeBody(fSim, voPXGeometry::Sphere(1.f), At(0, 0, 0), kDynamicActor, kGroupDynamic);
    auto main = Box(0.f);

    ASSERT_TRUE(fSim.AddToWorld(box.get(), subKey));
    EXPECT_NE(fSim.FindWorld(subKey), nullptr);
    EXPECT_EQ(box->GetWorld(), fSim.FindWorld(subKey));

    // Moving it on releases the world it left.
    ASSERT_TRUE(fSim.AddToWorld(box.get(), otherKey));
    EXPECT_EQ(fSim.FindWorld(subKey), nullptr);
    EXPECT_NE(fSim.FindWorld(otherKey), nullptr);

    fSim.RemoveFromWorld(box.get());
    EXPECT_EQ(fSim.FindWorld(otherKey), nullptr);
    // The sphere was the only body of the other subworld, so just the main world with its box is
    // left.
    EXPECT_EQ(fSim.GetNumWorlds(), 1u);

    fSim.RemoveFromWorld(main.get());
    EXPECT_NE(fSim.FindWorld(voKey()), nullptr) << "the main world is never released";

    const std::string log = SimLog();
    EXPECT_NE(log.find("Initializing world '(main world)'"), std::string::npos) << log;
    EXPECT_NE(
        log.find("Releasing world '" + std::string(subKey->GetUoid().StringIze().c_str()) + "'"),
        std::string::npos)
        << log;
}

TEST_F(SimulationTest, DestroyedBodyLeavesItsWorld) {
    voKey subKey;
    fMgr->AddLoaded<voSceneObject>("Sub", &subKey);
    auto box = MakeBody(fSim, voPXGeometry::Sphere(1.f), At(0, 0, 0), kDynamicActor, kGroupDynamic);
    ASSERT_TRUE(fSim.AddToWorld(box.get(), subKey));
    // RemoveFromWorld is not called first: destroying the body has to take it out, and the emptied
    // subworld goes with it.
    box.reset();
    EXPECT_EQ(fSim.FindWorld(subKey), nullptr);
    fSim.Advance(0.1f); // no world steps a freed body
}

TEST_F(SimulationTest, ShutdownTakesEveryBodyOutAndForgetsIt) {
    voKey subKey;
    fMgr->AddLoaded<voSceneObject>("Sub", &subKey);
    // This test has its own simulation because it destroys it before the bodies, which the
    // fixture's member does not allow.
    auto sim = std::make_unique<voPXSimulation>();
    ASSERT_TRUE(sim->Init());
    auto a = MakeBody(*sim, voPXGeometry::Sphere(1.f), At(0, 0, 0), kDynamicActor, kGroupDynamic);
    auto b = MakeBody(*sim, voPXGeometry::Sphere(1.f), At(0, 0, 0), kStaticActor, kGroupStatic);
    // This one never enters a world, so the simulation cannot find it by walking its worlds, yet
    // it too must outlive the simulation without harm.
    auto loose = MakeBody(*sim, voPXGeometry::Sphere(1.f), At(0, 0, 0), kStaticActor, kGroupStatic);
    ASSERT_TRUE(sim->AddToWorld(a.get(), voKey()));
    ASSERT_TRUE(sim->AddToWorld(b.get(), subKey));

    sim->Shutdown();
    EXPECT_FALSE(a->IsInWorld());
    EXPECT_FALSE(b->IsInWorld());
    EXPECT_EQ(sim->GetNumWorlds(), 0u);
    EXPECT_FALSE(sim->AddToWorld(a.get(), voKey())) << "nothing enters a shut-down simulation";

    // The simulation goes first; the bodies after it touch nothing of it.
    sim.reset();
    // For a body in a world, new words or a new pose concern that world too. Here the body must
    // know that it is in none and change only itself.
    a->SetFilterData(Filter(kGroupStatic));
    EXPECT_TRUE(a->SetGlobalPose(At(1, 2, 3)));
    a.reset();
    b.reset();
    loose.reset();
}

// ---- Materials ----

TEST_F(SimulationTest, MaterialsAreSharedByValue) {
    const size_t before = fSim.GetNumMaterials();
    EXPECT_EQ(before, 1u) << "the start-up material";
    // The values equal those of the start-up material, so the existing one comes back and the
    // count stays at 1.
    const voPXMaterial* startUp = fSim.InitMaterial(0.5f, 0.5f, 0.5f);
    ASSERT_NE(startUp, nullptr);
    EXPECT_EQ(fSim.GetNumMaterials(), before);

    // A difference in the last value alone is enough for a new material. Asking again with equal
    // values returns the same pointer, so the count grows by one in all.
    const voPXMaterial* other = fSim.InitMaterial(0.5f, 0.5f, 0.25f);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, startUp);
    EXPECT_EQ(fSim.InitMaterial(0.5f, 0.5f, 0.25f), other);
    EXPECT_EQ(fSim.InitMaterial(0.5f, 0.5f, 0.5f), startUp);
    EXPECT_EQ(fSim.GetNumMaterials(), before + 1);
}

TEST_F(SimulationTest, ContactsAverageFrictionAndRestitution) {
    // A bouncy ball on a dead floor bounces with half its restitution.
    auto floor = fSim.CreateRigidActor(voPXGeometry::Box(btVector3(20, 20, 0.5f)), At(0, 0, -0.5f),
                                       btTransform::getIdentity(), 0.5f, 0.5f, 0.f, kStaticActor);
    floor->SetFilterData(Filter(kGroupStatic));
    ASSERT_TRUE(fSim.AddToWorld(floor.get(), voKey()));
    // The gap under the ball is 0.02, and at a speed of 10 it covers about 0.083 per step, so
    // contact comes almost at once.
    auto ball = fSim.CreateRigidActor(voPXGeometry::Sphere(0.5f), At(0, 0, 0.52f),
                                      btTransform::getIdentity(), 0.5f, 0.5f, 1.f, kDynamicActor);
    ball->SetFilterData(Filter(kGroupDynamic));
    ASSERT_TRUE(fSim.AddToWorld(ball.get(), voKey()));
    ASSERT_TRUE(ball->SetLinearVelocity(btVector3(0, 0, -10)));
    float up = 0;
    // Stops at the first upward velocity, before gravity takes about 0.27 off it with each further
    // step. Twelve steps is the limit if there is no bounce.
    for (int i = 0; i < 12 && up <= 0; ++i) {
        fSim.Advance(voPXSimulation::kDefaultStepSize);
        up = ball->GetLinearVelocity().z();
    }
    // Restitutions of 1 and 0 average to 0.5, turning 10 down into about 5 up. Bullet's default
    // rule multiplies them, which would give 0 and no bounce.
    EXPECT_NEAR(up, 5.f, 1.f);
}

// ---- Refusals ----

TEST_F(SimulationTest, BadShapesPosesAndTypesAreRefusedBeforeBulletSeesThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    btTransform skewed = At(0, 0, 0);
    // Stretches x by 2: all entries are finite, but the basis is no longer a rotation.
    skewed.getBasis().setValue(2, 0, 0, 0, 1, 0, 0, 0, 1);
    struct Case {
        const char* name;
        voPXGeometry geometry;
        btTransform pose;
        btTransform local;
        voPXActorType type;
        float friction;
    };
    // Each row has one bad input and is otherwise valid, so a row that gets through points at the
    // check concerned.
    const Case cases[] = {
        {"zero box", voPXGeometry::Box(btVector3(1, 0, 1)), At(0, 0, 0), At(0, 0, 0), kDynamicActor,
         0.5f},
        {"negative sphere", voPXGeometry::Sphere(-1), At(0, 0, 0), At(0, 0, 0), kStaticActor, 0.5f},
        {"nan capsule", voPXGeometry::Capsule(0.5f, nan), At(0, 0, 0), At(0, 0, 0), kKinematicActor,
         0.5f},
        {"infinite box", voPXGeometry::Box(btVector3(inf, 1, 1)), At(0, 0, 0), At(0, 0, 0),
         kStaticActor, 0.5f},
        {"missing hull", voPXGeometry::Convex(nullptr), At(0, 0, 0), At(0, 0, 0), kDynamicActor,
         0.5f},
        {"nan pose", voPXGeometry::Sphere(1), At(nan, 0, 0), At(0, 0, 0), kDynamicActor, 0.5f},
        {"skewed pose", voPXGeometry::Sphere(1), skewed, At(0, 0, 0), kDynamicActor, 0.5f},
        {"infinite local pose", voPXGeometry::Sphere(1), At(0, 0, 0), At(0, inf, 0), kDynamicActor,
         0.5f},
        {"unset type", voPXGeometry::Sphere(1), At(0, 0, 0), At(0, 0, 0), kUnset, 0.5f},
        {"nan friction", voPXGeometry::Sphere(1), At(0, 0, 0), At(0, 0, 0), kStaticActor, nan},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fSim.CreateRigidActor(c.geometry, c.pose, c.local, c.friction, c.friction, 0.5f,
                                        c.type),
                  nullptr)
            << c.name;
    }
    EXPECT_NE(SimLog().find("Bullet INVALID PARAMETER: 'CreateRigidActor"), std::string::npos);
    EXPECT_NE(SimLog().find("File: "), std::string::npos);
}

TEST_F(SimulationTest, NonFiniteMotionLeavesTheBodyAsItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto floor = Floor();
    auto box = Box(0.5f);
    // Lets the box settle, so that the height saved next is a rest height and can be compared at
    // the end.
    RunFor(fSim, 0.5f);
    const btTransform before = box->GetGlobalPose();

    // The setters must refuse before storing anything: a single NaN in a pose or velocity would
    // spread through the solver to whatever the box touches.
    EXPECT_FALSE(box->SetGlobalPose(At(0, nan, 0)));
    EXPECT_FALSE(box->SetLinearVelocity(btVector3(nan, 0, 0)));
    EXPECT_FALSE(box->SetAngularVelocity(btVector3(0, 0, std::numeric_limits<float>::infinity())));
    EXPECT_FALSE(box->SetMass(nan));
    // Zero is finite but still refused for this dynamic box, because to Bullet a mass of 0 means a
    // static body.
    EXPECT_FALSE(box->SetMass(0));
    EXPECT_FALSE(floor->SetMass(3)) << "a static body has no mass to set";
    EXPECT_TRUE(box->SetMass(3));
    EXPECT_FLOAT_EQ(box->GetMass(), 3);

    RunFor(fSim, 0.5f);
    const btVector3 at = box->GetGlobalPose().getOrigin();
    EXPECT_TRUE(std::isfinite(at.x()) && std::isfinite(at.y()) && std::isfinite(at.z()));
    EXPECT_NEAR(at.z(), before.getOrigin().z(), 0.01f);
    EXPECT_NE(SimLog().find("Bullet INVALID PARAMETER: 'SetGlobalPose"), std::string::npos);
}

TEST_F(SimulationTest, RemovingABodyInNoWorldIsAnErrorLine) {
    auto box = MakeBody(fSim, voPXGeometry::Sphere(1), At(0, 0, 0), kDynamicActor, kGroupDynamic);
    fSim.RemoveFromWorld(box.get());
    EXPECT_NE(SimLog().find("Bullet INVALID OPERATION: 'RemoveFromWorld"), std::string::npos);
}

// ---- Meshes ----

TEST_F(SimulationTest, MeshesWithoutVolumeOrAreaOrWithBadIndicesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These points span an area but no volume. They fail as a hull, yet serve as a sound vertex
    // list for the triangle checks on count and on an empty index list.
    const std::vector<crPoint3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    const std::vector<crPoint3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // The NaN is in vertex 3, while tri uses only 0, 1 and 2. Refusing that mesh means that the
    // whole vertex list is checked, not just the vertices in use.
    const std::vector<crPoint3> bad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, nan}};
    const std::vector<uint32_t> tri = {0, 1, 2};

    // An empty index list takes all the points, as the cube in the next test relies on; otherwise
    // the indices pick points, and 9 is past the end of these five.
    EXPECT_EQ(fSim.InsertConvexHull({}, flat), nullptr) << "all in one plane";
    EXPECT_EQ(fSim.InsertConvexHull({}, {}), nullptr) << "no points";
    EXPECT_EQ(fSim.InsertConvexHull({}, bad), nullptr) << "a non-finite point";
    EXPECT_EQ(fSim.InsertConvexHull(std::vector<uint32_t>{0, 9}, flat), nullptr) << "index";

    EXPECT_EQ(fSim.InsertTriangleMesh(tri, line), nullptr) << "no area";
    EXPECT_EQ(fSim.InsertTriangleMesh(std::vector<uint32_t>{0, 1}, flat), nullptr) << "count";
    EXPECT_EQ(fSim.InsertTriangleMesh(std::vector<uint32_t>{0, 1, 5}, line), nullptr) << "index";
    EXPECT_EQ(fSim.InsertTriangleMesh(tri, bad), nullptr) << "a non-finite vertex";
    EXPECT_EQ(fSim.InsertTriangleMesh({}, flat), nullptr) << "no triangles";
}

TEST_F(SimulationTest, HullFallsOntoATriangleMeshFloor) {
    const std::vector<crPoint3> ground = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    // Two triangles sharing the diagonal from 0 to 2 make a 20 by 20 square, both counterclockwise
    // seen from above.
    const std::vector<uint32_t> quads = {0, 1, 2, 0, 2, 3};
    const voPXTriangleMesh* mesh = fSim.InsertTriangleMesh(quads, ground);
    ASSERT_NE(mesh, nullptr);
    // Bullet's concave triangle meshes are meant for bodies that do not move, so the same mesh is
    // refused here and accepted for the static floor below.
    EXPECT_EQ(fSim.CreateRigidActor(voPXGeometry::Mesh(mesh), At(0, 0, 0),
                                    btTransform::getIdentity(), 0.5f, 0.5f, 0.f, kDynamicActor),
              nullptr)
        << "a moving concave mesh";
    auto floor = MakeBody(fSim, voPXGeometry::Mesh(mesh), At(0, 0, 0), kStaticActor, kGroupStatic);
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(fSim.AddToWorld(floor.get(), voKey()));

    std::vector<crPoint3> cube;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f})
                cube.push_back({x, y, z});
    const voPXConvexMesh* hull = fSim.InsertConvexHull({}, cube);
    ASSERT_NE(hull, nullptr);
    // Placed half a foot up inside its body: rests with the body at z = 1.
    btTransform local = At(0, 0, 0.5f);
    auto box = fSim.CreateRigidActor(voPXGeometry::Convex(hull), At(0, 0, 4), local, 0.5f, 0.5f,
                                     0.f, kDynamicActor);
    ASSERT_NE(box, nullptr);
    box->SetFilterData(Filter(kGroupDynamic));
    // The body's origin lies at the underside of the hull; without rotation the hull cannot tip,
    // and the height alone tells where it rests.
    box->GetBody()->setAngularFactor(0);
    ASSERT_TRUE(fSim.AddToWorld(box.get(), voKey()));
    RunFor(fSim, 3.f);
    // Raised by 0.5, the unit cube reaches from the body's origin to 1 above it. Its underside is
    // level with the origin, which therefore rests at 0 and not at 0.5.
    EXPECT_NEAR(box->GetGlobalPose().getOrigin().z(), 0.0f, 0.1f);
}

// ---- Subworlds ----

TEST_F(SimulationTest, SubworldGravityComesFromItsInterface) {
    voKey plainKey, subKey;
    fMgr->AddLoaded<voSceneObject>("Plain", &plainKey);
    auto* so = fMgr->AddLoaded<voSceneObject>("Elevator", &subKey);
    auto* sub = fMgr->AddLoaded<voPXSubWorld>("ElevatorSub");
    ASSERT_TRUE(sub->SetGravity(crVector3(0, 0, -10)));
    // Linked as a page links a scene object's interfaces.
    fMgr->AddViaNotify(sub->GetKey(),
                       new voObjRefMsg(subKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                       voRefFlags::kActiveRef);
    // Without this link the world would get the default gravity, and the last check would fail for
    // a reason outside the simulation.
    ASSERT_EQ(so->GetVolatileGenericInterface(voPXSubWorld::Index()), sub);

    // A scene object without the interface gets the default gravity. InitSubworld is enough to get
    // the world; no body has to enter it.
    const btVector3 plain = fSim.InitSubworld(plainKey).fScene->getGravity();
    EXPECT_EQ(plain, btVector3(0, 0, -32.174049f));
    const btVector3 own = fSim.InitSubworld(subKey).fScene->getGravity();
    EXPECT_EQ(own, btVector3(0, 0, -10));
}

TEST_F(SimulationTest, SubworldRecordRoundTripsAndRefusesBadGravity) {
    voKey key;
    auto* written = fMgr->AddLoaded<voPXSubWorld>("Written", &key);
    ASSERT_TRUE(written->SetGravity(crVector3(1.5f, -2.f, -9.f)));
    // A refused vector must leave the earlier one in place, since that is what gets written and
    // compared below.
    EXPECT_FALSE(written->SetGravity(crVector3(0, std::numeric_limits<float>::infinity(), 0)));
    crRAMStream stream;
    written->Write(&stream, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(stream);

    // Read back as a page load does.
    auto readBack = [&](const std::vector<uint8_t>& record) {
        fMgr->SetRecord(key, record, [] { return new voPXSubWorld; });
        // Unloading forces Load to build a new object from the record. The object behind written
        // is not used after this.
        fMgr->UnloadAll();
        // This holds for the damaged records too: they load as an object with default gravity, not
        // as a missing one.
        EXPECT_TRUE(fMgr->Load(key));
        const auto* sub = voPXSubWorld::ConvertNoRef(key->ObjectIsLoaded());
        // The 99s mark a missing object and match none of the expected vectors.
        return sub ? sub->GetGravity() : crVector3(99, 99, 99);
    };
    EXPECT_EQ(readBack(bytes), crVector3(1.5f, -2.f, -9.f));

    const size_t refusalsBefore = test::RefusalLines().size();
    const crVector3 defaultGravity(0, 0, -32.174049f);
    // Cuts into the last float only. The x and y before it could still be read, but the result
    // must be the complete default, not a mix of 1.5, -2 and a default z.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    EXPECT_EQ(readBack(cut), defaultGravity);
    std::vector<uint8_t> poisoned = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Replaces the last four bytes, the z of the gravity, so the record keeps its length and only
    // its value is bad.
    std::memcpy(poisoned.data() + poisoned.size() - 4, &nan, 4);
    EXPECT_EQ(readBack(poisoned), defaultGravity);
    EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + 2);
}

TEST_F(SimulationTest, InitLogsTheBulletVersion) {
    // The version is part of the expected text, so moving to another Bullet release means changing
    // this string.
    EXPECT_NE(SimLog().find("Attempting to initialize Bullet 3.24"), std::string::npos) << SimLog();
}
