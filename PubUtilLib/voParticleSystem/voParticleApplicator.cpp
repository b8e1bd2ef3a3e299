/*
 * Carries a channel's value at a given time to a particle generator: IApply finds the generator
 * through the animated object, and the subclass's IParam and IConvert choose the parameter and its
 * unit.
 */
#include "voParticleSystem/voParticleApplicator.h"

#include "vnModifier/voModifier.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voScalarChannel.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"

voParticleGenerator* voParticleApplicator::IGetParticleGen(voSceneObject* so) {
    if (!so)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (voParticleSystem* sys = voParticleSystem::ConvertNoRef(so->GetModifier(i))) {
            // The first particle system decides the result: if it has no emitter 0, later systems
            // are not tried.
            voParticleEmitter* em = sys->GetEmitter(0);
            return em ? em->GetGenerator() : nullptr;
        }
    }
    return nullptr;
}

void voParticleApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(GetChannel());
    if (!channel)
        return;
    // The target is the animation modifier; its own target is the object.
    auto* mod = dynamic_cast<voSingleModifier*>(target);
    voParticleGenerator* gen = IGetParticleGen(mod ? mod->GetTarget() : nullptr);
    if (!gen)
        return;
    // For voParticleScaleMinApplicator a channel value of 150 is sent as 1.5.
    gen->UpdateParam(IParam(), IConvert(channel->Value(time, false)));
}
