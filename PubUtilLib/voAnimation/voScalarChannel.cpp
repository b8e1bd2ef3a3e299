/*
 * Evaluates floats through linked channels and supplies the time that drives the other channel
 * families. The peek flag travels down with the time until it reaches a voATCChannel, where it
 * decides whether the converter advances or is only read. Other sources are stored constants,
 * controllers, and a state variable scaled by a clip length. Each node keeps its last result in
 * fResult, which is also what it returns when a link it needs is missing.
 */
#include "voAnimation/voScalarChannel.h"

#include "CoreLib/crStream.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voSDL/voSimpleStateVariable.h"

// ---------------------------------------------------------------------------
// voScalarChannel

voAGChannel* voScalarChannel::MakeBlend(voAGChannel* channelB, voScalarChannel* blend, int32_t) {
    voScalarChannel* b = voScalarChannel::ConvertNoRef(channelB);
    if (!b)
        return this;
    return new voScalarBlend(this, b, blend);
}

voAGChannel* voScalarChannel::MakeZeroState() {
    // The peek flag reaches the source of a time scale, so a converter read there is not advanced
    // to time 0 just to take this value.
    return new voScalarConstant(fName, Value(0.0, true));
}

voAGChannel* voScalarChannel::MakeTimeScale(voScalarChannel* timeSource) {
    return new voScalarTimeScale(this, timeSource);
}

const float& voScalarChannel::Value(double, bool) {
    return fResult;
}

void voScalarChannel::Value(float& result, double time, bool peek) {
    result = Value(time, peek);
}

// ---------------------------------------------------------------------------
// voScalarConstant

void voScalarConstant::Read(crStream* stream, crResMgr* mgr) {
    if (!IChannelRead(stream, mgr))
        return;
    fResult = stream->ReadLEFloat();
}

void voScalarConstant::Write(crStream* stream, crResMgr* mgr) {
    voScalarChannel::Write(stream, mgr);
    stream->WriteLEFloat(fResult);
}

// ---------------------------------------------------------------------------
// voScalarTimeScale

const float& voScalarTimeScale::Value(double time, bool peek) {
    // The caller's peek flag applies to the time source; the input then receives the converted
    // time with peek false.
    if (fTimeSource && fChannelIn)
        fResult = fChannelIn->Value(fTimeSource->Value(time, peek), false);
    return fResult;
}

// ---------------------------------------------------------------------------
// voScalarBlend

const float& voScalarBlend::Value(double time, bool peek) {
    if (!fChannelA || !fChannelB || !fChannelBias)
        return fResult;
    const float bias = fChannelBias->Value(time, peek);
    // At exactly 0 or 1 the other side is not evaluated at all, so its converters stay where they
    // are.
    if (bias == 0.f) {
        fResult = fChannelA->Value(time, peek);
    } else if (bias == 1.f) {
        fResult = fChannelB->Value(time, peek);
    } else {
        // The values are copied into floats because both sides may return a reference to the same
        // node's fResult. With a = 10, b = 20 and a bias of 0.25 the result is 10 + 10 * 0.25 =
        // 12.5.
        const float a = fChannelA->Value(time, peek);
        const float b = fChannelB->Value(time, peek);
        fResult = a + (b - a) * bias;
    }
    return fResult;
}

bool voScalarBlend::IsStoppedAt(double time) {
    return IBlendStoppedAt(fChannelA, fChannelB, fChannelBias, time);
}

voAGChannel* voScalarBlend::Detach(voAGChannel* channel) {
    fChannelBias = IDetachLink(fChannelBias, channel);
    fChannelA = IDetachLink(fChannelA, channel);
    fChannelB = IDetachLink(fChannelB, channel);
    return ICollapseBlend(fChannelA, fChannelB, fChannelBias);
}

// ---------------------------------------------------------------------------
// voScalarControllerChannel

const float& voScalarControllerChannel::Value(double time, bool peek) {
    return Value(time, peek, nullptr);
}

const float& voScalarControllerChannel::Value(double time, bool, voControllerCacheInfo* cache) {
    // The peek flag ends here, as Interp takes none. The time is narrowed to float for the
    // controller.
    if (fController)
        fController->Interp(static_cast<float>(time), &fResult, cache);
    return fResult;
}

voAGChannel* voScalarControllerChannel::MakeCacheChannel(voAnimTimeConvert* atc) {
    std::unique_ptr<voControllerCacheInfo> cache = IMakeCache(atc);
    if (!cache)
        return this;
    return new voScalarControllerCacheChannel(this, std::move(cache));
}

// ---------------------------------------------------------------------------
// voScalarControllerCacheChannel

const float& voScalarControllerCacheChannel::Value(double time, bool peek) {
    if (fControllerChannel)
        fResult = fControllerChannel->Value(time, peek, fCache.get());
    return fResult;
}

voAGChannel* voScalarControllerCacheChannel::Detach(voAGChannel* channel) {
    fControllerChannel = IDetachLink(fControllerChannel, channel);
    // One test covers both the removal of this node and the loss of its controller channel,
    // without which it has nothing to evaluate. No member is touched after IRelease.
    if (channel == this || !fControllerChannel) {
        IRelease();
        return nullptr;
    }
    return this;
}

// ---------------------------------------------------------------------------
// voATCChannel

voATCChannel::voATCChannel(voAnimTimeConvert* convert) {
    // fConvert starts as null, so this only takes the new reference and releases none.
    SetConvert(convert);
}

voATCChannel::~voATCChannel() {
    SetConvert(nullptr);
}

void voATCChannel::SetConvert(voAnimTimeConvert* convert) {
    // The new reference is taken before the old one is dropped. If the same converter is set again
    // while this channel holds its last reference, the count goes from 1 to 2 and back to 1; the
    // reverse order would let it reach 0 in between.
    if (convert)
        convert->Ref();
    if (fConvert)
        fConvert->UnRef();
    fConvert = convert;
}

const float& voATCChannel::Value(double time, bool peek) {
    if (fConvert)
        fResult = peek ? fConvert->WorldToAnimTimeNoUpdate(time) : fConvert->WorldToAnimTime(time);
    return fResult;
}

bool voATCChannel::IsStoppedAt(double time) {
    // Without a converter the value cannot change, so the channel counts as stopped.
    return fConvert ? fConvert->IsStoppedAt(time) : true;
}

// ---------------------------------------------------------------------------
// voScalarSDLChannel

const float& voScalarSDLChannel::Value(double, bool) {
    if (!fVar)
        return fResult;
    // Get fills every component of the element; a float variable has one,
    // and nothing wider than a 4x4 matrix is read into the buffer.
    float components[16] = {};
    const voSimpleVarDescriptor* desc = fVar->GetVarDescriptor();
    // The component count is checked before Get runs, which keeps Get from writing past the 16
    // floats. If the check or Get fails, the last value stays. A stored fraction of 0.25 with a
    // length of 8 gives a time of 2.
    if (desc && desc->GetAtomicCount() <= 16 && fVar->Get(components, 0))
        fResult = components[0] * fLength;
    return fResult;
}

bool voScalarSDLChannel::IsStoppedAt(double) {
    return false;
}
