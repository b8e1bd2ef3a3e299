/*
 * Keeps bounding volumes and answers containment, projection and swept collision questions about
 * them. crBounds3 is an axis-aligned box between fMins and fMaxs; crBounds3Ext adds an oriented
 * form, a corner plus three edge vectors, in use when kAxisAligned is absent from fExtFlags. In
 * the oriented form fMins and fMaxs still hold the enclosing aligned box, so the inherited code
 * can work on it. Centre, radius and slab distances are caches filled by const methods and guarded
 * by flag bits. The box tests project both volumes on an axis, stretch one range by the motion,
 * and report a miss once two ranges are apart.
 */
#include "CoreLib/crBounds.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <cmath>

namespace {

// A sweep [lo, hi] of start and start + motion.
inline void ISweep(float start, float motion, float& lo, float& hi) {
    // Ordering by the sign of the motion keeps lo <= hi, which the range tests depend on: start 5
    // with motion -2 gives 3 to 5.
    if (motion < 0.f) {
        lo = start + motion;
        hi = start;
    } else {
        lo = start;
        hi = start + motion;
    }
}

// Strict comparisons: ranges that only touch, such as 0 to 1 and 1 to 2, count as meeting.
inline bool IRangesMiss(float lo0, float hi0, float lo1, float hi1) {
    return hi0 < lo1 || lo0 > hi1;
}

// Sets one component only, so it relies on a default-constructed crVector3 being zero.
inline crVector3 IWorldAxis(int axis) {
    crVector3 v;
    v[axis] = 1.f;
    return v;
}

} // namespace

//// crBounds3 ////////////////////////////////////////////////////////////////

void crBounds3::ICalcCenter() const {
    // Runs on a const object: the centre is a cache, so a query may write to the bounds.
    fCenter = (fMins + fMaxs) * 0.5f;
    fBounds3Flags |= kCenterValid;
}

void crBounds3::Reset(const crBounds3* b) {
    // An empty or full source hands over its type alone. The old extents stay behind but mean
    // nothing until the type is normal again.
    if (b->fType != kBoundsNormal) {
        fType = b->fType;
        return;
    }
    fType = kBoundsNormal;
    fMins = b->fMins;
    fMaxs = b->fMaxs;
    // A centre is copied only when the source has a current one; otherwise the flag is dropped, so
    // that this object's previous centre is not taken for the new box's.
    if (b->fBounds3Flags & kCenterValid) {
        fCenter = b->fCenter;
        fBounds3Flags |= kCenterValid;
    } else {
        fBounds3Flags &= ~uint32_t(kCenterValid);
    }
}

void crBounds3::Reset(const crPoint3* p) {
    fType = kBoundsNormal;
    fMins = fMaxs = fCenter = *p;
    fBounds3Flags |= kCenterValid;
}

void crBounds3::Reset(int n, const crPoint3* p) {
    // An empty list leaves the bounds exactly as they were; it does not make them empty.
    if (n < 1)
        return;
    fType = kBoundsNormal;
    fMins = fMaxs = p[0];
    for (int i = 1; i < n; i++)
        Union(&p[i]);
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::Union(const crPoint3* p) {
    if (fType == kBoundsFull)
        return;
    // Empty bounds hold no usable extents to grow from, so the point becomes the whole box.
    if (fType != kBoundsNormal) {
        Reset(p);
        return;
    }
    // One else-if per axis is enough because fMins <= fMaxs: a coordinate above the maximum cannot
    // also be below the minimum.
    for (int i = 0; i < 3; i++) {
        if ((*p)[i] > fMaxs[i])
            fMaxs[i] = (*p)[i];
        else if ((*p)[i] < fMins[i])
            fMins[i] = (*p)[i];
    }
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::Union(const crBounds3* b) {
    if (fType != kBoundsNormal) {
        // Full bounds cannot grow, and empty bounds joined with themselves stay empty. Other empty
        // bounds take over b whole, its type included.
        if (fType == kBoundsFull || b == this)
            return;
        Reset(b);
        return;
    }
    if (b->fType != kBoundsNormal)
        return;
    for (int i = 0; i < 3; i++) {
        fMaxs[i] = std::max(fMaxs[i], b->fMaxs[i]);
        fMins[i] = std::min(fMins[i], b->fMins[i]);
    }
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::Union(const crVector3* v) {
    if (fType != kBoundsNormal)
        return;
    // Sweeps the box along v by moving just the faces that v points at. A side from 0 to 1 with a
    // component of -2 becomes -2 to 1, covering the start, the end and the way between.
    for (int i = 0; i < 3; i++) {
        if ((*v)[i] > 0.f)
            fMaxs[i] += (*v)[i];
        else
            fMins[i] += (*v)[i];
    }
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::MakeSymmetric(const crPoint3* p) {
    if (fType != kBoundsNormal)
        return;
    // d becomes the greatest distance, along one axis, from p to a face of the box. Using it on
    // all three axes gives a cube about p that contains the old box, also when p lies outside it.
    float d = 0.f;
    for (int i = 0; i < 3; i++) {
        d = std::max(d, (*p)[i] - fMins[i]);
        d = std::max(d, fMaxs[i] - (*p)[i]);
    }
    // Enlarges the half side by about the square root of two: a box from 0 to 2 on each axis, made
    // symmetric about the origin, ends up reaching from -2.83 to 2.83.
    d *= 1.41421f;
    for (int i = 0; i < 3; i++) {
        fMins[i] = (*p)[i] - d;
        fMaxs[i] = (*p)[i] + d;
    }
    fCenter = *p;
    fBounds3Flags |= kCenterValid;
}

float crBounds3::GetMaxDim() const {
    float d = fMaxs.fX - fMins.fX;
    d = std::max(d, fMaxs.fY - fMins.fY);
    return std::max(d, fMaxs.fZ - fMins.fZ);
}

void crBounds3::InscribeSphere() {
    if (fType != kBoundsNormal)
        return;
    // The box becomes a cube about its old centre with a half side of one sixth of the longest
    // side: a longest side of 6 gives a cube of side 2. The centre does not move, so the cached
    // one stays valid.
    float e = GetMaxDim() * 0.16666667f;
    const crPoint3& c = GetCenter();
    for (int i = 0; i < 3; i++) {
        fMins[i] = c[i] - e;
        fMaxs[i] = c[i] + e;
    }
}

void crBounds3::Transform(const crMatrix44* m) {
    if (fType != kBoundsNormal)
        return;
    crPoint3 corners[8];
    // All eight corners are transformed and a new aligned box is fitted round them, since after a
    // rotation the old extreme corners need not be the extreme ones. The result can grow: a unit
    // square turned by 45 degrees needs a side of about 1.41. Naming crBounds3 in the calls keeps
    // the work on fMins and fMaxs whatever the full type of the object.
    crBounds3::GetCorners(corners);
    if (!(m->fFlags & crMatrix44::kIsIdent)) {
        for (crPoint3& c : corners)
            c = *m * c;
    }
    crBounds3::Reset(8, corners);
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

bool crBounds3::IsInside(const crPoint3* p) const {
    if (fType == kBoundsEmpty)
        return false;
    if (fType == kBoundsFull)
        return true;
    for (int i = 0; i < 3; i++) {
        // Points on a face count as inside. The negated form also turns away a NaN coordinate, for
        // which both comparisons are false.
        if (!(fMins[i] <= (*p)[i] && (*p)[i] <= fMaxs[i]))
            return false;
    }
    return true;
}

void crBounds3::GetCorners(crPoint3* corners) const {
    // Bits 0, 1 and 2 of k choose the minimum in x, y and z, so corner 0 is fMaxs and corner 7 is
    // fMins. The oriented version keeps the same order.
    for (int k = 0; k < 8; k++) {
        corners[k].Set((k & 1) ? fMins.fX : fMaxs.fX, (k & 2) ? fMins.fY : fMaxs.fY,
                       (k & 4) ? fMins.fZ : fMaxs.fZ);
    }
}

void crBounds3::TestPlane(const crVector3& n, crPoint2& depth) const {
    // Projects the box on n without visiting its corners: start at fMins and let each edge extend
    // the range on the side it points to. For a box from the origin to (2, 3, 0) and n = (1, -1,
    // 0) the range is -3 to 2. It scales with the length of n, so ranges are comparable only when
    // taken with the same n.
    depth.fX = depth.fY = n.InnerProduct(fMins);
    for (int i = 0; i < 3; i++) {
        float d = (fMaxs[i] - fMins[i]) * n[i];
        if (d >= 0.f)
            depth.fY += d;
        else
            depth.fX += d;
    }
}

void crBounds3::TestPlane(const crPlane3* plane, crPoint2& depth) const {
    // Only the plane's normal is used: the range is measured from the origin, not from the plane,
    // and the caller has to compare it with the plane's own distance.
    TestPlane(plane->fN, depth);
}

bool crBounds3::ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const {
    // Works per axis: inner collects the nearest point of the box, outer its farthest corner. On a
    // side from 0 to 10, p = 7 gives inner 7 and outer 0; in the exact middle outer takes the
    // maximum. The type is not looked at, so the extents must be valid.
    bool inside = true;
    for (int i = 0; i < 3; i++) {
        if (p[i] < fMins[i]) {
            inner[i] = fMins[i];
            outer[i] = fMaxs[i];
            inside = false;
        } else if (p[i] > fMaxs[i]) {
            inner[i] = fMaxs[i];
            outer[i] = fMins[i];
            inside = false;
        } else {
            inner[i] = p[i];
            outer[i] = (fMaxs[i] - p[i] < p[i] - fMins[i]) ? fMins[i] : fMaxs[i];
        }
    }
    return inside;
}

int32_t crBounds3::TestBound(const crBounds3& other) const {
    // Returns -1 when the boxes are apart, 1 when the other lies wholly within this one, and 0
    // otherwise, which includes this box lying inside the other. Touching boxes are not apart.
    for (int i = 0; i < 3; i++) {
        if (fMins[i] > other.fMaxs[i] || fMaxs[i] < other.fMins[i])
            return -1;
    }
    for (int i = 0; i < 3; i++) {
        if (!(fMins[i] <= other.fMins[i] && other.fMaxs[i] <= fMaxs[i]))
            return 0;
    }
    return 1;
}

void crBounds3::Read(crStream* stream) {
    fType = static_cast<crBoundsType>(stream->ReadLE32());
    fMins.Read(stream);
    fMaxs.Read(stream);
    // Clears the cached centre's flag, so the centre is worked out again from the extents just
    // read.
    fBounds3Flags = 0;
}

void crBounds3::Write(crStream* stream) const {
    stream->WriteLE32(static_cast<uint32_t>(fType));
    fMins.Write(stream);
    fMaxs.Write(stream);
}

//// crBounds3Ext: setting and growing ///////////////////////////////////////

void crBounds3Ext::Reset(const crBounds3* b) {
    // Assigning the flag alone, not adding it, also drops the flat-axis bits and the radius and
    // distance caches that belonged to the previous shape.
    fExtFlags = kAxisAligned;
    crBounds3::Reset(b);
}

void crBounds3Ext::Reset(const crPoint3* p) {
    fExtFlags = kAxisAligned;
    crBounds3::Reset(p);
    // The radius of a single point is known to be zero, so the cache can be filled at once.
    fExtFlags |= kSphereSet;
    fRadius = 0.f;
}

void crBounds3Ext::Reset(int n, const crPoint3* p) {
    fExtFlags = kAxisAligned;
    crBounds3::Reset(n, p);
}

void crBounds3Ext::Reset(const crBounds3Ext* b) {
    crBounds3::Reset(static_cast<const crBounds3*>(b));
    fExtFlags = b->fExtFlags;
    // The flags are copied whole, so the fields they vouch for must follow. Fields whose flag is
    // not set are skipped; they hold no current value in the source either.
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
    // An oriented box loses its orientation here: growth continues from fMins and fMaxs, which
    // already enclose it.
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
        // f is the part of v along this edge, measured in edge lengths. Forward motion lengthens
        // the edge; backward motion moves the corner back and lengthens the edge by the same
        // amount. With edge (2, 0, 0) and v = (-1, 0, 0), f is -0.5: the corner moves by -1 and
        // the edge becomes 3 long.
        float f = fAxes[i].InnerProduct(*v) / len2;
        if (f > 0.f) {
            fAxes[i] *= 1.f + f;
            fExtFlags &= ~IFlatFlag(i);
        } else if (f < 0.f) {
            // The corner must move before the edge is rescaled, because f refers to the old edge
            // length.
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
    // Both flags must be in place before IMakeSphere, which reads them to pick its formula. The
    // extents stay as they are and only the radius changes: a 6 by 4 by 2 box gets radius 1, half
    // its shortest side.
    fBounds3Flags |= kIsSphere;
    fExtFlags = kAxisAligned;
    IMakeSphere();
}

uint32_t crBounds3Ext::IAxesFromMinsMaxs(const crMatrix44* m) {
    // Builds the corner and the three edges from the aligned extents and returns the flat-axis
    // bits. Callers assign the result to fExtFlags, which makes the box oriented and drops its
    // caches in one step.
    crVector3 d = fMaxs - fMins;
    uint32_t flat = 0;
    fCorner = m ? *m * fMins : fMins;
    for (int i = 0; i < 3; i++) {
        float extent = d[i];
        // A side with practically no extent gets an edge of length 1, so that its direction
        // survives the transform. The flat bit tells the other methods not to count that length as
        // size.
        if (extent < 1e-5f) {
            extent = 1.f;
            flat |= IFlatFlag(i);
        }
        crVector3 axis;
        axis[i] = extent;
        fAxes[i] = m ? *m * axis : axis;
    }
    return flat;
}

void crBounds3Ext::Transform(const crMatrix44* m) {
    if (fType != kBoundsNormal)
        return;
    // Unlike the base version, this turns the edges with the matrix instead of refitting an
    // aligned box, so repeated rotations do not inflate the volume. An aligned box becomes
    // oriented even under an identity matrix.
    if (fExtFlags & kAxisAligned) {
        fExtFlags = IAxesFromMinsMaxs(m);
    } else {
        fCorner = *m * fCorner;
        for (int i = 0; i < 3; i++)
            fAxes[i] = *m * fAxes[i];
        // Keeps the flat bits, which a transform does not alter, and drops the radius and distance
        // caches, which it does.
        fExtFlags &= kAxisFlatMask;
    }
    // Has to come last: the aligned branch above still reads the old fMins and fMaxs to build its
    // edges.
    IMakeMinsMaxs();
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3Ext::Unalign() {
    // With no matrix this is the same box in the other representation; fMins and fMaxs remain
    // correct.
    fExtFlags = IAxesFromMinsMaxs(nullptr);
}

void crBounds3Ext::Translate(const crVector3& v) {
    if (fType != kBoundsNormal)
        return;
    fMins += v;
    fMaxs += v;
    // A shift changes neither edges nor radius, so the caches are moved along instead of being
    // dropped.
    if (fBounds3Flags & kCenterValid)
        fCenter += v;
    if (!(fExtFlags & kAxisAligned)) {
        fCorner += v;
        for (int i = 0; i < 3; i++) {
            // Slab distances are dot products with the unnormalised edge, so the shift along an
            // edge is that same product. If kDistsSet is not set the sums are meaningless but
            // harmless, as IMakeDists overwrites them.
            float d = fAxes[i].InnerProduct(v);
            fDists[i].fX += d;
            fDists[i].fY += d;
        }
    }
}

//// crBounds3Ext: caches /////////////////////////////////////////////////////

void crBounds3Ext::IMakeMinsMaxs() {
    // Starts from the corner and lets each edge push just the side it points to. The cached centre
    // is not touched here: callers clear kCenterValid themselves.
    fMins = fMaxs = fCorner;
    for (int i = 0; i < 3; i++) {
        if (IIsFlat(i))
            continue;
        for (int j = 0; j < 3; j++) {
            if (fAxes[i][j] < 0.f)
                fMins[j] += fAxes[i][j];
            else
                fMaxs[j] += fAxes[i][j];
        }
    }
}

void crBounds3Ext::IMakeDists() const {
    for (int i = 0; i < 3; i++) {
        // Each slab is the range of dot products with the edge itself, not with a unit vector.
        // Corner (1, 0, 0) and edge (2, 0, 0) give 2 to 6, and a point at x = 3 projects to 6, the
        // far face. This rests on the edges being perpendicular to each other.
        float lo = fCorner.InnerProduct(fAxes[i]);
        float hi = IIsFlat(i) ? lo : lo + fAxes[i].MagnitudeSquared();
        if (lo > hi)
            std::swap(lo, hi);
        fDists[i] = crPoint2(lo, hi);
    }
    fExtFlags |= kDistsSet;
}

void crBounds3Ext::IMakeSphere() const {
    // Serves both forms: the enclosing aligned box of an oriented box has the same centre as the
    // oriented box.
    const crPoint3& center = GetCenter();
    fExtFlags |= kSphereSet;
    if (fExtFlags & kAxisAligned) {
        if (fBounds3Flags & kIsSphere) {
            // A bounds marked as a sphere takes half its shortest side, the largest sphere that
            // fits; otherwise the radius reaches from the centre to a corner.
            float e = fMaxs.fX - fMins.fX;
            e = std::min(e, fMaxs.fY - fMins.fY);
            e = std::min(e, fMaxs.fZ - fMins.fZ);
            fRadius = e * 0.5f;
        } else {
            fRadius = (fMaxs - center).Magnitude();
        }
    } else if (fBounds3Flags & kIsSphere) {
        // An oriented stand-in for a sphere: the longer of its first and
        // third edges, which is what the sphere tests need of it.
        fRadius = std::max(fAxes[0].Magnitude(), fAxes[2].Magnitude());
    } else {
        // The sum of the edges is the diagonal, and half of it reaches a corner. Flat edges are
        // left out because their length is not real: edges of 6 and 8 with a flat third give 5.
        crVector3 sum;
        for (int i = 0; i < 3; i++) {
            if (!IIsFlat(i))
                sum += fAxes[i];
        }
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
        // The point is projected with the same unnormalised edge as fDists, so no scaling is
        // needed. On a flat axis the slab has zero width and accepts only an exact match.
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
            // A clear bit adds the edge, so corner 7 is fCorner itself. Flat edges add nothing,
            // which makes pairs of corners coincide.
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
    depth.fX = depth.fY = n.InnerProduct(fCorner);
    for (int i = 0; i < 3; i++) {
        if (IIsFlat(i))
            continue;
        float d = n.InnerProduct(fAxes[i]);
        if (d >= 0.f)
            depth.fY += d;
        else
            depth.fX += d;
    }
}

void crBounds3Ext::TestPlane(const crVector3& n, const crVector3& vel, crPoint2& depth) const {
    float start = n.InnerProduct((fExtFlags & kAxisAligned) ? fMins : fCorner);
    // The range covers the box at its start, at its end and on the way. A start of 1 with motion
    // -3 along n gives -2 to 1, and an edge contributing 2 widens that to -2 to 3.
    ISweep(start, n.InnerProduct(vel), depth.fX, depth.fY);
    for (int i = 0; i < 3; i++) {
        float d;
        if (fExtFlags & kAxisAligned) {
            d = (fMaxs[i] - fMins[i]) * n[i];
        } else {
            if (IIsFlat(i))
                continue;
            d = n.InnerProduct(fAxes[i]);
        }
        if (d >= 0.f)
            depth.fY += d;
        else
            depth.fX += d;
    }
}

void crBounds3Ext::TestPlane(const crPlane3* plane, const crVector3& vel, crPoint2& depth) const {
    TestPlane(plane->fN, vel, depth);
}

bool crBounds3Ext::ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const {
    if (fExtFlags & kAxisAligned)
        return crBounds3::ClosestPoint(p, inner, outer);
    IMakeDists();
    bool inside = true;
    // Both points start at the corner and walk along the edges: inner goes by the clamped fraction
    // t, outer by the whole edge when the far end is at least as distant as the corner. Below the
    // slab inner stays put; above it outer does.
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
        // Only this box's own axes are tried. A result of -1 therefore proves the boxes are apart,
        // while 0 can also come back for boxes separated along some other direction.
        other.TestPlane(fAxes[i], range[i]);
        if (fDists[i].fX > range[i].fY || fDists[i].fY < range[i].fX)
            return -1;
    }
    for (int i = 0; i < 3; i++) {
        if (!(fDists[i].fX <= range[i].fX && range[i].fY <= fDists[i].fY))
            return 0;
    }
    return 1;
}

int32_t crBounds3Ext::TestBound(const crBounds3Ext& other) const {
    // The cast selects the overload for crBounds3; without it the call would choose this same
    // function and recurse without end.
    return TestBound(static_cast<const crBounds3&>(other));
}

int32_t crBounds3Ext::TestPoints(int n, const crPoint3* points) const {
    // The signs differ from TestBound: -1 means the points are all inside, 1 all outside, 0 mixed.
    // Points that are all outside may still span the box, as the corners of a large triangle can.
    if (n < 1)
        return 1;
    bool someIn = false;
    bool someOut = false;
    for (int i = 0; i < n; i++) {
        if (IsInside(&points[i]))
            someIn = true;
        else
            someOut = true;
        if (someIn && someOut)
            return 0;
    }
    return someIn ? -1 : 1;
}

int32_t crBounds3Ext::TestPoints(int n, const crPoint3* points, const crVector3& vel) const {
    if (fExtFlags & kAxisAligned) {
        if (n < 1)
            return 1;
        int32_t result = -1;
        for (int i = 0; i < 3; i++) {
            // The slab widened backwards along the motion.
            float effMin = fMins[i];
            float effMax = fMaxs[i];
            // Moving the points by vel is the same as moving the slab by -vel. A slab from 0 to 1
            // with vel 3 becomes -3 to 1, so a point at -2, which travels to 1, falls within it.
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
                // notAllAbove records a point at or below the slab, notAllBelow one at or above
                // it. Touching the widened slab counts as being outside.
                if (v <= effMin && v < effMax)
                    notAllAbove = true;
                else if (v > effMin && v >= effMax)
                    notAllBelow = true;
                if (notAllAbove && notAllBelow) {
                    examinedAll = j == n - 1;
                    break;
                }
            }
            // With the whole list on one side of the slab, the moving points cannot enter the box,
            // and one such axis decides.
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
    IMakeDists();
    int32_t result = -1;
    for (int i = 0; i < 3; i++) {
        float lo = fDists[i].fX;
        float hi = fDists[i].fY;
        float motion = fAxes[i].InnerProduct(vel);
        bool low = false, high = false, in = false, undecided = false;
        for (int j = 0; j < n && !undecided; j++) {
            float d0 = fAxes[i].InnerProduct(points[j]);
            float d1 = d0 + motion;
            bool in0 = lo <= d0 && d0 <= hi;
            bool in1 = lo <= d1 && d1 <= hi;
            // A point that crosses a face during the motion settles this axis: the set is neither
            // wholly in nor wholly out, and the loop stops.
            if (in0 != in1) {
                undecided = true;
            } else if (in0) {
                if (low || high)
                    undecided = true;
                in = true;
            } else {
                if (in)
                    undecided = true;
                if (d0 < lo || d1 < lo)
                    low = true;
                if (d0 > hi || d1 > hi)
                    high = true;
            }
        }
        if (!undecided) {
            // Only one side was seen, so each point starts and ends beyond the same face and the
            // box is missed. Both sides seen means that points lie across the slab or jump over
            // it, which is left undecided.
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

float crBounds3Ext::ClosestPointToLine(const crPoint3& p, const crPoint3& start,
                                       const crPoint3& end, crPoint3& out) {
    crVector3 d = end - start;
    float len2 = d.MagnitudeSquared();
    if (len2 < 1e-5f) {
        out = start;
        return 0.f;
    }
    // out is clamped to the segment but the returned t is not, so a caller can tell that the
    // nearest point fell beyond an end: on a segment from 0 to 10, a point at 15 gives t = 1.5 and
    // out at 10.
    float t = (p - start).InnerProduct(d) / len2;
    if (t >= 1.f)
        out = end;
    else if (t <= 0.f)
        out = start;
    else
        out = start + d * t;
    return t;
}

//// crBounds3Ext: swept tests ////////////////////////////////////////////////

bool crBounds3Ext::ISectABB(const crBounds3Ext& other, const crVector3& myVel) const {
    for (int i = 0; i < 3; i++) {
        // Tests one box that encloses the whole motion. On a diagonal path it covers more than the
        // mover does: a unit box moving by (10, 10, 0) is tested as 11 by 11, so a hit can be
        // reported beside the true path.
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
        // Swaps the roles so that the oriented box does the work; seen from the other box the
        // motion is reversed. The callee is oriented, so this cannot recurse again.
        return other.ISectBB(*this, -myVel);
    }
    IMakeDists();
    bool otherAligned = (other.fExtFlags & kAxisAligned) != 0;
    if (!otherAligned && !(other.fExtFlags & kDistsSet))
        other.IMakeDists();
    for (int i = 0; i < 3; i++) {
        crPoint2 r;
        // Along this box's own axes, this box is held still and the other one moves by -myVel,
        // which lets the stored distances be used unswept.
        other.TestPlane(fAxes[i], -myVel, r);
        if (IRangesMiss(r.fX, r.fY, fDists[i].fX, fDists[i].fY))
            return false;

        if (otherAligned) {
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
        // c is perpendicular to the motion, so the ranges need no sweep. With no motion, or motion
        // along the edge, c is zero and both ranges collapse to 0, which counts as touching and
        // rejects nothing.
        crPoint2 mine;
        TestPlane(c, mine);
        other.TestPlane(c, r);
        if (IRangesMiss(mine.fX, mine.fY, r.fX, r.fY))
            return false;
    }
    // Directions across pairs of edges are not tried, so true means that no tested axis separates
    // the boxes, not that they surely overlap.
    return true;
}

bool crBounds3Ext::ISectBB(const crBounds3Ext& other, const crVector3& myVel,
                           crHitInfoExt* hit) const {
    crHitInfoExt scratch(nullptr, myVel);
    if (hit == nullptr)
        hit = &scratch;
    if (fExtFlags & kAxisAligned) {
        // Works on an oriented copy so that the rest of the method deals with one form only. The
        // inner call stores the copy's address in the hit, which must be replaced by this before
        // the copy goes out of scope.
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

    // A depth of 0 marks an axis that offers no push-out direction, because one range contains the
    // other there.
    float depths[6] = {};
    crVector3 normals[6];

    // This box's axes.
    for (int i = 0; i < 3; i++) {
        crPoint2 r;
        other.TestPlane(fAxes[i], -myVel, r);
        float h = r.fX, b = r.fY;
        float e = fDists[i].fX, g = fDists[i].fY;
        // Touching counts as a miss here, unlike in the test without hit information.
        if (b - e <= 0.f || g - h <= 0.f)
            return false;
        // True when the ranges overlap only partly, each sticking out at one end. With this box at
        // 0 to 4 and the other at 3 to 8, the smaller way out is 1, and the normal is the negated
        // axis, pointing from the other box towards this one.
        if ((e < h) == (b > g)) {
            if (b - e < g - h) {
                depths[i] = b - e;
                normals[i] = fAxes[i];
            } else {
                depths[i] = g - h;
                normals[i] = -fAxes[i];
            }
            // Repeats the test without motion. If the boxes were apart on this axis at the start,
            // the motion brought them together along it, so the depth is cut to a hundredth and
            // this normal dominates the sum below.
            crPoint2 rest;
            other.TestPlane(fAxes[i], rest);
            if (rest.fY - e <= 0.f || g - rest.fX <= 0.f)
                depths[i] *= 0.01f;
        }
    }

    // The other box's axes (world axes when it is axis-aligned).
    for (int i = 0; i < 3; i++) {
        crVector3 axis;
        float u, B, restLo, restHi, C, D;
        if (otherAligned) {
            // fDists is not maintained for an aligned box, so the world axes and plain extents are
            // used in its place.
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
    // No axis offered a direction. The normal then runs between the centres at the moment the
    // bounding spheres meet, with the time clamped because it may lie before or after this motion.
    if (sum <= 0.f) {
        float tClose, tImpact;
        IClosestISect(other, myVel, &tClose, &tImpact);
        float t = std::clamp(tImpact, 0.f, 1.f);
        n = (GetCenter() + myVel * t) - other.GetCenter();
    } else {
        // Shallower penetrations weigh more.
        for (int k = 0; k < 6; k++) {
            // Depth and normal both carry the length of their axis, so the division cancels it and
            // edges of different lengths weigh equally. Depths of 1 and 4 on unit axes weigh 1 and
            // 0.25.
            if (depths[k] > 0.f)
                n += normals[k] / depths[k];
        }
    }
    n.Normalize();

    crPoint2 otherRange, myRange;
    other.TestPlane(n, otherRange);
    TestPlane(n, myVel, myRange);
    // The depth is measured afresh along the unit normal, so it is a real distance. A negative
    // value means the combined normal itself separates the boxes, which makes it a miss after all.
    hit->fDepth = otherRange.fY - myRange.fX;
    hit->fNormal = n;
    hit->fBoxBnd = this;
    hit->fOtherBoxBnd = &other;
    return hit->fDepth >= 0.f;
}

bool crBounds3Ext::ISectBS(const crBounds3Ext& other, const crVector3& myVel) const {
    float r0 = GetRadius();
    float r1 = other.GetRadius();
    crPoint3 c0 = GetCenter();
    const crPoint3& c1 = other.GetCenter();
    float h = myVel.MagnitudeSquared();
    if (h > 0.f) {
        // Moves this centre to its closest approach, limited to the motion: d <= 0 means it is
        // moving away and the start is closest, above 1 the end is.
        float d = (c1 - c0).InnerProduct(myVel) / h;
        if (d > 0.f)
            c0 += myVel * std::min(d, 1.f);
    }
    float r = r0 + r1;
    return r * r > (c0 - c1).MagnitudeSquared();
}

int32_t crBounds3Ext::IClosestISect(const crBounds3Ext& other, const crVector3& myVel,
                                    float* tClose, float* tImpact) const {
    crVector3 d = other.GetCenter() - GetCenter();
    float r = GetRadius() + other.GetRadius();
    // Solves for the times when the centres are r apart, in units of myVel and not limited to 0 to
    // 1. Centres 10 apart, radii totalling 2 and a head-on motion of 20 give h = 0.5, disc = 0.01
    // and an impact at 0.4, after 8 units. Returns -1 when already overlapping, 1 when the line of
    // motion meets the sphere, else 0.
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
    if (IClosestISect(other, myVel, &tClose, &tImpact) == 0)
        return false;
    // The line of motion meets the sphere, but before the start or after the end of this step.
    if (tImpact < 0.f || tImpact > 1.f)
        return false;
    tClose = std::clamp(tClose, 0.f, 1.f);
    // The depth is taken at the closest approach, the normal at first contact. For spheres that
    // overlap at the start both times are 0, so both describe the start.
    crPoint3 p = GetCenter() + myVel * tClose;
    float depth = GetRadius() + other.GetRadius() - (p - other.GetCenter()).Magnitude();
    if (depth <= 0.f)
        return false;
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
            // This volume is treated as a sphere, so its swept extent on an axis is the path of
            // the centre widened by the radius.
            float effMin = (vi <= 0.f ? ci + vi : ci) - r;
            float effMax = (vi > 0.f ? ci + vi : ci) + r;
            float lo = other.fMins[i], hi = other.fMaxs[i];
            if (lo > effMax || effMin > hi)
                return false;
            float depth;
            crVector3 dir;
            // The sphere sticks out past the upper face, and pushing it up along the axis frees
            // it: a box side from 0 to 4 and a resting sphere at 5 with radius 2 give a depth of
            // 1. When one range lies strictly inside the other, the axis offers no candidate.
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
            // Projections on an unnormalised edge are scaled by its length, so the radius must be
            // scaled alike. Oriented axes only reject; the normal then comes from the centre
            // direction below.
            float widen = a.Magnitude() * r;
            if (IRangesMiss(lo - widen, hi + widen, other.fDists[i].fX, other.fDists[i].fY))
                return false;
        }
    }

    // Coinciding centres give no direction. If no face offered one either, an arbitrary x
    // direction is used so that the hit still has a normal.
    crVector3 u = c - other.GetCenter();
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
    // u can still be zero when a face candidate exists, and must not be divided by. Dividing the
    // squared depth by u2 removes the length of u, making it comparable with the squared face
    // depths.
    if (u2 > 0.f) {
        float depth = otherRange.fY - lo;
        float cand = depth * depth / u2;
        if (!have || cand < best) {
            have = true;
            best = cand;
            bestDir = u;
        }
    }

    if (hit != nullptr) {
        hit->fDepth = std::sqrt(best);
        hit->fNormal = bestDir.Normalize();
        hit->fBoxBnd = this;
        hit->fOtherBoxBnd = &other;
    }
    return true;
}

bool crBounds3Ext::ISectBSBox(const crBounds3Ext& other, const crVector3& myVel,
                              crHitInfoExt* hit) const {
    crHitInfoExt scratch(nullptr, myVel);
    if (hit == nullptr)
        hit = &scratch;
    // Lets the other volume act as the sphere against this box, so the motion is reversed for the
    // call. Afterwards the normal and the two owners are turned back to this object's point of
    // view, and fDelPos is restored on a miss too.
    hit->fDelPos = -myVel;
    bool result = other.ISectBoxBS(*this, -myVel, hit);
    if (result) {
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
    // When the centres coincide u is zero, both ranges become 0 and the volumes are reported as
    // meeting.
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
    // The bounding sphere is tried first: a segment that does not come nearer to the centre than
    // the radius cannot reach the interior of the box.
    ClosestPointToLine(c, *from, *at, closest);
    if ((closest - c).MagnitudeSquared() >= r * r)
        return false;
    if (fExtFlags & kAxisAligned) {
        for (int i = 0; i < 3; i++) {
            // A slab rejects the segment only when both ends lie beyond the same face. A slanting
            // segment that passes just outside an edge can therefore still be accepted.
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
    crPoint3 at = *atIn;
    crPoint3 p;
    ClosestPointToLine(c, *from, at, p);
    float m = (p - c).MagnitudeSquared();
    if (m - radius * radius >= r * r)
        return false;
    // The radius grows evenly from the apex: a cone 10 long with base radius 4 is 2 wide at a
    // point 5 along its axis.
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
            // Rejects only if the apex is beyond a face and the base, widened by the radius, does
            // not reach back to that face.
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
    // A ray of no length has no direction, and a is the divisor further down.
    if (a == 0.f)
        return false;
    float b = 2.f * l.InnerProduct(dir);
    float c = l.MagnitudeSquared() - r * r;
    float disc = b * b - 4.f * a * c;
    if (disc < 0.f)
        return false;
    // Only the nearer root, the entry point, is considered, so a ray that starts inside the sphere
    // reports no hit. From 0 to 10 with the centre at 5 and radius 1, t is 0.4 and the hit is at
    // 4. at is written on success only.
    float t = (-b - std::sqrt(disc)) / (2.f * a);
    if (!(t > 0.f && t < 1.f))
        return false;
    at = from + dir * t;
    return true;
}

//// crBounds3Ext: stream record //////////////////////////////////////////////

void crBounds3Ext::Read(crStream* stream) {
    fExtFlags = stream->ReadLE32();
    fType = static_cast<crBoundsType>(stream->ReadLE32());
    fMins.Read(stream);
    fMaxs.Read(stream);
    // The flag word read first decides the record's length: corner, edges and distances are
    // present for an oriented box only.
    if (!(fExtFlags & kAxisAligned)) {
        fCorner.Read(stream);
        for (int i = 0; i < 3; i++) {
            fAxes[i].Read(stream);
            // The stored distances are rebuilt below.
            fDists[i].fX = stream->ReadLEFloat();
            fDists[i].fY = stream->ReadLEFloat();
        }
    }
    // Must precede IMakeSphere, which asks for the centre: a flag left from the old contents would
    // bring back the old centre. The sphere mark is not part of the record, so it is lost on
    // reading.
    fBounds3Flags = 0;
    if (!(fExtFlags & kAxisAligned)) {
        // The order matters: the extents are rebuilt from corner and edges first, since the radius
        // step below takes its centre from them.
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
        // Distances that are not current are written as zeros to keep the record's layout fixed;
        // Read recomputes them from the corner and edges anyway.
        bool dists = (fExtFlags & kDistsSet) != 0;
        for (int i = 0; i < 3; i++) {
            fAxes[i].Write(stream);
            stream->WriteLEFloat(dists ? fDists[i].fX : 0.f);
            stream->WriteLEFloat(dists ? fDists[i].fY : 0.f);
        }
    }
}
