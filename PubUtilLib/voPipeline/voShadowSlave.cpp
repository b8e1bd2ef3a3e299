/*
 * Computes, for one shadow, the view its caster is rendered from and the matrix that takes world
 * points into the shadow map. The orthographic and positional kinds fit a view around the caster's
 * bounds in light space, while the third kind works in the viewer's device space and looks from
 * the light's vanishing point. Before SetupViewTransform runs, the two light matrices, the caster
 * bounds and the map size must be filled in, and for the first two kinds the attenuation distance
 * too. On a false return the view and the texture matrix keep their earlier contents.
 */
#include "voPipeline/voShadowSlave.h"

#include "voPipeline.h"
#include "voPipeline/vo3DPipeline.h"

#include <algorithm>
#include <cmath>

namespace {

// All elements zero, not flagged as the identity.
crMatrix44 ZeroMatrix() {
    crMatrix44 m;
    for (auto& row : m.fMap)
        std::fill(std::begin(row), std::end(row), 0.f);
    // The cells are written straight into fMap, so the flag has to be dropped by hand before
    // callers set single cells and multiply.
    m.NotIdentity();
    return m;
}

// Looks at x and y alone, the extents the callers divide by to get their scales; z is not tested.
bool AnyNaN(const crBounds3Ext& b) {
    return std::isnan(b.GetMins().fX) || std::isnan(b.GetMins().fY) || std::isnan(b.GetMaxs().fX) ||
           std::isnan(b.GetMaxs().fY);
}

// Both projection bits together. Clearing them marks the held matrices as not set, so that those
// of an earlier box or depth range are not taken for current ones.
constexpr uint32_t kProjectionSet =
    voViewTransform::kCameraToNDCSet | voViewTransform::kWorldToNDCSet;

} // namespace

voShadowSlave::voShadowSlave()
    : fWorldToLight(ZeroMatrix()), fLightToWorld(ZeroMatrix()), fWorldToTexture(ZeroMatrix()),
      fCastLUT(ZeroMatrix()), fRcvLUT(ZeroMatrix()) {}

voShadowSlave::~voShadowSlave() {
    // The pool that owns the slave is going: the queue must not keep it.
    if (fQueuedIn)
        fQueuedIn->IRemoveShadowSlave(this);
}

// Has no failure path: the result is true for whatever bounds it is given.
bool voShadowSlave::ISetupOrthoViewTransform() {
    crBounds3Ext b = fCasterWorldBounds;
    b.Transform(&fWorldToLight);
    const crPoint3 mins = b.GetMins();
    const crPoint3 maxs = b.GetMaxs();
    const crPoint3 centre = b.GetCenter();

    const crPoint3 viewMin(mins.fX, mins.fY, mins.fZ);
    // The far plane is measured from the middle of the caster, not its far side: a centre at depth
    // 50 with fAttenDist 20 puts it at 70.
    const crPoint3 viewMax(maxs.fX, maxs.fY, centre.fZ + fAttenDist);

    // x onto 0 to 1 and y onto 1 to 0 across the box.
    crMatrix44 texture = ZeroMatrix();
    const float dx = maxs.fX - mins.fX;
    const float dy = maxs.fY - mins.fY;
    // With x from 10 to 30 the scale is 0.05 and the offset -0.5, so 10 lands on 0 and 30 on 1.
    texture.fMap[0][0] = 1.f / dx;
    texture.fMap[0][3] = -mins.fX / dx;
    texture.fMap[1][1] = -1.f / dy;
    texture.fMap[1][3] = -mins.fY / dy;
    // Depth passes through unscaled, so the third texture coordinate is the distance along the
    // light's z axis in world units.
    texture.fMap[2][2] = 1.f;
    texture.fMap[3][3] = 1.f;
    fWorldToTexture = texture * fWorldToLight;

    fView.SetScreenSize(static_cast<uint16_t>(fWidth), static_cast<uint16_t>(fHeight));
    fView.SetViewPort(0.f, 0.f, static_cast<float>(fWidth), static_cast<float>(fHeight), false);
    fView.SetOrthogonal(true);
    fView.SetView(viewMin, viewMax);
    fView.fFlags &= ~kProjectionSet;
    fView.SetCameraTransform(fWorldToLight, fLightToWorld);

    // The third column of light-to-world is the light's z axis expressed in world space.
    fLightDir =
        crVector3(fLightToWorld.fMap[0][2], fLightToWorld.fMap[1][2], fLightToWorld.fMap[2][2]);
    SetFlag(kReverseCull, true);
    SetFlag(kPositional, false);
    return true;
}

bool voShadowSlave::ISetupPerspViewTransform() {
    crBounds3Ext b = fCasterWorldBounds;
    b.Transform(&fWorldToLight);
    // Leaves before fView, fWorldToTexture or the flags are touched.
    if (AnyNaN(b))
        return false;
    const crPoint3 mins = b.GetMins();
    const crPoint3 maxs = b.GetMaxs();
    const crPoint3 centre = b.GetCenter();

    // Nothing nearer than one unit to the light.
    const float hither = std::max(mins.fZ, 1.f);
    // The frustum is symmetric about the light's axis, so the wider side decides. With hither 4
    // and x from -1 to 2 the cotangent is 4 / 2 = 2, and the narrower side gets unused room.
    const float cotX = hither / std::max(maxs.fX, -mins.fX);
    const float cotY = hither / std::max(maxs.fY, -mins.fY);
    const float w = static_cast<float>(fWidth);
    const float h = static_cast<float>(fHeight);

    // A one-texel border, sampling texel centres.
    crMatrix44 texture = ZeroMatrix();
    texture.fMap[0][0] = cotX / 2.f * (w - 2.f) / w;
    texture.fMap[0][2] = (1.f - 0.5f / w) / 2.f;
    texture.fMap[1][1] = -cotY / 2.f * (h - 2.f) / h;
    texture.fMap[1][2] = (1.f - 0.5f / h) / 2.f;
    // Rows two and three both yield light-space z: the third coordinate keeps plain depth, and the
    // fourth is the divisor that makes x and y perspective.
    texture.fMap[2][2] = 1.f;
    texture.fMap[3][2] = 1.f;
    fWorldToTexture = texture * fWorldToLight;

    // Widens the view by the border: cotX 2 and a width of 100 give 1 / (2 * 0.98), about 0.51
    // instead of 0.5, so the caster stays inside the outermost texels.
    const float halfX = 1.f / (cotX * (1.f - 2.f / w));
    const float halfY = 1.f / (cotY * (1.f - 2.f / h));
    fView.SetScreenSize(static_cast<uint16_t>(fWidth), static_cast<uint16_t>(fHeight));
    fView.SetViewPort(0.f, 0.f, w, h, false);
    fView.SetPerspective(true);
    fView.SetView(crPoint3(-halfX, -halfY, hither), crPoint3(halfX, halfY, centre.fZ + fAttenDist));
    fView.fFlags &= ~(kProjectionSet | voViewTransform::kViewPortRelative);
    fView.SetCameraTransform(fWorldToLight, fLightToWorld);

    SetFlag(kPositional, true);
    fLightPos = crPoint3(fLightToWorld.GetTranslate());
    return true;
}

bool voDirectShadowSlave::SetupViewTransform(voPipeline* pipe) {
    (void)pipe;
    return ISetupOrthoViewTransform();
}

bool voPointShadowSlave::SetupViewTransform(voPipeline* pipe) {
    (void)pipe;
    return ISetupPerspViewTransform();
}

// Pass w as 1 for a point and 0 for a direction; with 0 the translation column drops out and the
// result is the point where parallel lines of that direction meet.
crPoint3 voPerspDirSlave::IProject(const crMatrix44& m, const crPoint3& p, float w) {
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.fMap[r][0] * p.fX + m.fMap[r][1] * p.fY + m.fMap[r][2] * p.fZ + m.fMap[r][3] * w;
    return crPoint3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

bool voPerspDirSlave::SetupViewTransform(voPipeline* pipe) {
    // The viewer's camera with a depth range of its own, in device space.
    voViewTransform cam = pipe->GetViewTransform();
    // cam is a copy, so the new depth range does not reach the pipeline's own view. The projection
    // bits are cleared afterwards because the copied matrices belong to the old range.
    cam.SetDepth(30.f, 100.f);
    cam.fFlags &= ~kProjectionSet;
    const crMatrix44 camToDevice = cam.GetCameraToNDC();
    const crMatrix44 worldToDevice = camToDevice * cam.GetWorldToCamera();

    fLightDir =
        crVector3(fLightToWorld.fMap[0][2], fLightToWorld.fMap[1][2], fLightToWorld.fMap[2][2]);
    // The light direction's vanishing point.
    const crPoint3 lightPt =
        IProject(worldToDevice, crPoint3(fLightDir.fX, fLightDir.fY, fLightDir.fZ), 0.f);

    // When the light shines the way the viewer looks, its rays run towards the vanishing point
    // instead of coming from it, so depth seen from that point runs against the light. An exactly
    // perpendicular light counts as not along.
    const bool alongLight = pipe->GetViewDirWorld().InnerProduct(fLightDir) > 0.f;
    SetFlag(kReverseZ, alongLight);
    SetFlag(kReverseCull, alongLight);

    const crPoint3 casterPt = IProject(worldToDevice, fCasterWorldBounds.GetCenter(), 1.f);
    const float dx = casterPt.fX - lightPt.fX;
    const float dy = casterPt.fY - lightPt.fY;
    // A caster almost straight along device z from the light point would make a z up vector nearly
    // parallel to the line of sight, so y is used there. Offsets 0.6 and 0.3 give 0.45 and choose
    // y; 1 and 0 choose z.
    const crVector3 up =
        dx * dx + dy * dy < 0.5f ? crVector3(0.f, 1.f, 0.f) : crVector3(0.f, 0.f, 1.f);
    crMatrix44 lookAt;
    lookAt.MakeCamera(lightPt, casterPt, up);

    // The box is the viewer's whole device volume, not the caster's bounds, so the map spans all
    // that the depth range above lets the viewer see.
    const crPoint3 corners[2] = {crPoint3(-1.f, -1.f, 0.f), crPoint3(1.f, 1.f, 1.f)};
    crBounds3Ext b;
    b.Reset(2, corners);
    b.Transform(&lookAt);
    // A division by zero in IProject can arrive here as NaN. By now fLightDir and the two reverse
    // flags have already been changed.
    if (AnyNaN(b))
        return false;
    const crPoint3 mins = b.GetMins();
    const crPoint3 maxs = b.GetMaxs();
    const float hither = std::max(mins.fZ, 1.f);
    const float yon = maxs.fZ;
    const float cotX = hither / std::max(maxs.fX, -mins.fX);
    const float cotY = hither / std::max(maxs.fY, -mins.fY);
    const float w = static_cast<float>(fWidth);
    const float h = static_cast<float>(fHeight);

    crMatrix44 proj = ZeroMatrix();
    proj.fMap[0][0] = cotX / 2.f;
    proj.fMap[0][2] = (1.f + 0.5f / w) / 2.f;
    proj.fMap[1][1] = -cotY / 2.f;
    proj.fMap[1][2] = (1.f + 0.5f / h) / 2.f;
    // Maps hither to 0 and yon to 1 after the divide. With 1 and 5 the terms are 1.25 and -1.25:
    // depth 1 gives 0, and depth 5 gives 5 / 5 = 1.
    proj.fMap[2][2] = yon / (yon - hither);
    proj.fMap[2][3] = -yon * hither / (yon - hither);
    proj.fMap[3][2] = 1.f;
    fWorldToTexture = proj * lookAt * worldToDevice;

    // Rendered from the real camera, warped into the light's view.
    const voViewTransform& real = pipe->GetViewTransform();
    const float halfX = 1.f / (cotX * (1.f - 2.f / w));
    const float halfY = 1.f / (cotY * (1.f - 2.f / h));
    fView.SetCameraTransform(real.GetWorldToCamera(), real.GetCameraToWorld());
    fView.SetScreenSize(static_cast<uint16_t>(fWidth), static_cast<uint16_t>(fHeight));
    fView.SetViewPort(0.f, 0.f, w, h, false);
    fView.SetPerspective(true);
    fView.SetView(crPoint3(-halfX, -halfY, hither), crPoint3(halfX, halfY, yon));
    fView.fFlags &= ~(kProjectionSet | voViewTransform::kViewPortRelative);
    // Read after SetView and the clearing of the bits, so that it is the projection of the new
    // box; the next statement then replaces it with the full warp. The warp reuses camToDevice so
    // that rendering and texture lookup share one device space.
    const crMatrix44 boxToDevice = fView.GetCameraToNDC();
    fView.fCameraToNDC = boxToDevice * lookAt * camToDevice;
    // Kept as set, so the world-to-device matrix derives from the warp.
    fView.fFlags |= voViewTransform::kCameraToNDCSet;
    fView.fFlags &= ~uint32_t(voViewTransform::kWorldToNDCSet);

    SetFlag(kPositional, false);
    fLightPos = crPoint3(fLightToWorld.GetTranslate());
    return true;
}
