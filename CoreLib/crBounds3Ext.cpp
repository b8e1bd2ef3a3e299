// crBounds3Ext: setting, growing, caches, queries and the stream record of
// the box that can also be oriented. The tests of a moving box are in
// crBounds3ExtSweep.cpp.
#include "CoreLib/crBounds.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <cmath>

//// crBounds3Ext: setting and growing ///////////////////////////////////////

void crBounds3Ext::Reset(const crBounds3* b) {
    // Dropping all other flags also discards the cached radius and distances, which belonged to
    // the old extents.
    fExtFlags = kAxisAligned;
    crBounds3::Reset(b);
}

void crBounds3Ext::Reset(const crPoint3* p) {
    fExtFlags = kAxisAligned;
    crBounds3::Reset(p);
    // This must follow the flag reset above. A single point has a known radius, so IMakeSphere
    // need not run for it.
    fExtFlags |= kSphereSet;
    fRadius = 0.f;
}

void crBounds3Ext::Reset(int n, const crPoint3* p) {
    fExtFlags = kAxisAligned;
    crBounds3::Reset(n, p);
}

void crBounds3Ext::Reset(const crBounds3Ext* b) {
    crBounds3::Reset(static_cast<const crBounds3*>(b));
    // The flags are copied whole, so each cache they declare valid must be copied with them. The
    // tests below skip members that the flags say hold nothing useful.
    fExtFlags = b->fExtFlags;
    if (!(b->fExtFlags & kAxisAligned)) {
        fCorner = b->fCorner;
        for (int i = 0; i < 3; i++)
            fAxes[i] = b->fAxes[i];
    }
    if (b->fExtFlags & kDistsSet) {
        for (int i = 0; i < 3; i++)
            fDists[i] = b->fDists[i];
    }
    if (b->fExtFlags & kSphereSet)
        fRadius = b->fRadius;
}

void crBounds3Ext::Union(const crPoint3* p) {
    // The oriented frame is given up before growing: the box goes on from fMins..fMaxs, which
    // encloses the oriented shape, so the result may be looser than the shape was.
    fExtFlags = kAxisAligned;
    crBounds3::Union(p);
}

void crBounds3Ext::Union(const crBounds3* b) {
    fExtFlags = kAxisAligned;
    crBounds3::Union(b);
}

void crBounds3Ext::Union(const crVector3* v) {
    if (fExtFlags & kAxisAligned) {
        crBounds3::Union(v);
        return;
    }
    for (int i = 0; i < 3; i++) {
        float len2 = fAxes[i].MagnitudeSquared();
        if (len2 == 0.f)
            continue;
        // f is the part of v along this axis, as a fraction of the axis's length. An axis (2, 0,
        // 0) swept by (1, 0, 0) gives f = 0.5 and grows to length 3.
        float f = fAxes[i].InnerProduct(*v) / len2;
        if (f > 0.f) {
            fAxes[i] *= 1.f + f;
            fExtFlags &= ~IFlatFlag(i);
        } else if (f < 0.f) {
            // A sweep against the axis moves the corner back and lengthens the axis by the same
            // amount, so the far end stays put. For the axis (2, 0, 0) and v = (-1, 0, 0), f is
            // -0.5, the corner moves by -1 and the axis becomes 3 long. The corner must move
            // first, while the axis still has its old length.
            fCorner += fAxes[i] * f;
            fAxes[i] *= 1.f - f;
            fExtFlags &= ~IFlatFlag(i);
        }
    }
    // Keep the enclosing box in step with the swept corner and axes.
    IMakeMinsMaxs();
    fExtFlags &= ~uint32_t(kSphereSet | kDistsSet);
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3Ext::MakeSymmetric(const crPoint3* p) {
    fExtFlags = kAxisAligned;
    crBounds3::MakeSymmetric(p);
}

void crBounds3Ext::InscribeSphere() {
    // Unlike the base version this leaves the extents alone and records the sphere as a flag and a
    // radius. Both flags must be set before IMakeSphere, which picks its formula from them: a box
    // of 4 by 6 by 8 gets radius 2.
    fBounds3Flags |= kIsSphere;
    fExtFlags = kAxisAligned;
    IMakeSphere();
}

uint32_t crBounds3Ext::IAxesFromMinsMaxs(const crMatrix44* m) {
    // Named scalars throughout, each axis written out: the component
    // accessor picks its member with a branch, and a loop over a local array
    // keeps the array in memory; either costs more than the arithmetic in
    // the transforms of every box.
    uint32_t flat = 0;
    auto edge = [&flat](float extent, int axis) {
        // A zero edge would leave no direction to project on, so it is stored with length 1 and
        // marked flat. Whoever adds up extents must check the flag, or the box would gain a unit
        // of thickness.
        if (extent < 1e-5f) {
            flat |= IFlatFlag(axis);
            return 1.f;
        }
        return extent;
    };
    const float e0 = edge(fMaxs.fX - fMins.fX, 0);
    const float e1 = edge(fMaxs.fY - fMins.fY, 1);
    const float e2 = edge(fMaxs.fZ - fMins.fZ, 2);
    // An edge runs along one axis, so through the matrix it is that axis's
    // column scaled by its length: three products, not a full transform.
    if (m && !(m->fFlags & crMatrix44::kIsIdent)) {
        fCorner = *m * fMins;
        fAxes[0] = crVector3(m->fMap[0][0] * e0, m->fMap[1][0] * e0, m->fMap[2][0] * e0);
        fAxes[1] = crVector3(m->fMap[0][1] * e1, m->fMap[1][1] * e1, m->fMap[2][1] * e1);
        fAxes[2] = crVector3(m->fMap[0][2] * e2, m->fMap[1][2] * e2, m->fMap[2][2] * e2);
    } else {
        fCorner = fMins;
        fAxes[0] = crVector3(e0, 0.f, 0.f);
        fAxes[1] = crVector3(0.f, e1, 0.f);
        fAxes[2] = crVector3(0.f, 0.f, e2);
    }
    return flat;
}

void crBounds3Ext::Transform(const crMatrix44* m) {
    if (fType != kBoundsNormal)
        return;
    if (fExtFlags & kAxisAligned) {
        // The result holds nothing but flat flags, so assigning it marks the box as oriented and
        // drops the radius and distances together. It must be stored before IMakeMinsMaxs, which
        // reads the flat flags from fExtFlags.
        fExtFlags = IAxesFromMinsMaxs(m);
    } else {
        fCorner = *m * fCorner;
        for (int i = 0; i < 3; i++)
            fAxes[i] = *m * fAxes[i];
        // An axis that was flat stays flat under the matrix, but lengths and projections may
        // change, so both caches go.
        fExtFlags &= kAxisFlatMask;
    }
    IMakeMinsMaxs();
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3Ext::Unalign() {
    // fMins, fMaxs and the centre remain correct because nothing moves. Call this on an aligned
    // box only: on an oriented one it would replace the frame with that of the enclosing box.
    fExtFlags = IAxesFromMinsMaxs(nullptr);
}

void crBounds3Ext::Translate(const crVector3& v) {
    if (fType != kBoundsNormal)
        return;
    fMins += v;
    fMaxs += v;
    // A move shifts the centre by v and leaves the radius as it is, so neither cache has to be
    // rebuilt.
    if (fBounds3Flags & kCenterValid)
        fCenter += v;
    if (!(fExtFlags & kAxisAligned)) {
        fCorner += v;
        for (int i = 0; i < 3; i++) {
            // The distances are projections on the unnormalized axis, so they shift by the axis's
            // product with v. For the axis (2, 0, 0) and v = (3, 0, 0), a range of 0..4 becomes
            // 6..10.
            float d = fAxes[i].InnerProduct(v);
            fDists[i].fX += d;
            fDists[i].fY += d;
        }
    }
}

//// crBounds3Ext: caches /////////////////////////////////////////////////////

void crBounds3Ext::IMakeMinsMaxs() {
    // Each axis adds to the minimum or the maximum, in axis order. Named
    // scalars and the axes written out, for the reasons IAxesFromMinsMaxs
    // gives.
    float lx = fCorner.fX, ly = fCorner.fY, lz = fCorner.fZ;
    float hx = lx, hy = ly, hz = lz;
    auto add = [](float a, float& lo, float& hi) {
        if (a < 0.f)
            lo += a;
        else
            hi += a;
    };
    auto axis = [&](const crVector3& a) {
        add(a.fX, lx, hx);
        add(a.fY, ly, hy);
        add(a.fZ, lz, hz);
    };
    if (!IIsFlat(0))
        axis(fAxes[0]);
    if (!IIsFlat(1))
        axis(fAxes[1]);
    if (!IIsFlat(2))
        axis(fAxes[2]);
    fMins = crPoint3(lx, ly, lz);
    fMaxs = crPoint3(hx, hy, hz);
}

void crBounds3Ext::IMakeDists() const {
    for (int i = 0; i < 3; i++) {
        // The range is scaled by the axis's length, so it compares only with products of the same
        // axis. A corner at x = 1 with the axis (2, 0, 0) gives 2..6, which stands for x from 1 to
        // 3. One pair per axis describes the box only while the axes are perpendicular.
        float lo = fCorner.InnerProduct(fAxes[i]);
        float hi = IIsFlat(i) ? lo : lo + fAxes[i].MagnitudeSquared();
        if (lo > hi)
            std::swap(lo, hi);
        fDists[i] = crPoint2(lo, hi);
    }
    fExtFlags |= kDistsSet;
}

void crBounds3Ext::IMakeSphere() const {
    // The midpoint of fMins..fMaxs is also the centre of an oriented box, since its enclosing box
    // is symmetric about the same point.
    const crPoint3& center = GetCenter();
    fExtFlags |= kSphereSet;
    if (fExtFlags & kAxisAligned) {
        if (fBounds3Flags & kIsSphere) {
            float e = fMaxs.fX - fMins.fX;
            e = std::min(e, fMaxs.fY - fMins.fY);
            e = std::min(e, fMaxs.fZ - fMins.fZ);
            fRadius = e * 0.5f;
        } else {
            // The centre is equally far from all eight corners, so half the diagonal reaches each
            // of them.
            fRadius = (fMaxs - center).Magnitude();
        }
    } else if (fBounds3Flags & kIsSphere) {
        // An oriented stand-in for a sphere: the longer of its first and
        // third edges, which is what the sphere tests need of it.
        fRadius = std::max(fAxes[0].Magnitude(), fAxes[2].Magnitude());
    } else {
        crVector3 sum;
        for (int i = 0; i < 3; i++) {
            if (!IIsFlat(i))
                sum += fAxes[i];
        }
        // The sum of the edges is a diagonal, and with perpendicular edges all diagonals are
        // equally long. Edges of 2, 3 and 6 give a diagonal of 7 and a radius of 3.5.
        fRadius = sum.Magnitude() * 0.5f;
    }
}

float crBounds3Ext::GetRadius() const {
    if (!(fExtFlags & kSphereSet))
        IMakeSphere();
    return fRadius;
}

//// crBounds3Ext: queries ////////////////////////////////////////////////////

bool crBounds3Ext::IsInside(const crPoint3* p) const {
    if (fExtFlags & kAxisAligned)
        return crBounds3::IsInside(p);
    if (fType == kBoundsEmpty)
        return false;
    if (fType == kBoundsFull)
        return true;
    IMakeDists();
    for (int i = 0; i < 3; i++) {
        // The point is projected on the same unnormalized axis as fDists, so no division is
        // needed. On a flat axis both limits are equal, and only a point with exactly that
        // projection passes.
        float d = fAxes[i].InnerProduct(*p);
        if (!(fDists[i].fX <= d && d <= fDists[i].fY))
            return false;
    }
    return true;
}

void crBounds3Ext::GetCorners(crPoint3* corners) const {
    if (fExtFlags & kAxisAligned) {
        crBounds3::GetCorners(corners);
        return;
    }
    for (int k = 0; k < 8; k++) {
        crPoint3 c = fCorner;
        for (int i = 0; i < 3; i++) {
            // A clear bit adds the axis, matching the corner order of the base class: k = 7 is
            // fCorner and k = 0 the opposite corner. A flat axis yields coinciding corners, but
            // eight are still written.
            if (!(k & (1 << i)) && !IIsFlat(i))
                c += fAxes[i];
        }
        corners[k] = c;
    }
}

void crBounds3Ext::GetAxes(crVector3* a0, crVector3* a1, crVector3* a2) const {
    if (fExtFlags & kAxisAligned) {
        *a0 = crVector3(fMaxs.fX - fMins.fX, 0.f, 0.f);
        *a1 = crVector3(0.f, fMaxs.fY - fMins.fY, 0.f);
        *a2 = crVector3(0.f, 0.f, fMaxs.fZ - fMins.fZ);
    } else {
        *a0 = fAxes[0];
        *a1 = fAxes[1];
        *a2 = fAxes[2];
    }
}

crPoint3* crBounds3Ext::GetCorner(crPoint3* out) const {
    *out = (fExtFlags & kAxisAligned) ? fMins : fCorner;
    return out;
}

void crBounds3Ext::TestPlane(const crVector3& n, crPoint2& depth) const {
    if (fExtFlags & kAxisAligned) {
        crBounds3::TestPlane(n, depth);
        return;
    }
    float lo = n.InnerProduct(fCorner), hi = lo;
    auto add = [&](const crVector3& a) {
        const float d = n.InnerProduct(a);
        if (d >= 0.f)
            hi += d;
        else
            lo += d;
    };
    if (!IIsFlat(0))
        add(fAxes[0]);
    if (!IIsFlat(1))
        add(fAxes[1]);
    if (!IIsFlat(2))
        add(fAxes[2]);
    depth.fX = lo;
    depth.fY = hi;
}

bool crBounds3Ext::ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const {
    if (fExtFlags & kAxisAligned)
        return crBounds3::ClosestPoint(p, inner, outer);
    IMakeDists();
    bool inside = true;
    // Both points start at the corner, where each axis has its low end, and the loop adds the axis
    // wherever the high end is wanted.
    inner = outer = fCorner;
    for (int i = 0; i < 3; i++) {
        float g = fAxes[i].InnerProduct(p);
        float lo = fDists[i].fX;
        float hi = fDists[i].fY;
        // A flat axis has no extent: nothing to add along it, and its slab
        // has zero width, which must not be divided by.
        if (IIsFlat(i) || !(hi > lo)) {
            if (g != lo)
                inside = false;
            continue;
        }
        if (g < lo) {
            outer += fAxes[i];
            inside = false;
        } else if (g > hi) {
            inner += fAxes[i];
            inside = false;
        } else {
            // t is the position between the two faces, from 0 to 1. With a range of 2..6 and g =
            // 3, t is 0.25: inner goes a quarter of the way along the axis and outer takes the far
            // end.
            float t = (g - lo) / (hi - lo);
            inner += fAxes[i] * t;
            if (t <= 0.5f)
                outer += fAxes[i];
        }
    }
    return inside;
}

int32_t crBounds3Ext::TestBound(const crBounds3& other) const {
    if (fExtFlags & kAxisAligned)
        return crBounds3::TestBound(other);
    IMakeDists();
    crPoint2 range[3];
    for (int i = 0; i < 3; i++) {
        // This call is virtual, so an oriented other is projected from its own corner and axes and
        // not from its looser enclosing box. Both ranges use the same axis and share its scale.
        other.TestPlane(fAxes[i], range[i]);
        if (fDists[i].fX > range[i].fY || fDists[i].fY < range[i].fX)
            return -1;
    }
    for (int i = 0; i < 3; i++) {
        // The box is where its three slabs meet, so other lies inside exactly when its range fits
        // within each of them.
        if (!(fDists[i].fX <= range[i].fX && range[i].fY <= fDists[i].fY))
            return 0;
    }
    return 1;
}

int32_t crBounds3Ext::TestBound(const crBounds3Ext& other) const {
    // The cast selects the overload for the base class. Without it the call would resolve to this
    // same method and recurse without end.
    return TestBound(static_cast<const crBounds3&>(other));
}

int32_t crBounds3Ext::TestPoints(int n, const crPoint3* points) const {
    if (n < 1)
        return 1;
    bool someIn = false;
    bool someOut = false;
    for (int i = 0; i < n; i++) {
        if (IsInside(&points[i]))
            someIn = true;
        else
            someOut = true;
        // Once both kinds have been seen the answer cannot change, so the remaining points are
        // skipped.
        if (someIn && someOut)
            return 0;
    }
    // Note the sign: -1 means inside here, while TestBound reports inside as 1.
    return someIn ? -1 : 1;
}

float crBounds3Ext::ClosestPointToLine(const crPoint3& p, const crPoint3& start,
                                       const crPoint3& end, crPoint3& out) {
    crVector3 d = end - start;
    float len2 = d.MagnitudeSquared();
    // The limit applies to the squared length, and it keeps the division below away from zero.
    if (len2 < 1e-5f) {
        out = start;
        return 0.f;
    }
    float t = (p - start).InnerProduct(d) / len2;
    if (t >= 1.f)
        out = end;
    else if (t <= 0.f)
        out = start;
    else
        out = start + d * t;
    // t is not clamped, so a caller can tell an end point from a point past it: on a segment from
    // 0 to 10, p at 15 gives out = 10 and t = 1.5.
    return t;
}

//// crBounds3Ext: stream record //////////////////////////////////////////////

void crBounds3Ext::Read(crStream* stream) {
    // The flags come first because kAxisAligned decides whether a corner and axes follow in the
    // record.
    fExtFlags = stream->ReadLE32();
    fType = static_cast<crBoundsType>(stream->ReadLE32());
    fMins.Read(stream);
    fMaxs.Read(stream);
    if (!(fExtFlags & kAxisAligned)) {
        fCorner.Read(stream);
        for (int i = 0; i < 3; i++) {
            fAxes[i].Read(stream);
            // The stored distances are rebuilt below.
            fDists[i].fX = stream->ReadLEFloat();
            fDists[i].fY = stream->ReadLEFloat();
        }
    }
    // This must come before IMakeSphere, whose GetCenter call would otherwise use a centre left
    // from before the read.
    fBounds3Flags = 0;
    if (!(fExtFlags & kAxisAligned)) {
        // The extents of an oriented box are derived again from its corner and axes, replacing the
        // pair read above. That pair must still be read to keep the stream in step.
        IMakeMinsMaxs();
        IMakeDists();
    }
    IMakeSphere();
}

void crBounds3Ext::Write(crStream* stream) const {
    stream->WriteLE32(fExtFlags);
    stream->WriteLE32(static_cast<uint32_t>(fType));
    fMins.Write(stream);
    fMaxs.Write(stream);
    if (!(fExtFlags & kAxisAligned)) {
        fCorner.Write(stream);
        bool dists = (fExtFlags & kDistsSet) != 0;
        for (int i = 0; i < 3; i++) {
            fAxes[i].Write(stream);
            // Distances that are not up to date are written as zeros, so the record keeps its
            // length. Read rebuilds them in either case.
            stream->WriteLEFloat(dists ? fDists[i].fX : 0.f);
            stream->WriteLEFloat(dists ? fDists[i].fY : 0.f);
        }
    }
}
