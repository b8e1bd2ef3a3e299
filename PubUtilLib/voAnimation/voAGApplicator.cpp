#include "voAnimation/voAGApplicator.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voQuatChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voGLight/voLightInfo.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Degrees of a full cone to radians of its half angle.
constexpr float kHalfConeRadiansPerDegree = 0.017453292f * 0.5f;

// A light colour from a point channel: red, green and blue, alpha 1. Writes
// nothing without a point channel or without a light.
void ApplyColor(voAGChannel* channel, voAGApplicatorTarget* target, double time,
                void (voLightInfo::*set)(const crColorRGBA&)) {
    voPointChannel* point = voPointChannel::ConvertNoRef(channel);
    voLightInfo* light = target ? target->GetLightInfo() : nullptr;
    if (point && light) {
        const crPoint3& p = point->Value(time);
        (light->*set)(crColorRGBA(p.fX, p.fY, p.fZ, 1.f));
    }
}

// A light parameter from a scalar channel, scaled. Writes nothing without a
// scalar channel or without that kind of light.
template <class Light>
void ApplyScalar(voAGChannel* channel, Light* light, double time, void (Light::*set)(float),
                 float scale = 1.f) {
    voScalarChannel* scalar = voScalarChannel::ConvertNoRef(channel);
    if (scalar && light)
        (light->*set)(scalar->Value(time, false) * scale);
}

} // namespace

// ---------------------------------------------------------------------------
// voAGApplicator

voAGApplicator* voAGApplicator::CloneWithChannel(voAGChannel* channel) {
    voCreatable* made = voFactory::Create(ClassIndex());
    voAGApplicator* app = voAGApplicator::ConvertNoRef(made);
    if (!app) {
        if (made)
            made->UnRef();
        return nullptr;
    }
    app->SetChannel(channel);
    app->Enable(fEnabled);
    app->SetChannelName(fChannelName);
    return app;
}

bool voAGApplicator::CanBlend(voAGApplicator* app) {
    return app && app->ClassIndex() == ClassIndex();
}

bool voAGApplicator::CanCombine(voAGApplicator*) {
    return false;
}

voAGChannel* voAGApplicator::MergeChannel(voAGApplicator* app, voAGChannel* channel,
                                          voScalarChannel* blend, int32_t blendPriority) {
    if (!fChannel) {
        fChannel = channel;
        return channel;
    }
    voAGChannel* result;
    if (CanCombine(app))
        result = fChannel->MakeCombine(channel);
    else if (CanBlend(app))
        result = fChannel->MakeBlend(channel, blend, blendPriority);
    else
        return nullptr;
    if (result && result != fChannel)
        fChannel = result;
    return result;
}

void voAGApplicator::Read(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    fEnabled = stream->ReadByte() != 0;
    fChannel = nullptr;
    // The channel is looked up by this name: text that does not read leaves
    // the applicator with nothing to find, and the record is refused.
    if (!crCheckedReader(stream).SafeString(&fChannelName, ST::check_validity)) {
        fChannelName = ST::string();
        voStatusLog::RefuseRecord(ClassName(), "channel name is cut short or not valid UTF-8");
    }
}

void voAGApplicator::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteByte(fEnabled ? 1 : 0);
    stream->WriteSafeString(fChannelName);
}

// ---------------------------------------------------------------------------
// Transform parts

void voPointChannelApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voPointChannel* channel = voPointChannel::ConvertNoRef(fChannel);
    crMatrix44 l2p, p2l;
    if (!channel || !target || !target->GetLocalToParent(l2p, p2l))
        return;
    l2p.SetTranslate(channel->Value(time));
    l2p.NotIdentity();
    l2p.GetInverse(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

void voQuatChannelApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voQuatChannel* channel = voQuatChannel::ConvertNoRef(fChannel);
    crMatrix44 l2p, p2l;
    if (!channel || !target || !target->GetLocalToParent(l2p, p2l))
        return;
    channel->Value(time).MakeMatrix(&l2p);
    l2p.GetInverse(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

void voScalarChannelApplicator::IApply(voAGApplicatorTarget*, double) {}

// ---------------------------------------------------------------------------
// Lights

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
    ApplyScalar(fChannel, target ? target->GetSpotLightInfo() : nullptr, time,
                &voSpotLightInfo::SetSpotInner, kHalfConeRadiansPerDegree);
}

void voSpotOuterApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target ? target->GetSpotLightInfo() : nullptr, time,
                &voSpotLightInfo::SetSpotOuter, kHalfConeRadiansPerDegree);
}

void voOmniApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target ? target->GetOmniLightInfo() : nullptr, time,
                &voOmniLightInfo::SetLinearAttenuation);
}

void voOmniSqApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target ? target->GetOmniLightInfo() : nullptr, time,
                &voOmniLightInfo::SetQuadraticAttenuation);
}

void voOmniCutoffApplicator::IApply(voAGApplicatorTarget* target, double time) {
    ApplyScalar(fChannel, target ? target->GetOmniLightInfo() : nullptr, time,
                &voOmniLightInfo::SetCutoffAttenuation);
}
