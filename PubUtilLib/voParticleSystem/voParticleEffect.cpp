#include "voParticleSystem/voParticleEffect.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voParticleSystem/voBoundInterface.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

// ---- Collision effects ----

void voParticleCollisionEffect::PrepareEffect(const voEffectTargetInfo& target) {
    (void)target;
    if (fBounds || !fSceneObj)
        return;
    if (auto* bi = voBoundInterface::ConvertNoRef(
            fSceneObj->GetVolatileGenericInterface(voBoundInterface::Index())))
        fBounds = bi->GetVolume();
}

bool voParticleCollisionEffect::MsgReceive(voMessage* msg) {
    if (voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
        if (voSceneObject* so = voSceneObject::ConvertNoRef(ref->GetRef())) {
            const bool adding = ref->GetContext() &
                                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace);
            fSceneObj = adding ? so : nullptr;
            // The volume belongs to that object's interface: look it up again.
            fBounds = nullptr;
            return true;
        }
    }
    return voParticleEffect::MsgReceive(msg);
}

void voParticleCollisionEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                         voRefFlags::kActiveRef);
    fBounds = nullptr;
}

void voParticleCollisionEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    mgr->WriteKey(stream, fSceneObj);
}

bool voParticleCollisionEffectBeat::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (fBounds)
        fBounds->ResolvePoint(target.Pos(i));
    return false;
}

bool voParticleCollisionEffectDie::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (!fBounds)
        return false;
    const crPoint3& p = target.Pos(i);
    for (uint32_t k = 0; k < fBounds->GetNumPlanes(); ++k) {
        const crPlane3& pl = fBounds->GetWorldPlane(k);
        if (pl.fN.fX * p.fX + pl.fN.fY * p.fY + pl.fN.fZ * p.fZ + pl.fD >= 0.f)
            return false;
    }
    return true;
}

bool voParticleCollisionEffectBounce::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (fBounds)
        fBounds->BouncePoint(target.Pos(i), target.Velocity(i), fBounce, fFriction);
    return false;
}

void voParticleCollisionEffectBounce::Read(crStream* stream, crResMgr* mgr) {
    voParticleCollisionEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    float bounce = 1.f, friction = 0.f;
    if (!in.Float(&bounce) || !in.Float(&friction)) {
        voStatusLog::RefuseRecord("voParticleCollisionEffectBounce", "record ends early");
        bounce = 1.f;
        friction = 0.f;
    }
    fBounce = bounce;
    fFriction = friction;
}

void voParticleCollisionEffectBounce::Write(crStream* stream, crResMgr* mgr) {
    voParticleCollisionEffect::Write(stream, mgr);
    stream->WriteLEFloat(fBounce);
    stream->WriteLEFloat(fFriction);
}

// ---- Fade volume ----

void voParticleFadeVolumeEffect::PrepareEffect(const voEffectTargetInfo& target) {
    voPipeline* pipe = target.fContext.fPipeline;
    if (!pipe)
        return;
    const crPoint3 p = pipe->GetViewPositionWorld();
    const crVector3 e = pipe->GetViewDirWorld();
    for (int c = 0; c < 3; ++c) {
        const float s = e[c] >= 0.f ? 1.f : -1.f;
        fMax[c] = p[c] + fLength * (e[c] + s);
        fMin[c] = fMax[c] - 2.f * fLength * s;
        fNorm[c] = 1.f / (fMax[c] - fMin[c]);
    }
}

bool voParticleFadeVolumeEffect::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    crPoint3& p = target.Pos(i);
    float fade = 1.f;
    const int axes = fIgnoreZ ? 2 : 3;
    for (int c = 0; c < axes; ++c) {
        float t = (p[c] - fMin[c]) * fNorm[c];
        if (t < 0.f) {
            const float f = t - std::trunc(t);
            p[c] = fMax[c] + (fMax[c] - fMin[c]) * f;
            t = f + 1.f;
        } else if (t > 1.f) {
            t = t - std::trunc(t);
            p[c] = fMin[c] + (fMax[c] - fMin[c]) * t;
        }
        const float axisFade = t > 0.75f ? 4.f * (1.f - t) : 1.f;
        if (axisFade < fade)
            fade = axisFade;
    }
    if (fade < 1.f) {
        uint32_t& color = target.Color(i);
        const uint32_t alpha = uint32_t(float(color >> 24) * fade);
        color = (color & 0x00FFFFFFu) | (alpha << 24);
    }
    return false;
}

void voParticleFadeVolumeEffect::Read(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Read(stream, mgr);
    crCheckedReader in(stream);
    float length = 100.f;
    uint8_t ignoreZ = 1;
    if (!in.Float(&length) || !in.Byte(&ignoreZ)) {
        voStatusLog::RefuseRecord("voParticleFadeVolumeEffect", "record ends early");
        length = 100.f;
        ignoreZ = 1;
    }
    fLength = length;
    fIgnoreZ = ignoreZ != 0;
}

void voParticleFadeVolumeEffect::Write(crStream* stream, crResMgr* mgr) {
    voParticleEffect::Write(stream, mgr);
    stream->WriteLEFloat(fLength);
    stream->WriteByte(fIgnoreZ ? 1 : 0);
}

// ---- Follow system ----

namespace {
voSceneObject* ITargetOf(const voEffectTargetInfo& target) {
    voParticleSystem* sys = target.fContext.fSystem;
    return sys ? sys->GetTarget(0) : nullptr;
}
} // namespace

void voParticleFollowSystemEffect::PrepareEffect(const voEffectTargetInfo& target) {
    voSceneObject* so = ITargetOf(target);
    if (!so) {
        fEvalThisFrame = false;
        return;
    }
    const crMatrix44 w = so->GetWorldToLocal();
    if ((fOldW2L.fFlags & crMatrix44::kIsIdent) && (w.fFlags & crMatrix44::kIsIdent)) {
        fEvalThisFrame = false;
        return;
    }
    fEvalThisFrame = false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (fOldW2L.fMap[r][c] != w.fMap[r][c])
                fEvalThisFrame = true;
}

bool voParticleFollowSystemEffect::ApplyEffect(const voEffectTargetInfo& target, uint32_t i) {
    if (fEvalThisFrame && i < target.fFirstNewParticle && !fOldW2L.IsIdentity()) {
        if (voSceneObject* so = ITargetOf(target)) {
            crPoint3& p = target.Pos(i);
            p = (so->GetLocalToWorld() * fOldW2L) * p;
        }
    }
    return true;
}

void voParticleFollowSystemEffect::EndEffect(const voEffectTargetInfo& target) {
    if (!fEvalThisFrame)
        return;
    if (voSceneObject* so = ITargetOf(target))
        fOldW2L = so->GetWorldToLocal();
}
