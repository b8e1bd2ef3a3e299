/*
 * Gives a point for a time by pulling it through linked channels: the outermost node asks its
 * inputs, keeps the answer in its own fResult and returns a reference to it. A caller that needs a
 * value beyond the next evaluation of the same node must copy it. Blends, time scales and caches
 * are wrapped around existing nodes by the Make methods, which return the node to use from then
 * on. Detach works the other way and returns what the parent should link to in place of the node
 * asked.
 */
#include "voAnimation/voPointChannel.h"

#include "CoreLib/crStream.h"
#include "voAnimation/voScalarChannel.h"

// ---------------------------------------------------------------------------
// voPointChannel

voAGChannel* voPointChannel::MakeBlend(voAGChannel* channelB, voScalarChannel* blend, int32_t) {
    // The converted pointer may be null and is passed on unchecked, because the blend tests its
    // links at each evaluation.
    return new voPointBlend(this, voPointChannel::ConvertNoRef(channelB), blend);
}

voAGChannel* voPointChannel::MakeZeroState() {
    // The constant copies the point, so later evaluations of this node do not change the zero
    // state.
    return new voPointConstant(fName, Value(0.0));
}

voAGChannel* voPointChannel::MakeTimeScale(voScalarChannel* timeSource) {
    return new voPointTimeScale(this, timeSource);
}

const crPoint3& voPointChannel::Value(double) {
    return fResult;
}

void voPointChannel::Value(crPoint3& point, double time) {
    point = Value(time);
}

// ---------------------------------------------------------------------------
// voPointConstant

void voPointConstant::Read(crStream* stream, crResMgr* mgr) {
    if (!IChannelRead(stream, mgr))
        return;
    fResult.Read(stream);
}

void voPointConstant::Write(crStream* stream, crResMgr* mgr) {
    voPointChannel::Write(stream, mgr);
    fResult.Write(stream);
}

// ---------------------------------------------------------------------------
// voPointTimeScale

const crPoint3& voPointTimeScale::Value(double time) {
    // The source turns the caller's time into the time at which the input is evaluated. Peek is
    // false, so a voATCChannel as source advances its converter here.
    if (fTimeSource && fChannelIn)
        fResult = fChannelIn->Value(fTimeSource->Value(time, false));
    return fResult;
}

// ---------------------------------------------------------------------------
// voPointBlend

const crPoint3& voPointBlend::Value(double time) {
    if (fPointA && fPointB) {
        // A missing bias counts as 0 and so selects A.
        const float bias = fChannelBias ? fChannelBias->Value(time, false) : 0.f;
        // At exactly 0 or 1 only the chosen side is evaluated, so time converters under the other
        // side do not advance.
        if (bias == 0.f) {
            fResult = fPointA->Value(time);
        } else if (bias == 1.f) {
            fResult = fPointB->Value(time);
        } else {
            const crPoint3& a = fPointA->Value(time);
            const crPoint3 aCopy = a; // B's evaluation may share a node with A
            const crPoint3& b = fPointB->Value(time);
            // With A's x at 2, B's x at 10 and a bias of 0.25 this gives 2 + 8 * 0.25 = 4. The
            // bias is not clamped: 1.5 would give 14.
            fResult =
                crPoint3(aCopy.fX + (b.fX - aCopy.fX) * bias, aCopy.fY + (b.fY - aCopy.fY) * bias,
                         aCopy.fZ + (b.fZ - aCopy.fZ) * bias);
        }
    } else if (fPointA) {
        fResult = fPointA->Value(time);
    } else if (fPointB) {
        fResult = fPointB->Value(time);
    }
    return fResult;
}

// A missing side counts as stopped, so a blend with neither side answers true.
bool voPointBlend::IsStoppedAt(double time) {
    // A blend missing a link still answers for the sides it has.
    if (!fPointA || !fPointB || !fChannelBias)
        return (!fPointA || fPointA->IsStoppedAt(time)) && (!fPointB || fPointB->IsStoppedAt(time));
    return IBlendStoppedAt(fPointA, fPointB, fChannelBias, time);
}

voAGChannel* voPointBlend::Detach(voAGChannel* channel) {
    fChannelBias = IDetachLink(fChannelBias, channel);
    fPointA = IDetachLink(fPointA, channel);
    fPointB = IDetachLink(fPointB, channel);
    // The links must be updated first, since the collapse decides from what is left of them what
    // replaces this node.
    return ICollapseBlend(fPointA, fPointB, fChannelBias);
}

// ---------------------------------------------------------------------------
// voPointControllerChannel

const crPoint3& voPointControllerChannel::Value(double time) {
    return Value(time, nullptr);
}

const crPoint3& voPointControllerChannel::Value(double time, voControllerCacheInfo* cache) {
    // Interp writes straight into fResult; without a controller the last value stays.
    if (fController)
        fController->Interp(static_cast<float>(time), static_cast<crScalarTriple*>(&fResult),
                            cache);
    return fResult;
}

voAGChannel* voPointControllerChannel::MakeCacheChannel(voAnimTimeConvert* atc) {
    std::unique_ptr<voControllerCacheInfo> cache = IMakeCache(atc);
    // Without a cache there is nothing to wrap, so the caller goes on with this channel.
    if (!cache)
        return this;
    return new voPointControllerCacheChannel(this, std::move(cache));
}

// ---------------------------------------------------------------------------
// voPointControllerCacheChannel

const crPoint3& voPointControllerCacheChannel::Value(double time) {
    // The result is copied into this node's own fResult, because another user of the same
    // controller channel may overwrite the one stored there.
    if (fControllerChannel)
        fResult = fControllerChannel->Value(time, fCache.get());
    return fResult;
}

voAGChannel* voPointControllerCacheChannel::Detach(voAGChannel* channel) {
    if (channel == this) {
        IRelease();
        return nullptr;
    }
    voAGChannel* replacement = fControllerChannel ? fControllerChannel->Detach(channel) : nullptr;
    // The replacement may be null or a node of another kind. In both cases this wrapper has no
    // controller channel left to feed its cache to, so it releases itself and passes the
    // replacement up to its parent.
    fControllerChannel = voPointControllerChannel::ConvertNoRef(replacement);
    if (fControllerChannel)
        return this;
    IRelease();
    return replacement;
}
