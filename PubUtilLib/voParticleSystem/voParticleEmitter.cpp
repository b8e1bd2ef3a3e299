// An emitter's particles: making and removing them, the step (ageing,
// generation, controllers, motion and the effects), then the box and the
// normals, and the record.
#include "voParticleSystem/voParticleEmitter.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voInterp/voController.h"
#include "voNestedCreatable.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831855f;

// One axis of a box growing by a point, with the comparisons the box itself
// makes: a new maximum, or else a new minimum.
inline void IGrow(float p, float& lo, float& hi) {
    if (p > hi)
        hi = p;
    else if (p < lo)
        lo = p;
}
} // namespace

voParticleEmitter::voParticleEmitter() = default;

voParticleEmitter::~voParticleEmitter() {
    IClear();
}

void voParticleEmitter::Init(voParticleSystem* system, uint32_t maxParticles, uint32_t spanIndex,
                             uint32_t miscFlags, const crColorRGBA& color,
                             voParticleGenerator* gen) {
    IClear();
    fSystem = system;
    fMaxParticles = std::min(maxParticles, kMaxParticlesPerEmitter);
    fSpanIndex = spanIndex;
    fMiscFlags = miscFlags;
    fColor = color;
    fGenerator = gen;
    fTimeToLive = (fMiscFlags & kOnReserve) ? -1.f : 0.f;
    ISetupParticleMem();
}

void voParticleEmitter::ISetupParticleMem() {
    fNumValidParticles = 0;
    fParticleCores = std::make_unique<voParticleCore[]>(fMaxParticles);
    fParticleExts = std::make_unique<voParticleExt[]>(fMaxParticles);
    voParticleCore* core = fParticleCores.get();
    voParticleExt* ext = fParticleExts.get();
    auto bytes = [](auto* p) { return reinterpret_cast<uint8_t*>(p); };
    fTargetInfo.fPos = bytes(&core->fPos);
    fTargetInfo.fColor = bytes(&core->fColor);
    fTargetInfo.fVelocity = bytes(&ext->fVelocity);
    fTargetInfo.fInvMass = bytes(&ext->fInvMass);
    fTargetInfo.fAcceleration = bytes(&ext->fAcceleration);
    fTargetInfo.fRadsPerSec = bytes(&ext->fRadsPerSec);
    fTargetInfo.fMiscFlags = bytes(&ext->fMiscFlags);
    fTargetInfo.fPosStride = fTargetInfo.fColorStride = sizeof(voParticleCore);
    fTargetInfo.fVelocityStride = fTargetInfo.fInvMassStride = fTargetInfo.fAccelerationStride =
        fTargetInfo.fRadsPerSecStride = fTargetInfo.fMiscFlagsStride = sizeof(voParticleExt);
    fTargetInfo.fNumValidParticles = 0;
    fTargetInfo.fFirstNewParticle = 0;
}

void voParticleEmitter::IClear() {
    fParticleCores.reset();
    fParticleExts.reset();
    fNumValidParticles = 0;
    fTargetInfo = voEffectTargetInfo();
    IDropGenerator();
}

void voParticleEmitter::IDropGenerator() {
    if (fGenerator && !(fMiscFlags & kBorrowedGenerator))
        fGenerator->UnRef();
    fGenerator = nullptr;
}

uint32_t voParticleEmitter::PackColor(float r, float g, float b, float a) {
    auto chan = [](float c) { return static_cast<uint32_t>(static_cast<int>(c * 255.f)) & 0xFF; };
    return chan(a) << 24 | chan(r) << 16 | chan(g) << 8 | chan(b);
}

uint32_t voParticleEmitter::GetNumTiles() const {
    return fSystem ? fSystem->GetXTiles() * fSystem->GetYTiles() : 0;
}

const crMatrix44& voParticleEmitter::GetLocalToWorld() const {
    if (fMiscFlags & kOverrideLocalToWorld)
        return fLocalToWorld;
    // Without a target or its coordinate interface the particles stay in the
    // system's own space.
    voSceneObject* so = fSystem ? fSystem->GetTarget(0) : nullptr;
    const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
    return ci ? ci->GetLocalToWorld() : crMatrix44::IdentityMatrix();
}

uint32_t voParticleEmitter::ICountImmortal() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < fNumValidParticles; ++i)
        if (fParticleExts[i].fMiscFlags & voParticleExt::kImmortal)
            ++n;
    return n;
}

void voParticleEmitter::AddParticle(const crPoint3& pos, const crVector3& velocity,
                                    uint32_t tileIndex, float hSize, float vSize, float scale,
                                    float invMass, float life, const crPoint3& orientation,
                                    uint32_t miscFlags, float radsPerSec) {
    (void)miscFlags;
    if (fNumValidParticles >= fMaxParticles)
        return;
    const uint32_t x = fSystem ? fSystem->GetXTiles() : 1;
    const uint32_t y = fSystem ? fSystem->GetYTiles() : 1;
    // A system without tiles has no texture cell to show: nothing is made
    // rather than dividing by zero.
    if (x == 0 || y == 0)
        return;
    const uint32_t n = fNumValidParticles++;
    voParticleCore& core = fParticleCores[n];
    core.fPos = pos;
    core.fOrientation = orientation;
    core.fNormal = crVector3(0.f, 0.f, 1.f);
    core.fHSize = hSize * scale;
    core.fVSize = vSize * scale;
    core.fColor = PackColor(fColor.r, fColor.g, fColor.b, fColor.a);
    const float uMin = float(tileIndex % x) / float(x);
    const float vMin = float(tileIndex / x) / float(y);
    const float uMax = uMin + 1.f / float(x);
    const float vMax = vMin + 1.f / float(y);
    core.fUVCoords[0] = crPoint3(uMin, vMax, 1.f);
    core.fUVCoords[1] = crPoint3(uMax, vMax, 1.f);
    core.fUVCoords[2] = crPoint3(uMax, vMin, 1.f);
    core.fUVCoords[3] = crPoint3(uMin, vMin, 1.f);

    voParticleExt& ext = fParticleExts[n];
    ext.fVelocity = velocity;
    ext.fInvMass = invMass;
    ext.fAcceleration = crVector3(0.f, 0.f, 0.f);
    ext.fLife = ext.fStartLife = life;
    ext.fScale = scale;
    ext.fRadsPerSec = radsPerSec;
    ext.fMiscFlags = life <= 0.f ? voParticleExt::kImmortal : 0;
}

void voParticleEmitter::IRemoveParticle(uint32_t i) {
    if (i >= fNumValidParticles)
        return;
    --fNumValidParticles;
    if (fNumValidParticles == 0 || i == fNumValidParticles)
        return;
    fParticleCores[i] = fParticleCores[fNumValidParticles];
    fParticleExts[i] = fParticleExts[fNumValidParticles];
}

uint32_t voParticleEmitter::ITransferParticles(voParticleEmitter& dest, uint32_t count) {
    if (&dest == this)
        return 0;
    const uint32_t room = dest.fMaxParticles - dest.fNumValidParticles;
    const uint32_t n = std::min({count, room, fNumValidParticles});
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t from = fNumValidParticles - n + i;
        dest.fParticleCores[dest.fNumValidParticles + i] = fParticleCores[from];
        dest.fParticleExts[dest.fNumValidParticles + i] = fParticleExts[from];
    }
    fNumValidParticles -= n;
    dest.fNumValidParticles += n;
    return n;
}

void voParticleEmitter::IUpdateParticles(float step) {
    IStepParticles(step, nullptr);
}

void voParticleEmitter::IUpdate(float step) {
    Extremes extremes;
    IStepParticles(step, &extremes);
    IBoundsAndNormals(extremes);
}

// What every particle of one step shares: the effect lists, the
// controllers and their lengths, the system's motion, and the extremes of
// the positions as the plain loops find them.
struct voParticleEmitter::StepState {
    // The effect lists as plain ranges: effects are called for every
    // particle, and reading the lists anew after each call is most of what
    // an empty list would cost. Neither the generator nor the effects change
    // the lists during a step.
    struct EffectList {
        voParticleEffect* const* fFirst = nullptr;
        size_t fCount = 0;
    };

    StepState(voParticleSystem* system, uint32_t miscFlags, const crColorRGBA& color, float step)
        : fStep(step), fRgb(color.r, color.g, color.b), fA(color.a) {
        crVector3 accel;
        float drag = 0.f;
        if (system) {
            fForces = {system->GetForces().data(), system->GetForces().size()};
            fMisc = {system->GetEffects().data(), system->GetEffects().size()};
            fConstraints = {system->GetConstraints().data(), system->GetConstraints().size()};
            fColorCtl =
                (miscFlags & kMatIsEmissive) ? system->GetAmbientCtl() : system->GetDiffuseCtl();
            fOpacityCtl = system->GetOpacityCtl();
            fWidthCtl = system->GetWidthCtl();
            fHeightCtl = system->GetHeightCtl();
            accel = system->GetAccel();
            drag = system->GetDrag();
        }
        fColorLen = fColorCtl ? fColorCtl->GetLength() : 0.f;
        fOpacityLen = fOpacityCtl ? fOpacityCtl->GetLength() : 0.f;
        fWidthLen = fWidthCtl ? fWidthCtl->GetLength() : 0.f;
        fHeightLen = fHeightCtl ? fHeightCtl->GetLength() : 0.f;
        fAnyCtl = fColorCtl || fOpacityCtl || fWidthCtl || fHeightCtl;
        fPackedColor = PackColor(fRgb.fX, fRgb.fY, fRgb.fZ, fA);
        fVelOrient = miscFlags >= uint32_t(kOrientationVelocityBased);
        fK = 1.f + step * drag;
        if (fK < 0.f)
            fK = 0.f;
        fAccelStep = accel * step;
    }

    bool NoEffects() const {
        return fForces.fCount == 0 && fMisc.fCount == 0 && fConstraints.fCount == 0;
    }

    // Colour and size over life. Without controllers the working colour
    // never changes from the emitter's, so its packed form is made once.
    void ColourAndSize(voParticleCore& core, const voParticleExt& ext) {
        if (ext.fMiscFlags & voParticleExt::kImmortal)
            return;
        if (!fAnyCtl) {
            core.fColor = fPackedColor;
            return;
        }
        const float t = 1.f - ext.fLife / ext.fStartLife;
        if (fColorCtl)
            fColorCtl->Interp(t * fColorLen, &fRgb);
        if (fOpacityCtl) {
            float op = 0.f;
            fOpacityCtl->Interp(t * fOpacityLen, &op);
            fA = std::clamp(op / 100.f, 0.f, 1.f);
        }
        if (fWidthCtl) {
            float w = 0.f;
            fWidthCtl->Interp(t * fWidthLen, &w);
            core.fHSize = w * ext.fScale;
        }
        if (fHeightCtl) {
            float h = 0.f;
            fHeightCtl->Interp(t * fHeightLen, &h);
            core.fVSize = h * ext.fScale;
        }
        core.fColor = PackColor(fRgb.fX, fRgb.fY, fRgb.fZ, fA);
    }

    // Position, orientation, then drag and gravity.
    void Move(voParticleCore& core, voParticleExt& ext) const {
        core.fPos += ext.fVelocity * fStep;
        if (fVelOrient) {
            const crVector3 d = ext.fVelocity * fStep;
            core.fOrientation = crPoint3(d.fX, d.fY, d.fZ);
        } else if (ext.fRadsPerSec != 0.f) {
            float s, c;
            crFastMath::SinCos(ext.fRadsPerSec * ext.fLife * kTwoPi, s, c);
            core.fOrientation = crPoint3(s, -c, 0.f);
        }
        ext.fVelocity = ext.fVelocity * fK + fAccelStep;
    }

    // The box's extremes, gathered as each particle reaches its final place
    // in slot order.
    void Note(uint32_t i, const crPoint3& p) {
        if (i == 0) {
            fLoX = fHiX = p.fX;
            fLoY = fHiY = p.fY;
            fLoZ = fHiZ = p.fZ;
        } else {
            IGrow(p.fX, fLoX, fHiX);
            IGrow(p.fY, fLoY, fHiY);
            IGrow(p.fZ, fLoZ, fHiZ);
        }
    }

    void HandOver(Extremes* extremes) const {
        if (!extremes)
            return;
        extremes->fLo = crPoint3(fLoX, fLoY, fLoZ);
        extremes->fHi = crPoint3(fHiX, fHiY, fHiZ);
        extremes->fValid = true;
    }

    EffectList fForces, fMisc, fConstraints;
    float fStep;
    // The working colour: the emitter's, changed by the controllers.
    crScalarTriple fRgb;
    float fA;
    voController* fColorCtl = nullptr;
    voController* fOpacityCtl = nullptr;
    voController* fWidthCtl = nullptr;
    voController* fHeightCtl = nullptr;
    float fColorLen, fOpacityLen, fWidthLen, fHeightLen;
    bool fAnyCtl;
    uint32_t fPackedColor;
    bool fVelOrient;
    float fK; // the drag factor of one step
    crVector3 fAccelStep;
    float fLoX = 0.f, fLoY = 0.f, fLoZ = 0.f, fHiX = 0.f, fHiY = 0.f, fHiZ = 0.f;
};

void voParticleEmitter::IStepParticles(float step, Extremes* extremes) {
    StepState s(fSystem, fMiscFlags, fColor, step);
    const bool generating = fGenerator && fTimeToLive >= 0.f;
    if (!generating && s.NoEffects())
        IStepInOneVisit(s, extremes);
    else
        IStepInPasses(s, generating, extremes);
}

bool voParticleEmitter::IAgeParticle(uint32_t i, float step) {
    voParticleExt& ext = fParticleExts[i];
    ext.fLife -= step;
    if (ext.fLife <= 0.f && !(ext.fMiscFlags & voParticleExt::kImmortal)) {
        IRemoveParticle(i);
        return false;
    }
    return true;
}

void voParticleEmitter::IStepInOneVisit(StepState& s, Extremes* extremes) {
    // The arrays never move while the emitter lives; plain pointers let the
    // loop keep them in registers.
    voParticleCore* const cores = fParticleCores.get();
    voParticleExt* const exts = fParticleExts.get();
    // Nothing is made and nothing looks at another particle, so each
    // particle is aged and stepped in one visit. A slot is stepped only once
    // its particle stays, so the slots are stepped in the same order as by
    // separate passes.
    for (uint32_t i = 0; i < fNumValidParticles;) {
        if (!IAgeParticle(i, s.fStep))
            continue;
        voParticleCore& core = cores[i];
        s.ColourAndSize(core, exts[i]);
        s.Move(core, exts[i]);
        s.Note(i, core.fPos);
        ++i;
    }
    fTargetInfo.fFirstNewParticle = fNumValidParticles;
    fTargetInfo.fNumValidParticles = fNumValidParticles;
    if (fSystem)
        fTargetInfo.fContext = fSystem->GetContext();
    s.HandOver(extremes);
}

void voParticleEmitter::IStepInPasses(StepState& s, bool generating, Extremes* extremes) {
    // The arrays never move while the emitter lives; plain pointers let the
    // loops keep them in registers across the effects' calls.
    voParticleCore* const cores = fParticleCores.get();
    voParticleExt* const exts = fParticleExts.get();
    const float step = s.fStep;

    // Ageing: the particle moved into a freed slot is aged in the same pass.
    for (uint32_t i = 0; i < fNumValidParticles;) {
        if (IAgeParticle(i, step))
            ++i;
    }
    fTargetInfo.fFirstNewParticle = fNumValidParticles;

    if (generating) {
        if (!fGenerator->AddAutoParticles(this, step, 0))
            IDropGenerator();
        if (fTimeToLive > 0.f) {
            const float t = fTimeToLive - step;
            fTimeToLive = t <= 0.f ? -1.f : t;
        }
    }
    fTargetInfo.fNumValidParticles = fNumValidParticles;
    if (fSystem)
        fTargetInfo.fContext = fSystem->GetContext();

    const StepState::EffectList& forces = s.fForces;
    const StepState::EffectList& misc = s.fMisc;
    const StepState::EffectList& constraints = s.fConstraints;
    for (const StepState::EffectList& list : {forces, misc, constraints})
        for (size_t e = 0; e < list.fCount; ++e)
            list.fFirst[e]->PrepareEffect(fTargetInfo);

    if (s.NoEffects()) {
        // Nothing can remove a particle or look at another one.
        const uint32_t n = fNumValidParticles;
        for (uint32_t i = 0; i < n; ++i) {
            s.ColourAndSize(cores[i], exts[i]);
            s.Move(cores[i], exts[i]);
            s.Note(i, cores[i].fPos);
        }
        s.HandOver(extremes);
    } else {
        for (uint32_t i = 0; i < fNumValidParticles;) {
            voParticleCore& core = cores[i];
            voParticleExt& ext = exts[i];
            s.ColourAndSize(core, ext);
            for (size_t e = 0; e < forces.fCount; ++e)
                forces.fFirst[e]->ApplyEffect(fTargetInfo, i);
            s.Move(core, ext);
            for (size_t e = 0; e < misc.fCount; ++e)
                misc.fFirst[e]->ApplyEffect(fTargetInfo, i);

            bool removed = false;
            for (size_t e = 0; e < constraints.fCount; ++e) {
                if (constraints.fFirst[e]->ApplyEffect(fTargetInfo, i)) {
                    IRemoveParticle(i);
                    removed = true;
                    break;
                }
            }
            if (!removed)
                ++i;
        }
    }
    fTargetInfo.fNumValidParticles = fNumValidParticles;

    for (const StepState::EffectList& list : {forces, misc, constraints})
        for (size_t e = 0; e < list.fCount; ++e)
            list.fFirst[e]->EndEffect(fTargetInfo);
}

void voParticleEmitter::IUpdateBoundsAndNormals(float step) {
    (void)step;
    IBoundsAndNormals(Extremes());
}

void voParticleEmitter::IBoundsAndNormals(const Extremes& extremes) {
    fBoundBox.MakeEmpty();
    const uint32_t n = fNumValidParticles;
    if (n == 0)
        return;
    voParticleCore* const cores = fParticleCores.get();
    // The box's own Union, once per particle, is a virtual call each time;
    // the extremes are found with the same comparisons (here, or by the step
    // on its way), and the box is given the first point and then the two
    // extremes, which leaves it as a union of every point would.
    fBoundBox.Union(&cores[0].fPos);
    if (n > 1) {
        crPoint3 lo = extremes.fLo;
        crPoint3 hi = extremes.fHi;
        if (!extremes.fValid) {
            float loX = cores[0].fPos.fX, loY = cores[0].fPos.fY, loZ = cores[0].fPos.fZ;
            float hiX = loX, hiY = loY, hiZ = loZ;
            for (uint32_t i = 1; i < n; ++i) {
                const crPoint3& p = cores[i].fPos;
                IGrow(p.fX, loX, hiX);
                IGrow(p.fY, loY, hiY);
                IGrow(p.fZ, loZ, hiZ);
            }
            lo = crPoint3(loX, loY, loZ);
            hi = crPoint3(hiX, hiY, hiZ);
        }
        fBoundBox.Union(&lo);
        fBoundBox.Union(&hi);
    }
    const crPoint3 mins = fBoundBox.GetMins();
    const crPoint3 maxs = fBoundBox.GetMaxs();
    const crPoint3 centre((mins.fX + maxs.fX) / 2.f, (mins.fY + maxs.fY) / 2.f,
                          (mins.fZ + maxs.fZ) / 2.f);
    const voParticleExt* const exts = fParticleExts.get();
    if (fMiscFlags & kNormalVelUpVel) {
        for (uint32_t i = n; i-- > 0;) {
            const crVector3& v = exts[i].fVelocity;
            crVector3 nv(-v.fX * v.fZ, -v.fY * v.fZ, v.fX * v.fX + v.fY * v.fY);
            if (nv.fX != 0.f || nv.fY != 0.f || nv.fZ != 0.f)
                cores[i].fNormal = nv / nv.Magnitude();
        }
    } else if (fMiscFlags & kNormalFromCenter) {
        for (uint32_t i = n; i-- > 0;) {
            const crVector3 d = cores[i].fPos - centre;
            if (d.fX != 0.f || d.fY != 0.f || d.fZ != 0.f)
                cores[i].fNormal = d / d.Magnitude();
        }
    }
}

void voParticleEmitter::Read(crStream* stream, crResMgr* mgr) {
    IClear();
    voCreatable* cre = nullptr;
    if (!voReadNestedCreatable(stream, mgr, "voParticleEmitter", &cre))
        return;
    fGenerator = voParticleGenerator::ConvertNoRef(cre);
    if (!fGenerator && cre)
        cre->UnRef();
    crCheckedReader in(stream);
    uint32_t maxParticles = 0;
    float c[4] = {};
    if (!in.LE32(&fSpanIndex) || !in.LE32(&maxParticles) || !in.LE32(&fMiscFlags) ||
        !in.Float(&c[0]) || !in.Float(&c[1]) || !in.Float(&c[2]) || !in.Float(&c[3])) {
        voStatusLog::RefuseRecord("voParticleEmitter", "record ends early");
        maxParticles = 0;
    }
    if (maxParticles > kMaxParticlesPerEmitter) {
        voStatusLog::RefuseRecord(
            "voParticleEmitter",
            ST::format("{} particles, more than {}", maxParticles, kMaxParticlesPerEmitter));
        maxParticles = 0;
    }
    // The generator read with the record is the emitter's own whatever the
    // record's flags claim; a borrowed one is only ever lent in memory.
    fMiscFlags &= ~uint32_t(kBorrowedGenerator);
    fMaxParticles = maxParticles;
    fColor = crColorRGBA(c[0], c[1], c[2], c[3]);
    fTimeToLive = (fMiscFlags & kOnReserve) ? -1.f : 0.f;
    ISetupParticleMem();
}

void voParticleEmitter::Write(crStream* stream, crResMgr* mgr) {
    mgr->WriteCreatable(stream, fGenerator);
    stream->WriteLE32(fSpanIndex);
    stream->WriteLE32(fMaxParticles);
    stream->WriteLE32(fMiscFlags);
    stream->WriteLEFloat(fColor.r);
    stream->WriteLEFloat(fColor.g);
    stream->WriteLEFloat(fColor.b);
    stream->WriteLEFloat(fColor.a);
}
