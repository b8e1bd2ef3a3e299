// The creators of the particle library's creatable classes. A program
// includes this list once to make these classes known to the factory.
#pragma once

#include "voParticleSystem/voBoundInterface.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleApplicator.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSDLMod.h"
#include "voParticleSystem/voParticleSystem.h"

// Hands the factory each particle class in one of two forms: creatable for classes it may make
// instances of, abstract for those that serve only as bases. These lines stand at file scope, and
// the include guard stops repeats only within one source file, so a second source file including
// this list would register everything again.
VO_REGISTER_CREATABLE(voParticleSystem);
VO_REGISTER_ABSTRACT(voParticleEffect);
VO_REGISTER_CREATABLE(voParticleEmitter);
VO_REGISTER_ABSTRACT(voParticleGenerator);
VO_REGISTER_CREATABLE(voSimpleParticleGenerator);
VO_REGISTER_CREATABLE(voOneTimeParticleGenerator);
VO_REGISTER_CREATABLE(voParticleSDLMod);
// A base such as this takes the abstract form; the concrete applicators below each need a line of
// their own.
VO_REGISTER_ABSTRACT(voParticleApplicator);
VO_REGISTER_CREATABLE(voParticleLifeMinApplicator);
VO_REGISTER_CREATABLE(voParticleLifeMaxApplicator);
VO_REGISTER_CREATABLE(voParticlePPSApplicator);
VO_REGISTER_CREATABLE(voParticleAngleApplicator);
VO_REGISTER_CREATABLE(voParticleVelMinApplicator);
VO_REGISTER_CREATABLE(voParticleVelMaxApplicator);
VO_REGISTER_CREATABLE(voParticleScaleMinApplicator);
VO_REGISTER_CREATABLE(voParticleScaleMaxApplicator);
// The concrete collision effects follow as creatable, since a system's effects are keyed objects
// of their own.
VO_REGISTER_ABSTRACT(voParticleCollisionEffect);
VO_REGISTER_CREATABLE(voParticleCollisionEffectBeat);
VO_REGISTER_CREATABLE(voParticleCollisionEffectDie);
VO_REGISTER_CREATABLE(voParticleCollisionEffectBounce);
VO_REGISTER_CREATABLE(voParticleFadeVolumeEffect);
VO_REGISTER_CREATABLE(voParticleFollowSystemEffect);
VO_REGISTER_CREATABLE(voConvexVolume);
VO_REGISTER_CREATABLE(voBoundInterface);
VO_REGISTER_ABSTRACT(voParticleWindEffect);
VO_REGISTER_CREATABLE(voParticleLocalWind);
VO_REGISTER_CREATABLE(voParticleUniformWind);
VO_REGISTER_CREATABLE(voParticleFlockEffect);
