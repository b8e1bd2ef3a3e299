/*
 * Evaluates rotations through linked channels, each node keeping its last result in fResult and
 * returning a reference to it. A rotation joined with a point channel leaves this family as a
 * combined node, while blending, time scaling and freezing at time 0 stay within it. Time scales
 * and blends that lack a link return their last result unchanged.
 */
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
    // Both the other side and the bias are required, because voQuatBlend::Value computes nothing
    // unless all three links are set.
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
    // If the shared part cannot be read, the rotation is not read either and the stored one stays.
    if (!IChannelRead(stream, mgr))
        return;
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

// ---------------------------------------------------------------------------
// voQuatBlend

const crQuat& voQuatBlend::Value(double time) {
    if (!fQuatA || !fQuatB || !fChannelBias)
        return fResult;
    // Both sides are copied, not held by reference: they may share a node, and evaluating B would
    // then overwrite the result A returned.
    const crQuat a = fQuatA->Value(time);
    const crQuat b = fQuatB->Value(time);
    fResult.SetFromSlerp(a, b, fChannelBias->Value(time, false));
    return fResult;
}

bool voQuatBlend::IsStoppedAt(double time) {
    return IBlendStoppedAt(fQuatA, fQuatB, fChannelBias, time);
}

voAGChannel* voQuatBlend::Detach(voAGChannel* channel) {
    fChannelBias = IDetachLink(fChannelBias, channel);
    fQuatA = IDetachLink(fQuatA, channel);
    fQuatB = IDetachLink(fQuatB, channel);
    // What replaces this node depends on the links that remain, so all three are updated before
    // the collapse.
    return ICollapseBlend(fQuatA, fQuatB, fChannelBias);
}
