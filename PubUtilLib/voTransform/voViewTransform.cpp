/*
 * Holds a view volume, fMin to fMax, with the camera matrices and a viewport, and moves points
 * along the chain world, camera, NDC, screen and back. The setters of the volume clear the cache
 * bits in fFlags, and the matrix getters rebuild what those bits report as stale, so code that
 * writes fMin, fMax or fWorldToCamera directly must clear them too. Longer conversions chain the
 * single steps. Screen size, viewport and map range come after NDC and touch no cache.
 */
#include "voTransform/voViewTransform.h"

#include "CoreLib/crBounds.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <cmath>

namespace {

const float kDegToRad = 0.017453292f;
const float kRadToDeg = 57.295776f;

} // namespace

voViewTransform::voViewTransform()
    : fFlags(kViewPortRelative), fWidth(0), fHeight(0), fViewPortX(0.f, 1.f, 1.f),
      fViewPortY(0.f, 1.f, 1.f), fMapMin(0.f, 0.f, 0.f), fMapMax(1.f, 1.f, 1.f) {}

//// Camera frame and view volume ////////////////////////////////////////////

void voViewTransform::SetCameraTransform(const crMatrix44& worldToCamera,
                                         const crMatrix44& cameraToWorld) {
    fWorldToCamera = worldToCamera;
    fCameraToWorld = cameraToWorld;
    // Camera-to-NDC does not depend on the camera frame, so its cache stays valid.
    fFlags &= ~uint32_t(kWorldToNDCSet);
}

void voViewTransform::SetOrthogonal(bool on) {
    if (on)
        fFlags |= kOrthogonal;
    else
        fFlags &= ~uint32_t(kOrthogonal);
    // fMin and fMax keep their numbers, which now read as box edges instead of a window at unit
    // distance, or the reverse.
    IInvalidate();
}

void voViewTransform::SetFovXDeg(float deg) {
    // Half the window's width at unit distance: 90 degrees gives tan 45 = 1, so x runs from -1 to
    // 1.
    fMax.fX = std::tan(deg * kDegToRad * 0.5f);
    fMin.fX = -fMax.fX;
    fFlags &= ~uint32_t(kOrthogonal);
    IInvalidate();
}

void voViewTransform::SetFovYDeg(float deg) {
    fMax.fY = std::tan(deg * kDegToRad * 0.5f);
    fMin.fY = -fMax.fY;
    fFlags &= ~uint32_t(kOrthogonal);
    IInvalidate();
}

void voViewTransform::SetFovDeg(float xDeg, float yDeg) {
    SetFovXDeg(xDeg);
    SetFovYDeg(yDeg);
}

float voViewTransform::GetFovXDeg() const {
    // Each edge's angle is taken separately, so an off-centre window also gives its full angle.
    // The result is an angle for a perspective view only.
    return (std::atan2(fMax.fX, 1.f) - std::atan2(fMin.fX, 1.f)) * kRadToDeg;
}

float voViewTransform::GetFovYDeg() const {
    return (std::atan2(fMax.fY, 1.f) - std::atan2(fMin.fY, 1.f)) * kRadToDeg;
}

void voViewTransform::SetWidth(float w) {
    fMax.fX = w * 0.5f;
    fMin.fX = -fMax.fX;
    fFlags |= kOrthogonal;
    IInvalidate();
}

void voViewTransform::SetHeight(float h) {
    fMax.fY = h * 0.5f;
    fMin.fY = -fMax.fY;
    fFlags |= kOrthogonal;
    IInvalidate();
}

void voViewTransform::SetHither(float hither) {
    fMin.fZ = hither;
    IInvalidate();
}

void voViewTransform::SetYon(float yon) {
    fMax.fZ = yon;
    IInvalidate();
}

void voViewTransform::SetDepth(float hither, float yon) {
    fMin.fZ = hither;
    fMax.fZ = yon;
    IInvalidate();
}

void voViewTransform::SetView(const crPoint3& mins, const crPoint3& maxs) {
    fMin = mins;
    fMax = maxs;
    IInvalidate();
}

bool voViewTransform::SetProjection(const crBounds3& cameraBounds) {
    if (cameraBounds.GetType() != kBoundsNormal)
        return false;
    const crPoint3& lo = cameraBounds.GetMins();
    const crPoint3& hi = cameraBounds.GetMaxs();
    if (GetOrthogonal()) {
        SetView(lo, hi);
        return true;
    }
    // The divisions below need depths above 0; the negated test also refuses NaN.
    if (!(lo.fZ > 0.f))
        return false;
    crPoint3 corners[8];
    cameraBounds.crBounds3::GetCorners(corners);
    // x / z is where a corner's line of sight crosses the window at unit distance. With x from -2
    // to 4 and z from 2 to 4 the extremes are -2 / 2 = -1 and 4 / 2 = 2, both on the near face.
    crPoint3 mins(corners[0].fX / corners[0].fZ, corners[0].fY / corners[0].fZ, lo.fZ);
    crPoint3 maxs(mins.fX, mins.fY, hi.fZ);
    for (const crPoint3& c : corners) {
        mins.fX = std::min(mins.fX, c.fX / c.fZ);
        maxs.fX = std::max(maxs.fX, c.fX / c.fZ);
        mins.fY = std::min(mins.fY, c.fY / c.fZ);
        maxs.fY = std::max(maxs.fY, c.fY / c.fZ);
    }
    SetView(mins, maxs);
    return true;
}

bool voViewTransform::Intersect(const voViewTransform& other) {
    crPoint3 mins, maxs;
    for (int i = 0; i < 3; i++) {
        mins[i] = std::max(fMin[i], other.fMin[i]);
        maxs[i] = std::min(fMax[i], other.fMax[i]);
        // Working in locals keeps the view unchanged on this return, even when an earlier axis did
        // overlap. Equal edges pass.
        if (mins[i] > maxs[i])
            return false;
    }
    SetView(mins, maxs);
    return true;
}

void voViewTransform::Union(const voViewTransform& other) {
    crPoint3 mins, maxs;
    for (int i = 0; i < 3; i++) {
        mins[i] = std::min(fMin[i], other.fMin[i]);
        maxs[i] = std::max(fMax[i], other.fMax[i]);
    }
    SetView(mins, maxs);
}

//// Render target, viewport and map range ///////////////////////////////////

void voViewTransform::SetScreenSize(uint16_t width, uint16_t height) {
    // No cache is cleared: the matrices do not use the size, and relative viewport edges are
    // worked out from it on each call.
    fWidth = width;
    fHeight = height;
}

void voViewTransform::SetViewPort(float loX, float loY, float hiX, float hiY, bool relative) {
    fViewPortX.fX = loX;
    fViewPortX.fY = hiX;
    fViewPortY.fX = loY;
    fViewPortY.fY = hiY;
    if (relative)
        fFlags |= kViewPortRelative;
    else
        fFlags &= ~uint32_t(kViewPortRelative);
}

float voViewTransform::GetViewPortLoX() const {
    return GetViewPortRelative() ? fViewPortX.fX * fWidth : fViewPortX.fX;
}

float voViewTransform::GetViewPortHiX() const {
    return GetViewPortRelative() ? fViewPortX.fY * fWidth : fViewPortX.fY;
}

float voViewTransform::GetViewPortLoY() const {
    return GetViewPortRelative() ? fViewPortY.fX * fHeight : fViewPortY.fX;
}

float voViewTransform::GetViewPortHiY() const {
    return GetViewPortRelative() ? fViewPortY.fY * fHeight : fViewPortY.fY;
}

void voViewTransform::SetMapping(const crPoint3& mapMin, const crPoint3& mapMax) {
    fMapMin = mapMin;
    fMapMax = mapMax;
}

//// Cached matrices //////////////////////////////////////////////////////////

void voViewTransform::ISetCameraToNDC() const {
    const float l = fMin.fX, b = fMin.fY, n = fMin.fZ;
    const float r = fMax.fX, t = fMax.fY, f = fMax.fZ;
    crMatrix44& m = fCameraToNDC;
    // The cache may still hold the other projection's entries, and each branch writes only its
    // own, so everything is cleared first.
    for (auto& row : m.fMap)
        for (float& e : row)
            e = 0.f;
    m.NotIdentity();
    if (fFlags & kOrthogonal) {
        // Each axis is a scale and an offset. With l = 0 and r = 20 the scale is 0.1 and the
        // offset -1, so x = 0 gives -1 and x = 20 gives 1. The volume needs some extent on each
        // axis, as the differences are divisors.
        m.fMap[0][0] = 2.f / (r - l);
        m.fMap[0][3] = -(2.f / (r - l)) * l - 1.f;
        m.fMap[1][1] = 2.f / (t - b);
        m.fMap[1][3] = -(2.f / (t - b)) * b - 1.f;
        m.fMap[2][2] = 1.f / (f - n);
        m.fMap[2][3] = -n / (f - n);
        m.fMap[3][3] = 1.f;
    } else {
        m.fMap[0][0] = 2.f / (r - l);
        m.fMap[0][2] = (r + l) / (r - l);
        m.fMap[1][1] = 2.f / (t - b);
        m.fMap[1][2] = (t + b) / (t - b);
        // The last row copies camera z into w, and the depth row counts on a division by it: with
        // n = 1 and f = 101, z = 1 gives 0 and z = 101 gives 101, which over w = 101 is 1.
        m.fMap[2][2] = f / (f - n);
        m.fMap[2][3] = -f * n / (f - n);
        m.fMap[3][2] = 1.f;
    }
    fFlags |= kCameraToNDCSet;
}

void voViewTransform::ISetWorldToNDC() const {
    // With column vectors the right-hand matrix acts first. Going through the getter rebuilds a
    // stale camera-to-NDC matrix before it is used.
    fWorldToNDC = GetCameraToNDC() * fWorldToCamera;
    fFlags |= kWorldToNDCSet;
}

const crMatrix44& voViewTransform::GetCameraToNDC() const {
    if (!(fFlags & kCameraToNDCSet))
        ISetCameraToNDC();
    return fCameraToNDC;
}

const crMatrix44& voViewTransform::GetWorldToNDC() const {
    if (!(fFlags & kCameraToNDCSet) || !(fFlags & kWorldToNDCSet))
        ISetWorldToNDC();
    return fWorldToNDC;
}

//// Conversions //////////////////////////////////////////////////////////////

crPoint3 voViewTransform::ScreenToNDC(const crPoint3& screen) const {
    float loX = GetViewPortLoX(), hiX = GetViewPortHiX();
    float loY = GetViewPortLoY(), hiY = GetViewPortHiY();
    // Screen y grows downwards, hence hiY - y: for edges 0 and 600, y = 0 gives 1 and y = 600
    // gives -1. The viewport must not be empty, as its width and height are divisors.
    return crPoint3(2.f * (screen.fX - loX) / (hiX - loX) - 1.f,
                    2.f * (hiY - screen.fY) / (hiY - loY) - 1.f, screen.fZ);
}

crPoint3 voViewTransform::NDCToScreen(const crPoint3& ndc) const {
    float loX = GetViewPortLoX(), hiX = GetViewPortHiX();
    float loY = GetViewPortLoY(), hiY = GetViewPortHiY();
    return crPoint3(loX + (hiX - loX) * (ndc.fX + 1.f) * 0.5f,
                    loY + (hiY - loY) * (1.f - ndc.fY) * 0.5f, ndc.fZ);
}

crPoint3 voViewTransform::CameraToNDC(const crPoint3& camera) const {
    crPoint3 ndc = GetCameraToNDC() * camera;
    if (!GetOrthogonal()) {
        // The perspective divide; the point's camera depth must not be 0.
        ndc.fX /= camera.fZ;
        ndc.fY /= camera.fZ;
    }
    return ndc;
}

crPoint3 voViewTransform::NDCToCamera(const crPoint3& ndc) const {
    const crMatrix44& m = GetCameraToNDC();
    // z is read as the camera depth, not as an NDC depth, so a result of CameraToNDC needs its z
    // replaced before it comes here.
    float d = ndc.fZ;
    if (GetOrthogonal())
        return crPoint3((ndc.fX - m.fMap[0][3]) / m.fMap[0][0],
                        (ndc.fY - m.fMap[1][3]) / m.fMap[1][1], d);
    return crPoint3((ndc.fX - m.fMap[0][2]) * d / m.fMap[0][0],
                    (ndc.fY - m.fMap[1][2]) * d / m.fMap[1][1], d);
}

crPoint3 voViewTransform::WorldToNDC(const crPoint3& world) const {
    // Goes through camera space instead of fWorldToNDC, because the perspective divide needs the
    // camera depth.
    return CameraToNDC(WorldToCamera(world));
}

crPoint3 voViewTransform::ScreenToCamera(const crPoint3& screen) const {
    return NDCToCamera(ScreenToNDC(screen));
}

crPoint3 voViewTransform::ScreenToWorld(const crPoint3& screen) const {
    return CameraToWorld(ScreenToCamera(screen));
}

crPoint3 voViewTransform::WorldToScreen(const crPoint3& world) const {
    return NDCToScreen(WorldToNDC(world));
}

crPoint3 voViewTransform::NDCToMap(const crPoint3& ndc) const {
    // y is not flipped here: with the default range, NDC -1 gives 0 and 1 gives 1 on both x and y.
    return crPoint3(fMapMin.fX + (ndc.fX + 1.f) * 0.5f * (fMapMax.fX - fMapMin.fX),
                    fMapMin.fY + (ndc.fY + 1.f) * 0.5f * (fMapMax.fY - fMapMin.fY),
                    fMapMin.fZ + ndc.fZ * (fMapMax.fZ - fMapMin.fZ));
}

//// Stream record ////////////////////////////////////////////////////////////

void voViewTransform::Read(crStream* stream) {
    // The matrices derived from the volume are not in the record, so masking the cache bits makes
    // both rebuild from the values read below.
    fFlags = stream->ReadLE32() & ~uint32_t(kSetMask);
    fCameraToWorld.Read(stream);
    fWorldToCamera.Read(stream);
    fMin.Read(stream);
    fMax.Read(stream);
    fWidth = stream->ReadLE16();
    fHeight = stream->ReadLE16();
    fViewPortX.Read(stream);
    fViewPortY.Read(stream);
    fMapMin.Read(stream);
    fMapMax.Read(stream);
}

void voViewTransform::Write(crStream* stream) const {
    stream->WriteLE32(fFlags & ~uint32_t(kSetMask));
    fCameraToWorld.Write(stream);
    fWorldToCamera.Write(stream);
    fMin.Write(stream);
    fMax.Write(stream);
    stream->WriteLE16(fWidth);
    stream->WriteLE16(fHeight);
    fViewPortX.Write(stream);
    fViewPortY.Write(stream);
    fMapMin.Write(stream);
    fMapMax.Write(stream);
}
