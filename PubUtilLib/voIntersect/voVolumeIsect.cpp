/*
 * Tests world-space boxes and points against volume shapes. A box comes out as culled (outside),
 * clear (inside) or split (in between or undecided); a point gets a distance, where zero or less
 * means not outside. Shapes are configured in local space and SetTransform derives the world-space
 * data that the tests read, so it belongs between a change of shape and the next test. Records
 * hold the derived data too, and each Read must take the fields in the order its Write puts them.
 * Complex kinds own their members, pass the transform on and combine their answers.
 */
#include "voIntersect/voVolumeIsect.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crNestingGuard.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voIntersect/voClosest.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Bytes of one stored plane pair (parallel) and one stored plane (convex):
// eleven floats each.
constexpr uint32_t kParPlaneBytes = 44;
// Must match what the convex Read loop takes per plane, 3 + 3 + 1 + 3 + 1 floats; a stored field
// added without raising this lets too large a count through IReadCount.
constexpr uint32_t kSinglePlaneBytes = 44;
// The least a stored creatable takes: its class index.
constexpr uint32_t kMinCreatableBytes = 2;

// Normals go to world space by the transpose of the world-to-local matrix.
crVector3 ITransposeMul(const crMatrix44& w2l, const crVector3& n) {
    // The transpose keeps normals perpendicular under uneven scale: with x doubled, normal (1, 1,
    // 0) becomes (0.5, 1, 0), whose dot product with the stretched surface direction (2, -1, 0) is
    // still 0. Translation is left out, as a normal has no position.
    return crVector3(w2l.fMap[0][0] * n.fX + w2l.fMap[1][0] * n.fY + w2l.fMap[2][0] * n.fZ,
                     w2l.fMap[0][1] * n.fX + w2l.fMap[1][1] * n.fY + w2l.fMap[2][1] * n.fZ,
                     w2l.fMap[0][2] * n.fX + w2l.fMap[1][2] * n.fY + w2l.fMap[2][2] * n.fZ);
}

float IDot(const crVector3& n, const crPoint3& p) {
    return n.fX * p.fX + n.fY * p.fY + n.fZ * p.fZ;
}

} // namespace

// The count is compared with what is left after its own two bytes: 3 planes of 44 bytes need 132.
// On false *count still holds the refused number, so callers must not use it.
bool voVolumeIsect::IReadCount(crStream* s, uint32_t bytesEach, const char* what,
                               uint16_t* count) const {
    *count = s->ReadLE16();
    const crCheckedReader in(s);
    if (in.Fits(*count, bytesEach))
        return true;
    voStatusLog::RefuseRecord(
        ClassName(), ST::format("{} {} exceed the {} bytes left", *count, what, in.Left()));
    return false;
}

// ---- Sphere ----

voSphereIsect::voSphereIsect() : fRadius(1.f), fMins(-1.f, -1.f, -1.f), fMaxs(1.f, 1.f, 1.f) {}

// Moves the extents by the change in radius, which keeps them right around a centre already
// placed: from radius 1 to 3, grow is 2 and a minimum of -1 becomes -3. grow must be taken before
// fRadius changes.
void voSphereIsect::SetRadius(float r) {
    const float grow = r - fRadius;
    fMins -= crVector3(grow, grow, grow);
    fMaxs += crVector3(grow, grow, grow);
    fRadius = r;
}

void voSphereIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)w2l;
    // The radius is in world units: the transform places the centre but does not scale the sphere.
    fWorldCenter = l2w * fCenter;
    const crVector3 r(fRadius, fRadius, fRadius);
    fMins = fWorldCenter - r;
    fMaxs = fWorldCenter + r;
}

// Compares axis-aligned extents, with the sphere represented by its box fMins..fMaxs. One axis
// without overlap culls, while clear needs containment on all three. Against extents -1..1, a box
// spanning 0..2 is split.
voVolumeCullResult voSphereIsect::Test(const crBounds3Ext& bnd) const {
    const crPoint3& bMin = bnd.GetMins();
    const crPoint3& bMax = bnd.GetMaxs();
    bool inside = true;
    for (int i = 0; i < 3; i++) {
        if (bMax[i] < fMins[i] || bMin[i] > fMaxs[i])
            return kVolumeCulled;
        if (bMin[i] < fMins[i] || bMax[i] > fMaxs[i])
            inside = false;
    }
    return inside ? kVolumeClear : kVolumeSplit;
}

float voSphereIsect::Test(const crPoint3& pos) const {
    const float dist2 = (pos - fWorldCenter).MagnitudeSquared();
    if (dist2 < fRadius * fRadius)
        return 0.f;
    return std::sqrt(dist2) - fRadius;
}

// The world centre and extents come from the record as stored, so the sphere can be tested before
// its next SetTransform.
void voSphereIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    fCenter.Read(s);
    fWorldCenter.Read(s);
    fRadius = s->ReadLEFloat();
    fMins.Read(s);
    fMaxs.Read(s);
}

void voSphereIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    fCenter.Write(s);
    fWorldCenter.Write(s);
    s->WriteLEFloat(fRadius);
    fMins.Write(s);
    fMaxs.Write(s);
}

// ---- Cone ----

voConeIsect::voConeIsect()
    : fCapped(false), fRadAngle(std::numbers::pi_v<float> / 4.f), fLength(5.f), fDists{} {
    ISetup();
}

void voConeIsect::SetAngle(float rads) {
    fRadAngle = rads;
    ISetup();
}

// A length of 0 or less means a cone without a cap. fLength then goes back to 5, because ISetup
// needs a far distance for its matrix all the same.
void voConeIsect::SetLength(float d) {
    if (d > 0.f) {
        fCapped = true;
        fLength = d;
    } else {
        fCapped = false;
        fLength = 5.f;
    }
    ISetup();
}

// A perspective projection looking down local -Z with the near plane at 0.1
// and the far plane at the cone's length; its side planes are the cone's
// bounding pyramid.
void voConeIsect::ISetup() {
    float sine, cosine;
    crFastMath::SinCosInRangeAppr(fRadAngle, sine, cosine);
    // The cotangent of the angle between axis and side, 1 at the default pi/4. The angle's sine
    // must not be 0.
    const float k = cosine / sine;
    const float len = fLength;
    const float depth = len - 0.1f;

    crMatrix44& m = fLightToNDC;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m.fMap[r][c] = 0.f;
    m.fMap[0][0] = k;
    m.fMap[1][1] = k;
    // Maps depth to 0 at the near plane and 1 at the far one. With length 5 the entries are about
    // -1.0204 and -0.1020: z = -0.1 gives 0, and z = -5 gives 5 over a w of 5.
    m.fMap[2][2] = -len / depth;
    m.fMap[2][3] = -0.1f * len / depth;
    m.fMap[3][2] = -1.f;
    m.NotIdentity();
}

void voConeIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    fWorldTip = crPoint3(l2w.GetTranslate());
    fWorldNorm = l2w.GetAxis(crMatrix44::kView);
    fWorldToNDC = fLightToNDC * w2l;

    const float(*r)[4] = fWorldToNDC.fMap;
    const crVector3 r0(r[0][0], r[0][1], r[0][2]);
    const crVector3 r1(r[1][0], r[1][1], r[1][2]);
    const crVector3 r2(r[2][0], r[2][1], r[2][2]);
    const crVector3 r3(r[3][0], r[3][1], r[3][2]);
    // After projection a point is between the side planes when x and y lie within -w..w, so each
    // plane is the last matrix row plus or minus another and is positive inside. At pi/4 without a
    // transform, plane 0 is (-1, 0, -1) with distance 0: (0, 0, -2) gives 2, inside, and (3, 0,
    // -2) gives -1, outside. The normals are not unit length, so only the sign of a result has
    // meaning.
    fNorms[0] = r3 - r0;
    fNorms[1] = r3 - r1;
    fNorms[2] = r3 + r0;
    fNorms[3] = r3 + r1;
    fDists[0] = r[3][3] - r[0][3];
    fDists[1] = r[3][3] - r[1][3];
    fDists[2] = r[3][3] + r[0][3];
    fDists[3] = r[3][3] + r[1][3];
    if (fCapped) {
        fNorms[4] = r3 - r2;
        fDists[4] = r[3][3] - r[2][3];
    }
}

voVolumeCullResult voConeIsect::Test(const crBounds3Ext& bnd) const {
    const crVector3 n = -fWorldNorm;
    crPoint2 depth;
    bnd.TestPlane(n, depth);
    // Wholly behind the tip.
    if (IDot(n, fWorldTip) > depth.fY)
        return kVolumeCulled;

    voVolumeCullResult retVal = kVolumeClear;
    for (int i = 0; i < INumPlanes(); i++) {
        bnd.TestPlane(fNorms[i], depth);
        // The normals point inward, so a box whose greatest value is not positive lies wholly
        // outside the plane. If only its least value fails, the box straddles it.
        if (fDists[i] + depth.fY <= 0.f)
            return kVolumeCulled;
        if (fDists[i] + depth.fX <= 0.f)
            retVal = kVolumeSplit;
    }
    if (retVal == kVolumeClear)
        return kVolumeClear;

    // The pyramid is looser than the cone: try the plane that touches the
    // cone along its surface line on the side of the box's centre.
    const crVector3 v = bnd.GetCenter() - fWorldTip;
    // q is perpendicular to the plane through the axis and the box's centre; w then points from
    // the axis towards that centre.
    crVector3 q = n % v;
    crFastMath::NormalizeAppr(q);
    const crVector3 w = q % n;
    float sine, cosine;
    crFastMath::SinCosInRangeAppr(fRadAngle, sine, cosine);
    // For unit q and n, u is -n, so t comes to n * cosine + w * sine, the direction of the surface
    // line. m is the inward normal of the plane touching the cone there, and a box that stays
    // below the tip along m is outside.
    const crVector3 u = q % w;
    const crVector3 t = n + w * sine + u * (1.f - cosine);
    const crVector3 m = t % q;
    bnd.TestPlane(m, depth);
    if (IDot(m, fWorldTip) > depth.fY)
        return kVolumeCulled;
    return kVolumeSplit;
}

// Measured along the direction the cone opens in (the same one the box test
// uses): behind the tip the distance to the tip, beside the cone how far the
// point lies beyond the cone's radius at its depth, past the cap how far
// beyond the cap, whichever is larger.
float voConeIsect::Test(const crPoint3& pos) const {
    // Made unit length so that the results are distances even when the transform scales.
    crVector3 dir = -fWorldNorm;
    const float len2 = dir.MagnitudeSquared();
    if (len2 > 0.f)
        dir *= 1.f / std::sqrt(len2);
    const crVector3 off = pos - fWorldTip;
    const float along = off.InnerProduct(dir);
    if (along < 0.f)
        return off.Magnitude();

    const float radial = (off - dir * along).Magnitude();
    float sine, cosine;
    crFastMath::SinCosInRangeAppr(fRadAngle, sine, cosine);
    // along * sine / cosine is the cone's radius at that depth. At pi/4, along 2 and radial 3 give
    // 1; inside the side the value is negative, and without a cap distance the last line raises it
    // to 0.
    const float beyondSide = radial - along * sine / cosine;
    if (fCapped && along - fLength > 0.f)
        return std::max(along - fLength, beyondSide);
    return std::max(beyondSide, 0.f);
}

void voConeIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    fCapped = s->ReadLE32() != 0;
    fRadAngle = s->ReadLEFloat();
    fLength = s->ReadLEFloat();
    fWorldTip.Read(s);
    fWorldNorm.Read(s);
    fWorldToNDC.Read(s);
    fLightToNDC.Read(s);
    for (int i = 0; i < INumPlanes(); i++) {
        fNorms[i].Read(s);
        fDists[i] = s->ReadLEFloat();
    }
}

void voConeIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    s->WriteLE32(fCapped ? 1 : 0);
    s->WriteLEFloat(fRadAngle);
    s->WriteLEFloat(fLength);
    fWorldTip.Write(s);
    fWorldNorm.Write(s);
    fWorldToNDC.Write(s);
    fLightToNDC.Write(s);
    for (int i = 0; i < INumPlanes(); i++) {
        fNorms[i].Write(s);
        s->WriteLEFloat(fDists[i]);
    }
}

// ---- Cylinder ----

voCylinderIsect::voCylinderIsect() : fRadius(0.f), fLength(0.f), fMin(0.f), fMax(0.f) {}

void voCylinderIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)w2l;
    const crPoint3 worldTop = l2w * fTop;
    fWorldBot = l2w * fBot;
    // The axis keeps its full length, and fMin and fMax are in the same scaled units, which suits
    // plane tests against this same vector. Bottom (0, 0, 1) and top (0, 0, 4) give axis (0, 0,
    // 3), length 3, fMin 3 and fMax 12.
    fWorldNorm = worldTop - fWorldBot;
    fLength = fWorldNorm.Magnitude();
    const float b = IDot(fWorldNorm, fWorldBot);
    const float t = IDot(fWorldNorm, worldTop);
    fMin = std::min(b, t);
    fMax = std::max(b, t);
}

voVolumeCullResult voCylinderIsect::Test(const crBounds3Ext& bnd) const {
    crPoint2 depth;
    bnd.TestPlane(fWorldNorm, depth);
    if (depth.fX > fMax || depth.fY < fMin)
        return kVolumeCulled;
    // The answer for a box wholly within the curved side, which then depends only on the two ends.
    const voVolumeCullResult inAxis =
        (fMin <= depth.fX && depth.fY <= fMax) ? kVolumeClear : kVolumeSplit;

    const float radius = bnd.GetRadius();
    crPoint3 corner;
    bnd.GetCorner(&corner);
    crVector3 axes[3];
    bnd.GetAxes(&axes[0], &axes[1], &axes[2]);

    // The box lies within its bounding radius of its centre, so a centre
    // that far inside the curved side puts the whole box inside it; an edge
    // passing near the axis proves nothing of the box's far corners.
    const crPoint3& center = bnd.GetCenter();
    crPoint3 onAxis;
    voClosest::PointOnLine(center, fWorldBot, fWorldNorm, onAxis, kClamp);
    // Radius 5 and box radius 2 let the centre be up to 3 from the axis. The sign test is needed
    // because squaring hides a negative value: radius 1 and box radius 3 give -2, whose square
    // would pass centres up to 2 away.
    const float inner = fRadius - radius;
    if (inner > 0.f && (center - onAxis).MagnitudeSquared() < inner * inner)
        return inAxis;

    // Here culled only means that no edge has come near yet. The three edges leaving one corner
    // are tried, and one closer to the axis than the radius proves an overlap.
    voVolumeCullResult retVal = kVolumeCulled;
    const float rad2 = fRadius * fRadius;
    for (int k = 0; k < 3; k++) {
        crPoint3 onLine, onEdge;
        voClosest::PointsOnLines(fWorldBot, fWorldNorm, corner, axes[k], onLine, onEdge, kClamp);
        if ((onLine - onEdge).MagnitudeSquared() < rad2)
            retVal = kVolumeSplit;
    }
    if (retVal == kVolumeSplit)
        return retVal;

    // No edge from the corner comes near the axis, yet the axis may still
    // pass through the box (a box around the whole cylinder): only a box
    // whose bounding sphere stays clear of the cylinder is culled.
    const float reach = fRadius + radius;
    // With radius 5 and box radius 2, a centre 8 from the axis is culled and one at 6 stays split.
    if ((center - onAxis).MagnitudeSquared() >= reach * reach)
        return kVolumeCulled;
    return kVolumeSplit;
}

float voCylinderIsect::Test(const crPoint3& pos) const {
    crPoint3 onAxis;
    voClosest::PointOnLine(pos, fWorldBot, fWorldNorm, onAxis, kClamp);
    const float radial = (pos - onAxis).Magnitude() - fRadius;
    // A cylinder of no length is a disc: only the radial distance counts.
    float axial = 0.f;
    if (fLength > 0.f) {
        // Dividing by fLength undoes the length of fWorldNorm, so along is in world units from the
        // bottom. With length 10, along 12 gives 2 beyond the top, and along 4 gives -6, which the
        // final maximum ignores.
        const float along = (pos - fWorldBot).InnerProduct(fWorldNorm) / fLength;
        axial = along < 0.f ? -along : along - fLength;
    }
    return std::max({axial, radial, 0.f});
}

void voCylinderIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    fTop.Read(s);
    fBot.Read(s);
    fRadius = s->ReadLEFloat();
    fWorldBot.Read(s);
    fWorldNorm.Read(s);
    fLength = s->ReadLEFloat();
    fMin = s->ReadLEFloat();
    fMax = s->ReadLEFloat();
}

void voCylinderIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    fTop.Write(s);
    fBot.Write(s);
    s->WriteLEFloat(fRadius);
    fWorldBot.Write(s);
    fWorldNorm.Write(s);
    s->WriteLEFloat(fLength);
    s->WriteLEFloat(fMin);
    s->WriteLEFloat(fMax);
}

// ---- Parallel planes ----

void voParallelIsect::SetNumPlanes(int n) {
    // A negative count empties the list. The size must be set before SetPlane, which ignores an
    // index beyond it.
    fPlanes.resize(static_cast<size_t>(std::max(n, 0)));
}

void voParallelIsect::SetPlane(int which, const crPoint3& locPosOne, const crPoint3& locPosTwo) {
    if (which < 0 || static_cast<size_t>(which) >= fPlanes.size())
        return;
    fPlanes[static_cast<size_t>(which)].fPosOne = locPosOne;
    fPlanes[static_cast<size_t>(which)].fPosTwo = locPosTwo;
}

void voParallelIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)w2l;
    for (ParPlane& plane : fPlanes) {
        const crPoint3 one = l2w * plane.fPosOne;
        const crPoint3 two = l2w * plane.fPosTwo;
        // The normal runs between the pair's two points and keeps its length: points at x 4 and x
        // 1 give (3, 0, 0), fMin 3 and fMax 12. Swapping the points changes the signs but not the
        // region.
        plane.fNorm = one - two;
        const float d1 = IDot(plane.fNorm, one);
        const float d2 = IDot(plane.fNorm, two);
        plane.fMin = std::min(d1, d2);
        plane.fMax = std::max(d1, d2);
    }
}

voVolumeCullResult voParallelIsect::Test(const crBounds3Ext& bnd) const {
    // A volume without pairs leaves this at clear for every box.
    voVolumeCullResult retVal = kVolumeClear;
    for (const ParPlane& plane : fPlanes) {
        crPoint2 depth;
        bnd.TestPlane(plane.fNorm, depth);
        if (depth.fY < plane.fMin || depth.fX > plane.fMax)
            return kVolumeCulled;
        if (depth.fY > plane.fMax || depth.fX < plane.fMin)
            retVal = kVolumeSplit;
    }
    return retVal;
}

float voParallelIsect::Test(const crPoint3& pos) const {
    float retVal = 0.f;
    for (const ParPlane& plane : fPlanes) {
        const float dist = IDot(plane.fNorm, pos);
        float outside = 0.f;
        // dist is scaled by the normal's length, and the inverse root takes that out: for normal
        // (3, 0, 0) and fMax 12, a point at x 6 has dist 18 and is about (18 - 12) / 3 = 2
        // outside.
        if (dist > plane.fMax)
            outside = (dist - plane.fMax) * crFastMath::InvSqrtAppr(plane.fNorm.MagnitudeSquared());
        else if (dist < plane.fMin)
            outside = (plane.fMin - dist) * crFastMath::InvSqrtAppr(plane.fNorm.MagnitudeSquared());
        retVal = std::max(retVal, outside);
    }
    return retVal;
}

void voParallelIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    uint16_t count;
    if (!IReadCount(s, kParPlaneBytes, "plane pairs", &count)) {
        fPlanes.clear();
        return;
    }
    fPlanes.resize(count);
    for (ParPlane& plane : fPlanes) {
        plane.fNorm.Read(s);
        plane.fMin = s->ReadLEFloat();
        plane.fMax = s->ReadLEFloat();
        plane.fPosOne.Read(s);
        plane.fPosTwo.Read(s);
    }
}

void voParallelIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    s->WriteLE16(static_cast<uint16_t>(fPlanes.size()));
    for (const ParPlane& plane : fPlanes) {
        plane.fNorm.Write(s);
        s->WriteLEFloat(plane.fMin);
        s->WriteLEFloat(plane.fMax);
        plane.fPosOne.Write(s);
        plane.fPosTwo.Write(s);
    }
}

// ---- Convex ----

void voConvexIsect::AddPlane(const crVector3& locNorm, const crPoint3& locPos) {
    // The plane also serves as its own world plane, so tests work before the first SetTransform.
    // The normal is stored as given; until a transform normalizes it, point distances are true
    // only for a unit normal.
    SinglePlane plane;
    plane.fNorm = locNorm;
    plane.fPos = locPos;
    plane.fDist = locNorm.InnerProduct(locPos);
    plane.fWorldNorm = locNorm;
    plane.fWorldDist = plane.fDist;
    fPlanes.push_back(plane);
}

void voConvexIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    for (SinglePlane& plane : fPlanes) {
        const crPoint3 worldPos = l2w * plane.fPos;
        const crVector3 n = ITransposeMul(w2l, plane.fNorm);
        // The normal must be unit length before the distance is taken from it, since the point
        // test uses the difference of the two as a length.
        plane.fWorldNorm = n * crFastMath::InvSqrtAppr(n.MagnitudeSquared());
        plane.fWorldDist = IDot(plane.fWorldNorm, worldPos);
    }
}

voVolumeCullResult voConvexIsect::Test(const crBounds3Ext& bnd) const {
    voVolumeCullResult retVal = kVolumeClear;
    for (const SinglePlane& plane : fPlanes) {
        crPoint2 depth;
        bnd.TestPlane(plane.fWorldNorm, depth);
        // Normals point outward. For a plane at 5, a box spanning 6..8 along the normal is culled,
        // 3..8 is split and 3..4 leaves the result as it was.
        if (plane.fWorldDist < depth.fX)
            return kVolumeCulled;
        if (plane.fWorldDist < depth.fY)
            retVal = kVolumeSplit;
    }
    return retVal;
}

float voConvexIsect::Test(const crPoint3& pos) const {
    // Takes the largest overshoot over one plane, which near an edge is less than the true
    // distance: for x <= 1 and y <= 1 the point (4, 5) gives max(3, 4) = 4, though the edge is 5
    // away.
    float retVal = 0.f;
    for (const SinglePlane& plane : fPlanes)
        retVal = std::max(retVal, IDot(plane.fWorldNorm, pos) - plane.fWorldDist);
    return retVal;
}

void voConvexIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    uint16_t count;
    if (!IReadCount(s, kSinglePlaneBytes, "planes", &count)) {
        fPlanes.clear();
        return;
    }
    fPlanes.resize(count);
    for (SinglePlane& plane : fPlanes) {
        plane.fNorm.Read(s);
        plane.fPos.Read(s);
        plane.fDist = s->ReadLEFloat();
        plane.fWorldNorm.Read(s);
        plane.fWorldDist = s->ReadLEFloat();
    }
}

void voConvexIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    s->WriteLE16(static_cast<uint16_t>(fPlanes.size()));
    for (const SinglePlane& plane : fPlanes) {
        plane.fNorm.Write(s);
        plane.fPos.Write(s);
        s->WriteLEFloat(plane.fDist);
        plane.fWorldNorm.Write(s);
        s->WriteLEFloat(plane.fWorldDist);
    }
}

// ---- Bounds ----

voBoundsIsect::voBoundsIsect() = default;

void voBoundsIsect::SetBounds(const crBounds3Ext& bnd) {
    fLocalBounds.Reset(&bnd);
    fWorldBounds.Reset(&bnd);
}

void voBoundsIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)w2l;
    // Starts again from the local bounds, so repeated transforms do not add up. Bounds of a type
    // other than kBoundsNormal are taken over untransformed.
    fWorldBounds.Reset(&fLocalBounds);
    if (fWorldBounds.GetType() == kBoundsNormal)
        fWorldBounds.Transform(&l2w);
}

voVolumeCullResult voBoundsIsect::Test(const crBounds3Ext& bnd) const {
    const int32_t result = fWorldBounds.TestBound(bnd);
    if (result < 0)
        return kVolumeCulled;
    if (result > 0)
        return kVolumeClear;
    // Overlapping along our axes; an oriented box may still separate them
    // along its own.
    if (bnd.TestBound(fWorldBounds) < 0)
        return kVolumeCulled;
    return kVolumeSplit;
}

float voBoundsIsect::Test(const crPoint3& pos) const {
    (void)pos;
    return 0.f;
}

void voBoundsIsect::Read(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Read(s, mgr);
    fLocalBounds.Read(s);
    fWorldBounds.Read(s);
}

void voBoundsIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    fLocalBounds.Write(s);
    fWorldBounds.Write(s);
}

// ---- Complex ----

void voComplexIsect::AddVolume(voVolumeIsect* volume) {
    // The entry holds its own reference. A null volume is accepted, and the transform and the
    // tests skip it.
    fVolumes.emplace_back(volume);
}

void voComplexIsect::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    for (const crRef<voVolumeIsect>& volume : fVolumes) {
        if (volume)
            volume->SetTransform(l2w, w2l);
    }
}

void voComplexIsect::Read(crStream* s, crResMgr* mgr) {
    // Members are read by recursion; a page may nest them without end.
    thread_local crNestingDepth nesting;
    // The depth is kept per thread across calls, so members that are read through this method
    // count against the same limit. The list is cleared before the check so that a refused volume
    // ends up empty.
    const crNestingGuard guard(nesting, kMaxNesting);
    fVolumes.clear();
    if (guard.IsTooDeepHere()) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("members nest deeper than {} levels", kMaxNesting));
        return;
    }
    voVolumeIsect::Read(s, mgr);
    uint16_t count;
    if (!IReadCount(s, kMinCreatableBytes, "members", &count))
        return;
    fVolumes.resize(count);
    for (crRef<voVolumeIsect>& volume : fVolumes) {
        voCreatable* cre = mgr->ReadCreatable(s);
        // An object that is not a volume leaves a null entry; the reference that came with the
        // read is dropped either way.
        volume = voVolumeIsect::ConvertNoRef(cre); // takes its own reference
        if (cre)
            cre->UnRef();
        // A member too deep spoils the rest of the stream: every level
        // of the record is left empty.
        if (guard.TooDeep()) {
            fVolumes.clear();
            return;
        }
    }
}

void voComplexIsect::Write(crStream* s, crResMgr* mgr) {
    voVolumeIsect::Write(s, mgr);
    s->WriteLE16(static_cast<uint16_t>(fVolumes.size()));
    for (const crRef<voVolumeIsect>& volume : fVolumes)
        mgr->WriteCreatable(s, volume.Get());
}

// decisive is the answer that one member can force: clear for a union, culled for an intersection.
// The start value is the opposite, which is also the answer without members, and a split member
// turns it into split. A union whose members cover the box only together therefore answers split.
voVolumeCullResult voComplexIsect::ICombine(const crBounds3Ext& bnd,
                                            voVolumeCullResult decisive) const {
    voVolumeCullResult retVal = decisive == kVolumeClear ? kVolumeCulled : kVolumeClear;
    for (const crRef<voVolumeIsect>& volume : fVolumes) {
        if (!volume)
            continue;
        const voVolumeCullResult result = volume->Test(bnd);
        if (result == decisive)
            return decisive;
        if (result == kVolumeSplit)
            retVal = kVolumeSplit;
    }
    return retVal;
}

voVolumeCullResult voUnionIsect::Test(const crBounds3Ext& bnd) const {
    return ICombine(bnd, kVolumeClear);
}

float voUnionIsect::Test(const crPoint3& pos) const {
    // Stays huge without members, so the point counts as far outside. Otherwise the nearest member
    // decides: distances 4 and 2 give 2.
    float retVal = 1.e33f;
    for (const crRef<voVolumeIsect>& volume : fVolumes) {
        if (!volume)
            continue;
        const float dist = volume->Test(pos);
        if (dist <= 0.f)
            return 0.f;
        retVal = std::min(retVal, dist);
    }
    return retVal;
}

voVolumeCullResult voIntersectionIsect::Test(const crBounds3Ext& bnd) const {
    return ICombine(bnd, kVolumeCulled);
}

float voIntersectionIsect::Test(const crPoint3& pos) const {
    // Below zero, so without members a point counts as inside. Otherwise the farthest member
    // decides: distances 0 and 3 give 3.
    float retVal = -1.f;
    for (const crRef<voVolumeIsect>& volume : fVolumes) {
        if (volume)
            retVal = std::max(retVal, volume->Test(pos));
    }
    return retVal;
}
