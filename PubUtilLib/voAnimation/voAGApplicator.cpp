#include "voAnimation/voAGApplicator.h"

#include "CoreLib/crQuat.h"
#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voQuatChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voLightInfo.h"

namespace {

// Degrees of a full cone to radians of its half angle.
constexpr float kHalfConeRadiansPerDegree = 0.017453292f * 0.5f;

crColorRGBA ColorOf(const crPoint3& p) {
    return crColorRGBA(p.fX, p.fY, p.fZ, 1.f);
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
    fChannelName = stream->ReadSafeString();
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
    voPointChannel* channel = voPointChannel::ConvertNoRef(fChannel);
    voLightInfo* light = target ? target->GetLightInfo() : nullptr;
    if (channel && light)
        light->SetDiffuse(ColorOf(channel->Value(time)));
}

void voLightAmbientApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voPointChannel* channel = voPointChannel::ConvertNoRef(fChannel);
    voLightInfo* light = target ? target->GetLightInfo() : nullptr;
    if (channel && light)
        light->SetAmbient(ColorOf(channel->Value(time)));
}

void voLightSpecularApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voPointChannel* channel = voPointChannel::ConvertNoRef(fChannel);
    voLightInfo* light = target ? target->GetLightInfo() : nullptr;
    if (channel && light)
        light->SetSpecular(ColorOf(channel->Value(time)));
}

void voSpotInnerApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(fChannel);
    voSpotLightInfo* spot = target ? target->GetSpotLightInfo() : nullptr;
    if (channel && spot)
        spot->SetSpotInner(channel->Value(time, false) * kHalfConeRadiansPerDegree);
}

void voSpotOuterApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(fChannel);
    voSpotLightInfo* spot = target ? target->GetSpotLightInfo() : nullptr;
    if (channel && spot)
        spot->SetSpotOuter(channel->Value(time, false) * kHalfConeRadiansPerDegree);
}

void voOmniApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(fChannel);
    voOmniLightInfo* omni = target ? target->GetOmniLightInfo() : nullptr;
    if (channel && omni)
        omni->SetLinearAttenuation(channel->Value(time, false));
}

void voOmniSqApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(fChannel);
    voOmniLightInfo* omni = target ? target->GetOmniLightInfo() : nullptr;
    if (channel && omni)
        omni->SetQuadraticAttenuation(channel->Value(time, false));
}

void voOmniCutoffApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* channel = voScalarChannel::ConvertNoRef(fChannel);
    voOmniLightInfo* omni = target ? target->GetOmniLightInfo() : nullptr;
    if (channel && omni)
        omni->SetCutoffAttenuation(channel->Value(time, false));
}
