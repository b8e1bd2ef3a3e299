/*
 * Keeps the pipeline state that does not depend on the graphics interface: the view, the render
 * target stack, the layer depth offsets and the material override masks. Changes reach the device
 * through ICameraToDevice, IProjectionToDevice and IRenderTargetToDevice. Camera setters send
 * their matrices at once, whereas the setters for field of view, size and depth only edit the view
 * transform and mark its NDC matrices as not set. The projection then goes out through
 * RefreshScreenMatrices or, when its reset flag is up, ITransformsToDevice, with the offset of the
 * current render layer worked in by IGetProjection.
 */
#include "voPipeline/vo3DPipeline.h"

#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voRenderTarget.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Layer depth offsets: a perspective view scales the depth per layer, an
// orthogonal one shifts it.
constexpr float kDefaultPerspLayerScale = 1e-5f;
constexpr float kDefaultPerspLayerTrans = 2e-5f;
constexpr float kOrthoLayerShift = 1e-4f;

// (row 0 x row 1) . row 2 of the upper 3 x 3: below 0 for a mirroring matrix.
float TripleProduct(const crMatrix44& m) {
    // Only the upper 3 x 3 counts, so a translation has no influence. The identity gives 1; with
    // row 0 negated the result is -1.
    const crVector3 r0(m.fMap[0][0], m.fMap[0][1], m.fMap[0][2]);
    const crVector3 r1(m.fMap[1][0], m.fMap[1][1], m.fMap[1][2]);
    const crVector3 r2(m.fMap[2][0], m.fMap[2][1], m.fMap[2][2]);
    return (r0 % r1).InnerProduct(r2);
}

} // namespace

// ---- Construction -------------------------------------------------------------------

vo3DPipelineBase::vo3DPipelineBase(const crG3DDeviceModeRecord* devMode) {
    // The view is tied to this pipeline before the screen size is written into its transform
    // further down.
    fView.Reset(this);

    fMaxLayersAtOnce = std::numeric_limits<uint32_t>::max();
    fMaxPiggyBacks = 0;

    fTweaks.fDefaultPerspLayerScale = kDefaultPerspLayerScale;
    // Both scales start out equal, so GetZBiasScale reports 0 until SetZBiasScale is called.
    fTweaks.fPerspLayerScale = kDefaultPerspLayerScale;
    fTweaks.fPerspLayerTrans = kDefaultPerspLayerTrans;
    fTweaks.fDefaultLODBias = -0.25f;
    fTweaks.fFogExpApproxStart = 0.f;
    fTweaks.fFogExp2ApproxStart = 0.f;
    fTweaks.fFogEndBias = 0.f;
    fTweaks.fExp2FogKnee = 0.5f;
    fTweaks.fExp2FogKneeVal = 0.15f;
    fTweaks.fExpFogKnee = 0.5f;
    fTweaks.fExpFogKneeVal = 0.15f;

    // A null devMode is accepted: the colour depth is then 0, and a full-screen size keeps the
    // members' initial values.
    const crG3DDeviceMode* mode = devMode ? devMode->GetMode() : nullptr;
    // A windowed pipeline takes its size from the initial parameters even when a mode is given;
    // the mode still supplies the colour depth.
    if (fInitialPipeParams.Windowed) {
        fOrigWidth = static_cast<uint32_t>(fInitialPipeParams.Width);
        fOrigHeight = static_cast<uint32_t>(fInitialPipeParams.Height);
    } else if (mode) {
        fOrigWidth = mode->GetWidth();
        fOrigHeight = mode->GetHeight();
    }
    // The transform takes 16-bit sizes, so neither side may exceed 65535. The same original size
    // serves SetViewTransform as a fallback.
    fView.GetViewTransform().SetScreenSize(static_cast<uint16_t>(fOrigWidth),
                                           static_cast<uint16_t>(fOrigHeight));
    fColorDepth = mode ? mode->GetColorDepth() : 0;
    fVSync = fInitialPipeParams.VSync;
}

// A derived pipeline's destructor has already run by now, so a virtual call made from here ends in
// this class's version or a base's, not in the derived one.
vo3DPipelineBase::~vo3DPipelineBase() {
    // Queued slaves must not keep a pointer to a pipeline that is gone, and
    // the references taken for this frame go with the pipeline.
    IClearShadowSlaves();
    IClearClothingOutfits(fClothingOutfits);
    IClearClothingOutfits(fPrevClothingOutfits);
    // The loop ends when the stack is empty, so it relies on each pop taking an entry off.
    while (!fOverrideMat.empty())
        PopOverrideMaterial(nullptr);
    // Lights outlive the pipeline: none may keep a link into it.
    while (fActiveLights)
        vo3DPipelineBase::UnRegisterLight(fActiveLights);
    fView.ReleaseCullProxy();
}

// ---- Fog and clearing -------------------------------------------------------------

void vo3DPipelineBase::SetDefaultFogEnviron(voFogEnvironment* fog) {
    if (fog)
        fView.SetDefaultFog(*fog);
}

const voFogEnvironment& vo3DPipelineBase::GetDefaultFogEnviron() const {
    return fView.GetDefaultFog();
}

// Colour and depth are independent: a null pointer leaves that value as it is.
void vo3DPipelineBase::SetClear(const crColorRGBA* col, const float* depth) {
    if (col)
        fView.SetClearColor(*col);
    if (depth)
        fView.SetClearDepth(*depth);
}

// ---- Render targets -----------------------------------------------------------------

void vo3DPipelineBase::IMakeCurrentRenderTarget(voRenderTarget* target) {
    fCurrRenderTarget = target;
    if (target) {
        // Assigning takes the new handle's reference before the old one's
        // goes, so a target pushed twice keeps its handle alive.
        fCurrRenderTargetRef = target->GetDeviceRef();
        // The base is the topmost parent; a target without a parent is its own base.
        voRenderTarget* base = target;
        while (base->GetParent())
            base = base->GetParent();
        fCurrBaseRenderTarget = base;
    } else {
        // The main screen: the base target stays what it was.
        fCurrRenderTargetRef = nullptr;
    }
    // The device is told last, when the current target, its handle and its base already describe
    // the new state.
    IRenderTargetToDevice(target);
}

// Null is a valid entry and stands for the main screen. It takes a place on the stack and needs
// its own pop.
void vo3DPipelineBase::PushRenderTarget(voRenderTarget* target) {
    IMakeCurrentRenderTarget(target);
    fRenderTargets.push_back(target);
}

voRenderTarget* vo3DPipelineBase::PopRenderTarget() {
    // A null result can mean an empty stack or a popped entry for the main screen.
    if (fRenderTargets.empty())
        return nullptr;
    voRenderTarget* popped = fRenderTargets.back();
    fRenderTargets.pop_back();
    // After pushing A and B, the first pop returns B and makes A current again; the second returns
    // A and lands here. Unlike a pushed null, an emptied stack also clears the base target.
    if (fRenderTargets.empty()) {
        fCurrRenderTarget = nullptr;
        fCurrBaseRenderTarget = nullptr;
        fCurrRenderTargetRef = nullptr;
        IRenderTargetToDevice(nullptr);
    } else {
        IMakeCurrentRenderTarget(fRenderTargets.back());
    }
    return popped;
}

// ---- Viewport -------------------------------------------------------------------------

uint32_t vo3DPipelineBase::Width() const {
    const voViewTransform& v = fView.GetConstViewTransform();
    float lo = v.fViewPortX.fX;
    float hi = v.fViewPortX.fY;
    if (v.GetViewPortRelative()) {
        lo *= v.GetScreenWidth();
        hi *= v.GetScreenWidth();
    }
    // Each edge is cut to a whole pixel before subtracting, so viewports that share an edge add up
    // to the full width. On a screen 801 wide, 0 to 0.5 gives 400 and 0.5 to 1 gives 801 - 400 =
    // 401.
    return static_cast<uint32_t>(static_cast<int32_t>(hi) - static_cast<int32_t>(lo));
}

uint32_t vo3DPipelineBase::Height() const {
    const voViewTransform& v = fView.GetConstViewTransform();
    float lo = v.fViewPortY.fX;
    float hi = v.fViewPortY.fY;
    if (v.GetViewPortRelative()) {
        lo *= v.GetScreenHeight();
        hi *= v.GetScreenHeight();
    }
    // The upper edge must not lie below the lower one: a negative difference would turn into a
    // huge unsigned height.
    return static_cast<uint32_t>(static_cast<int32_t>(hi) - static_cast<int32_t>(lo));
}

// ---- Debug flags and properties ---------------------------------------------------

void vo3DPipelineBase::SetDebugFlag(uint32_t flag, bool on) {
    // Clearing a flag beyond the vector grows it too, as setting does.
    fDebugFlags.SetBit(flag, on);
}

bool vo3DPipelineBase::IsDebugFlagSet(uint32_t flag) const {
    return fDebugFlags.IsBitSet(flag);
}

// Here prop is a mask that may hold several bits, whereas SetDebugFlag takes the number of a
// single bit.
void vo3DPipelineBase::SetProperty(uint32_t prop, bool on) {
    if (on)
        fProperties |= prop;
    else
        fProperties &= ~prop;
}

// ---- Camera and view ------------------------------------------------------------------

crPoint3 vo3DPipelineBase::GetViewPositionWorld() const {
    return fView.GetConstViewTransform().GetPosition();
}

crVector3 vo3DPipelineBase::GetViewAcrossWorld() const {
    return fView.GetConstViewTransform().GetAcross();
}

crVector3 vo3DPipelineBase::GetViewUpWorld() const {
    return fView.GetConstViewTransform().GetUp();
}

crVector3 vo3DPipelineBase::GetViewDirWorld() const {
    return fView.GetConstViewTransform().GetDirection();
}

void vo3DPipelineBase::GetViewAxesWorld(crVector3 axes[3]) const {
    axes[0] = GetViewAcrossWorld();
    axes[1] = GetViewUpWorld();
    axes[2] = GetViewDirWorld();
}

void vo3DPipelineBase::GetFOV(float& fovX, float& fovY) const {
    const voViewTransform& v = fView.GetConstViewTransform();
    // In a perspective view fMin and fMax hold the tangents of the edge angles. Each edge is
    // converted separately, so off-centre views come out right too: edges at -1 and 1 give 45 + 45
    // = 90 degrees.
    fovX = (std::atan(v.fMax.fX) - std::atan(v.fMin.fX)) * kRadToDeg;
    fovY = (std::atan(v.fMax.fY) - std::atan(v.fMin.fY)) * kRadToDeg;
}

void vo3DPipelineBase::SetFOV(float fovX, float fovY) {
    voViewTransform& v = fView.GetViewTransform();
    // The arguments are full angles in degrees and must stay below 180, where the tangent of the
    // half angle runs off to infinity. An fovX of 90 gives edges at 1 and -1.
    v.fMax.fX = std::tan(fovX * 0.5f * kDegToRad);
    v.fMax.fY = std::tan(fovY * 0.5f * kDegToRad);
    v.fMin.fX = -v.fMax.fX;
    v.fMin.fY = -v.fMax.fY;
    // Dropping kOrthogonal turns the view into a perspective one. The other two flags go because
    // matrices made from the old edges no longer fit.
    v.fFlags &= ~uint32_t(voViewTransform::kOrthogonal | voViewTransform::kCameraToNDCSet |
                          voViewTransform::kWorldToNDCSet);
}

void vo3DPipelineBase::GetSize(float& width, float& height) const {
    width = fView.GetConstViewTransform().GetScreenWidth();
    height = fView.GetConstViewTransform().GetScreenHeight();
}

void vo3DPipelineBase::SetSize(float width, float height) {
    voViewTransform& v = fView.GetViewTransform();
    // The same fields that hold tangents for a perspective view hold half extents here: a width of
    // 800 gives edges at -400 and 400. Setting kOrthogonal below is what makes them read that way.
    v.fMax.fX = width * 0.5f;
    v.fMax.fY = height * 0.5f;
    v.fMin.fX = -v.fMax.fX;
    v.fMin.fY = -v.fMax.fY;
    v.fFlags |= voViewTransform::kOrthogonal;
    v.fFlags &= ~uint32_t(voViewTransform::kCameraToNDCSet | voViewTransform::kWorldToNDCSet);
}

void vo3DPipelineBase::GetDepth(float& hither, float& yon) const {
    hither = fView.GetConstViewTransform().GetHither();
    yon = fView.GetConstViewTransform().GetYon();
}

void vo3DPipelineBase::SetDepth(float hither, float yon) {
    voViewTransform& v = fView.GetViewTransform();
    v.fMin.fZ = hither;
    v.fMax.fZ = yon;
    // The projection kind is left alone, so the new depth range serves perspective and orthogonal
    // views alike.
    v.fFlags &= ~uint32_t(voViewTransform::kCameraToNDCSet | voViewTransform::kWorldToNDCSet);
}

void vo3DPipelineBase::SetZBiasScale(float scale) {
    // The argument is an addition to the normal factor of 1. Passing 0 restores the defaults, 1
    // doubles them to 2e-5 and 4e-5, and -1 removes both offsets.
    scale += 1.f;
    fTweaks.fPerspLayerScale = fTweaks.fDefaultPerspLayerScale * scale;
    fTweaks.fPerspLayerTrans = kDefaultPerspLayerTrans * scale;
}

float vo3DPipelineBase::GetZBiasScale() const {
    // Undoes the added 1 of SetZBiasScale, and relies on the default scale not being 0.
    return fTweaks.fPerspLayerScale / fTweaks.fDefaultPerspLayerScale - 1.f;
}

const crMatrix44& vo3DPipelineBase::GetWorldToCamera() const {
    return fView.GetConstViewTransform().GetWorldToCamera();
}

const crMatrix44& vo3DPipelineBase::GetCameraToWorld() const {
    return fView.GetConstViewTransform().GetCameraToWorld();
}

const voViewTransform& vo3DPipelineBase::GetViewTransform() const {
    return fView.GetConstViewTransform();
}

void vo3DPipelineBase::ICameraChanged(bool leftHanded) {
    fView.MakeCullTreeDirty();
    fView.SetWorldToCamLeftHanded(leftHanded);
    const voViewTransform& v = fView.GetConstViewTransform();
    ICameraToDevice(v.GetWorldToCamera(), v.GetCameraToWorld());
    // The camera has just been sent, so its reset flag is dropped; otherwise ITransformsToDevice
    // would advance fFrame a second time for the same change.
    fView.ClearXformResetFlags(voPipelineViewSettings::kResetCamera);
    fFrame++;
}

void vo3DPipelineBase::SetWorldToCamera(const crMatrix44& w2c, const crMatrix44& c2w) {
    // Both matrices are stored as given, so the caller must pass a c2w that is the inverse of w2c.
    fView.GetViewTransform().SetCameraTransform(w2c, c2w);
    crMatrix44 probe = w2c; // IsIdentity caches its answer in the matrix
    // An identity matrix does not mirror, so the triple product is skipped for it.
    ICameraChanged(probe.IsIdentity() ? false : TripleProduct(w2c) < 0.f);
}

void vo3DPipelineBase::SetViewTransform(const voViewTransform& trans) {
    voViewTransform& v = fView.GetViewTransform();
    v = trans;
    // This has to follow the assignment, which overwrites the screen size. If either side is 0,
    // both are taken from the original size.
    if (!trans.GetScreenWidth() || !trans.GetScreenHeight())
        v.SetScreenSize(static_cast<uint16_t>(fOrigWidth), static_cast<uint16_t>(fOrigHeight));
    ICameraChanged(v.GetWorldToCamera().GetParity());
}

crMatrix44 vo3DPipelineBase::IGetProjection() const {
    const voViewTransform& v = fView.GetConstViewTransform();
    // A copy is changed here, so the view's own matrix stays free of layer offsets. Layer 0 leaves
    // the projection as it is.
    crMatrix44 proj = v.GetCameraToNDC();
    const float layer = static_cast<float>(fCurrRenderLayer);
    if (v.GetOrthogonal()) {
        // Layer 2 is shifted by 2e-4 towards smaller depth, the same amount at every distance.
        proj.fMap[2][3] -= layer * kOrthoLayerShift;
    } else {
        // With the default tweaks, layer 2 gives s = 0.99998 and t of about -4e-5.
        const float s = 1.f - layer * fTweaks.fPerspLayerScale;
        const float t = -s * layer * fTweaks.fPerspLayerTrans;
        // In a centred view x, y and w shrink by the same s, so the picture stays in place after
        // the divide and only the depth changes.
        proj.fMap[0][0] *= s;
        proj.fMap[1][1] *= s;
        // This uses fMap[3][2] before the next line scales it. Since t already contains s, the
        // divide by w leaves a depth offset of exactly -layer * fPerspLayerTrans from this term;
        // swapping the two lines would apply s twice.
        proj.fMap[2][2] = s * proj.fMap[2][2] + proj.fMap[3][2] * t;
        proj.fMap[3][2] *= s;
    }
    return proj;
}

void vo3DPipelineBase::RefreshScreenMatrices() {
    fView.MakeCullTreeDirty();
    // Sends the projection whether or not a reset is pending. Clearing the flag afterwards keeps
    // ITransformsToDevice from sending it again.
    IProjectionToDevice(IGetProjection());
    fView.ClearXformResetFlags(voPipelineViewSettings::kResetProjection);
}

void vo3DPipelineBase::ITransformsToDevice() {
    // Only what is flagged is handled, and each branch lowers its own flag, so a second call
    // without new changes does nothing.
    const uint8_t resets = fView.GetXformResetFlags();
    if (!resets)
        return;
    // No matrix goes out here: ICameraChanged sends the camera matrices itself. A pending camera
    // reset only advances the frame count.
    if (resets & voPipelineViewSettings::kResetCamera) {
        fFrame++;
        fView.ClearXformResetFlags(voPipelineViewSettings::kResetCamera);
    }
    if (resets & voPipelineViewSettings::kResetL2W)
        fView.ClearXformResetFlags(voPipelineViewSettings::kResetL2W);
    if (resets & voPipelineViewSettings::kResetProjection) {
        IProjectionToDevice(IGetProjection());
        fView.ClearXformResetFlags(voPipelineViewSettings::kResetProjection);
    }
}

void vo3DPipelineBase::ScreenToWorldPoint(int n, uint32_t stride, const int32_t* scrX,
                                          const int32_t* scrY, float dist, uint32_t strideOut,
                                          crPoint3* worldOut) {
    // The strides are part of the interface but the arrays are always
    // consecutive elements.
    (void)stride;
    (void)strideOut;
    if (n <= 0)
        return;
    const voViewTransform& v = fView.GetConstViewTransform();
    // This is the plain projection without the layer offset that IGetProjection adds, so the
    // result does not depend on the current render layer.
    const crMatrix44& proj = v.GetCameraToNDC();
    // A copy is needed because IsIdentity writes its cached answer into the matrix. Testing once
    // before the loop spares each point a multiplication when the camera matrix is the identity.
    crMatrix44 c2w = v.GetCameraToWorld();
    const bool identity = c2w.IsIdentity();
    for (int i = 0; i < n; ++i) {
        const crPoint3 ndc =
            v.ScreenToNDC(static_cast<float>(scrX[i]), static_cast<float>(scrY[i]), dist);
        const float d = ndc.fZ;
        // Undoes the perspective divide by solving for camera x and y at depth d. With fMap[0][2]
        // = 0 and fMap[0][0] = 1, an NDC x of 0.5 at depth 10 gives a camera x of 5.
        crPoint3 cam((ndc.fX - proj.fMap[0][2]) * d / proj.fMap[0][0],
                     (ndc.fY - proj.fMap[1][2]) * d / proj.fMap[1][1], d);
        worldOut[i] = identity ? cam : c2w * cam;
    }
}

// ---- Material state overrides --------------------------------------------------------

uint32_t vo3DPipelineBase::GetMaterialOverrideOn(crGMatState::StateIdx category) const {
    return fMatOverOn.Value(category);
}

uint32_t vo3DPipelineBase::GetMaterialOverrideOff(crGMatState::StateIdx category) const {
    return fMatOverOff.Value(category);
}

crGMatState vo3DPipelineBase::PushMaterialOverride(const crGMatState& state, bool on) {
    crGMatState& forced = on ? fMatOverOn : fMatOverOff;
    crGMatState& freed = on ? fMatOverOff : fMatOverOn;
    // Copied before the loop, which edits the mask in place. The caller keeps this value and gives
    // it to PopMaterialOverride with the same on argument.
    const crGMatState previous = forced;
    for (uint32_t i = 0; i < crGMatState::kNumStates; ++i) {
        const auto idx = static_cast<crGMatState::StateIdx>(i);
        forced.Value(idx) |= state.Value(idx);
        // A bit forced one way is taken out of the opposite mask, so the pushed bits do not stand
        // in both. With 0x4 on and 0x3 off, pushing 0x1 on gives 0x5 on and 0x2 off, and returns
        // 0x4.
        freed.Value(idx) &= ~state.Value(idx);
    }
    // Raised on each push and pop, even when no mask bit has changed.
    fForceMatHandle = true;
    return previous;
}

crGMatState vo3DPipelineBase::PushMaterialOverride(crGMatState::StateIdx category, uint32_t bits,
                                                   bool on) {
    crGMatState& forced = on ? fMatOverOn : fMatOverOff;
    crGMatState& freed = on ? fMatOverOff : fMatOverOn;
    const crGMatState previous = forced;
    // Only the given category changes, but the returned copy covers all of them, so it can be
    // restored the same way as one from the other overload.
    forced.Value(category) |= bits;
    freed.Value(category) &= ~bits;
    fForceMatHandle = true;
    return previous;
}

void vo3DPipelineBase::PopMaterialOverride(const crGMatState& restore, bool on) {
    crGMatState& forced = on ? fMatOverOn : fMatOverOff;
    crGMatState& freed = on ? fMatOverOff : fMatOverOn;
    // The whole mask is replaced, not just the bits of one push, so nested overrides must be
    // popped in reverse order.
    forced = restore;
    for (uint32_t i = 0; i < crGMatState::kNumStates; ++i) {
        const auto idx = static_cast<crGMatState::StateIdx>(i);
        // Restored bits are cleared from the opposite mask, in case a push the other way has put
        // them there in the meantime.
        freed.Value(idx) &= ~restore.Value(idx);
    }
    fForceMatHandle = true;
}

const crGMatState& vo3DPipelineBase::GetMaterialOverride(bool on) const {
    // This refers to the live mask, which later pushes and pops change; a caller that needs the
    // present value must copy it.
    return on ? fMatOverOn : fMatOverOff;
}
