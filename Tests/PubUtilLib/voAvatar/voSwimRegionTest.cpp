// Swim regions: the whirlpool's whirl, pull and turn, the stream's speed
// along its current object, disabled regions, the upward cap the swim
// strategy takes from a region, and the records.
#include "SwimTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "voAvatar/voMovementStrategy.h"
#include "voPhysX/voPXSubWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace swimtest;

namespace {

class SwimRegionTest : public SwimFixture {
protected:
    // A swimmer's capsule with its feet at (x, y, z).
    voPhysicalControllerCore* Swimmer(float x, float y, float z = 0.f) {
        voSceneObject* so = MakeObject("Swimmer" + std::to_string(++fSwimmers));
        Place(so, x, y, z);
        return Capsule(so);
    }
    // The current object at the origin, given to the region as a page
    // gives it (a reference message once it is loaded).
    voSceneObject* CurrentObject(voObjInterface* region, const crMatrix44& l2w = crMatrix44()) {
        voSceneObject* so = MakeObject("Current" + std::to_string(++fCurrents));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        so->GetVolatileCoordinateInterface()->FlushTransform();
        fMgr->AddViaNotify(so->GetKey(),
                           new voGenRefMsg(region->GetKey(), voRefMsg::kOnCreate, -1, -1),
                           voRefFlags::kActiveRef);
        return so;
    }
    int fSwimmers = 0;
    int fCurrents = 0;
};

struct Current {
    crVector3 linear;
    float angular = 0.f;
};

Current Get(voSwimRegionInterface* region, voPhysicalControllerCore* swimmer, float elapsed) {
    Current c;
    c.angular = -1.f; // must be overwritten
    region->GetCurrent(swimmer, c.linear, c.angular, elapsed);
    return c;
}

void ExpectNear(const crVector3& a, const crVector3& b) {
    EXPECT_NEAR(a.fX, b.fX, 1e-4f);
    EXPECT_NEAR(a.fY, b.fY, 1e-4f);
    EXPECT_NEAR(a.fZ, b.fZ, 1e-4f);
}

// The whirl alone: 3 feet east of the centre a rotation of 2 carries the
// swimmer north, and turns it by the angle swept in the step.
TEST_F(SwimRegionTest, WhirlCarriesASwimmerRoundTheCentre) {
    auto* whirl = Region<voSwimCircularCurrentRegion>("Whirl");
    whirl->fRotation = 2.f;
    voSceneObject* centre = CurrentObject(whirl);
    ASSERT_EQ(whirl->fCurrentSO, centre);
    const float dt = 0.1f;
    const Current c = Get(whirl, Swimmer(3, 0), dt);
    ExpectNear(c.linear, crVector3(0, 2, 0));
    const float expected = std::acos(3.f / std::sqrt(9.f + (2.f * dt) * (2.f * dt))) / dt;
    EXPECT_NEAR(c.angular, expected, 1e-3f);
    EXPECT_GT(c.angular, 0.f);

    // West of the centre the whirl runs south, and still turns left.
    const Current west = Get(whirl, Swimmer(-3, 0), dt);
    ExpectNear(west.linear, crVector3(0, -2, 0));
    EXPECT_NEAR(west.angular, expected, 1e-3f);

    // Exactly at the centre: no direction, no turn, nothing undefined.
    const Current middle = Get(whirl, Swimmer(0, 0), dt);
    ExpectNear(middle.linear, crVector3(0, 0, 0));
    EXPECT_EQ(middle.angular, 0.f);
}

// The pull toward the centre by squared distance: none inside 0.5, the near
// speed up to the near ring, the far speed from the far ring, linear in the
// squared distance between.
TEST_F(SwimRegionTest, PullGoesWithTheSquaredDistance) {
    struct Case {
        const char* name;
        float nearSq, nearVel, farSq, farVel;
        float x; // the swimmer east of the centre
        float pull;
    } cases[] = {
        {"inside 0.5: no pull", 4, 1, 16, 3, std::sqrt(0.4f), 0.f},
        {"at the near ring", 4, 1, 16, 3, 2.f, 1.f},
        {"between: 2 at 10", 4, 1, 16, 3, std::sqrt(10.f), 2.f},
        {"beyond the far ring", 4, 1, 16, 3, 5.f, 3.f},
        {"a push away", 4, -1, 16, -1, 3.f, -1.f},
        {"equal rings: near at them", 4, 1, 4, 3, 2.f, 1.f},
        {"equal rings: far beyond", 4, 1, 4, 3, std::sqrt(5.f), 3.f},
    };
    auto* whirl = Region<voSwimCircularCurrentRegion>("Whirl");
    CurrentObject(whirl);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whirl->fPullNearDistSq = c.nearSq;
        whirl->fPullNearVel = c.nearVel;
        whirl->fPullFarDistSq = c.farSq;
        whirl->fPullFarVel = c.farVel;
        const Current got = Get(whirl, Swimmer(c.x, 0), 0.1f);
        // East of the centre a pull toward it points west.
        ExpectNear(got.linear, crVector3(-c.pull, 0, 0));
        EXPECT_FALSE(std::isnan(got.angular));
    }
    // Inside 0.5 the whirl still turns the swimmer.
    whirl->fRotation = 1.f;
    ExpectNear(Get(whirl, Swimmer(0.5f, 0), 0.1f).linear, crVector3(0, 1, 0));
}

// The stream: speed by distance along the current object's Y axis, 5 behind
// its origin; a scaled object pushes harder, a turned one turns the flow.
TEST_F(SwimRegionTest, StreamFlowsAlongItsCurrentObject) {
    auto* stream = Region<voSwimStraightCurrentRegion>("Stream");
    stream->fNearDist = 0.f;
    stream->fNearVel = 5.f;
    stream->fFarDist = 10.f;
    stream->fFarVel = 0.f;
    CurrentObject(stream);
    struct Case {
        float y;
        float speed;
    } cases[] = {{5.f, 2.5f}, {-3.f, 5.f}, {0.f, 5.f}, {10.f, 0.f}, {15.f, 0.f}, {2.f, 4.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const Current got = Get(stream, Swimmer(7, c.y), 0.1f);
        ExpectNear(got.linear, crVector3(0, c.speed, 0));
        EXPECT_EQ(got.angular, 0.f);
    }

    auto* scaled = Region<voSwimStraightCurrentRegion>("Scaled");
    scaled->fNearVel = 5.f;
    scaled->fFarVel = 5.f;
    crMatrix44 big;
    big.MakeScaleMat(crVector3(2, 2, 2));
    CurrentObject(scaled, big);
    ExpectNear(Get(scaled, Swimmer(0, 1), 0.1f).linear, crVector3(0, 10, 0));

    auto* turned = Region<voSwimStraightCurrentRegion>("Turned");
    turned->fNearVel = 3.f;
    turned->fFarVel = 3.f;
    crMatrix44 quarter; // a quarter turn left about Z: Y becomes -X
    quarter.fMap[0][0] = 0.f;
    quarter.fMap[0][1] = -1.f;
    quarter.fMap[1][0] = 1.f;
    quarter.fMap[1][1] = 0.f;
    quarter.NotIdentity();
    CurrentObject(turned, quarter);
    ExpectNear(Get(turned, Swimmer(0, 1), 0.1f).linear, crVector3(-3, 0, 0));
}

// No current without a step length, without the current object (never
// given, or taken away again) or while the region is disabled.
TEST_F(SwimRegionTest, NoCurrentWhenDisabledOrWithoutObject) {
    auto* whirl = Region<voSwimCircularCurrentRegion>("Whirl");
    whirl->fRotation = 2.f;
    whirl->fPullNearVel = whirl->fPullFarVel = 1.f;
    auto* stream = Region<voSwimStraightCurrentRegion>("Stream");
    stream->fNearVel = stream->fFarVel = 4.f;
    auto* plain = Region("Plain");
    voPhysicalControllerCore* swimmer = Swimmer(3, 0);
    for (voSwimRegionInterface* r : {static_cast<voSwimRegionInterface*>(whirl),
                                     static_cast<voSwimRegionInterface*>(stream), plain}) {
        SCOPED_TRACE(r->ClassName());
        const Current none = Get(r, swimmer, 0.1f);
        ExpectNear(none.linear, crVector3(0, 0, 0));
        EXPECT_EQ(none.angular, 0.f);
    }

    voSceneObject* whirlCentre = CurrentObject(whirl);
    CurrentObject(stream);
    ASSERT_GT(Get(whirl, swimmer, 0.1f).linear.Magnitude(), 0.f);
    ASSERT_GT(Get(stream, swimmer, 0.1f).linear.Magnitude(), 0.f);
    for (voSwimRegionInterface* r : {static_cast<voSwimRegionInterface*>(whirl),
                                     static_cast<voSwimRegionInterface*>(stream)}) {
        SCOPED_TRACE(r->ClassName());
        ExpectNear(Get(r, swimmer, 0.f).linear, crVector3(0, 0, 0));
        r->SetProperty(voSwimRegionInterface::kDisable, true);
        const Current off = Get(r, swimmer, 0.1f);
        ExpectNear(off.linear, crVector3(0, 0, 0));
        EXPECT_EQ(off.angular, 0.f);
        r->SetProperty(voSwimRegionInterface::kDisable, false);
    }

    // The current object going away clears it.
    crRef<voGenRefMsg> gone(new voGenRefMsg(whirl->GetKey(), voRefMsg::kOnRemove, -1, -1),
                            crStealRef);
    gone->SetRef(whirlCentre);
    EXPECT_TRUE(whirl->MsgReceive(gone.Get()));
    EXPECT_EQ(whirl->fCurrentSO, nullptr);
    ExpectNear(Get(whirl, swimmer, 0.1f).linear, crVector3(0, 0, 0));
}

// The swim strategy never lets buoyancy lift the swimmer faster than the
// region's highest upward speed, also while the region is disabled and
// gives no current.
TEST_F(SwimRegionTest, RegionCapsTheRiseEvenWhenDisabled) {
    struct Case {
        const char* name;
        float cap;
        bool disabled;
        float vz; // the rise of the first step
    } cases[] = {
        {"low cap", 0.5f, false, 0.5f},
        {"low cap, disabled", 0.5f, true, 0.5f},
        // 64.348 feet per second squared over a 60th of a second.
        {"high cap, disabled", 5.f, true, 64.348f / 60.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* region = Region(std::string("Water") + c.name);
        region->fMaxUpwardVel = c.cap;
        region->SetProperty(voSwimRegionInterface::kDisable, c.disabled);
        voPhysicalControllerCore* swimmer = Swimmer(0, 0, 0);
        voSwimStrategy strategy(nullptr, swimmer);
        strategy.Reset(false);
        strategy.SetSurface(region, 50.f); // deep: the strongest lift
        crPoint3 before, after;
        swimmer->GetPositionSim(before);
        const float dt = 1.f / 60.f;
        strategy.Apply(dt);
        swimmer->GetPositionSim(after);
        EXPECT_NEAR((after.fZ - before.fZ) / dt, c.vz, 0.02f);
        EXPECT_NEAR(after.fX, before.fX, 1e-4f);
    }
}

// The region's page may go while the avatar swims in it: the strategy's
// next step finds no region (no lift, no cap) instead of reading the freed
// region.
TEST_F(SwimRegionTest, ARegionUnloadedWhileSwimmingIsLetGo) {
    voKey key;
    auto* region = fMgr->AddLoaded<voSwimRegionInterface>("GoingWater", &key);
    region->fMaxUpwardVel = 0.5f;
    voPhysicalControllerCore* swimmer = Swimmer(0, 0, 0);
    voSwimStrategy strategy(nullptr, swimmer);
    strategy.Reset(false);
    strategy.SetSurface(region, 50.f);
    EXPECT_EQ(strategy.GetRegion(), region);

    const float dt = 1.f / 60.f;
    crPoint3 before, after;
    swimmer->GetPositionSim(before);
    strategy.Apply(dt);
    swimmer->GetPositionSim(after);
    EXPECT_NEAR((after.fZ - before.fZ) / dt, 0.5f, 0.02f); // held to the region's cap
    EXPECT_EQ(strategy.GetBuoyancy(), 3.f);                // deep water lifts fully

    test::Imp(key)->UnRegister(); // the page goes; the key stays
    EXPECT_EQ(strategy.GetRegion(), nullptr);
    strategy.Apply(dt);
    EXPECT_EQ(strategy.GetBuoyancy(), 0.f); // nothing holds the swimmer up any more
}

// A swimmer in a subworld (a ship turned a quarter turn, 10 feet east)
// feels the current in the ship's frame: the whirl round the ship's origin
// and a world stream along +Y, which runs along the ship's -X. Seen from
// above, the whirl still carries a swimmer north of it west (the ship's
// -Y).
TEST_F(SwimRegionTest, CurrentsInASubworldUseItsFrame) {
    voSceneObject* ship = MakeObject("Ship");
    crMatrix44 l2w;
    l2w.SetRotate(2, std::numbers::pi_v<float> / 2);
    l2w.fMap[0][3] = 10.f;
    l2w.NotIdentity();
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    ship->SetTransform(l2w, w2l);
    ship->GetVolatileCoordinateInterface()->FlushTransform();
    LinkInterface(ship, fMgr->AddLoaded<voPXSubWorld>("ShipSub"));

    auto* whirl = Region<voSwimCircularCurrentRegion>("Whirl");
    whirl->fRotation = 2.f;
    CurrentObject(whirl, l2w); // the centre at the ship's origin
    auto* stream = Region<voSwimStraightCurrentRegion>("Stream");
    stream->fNearVel = stream->fFarVel = 4.f;
    CurrentObject(stream);

    voPhysicalControllerCore* swimmer = Swimmer(10, 3); // 3 feet north of the centre
    swimmer->SetSubworld(ship->GetKey());
    ASSERT_EQ(swimmer->GetSubworldCI(), ship->GetCoordinateInterface());
    crPoint3 local;
    swimmer->GetPositionSim(local);
    ASSERT_NEAR(local.fX, -3.f, 1e-3f); // north in the world is -X aboard
    ASSERT_NEAR(local.fY, 0.f, 1e-3f);
    ASSERT_NEAR((l2w * crVector3(0, -1, 0)).fX, -1.f, 1e-5f); // aboard -Y is west

    ExpectNear(Get(whirl, swimmer, 0.1f).linear, crVector3(0, -2, 0));
    ExpectNear(Get(stream, swimmer, 0.1f).linear, crVector3(-4, 0, 0));
}

// Records: every field and the current object's key come back, also when
// the object has not arrived yet (the key read is written again); a record
// cut short is refused before the key.
template <class T>
crRef<T> ReadBack(const std::vector<uint8_t>& bytes, crResMgr* mgr) {
    crRAMStream in;
    in.Write(uint32_t(bytes.size()), bytes.data());
    in.Rewind();
    crRef<T> back(new T, crStealRef);
    back->Read(&in, mgr);
    EXPECT_EQ(in.GetSizeLeft(), 0u);
    return back;
}

TEST_F(SwimRegionTest, RecordsRoundTrip) {
    voSceneObject* target = MakeObject("Target");
    crRef<voSwimCircularCurrentRegion> whirl(new voSwimCircularCurrentRegion, crStealRef);
    whirl->fDownBuoyancy = 0.25f;
    whirl->fUpBuoyancy = 0.5f;
    whirl->fMaxUpwardVel = 3.f;
    whirl->fRotation = -2.f;
    whirl->fPullNearDistSq = 4.f;
    whirl->fPullNearVel = 1.f;
    whirl->fPullFarDistSq = 16.f;
    whirl->fPullFarVel = 3.f;
    whirl->fCurrentSO = target;
    whirl->SetProperty(voSwimRegionInterface::kDisable, true);
    const std::vector<uint8_t> whirlBytes = Record(whirl.Get());
    auto whirlIn = ReadBack<voSwimCircularCurrentRegion>(whirlBytes, fMgr);
    EXPECT_EQ(whirlIn->fDownBuoyancy, 0.25f);
    EXPECT_EQ(whirlIn->fUpBuoyancy, 0.5f);
    EXPECT_EQ(whirlIn->fMaxUpwardVel, 3.f);
    EXPECT_EQ(whirlIn->fRotation, -2.f);
    EXPECT_EQ(whirlIn->fPullNearDistSq, 4.f);
    EXPECT_EQ(whirlIn->fPullNearVel, 1.f);
    EXPECT_EQ(whirlIn->fPullFarDistSq, 16.f);
    EXPECT_EQ(whirlIn->fPullFarVel, 3.f);
    EXPECT_TRUE(whirlIn->GetProperty(voSwimRegionInterface::kDisable));
    EXPECT_EQ(test::Hex(Record(whirlIn.Get())), test::Hex(whirlBytes));

    crRef<voSwimStraightCurrentRegion> stream(new voSwimStraightCurrentRegion, crStealRef);
    stream->fNearDist = -1.f;
    stream->fNearVel = 5.f;
    stream->fFarDist = 10.f;
    stream->fFarVel = 0.5f;
    stream->fMaxUpwardVel = 2.f;
    stream->fCurrentSO = target;
    const std::vector<uint8_t> streamBytes = Record(stream.Get());
    auto streamIn = ReadBack<voSwimStraightCurrentRegion>(streamBytes, fMgr);
    EXPECT_EQ(streamIn->fNearDist, -1.f);
    EXPECT_EQ(streamIn->fNearVel, 5.f);
    EXPECT_EQ(streamIn->fFarDist, 10.f);
    EXPECT_EQ(streamIn->fFarVel, 0.5f);
    EXPECT_EQ(streamIn->fMaxUpwardVel, 2.f);
    EXPECT_EQ(test::Hex(Record(streamIn.Get())), test::Hex(streamBytes));

    // The plain region: the interface record and three floats.
    crRef<voSwimRegionInterface> plain(new voSwimRegionInterface, crStealRef);
    plain->fMaxUpwardVel = 7.f;
    const std::vector<uint8_t> plainBytes = Record(plain.Get());
    auto plainIn = ReadBack<voSwimRegionInterface>(plainBytes, fMgr);
    EXPECT_EQ(plainIn->fMaxUpwardVel, 7.f);
    EXPECT_EQ(test::Hex(Record(plainIn.Get())), test::Hex(plainBytes));

    // Cut inside the whirl's last float: refused, no current object named.
    crRAMStream key;
    fMgr->WriteKey(&key, target);
    crRAMStream cut;
    cut.Write(uint32_t(whirlBytes.size() - key.GetEOF() - 2), whirlBytes.data());
    cut.Rewind();
    crRef<voSwimCircularCurrentRegion> cutIn(new voSwimCircularCurrentRegion, crStealRef);
    cutIn->Read(&cut, fMgr);
    const std::vector<uint8_t> cutBytes = Record(cutIn.Get());
    // The key at the end of a record without one is a single zero byte.
    ASSERT_FALSE(cutBytes.empty());
    EXPECT_EQ(cutBytes.back(), 0);
}

} // namespace
