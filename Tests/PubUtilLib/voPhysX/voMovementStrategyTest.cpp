// The movement strategies on the real capsule controller: root motion into
// velocity and turn, the heading's wrap, falling and landing, slopes, the
// first step on the ground and in the air, and swimming's buoyancy.
#include "ControllerTestSupport.h"

#include "voAvatar/voSwimRegionInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ctrltest;
using namespace voSimDefs;

// The initialiser runs before main, so the call is made before any test starts. The pointer itself
// is not read, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

constexpr float kStep = voPXSimulation::kDefaultStepSize;
constexpr float kPi = std::numbers::pi_v<float>;

// A root transform: turned by angle about up, at a position.
crMatrix44 Root(float x, float y, float z, float angle = 0.f) {
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn is (0, 0,
    // 0.7071, 0.7071).
    crMatrix44 m = voControllerTransform(crQuat(0, 0, std::sin(angle / 2), std::cos(angle / 2)),
                                         crPoint3(x, y, z));
    return m;
}

// GetState fills in the position as well; it is read here only to get at the angle, which is in
// radians.
float Heading(voPhysicalControllerCore* c) {
    crPoint3 pos;
    float rot = 0;
    c->GetState(pos, rot);
    return rot;
}

// Owns the strategies a test makes. Each holds a bare pointer to its controller, so each must be
// destroyed while that controller still exists.
class StrategyTest : public ControllerFixture {
protected:
    // Builds a strategy on c and resets it with a new age, which also makes it the controller's
    // current strategy; making a second one on the same controller therefore replaces the first.
    // The returned pointer is good until fOwned is cleared.
    template <class S>
    S* Make(voPhysicalControllerCore* c) {
        auto s = std::make_unique<S>(nullptr, c);
        S* raw = s.get();
        fOwned.push_back(std::move(s));
        raw->Reset(true);
        return raw;
    }
    void TearDown() override {
        // Strategies go first: a dying strategy unplugs itself from its controller, which the base
        // class then tears down.
        fOwned.clear();
        ControllerFixture::TearDown();
    }
    std::vector<std::unique_ptr<voMovementStrategy>> fOwned;
};

TEST_F(StrategyTest, RootMotionBecomesVelocityWithinItsLimits) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    auto* s = Make<voWalkingStrategy>(c);
    struct Case {
        const char* name;
        crMatrix44 prev, cur;
        crVector3 expected; // the previous velocity is (1, 0, 0)
    };
    // Speed is the root's displacement over 0.1 s: -0.2 gives -2. The loop from -3 back to -0.1
    // would be 29 u/s, over the limit, so the previous (1, 0, 0) stays. 20 u/s is already refused
    // and 19 is taken. The 0.00009 case would be 0.0009 u/s, within the tolerance of zero; what it
    // proves is that the previous velocity is not kept.
    const Case cases[] = {
        {"forward", Root(0, 0, 0), Root(0, -0.2f, 0), {0, -2, 0}},
        {"loops back to the start", Root(0, -3, 0), Root(0, -0.1f, 0), {1, 0, 0}},
        {"0.00009 on every axis", Root(1, 1, 1), Root(1.00009f, 1.00009f, 1.00009f), {0, 0, 0}},
        {"20 u/s", Root(0, 0, 0), Root(2, 0, 0), {1, 0, 0}},
        {"19 u/s", Root(0, 0, 0), Root(1.9f, 0, 0), {19, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Sets a known velocity before each case, so that a refused motion (x stays 1) can be told
        // from one that gives zero.
        s->IRecalcLinearVelocity(0.1f, Root(0, 0, 0), Root(0.1f, 0, 0)); // (1, 0, 0)
        s->IRecalcLinearVelocity(0.1f, k.prev, k.cur);
        EXPECT_NEAR(s->GetAnimLinearVelocity().fX, k.expected.fX, 1e-3f);
        EXPECT_NEAR(s->GetAnimLinearVelocity().fY, k.expected.fY, 1e-3f);
        EXPECT_NEAR(s->GetAnimLinearVelocity().fZ, k.expected.fZ, 1e-3f);
    }
    // A zero elapsed time gives no number, which is not taken.
    s->IRecalcLinearVelocity(0.f, Root(0, 0, 0), Root(0.5f, 0, 0));
    // The 19 is left over from the last row of the table, so this check depends on the order of
    // the cases. 0.5 / 0 is infinite on x and 0 / 0 is NaN on the other axes.
    EXPECT_NEAR(s->GetAnimLinearVelocity().fX, 19.f, 1e-3f);
}

TEST_F(StrategyTest, RootTurnsBelowThreeRadiansASecondTurnTheAvatar) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    auto* s = Make<voWalkingStrategy>(c);
    struct Case {
        const char* name;
        float from, to; // root headings over 0.1 s
        float rate;
    };
    // 0.1 rad in 0.1 s is 1 rad/s. 0.3 rad gives 3 rad/s, which is refused. Unlike the linear
    // velocity, a refused turn becomes zero: the row before leaves -1, and 0 is expected here.
    const Case cases[] = {
        {"left", 0.f, 0.1f, 1.f},
        {"right", 0.f, -0.1f, -1.f},
        {"3 rad/s", 0.f, 0.3f, 0.f},
        {"none", 0.5f, 0.5f, 0.f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s->IRecalcAngularVelocity(0.1f, Root(0, 0, 0, k.from), Root(0, 0, 0, k.to));
        EXPECT_NEAR(s->GetAnimAngularVelocity(), k.rate, 1e-3f);
    }

    // The turn strength turns the avatar even when the root's turn is refused.
    s->SetTurnStrength(1.f);
    // The last row left the animation's turn at 0, so the heading comes from the turn strength
    // alone: 1 rad/s for 0.5 s is 0.5 rad.
    s->RecalcVelocity(1.0, 0.5f, true);
    EXPECT_NEAR(Heading(c), 0.5f, 1e-4f);
    // Without the animation nothing moves but the turn strength.
    s->IRecalcLinearVelocity(0.1f, Root(0, 0, 0), Root(0.1f, 0, 0));
    // The animation velocity was made nonzero just before, so the zeros below show that it is
    // cleared. The turn strength adds another 0.5 rad, which brings the heading to 1.
    s->RecalcVelocity(1.0, 0.5f, false);
    EXPECT_EQ(s->GetAnimLinearVelocity(), crVector3(0, 0, 0));
    EXPECT_EQ(c->GetLinearVelocity(), crVector3(0, 0, 0));
    EXPECT_NEAR(Heading(c), 1.f, 1e-4f);
}

TEST_F(StrategyTest, IncrementAngleWrapsTheHeading) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    c->IncrementAngle(1.f);
    // A full turn as a float: 1 + 2 pi must come back as 1. The step of -2 below then gives -1,
    // which wraps to 2 pi - 1, about 5.283.
    c->IncrementAngle(6.2831855f);
    EXPECT_NEAR(Heading(c), 1.f, 1e-4f);
    c->IncrementAngle(-2.f);
    EXPECT_NEAR(Heading(c), 2 * kPi - 1.f, 1e-4f);
    // The rotation must stay purely about up, so x and y are compared exactly rather than within a
    // tolerance.
    const crQuat& q = c->GetLocalRotation();
    EXPECT_EQ(q.fX, 0.f);
    EXPECT_EQ(q.fY, 0.f);
}

TEST_F(StrategyTest, TheImpactVelocityIsTurnedIntoTheHeading) {
    // No floor is made, so nothing can end the fall, and the single Update below supplies the
    // whole time in the air.
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 100));
    auto* s = Make<voWalkingStrategy>(c);
    c->IncrementAngle(kPi / 2);
    c->OverrideAchievedLinearVelocity(crVector3(1, 0, 0));
    s->Update(0.2f); // in the air long enough to count as a fall
    EXPECT_NEAR(s->GetImpactTime(), 0.2f, 1e-6f);
    // A quarter turn left takes +x to +y.
    EXPECT_NEAR(s->GetImpactVelocity().fX, 0.f, 1e-5f);
    EXPECT_NEAR(s->GetImpactVelocity().fY, 1.f, 1e-5f);
}

TEST_F(StrategyTest, AFallNeverExceedsGravityAndEndsOnTheGround) {
    Floor();
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 40));
    auto* s = Make<voWalkingStrategy>(c);
    float lowest = 0.f, impact = 0.f;
    // 240 frames are 4 s, a bound that only matters if the landing fails. With the speed held at
    // 32.174, the first second covers about 16 units and the other 24 take about 0.75 s, so
    // contact is due after some 105 frames.
    for (int i = 0; i < 240 && !(s->GetFlags() & voWalkingStrategy::kGroundContact); ++i) {
        Frame(1.f / 60.f);
        lowest = std::min(lowest, c->GetAchievedLinearVelocity().fZ);
        // The largest value is kept, so the check does not depend on what the landing leaves in
        // the impact time.
        impact = std::max(impact, s->GetImpactTime());
    }
    EXPECT_TRUE(s->GetFlags() & voWalkingStrategy::kGroundContact);
    EXPECT_TRUE(s->IsOnGround());
    EXPECT_TRUE(s->HitGroundInThisAge());
    EXPECT_LT(lowest, -32.f);
    // Uncapped, a drop of 40 would reach about 50 u/s, so this bound does test the limit.
    EXPECT_GE(lowest, -32.174f - 1e-3f);
    EXPECT_GT(impact, 1.f);
    crPoint3 foot;
    c->GetPositionSim(foot);
    EXPECT_NEAR(foot.fZ, 0.f, 0.05f);
    EXPECT_EQ(c->GetLinearVelocity(), crVector3(0, 0, 0)) << "Update zeroes the request";
}

TEST_F(StrategyTest, SlopesSlowAClimbingAvatar) {
    struct Case {
        const char* name;
        float normalY;
        float achievedZ;
        float factor;
    };
    // The factors fit a loss equal to |y| but no more than 0.1: 0.05 leaves 0.95, while 0.3 leaves
    // 0.9. An achieved z of 0 still counts as rising; only the sinking avatar keeps its full
    // speed.
    const Case cases[] = {
        {"|y| 0.3 rising", 0.3f, 0.f, 0.9f},
        {"|y| 0.05 rising", 0.05f, 0.5f, 0.95f},
        {"|y| 0.3 sinking", 0.3f, -0.5f, 1.f},
    };
    // Earlier slabs stay in the world. They reach 20 to either side, so steps of 100 keep them
    // apart.
    float x = 0.f; // each case on a slab of its own
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case's strategy must go before the controller it points to.
        fOwned.clear();
        fControllers.clear();
        x += 100.f;
        // A slab tilted about x so that its top's normal has that y part.
        const float a = std::asin(k.normalY);
        // The centre lies 5 units, the slab's half thickness, below the origin along the normal,
        // so the middle of the tilted top is at (x, 0, 0). For 0.3 the centre is about (x, -1.5,
        // -4.77).
        PhysRec rec = StaticBox({x, -std::sin(a) * 5.f, -std::cos(a) * 5.f}, {20, 20, 5});
        rec.rot = crQuat(std::sin(-a / 2), 0, 0, std::cos(-a / 2));
        voPXPhysical* slope = Physical(std::string("Slope") + k.name, rec);
        voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(x, 0, 0.2f));
        auto* s = Make<voWalkingStrategy>(c);
        // Lets the capsule settle from 0.2 onto the slab, so that a ground and a contact exist
        // before the measured step.
        for (int i = 0; i < 30; ++i)
            s->Apply(kStep);
        ASSERT_EQ(c->GetGround(), slope->GetKey());
        ASSERT_FALSE(s->GetContacts().empty());
        EXPECT_NEAR(std::fabs(s->GetContacts().back().Normal.fY), k.normalY, 1e-3f);

        // With a request of 1 on both axes, the velocity read back is the slope factor itself. It
        // is read after Apply without an Update, which would zero it.
        c->SetLinearVelocity(crVector3(1, 1, 0));
        c->OverrideAchievedLinearVelocity(crVector3(0, 0, k.achievedZ));
        s->Apply(kStep);
        EXPECT_NEAR(c->GetLinearVelocity().fX, k.factor, 1e-3f);
        EXPECT_NEAR(c->GetLinearVelocity().fY, k.factor, 1e-3f);
    }
}

TEST_F(StrategyTest, OnTheGroundNoRiseCarriesOverInTheAirMomentumDoes) {
    Floor();
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    auto* s = Make<voWalkingStrategy>(c);
    s->Apply(kStep);
    s->Update(kStep); // zeroes the request, as after every step
    ASSERT_TRUE(s->IsOnGround());
    c->OverrideAchievedLinearVelocity(crVector3(3, 4, 2));
    s->Apply(kStep);
    // The achieved rise of 2 is dropped: what remains is one step of gravity times 1.1. The
    // achieved x of 3 is not carried over either.
    EXPECT_NEAR(c->GetLinearVelocity().fZ, -32.174f * kStep * 1.1f, 1e-4f);
    EXPECT_EQ(c->GetLinearVelocity().fX, 0.f);

    // High in the air, long enough to be falling.
    c->SetPositionSim(crPoint3(0, 0, 50));
    // This Apply runs at the new height, where there is nothing to touch; the long Update then
    // lets the time in the air pass in one call.
    s->Apply(kStep);
    s->Update(0.2f);
    ASSERT_FALSE(s->IsOnGround());
    c->OverrideAchievedLinearVelocity(crVector3(3, 4, 2));
    s->Apply(kStep);
    // Here the achieved rise of 2 is kept and one plain step of gravity is taken from it, without
    // the 1.1.
    EXPECT_NEAR(c->GetLinearVelocity().fZ, 2.f - 32.174f * kStep, 1e-4f);
    EXPECT_EQ(c->GetLinearVelocity().fX, 3.f);
    EXPECT_EQ(c->GetLinearVelocity().fY, 4.f);
}

TEST_F(StrategyTest, ControlledFlightCountsRequestsAndNeverGoesBelowZero) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    auto* s = Make<voWalkingStrategy>(c);
    // Two requests are met by three releases. Were the count to reach -1, the next request would
    // only bring it back to 0 and the last check would fail.
    s->EnableControlledFlight(true);
    s->EnableControlledFlight(true);
    EXPECT_TRUE(s->IsControlledFlight());
    for (int i = 0; i < 3; ++i)
        s->EnableControlledFlight(false);
    EXPECT_FALSE(s->IsControlledFlight());
    s->EnableControlledFlight(true);
    EXPECT_TRUE(s->IsControlledFlight());
}

TEST_F(StrategyTest, BuoyancyFollowsTheDepthBelowTheSurface) {
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0));
    auto* s = Make<voSwimStrategy>(c);
    auto* water = fMgr->AddLoaded<voSwimRegionInterface>("Water");
    struct Case {
        float surface; // height above the feet
        float buoyancy;
        float accel;
    };
    // The acceleration is 32.174 * (buoyancy - 1): 0.5 gives -16.087, 1 floats without weight and
    // 3 pushes up at 64.348. Up to a surface of 4 the buoyancy fits surface / 4; deeper it grows
    // faster, to 3 at 6.
    for (const Case& k : {Case{2, 0.5f, -16.087f}, Case{4, 1.f, 0.f}, Case{6, 3.f, 64.348f},
                          Case{0, 0.f, -32.174f}}) {
        SCOPED_TRACE(k.surface);
        s->SetSurface(water, k.surface);
        EXPECT_NEAR(s->IAdjustBuoyancy(), k.accel, 1e-3f);
        EXPECT_NEAR(s->GetBuoyancy(), k.buoyancy, 1e-6f);
    }
    s->SetSurface(nullptr, 0.f);
    EXPECT_NEAR(s->IAdjustBuoyancy(), -32.174f, 1e-6f);
    EXPECT_EQ(s->GetBuoyancy(), 0.f);
}

TEST_F(StrategyTest, SwimmingRisesNoFasterThanTheRegionAllows) {
    Floor();
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    auto* s = Make<voSwimStrategy>(c);
    auto* water = fMgr->AddLoaded<voSwimRegionInterface>("Water");
    water->fMaxUpwardVel = 1.f;
    water->SetProperty(voSwimRegionInterface::kDisable, true); // still limits the rise
    // At this depth the buoyancy is 3 and pushes upward, and the achieved rise is already 5, so
    // the exact 1 below can only come from the region's limit.
    s->SetSurface(water, 6.f);
    c->OverrideAchievedLinearVelocity(crVector3(0, 0, 5));
    s->Apply(kStep);
    EXPECT_EQ(c->GetLinearVelocity().fZ, 1.f);
    EXPECT_EQ(s->GetBuoyancy(), 3.f);

    // Sinking onto the floor is a contact. (The brain sets the request
    // every frame; the swim strategy leaves it as it was.)
    c->SetLinearVelocity(crVector3(0, 0, 0));
    c->OverrideAchievedLinearVelocity(crVector3(0, 0, 0));
    // Without a region the buoyancy is 0, so a full step of gravity presses the capsule onto the
    // floor.
    s->SetSurface(nullptr, 0.f);
    s->Apply(kStep);
    EXPECT_TRUE(s->HadContacts());
    EXPECT_NEAR(c->GetLinearVelocity().fZ, -32.174f * kStep, 1e-4f);
}

TEST_F(StrategyTest, ResetPlugsTheStrategyInAndANewAgeForgetsTheGround) {
    Floor();
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0.01f));
    auto* walk = Make<voWalkingStrategy>(c);
    walk->Apply(kStep);
    walk->Update(kStep);
    EXPECT_TRUE(walk->HitGroundInThisAge());
    auto* swim = Make<voSwimStrategy>(c);
    EXPECT_EQ(c->GetMovementStrategy(), swim);
    // Reset without a new age plugs the strategy back in and drops the contact flag, but remembers
    // that the ground was hit in this age. Only Reset(true) below forgets that too.
    walk->Reset(false);
    EXPECT_EQ(c->GetMovementStrategy(), walk);
    EXPECT_TRUE(walk->HitGroundInThisAge());
    EXPECT_FALSE(walk->GetFlags() & voWalkingStrategy::kGroundContact);
    walk->Reset(true);
    EXPECT_FALSE(walk->HitGroundInThisAge());
    EXPECT_TRUE(walk->GetFlags() & voWalkingStrategy::kClearImpact);
    // A strategy that goes unplugs itself.
    fOwned.clear();
    EXPECT_EQ(c->GetMovementStrategy(), nullptr);
}

} // namespace
