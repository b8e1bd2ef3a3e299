#include "voAnimation/voQuatChannel.h"

#include "CoreLib/crStream.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voScalarChannel.h"

// ---------------------------------------------------------------------------
// voQuatChannel

voAGChannel* voQuatChannel::MakeCombine(voAGChannel* channelB) {
    voPointChannel* point = voPointChannel::ConvertNoRef(channelB);
    if (!point)
        return nullptr;
    return new voQuatPointCombine(this, point);
}

voAGChannel* voQuatChannel::MakeBlend(voAGChannel* channelB, voScalarChannel* blend, int32_t) {
    voQuatChannel* b = voQuatChannel::ConvertNoRef(channelB);
    if (!b || !blend)
        return this;
    return new voQuatBlend(this, b, blend);
}

voAGChannel* voQuatChannel::MakeZeroState() {
    return new voQuatConstant(fName, Value(0.0));
}

voAGChannel* voQuatChannel::MakeTimeScale(voScalarChannel* timeSource) {
    return new voQuatTimeScale(this, timeSource);
}

const crQuat& voQuatChannel::Value(double) {
    return fResult;
}

void voQuatChannel::Value(crQuat& quat, double time) {
    quat = Value(time);
}

bool voQuatChannel::CanCombine(voAGChannel* channelB) {
    return voPointChannel::ConvertNoRef(channelB) != nullptr;
}

// ---------------------------------------------------------------------------
// voQuatConstant

void voQuatConstant::Read(crStream* stream, crResMgr* mgr) {
    voQuatChannel::Read(stream, mgr);
    fResult.Read(stream);
}

void voQuatConstant::Write(crStream* stream, crResMgr* mgr) {
    voQuatChannel::Write(stream, mgr);
    fResult.Write(stream);
}

// ---------------------------------------------------------------------------
// voQuatTimeScale

const crQuat& voQuatTimeScale::Value(double time) {
    if (fTimeSource && fChannelIn)
        fResult = fChannelIn->Value(fTimeSource->Value(time, false));
    return fResult;
}

bool voQuatTimeScale::IsStoppedAt(double time) {
    return fTimeSource ? fTimeSource->IsStoppedAt(time) : true;
}

voAGChannel* voQuatTimeScale::Detach(voAGChannel* channel) {
    fChannelIn = fChannelIn ? voQuatChannel::ConvertNoRef(fChannelIn->Detach(channel)) : nullptr;
    if (!fChannelIn || channel == this) {
        IRelease();
        return nullptr;
    }
    return this;
}

// ---------------------------------------------------------------------------
// voQuatBlend

const crQuat& voQuatBlend::Value(double time) {
    if (!fQuatA || !fQuatB || !fChannelBias)
        return fResult;
    const crQuat a = fQuatA->Value(time);
    const crQuat b = fQuatB->Value(time);
    fResult.SetFromSlerp(a, b, fChannelBias->Value(time, false));
    return fResult;
}

bool voQuatBlend::IsStoppedAt(double time) {
    if (!fQuatA || !fQuatB || !fChannelBias)
        return true;
    const float bias = fChannelBias->Value(time, true);
    if (bias == 0.f)
        return fQuatA->IsStoppedAt(time);
    if (bias == 1.f)
        return fQuatB->IsStoppedAt(time);
    return fQuatA->IsStoppedAt(time) && fQuatB->IsStoppedAt(time);
}

voAGChannel* voQuatBlend::Detach(voAGChannel* channel) {
    fChannelBias =
        fChannelBias ? voScalarChannel::ConvertNoRef(fChannelBias->Detach(channel)) : nullptr;
    fQuatA = fQuatA ? voQuatChannel::ConvertNoRef(fQuatA->Detach(channel)) : nullptr;
    fQuatB = fQuatB ? voQuatChannel::ConvertNoRef(fQuatB->Detach(channel)) : nullptr;

    voAGChannel* result = this;
    if (!fChannelBias)
        result = fQuatA;
    else if (!fQuatA)
        result = fQuatB;
    else if (!fQuatB)
        result = fQuatA;
    if (result != this)
        IRelease();
    return result;
}
