/*
 * Checks how the volume classes answer box and point tests, how they come through being written
 * and read back, and how the closest-point helpers clamp. The fixture builds a named map of
 * volumes before each of its tests, and table rows look them up by name. A box test gives clear,
 * culled or split, and a point test gives a distance. The record tests either round-trip a volume
 * through bytes or build a stream by hand and check what the reader keeps.
 */
#include "VolumeTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voIntersect/voClosest.h"
#include "voIntersect/voVolumeIsect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

using namespace isecttest;

namespace {

const char* ResultName(voVolumeCullResult r) {
    switch (r) {
    case kVolumeClear:
        return "clear";
    case kVolumeCulled:
        return "culled";
    case kVolumeSplit:
        return "split";
    }
    return "?";
}

// Every kind of volume, configured and placed, by name.
class VolumeTable : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();

        // A new volume starts with one reference and the map adds its own, so the UnRef at the end
        // of this set-up leaves the map as sole owner. Entries built through crStealRef lose their
        // first reference when the local crRef goes.
        fVolumes["sphere"] = new voSphereIsect;
        Place(fVolumes["sphere"].Get());

        // Radius 2 and moved to (10, 0, 0): the world box follows both.
        crRef<voSphereIsect> moved(new voSphereIsect, crStealRef);
        moved->SetRadius(2.f);
        Place(moved.Get(), crVector3(10.f, 0.f, 0.f));
        fVolumes["sphere r2 at x10"] = moved.Get();

        // Tip at the origin, opening along -z with a half-angle of 45 degrees.
        crRef<voConeIsect> cone(new voConeIsect, crStealRef);
        Place(cone.Get());
        fVolumes["cone"] = cone.Get();
        crRef<voConeIsect> capped(new voConeIsect, crStealRef);
        capped->SetLength(4.f);
        Place(capped.Get());
        fVolumes["cone capped 4"] = capped.Get();

        fVolumes["cylinder"] = MakeCylinder(crPoint3(0, 0, 0), crPoint3(0, 0, 2), 1.f).Get();
        fVolumes["cylinder r10"] = MakeCylinder(crPoint3(0, 0, 0), crPoint3(0, 0, 10), 10.f).Get();

        crRef<voParallelIsect> slab(new voParallelIsect, crStealRef);
        // The list must be sized before a pair is set, since SetPlane ignores an index beyond it.
        // The two points put the planes at x = 1 and x = -1.
        slab->SetNumPlanes(1);
        slab->SetPlane(0, crPoint3(1, 0, 0), crPoint3(-1, 0, 0));
        Place(slab.Get());
        fVolumes["slab"] = slab.Get();
        fVolumes["no slabs"] = new voParallelIsect;
        fVolumes["no slabs"]->UnRef();

        crRef<voConvexIsect> cube(new voConvexIsect, crStealRef);
        // Each pass adds the two faces across one axis, with normals pointing outwards. After the
        // move the cube spans 9 to 11 on x and -1 to 1 on y and z.
        for (int axis = 0; axis < 3; axis++) {
            crVector3 n;
            n[axis] = 1.f;
            cube->AddPlane(n, crPoint3(n));
            cube->AddPlane(-n, crPoint3(-n));
        }
        Place(cube.Get(), crVector3(10.f, 0.f, 0.f));
        fVolumes["cube at x10"] = cube.Get();

        crRef<voBoundsIsect> bounds(new voBoundsIsect, crStealRef);
        bounds->SetBounds(Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1)));
        Place(bounds.Get());
        fVolumes["bounds"] = bounds.Get();

        crRef<voUnionIsect> unite(new voUnionIsect, crStealRef);
        unite->AddVolume(MakeSphere(crPoint3(0, 0, 0), 1.f).Get());
        unite->AddVolume(MakeSphere(crPoint3(5, 0, 0), 1.f).Get());
        Place(unite.Get());
        fVolumes["union"] = unite.Get();

        // On x the spheres cover -2 to 2 and 1 to 5. A box from 0.5 to 1.5 is wholly in the first
        // but cut by the second, so the intersection reports split.
        crRef<voIntersectionIsect> both(new voIntersectionIsect, crStealRef);
        both->AddVolume(MakeSphere(crPoint3(0, 0, 0), 2.f).Get());
        both->AddVolume(MakeSphere(crPoint3(3, 0, 0), 2.f).Get());
        Place(both.Get());
        fVolumes["intersection"] = both.Get();

        // With no members, a union has nothing that could contain a box, so it culls; an
        // intersection has nothing to reject one, so it answers clear.
        fVolumes["empty union"] = new voUnionIsect;
        fVolumes["empty union"]->UnRef();
        fVolumes["empty intersection"] = new voIntersectionIsect;
        fVolumes["empty intersection"]->UnRef();
        fVolumes["sphere"]->UnRef();
    }
    void TearDown() override {
        // Releases the volumes before the base class takes down its own set-up.
        fVolumes.clear();
        TestResMgrFixture::TearDown();
    }

    std::map<std::string, crRef<voVolumeIsect>> fVolumes;
};

struct BoxCase {
    const char* volume;
    crPoint3 lo, hi;
    voVolumeCullResult expected;
    const char* why;
};

struct PointCase {
    const char* volume;
    crPoint3 point;
    float distance;
    const char* why;
};

TEST_F(VolumeTable, BoxesAndPoints) {
    // Some rows sit where a coarser test would go wrong. The corner (2.3, 2.3, -3.1) is within the
    // cone's pyramid, as 2.3 is below 3.1, but it lies 3.25 from the axis and so outside the cone.
    // For the cylinder of radius 10, (8.49, 8.49) is 12.0 from the axis and splits the box, while
    // (5, 5) is 7.07 away and leaves it clear.
    const BoxCase boxes[] = {
        {"sphere", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, kVolumeClear, "well inside"},
        {"sphere", {.5f, .5f, .5f}, {2, 2, 2}, kVolumeSplit, "across the surface"},
        {"sphere", {1.5f, 0, 0}, {2, 1, 1}, kVolumeCulled, "beside it"},
        {"sphere", {.9f, .9f, .9f}, {1, 1, 1}, kVolumeClear, "tested as its box"},
        {"sphere r2 at x10", {8.5f, -.5f, -.5f}, {9, .5f, .5f}, kVolumeClear, "moved, grown"},
        {"sphere r2 at x10", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, kVolumeCulled, "left behind"},
        {"cone", {-.5f, -.5f, -3.5f}, {.5f, .5f, -2.5f}, kVolumeClear, "on the axis"},
        {"cone", {-1, -1, 1}, {1, 1, 2}, kVolumeCulled, "behind the tip"},
        {"cone", {10, -.5f, -3.5f}, {11, .5f, -2.5f}, kVolumeCulled, "off to the side"},
        {"cone", {2, -.5f, -3.5f}, {3, .5f, -2.5f}, kVolumeSplit, "across the surface"},
        {"cone",
         {2.3f, 2.3f, -3.1f},
         {3.2f, 2.8f, -2.9f},
         kVolumeCulled,
         "in the pyramid's corner, outside the cone"},
        {"cone", {-.5f, -.5f, -100}, {.5f, .5f, -99}, kVolumeClear, "uncapped: far away"},
        {"cone capped 4", {-.5f, -.5f, -100}, {.5f, .5f, -99}, kVolumeCulled, "past the cap"},
        {"cone capped 4", {-.5f, -.5f, -5}, {.5f, .5f, -3}, kVolumeSplit, "across the cap"},
        {"cylinder", {-.1f, -.1f, .5f}, {.1f, .1f, 1.5f}, kVolumeClear, "around the axis"},
        {"cylinder", {-.1f, -.1f, 1.5f}, {.1f, .1f, 2.5f}, kVolumeSplit, "across the top"},
        {"cylinder", {5, 5, 0}, {6, 6, 1}, kVolumeCulled, "beside it"},
        {"cylinder", {-.5f, -.5f, 3}, {.5f, .5f, 4}, kVolumeCulled, "above it"},
        {"cylinder",
         {-.1f, -.1f, .5f},
         {10, 10, 1.5f},
         kVolumeSplit,
         "much larger than the cylinder, edge on the axis"},
        {"cylinder", {-5, -5, -5}, {5, 5, 5}, kVolumeSplit, "around the whole cylinder"},
        {"cylinder r10",
         {0, 0, 5},
         {8.49f, 8.49f, 5.01f},
         kVolumeSplit,
         "smaller than the cylinder, far corner out of its side"},
        {"cylinder r10", {0, 0, 5}, {4, 4, 6}, kVolumeClear, "edge on the axis, wholly inside"},
        {"cylinder r10", {7, 7, 4}, {8, 8, 6}, kVolumeSplit, "off the axis, across the side"},
        {"cylinder r10", {2, 2, 4}, {5, 5, 6}, kVolumeClear, "off the axis, wholly inside"},
        {"slab", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, kVolumeClear, "between the planes"},
        {"slab", {.5f, 0, 0}, {1.5f, 1, 1}, kVolumeSplit, "across a plane"},
        {"slab", {1.5f, 0, 0}, {2, 1, 1}, kVolumeCulled, "outside a plane"},
        {"no slabs", {100, 100, 100}, {200, 200, 200}, kVolumeClear, "no planes: everything"},
        {"cube at x10", {9.5f, -.5f, -.5f}, {10.5f, .5f, .5f}, kVolumeClear, "inside"},
        {"cube at x10", {10.5f, .5f, .5f}, {11.5f, 1.5f, 1.5f}, kVolumeSplit, "across a face"},
        {"cube at x10", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, kVolumeCulled, "left behind"},
        {"bounds", {.2f, .2f, .2f}, {.8f, .8f, .8f}, kVolumeClear, "inside"},
        {"bounds", {.5f, .5f, .5f}, {2, 2, 2}, kVolumeSplit, "overlapping"},
        {"bounds", {2, 2, 2}, {3, 3, 3}, kVolumeCulled, "apart"},
        {"union", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, kVolumeClear, "in the first"},
        {"union", {4.5f, -.5f, -.5f}, {5.5f, .5f, .5f}, kVolumeClear, "in the second"},
        {"union", {2, -.5f, -.5f}, {3, .5f, .5f}, kVolumeCulled, "between them"},
        {"union", {.5f, -.5f, -.5f}, {4.5f, .5f, .5f}, kVolumeSplit, "across both"},
        {"intersection", {1.2f, -.2f, -.2f}, {1.8f, .2f, .2f}, kVolumeClear, "in both"},
        {"intersection", {-1.5f, -.2f, -.2f}, {-1, .2f, .2f}, kVolumeCulled, "in one only"},
        {"intersection", {.5f, -.2f, -.2f}, {1.5f, .2f, .2f}, kVolumeSplit, "across one"},
        {"empty union", {-1, -1, -1}, {1, 1, 1}, kVolumeCulled, "contains nothing"},
        {"empty intersection", {-1, -1, -1}, {1, 1, 1}, kVolumeClear, "contains everything"},
    };
    for (const BoxCase& c : boxes) {
        // An unknown name makes at() throw, where operator[] would add a null volume and the test
        // would call through it.
        const voVolumeCullResult got = fVolumes.at(c.volume)->Test(Box(c.lo, c.hi));
        EXPECT_EQ(got, c.expected) << c.volume << ": " << c.why << " gave " << ResultName(got);
    }

    // Distances are exact for spheres, cones and cylinders and within the
    // approximate inverse square root (0.33 %) for planes.
    const PointCase points[] = {
        {"sphere", {3, 0, 0}, 2.f, "two outside"},
        {"sphere", {.5f, 0, 0}, 0.f, "inside"},
        {"sphere r2 at x10", {14, 0, 0}, 2.f, "moved, grown"},
        {"cone", {0, 0, -3}, 0.f, "on the axis"},
        {"cone", {0, 0, 2}, 2.f, "behind the tip: distance to the tip"},
        {"cone", {5, 0, -3}, 2.f, "beside: beyond the radius at that depth"},
        {"cone", {0, 0, -1000}, 0.f, "uncapped: far along the axis"},
        {"cone capped 4", {0, 0, -6}, 2.f, "past the cap"},
        {"cylinder", {0, 0, 1}, 0.f, "on the axis"},
        {"cylinder", {3, 0, 1}, 2.f, "beside it"},
        {"cylinder", {0, 0, 5}, 3.f, "above it"},
        {"cylinder", {0, 0, -1}, 1.f, "below it"},
        {"slab", {2, 0, 0}, 1.f, "one outside the +x plane"},
        {"slab", {-3, 5, 5}, 2.f, "two outside the -x plane"},
        {"slab", {0, 100, 0}, 0.f, "between, far along the planes"},
        {"no slabs", {1000, 0, 0}, 0.f, "no planes"},
        {"cube at x10", {13, 0, 0}, 2.f, "two outside a face"},
        {"cube at x10", {10, .5f, 0}, 0.f, "inside"},
        {"bounds", {100, 100, 100}, 0.f, "bounds measure nothing"},
        {"union", {3, 0, 0}, 1.f, "nearest member"},
        {"union", {5, 0, 0}, 0.f, "inside a member"},
        {"intersection", {1.5f, 0, 0}, 0.f, "inside both"},
        {"intersection", {-1, 0, 0}, 2.f, "farthest member"},
        {"empty union", {0, 0, 0}, 1.e33f, "nothing to be near"},
        {"empty intersection", {0, 0, 0}, -1.f, "no member"},
    };
    for (const PointCase& c : points) {
        // A union takes the smallest member distance, so (3, 0, 0) gives min(2, 1) = 1; an
        // intersection takes the largest, so (-1, 0, 0) gives max(0, 2) = 2. The cone measures
        // straight out from its axis: at (5, 0, -3) the radius is 3, which gives 2, not the
        // shorter distance to the slanted side.
        const float got = fVolumes.at(c.volume)->Test(c.point);
        // The relative part, 0.4 %, is just above the inverse square root's error. The fixed 1e-5
        // covers rows that expect zero, where the relative part vanishes.
        EXPECT_NEAR(got, c.distance, std::abs(c.distance) * 0.004f + 1e-5f)
            << c.volume << ": " << c.why;
    }
}

// The parallel pair of the worked example: normal (2, 0, 0), range [-2, 2].
TEST(voParallelIsectTest, PairFromTwoPoints) {
    voParallelIsect slab;
    slab.SetNumPlanes(2);
    slab.SetPlane(0, crPoint3(1, 0, 0), crPoint3(-1, 0, 0));
    slab.SetPlane(5, crPoint3(9, 9, 9), crPoint3(8, 8, 8)); // beyond the list: ignored
    slab.SetNumPlanes(1);
    Place(&slab);
    // The normal is the first point minus the second and keeps its length of 2. The range holds
    // the points' dot products with it, 1 * 2 and -1 * 2, so the limits are scaled by that length
    // too.
    EXPECT_EQ(slab.GetPlane(0).fNorm, crVector3(2, 0, 0));
    EXPECT_EQ(slab.GetPlane(0).fMin, -2.f);
    EXPECT_EQ(slab.GetPlane(0).fMax, 2.f);
}

// Changing the radius moves the world box by the difference at once, before
// any new transform.
TEST(voSphereIsectTest, SetRadiusGrowsTheWorldBox) {
    voSphereIsect sphere;
    sphere.SetRadius(3.f);
    EXPECT_EQ(sphere.Test(Box(crPoint3(-2.9f, -2.9f, -2.9f), crPoint3(2.9f, 2.9f, 2.9f))),
              kVolumeClear);
    // Shrinking has to pull the box in as well: at radius 0.5 it ends short of the probe's corner
    // at 0.6. A box kept from radius 3 would give clear.
    sphere.SetRadius(.5f);
    EXPECT_EQ(sphere.Test(Box(crPoint3(.6f, .6f, .6f), crPoint3(1, 1, 1))), kVolumeCulled);
}

TEST(voClosestTest, PointOnLine) {
    crPoint3 c;
    // A zero direction leaves no parameter to solve for, as its squared length would be the
    // divisor. The start point is the answer, and the full clamp mask is returned.
    EXPECT_EQ(voClosest::PointOnLine(crPoint3(5, 5, 5), crPoint3(1, 2, 3), crVector3(), c, kClamp),
              uint32_t(kClamp));
    EXPECT_EQ(c, crPoint3(1, 2, 3));

    const crPoint3 s(1, 0, 0);
    const crVector3 d(2, 0, 0);
    // The parameter is the offset from s projected on d, over d's squared length: (3, 1, 0) . (2,
    // 0, 0) / 4 = 1.5. The return value of 0 says that no clamp took effect.
    EXPECT_EQ(voClosest::PointOnLine(crPoint3(4, 1, 0), s, d, c, kClampLower), 0u);
    EXPECT_EQ(c, crPoint3(4, 0, 0)); // t = 1.5, no upper clamp
    // With both clamps the same point is held at t = 1, the segment's end s + d, and the flag
    // names the end that was hit.
    EXPECT_EQ(voClosest::PointOnLine(crPoint3(4, 1, 0), s, d, c, kClamp), uint32_t(kClampUpper1));
    EXPECT_EQ(c, crPoint3(3, 0, 0));
    // Here t is -10 / 4 = -2.5 and is held at 0.
    EXPECT_EQ(voClosest::PointOnLine(crPoint3(-4, 1, 0), s, d, c, kClamp), uint32_t(kClampLower1));
    EXPECT_EQ(c, s);
    EXPECT_EQ(voClosest::PointOnLine(crPoint3(2, 7, 0), s, d, c, kClamp), 0u);
    EXPECT_EQ(c, crPoint3(2, 0, 0));
}

TEST(voClosestTest, PointsOnLines) {
    struct Case {
        crPoint3 p;
        crVector3 u;
        crPoint3 q;
        crVector3 v;
        crPoint3 cp, cq;
        const char* why;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {0, 2, 0}, {1, 0, 0}, {1, 0, 1}, "crossing above"},
        {{0, 0, 0}, {2, 0, 0}, {5, -1, 1}, {0, 2, 0}, {2, 0, 0}, {5, 0, 1}, "past u's end"},
        {{0, 0, 0}, {2, 0, 0}, {-3, 4, 0}, {0, 2, 0}, {0, 0, 0}, {-3, 4, 0}, "before u's start"},
        {{0, 0, 0}, {0, 0, 0}, {1, -1, 1}, {0, 2, 0}, {0, 0, 0}, {1, 0, 1}, "degenerate u"},
        {{0, 0, 0},
         {2, 0, 0},
         {1, 1, 0},
         {2, 0, 0},
         {1, 0, 0},
         {1, 1, 0},
         "parallel: q's start and its projection on u"},
    };
    // In the first row both parameters are 0.5, which gives (1, 0, 0) and (1, 0, 1). Parallel
    // lines have no single closest pair, so the last row fixes the choice: q's start and its
    // projection on u.
    for (const Case& c : cases) {
        crPoint3 cp, cq;
        voClosest::PointsOnLines(c.p, c.u, c.q, c.v, cp, cq, kClamp);
        EXPECT_NEAR((cp - c.cp).Magnitude(), 0.f, 1e-5f) << c.why;
        EXPECT_NEAR((cq - c.cq).Magnitude(), 0.f, 1e-5f) << c.why;
    }
}

// Every kind reads back what it wrote and tests the same. Boxes rebuild
// their caches when read and then store them too, so the bytes settle after
// the first trip (only the bounds volume's boxes change).
TEST_F(VolumeTable, RecordsRoundTrip) {
    for (const auto& [name, volume] : fVolumes) {
        const std::string bytes = RecordOf(fMgr, volume.Get());
        crRef<voCreatable> back(ReadBack(fMgr, bytes), crStealRef);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->ClassIndex(), volume->ClassIndex()) << name;
        const std::string again = RecordOf(fMgr, back.Get());
        if (name != "bounds") {
            EXPECT_EQ(again, bytes) << name;
        }
        crRef<voCreatable> third(ReadBack(fMgr, again), crStealRef);
        EXPECT_EQ(RecordOf(fMgr, third.Get()), again) << name;
        // ConvertNoRef adds no reference, so copy is usable only while back lives.
        const voVolumeIsect* copy = voVolumeIsect::ConvertNoRef(back.Get());
        ASSERT_NE(copy, nullptr) << name;
        const crBounds3Ext probe = Box(crPoint3(.5f, -.5f, -3), crPoint3(2, .5f, 1));
        EXPECT_EQ(copy->Test(probe), volume->Test(probe)) << name;
        EXPECT_EQ(copy->Test(crPoint3(3, 1, -2)), volume->Test(crPoint3(3, 1, -2))) << name;
    }
}

// A capped cone stores its far plane, an uncapped one does not.
TEST_F(VolumeTable, ConeRecordLengthFollowsTheCap) {
    // Only the difference is checked, so the rest of the cone's record may change without breaking
    // this test.
    const size_t uncapped = RecordOf(fMgr, fVolumes.at("cone").Get()).size();
    const size_t capped = RecordOf(fMgr, fVolumes.at("cone capped 4").Get()).size();
    EXPECT_EQ(capped - uncapped, 16u);
}

// A member that is not a volume reads as none, is skipped by the tests and
// writes back as the absent creatable.
TEST_F(VolumeTable, ComplexMemberOfAnotherClassBecomesNone) {
    crRAMStream s;
    // The record is a class index, a member count, then each member with its own class index in
    // front. WriteCreatable supplies that index for the sphere; for the keyed object it is written
    // by hand.
    s.WriteLE16(voUnionIsectIDX);
    s.WriteLE16(2);
    crRef<voSphereIsect> sphere = MakeSphere(crPoint3(0, 0, 0), 1.f);
    fMgr->WriteCreatable(&s, sphere.Get());
    s.WriteLE16(crKeyedObjectIDX);
    s.WriteByte(0); // its record: no key
    s.Rewind();
    crRef<voCreatable> cre(fMgr->ReadCreatable(&s), crStealRef);
    voUnionIsect* unite = voUnionIsect::ConvertNoRef(cre.Get());
    ASSERT_NE(unite, nullptr);
    ASSERT_EQ(unite->GetNumVolumes(), 2);
    EXPECT_EQ(unite->GetVolume(1), nullptr);
    // The move carries the sphere to x = 1, so its surface is at 2 and the point at 4 is 2 away.
    // Both tests must step over the empty second slot to get there.
    Place(unite, crVector3(1, 0, 0));
    EXPECT_EQ(unite->Test(crPoint3(4, 0, 0)), 2.f);
    EXPECT_EQ(unite->Test(Box(crPoint3(.5f, -.5f, -.5f), crPoint3(1.5f, .5f, .5f))), kVolumeClear);

    const std::string bytes = RecordOf(fMgr, unite);
    // The absent creatable is index 0x8000, low byte first. The explicit length is needed because
    // the text starts with a zero byte, where a C string would end.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\x80", 2));
}

// Plane counts that the record cannot hold are refused before anything is
// allocated; the volume is left without planes.
TEST_F(VolumeTable, OversizedCountsAreRefused) {
    const uint16_t kinds[] = {voParallelIsectIDX, voConvexIsectIDX, voUnionIsectIDX};
    for (uint16_t kind : kinds) {
        crRAMStream s;
        s.WriteLE16(kind);
        // Claims 65535 entries, while the eleven floats that follow make only 44 bytes.
        s.WriteLE16(0xFFFF);
        for (int i = 0; i < 11; i++)
            s.WriteLEFloat(1.f);
        s.Rewind();
        crRef<voCreatable> cre(fMgr->ReadCreatable(&s), crStealRef);
        ASSERT_TRUE(cre) << kind;
        if (auto* par = voParallelIsect::ConvertNoRef(cre.Get())) {
            EXPECT_EQ(par->GetNumPlanes(), 0);
        } else if (auto* convex = voConvexIsect::ConvertNoRef(cre.Get())) {
            EXPECT_EQ(convex->GetNumPlanes(), 0);
        } else {
            auto* complex = voComplexIsect::ConvertNoRef(cre.Get());
            ASSERT_NE(complex, nullptr);
            EXPECT_EQ(complex->GetNumVolumes(), 0);
        }
    }
}

// Unions and intersections nested past the bound are refused as one record:
// no level keeps members, and the reader's stack stays small however deep
// the record goes. A record at the bound still reads whole.
TEST_F(VolumeTable, NestingIsBounded) {
    // Builds a chain of one-member volumes, a union outermost and the two kinds alternating, with
    // an empty union at the bottom. That makes levels + 1 volumes in all, which is why kMaxNesting
    // - 1 is the largest value that reads whole.
    const auto nested = [](int levels) {
        crRAMStream s;
        for (int i = 0; i < levels; i++) {
            s.WriteLE16(i % 2 ? voIntersectionIsectIDX : voUnionIsectIDX);
            s.WriteLE16(1);
        }
        s.WriteLE16(voUnionIsectIDX);
        s.WriteLE16(0);
        return BytesOf(s);
    };
    const struct {
        int levels;
        bool whole;
    } cases[] = {{voComplexIsect::kMaxNesting - 1, true},
                 {voComplexIsect::kMaxNesting, false},
                 {100000, false}};
    for (const auto& c : cases) {
        // The log may already hold lines from earlier cases, so each case counts from here. A
        // refused record adds one line, not one for each level.
        const size_t refusedBefore = test::RefusalLines().size();
        crRef<voCreatable> cre(ReadBack(fMgr, nested(c.levels)), crStealRef);
        auto* outer = voComplexIsect::ConvertNoRef(cre.Get());
        ASSERT_NE(outer, nullptr) << c.levels;
        int depth = 0;
        // Follows the single member down to the empty innermost union, so a whole record counts
        // exactly its levels. A refused one gives 0, since its outermost volume is already empty.
        for (voComplexIsect* v = outer; v && v->GetNumVolumes() == 1;
             v = voComplexIsect::ConvertNoRef(v->GetVolume(0)))
            depth++;
        EXPECT_EQ(depth, c.whole ? c.levels : 0) << c.levels;
        EXPECT_EQ(test::RefusalLines().size(), refusedBefore + (c.whole ? 0 : 1)) << c.levels;
    }
    // The bound is per record: the next one reads normally.
    crRef<voCreatable> again(ReadBack(fMgr, nested(3)), crStealRef);
    // A depth count left over from the refused records would empty this short chain too.
    EXPECT_EQ(voComplexIsect::ConvertNoRef(again.Get())->GetNumVolumes(), 1);
}

TEST(voVolumeIsectTest, ClassesAnswerForTheirBases) {
    voUnionIsect unite;
    EXPECT_EQ(unite.GetInterface(voComplexIsectIDX), &unite);
    EXPECT_EQ(unite.GetInterface(voVolumeIsectIDX), &unite);
    EXPECT_EQ(unite.GetInterface(voIntersectionIsectIDX), nullptr);
    voBoundsIsect bounds;
    // A record opens with its class index, so these numbers are part of the stored format;
    // changing one would make existing records read as another class or none.
    EXPECT_EQ(bounds.ClassIndex(), 917);
    EXPECT_EQ(bounds.GetInterface(voVolumeIsectIDX), &bounds);
    EXPECT_EQ(voSphereIsect::Index(), 758);
    EXPECT_EQ(voIntersectionIsect::Index(), 765);
}

// Angles outside [0, 2 pi) reach the sine table clamped to its ends, so the
// cone's set-up never reads past the table.
TEST(voConeIsectTest, AnglesOutsideTheTable) {
    // 6.2831855 is the float nearest to 2 pi and falls just outside the half-open range, next to
    // the table's upper end.
    for (float angle : {-1.f, 6.2831855f, 7.f, 100.f}) {
        voConeIsect cone;
        cone.SetAngle(angle);
        Place(&cone);
        (void)cone.Test(Box(crPoint3(-1, -1, -3), crPoint3(1, 1, -2)));
        (void)cone.Test(crPoint3(0, 0, -1));
        // The clamp applies to the table lookup alone, so the stored angle must come back as
        // given.
        EXPECT_EQ(cone.GetAngle(), angle);
    }
}

} // namespace
