/*
 * Checks crBounds3 and crBounds3Ext against values worked out by hand, from growing and
 * transforming a box to streaming it and sweeping it against others. Box builds an axis-aligned
 * box from two points; Unalign or Transform then gives the oriented form, and many tests put the
 * same question to both forms and expect one answer. The classes keep flags and derived values
 * such as distances and radius beside the extents, so the order of calls matters in places: a test
 * may need those values absent before a write, or present before a move.
 */
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Reset shrinks the box onto lo and Union stretches it to hi. Giving both points the same z yields
// a box flat along that axis, which the flat-box tests rely on.
crBounds3Ext Box(crPoint3 lo, crPoint3 hi) {
    crBounds3Ext b;
    b.Reset(&lo);
    b.Union(&hi);
    return b;
}

// The tolerance absorbs the rounding left by a rotation or a square root. Where the arithmetic is
// exact, the tests compare with EXPECT_EQ instead.
void ExpectPoint(const crScalarTriple& p, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(p.fX, x, tol);
    EXPECT_NEAR(p.fY, y, tol);
    EXPECT_NEAR(p.fZ, z, tol);
}

// False as soon as one coordinate is infinite or NaN, which is what dividing by a zero width would
// leave behind.
bool Finite(const crScalarTriple& p) {
    return std::isfinite(p.fX) && std::isfinite(p.fY) && std::isfinite(p.fZ);
}

// Axis index 2 is z. As the expected values show, a positive quarter turn takes (x, y, z) to (y,
// -x, z), so (2, 0, 0) lands on (0, -2, 0).
crMatrix44 RotateZ(float radians) {
    crMatrix44 m;
    m.SetRotate(2, radians);
    return m;
}

// Half of pi rounded to a float, so the matrix may hold tiny values where zeros belong, and
// rotated points are compared with a tolerance.
const float kQuarter = 1.5707964f;

} // namespace

TEST(crBoundsTest, NewBoundsAndFirstUnion) {
    crBounds3Ext b;
    EXPECT_EQ(b.GetType(), kBoundsUninitialized);
    // Even without extents, a new box counts as axis-aligned, with no other extended flag set.
    EXPECT_EQ(b.fExtFlags, uint32_t(crBounds3Ext::kAxisAligned));
    crPoint3 p(1, 2, 3);
    b.Union(&p);
    EXPECT_EQ(b.GetType(), kBoundsNormal);
    EXPECT_EQ(b.GetMins(), p);
    EXPECT_EQ(b.GetMaxs(), p);
    EXPECT_EQ(b.GetRadius(), 0.f);
    // Asked after GetCenter's sibling GetRadius has run, so this holds whether the union or the
    // radius query filled in the centre.
    EXPECT_TRUE(b.fBounds3Flags & crBounds3::kCenterValid);

    // Reset from no points leaves the box alone.
    crBounds3 plain;
    plain.Reset(&p);
    plain.Reset(0, nullptr);
    EXPECT_EQ(plain.GetMins(), p);
}

TEST(crBoundsTest, UnionOfTypes) {
    struct Case {
        const char* name;
        crBoundsType self;
        crBoundsType other;
        crBoundsType result;
        // Tells which box the surviving extents must come from. It is read for normal results,
        // since the other types are checked by type alone.
        bool takesOtherExtents;
    };
    // The row to remember is normal + full: the receiver stays normal and keeps its extents, so
    // the result is not the larger of the two. A full receiver stays full, while an empty or
    // uninitialised one takes over the other box.
    const Case cases[] = {
        {"normal + full", kBoundsNormal, kBoundsFull, kBoundsNormal, false},
        {"normal + empty", kBoundsNormal, kBoundsEmpty, kBoundsNormal, false},
        {"normal + uninitialised", kBoundsNormal, kBoundsUninitialized, kBoundsNormal, false},
        {"full + normal", kBoundsFull, kBoundsNormal, kBoundsFull, false},
        {"empty + normal", kBoundsEmpty, kBoundsNormal, kBoundsNormal, true},
        {"uninitialised + normal", kBoundsUninitialized, kBoundsNormal, kBoundsNormal, true},
        {"empty + full", kBoundsEmpty, kBoundsFull, kBoundsFull, false},
    };
    for (const Case& c : cases) {
        // The receiver has real extents before MakeFull or MakeEmpty changes its type. In the
        // empty + normal row a minimum of (0, 0, 0) would therefore show that stale extents had
        // leaked into the union.
        crBounds3Ext self = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
        if (c.self == kBoundsFull)
            self.MakeFull();
        else if (c.self == kBoundsEmpty)
            self.MakeEmpty();
        else if (c.self == kBoundsUninitialized)
            self = crBounds3Ext();
        // This box shares no coordinate with the 0 to 1 box, so a single corner is enough to tell
        // whose extents were kept.
        crBounds3Ext other = Box(crPoint3(5, 5, 5), crPoint3(6, 6, 6));
        if (c.other == kBoundsFull)
            other.MakeFull();
        else if (c.other == kBoundsEmpty)
            other.MakeEmpty();
        else if (c.other == kBoundsUninitialized)
            other = crBounds3Ext();

        self.Union(&other);
        EXPECT_EQ(self.GetType(), c.result) << c.name;
        if (c.result == kBoundsNormal) {
            if (c.takesOtherExtents)
                EXPECT_EQ(self.GetMins(), crPoint3(5, 5, 5)) << c.name;
            else
                EXPECT_EQ(self.GetMaxs(), crPoint3(1, 1, 1)) << c.name;
        }
    }

    crBounds3Ext a = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    // Each axis grows by itself: x takes its minimum from b (-1) and its maximum from a (1), while
    // y runs from a's 0 to b's 3.
    crBounds3Ext b = Box(crPoint3(-1, 2, 0.5f), crPoint3(0.5f, 3, 0.7f));
    a.Union(&b);
    EXPECT_EQ(a.GetMins(), crPoint3(-1, 0, 0));
    EXPECT_EQ(a.GetMaxs(), crPoint3(1, 3, 1));
    // The centre must follow the union: (-1 + 1) / 2 = 0 and (0 + 3) / 2 = 1.5. A centre kept from
    // before would be (0.5, 0.5, 0.5).
    ExpectPoint(a.GetCenter(), 0, 1.5f, 0.5f);

    // Union with a vector sweeps the box instead of adding a point. A positive part moves the
    // maximum (x: 1 + 2 = 3) and a negative one moves the minimum (y: 0 - 1 = -1); the opposite
    // sides stay.
    crVector3 sweep(2, -1, 0);
    a.Union(&sweep);
    EXPECT_EQ(a.GetMins(), crPoint3(-1, -1, 0));
    EXPECT_EQ(a.GetMaxs(), crPoint3(3, 3, 1));
}

TEST(crBoundsTest, TransformOrientsAndFlattens) {
    crBounds3Ext b = Box(crPoint3(0, 0, 0), crPoint3(2, 1, 0));
    crMatrix44 m = RotateZ(kQuarter);
    b.Transform(&m);
    EXPECT_FALSE(b.IsAxisAligned());
    // An exact comparison, so the aligned flag must be gone and neither the distance nor the
    // sphere flag may be set yet.
    EXPECT_EQ(b.fExtFlags, uint32_t(crBounds3Ext::kAxisTwoZero));
    // The box has no depth in z, yet its third axis comes out with length 1, so it still has a
    // direction that can serve as a plane normal. The flag is what tells that the real extent is
    // zero.
    EXPECT_NEAR(b.fAxes[2].Magnitude(), 1.f, 1e-6f);
    // A non-flat axis is a whole edge and keeps its length: here 2, not 1.
    ExpectPoint(b.fAxes[0], 0, -2, 0);
    // The enclosing box follows the rotated box.
    ExpectPoint(b.GetMins(), 0, -2, 0);
    ExpectPoint(b.GetMaxs(), 1, 0, 0);

    crPoint3 corners[8];
    b.GetCorners(corners);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(corners[k], corners[k + 4]) << k;
    EXPECT_EQ(corners[7], b.fCorner);

    // The plain box stays axis-aligned and encloses the rotated corners.
    crBounds3 plain;
    crPoint3 pts[2] = {crPoint3(0, 0, 0), crPoint3(2, 1, 1)};
    plain.Reset(2, pts);
    plain.Transform(&m);
    // The old y range 0 to 1 becomes the x range, and the old x range 0 to 2 becomes -2 to 0 in y.
    ExpectPoint(plain.GetMins(), 0, -2, 0);
    ExpectPoint(plain.GetMaxs(), 1, 0, 1);
}

TEST(crBoundsTest, CornersAndPlanes) {
    crBounds3Ext b = Box(crPoint3(0, 0, 0), crPoint3(1, 2, 3));
    crPoint3 corners[8];
    b.GetCorners(corners);
    // A clear bit in the index takes the maximum on that axis and a set bit the minimum. Index 0
    // is thus the maximum corner, index 1 lowers x alone, and index 7 is the minimum corner.
    EXPECT_EQ(corners[0], crPoint3(1, 2, 3));
    EXPECT_EQ(corners[1], crPoint3(0, 2, 3));
    EXPECT_EQ(corners[7], crPoint3(0, 0, 0));

    crPoint2 depth;
    // The depth holds the lowest and highest dot product of the box with the normal. For x - y
    // that is 0 - 2 = -2 and 1 - 0 = 1.
    b.TestPlane(crVector3(1, -1, 0), depth);
    EXPECT_EQ(depth.fX, -2.f);
    EXPECT_EQ(depth.fY, 1.f);
    // The extra vector is a movement. Its projection, -5, extends the low end to -7 and leaves the
    // high end alone, so the range covers the whole sweep.
    b.TestPlane(crVector3(1, -1, 0), crVector3(0, 5, 0), depth);
    EXPECT_EQ(depth.fX, -7.f);
    EXPECT_EQ(depth.fY, 1.f);

    // The oriented copy gives the same ranges.
    crBounds3Ext o = b;
    o.Unalign();
    o.TestPlane(crVector3(1, -1, 0), depth);
    EXPECT_EQ(depth.fX, -2.f);
    EXPECT_EQ(depth.fY, 1.f);
}

TEST(crBoundsTest, StreamRecords) {
    // An oriented box whose distances were never made writes zeros for them,
    // and reading ignores the stored distances and minimum/maximum.
    crBounds3Ext b = Box(crPoint3(0, 0, 0), crPoint3(2, 1, 1));
    crMatrix44 m = RotateZ(kQuarter);
    b.Transform(&m);
    // A precondition for the zero check further on: had Transform already made the distances, the
    // record would hold real values.
    ASSERT_FALSE(b.fExtFlags & crBounds3Ext::kDistsSet);
    crRAMStream s;
    b.Write(&s);
    // The record is 104 bytes: two 4-byte words, three 12-byte points, then from byte 44 three
    // axis entries of 20 bytes, each a vector followed by two 4-byte distances.
    ASSERT_EQ(s.GetEOF(), 4u + 4 + 12 + 12 + 12 + 3 * (12 + 8));
    const uint8_t* d = s.GetData();
    for (int i = 0; i < 3; i++) {
        // The distance pairs start at bytes 56, 76 and 96.
        const uint8_t* dists = d + 44 + i * 20 + 12;
        for (int j = 0; j < 8; j++)
            EXPECT_EQ(dists[j], 0) << i;
    }

    crRAMStream tampered;
    tampered.Write(s.GetEOF(), s.GetData());
    tampered.SetPosition(8); // the stored minimum
    tampered.WriteLEFloat(99.f);
    tampered.SetPosition(44 + 12); // the first distance pair
    tampered.WriteLEFloat(42.f);
    tampered.Rewind();
    crBounds3Ext back;
    back.Read(&tampered);
    // The extents must come from the stored oriented data, so the 99 written over the minimum has
    // to vanish.
    ExpectPoint(back.GetMins(), b.GetMins().fX, b.GetMins().fY, b.GetMins().fZ);
    // Called after the write, since doing it earlier would have put real distances in the record.
    // Both boxes derive theirs from the same corner and axes, so the next comparison can be exact,
    // and the 42 must not appear.
    b.IMakeDists();
    EXPECT_EQ(back.fDists[0].fX, b.fDists[0].fX);
    EXPECT_TRUE(back.fExtFlags & crBounds3Ext::kSphereSet);
    EXPECT_NEAR(back.fRadius, b.GetRadius(), 1e-6f);

    crBounds3 plain;
    crPoint3 pts[2] = {crPoint3(-1, -2, -3), crPoint3(1, 2, 3)};
    plain.Reset(2, pts);
    crRAMStream ps;
    plain.Write(&ps);
    // Two 12-byte points and 4 more bytes; the plain box stores no axes or distances.
    EXPECT_EQ(ps.GetEOF(), 28u);
    ps.Rewind();
    crBounds3 plainBack;
    plainBack.Read(&ps);
    EXPECT_EQ(plainBack.GetType(), kBoundsNormal);
    EXPECT_EQ(plainBack.GetMaxs(), crPoint3(1, 2, 3));
    // A freshly read box claims no valid centre, so nothing derived is taken over from the stream.
    EXPECT_EQ(plainBack.fBounds3Flags, 0u);
}

TEST(crBoundsTest, ClosestPointToLine) {
    struct Case {
        crPoint3 p;
        float t;
        crPoint3 out;
    };
    const crPoint3 start(0, 0, 0), end(2, 0, 0);
    // The result is the position along the line, which may fall outside 0 to 1, whereas the point
    // is held to the segment. For (4, 1, 0) it is 4 * 2 / 4 = 2, yet the point is the end (2, 0,
    // 0).
    const Case cases[] = {
        {crPoint3(1, 5, 0), 0.5f, crPoint3(1, 0, 0)},
        {crPoint3(4, 1, 0), 2.f, crPoint3(2, 0, 0)},
        {crPoint3(-2, 0, 3), -1.f, crPoint3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        crPoint3 out;
        EXPECT_FLOAT_EQ(crBounds3Ext::ClosestPointToLine(c.p, start, end, out), c.t);
        EXPECT_EQ(out, c.out);
    }
    crPoint3 out;
    // A segment this short counts as a point and gives 0 and its start. Plain division would give
    // 0.005 / 0.000001 = 5000.
    EXPECT_EQ(
        crBounds3Ext::ClosestPointToLine(crPoint3(5, 5, 5), start, crPoint3(0.001f, 0, 0), out),
        0.f);
    EXPECT_EQ(out, start);
}

TEST(crBoundsTest, TestBoundAndPoints) {
    crBounds3Ext a = Box(crPoint3(0, 0, 0), crPoint3(4, 4, 4));
    crBounds3Ext inside = Box(crPoint3(1, 1, 1), crPoint3(2, 2, 2));
    crBounds3Ext partly = Box(crPoint3(3, 3, 3), crPoint3(5, 5, 5));
    crBounds3Ext apart = Box(crPoint3(6, 0, 0), crPoint3(7, 1, 1));
    // The answer is 1 for contained, 0 for partly overlapping and -1 for apart. Touching faces
    // count as contained, so a box contains itself.
    EXPECT_EQ(a.TestBound(a), 1);
    EXPECT_EQ(a.TestBound(inside), 1);
    EXPECT_EQ(a.TestBound(partly), 0);
    EXPECT_EQ(a.TestBound(apart), -1);

    // The same answers from the oriented form.
    crBounds3Ext o = a;
    // Unalign changes the representation and not the shape, which is why the answers must match.
    o.Unalign();
    EXPECT_EQ(o.TestBound(o), 1);
    EXPECT_EQ(o.TestBound(inside), 1);
    EXPECT_EQ(o.TestBound(partly), 0);
    EXPECT_EQ(o.TestBound(apart), -1);

    crPoint3 in[2] = {crPoint3(1, 1, 1), crPoint3(2, 2, 2)};
    crPoint3 mixed[2] = {crPoint3(1, 1, 1), crPoint3(9, 2, 2)};
    crPoint3 out[2] = {crPoint3(-1, 1, 1), crPoint3(9, 2, 2)};
    for (const crBounds3Ext* b : {&a, &o}) {
        // The signs run opposite to TestBound: -1 when the points are inside, 1 when none is, 0
        // for a mix. The points in out lie beyond different faces and still give 1.
        EXPECT_EQ(b->TestPoints(2, in), -1);
        EXPECT_EQ(b->TestPoints(2, mixed), 0);
        EXPECT_EQ(b->TestPoints(2, out), 1);
        // With no points the answer is 1, as if outside. The moving overload answers -1 for none,
        // so callers cannot treat the two alike.
        EXPECT_EQ(b->TestPoints(0, in), 1);
    }

    // Moving points: all staying beyond one face, all inside, or straddling.
    crPoint3 beyond[2] = {crPoint3(10, 1, 1), crPoint3(11, 2, 2)};
    crVector3 still(0, 0, 0);
    crVector3 toward(-20, 0, 0);
    EXPECT_EQ(a.TestPoints(2, beyond, still), 1);
    EXPECT_EQ(o.TestPoints(2, beyond, still), 1);
    EXPECT_EQ(a.TestPoints(2, in, still), -1);
    EXPECT_EQ(o.TestPoints(2, in, still), -1);
    // A step of -20 carries x from 10 and 11 to -10 and -9, past the whole box, so the points no
    // longer stay beyond one face.
    EXPECT_EQ(o.TestPoints(2, beyond, toward), 0);
    EXPECT_EQ(o.TestPoints(0, beyond, still), -1);
}

TEST(crBoundsTest, ContainmentAndClosestPoint) {
    crBounds3Ext a = Box(crPoint3(0, 0, 0), crPoint3(4, 2, 2));
    crPoint3 inner, outer;
    EXPECT_TRUE(a.ClosestPoint(crPoint3(1, 1, 1), inner, outer));
    EXPECT_EQ(inner, crPoint3(1, 1, 1));
    // The outer point is the farthest corner, chosen axis by axis. Here y and z are exactly in the
    // middle, and the tie goes to the maximum.
    EXPECT_EQ(outer, crPoint3(4, 2, 2));
    EXPECT_FALSE(a.ClosestPoint(crPoint3(5, -1, 1.5f), inner, outer));
    // Clamping gives the inner point: x 5 becomes 4, y -1 becomes 0, and z stays 1.5. The outer
    // point takes the opposite side on each axis.
    EXPECT_EQ(inner, crPoint3(4, 0, 1.5f));
    EXPECT_EQ(outer, crPoint3(0, 2, 0));

    crMatrix44 m = RotateZ(kQuarter);
    crBounds3Ext o = a;
    o.Transform(&m);
    // The sample goes through the same matrix as the box, so in the box's own frame it is still
    // (1, 1, 1).
    crPoint3 p = m * crPoint3(1, 1, 1);
    EXPECT_TRUE(o.IsInside(&p));
    crPoint3 q = m * crPoint3(5, 1, 1);
    EXPECT_FALSE(o.IsInside(&q));
    EXPECT_TRUE(o.ClosestPoint(p, inner, outer));
    ExpectPoint(inner, p.fX, p.fY, p.fZ);

    // A box flat along one axis: its zero-width slab must not be divided by.
    crBounds3Ext flat = Box(crPoint3(0, 0, 0), crPoint3(2, 2, 0));
    flat.Transform(&m);
    // Makes sure the setup really reaches the flat case before the results are judged.
    ASSERT_TRUE(flat.fExtFlags & crBounds3Ext::kAxisTwoZero);
    struct Case {
        crPoint3 p;
        bool inside;
    };
    // The turn leaves z alone, so the samples at 3 and -3 lie above and below the face, while the
    // last lies in its plane but past an edge.
    const Case cases[] = {
        {m * crPoint3(1, 1, 0), true},
        {m * crPoint3(1, 1, 3), false},
        {m * crPoint3(1, 1, -3), false},
        {m * crPoint3(5, 1, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flat.ClosestPoint(c.p, inner, outer), c.inside);
        EXPECT_TRUE(Finite(inner));
        EXPECT_TRUE(Finite(outer));
        // Both answers lie on the flat face.
        EXPECT_NEAR(inner.fZ, 0.f, 1e-6f);
        EXPECT_NEAR(outer.fZ, 0.f, 1e-6f);
    }

    crBounds3Ext empty;
    empty.MakeEmpty();
    crBounds3Ext full;
    full.MakeFull();
    EXPECT_FALSE(empty.IsInside(&p));
    EXPECT_TRUE(full.IsInside(&p));
}

TEST(crBoundsTest, SphereTests) {
    crBounds3Ext a = Box(crPoint3(-1, -1, -1), crPoint3(1, 1, 1));
    crBounds3Ext overlap = Box(crPoint3(0, 0, 0), crPoint3(2, 2, 2));
    // Starting at 5 shows that both times are really written when the spheres already touch.
    float tClose = 5, tImpact = 5;
    // Both spheres have radius 1.732 and their centres are 1.732 apart, less than the sum of
    // 3.464. Overlap at the start gives -1 and zero times.
    EXPECT_EQ(a.IClosestISect(overlap, crVector3(1, 0, 0), &tClose, &tImpact), -1);
    EXPECT_EQ(tClose, 0.f);
    EXPECT_EQ(tImpact, 0.f);

    crHitInfoExt hit(nullptr, crVector3(1, 0, 0));
    ASSERT_TRUE(a.ISectBSBS(overlap, crVector3(1, 0, 0), &hit));
    float r = a.GetRadius();
    // Depth is the sum of the radii minus the distance between the centres: 3.464 - 1.732 = 1.732.
    EXPECT_NEAR(hit.fDepth, 2 * r - std::sqrt(3.f), 1e-5f);
    // The hit keeps pointers to the boxes, so they must outlive it.
    EXPECT_EQ(hit.fBoxBnd, &a);
    EXPECT_EQ(hit.fOtherBoxBnd, &overlap);

    // Spheres that meet during the step and ones that never do.
    crBounds3Ext far = Box(crPoint3(9, -1, -1), crPoint3(11, 1, 1));
    // The centres are 10 apart and the step is 10, so they coincide at time 1. The surfaces meet
    // once 10 - 3.464 = 6.536 is covered, at time 0.654.
    EXPECT_EQ(a.IClosestISect(far, crVector3(10, 0, 0), &tClose, &tImpact), 1);
    EXPECT_NEAR(tClose, 1.f, 1e-5f);
    EXPECT_NEAR(tImpact, (10 - 2 * r) / 10, 1e-5f);
    EXPECT_TRUE(a.ISectBS(far, crVector3(10, 0, 0)));
    EXPECT_FALSE(a.ISectBS(far, crVector3(0, 10, 0)));
    // With no movement there is no time to solve for, and the answer is 0 without a division by
    // the zero step.
    EXPECT_EQ(a.IClosestISect(far, crVector3(0, 0, 0), &tClose, &tImpact), 0);

    // A segment from inside the sphere reports no hit; one from outside does.
    crPoint3 at;
    EXPECT_FALSE(a.ISectRayBS(crPoint3(0, 0, 0), crPoint3(10, 0, 0), at));
    ASSERT_TRUE(a.ISectRayBS(crPoint3(-10, 0, 0), crPoint3(10, 0, 0), at));
    // The hit lies on the sphere at x = -1.732, not on the box face at -1.
    ExpectPoint(at, -r, 0, 0);
    EXPECT_FALSE(a.ISectRayBS(crPoint3(-10, 5, 0), crPoint3(10, 5, 0), at));
    EXPECT_FALSE(a.ISectRayBS(crPoint3(-10, 0, 0), crPoint3(-10, 0, 0), at));

    crPoint3 lineFrom(-5, 0.5f, 0), lineTo(5, 0.5f, 0);
    EXPECT_TRUE(a.ISectLine(&lineFrom, &lineTo));
    crPoint3 f(-5, 3, 0), t(5, 3, 0);
    EXPECT_FALSE(a.ISectLine(&f, &t));

    // The axis from apex to base passes through the box. The one to offBase climbs 30 over a run
    // of 20 and passes about 8.3 from the centre.
    crPoint3 apex(-10, 0, 0), base(10, 0, 0), offBase(10, 30, 0);
    EXPECT_TRUE(a.ISectCone(&apex, &base, 1.f));
    EXPECT_FALSE(a.ISectCone(&apex, &offBase, 0.1f));
    crBounds3Ext o = a;
    o.Unalign();
    EXPECT_TRUE(o.ISectCone(&apex, &base, 1.f));
    EXPECT_TRUE(o.ISectLine(&lineFrom, &lineTo));
    EXPECT_FALSE(o.ISectLine(&f, &t));
}

TEST(crBoundsTest, SweptBoxTests) {
    crBounds3Ext mover = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    crBounds3Ext wall = Box(crPoint3(3, -5, -5), crPoint3(4, 5, 5));
    struct Case {
        crVector3 vel;
        bool hits;
    };
    // The gap between mover and wall is 2, so 1.5 falls short and 2.5 reaches. A step of 10
    // carries the mover clean past the wall and must still hit, because the whole path counts.
    const Case cases[] = {
        {crVector3(0, 0, 0), false},
        {crVector3(1.5f, 0, 0), false},
        {crVector3(2.5f, 0, 0), true},
        {crVector3(10, 0, 0), true},
        {crVector3(-10, 0, 0), false},
        {crVector3(2.5f, 20, 0), true}, // the axis-aligned sweep is a box
    };
    crBounds3Ext orientedWall = wall;
    orientedWall.Unalign();
    for (const Case& c : cases) {
        EXPECT_EQ(mover.ISectABB(wall, c.vel), c.hits) << c.vel.fX;
        EXPECT_EQ(mover.ISectBB(wall, c.vel), c.hits) << c.vel.fX;
        // The diagonal row is left out for oriented boxes. Contact in x comes at 2 / 2.5 = 0.8 of
        // the step, when y is already 16 to 17 and past the wall's 5; the aligned test hits
        // because it fills in the whole swept box.
        if (c.vel.fY == 0.f) {
            EXPECT_EQ(mover.ISectBB(orientedWall, c.vel), c.hits) << c.vel.fX;
            crBounds3Ext orientedMover = mover;
            orientedMover.Unalign();
            EXPECT_EQ(orientedMover.ISectBB(wall, c.vel), c.hits) << c.vel.fX;
        }
    }

    crHitInfoExt hit(nullptr, crVector3(2.5f, 0, 0));
    ASSERT_TRUE(mover.ISectBB(wall, crVector3(2.5f, 0, 0), &hit));
    EXPECT_EQ(hit.fBoxBnd, &mover);
    EXPECT_EQ(hit.fOtherBoxBnd, &wall);
    EXPECT_TRUE(Finite(hit.fNormal));
    EXPECT_NEAR(hit.fNormal.Magnitude(), 1.f, 1e-5f);
    EXPECT_LT(hit.fNormal.fX, 0.f); // pushed back the way it came
    EXPECT_FALSE(mover.ISectBB(wall, crVector3(1.5f, 0, 0), &hit));

    // Sphere against box, and the box against the sphere.
    crBounds3Ext ball = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    crHitInfoExt sphereHit(nullptr, crVector3(2.8f, 0, 0));
    EXPECT_TRUE(ball.ISectBoxBS(wall, crVector3(2.8f, 0, 0)));
    // The ball is the sphere here, with radius 0.866. Were the wall the sphere, its radius of
    // about 7.09 would overlap at once and even a zero step would hit.
    EXPECT_FALSE(ball.ISectBoxBS(wall, crVector3(0, 0, 0)));
    ASSERT_TRUE(ball.ISectBoxBS(wall, crVector3(2.8f, 0, 0), &sphereHit));
    EXPECT_TRUE(Finite(sphereHit.fNormal));
    EXPECT_GE(sphereHit.fDepth, 0.f);
    EXPECT_FALSE(ball.ISectBoxBS(orientedWall, crVector3(0, 0, 0), &sphereHit));

    crHitInfoExt boxHit(nullptr, crVector3(-2.8f, 0, 0));
    // The roles are swapped: the wall's box moves towards the ball's sphere, so the step is
    // negated. The box called on is still recorded first.
    ASSERT_TRUE(wall.ISectBSBox(ball, crVector3(-2.8f, 0, 0), &boxHit));
    EXPECT_EQ(boxHit.fBoxBnd, &wall);
    EXPECT_EQ(boxHit.fOtherBoxBnd, &ball);
    EXPECT_EQ(boxHit.fDelPos, crVector3(-2.8f, 0, 0));
}

TEST(crBoundsTest, SpheresAndOrientedSweeps) {
    crBounds3Ext a = Box(crPoint3(0, 0, 0), crPoint3(2, 4, 6));
    EXPECT_NEAR(a.GetRadius(), std::sqrt(1.f + 4 + 9), 1e-5f);
    a.InscribeSphere();
    // The half sizes are 1, 2 and 3, and the inscribed sphere takes the smallest.
    EXPECT_EQ(a.GetRadius(), 1.f);

    crBounds3 plain;
    crPoint3 pts[2] = {crPoint3(0, 0, 0), crPoint3(6, 2, 2)};
    plain.Reset(2, pts);
    plain.InscribeSphere();
    // On the plain box the extents themselves shrink: the centre (3, 1, 1) stays and the smallest
    // half size, 1, applies to every axis.
    ExpectPoint(plain.GetMins(), 2, 0, 0);
    ExpectPoint(plain.GetMaxs(), 4, 2, 2);

    crBounds3Ext sym = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    crPoint3 c(0, 0, 0);
    sym.MakeSymmetric(&c);
    // This value is 1.41421 and not the full root of two. The comparison allows about 5e-7, while
    // the root differs by some 3.6e-6, so a more precise constant would fail.
    EXPECT_FLOAT_EQ(sym.GetMaxs().fX, 1.41421f);
    EXPECT_FLOAT_EQ(sym.GetMins().fZ, -1.41421f);

    // Sweeping an oriented box stretches it and keeps its enclosing box.
    crBounds3Ext o = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    o.Unalign();
    crVector3 v(2, -1, 0);
    // Axis 0 grows by 2 and axis 1 by 1. As the y part is negative, the corner moves down by 1
    // too, which keeps the upper y face in place.
    o.Union(&v);
    ExpectPoint(o.fAxes[0], 3, 0, 0);
    ExpectPoint(o.fAxes[1], 0, 2, 0);
    ExpectPoint(o.fCorner, 0, -1, 0);
    ExpectPoint(o.GetMins(), 0, -1, 0);
    ExpectPoint(o.GetMaxs(), 3, 1, 1);

    crBounds3Ext t = Box(crPoint3(0, 0, 0), crPoint3(1, 1, 1));
    t.Unalign();
    // The distances are made before the move on purpose. If they stayed as they were, x would
    // still run from 0 to 1 and the point at 5.5 would be refused.
    t.IMakeDists();
    t.Translate(crVector3(5, 0, 0));
    crPoint3 moved(5.5f, 0.5f, 0.5f);
    EXPECT_TRUE(t.IsInside(&moved));
    ExpectPoint(t.GetMins(), 5, 0, 0);
}
