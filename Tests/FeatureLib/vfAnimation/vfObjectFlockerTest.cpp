// The object flocker: its start-up on the initial-state notice, the goal,
// the pursuit, neighbourhood and step rules of its boids, and its record.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/RecordingReceiver.h"

#include "vfAnimation/vfAnimationCreatable.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAgeMsgCreatable.h"
#include "voMessage/voLoadCloneMsg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenetest::Rec;

// A repeatable source of fractions.
std::function<float()> Seeded(uint32_t seed) {
    return [seed]() mutable {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777215.f;
    };
}

crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

class FlockerTest : public scenetest::SceneFixture {
protected:
    voSceneObject* Placed(const char* name, float x, float y, float z) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(std::string(name) + "CI");
        LinkInterface(so, ci);
        const crMatrix44 m = Translate(x, y, z);
        crMatrix44 inv;
        m.GetInverse(&inv);
        ci->SetLocalToParent(m, inv);
        ci->FlushTransform();
        return so;
    }
    static void Eval(float delta) {
        const double secs = 0.0;
        (new voEvalMsg(voKey(), voKey(), &secs, &delta))->Send();
    }
};

TEST_F(FlockerTest, WithoutBoidsTheTemplateHidesAndTheGoalIsStillTracked) {
    voKey templateKey;
    auto* templ = fMgr->AddLoaded<test::RecordingReceiver>("Bird", &templateKey);
    voSceneObject* target = Placed("Leader", 3.f, 4.f, 5.f);
    auto* flocker = fMgr->AddLoaded<vfObjectFlocker>("Flock");
    flocker->SetBoidKey(templateKey);
    flocker->SetTarget(target);
    auto* dispatch = fMgr->GetDispatch();
    EXPECT_EQ(dispatch->GetNumRegistered(voInitialAgeStateLoadedMsg::Index()), 1u);

    voEnableMsg* hide = nullptr;
    templ->fOnReceive = [&](voMessage* m) {
        if (auto* e = voEnableMsg::ConvertNoRef(m)) {
            hide = e;
            EXPECT_TRUE(e->Cmd(voEnableMsg::kDisable));
            EXPECT_TRUE(e->Cmd(voEnableMsg::kDrawable));
            EXPECT_TRUE(e->Type(voEnableMsg::kDrawable));
            EXPECT_TRUE(e->HasBCastFlag(voMessage::kPropagateToChildren));
            EXPECT_TRUE(e->HasBCastFlag(voMessage::kPropagateToModifiers));
        }
    };
    (new voInitialAgeStateLoadedMsg)->Send();
    EXPECT_NE(hide, nullptr);
    EXPECT_TRUE(flocker->GetFlock().fBoids.empty());
    EXPECT_EQ(dispatch->GetNumRegistered(voInitialAgeStateLoadedMsg::Index()), 0u);
    EXPECT_EQ(dispatch->GetNumRegistered(voEvalMsg::Index()), 1u);

    // First step: heading (1, 0, 0) and speed 0 at the target.
    Eval(0.1f);
    const vfBoidGoal& goal = flocker->GetFlock().fBoidGoal;
    EXPECT_EQ(goal.fCurPos, crPoint3(3.f, 4.f, 5.f));
    EXPECT_EQ(goal.fForward, crVector3(1.f, 0.f, 0.f));
    EXPECT_EQ(goal.fSpeed, 0.f);
    // The target moves 1 along Y in 0.5 s.
    crMatrix44 moved = Translate(3.f, 5.f, 5.f), inv;
    moved.GetInverse(&inv);
    target->GetVolatileCoordinateInterface()->SetTransform(moved, inv);
    target->GetVolatileCoordinateInterface()->FlushTransform();
    Eval(0.5f);
    EXPECT_EQ(goal.fForward, crVector3(0.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(goal.fSpeed, 2.f);
    EXPECT_EQ(goal.fLastPos, crPoint3(3.f, 4.f, 5.f));
}

TEST_F(FlockerTest, BoidsStartAroundTheTargetWithSpeedsBetweenTheLimits) {
    voSceneObject* target = Placed("Leader", 10.f, 0.f, 0.f);
    auto* flocker = fMgr->AddLoaded<vfObjectFlocker>("Flock");
    flocker->SetRandomSource(Seeded(7));
    flocker->SetNumBoids(6);
    flocker->SetTarget(target);
    (new voInitialAgeStateLoadedMsg)->Send();
    const vfFlock& flock = flocker->GetFlock();
    ASSERT_EQ(flock.fBoids.size(), 6u);
    EXPECT_EQ(flock.fDatabase->GetPopulation(), 6u);
    for (const auto& boid : flock.fBoids) {
        EXPECT_LE(std::fabs(boid->fPos.fX - 10.f), 1.f);
        EXPECT_LE(std::fabs(boid->fPos.fY), 1.f);
        EXPECT_LE(std::fabs(boid->fPos.fZ), 1.f);
        EXPECT_GE(boid->fMaxSpeed, flock.fMinSpeed);
        EXPECT_LE(boid->fMaxSpeed, flock.fMaxSpeed);
        EXPECT_EQ(boid->fSeparationAngle, -0.707f);
        EXPECT_EQ(boid->fCohesionAngle, -0.15f);
    }
    // A second notice makes no second flock.
    (new voInitialAgeStateLoadedMsg)->Send();
    EXPECT_EQ(flock.fBoids.size(), 6u);
}

TEST_F(FlockerTest, PursuitScalesTheTravelTimeByTheTable) {
    vfProximityDatabase db;
    struct Case {
        crVector3 toGoal;   // unit direction from the boid to the goal
        crVector3 goalHead; // the goal's heading
        float factor;
    };
    const crVector3 ahead(0.f, 1.f, 0.f), side(1.f, 0.f, 0.f), behind(0.f, -1.f, 0.f);
    const Case cases[] = {
        {ahead, ahead, 4.f},   {ahead, side, 1.8f}, {ahead, behind, 0.85f},
        {side, ahead, 1.f},    {side, side, 0.8f},  {side, behind, 4.f},
        {behind, ahead, 0.5f}, {behind, side, 2.f}, {behind, behind, 2.f},
    };
    for (const Case& c : cases) {
        vfBoid boid(nullptr, db, crPoint3());
        boid.fSpeed = 2.f; // forward is (0, 1, 0)
        vfBoidGoal goal;
        goal.fCurPos = crPoint3() + c.toGoal * 3.f;
        goal.fForward = c.goalHead;
        goal.fSpeed = 0.5f;
        const float t = 3.f / 2.f * c.factor;
        const crVector3 want =
            (goal.fCurPos + goal.fForward * (goal.fSpeed * t) - boid.fPos) - boid.fForward * 2.f;
        const crVector3 got = boid.ISteerForPursuit(goal);
        EXPECT_NEAR(got.fX, want.fX, 1e-5f) << c.factor;
        EXPECT_NEAR(got.fY, want.fY, 1e-5f) << c.factor;
        EXPECT_NEAR(got.fZ, want.fZ, 1e-5f) << c.factor;
    }

    // At rest the travel time uses 0.00001 as the speed, capped at 20 s.
    vfBoid rest(nullptr, db, crPoint3());
    vfBoidGoal goal;
    goal.fCurPos = crPoint3(0.f, 1.f, 0.f);
    goal.fForward = crVector3(1.f, 0.f, 0.f);
    goal.fSpeed = 1.f;
    const crVector3 s = rest.ISteerForPursuit(goal);
    EXPECT_NEAR(s.fX, 20.f, 1e-4f);
    EXPECT_NEAR(s.fY, 1.f, 1e-5f);
}

TEST_F(FlockerTest, NeighbourhoodsAreStrictAtTheRadiusAndOpenUpClose) {
    vfProximityDatabase db;
    vfBoid me(nullptr, db, crPoint3());
    struct Case {
        crPoint3 at;
        bool separation; // within the separation neighbourhood
        bool found;      // found by the database's search
    };
    const Case cases[] = {
        // Exactly at the radius: not found by the search (strict), though
        // the neighbourhood test alone would take it.
        {crPoint3(0.f, 5.f, 0.f), true, false},
        {crPoint3(0.f, 4.9f, 0.f), true, true},  // ahead, inside
        {crPoint3(0.f, -4.f, 0.f), false, true}, // behind, beyond 1.5
        {crPoint3(0.f, -1.4f, 0.f), true, true}, // behind, within 3 × radius
        {crPoint3(3.f, -3.f, 0.f), false, true}, // just behind the -0.707 cone
    };
    for (const Case& c : cases) {
        vfBoid other(nullptr, db, c.at);
        EXPECT_EQ(me.IInBoidNeighborhood(other, 1.5f, 5.f, -0.707f), c.separation)
            << c.at.fX << "," << c.at.fY;
        std::vector<vfVehicle*> found;
        me.fProximityToken->FindNeighbors(me.fPos, 5.f, found);
        EXPECT_EQ(std::count(found.begin(), found.end(), &other), c.found ? 1 : 0);
        EXPECT_EQ(std::count(found.begin(), found.end(), &me), 1) << "itself is among them";
    }
    EXPECT_FALSE(me.IInBoidNeighborhood(me, 1.5f, 5.f, -0.707f));
    EXPECT_EQ(db.GetPopulation(), 1u) << "tokens leave with their boids";
}

// One step of one boid, with only the separation and cohesion forces
// weighted, against the two forces worked from the neighbourhood rule over
// the same neighbours: each neighbourhood takes exactly the boids its test
// takes, in list order, a boid at the same point parts no one, and a boid
// closer than any reciprocal can carry still parts the two along the line
// between them.
TEST_F(FlockerTest, SeparationAndCohesionSumTheNeighboursTheRuleTakes) {
    // The boid sits at the origin heading +Y.
    const std::vector<crPoint3> common = {
        crPoint3(0.f, 3.f, 0.f),  // ahead: both
        crPoint3(0.f, -1.f, 0.f), // behind within 1.5: both
        crPoint3(0.f, -3.f, 0.f), // behind: neither
        crPoint3(3.f, -2.f, 0.f), // within the separation cone only
        crPoint3(0.f, 0.f, 0.f),  // at the same point: cohesion only
        crPoint3(0.f, 6.f, 0.f),  // beyond the search radius
        crPoint3(4.f, 1.f, 2.f),  // aside and ahead: both
    };
    struct Case {
        const char* name;
        std::vector<crPoint3> others;
    };
    std::vector<crPoint3> withClose = common;
    withClose.insert(withClose.begin() + 2, crPoint3(1e-20f, 0.f, 0.f));
    const Case cases[] = {{"spread", common}, {"one at 1e-20", withClose}};
    for (const Case& c : cases) {
        vfProximityDatabase db;
        std::vector<std::unique_ptr<vfBoid>> others;
        for (size_t i = 0; i < c.others.size() / 2; ++i)
            others.push_back(std::make_unique<vfBoid>(nullptr, db, c.others[i]));
        vfBoid me(nullptr, db, crPoint3());
        for (size_t i = c.others.size() / 2; i < c.others.size(); ++i)
            others.push_back(std::make_unique<vfBoid>(nullptr, db, c.others[i]));
        me.fGoalWeight = 0.f;
        me.fRandomWeight = 0.f;
        me.fMaxForce = 1000.f;
        me.fSpeed = 2.f; // fast enough to steer any way

        std::vector<vfVehicle*> found;
        me.fProximityToken->FindNeighbors(me.fPos, me.fSeparationRadius, found);
        crVector3 e, cohesionSum;
        int separations = 0, cohesions = 0;
        for (vfVehicle* n : found) {
            const crVector3 o = n->fPos - me.fPos;
            const float q = o.InnerProduct(o);
            if (me.IInBoidNeighborhood(*n, 1.5f, me.fSeparationRadius, me.fSeparationAngle) &&
                q > 0.f) {
                e += -o / q;
                ++separations;
            }
            if (me.IInBoidNeighborhood(*n, 1.5f, me.fCohesionRadius, me.fCohesionAngle)) {
                cohesionSum += n->fPos - crPoint3();
                ++cohesions;
            }
        }
        ASSERT_GT(separations, 0) << c.name;
        ASSERT_GT(cohesions, 0) << c.name;
        e = e / static_cast<float>(separations);
        e.Normalize();
        crVector3 coh = cohesionSum / static_cast<float>(cohesions) - (me.fPos - crPoint3());
        coh.Normalize();
        // dt 0.1 smooths the force at the rate 0.4 from rest.
        const crVector3 want = (e * me.fSeparationWeight + coh * me.fCohesionWeight) * 0.4f;

        me.Update(vfBoidGoal(), 0.1f, Seeded(3));
        EXPECT_EQ(me.fNeighbors, found) << c.name;
        EXPECT_EQ(std::count(me.fNeighbors.begin(), me.fNeighbors.end(), &me), 1) << c.name;
        const crVector3& got = me.fSmoothedAcceleration;
        ASSERT_TRUE(std::isfinite(got.fX) && std::isfinite(got.fY) && std::isfinite(got.fZ))
            << c.name;
        EXPECT_NEAR(got.fX, want.fX, 1e-4f) << c.name;
        EXPECT_NEAR(got.fY, want.fY, 1e-4f) << c.name;
        EXPECT_NEAR(got.fZ, want.fZ, 1e-4f) << c.name;
    }
}

TEST_F(FlockerTest, DatabaseSearchFollowsTokensThatMoveAndLeaveInAnyOrder) {
    // Five boids on the X axis; some leave (first, middle, last), the rest
    // move, and every search must still find exactly the boids whose latest
    // position lies within the radius, in creation order.
    struct Case {
        std::vector<int> leave; // indices of boids destroyed
        int moved;              // a remaining boid moved next to the origin
    };
    const Case cases[] = {
        {{}, 4}, {{0}, 4}, {{2}, 3}, {{4}, 0}, {{0, 2}, 3}, {{3, 1}, 4}, {{4, 0, 2}, 1},
    };
    for (const Case& c : cases) {
        vfProximityDatabase db;
        std::vector<std::unique_ptr<vfBoid>> boids;
        for (int i = 0; i < 5; ++i)
            boids.push_back(std::make_unique<vfBoid>(
                nullptr, db, crPoint3(10.f * static_cast<float>(i), 0.f, 0.f)));
        for (int i : c.leave)
            boids[static_cast<size_t>(i)].reset();
        EXPECT_EQ(db.GetPopulation(), 5u - c.leave.size());

        vfBoid& moved = *boids[static_cast<size_t>(c.moved)];
        moved.fPos = crPoint3(0.f, 1.f, 0.f);
        moved.fProximityToken->UpdateWithNewPosition(moved.fPos);

        std::vector<vfVehicle*> want;
        for (const auto& b : boids) {
            if (b && (b->fPos - crPoint3()).MagnitudeSquared() < 4.f)
                want.push_back(b.get());
        }
        std::vector<vfVehicle*> found;
        moved.fProximityToken->FindNeighbors(crPoint3(), 2.f, found);
        EXPECT_EQ(found, want) << "moved " << c.moved << ", " << c.leave.size() << " left";

        // The one-pass walk a step uses sees the same vehicles.
        std::vector<vfVehicle*> walked;
        moved.fProximityToken->ForEachNeighbor(crPoint3(), 2.f,
                                               [&walked](vfVehicle* v) { walked.push_back(v); });
        EXPECT_EQ(walked, want);
    }
}

TEST_F(FlockerTest, StepsAreCappedAndClonesSteerTowardAMovingTarget) {
    // A frame of 1 s steps as far as one of 0.3 s.
    auto run = [](float delta, int steps, float goalSpeed = 5.f) {
        vfFlock flock;
        auto random = Seeded(99);
        for (int i = 0; i < 8; ++i)
            flock.fBoids.push_back(std::make_unique<vfBoid>(
                nullptr, *flock.fDatabase,
                crPoint3(random() * 2.f - 1.f, random() * 2.f - 1.f, 0.f)));
        std::vector<crPoint3> track;
        for (int s = 0; s < steps; ++s) {
            flock.Update(crPoint3(goalSpeed * 0.1f * static_cast<float>(s), 0.f, 0.f), delta,
                         random);
            track.push_back(flock.fBoids[0]->fPos);
        }
        crVector3 mean;
        for (const auto& b : flock.fBoids)
            mean += b->fPos - crPoint3();
        return std::make_pair(track, mean / static_cast<float>(flock.fBoids.size()));
    };
    // (With a resting goal: the goal's own speed is taken over the whole
    // frame delta.)
    EXPECT_EQ(run(1.f, 5, 0.f).first, run(0.3f, 5, 0.f).first);
    EXPECT_NE(run(0.2f, 5, 0.f).first, run(0.3f, 5, 0.f).first);

    // The target runs along +X at 5 units a second; the flock follows it, and
    // the same seed gives the same flight.
    const auto [track, mean] = run(0.1f, 200);
    EXPECT_EQ(track, run(0.1f, 200).first);
    const float targetX = 0.5f * 199.f;
    EXPECT_GT(mean.fX, 0.5f * targetX) << "the flock moved after the target";
    EXPECT_LT(std::fabs(mean.fX - targetX), 20.f);
}

// Boids that share one position (clones start that way) fly on with finite
// positions and speeds: the separation force does not divide by zero.
TEST_F(FlockerTest, BoidsAtOnePointStayFinite) {
    vfFlock flock;
    auto random = Seeded(7);
    for (int i = 0; i < 3; ++i)
        flock.fBoids.push_back(
            std::make_unique<vfBoid>(nullptr, *flock.fDatabase, crPoint3(1.f, 2.f, 0.f)));
    for (int s = 0; s < 20; ++s) {
        flock.Update(crPoint3(5.f, 0.f, 0.f), 0.1f, random);
        for (const auto& b : flock.fBoids) {
            ASSERT_TRUE(std::isfinite(b->fPos.fX) && std::isfinite(b->fPos.fY) &&
                        std::isfinite(b->fPos.fZ))
                << "step " << s;
            ASSERT_TRUE(std::isfinite(b->fSpeed)) << "step " << s;
        }
    }
}

TEST_F(FlockerTest, RecordRoundTripsAndAcceptsAnyVersion) {
    voKey templateKey = fMgr->AddKey("Bird");
    for (uint8_t version : {uint8_t{1}, uint8_t{0}, uint8_t{77}}) {
        const voKey key =
            fMgr->AddKey(("Flock" + std::to_string(version)).c_str(), vfObjectFlocker::Index());
        auto record = Rec(fMgr)
                          .Key(key)
                          .U32(0)
                          .U32(0)
                          .U8(version)
                          .U8(255)
                          .Key(templateKey)
                          .F32(1.f)
                          .F32(2.f)
                          .F32(3.f)
                          .F32(4.f)
                          .F32(5.f)
                          .F32(6.f)
                          .F32(7.f)
                          .F32(8.f)
                          .F32(9.f)
                          .U8(1)
                          .U8(0)
                          .Get();
        crRAMStream s;
        s.Write(record.size(), record.data());
        s.Rewind();
        auto* flocker = new vfObjectFlocker; // the key takes it
        flocker->Read(&s, fMgr);
        EXPECT_TRUE(s.AtEnd());
        const vfFlock& flock = flocker->GetFlock();
        EXPECT_EQ(flock.fGoalWeight, 1.f);
        EXPECT_EQ(flock.fRandomWeight, 2.f);
        EXPECT_EQ(flock.fCohesionRadius, 6.f);
        EXPECT_EQ(flock.fMaxSpeed, 8.f);
        EXPECT_EQ(flock.fMinSpeed, 9.f);
        crRAMStream out;
        flocker->Write(&out, fMgr);
        record[Rec(fMgr).Key(key).U32(0).U32(0).Get().size()] = vfObjectFlocker::fFileVersion;
        EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(record)) << int(version);
    }
}

} // namespace
