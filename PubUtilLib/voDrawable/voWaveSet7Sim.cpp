// voWaveSet7: the running water - wave initialisation and replacement, the
// evaluation tick that floats buoys, the render pass that advances the
// waves and writes the shader constants, and the shore wave passes.
#include "voDrawable/voWaveSet7.h"

#include "CoreLib/crFastMath.h"
#include "crGMatState.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDrawableSpans.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voImpulseMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPhysical.h"
#include "voPipeline.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// 2 pi x 30: the deep-water dispersion's scale (phase speed sqrt(2 pi 30 / L)).
constexpr float kDispersion = 188.49556f;
// Both the buoy tick and the render pass cap their step at this many seconds, so after a long
// stall or a spell out of sight the water moves on by 0.3 s at most instead of jumping.
constexpr float kMaxStep = 0.3f;

// The whole part removed, toward zero: keeps a phase in (-1, 1).
float IFrac(float v) {
    return v - std::trunc(v);
}

// One step of a wave set's fade cycle: the wave at index fades by del a
// second; faded out, a fresh wave fades in from where the step overshot;
// faded in, the set waits hold seconds, then the next wave fades out at
// outSpeed. Returns the wave to start afresh, or -1.
template <size_t N>
int32_t IStepFadeCycle(float dt, std::array<float, N>& fades, int32_t& index, float& del,
                       float& countDown, float outSpeed, float hold) {
    // del doubles as the state: negative is fading out, positive is fading in, and zero is holding
    // while countDown runs. An index outside the array while fading leaves everything as it is.
    if (del != 0.f) {
        if (index < 0 || index >= int32_t(N))
            return -1;
        float& fade = fades[size_t(index)];
        fade += del * dt;
        if (fade <= 0.f) {
            // The new wave starts with one full step's rise, and del flips so that it comes in at
            // the rate the old one went out. At del -0.5 and dt 0.1 the fade restarts at 0.05 and
            // del becomes 0.5.
            fade = -(del * dt);
            del = -del;
            return index;
        }
        if (fade >= 1.f) {
            fade = 1.f;
            del = 0.f;
            countDown = hold;
        }
        return -1;
    }
    countDown -= dt;
    if (countDown <= 0.f) {
        del = outSpeed;
        // The fade itself begins on the next call. An index of -1 is a valid start, since it steps
        // to 0, and the last wave is followed by the first.
        index = (index + 1) % int32_t(N);
    }
    return -1;
}

} // namespace

// ---- Wave initialisation ----

void voWaveSet7::IInitWave(uint32_t i) {
    // Replaces one geometric wave with a random one. ITransition calls this when the wave has
    // faded out, which hides the jump in length, phase and direction.
    voWorldWave7& wave = fWorldWaves[i];
    const float minLen = fState.fGeoState.fMinLength.Value();
    const float maxLen = fState.fGeoState.fMaxLength.Value();
    const float len = minLen + (maxLen - minLen) * fRand.RandZeroToOne();
    wave.fLength = len;
    wave.fFreq = kTwoPi / len;
    wave.fPhase = 0.f;
    // The amplitude stays zero only until IUpdateWaves derives it from the length and the fade, so
    // that call has to come later in the same frame.
    wave.fAmplitude = 0.f;

    const float theta = fRand.RandMinusOneToOne() * fState.fGeoState.fAngleDev.Value();
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    // The wind turned by theta, a random angle in radians within plus or minus fAngleDev. Wind (0,
    // 1) with theta 0.1 gives about (0.1, 0.995); the turn keeps the wind's length.
    wave.fDir = crPoint3(c * fWindDir.fX + s * fWindDir.fY, c * fWindDir.fY - s * fWindDir.fX, 0.f);
}

void voWaveSet7::IInitTexWave(uint32_t i) {
    // Builds one ripple wave for the composite texture. Unlike the geometric waves, its length
    // follows from its index and only its direction and phase are random.
    TexWaveDesc& wave = fTexWaves[i];
    const float r = fRand.RandMinusOneToOne();
    const double theta = double(r * fState.fTexState.fAngleDev.Value());
    const float s = static_cast<float>(std::sin(theta));
    const float c = static_cast<float>(std::cos(theta));
    const float wx = fWindDir.fX;
    const float wy = fWindDir.fY;
    // At theta zero this is (-wx, wy), the wind mirrored in x, so these directions are not in the
    // same frame as those of fWorldWaves.
    const float dirX = wy * s - wx * c;
    const float dirY = wx * s + wy * c;

    // Turns world lengths into composite texels. The lengths are then spread evenly by index, from
    // the minimum at 0 to the maximum at 15.
    const float scale = float(kCompositeSize) / fState.fRippleScale.Value();
    const float maxLen = fState.fTexState.fMaxLength.Value() * scale;
    const float minLen = fState.fTexState.fMinLength.Value() * scale;
    const float len = minLen + (float(i) / 15.f) * (maxLen - minLen);

    // Whole wave vectors make every texture wave tile the composite.
    const float freq = float(kCompositeSize) / len;
    // Rounding shifts both length and direction a little, so both are worked out again from the
    // rounded vector below. With freq 5.3 along (0.6, 0.8), (3.18, 4.24) becomes (3, 4); its size
    // is 5, so the wave is a fifth of the composite long and still runs along (0.6, 0.8).
    const float kx = std::round(freq * dirX);
    const float ky = std::round(freq * dirY);
    wave.fRotScale00 = kx;
    wave.fRotScale01 = ky;

    const float inv = crFastMath::InvSqrt(kx * kx + ky * ky);
    wave.fLen = float(kCompositeSize) * inv;
    wave.fFreq = kTwoPi / wave.fLen;
    wave.fAmp = wave.fLen * fState.fTexState.fAmpOverLen.Value();
    wave.fDirX = kx * inv;
    wave.fDirY = ky * inv;

    // This phase is counted in whole turns and ends up as a texture offset, while the phase of a
    // geometric wave is in radians. The two can't be swapped.
    wave.fPhase = fRand.RandZeroToOne();
}

// ---- Evaluation tick: buoys ----

void voWaveSet7::IOnEval(float delSecs) {
    if (!fFixedVShader)
        ICheckMaterials();

    // The flag is cleared only once fEnvMap has converted to a dynamic map, so a request made
    // before the map is there is tried again on each tick.
    if (fTrialUpdate & kReRenderEnvMap) {
        if (voDynamicEnvMap* env = voDynamicEnvMap::ConvertNoRef(fEnvMap)) {
            // Handed over at once: the map sets its requests up again and
            // submits them on its next render message.
            auto* cmd = new voDynamicEnvMapMsg;
            cmd->fCmd = voDynamicEnvMapMsg::kReRender;
            env->MsgReceive(cmd);
            cmd->UnRef();
            fTrialUpdate &= ~kReRenderEnvMap;
        }
    }

    // Comes before the early return because the wave set needs its wind direction even when it has
    // no buoys.
    IUpdateWindDir();

    if (fBuoys.empty())
        return;
    const float dt = std::min(kMaxStep, delSecs);
    for (voSceneObject* buoy : fBuoys)
        IFloatBuoy(buoy, dt);
}

void voWaveSet7::IFloatBuoy(voSceneObject* buoy, float dt) {
    if (!buoy)
        return;
    // An object lacking a simulation interface, a physical or a draw interface is passed over: the
    // physical takes the messages and the draw interface supplies the bounds.
    const voSimulationInterface* sim = buoy->GetSimulationInterface();
    const voDrawInterface* di = buoy->GetDrawInterface();
    if (!sim || !sim->GetPhysical() || !di)
        return;
    const voKey physKey = sim->GetPhysical()->GetKey();

    const crBounds3Ext bnd = di->GetWorldBounds();
    const crPoint3 ctr = bnd.GetCenter();

    // The surface over the centre and its slope.
    float height = fState.fWaterHeight.Value();
    float slopeX = 0.f;
    float slopeY = 0.f;
    for (const voWorldWave7& w : fWorldWaves) {
        // The same sum of sines that the wave state describes: height is the water level plus A
        // sin(k d.p + phase). The slopes gather minus its derivative in x and y, which with a z of
        // 1 make the upward normal.
        const float theta = w.fFreq * (w.fDir.fX * ctr.fX + w.fDir.fY * ctr.fY) + w.fPhase;
        float s = 0.f;
        float c = 0.f;
        crFastMath::SinCosAppr(theta, s, c);
        height += w.fAmplitude * s;
        const float k = -w.fFreq * w.fAmplitude * c;
        slopeX += k * w.fDir.fX;
        slopeY += k * w.fDir.fY;
    }
    crVector3 norm(slopeX, slopeY, 1.f);
    crFastMath::NormalizeAppr(norm);
    // The surface made steeper, so that a buoy leans into the waves.
    crVector3 steep(fScrunchScale * norm.fX, fScrunchScale * norm.fY, norm.fZ);
    crFastMath::NormalizeAppr(steep);

    // The surface point is shifted sideways against the normal by fScrunchLen, its height
    // unchanged. The tilted plane through it is then solved for z straight over the box centre.
    // The division holds because the normal starts with z at 1 and normalising keeps it positive.
    const crPoint3 surf(ctr.fX - fScrunchLen * norm.fX, ctr.fY - fScrunchLen * norm.fY, height);
    const float zSurf = ctr.fZ + steep.InnerProduct(surf - ctr) / steep.fZ;

    crPoint2 range;
    bnd.TestPlane(steep, range);
    // How far the plane lies above the lowest reach of the box, measured along the steepened
    // normal rather than straight down.
    const float depth = steep.InnerProduct(crVector3(ctr.fX, ctr.fY, zSurf)) - range.fX;
    if (depth < 0.f)
        return; // above the water

    const crPoint3& mins = bnd.GetMins();
    const crPoint3& maxs = bnd.GetMaxs();
    const float boxHeight = maxs.fZ - mins.fZ;
    // Depth beyond the box's own height adds no more lift. A box 2 by 2 by 1 sunk by 0.5 displaces
    // 2, so a step of 0.1 s sends an upward impulse of 0.2.
    const float sub = std::min(boxHeight, depth);
    const float volume = (maxs.fX - mins.fX) * (maxs.fY - mins.fY) * sub;

    (new voImpulseMsg(GetKey(), physKey, crVector3(0.f, 0.f, dt * volume)))->Send();
    // Damping grows from 0.1 when just touching to 0.2 when fully under; the half-sunk box gets
    // 0.15. The test keeps a flat box from dividing by zero.
    if (boxHeight > 0.f)
        (new voDampMsg(GetKey(), physKey, 0.1f + 0.1f * sub / boxHeight))->Send();
}

// ---- Render pass ----

void voWaveSet7::IOnRender(voPipeline* pipe) {
    if (!pipe || fTargBnds.empty())
        return;
    // While none of the target bounds is in view nothing advances, neither phases nor fades nor
    // fLastTime. The first visible frame then sees a long gap, which the cap shortens.
    bool seen = false;
    for (const crBounds3Ext& b : fTargBnds) {
        if (pipe->TestVisibleWorld(b)) {
            seen = true;
            break;
        }
    }
    if (!seen)
        return;

    fCurrTime = crTimer::GetSysSeconds();
    float dt =
        fLastTime > 0.0 ? static_cast<float>(fCurrTime - fLastTime) : crTimer::GetDelSysSeconds();
    dt = std::min(dt, kMaxStep);

    // The reference object overrides the state on every visible frame: wind is its negated y axis
    // in the ground plane and water height is its z position. Values set elsewhere for these two
    // don't last while it is present.
    if (fRefObj) {
        const crMatrix44 l2w = fRefObj->GetLocalToWorld();
        fState.fWindDir.Set(crVector3(-l2w.fMap[0][1], -l2w.fMap[1][1], 0.f));
        fState.fWaterHeight.Set(l2w.fMap[2][3]);
    }

    // Goes before the render requests so that the layers already carry this frame's phases when
    // the composites are requested.
    IUpdateLayers(dt);

    // The composites are drawn again every frame; the messages are kept.
    if (fBumpReqMsg)
        fBumpReqMsg->SendAndKeep();
    for (voRenderRequestMsg* msg : fGraphReqMsg) {
        if (msg)
            msg->SendAndKeep();
    }

    // Fades step first, since IUpdateWaves turns fFreqMod into amplitudes and IUpdateBumpPShader
    // reads fTexWaveFade.
    ITransition(dt);
    ITexTransition(dt);

    if (fTrialUpdate & kReInitWaves) {
        for (uint32_t i = 0; i < kNumWaves; ++i)
            IInitWave(i);
        // Puts the geometric cycle on hold, so the new waves get two seconds before one is faded
        // out again.
        fTransDel = 0.f;
        fTransCountDown = 2.f;
        for (uint32_t i = 0; i < kNumTexWaves; ++i)
            IInitTexWave(i);
        fTrialUpdate &= ~kReInitWaves;
        ICreateBumpMipmapPS();
    }

    // Must follow the block above, which leaves amplitudes at zero, and precede the shader update,
    // which copies phases and amplitudes into constants.
    IUpdateWaves(dt);
    IUpdateShaders(pipe);

    if (fGraphShoreDraw[0]) {
        // Runs from the last pass to the first because an expired pass pulls the later ones down a
        // place. Those have already had this frame's step; going upward, the pass moved into the
        // expired place would miss its step.
        for (int p = kGraphShorePasses - 1; p >= 0; --p)
            IUpdateGraphShader(dt, uint32_t(p));
    }

    // Stored last because IUpdateBiasVShader works out its own step from fCurrTime and fLastTime
    // during this call.
    fLastTime = fCurrTime;
}

void voWaveSet7::IUpdateLayers(float dt) {
    for (uint32_t i = 0; i < kNumTexWaves; ++i) {
        TexWaveDesc& wave = fTexWaves[i];
        // Shorter waves run faster. A length of 47.12 is a quarter of kDispersion, giving a root
        // of 2 and so two thirds of a turn a second.
        wave.fPhase -= dt * (1.f / 3.f) * crFastMath::InvSqrtAppr(wave.fLen / kDispersion);
        wave.fPhase = IFrac(wave.fPhase);
        if (voLayer* layer = fBumpLayers[i]) {
            crMatrix44 xfm = layer->GetTransform();
            // The whole-number wave vector and its perpendicular form the rotation and scale of
            // the texture coordinates, and the phase slides the pattern along the first axis.
            xfm.fMap[0][0] = wave.fRotScale00;
            xfm.fMap[0][1] = wave.fRotScale01;
            xfm.fMap[0][3] = wave.fPhase;
            xfm.fMap[1][0] = -wave.fRotScale01;
            xfm.fMap[1][1] = wave.fRotScale00;
            layer->SetTransform(xfm, false);
        }
    }
}

void voWaveSet7::ITransition(float dt) {
    // A geometric wave takes two seconds to fade out and two to fade in, followed by a two-second
    // hold.
    const int32_t fresh =
        IStepFadeCycle(dt, fFreqMod, fTransistor, fTransDel, fTransCountDown, -0.5f, 2.f);
    if (fresh >= 0)
        IInitWave(uint32_t(fresh));
}

void voWaveSet7::ITexTransition(float dt) {
    // Texture waves turn over much faster, a quarter of a second each way with no hold, so the
    // next one starts almost at once.
    const int32_t fresh =
        IStepFadeCycle(dt, fTexWaveFade, fTexTrans, fTexTransDel, fTexTransCountDown, -4.f, 0.f);
    if (fresh >= 0)
        IInitTexWave(uint32_t(fresh));
}

void voWaveSet7::IUpdateWaves(float dt) {
    const float ampOverLen = fState.fGeoState.fAmpOverLen.Value();
    for (uint32_t i = 0; i < kNumWaves; ++i) {
        voWorldWave7& w = fWorldWaves[i];
        const float len = kTwoPi / w.fFreq;
        // The rate is in radians a second: 2 for a length of 47.12. As the phase grows and is
        // added to k d.p, crests travel against fDir.
        w.fPhase += dt * crFastMath::InvSqrtAppr(len / kDispersion);
        // Rebuilt from scratch each frame, so a change of state shows at once. With fFreqScale 1,
        // a fully faded-in wave of length 40 and ratio 0.02 gets 0.2.
        w.fAmplitude = fFreqScale * fFreqMod[i] * len * ampOverLen * 0.25f;
    }
}

// ---- Shader constants ----

namespace {

// Rows of per-wave values, one wave in each of x, y, z, w.
struct WaveQuads {
    float freq[4], phase[4], amp[4], dirX[4], dirY[4], len[4];
    float qADx[4], qADy[4], qDx[4], qDy[4], dxF[4], dyF[4], qF[4];
    float dx2FQ[4], dxDyFQ[4], dy2FQ[4];
};

WaveQuads IQuads(const std::array<voWorldWave7, voWaveSet7::kNumWaves>& waves, float q) {
    WaveQuads out{};
    // Only the first four waves reach the shaders, one to each component of a register.
    for (size_t i = 0; i < 4; ++i) {
        const voWorldWave7& w = waves[i];
        const float dx = w.fDir.fX;
        const float dy = w.fDir.fY;
        const float f = w.fFreq;
        out.freq[i] = f;
        out.phase[i] = w.fPhase;
        out.amp[i] = w.fAmplitude;
        out.dirX[i] = dx;
        out.dirY[i] = dy;
        out.len[i] = w.fLength;
        out.qADx[i] = q * w.fAmplitude * dx;
        out.qADy[i] = q * w.fAmplitude * dy;
        out.qDx[i] = q * dx;
        out.qDy[i] = q * dy;
        out.dxF[i] = dx * f;
        out.dyF[i] = dy * f;
        out.qF[i] = q * f;
        out.dx2FQ[i] = dx * dx * f * q;
        out.dxDyFQ[i] = dx * dy * f * q;
        out.dy2FQ[i] = dy * dy * f * q;
    }
    return out;
}

void ISet(voShader* sh, size_t reg, const float v[4]) {
    sh->SetVector(reg, v[0], v[1], v[2], v[3]);
}

// The geometric waves' rows, their chop shared out over the four of a row.
WaveQuads IGeoQuads(const voFixedWaterState7& st,
                    const std::array<voWorldWave7, voWaveSet7::kNumWaves>& waves) {
    // Chosen so that q A k is a quarter of the chop when A is the ratio times the length. Chop 2
    // and ratio 0.05 give q of about 1.59; a wave of length 10 and amplitude 0.5 then yields 0.5.
    const float q = st.fGeoState.fChop.Value() / (st.fGeoState.fAmpOverLen.Value() * kTwoPi * 4.f);
    return IQuads(waves, q);
}

// The rows every wave shader starts with, from register first: frequency,
// phase, amplitude, direction x, direction y.
void ISetWaveRows(voShader* sh, size_t first, const WaveQuads& w) {
    // Takes five registers in a row. The callers' own rows must keep clear of them, and the decal
    // shaders start at 4 where the others start at 5.
    ISet(sh, first, w.freq);
    ISet(sh, first + 1, w.phase);
    ISet(sh, first + 2, w.amp);
    ISet(sh, first + 3, w.dirX);
    ISet(sh, first + 4, w.dirY);
}

// The environment sphere seen from the camera: C - P and |C - P|^2 - R^2.
void ISetEnvSphere(voShader* sh, size_t reg, const crPoint3& center, float radius,
                   voPipeline* pipe) {
    const crVector3 cam = pipe ? pipe->GetCameraToWorld().GetTranslate() : crVector3();
    const crVector3 d(center.fX - cam.fX, center.fY - cam.fY, center.fZ - cam.fZ);
    // The last component is negative while the camera is inside the sphere: at distance 3 with
    // radius 5 it is 9 - 25 = -16.
    sh->SetVector(reg, d.fX, d.fY, d.fZ, d.InnerProduct(d) - radius * radius);
}

} // namespace

void voWaveSet7::IUpdateShaders(voPipeline* pipe) {
    IUpdateBiasVShader();
    for (uint32_t k = 0; k < kNumBumpShaders; ++k)
        IUpdateBumpPShader(k);
    IUpdateRipVShader();
    if (fShoreVShader) {
        IUpdateShoreVShader();
        if (fTrialUpdate & kRemakeBubble)
            IRefillBubbleShoreTex();
        if (fTrialUpdate & kRemakeEdge)
            IRefillEdgeShoreTex();
    }
    IUpdateFixedVShader(pipe);
    for (uint32_t t = 0; t < kNumDecalVShaders; ++t)
        IUpdateDecVShader(t, pipe);
}

void voWaveSet7::IUpdateBiasVShader() {
    voShader* sh = fBiasVShader;
    if (!sh)
        return;
    const float dt2 =
        fLastTime != 0.0 ? static_cast<float>(fCurrTime - fLastTime) : crTimer::GetDelSysSeconds();
    // The scroll phases live in the shader's own constants, in w of registers 0 and 1, and are
    // read back each frame. Overwriting those registers elsewhere would make the noise jump.
    const float p0 = IFrac(sh->GetFloat(0, 3) - 0.1f * dt2);
    const float p1 = IFrac(sh->GetFloat(1, 3) - 0.1f * dt2);
    const float s = 1.f + fState.fTexState.fAngleDev.Value() * 3.f / kPi;
    const float wx = fWindDir.fX;
    const float wy = fWindDir.fY;
    // Rounding keeps the scale to whole repeats. Registers 2 and 3 carry the same vectors as 0 and
    // 1 with other offsets, register 2 sliding the opposite way to register 0.
    sh->SetVector(0, std::round(s * wy), std::round(s * wx), 0.f, p0);
    sh->SetVector(1, std::round(-4.f * wx), std::round(4.f * wy), 0.f, p1);
    sh->SetVector(2, std::round(s * wy), std::round(s * wx), 0.f, -p0);
    sh->SetVector(3, std::round(-4.f * wx), std::round(4.f * wy), 0.f, 0.3f + p1);
    const float noise = fState.fSpecVec.Value().fX;
    // The noise's share of the bias, approaching 0.5 as noise grows. At noise 4 it is 0.25, and
    // four of IUpdateBumpPShader's 0.0625 add up to the other quarter.
    const float k = noise * 0.5f / (noise + 4.f);
    sh->SetVector(5, k, k, 0.f, 1.f);
}

void voWaveSet7::IUpdateBumpPShader(uint32_t k) {
    voShader* sh = fBumpPShader[k];
    if (!sh)
        return;
    for (uint32_t r = 0; r < kBumpPerPass; ++r) {
        // Each shader takes its own run of kBumpPerPass texture waves. That run can't exceed four,
        // since registers 4 and 5 are written after it. A faded-out wave contributes nothing,
        // which covers its replacement.
        const uint32_t j = k * kBumpPerPass + r;
        sh->SetVector(r, -fTexWaves[j].fDirX * fTexWaveFade[j] * 0.25f,
                      -fTexWaves[j].fDirY * fTexWaveFade[j] * 0.25f, 1.f, 1.f);
    }
    const float noise = fState.fSpecVec.Value().fX;
    const float inv = 1.f / (4.f + noise);
    const float half = 0.5f / (4.f + noise);
    sh->SetVector(4, inv, inv, 1.f, 1.f);
    sh->SetVector(5, half, half, 1.f, 1.f);
}

void voWaveSet7::IUpdateRipVShader() {
    voShader* sh = fRipVShader;
    if (!sh)
        return;
    const WaveQuads w = IGeoQuads(fState, fWorldWaves);
    ISetWaveRows(sh, 5, w);
    ISet(sh, 10, w.qADx);
    ISet(sh, 11, w.qADy);
    sh->SetVector(18, fWindDir.fY, -fWindDir.fX, fWindDir.fX, 0.f);
    ISet(sh, 29, w.len);
    sh->SetFloat(34, 1, static_cast<float>(crTimer::GetSysSeconds()));
}

namespace {

// Depth-dependent rows shared by the shore, fixed, decal and ripple shaders.
struct DepthRows {
    float heights[4], slopes[4], mins[4];
};

DepthRows IDepthRows(const voFixedWaterState7& st) {
    const float h = st.fWaterHeight.Value();
    const crVector3 off = st.fWaterOffset.Value();
    const crVector3 mx = st.fMaxAtten.Value();
    const crVector3 mn = st.fMinAtten.Value();
    const crVector3 fall = st.fDepthFalloff.Value();
    return DepthRows{
        {h + off.fX, h + off.fY, h + off.fZ, h},
        {(mx.fX - mn.fX) / fall.fX, (mx.fY - mn.fY) / fall.fY, (mx.fZ - mn.fZ) / fall.fZ, 1.f},
        {mn.fX, mn.fY, mn.fZ, 0.f}};
}

} // namespace

void voWaveSet7::IUpdateShoreVShader() {
    voShader* sh = fShoreVShader;
    if (!sh)
        return;
    const WaveQuads w = IGeoQuads(fState, fWorldWaves);
    ISetWaveRows(sh, 5, w);
    sh->SetVector(10, -0.08f, 2.f, 0.f, 0.f);
    ISet(sh, 17, w.qADx);
    ISet(sh, 18, w.qADy);
    ISet(sh, 29, w.len);
    const DepthRows d = IDepthRows(fState);
    ISet(sh, 30, d.heights);
    ISet(sh, 31, d.slopes);
    ISet(sh, 32, d.mins);
}

void voWaveSet7::IUpdateFixedVShader(voPipeline* pipe) {
    voShader* sh = fFixedVShader;
    if (!sh)
        return;
    const WaveQuads w = IGeoQuads(fState, fWorldWaves);
    ISetWaveRows(sh, 5, w);
    sh->SetVector(10, 1.f / fState.fRippleScale.Value(), 0.f, 0.f, 0.f);

    const crVector3 specVec = fState.fSpecVec.Value();
    const float noise = specVec.fX;
    const float start = specVec.fY;
    float end = specVec.fZ;
    // Reversed distances are replaced by a fade one unit long: start 100 and end 40 become 100 and
    // 101.
    if (end < start)
        end = start + 1.f;
    // The first two values describe a linear fade, (d - end) / (start - end), which is 1 at start
    // and 0 at end. For 50 and 250 the second value is -1/200.
    sh->SetVector(11, -end, 1.f / (start - end),
                  (fState.fTexState.fChop.Value() + 1.f) * (4.f + noise) * 0.1f *
                      fState.fTexState.fAmpOverLen.Value() * kTwoPi,
                  0.f);
    sh->SetVector(18, fWindDir.fY, -fWindDir.fX, fWindDir.fX, 0.f);
    ISetEnvSphere(sh, 19, fState.fEnvCenter.Value(), fState.fEnvRadius.Value(), pipe);

    crColorRGBA tint = fState.fSpecularTint.Value();
    if (voLayer* lay = fFixedLayers[0]) {
        // The layer's specular colour, alpha included, scales the tint only when the layer is
        // flagged for specular shading; otherwise the state's tint goes out as it is.
        if (lay->GetShadeFlags() & crGMatState::kShadeSpecular) {
            const crColorRGBA& sc = lay->GetSpecularColor();
            tint = crColorRGBA(tint.r * sc.r, tint.g * sc.g, tint.b * sc.b, tint.a * sc.a);
        }
    }
    sh->SetColor(20, tint);

    ISet(sh, 24, w.len);
    const DepthRows d = IDepthRows(fState);
    ISet(sh, 25, d.heights);
    ISet(sh, 26, d.slopes);
    ISet(sh, 27, d.mins);
    // These two rows leave out the amplitude, whereas the ripple, shore and decal shaders receive
    // them already multiplied by it.
    ISet(sh, 29, w.qDx);
    ISet(sh, 30, w.qDy);
    ISet(sh, 31, w.dxF);
    ISet(sh, 32, w.dyF);
    ISet(sh, 33, w.qF);
    ISet(sh, 34, w.dx2FQ);
    ISet(sh, 35, w.dxDyFQ);
    ISet(sh, 36, w.dy2FQ);
}

void voWaveSet7::IUpdateDecVShader(uint32_t t, voPipeline* pipe) {
    voShader* sh = fDecalVShaders[t];
    if (!sh)
        return;
    const WaveQuads w = IGeoQuads(fState, fWorldWaves);
    ISetWaveRows(sh, 4, w);
    ISet(sh, 21, w.len);
    if (t == kDecalVEnv)
        ISetEnvSphere(sh, 28, fState.fEnvCenter.Value(), fState.fEnvRadius.Value(), pipe);
    ISet(sh, 30, w.qADx);
    ISet(sh, 31, w.qADy);
    ISet(sh, 32, w.dxF);
    ISet(sh, 33, w.dyF);
    ISet(sh, 34, w.qF);
    ISet(sh, 35, w.dx2FQ);
    ISet(sh, 36, w.dxDyFQ);
    ISet(sh, 37, w.dy2FQ);
}

// ---- Shore wave passes ----

void voWaveSet7::IInitGraph(uint32_t p) {
    GraphState& g = fGraphState[p];
    g.fAge = 0.f;
    // Alternates between 0 and 1, so every other shore wave runs half as fast again.
    const float v = static_cast<float>(fGraphToggle);
    fGraphToggle = fGraphToggle ? 0 : 1;
    const float period = fState.fPeriod.Value();
    const float u1 = fRand.RandZeroToOne();
    // A pass ends when age times this reaches pi. With period 1 and u1 at 0 it lasts 3 pi, about
    // 9.4 s, or 6.3 s on the faster turn; u1 near 1 doubles either.
    g.fInvLife = (1.f + 0.5f * v) / ((1.f + u1) * period * 3.f);
    g.fUOff = fRand.RandZeroToOne();
    for (int i = 0; i < 4; ++i) {
        g.fPhase[i] = kTwoPi * fRand.RandZeroToOne();
        float scale = 1.f;
        // The first component is the broad shape, either one half-cycle frequency at full scale or
        // twice that at half scale. The others use whole multiples of pi from 3 up, weaker as they
        // get finer: a draw of 0.5 gives n = 6 and a sixth of the scale.
        if (i == 0) {
            if (fRand.RandZeroToOne() > 0.5f) {
                g.fFreq[i] = kPi;
                scale = 1.f;
            } else {
                g.fFreq[i] = kTwoPi;
                scale = 0.5f;
            }
        } else {
            const int n = static_cast<int>(7.f * fRand.RandZeroToOne() + 3.f);
            g.fFreq[i] = float(n) * kPi;
            scale = 1.f / float(n);
        }
        g.fAmp[i] = (1.f + fRand.RandZeroToOne()) * scale * 0.125f;
    }
    if (voShader* sh = fGraphVShader[p]) {
        // Phases and frequencies are fixed for the life of the pass, so they are written only here
        // and later travel with it through CopyConsts.
        sh->SetVector(2, g.fPhase[0], g.fPhase[1], g.fPhase[2], g.fPhase[3]);
        sh->SetVector(1, g.fFreq[0], g.fFreq[1], g.fFreq[2], g.fFreq[3]);
    }
    // Fills the changing registers for age zero. As x is then 0, this can't come back into
    // IInitGraph.
    IUpdateGraphShader(0.f, p);
}

void voWaveSet7::IUpdateGraphShader(float dt, uint32_t p) {
    if (!fGraphShoreDraw[p])
        return;
    GraphState& g = fGraphState[p];
    g.fAge += dt;
    const float x = g.fAge * g.fInvLife;
    if (x >= kPi) {
        // This pass has run its course: the later ones move down a place and
        // the last starts afresh.
        for (uint32_t q = p + 1; q < kGraphShorePasses; ++q) {
            // State and constants have to move together, or a pass would draw one wave's shape
            // with another's age. When p is already the last pass the loop does nothing and it
            // simply restarts.
            fGraphState[q - 1] = fGraphState[q];
            if (fGraphVShader[q - 1] && fGraphVShader[q])
                fGraphVShader[q - 1]->CopyConsts(fGraphVShader[q]);
        }
        IInitGraph(kGraphShorePasses - 1);
        // Stops here because g now refers to the wave moved into this place, whose constants were
        // copied along with it.
        return;
    }
    float a = x;
    float sign = 1.f;
    // Folds the second half of the range onto a small angle, using sin x = -sin(x - pi), so that
    // the short series stays accurate. For x = 2, a is -1.1416 and b comes to about 0.910, against
    // a true sine of 0.909.
    if (x >= kPi * 0.5f) {
        a = x - kPi;
        sign = -1.f;
    }
    const float a3 = a * a * a;
    const float b = sign * (a - a3 / 6.f + a3 * a * a / 120.f);
    if (voShader* sh = fGraphVShader[p]) {
        sh->SetVector(3, b * g.fAmp[0], b * g.fAmp[1], b * g.fAmp[2], b * g.fAmp[3]);
        sh->SetVector(7, 1.f, 1.f, 1.f, b);
        const float h = 1.f + 2.f * fState.fFingerLength.Value();
        // The first value falls from h to 1 as the wave swells and returns to h as it dies. With
        // finger length 0.5, h is 2 and b = 0.5 gives 1.5.
        sh->SetVector(6, h + (1.f - h) * b, g.fUOff, 1.5f, 2.f);
    }
}
