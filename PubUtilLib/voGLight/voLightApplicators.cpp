#include "voGLight/voLightApplicators.h"

#include "voAnimation/voPointChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voGLight/voLightInfo.h"

namespace {

// Degrees of a full cone to radians of its half angle.
constexpr float kHalfConeRadiansPerDegree = 0.017453292f * 0.5f;

// The target's light of class Light, or null. The scene's lights are generic
// interfaces of their object that also implement the light setters.
template <class Light>
Light* TargetLight(voAGApplicatorTarget* target) {
    return target ? dynamic_cast<Light*>(target->GetGenericInterface(Light::Index())) : nullptr;
}

// A light colour from a point channel: red, green and blue, alpha 1. Writes
// nothing without a point channel or without a light.
void ApplyColor(voAGChannel* channel, voAGApplicatorTarget* target, double time,
                void (voLightInfo::*set)(const crColorRGBA&)) {
    voPointChannel* point = voPointChannel::ConvertNoRef(channel);
    voLightInfo* light = TargetLight<voLightInfo>(target);
    if (point && light) {
        const crPoint3& p = point->Value(time);
        (light->*set)(crColorRGBA(p.fX, p.fY, p.fZ, 1.f));
    }
}

// A light parameter from a scalar channel, scaled. Writes nothing without a
// scalar channel or without that kind of light.
template <class Light>
void ApplyScalar(voAGChannel* channel, voAGApplicatorTarget* target, double time,
                 void (Light::*set)(float), float scale = 1.f) {
    voScalarChannel* scalar = voScalarChannel::ConvertNoRef(channel);
    Light* light = TargetLight<Light>(target);
    if (scalar && light)
        (light->*set)(scalar->Value(time, false) * scale);
}

} // namespace

void voLightDiffuseApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyColor(fChannel, target, time, &voLightInfo::SetDiffuse);
}

void voLightAmbientApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyColor(fChannel, target, time, &voLightInfo::SetAmbient);
}

void voLightSpecularApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyColor(fChannel, target, time, &voLightInfo::SetSpecular);
}

void voSpotInnerApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target, time, &voSpotLightInfo::SetSpotInner, kHalfConeRadiansPerDegree);
}

void voSpotOuterApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target, time, &voSpotLightInfo::SetSpotOuter, kHalfConeRadiansPerDegree);
}

void voOmniApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target, time, &voOmniLightInfo::SetLinearAttenuation);
}

void voOmniSqApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target, time, &voOmniLightInfo::SetQuadraticAttenuation);
}

void voOmniCutoffApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target, time, &voOmniLightInfo::SetCutoffAttenuation);
}
