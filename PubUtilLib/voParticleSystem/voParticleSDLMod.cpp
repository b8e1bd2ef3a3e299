/*
 * Saves a particle system as one number, its count of immortal particles, and rebuilds it by
 * clearing the emitters and generating that many afresh. Both directions find the system through
 * the modifier's target and do nothing when there is none.
 */
#include "voParticleSystem/voParticleSDLMod.h"

#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <algorithm>

voParticleSystem* voParticleSDLMod::ISystem() const {
    voSceneObject* so = GetTarget();
    return so ? voParticleSystem::ConvertNoRef(so->GetModifierByType(voParticleSystem::Index()))
              : nullptr;
}

void voParticleSDLMod::IPutCurrentStateIn(voStateDataRecord* dst) {
    voParticleSystem* sys = ISystem();
    if (!sys || !dst)
        return;
    if (voSimpleStateVariable* var = dst->FindVar(kStrNumParticles))
        var->Set(int(sys->GetNumValidParticles(true)));
}

void voParticleSDLMod::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voParticleSystem* sys = ISystem();
    if (!sys || !src)
        return;
    // Stays 0 when the record lacks the variable, so the system ends up empty.
    int n = 0;
    if (const voSimpleStateVariable* var = src->FindVar(kStrNumParticles))
        var->Get(&n);
    // Emptied first because the count replaces the particles: with 50 alive and 20 recorded, 20
    // are wanted, not 70.
    for (uint32_t i = 0; i < sys->GetNumValidEmitters(); ++i)
        sys->GetEmitter(i)->IClearParticles();
    // Compared as unsigned numbers: a negative count from a record is as
    // good as a huge one and is cut to the maximum as well.
    sys->GenerateParticles(std::min(uint32_t(n), sys->GetMaxTotalParticles()), 0.f);
}

uint32_t voParticleSDLMod::IApplyModFlags(uint32_t sendFlags) {
    if (fAttachedToAvatar)
        sendFlags |= voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState;
    return sendFlags;
}
