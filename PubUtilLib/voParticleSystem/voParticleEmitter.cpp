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

void voParticleEmitter::IStepParticles(float step, Extremes* extremes) {
    // The arrays never move while the emitter lives; plain pointers let the
    // loops below keep them in registers across the effects' calls.
    voParticleCore* const cores = fParticleCores.get();
    voParticleExt* const exts = fParticleExts.get();

    // The effect lists as plain ranges: effects are called for every
    // particle, and reading the lists anew after each call is most of what
    // an empty list would cost. Neither the generator nor the effects change
    // the lists during a step.
    struct EffectList {
        voParticleEffect* const* fFirst = nullptr;
        size_t fCount = 0;
    };
    EffectList forces, misc, constraints;
    if (fSystem) {
        forces = {fSystem->GetForces().data(), fSystem->GetForces().size()};
        misc = {fSystem->GetEffects().data(), fSystem->GetEffects().size()};
        constraints = {fSystem->GetConstraints().data(), fSystem->GetConstraints().size()};
    }
    const bool noEffects = forces.fCount == 0 && misc.fCount == 0 && constraints.fCount == 0;
    const bool generating = fGenerator && fTimeToLive >= 0.f;

    // Controllers and their lengths, and the system's motion, are the same
    // for every particle of the step.
    crScalarTriple rgb(fColor.r, fColor.g, fColor.b);
    float a = fColor.a;
    voController* colorCtl = nullptr;
    voController* opacityCtl = nullptr;
    voController* widthCtl = nullptr;
    voController* heightCtl = nullptr;
    crVector3 accel;
    float drag = 0.f;
    if (fSystem) {
        colorCtl =
            (fMiscFlags & kMatIsEmissive) ? fSystem->GetAmbientCtl() : fSystem->GetDiffuseCtl();
        opacityCtl = fSystem->GetOpacityCtl();
        widthCtl = fSystem->GetWidthCtl();
        heightCtl = fSystem->GetHeightCtl();
        accel = fSystem->GetAccel();
        drag = fSystem->GetDrag();
    }
    const float colorLen = colorCtl ? colorCtl->GetLength() : 0.f;
    const float opacityLen = opacityCtl ? opacityCtl->GetLength() : 0.f;
    const float widthLen = widthCtl ? widthCtl->GetLength() : 0.f;
    const float heightLen = heightCtl ? heightCtl->GetLength() : 0.f;
    const bool anyCtl = colorCtl || opacityCtl || widthCtl || heightCtl;
    const uint32_t packedColor = PackColor(rgb.fX, rgb.fY, rgb.fZ, a);
    const bool velOrient = fMiscFlags >= uint32_t(kOrientationVelocityBased);
    float k = 1.f + step * drag;
    if (k < 0.f)
        k = 0.f;
    const crVector3 accelStep = accel * step;

    // Ages one particle; false when it died and left its slot to the last.
    auto age = [&](uint32_t i) {
        voParticleExt& ext = exts[i];
        ext.fLife -= step;
        if (ext.fLife <= 0.f && !(ext.fMiscFlags & voParticleExt::kImmortal)) {
            IRemoveParticle(i);
            return false;
        }
        return true;
    };
    // Colour and size over life. Without controllers the working colour
    // never changes from the emitter's, so its packed form is made once.
    auto colourAndSize = [&](voParticleCore& core, const voParticleExt& ext) {
        if (ext.fMiscFlags & voParticleExt::kImmortal)
            return;
        if (!anyCtl) {
            core.fColor = packedColor;
            return;
        }
        const float t = 1.f - ext.fLife / ext.fStartLife;
        if (colorCtl)
            colorCtl->Interp(t * colorLen, &rgb);
        if (opacityCtl) {
            float op = 0.f;
            opacityCtl->Interp(t * opacityLen, &op);
            a = std::clamp(op / 100.f, 0.f, 1.f);
        }
        if (widthCtl) {
            float w = 0.f;
            widthCtl->Interp(t * widthLen, &w);
            core.fHSize = w * ext.fScale;
        }
        if (heightCtl) {
            float h = 0.f;
            heightCtl->Interp(t * heightLen, &h);
            core.fVSize = h * ext.fScale;
        }
        core.fColor = PackColor(rgb.fX, rgb.fY, rgb.fZ, a);
    };
    // Position, orientation, then drag and gravity.
    auto move = [&](voParticleCore& core, voParticleExt& ext) {
        core.fPos += ext.fVelocity * step;
        if (velOrient) {
            const crVector3 d = ext.fVelocity * step;
            core.fOrientation = crPoint3(d.fX, d.fY, d.fZ);
        } else if (ext.fRadsPerSec != 0.f) {
            float s, c;
            crFastMath::SinCos(ext.fRadsPerSec * ext.fLife * kTwoPi, s, c);
            core.fOrientation = crPoint3(s, -c, 0.f);
        }
        ext.fVelocity = ext.fVelocity * k + accelStep;
    };
    // The box's extremes, gathered by the plain loops as each particle
    // reaches its final place in slot order.
    float loX = 0.f, loY = 0.f, loZ = 0.f, hiX = 0.f, hiY = 0.f, hiZ = 0.f;
    auto note = [&](uint32_t i, const crPoint3& p) {
        if (i == 0) {
            loX = hiX = p.fX;
            loY = hiY = p.fY;
            loZ = hiZ = p.fZ;
        } else {
            IGrow(p.fX, loX, hiX);
            IGrow(p.fY, loY, hiY);
            IGrow(p.fZ, loZ, hiZ);
        }
    };
    auto handOver = [&] {
        if (!extremes)
            return;
        extremes->fLo = crPoint3(loX, loY, loZ);
        extremes->fHi = crPoint3(hiX, hiY, hiZ);
        extremes->fValid = true;
    };

    if (!generating && noEffects) {
        // Nothing is made and nothing looks at another particle, so each
        // particle is aged and stepped in one visit. A slot is stepped only
        // once its particle stays, so the slots are stepped in the same
        // order as by separate passes.
        for (uint32_t i = 0; i < fNumValidParticles;) {
            if (!age(i))
                continue;
            voParticleCore& core = cores[i];
            colourAndSize(core, exts[i]);
            move(core, exts[i]);
            note(i, core.fPos);
            ++i;
        }
        fTargetInfo.fFirstNewParticle = fNumValidParticles;
        fTargetInfo.fNumValidParticles = fNumValidParticles;
        if (fSystem)
            fTargetInfo.fContext = fSystem->GetContext();
        handOver();
        return;
    }

    // Ageing: the particle moved into a freed slot is aged in the same pass.
    for (uint32_t i = 0; i < fNumValidParticles;) {
        if (age(i))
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

    for (const EffectList& list : {forces, misc, constraints})
        for (size_t e = 0; e < list.fCount; ++e)
            list.fFirst[e]->PrepareEffect(fTargetInfo);

    if (noEffects) {
        // Nothing can remove a particle or look at another one.
        const uint32_t n = fNumValidParticles;
        for (uint32_t i = 0; i < n; ++i) {
            colourAndSize(cores[i], exts[i]);
            move(cores[i], exts[i]);
            note(i, cores[i].fPos);
        }
        handOver();
    } else {
        for (uint32_t i = 0; i < fNumValidParticles;) {
            voParticleCore& core = cores[i];
            voParticleExt& ext = exts[i];
            colourAndSize(core, ext);
            for (size_t e = 0; e < forces.fCount; ++e)
                forces.fFirst[e]->ApplyEffect(fTargetInfo, i);
            move(core, ext);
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

    for (const EffectList& list : {forces, misc, constraints})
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
