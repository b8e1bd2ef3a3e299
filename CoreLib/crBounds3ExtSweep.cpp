// crBounds3Ext against motion: plane ranges and point tests of a box swept
// by a velocity, and the swept box, sphere, line and cone intersections.
#include "CoreLib/crBounds.h"

#include <algorithm>
#include <cmath>

namespace {

// A sweep [lo, hi] of start and start + motion.
inline void ISweep(float start, float motion, float& lo, float& hi) {
    // Keeps lo at or below hi for either sign of the motion: start 5 with motion -2 gives [3, 5].
    if (motion < 0.f) {
        lo = start + motion;
        hi = start;
    } else {
        lo = start;
        hi = start + motion;
    }
}

// Both comparisons are strict, so ranges that only touch, such as [0, 1] and [1, 2], count as
// meeting.
inline bool IRangesMiss(float lo0, float hi0, float lo1, float hi1) {
    return hi0 < lo1 || lo0 > hi1;
}

inline crVector3 IWorldAxis(int axis) {
    // One component is set below; the other two have to be zero from default construction for this
    // to be a unit axis.
    crVector3 v;
    v[axis] = 1.f;
    return v;
}

} // namespace

//// crBounds3Ext: ranges under motion ///////////////////////////////////////

void crBounds3Ext::TestPlane(const crVector3& n, const crVector3& vel, crPoint2& depth) const {
    // Projects one corner, sweeps it by the motion, then lets each edge stretch one end of the
    // range: a positive projection raises the top, a negative one lowers the bottom. A corner at
    // 2, motion -1 and edges 3 and -4 give [1, 2], then [1, 5], then [-3, 5].
    float start = n.InnerProduct((fExtFlags & kAxisAligned) ? fMins : fCorner);
    ISweep(start, n.InnerProduct(vel), depth.fX, depth.fY);
    for (int i = 0; i < 3; i++) {
        float d;
        if (fExtFlags & kAxisAligned) {
            d = (fMaxs[i] - fMins[i]) * n[i];
        } else {
            if (IIsFlat(i))
                continue;
            // The whole axis vector is projected, so fAxes[i] has to span the full edge of the
            // box. It is not a unit vector, which matters wherever depths along it are compared or
            // divided.
            d = n.InnerProduct(fAxes[i]);
        }
        if (d >= 0.f)
            depth.fY += d;
        else
            depth.fX += d;
    }
}

// Only the normal is used, so the range is in dot products with that normal, not in distances from
// the plane; the caller still has to set it against the plane's own offset.
void crBounds3Ext::TestPlane(const crPlane3* plane, const crVector3& vel, crPoint2& depth) const {
    TestPlane(plane->fN, vel, depth);
}

// Here vel moves the points while the box stays put. The result is 1 as soon as one axis shows the
// points wholly to one side; an axis that cannot tell does not end the search, because a later one
// may still separate them.
int32_t crBounds3Ext::TestPoints(int n, const crPoint3* points, const crVector3& vel) const {
    if (fExtFlags & kAxisAligned) {
        if (n < 1)
            return 1;
        int32_t result = -1;
        for (int i = 0; i < 3; i++) {
            // The slab widened backwards along the motion.
            float effMin = fMins[i];
            float effMax = fMaxs[i];
            // With motion 3 the slab [0, 10] becomes [-3, 10]: a point at -2 ends at 1, inside.
            // Widening once lets the loop test each point's start position alone.
            if (vel[i] < 0.f)
                effMax -= vel[i];
            else
                effMin -= vel[i];
            bool notAllAbove = false;
            bool notAllBelow = false;
            bool examinedAll = true;
            for (int j = 0; j < n; j++) {
                float v = points[j][i];
                if (v > effMin && v < effMax) {
                    examinedAll = false;
                    break;
                }
                if (v <= effMin && v < effMax)
                    notAllAbove = true;
                else if (v > effMin && v >= effMax)
                    notAllBelow = true;
                // Points on both sides of the slab rule this axis out as a separator, so the
                // remaining points need no look.
                if (notAllAbove && notAllBelow) {
                    examinedAll = j == n - 1;
                    break;
                }
            }
            if (examinedAll && notAllAbove != notAllBelow)
                return 1;
            float first = points[0][i];
            if (!(first > effMin && first < effMax) && n > 1)
                result = 0;
        }
        return result;
    }

    if (n < 1)
        return -1;
    // Has to run before the loop, which reads fDists as the box's range along each of its own
    // axes.
    IMakeDists();
    int32_t result = -1;
    for (int i = 0; i < 3; i++) {
        float lo = fDists[i].fX;
        float hi = fDists[i].fY;
        float motion = fAxes[i].InnerProduct(vel);
        // A point counts as in, low or high only if its start and end agree. Any mixture of in
        // with low or high makes the axis undecided.
        bool low = false, high = false, in = false, undecided = false;
        for (int j = 0; j < n && !undecided; j++) {
            float d0 = fAxes[i].InnerProduct(points[j]);
            float d1 = d0 + motion;
            bool in0 = lo <= d0 && d0 <= hi;
            bool in1 = lo <= d1 && d1 <= hi;
            if (in0 != in1) {
                undecided = true;
            } else if (in0) {
                if (low || high)
                    undecided = true;
                in = true;
            } else {
                if (in)
                    undecided = true;
                // Start and end are both outside here, but may be on opposite sides. With a slab
                // of [0, 10], a point going from -2 to 13 sets both flags, so a pass straight
                // through is not taken for a separation.
                if (d0 < lo || d1 < lo)
                    low = true;
                if (d0 > hi || d1 > hi)
                    high = true;
            }
        }
        if (!undecided) {
            // Exactly one flag means that each point starts and ends beyond the same face, so no
            // path can reach the slab.
            if (low != high)
                return 1;
            if (low && high)
                undecided = true;
        }
        if (undecided)
            result = 0;
    }
    return result;
}

//// crBounds3Ext: swept tests ////////////////////////////////////////////////

bool crBounds3Ext::ISectABB(const crBounds3Ext& other, const crVector3& myVel) const {
    // Compares the box that encloses the whole motion with the other box at rest. That enclosure
    // is larger than the path itself: a unit square moving by (5, 5) covers [0, 6] on both axes
    // and meets a square at [4, 5] by [0, 1] that it passes by. Touching counts as a hit.
    for (int i = 0; i < 3; i++) {
        float v = myVel[i];
        float hi = fMaxs[i] + (v > 0.f ? v : 0.f);
        float lo = fMins[i] + (v <= 0.f ? v : 0.f);
        if (other.fMins[i] > hi || lo > other.fMaxs[i])
            return false;
    }
    return true;
}

bool crBounds3Ext::ISectBB(const crBounds3Ext& other, const crVector3& myVel) const {
    if (fExtFlags & kAxisAligned) {
        if (other.fExtFlags & kAxisAligned)
            return ISectABB(other, myVel);
        // Moving this box by myVel past the other is the same as moving the other by -myVel past
        // this one. The swap puts the oriented box first, so the call does not come back here
        // again.
        return other.ISectBB(*this, -myVel);
    }
    IMakeDists();
    bool otherAligned = (other.fExtFlags & kAxisAligned) != 0;
    // The other box's fDists is read below only if it is oriented; an aligned one is compared
    // through fMins and fMaxs.
    if (!otherAligned && !(other.fExtFlags & kDistsSet))
        other.IMakeDists();
    for (int i = 0; i < 3; i++) {
        crPoint2 r;
        // On this box's own axes the resting range is already in fDists, so the motion is given to
        // the other box, reversed.
        other.TestPlane(fAxes[i], -myVel, r);
        if (IRangesMiss(r.fX, r.fY, fDists[i].fX, fDists[i].fY))
            return false;

        if (otherAligned) {
            // This box is oriented here, yet its fMins and fMaxs serve as its world extent, so
            // they have to be kept current for oriented boxes too.
            float v = myVel[i];
            float hi = fMaxs[i] + (v > 0.f ? v : 0.f);
            float lo = fMins[i] + (v <= 0.f ? v : 0.f);
            if (IRangesMiss(lo, hi, other.fMins[i], other.fMaxs[i]))
                return false;
        } else {
            TestPlane(other.fAxes[i], myVel, r);
            if (IRangesMiss(r.fX, r.fY, other.fDists[i].fX, other.fDists[i].fY))
                return false;
        }

        // The direction across both this axis and the motion.
        crVector3 c = fAxes[i] % myVel;
        // The motion has no component along c, so resting ranges are enough. With no motion c is
        // zero and cannot separate anything.
        crPoint2 mine;
        TestPlane(c, mine);
        other.TestPlane(c, r);
        if (IRangesMiss(mine.fX, mine.fY, r.fX, r.fY))
            return false;
    }
    // Nine directions have failed to separate the boxes. Directions across a pair of edges are not
    // among them, so true means that no gap was found on these nine.
    return true;
}

bool crBounds3Ext::ISectBB(const crBounds3Ext& other, const crVector3& myVel,
                           crHitInfoExt* hit) const {
    // Stands in for a null hit, so the code below can write its results without checking.
    crHitInfoExt scratch(nullptr, myVel);
    if (hit == nullptr)
        hit = &scratch;
    if (fExtFlags & kAxisAligned) {
        // The code below needs fAxes and fDists, so an aligned box is tested through an oriented
        // copy, leaving this box unchanged. The copy dies on return, which is why fBoxBnd is
        // pointed back at this box afterwards.
        crBounds3Ext oriented(*this);
        oriented.Unalign();
        bool result = oriented.ISectBB(other, myVel, hit);
        hit->fBoxBnd = this;
        return result;
    }

    IMakeDists();
    bool otherAligned = (other.fExtFlags & kAxisAligned) != 0;
    if (!otherAligned && !(other.fExtFlags & kDistsSet))
        other.IMakeDists();

    // Slots 0 to 2 belong to this box's axes and 3 to 5 to the other's. A depth of zero means that
    // the axis offers no push direction.
    float depths[6] = {};
    crVector3 normals[6];

    // This box's axes.
    for (int i = 0; i < 3; i++) {
        crPoint2 r;
        other.TestPlane(fAxes[i], -myVel, r);
        float h = r.fX, b = r.fY;
        float e = fDists[i].fX, g = fDists[i].fY;
        // Ranges that only touch count as a miss here, unlike in the overload without a hit
        // record.
        if (b - e <= 0.f || g - h <= 0.f)
            return false;
        // True when the ranges overlap partly, false when one lies strictly inside the other,
        // where neither end suggests a way out. With this box at [0, 10] and the other swept over
        // [8, 15], the depth is 2 and the normal is the negated axis, pushing this box back.
        if ((e < h) == (b > g)) {
            if (b - e < g - h) {
                depths[i] = b - e;
                normals[i] = fAxes[i];
            } else {
                depths[i] = g - h;
                normals[i] = -fAxes[i];
            }
            // If the ranges were apart before the motion, this is an axis on which the motion made
            // the contact. Cutting its depth to a hundredth makes its weight in the normal a
            // hundred times larger: depth 2 weighs 0.5, depth 0.02 weighs 50.
            crPoint2 rest;
            other.TestPlane(fAxes[i], rest);
            if (rest.fY - e <= 0.f || g - rest.fX <= 0.f)
                depths[i] *= 0.01f;
        }
    }

    // The other box's axes (world axes when it is axis-aligned).
    for (int i = 0; i < 3; i++) {
        // The roles are reversed in this loop: this box carries the motion in [u, B], and the
        // other stays at rest in [C, D]. The resting range of this box is kept as well, for the
        // same hundredth rule.
        crVector3 axis;
        float u, B, restLo, restHi, C, D;
        if (otherAligned) {
            axis = IWorldAxis(i);
            float v = myVel[i];
            restLo = fMins[i];
            restHi = fMaxs[i];
            B = restHi + (v > 0.f ? v : 0.f);
            u = restLo + (v <= 0.f ? v : 0.f);
            C = other.fMins[i];
            D = other.fMaxs[i];
        } else {
            axis = other.fAxes[i];
            crPoint2 r;
            TestPlane(axis, myVel, r);
            u = r.fX;
            B = r.fY;
            TestPlane(axis, r);
            restLo = r.fX;
            restHi = r.fY;
            C = other.fDists[i].fX;
            D = other.fDists[i].fY;
        }
        if (D - u <= 0.f || B - C <= 0.f)
            return false;
        if ((u < C) == (B < D)) {
            float& depth = depths[3 + i];
            // Normals still point the way this box has to move: with the other at [0, 10] and this
            // box at [8, 15], the depth is 2 along the positive axis.
            if (D - u < B - C) {
                depth = D - u;
                normals[3 + i] = axis;
            } else {
                depth = B - C;
                normals[3 + i] = -axis;
            }
            if (D - restLo <= 0.f || restHi - C <= 0.f)
                depth *= 0.01f;
        }
    }

    float sum = 0.f;
    for (float d : depths) {
        if (d > 0.f)
            sum += d;
    }
    crVector3 n;
    // No axis had a partial overlap, so there is nothing to blend. The normal then runs from the
    // other centre to this one, taken where the bounding spheres first meet, held within the
    // motion.
    if (sum <= 0.f) {
        float tClose, tImpact;
        IClosestISect(other, myVel, &tClose, &tImpact);
        float t = std::clamp(tImpact, 0.f, 1.f);
        n = (GetCenter() + myVel * t) - other.GetCenter();
    } else {
        // Shallower penetrations weigh more.
        for (int k = 0; k < 6; k++) {
            // Dividing also cancels the length of an oriented box's axis, since the depth was
            // scaled by it. An axis of length 4 with a true overlap of 0.5 has depth 2, and 4 / 2
            // equals 1 / 0.5.
            if (depths[k] > 0.f)
                n += normals[k] / depths[k];
        }
    }
    n.Normalize();

    // The blended normal matches none of the tested axes in general, so the depth is measured
    // afresh along it, now in world units because n has been normalized.
    crPoint2 otherRange, myRange;
    other.TestPlane(n, otherRange);
    TestPlane(n, myVel, myRange);
    hit->fDepth = otherRange.fY - myRange.fX;
    hit->fNormal = n;
    hit->fBoxBnd = this;
    hit->fOtherBoxBnd = &other;
    // The record is filled before this check, so its contents mean something only when the result
    // is true.
    return hit->fDepth >= 0.f;
}

bool crBounds3Ext::ISectBS(const crBounds3Ext& other, const crVector3& myVel) const {
    float r0 = GetRadius();
    float r1 = other.GetRadius();
    crPoint3 c0 = GetCenter();
    const crPoint3& c1 = other.GetCenter();
    float h = myVel.MagnitudeSquared();
    // Moves c0 to the point of the path nearest the other centre. A negative d means moving away,
    // so the start is nearest; d above 1 stops at the end of the motion. The guard also keeps a
    // zero motion out of the division.
    if (h > 0.f) {
        float d = (c1 - c0).InnerProduct(myVel) / h;
        if (d > 0.f)
            c0 += myVel * std::min(d, 1.f);
    }
    float r = r0 + r1;
    // Squared distances avoid a root. Spheres that exactly touch do not count as a hit.
    return r * r > (c0 - c1).MagnitudeSquared();
}

// Times are fractions of myVel and are not limited to 0..1. Returns -1 when the spheres already
// touch or overlap, 1 when the line of motion brings them into contact at some time, and 0 when it
// does not or there is hardly any motion.
int32_t crBounds3Ext::IClosestISect(const crBounds3Ext& other, const crVector3& myVel,
                                    float* tClose, float* tImpact) const {
    crVector3 d = other.GetCenter() - GetCenter();
    float r = GetRadius() + other.GetRadius();
    float e = d.MagnitudeSquared() - r * r;
    if (e <= 0.f) {
        *tClose = *tImpact = 0.f;
        return -1;
    }
    float len2 = myVel.MagnitudeSquared();
    if (len2 < 1e-5f) {
        *tClose = *tImpact = 0.f;
        return 0;
    }
    // Solves for the time at which the centres are r apart and takes the earlier root. Centres 10
    // apart, r = 2 and a head-on motion of 20 give h = 0.5, disc = 0.25 - 0.24 = 0.01 and an
    // impact at 0.4, with 8 units travelled.
    float h = d.InnerProduct(myVel) / len2;
    float disc = h * h - e / len2;
    if (disc >= 0.f) {
        *tClose = h;
        *tImpact = h - std::sqrt(disc);
        return 1;
    }
    *tClose = *tImpact = h;
    return 0;
}

bool crBounds3Ext::ISectBSBS(const crBounds3Ext& other, const crVector3& myVel,
                             crHitInfoExt* hit) const {
    float tClose, tImpact;
    // Only 0 is a miss; -1 goes on with both times at zero, so an overlap at the start is measured
    // where the spheres stand.
    if (IClosestISect(other, myVel, &tClose, &tImpact) == 0)
        return false;
    if (tImpact < 0.f || tImpact > 1.f)
        return false;
    // Impact may fall within the motion while the closest approach lies past its end; the clamp
    // measures the depth at the deepest point actually reached.
    tClose = std::clamp(tClose, 0.f, 1.f);
    crPoint3 p = GetCenter() + myVel * tClose;
    float depth = GetRadius() + other.GetRadius() - (p - other.GetCenter()).Magnitude();
    if (depth <= 0.f)
        return false;
    // The normal is taken at impact, not at closest approach: in a head-on hit the centres
    // coincide there and would give no direction.
    crVector3 n = (GetCenter() + myVel * tImpact) - other.GetCenter();
    n.Normalize();
    if (hit != nullptr) {
        hit->fDepth = depth;
        hit->fNormal = n;
        hit->fBoxBnd = this;
        hit->fOtherBoxBnd = &other;
    }
    return true;
}

// Tests this object's bounding sphere against the other's box, along the box's three axes and the
// line between the centres. The shallowest push found supplies the depth and normal.
bool crBounds3Ext::ISectBoxBS(const crBounds3Ext& other, const crVector3& myVel,
                              crHitInfoExt* hit) const {
    const crPoint3& c = GetCenter();
    float r = GetRadius();
    bool otherAligned = (other.fExtFlags & kAxisAligned) != 0;
    if (!otherAligned && !(other.fExtFlags & kDistsSet))
        other.IMakeDists();

    bool have = false;
    float best = 0.f; // squared depth of the winning candidate
    crVector3 bestDir;

    for (int i = 0; i < 3; i++) {
        if (otherAligned) {
            float ci = c[i], vi = myVel[i];
            float effMin = (vi <= 0.f ? ci + vi : ci) - r;
            float effMax = (vi > 0.f ? ci + vi : ci) + r;
            float lo = other.fMins[i], hi = other.fMaxs[i];
            if (lo > effMax || effMin > hi)
                return false;
            float depth;
            crVector3 dir;
            // Only a swept sphere that reaches past one end of the slab gives a candidate. Against
            // a slab of [0, 10], a sphere range of [8, 12] gives depth 2 along the positive axis.
            if (lo <= effMin && effMax >= hi) {
                depth = hi - effMin;
                dir = IWorldAxis(i);
            } else if (lo >= effMin && effMax <= hi) {
                depth = effMax - lo;
                dir = -IWorldAxis(i);
            } else {
                continue;
            }
            if (!have || depth * depth < best) {
                have = true;
                best = depth * depth;
                bestDir = dir;
            }
        } else {
            const crVector3& a = other.fAxes[i];
            float lo, hi;
            ISweep(a.InnerProduct(c), a.InnerProduct(myVel), lo, hi);
            // The axis is not unit length, so the radius is scaled to match: radius 2 along an
            // axis of length 3 covers 6 each way. Oriented axes can only reject; they add no
            // candidate for the normal.
            float widen = a.Magnitude() * r;
            if (IRangesMiss(lo - widen, hi + widen, other.fDists[i].fX, other.fDists[i].fY))
                return false;
        }
    }

    crVector3 u = c - other.GetCenter();
    // With no candidate yet and the centres together, some direction has to be chosen, or there
    // would be no normal to report.
    if (!have && u.MagnitudeSquared() < 1e-5f)
        u = crVector3(1.f, 0.f, 0.f);
    float u2 = u.MagnitudeSquared();
    float lo, hi;
    ISweep(u.InnerProduct(c), u.InnerProduct(myVel), lo, hi);
    float widen = std::sqrt(u2) * r;
    lo -= widen;
    hi += widen;
    crPoint2 otherRange;
    other.TestPlane(u, otherRange);
    if (IRangesMiss(lo, hi, otherRange.fX, otherRange.fY))
        return false;
    if (u2 > 0.f) {
        float depth = otherRange.fY - lo;
        // The depth is scaled by the length of u, so its square is divided by u2 to compare with
        // the others: length 5 and depth 10 give 100 / 25 = 4, a true depth of 2.
        float cand = depth * depth / u2;
        if (!have || cand < best) {
            have = true;
            best = cand;
            bestDir = u;
        }
    }

    // A candidate exists by now: either an axis gave one, or u was made long enough for the step
    // above to supply it.
    if (hit != nullptr) {
        hit->fDepth = std::sqrt(best);
        hit->fNormal = bestDir.Normalize();
        hit->fBoxBnd = this;
        hit->fOtherBoxBnd = &other;
    }
    return true;
}

// Handles this box against the other's sphere by swapping the roles and reversing the motion.
bool crBounds3Ext::ISectBSBox(const crBounds3Ext& other, const crVector3& myVel,
                              crHitInfoExt* hit) const {
    crHitInfoExt scratch(nullptr, myVel);
    if (hit == nullptr)
        hit = &scratch;
    hit->fDelPos = -myVel;
    bool result = other.ISectBoxBS(*this, -myVel, hit);
    if (result) {
        // The swapped call recorded the boxes the other way round, with a normal that pushes the
        // other object; both are turned back to this box's view. The motion is restored on a miss
        // as well.
        hit->fBoxBnd = this;
        hit->fOtherBoxBnd = &other;
        hit->fNormal = -hit->fNormal;
    }
    hit->fDelPos = myVel;
    return result;
}

bool crBounds3Ext::ISectBoxBS(const crBounds3Ext& other, const crVector3& myVel) const {
    const crPoint3& c = GetCenter();
    float r = GetRadius();
    bool otherAligned = (other.fExtFlags & kAxisAligned) != 0;
    if (!otherAligned && !(other.fExtFlags & kDistsSet))
        other.IMakeDists();
    for (int i = 0; i < 3; i++) {
        if (otherAligned) {
            float ci = c[i], vi = myVel[i];
            float effMin = (vi <= 0.f ? ci + vi : ci) - r;
            float effMax = (vi > 0.f ? ci + vi : ci) + r;
            if (other.fMins[i] > effMax || effMin > other.fMaxs[i])
                return false;
        } else {
            const crVector3& a = other.fAxes[i];
            float lo, hi;
            ISweep(a.InnerProduct(c), a.InnerProduct(myVel), lo, hi);
            float widen = a.Magnitude() * r;
            if (IRangesMiss(lo - widen, hi + widen, other.fDists[i].fX, other.fDists[i].fY))
                return false;
        }
    }
    // No substitute is needed for coinciding centres, as no normal is reported: a zero u collapses
    // both ranges to zero, which is not a miss.
    crVector3 u = c - other.GetCenter();
    float lo, hi;
    ISweep(u.InnerProduct(c), u.InnerProduct(myVel), lo, hi);
    float widen = u.Magnitude() * r;
    crPoint2 otherRange;
    other.TestPlane(u, otherRange);
    return !IRangesMiss(lo - widen, hi + widen, otherRange.fX, otherRange.fY);
}

bool crBounds3Ext::ISectLine(const crPoint3* from, const crPoint3* at) const {
    const crPoint3& c = GetCenter();
    float r = GetRadius();
    crPoint3 closest;
    ClosestPointToLine(c, *from, *at, closest);
    // The sphere rejects first, before any work on the axes; a line that just touches it is a
    // miss.
    if ((closest - c).MagnitudeSquared() >= r * r)
        return false;
    if (fExtFlags & kAxisAligned) {
        for (int i = 0; i < 3; i++) {
            // Rejects only when both ends lie beyond the same face; ends on different sides go on
            // to the next axis.
            if ((*from)[i] < fMins[i] && (*at)[i] < fMins[i])
                return false;
            if ((*from)[i] > fMaxs[i] && (*at)[i] > fMaxs[i])
                return false;
        }
        return true;
    }
    IMakeDists();
    for (int i = 0; i < 3; i++) {
        float a = fAxes[i].InnerProduct(*from);
        float b = fAxes[i].InnerProduct(*at);
        if (a < fDists[i].fX && b < fDists[i].fX)
            return false;
        if (a > fDists[i].fY && b > fDists[i].fY)
            return false;
    }
    return true;
}

bool crBounds3Ext::ISectCone(const crPoint3* from, const crPoint3* atIn, float radius) const {
    const crPoint3& c = GetCenter();
    float r = GetRadius();
    // A local copy, because the base point may be moved to the rim below and the caller's point
    // has to stay as it is.
    crPoint3 at = *atIn;
    crPoint3 p;
    ClosestPointToLine(c, *from, at, p);
    float m = (p - c).MagnitudeSquared();
    if (m - radius * radius >= r * r)
        return false;
    // The radius grows evenly from the apex: with base radius 4 and length 10, a point 5 from the
    // apex has radius 2.
    float length = (*from - at).Magnitude();
    // The cone's radius at p (a cone of no length has its base at the apex).
    float coneRadius = length > 0.f ? radius * (*from - p).Magnitude() / length : radius;
    if (m - r * r - coneRadius * coneRadius >= 0.f) {
        // Aim at the base rim point nearest the centre instead.
        crVector3 toCenter = (c - p).Normalize();
        at = at + toCenter * radius;
        ClosestPointToLine(c, *from, at, p);
        if ((p - c).MagnitudeSquared() >= r * r)
            return false;
    }
    if (fExtFlags & kAxisAligned) {
        for (int i = 0; i < 3; i++) {
            // The base reaches at most radius beyond its centre on any axis, so the cone is clear
            // of this face if the apex and that furthest reach are both outside it.
            if ((*from)[i] < fMins[i] && fMins[i] > at[i] + radius)
                return false;
            if ((*from)[i] > fMaxs[i] && at[i] - radius > fMaxs[i])
                return false;
        }
        return true;
    }
    IMakeDists();
    for (int i = 0; i < 3; i++) {
        const crVector3& a = fAxes[i];
        float a2 = a.MagnitudeSquared();
        crVector3 toward;
        if (a2 < 1e-5f)
            toward = -crVector3(at);
        else
            toward = a * (a.InnerProduct(at) / a2) - crVector3(at);
        toward.Normalize();
        crPoint3 base = at + toward * radius;
        float d0 = a.InnerProduct(*from);
        float d1 = a.InnerProduct(base);
        if (IRangesMiss(std::min(d0, d1), std::max(d0, d1), fDists[i].fX, fDists[i].fY))
            return false;
    }
    return true;
}

bool crBounds3Ext::ISectRayBS(const crPoint3& from, const crPoint3& to, crPoint3& at) const {
    float r = GetRadius();
    crVector3 l = from - GetCenter();
    crVector3 dir = to - from;
    float a = dir.MagnitudeSquared();
    // A segment of no length would divide by zero below.
    if (a == 0.f)
        return false;
    float b = 2.f * l.InnerProduct(dir);
    float c = l.MagnitudeSquared() - r * r;
    float disc = b * b - 4.f * a * c;
    if (disc < 0.f)
        return false;
    // Takes the root where the line enters the sphere. Starting 10 from the centre with radius 2
    // and ending at the centre gives a = 100, b = -200, disc = 1600 and t = 0.8. A segment that
    // starts inside has a negative entry time, so it reports no hit, and at is left unwritten.
    float t = (-b - std::sqrt(disc)) / (2.f * a);
    if (!(t > 0.f && t < 1.f))
        return false;
    at = from + dir * t;
    return true;
}
