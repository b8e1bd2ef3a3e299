// crBounds3: the axis-aligned box with its cached centre.
#include "CoreLib/crBounds.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <cmath>

//// crBounds3 ////////////////////////////////////////////////////////////////

void crBounds3::ICalcCenter() const {
    // GetCenter calls this only while kCenterValid is clear, so each operation that moves the
    // faces must clear the flag, store the new centre itself, or move the faces evenly about the
    // old one.
    fCenter = (fMins + fMaxs) * 0.5f;
    fBounds3Flags |= kCenterValid;
}

void crBounds3::Reset(const crBounds3* b) {
    if (b->fType != kBoundsNormal) {
        // Only the type is taken over. The old extents stay in memory but mean nothing until the
        // type is kBoundsNormal again.
        fType = b->fType;
        return;
    }
    fType = kBoundsNormal;
    fMins = b->fMins;
    fMaxs = b->fMaxs;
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
    if (n < 1)
        return;
    fType = kBoundsNormal;
    // The type is already normal here, so each Union grows the box from the first point instead of
    // resetting it. Union is virtual, so a derived class's version runs in this loop.
    fMins = fMaxs = p[0];
    for (int i = 1; i < n; i++)
        Union(&p[i]);
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::Union(const crPoint3* p) {
    if (fType == kBoundsFull)
        return;
    if (fType != kBoundsNormal) {
        Reset(p);
        return;
    }
    // Named scalars, the axes written out: the component accessor branches.
    auto grow = [](float q, float& lo, float& hi) {
        // While lo <= hi a value cannot pass both ends, so one end at most moves: 5 against 0..3
        // gives 0..5, and 2 changes nothing.
        if (q > hi)
            hi = q;
        else if (q < lo)
            lo = q;
    };
    float lx = fMins.fX, ly = fMins.fY, lz = fMins.fZ;
    float hx = fMaxs.fX, hy = fMaxs.fY, hz = fMaxs.fZ;
    grow(p->fX, lx, hx);
    grow(p->fY, ly, hy);
    grow(p->fZ, lz, hz);
    fMins = crPoint3(lx, ly, lz);
    fMaxs = crPoint3(hx, hy, hz);
    fBounds3Flags &= ~uint32_t(kCenterValid);
}

void crBounds3::Union(const crBounds3* b) {
    if (fType != kBoundsNormal) {
        // A full box already holds b. An empty or unset one takes b over instead, type included,
        // because its own extents must not enter the minimum and maximum below.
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
    for (int i = 0; i < 3; i++) {
        // Only the face that v points toward moves, so the result holds both the start and the end
        // position: 0..2 swept by -3 becomes -3..2.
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
    // d ends as the greatest distance along one axis from p to a face, which also works for p
    // outside the box. With a box of 0..2 on each axis and p at the origin, d is 2, and the factor
    // below makes it 2.82842.
    float d = 0.f;
    for (int i = 0; i < 3; i++) {
        d = std::max(d, (*p)[i] - fMins[i]);
        d = std::max(d, fMaxs[i] - (*p)[i]);
    }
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
    float e = GetMaxDim() * 0.16666667f;
    // c refers to the cached centre, which must be worked out before the first face moves. The new
    // faces lie evenly about it, so kCenterValid can stay set.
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
    // A turned box no longer fits the axes, so the result is the box around its eight moved
    // corners and can be larger than the original: a unit square turned by 45 degrees becomes
    // about 1.414 wide. Repeated turns therefore keep adding slack.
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
    for (int k = 0; k < 8; k++) {
        corners[k].Set((k & 1) ? fMins.fX : fMaxs.fX, (k & 2) ? fMins.fY : fMaxs.fY,
                       (k & 4) ? fMins.fZ : fMaxs.fZ);
    }
}

void crBounds3::TestPlane(const crVector3& n, crPoint2& depth) const {
    // Named scalars, the axes written out: the component accessor branches.
    float lo = n.InnerProduct(fMins), hi = lo;
    // Starting from the minimum corner, each edge pushes one end of the range according to its
    // sign. For a box from the origin to (2, 3, 0) and n = (1, -1, 0), x adds 2 to hi and y adds
    // -3 to lo, giving -3..2 without visiting the corners.
    auto add = [&lo, &hi](float d) {
        if (d >= 0.f)
            hi += d;
        else
            lo += d;
    };
    add((fMaxs.fX - fMins.fX) * n.fX);
    add((fMaxs.fY - fMins.fY) * n.fY);
    add((fMaxs.fZ - fMins.fZ) * n.fZ);
    depth.fX = lo;
    depth.fY = hi;
}

void crBounds3::TestPlane(const crPlane3* plane, crPoint2& depth) const {
    // Only the normal is used, so the range is of n . x and not of distances from the plane. The
    // call is virtual and reaches an oriented box's own projection.
    TestPlane(plane->fN, depth);
}

bool crBounds3::ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const {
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
            // Inside the slab the farther face is taken, and the maximum on a tie: for 0..10, p =
            // 3 gives 10 and p = 8 gives 0.
            outer[i] = (fMaxs[i] - p[i] < p[i] - fMins[i]) ? fMins[i] : fMaxs[i];
        }
    }
    return inside;
}

int32_t crBounds3::TestBound(const crBounds3& other) const {
    for (int i = 0; i < 3; i++) {
        // One axis with a gap is enough to separate two aligned boxes. Boxes that merely touch are
        // not separated, since the comparisons are strict.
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
    // The record holds no centre, so the flag must drop for GetCenter to derive it from the
    // extents just read.
    fBounds3Flags = 0;
}

void crBounds3::Write(crStream* stream) const {
    stream->WriteLE32(static_cast<uint32_t>(fType));
    fMins.Write(stream);
    fMaxs.Write(stream);
}
