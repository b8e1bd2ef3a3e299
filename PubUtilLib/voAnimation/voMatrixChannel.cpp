/*
 * Evaluates trees of transform nodes: a call to Value or AffineValue passes down through blends
 * and time scales to constants, controllers or rotation and point channels, and the transform
 * comes back up. Results are references to the node's own fResult or fAP, so a later call on the
 * same node may overwrite them. MakeBlend, MakeTimeScale and MakeCacheChannel lay new nodes over
 * existing ones, while Detach takes nodes out. These calls return the node that now heads the
 * tree, which the caller must store in place of the old one.
 */
#include "voAnimation/voMatrixChannel.h"

#include "CoreLib/crStream.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voQuatChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voInterp/crInterp.h"
#include "voTransform/crDecompAffine.h"

namespace {

// Bridges the C-style decomposition to crAffineParts, for a channel that has a matrix first and
// needs its parts.
crAffineParts Decompose(const crMatrix44& m) {
    gemAffineParts parts;
    decomp_affine(m.fMap, &parts);
    return crAffineParts(parts);
}

} // namespace

// ---------------------------------------------------------------------------
// voMatrixChannel

voAGChannel* voMatrixChannel::MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                                        int32_t blendPriority) {
    voMatrixChannel* b = voMatrixChannel::ConvertNoRef(channelB);
    if (!b)
        return this;
    return new voMatrixBlend(this, b, blend, blendPriority);
}

voAGChannel* voMatrixChannel::MakeZeroState() {
    auto* zero = new voMatrixConstant;
    zero->SetName(fName);
    // Copied, not bound by reference, because the Value call below runs on the same node and may
    // rewrite its fAP. Both calls take time 0 and peek, so parts and matrix describe the same
    // moment.
    const crAffineParts parts = AffineValue(0.0, true);
    zero->Set(parts, Value(0.0, true));
    return zero;
}

voAGChannel* voMatrixChannel::MakeTimeScale(voScalarChannel* timeSource) {
    return new voMatrixTimeScale(this, timeSource);
}

const crMatrix44& voMatrixChannel::Value(double, bool) {
    return fResult;
}

void voMatrixChannel::Value(crMatrix44& matrix, double time, bool peek) {
    matrix = Value(time, peek);
}

const crAffineParts& voMatrixChannel::AffineValue(double, bool) {
    return fAP;
}

void voMatrixChannel::Dump(int, bool, double) {}

// ---------------------------------------------------------------------------
// voMatrixConstant

voMatrixConstant::voMatrixConstant(const ST::string& name, const crAffineParts& parts) {
    fName = name;
    Set(parts);
}

void voMatrixConstant::Set(const crAffineParts& parts) {
    fAP = parts;
    fAP.ComposeMatrix(&fResult);
}

// Both are stored as given and not compared, so the caller must pass a matrix that matches the
// parts.
void voMatrixConstant::Set(const crAffineParts& parts, const crMatrix44& matrix) {
    fAP = parts;
    fResult = matrix;
}

void voMatrixConstant::Read(crStream* stream, crResMgr* mgr) {
    if (!IChannelRead(stream, mgr))
        return;
    fAP.Read(stream);
    // The matrix is not in the record. It must be composed here because the inherited Value
    // returns fResult without looking at fAP.
    fAP.ComposeMatrix(&fResult);
}

void voMatrixConstant::Write(crStream* stream, crResMgr* mgr) {
    voMatrixChannel::Write(stream, mgr);
    fAP.Write(stream);
}

// ---------------------------------------------------------------------------
// voMatrixTimeScale

const crMatrix44& voMatrixTimeScale::Value(double time, bool peek) {
    // The source turns the caller's time into the input's time: if it gives 2.5 at time 10, the
    // input is read at 2.5. With either link missing, the last result stands. This refreshes
    // fResult only; AffineValue keeps fAP separately.
    if (fTimeSource && fChannelIn)
        fResult = fChannelIn->Value(fTimeSource->Value(time, peek), peek);
    return fResult;
}

const crAffineParts& voMatrixTimeScale::AffineValue(double time, bool peek) {
    if (fTimeSource && fChannelIn)
        fAP = fChannelIn->AffineValue(fTimeSource->Value(time, peek), peek);
    return fAP;
}

void voMatrixTimeScale::Dump(int indent, bool optimized, double time) {
    if (fChannelIn)
        fChannelIn->Dump(indent + 1, optimized, time);
}

// ---------------------------------------------------------------------------
// voMatrixBlend

voAGChannel* voMatrixBlend::MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                                      int32_t blendPriority) {
    voMatrixChannel* b = voMatrixChannel::ConvertNoRef(channelB);
    if (!b)
        return this;
    // With its own priority the new node fails the test below and so lands on top of this blend.
    if (blendPriority == -1)
        blendPriority = fPriority;
    // Example: a blend of priority 5 has a blend of priority 1 as its A, and a node of priority 3
    // arrives. 5 > 3 sends it down to A; there 1 > 3 fails, so a new blend of 3 wraps the blend of
    // 1 and becomes A here. A node of priority 5 would go above this blend instead.
    if (fPriority > blendPriority) {
        // Below this blend: it still overrides the new node. The optimised
        // link to A catches up at the next Optimize.
        if (fChannelA) {
            if (voMatrixChannel* a =
                    voMatrixChannel::ConvertNoRef(fChannelA->MakeBlend(b, blend, blendPriority)))
                fChannelA = a;
        } else {
            // A blend made without A had no optimised A either; both links
            // must name the new node, or bias 0 would read through null.
            fChannelA = b;
            fOptimizedA = b;
        }
        return this;
    }
    return new voMatrixBlend(this, b, blend, blendPriority);
}

const crAffineParts& voMatrixBlend::AffineValue(double time, bool peek) {
    // A blend missing a link cannot compute anything, so it gives the parts it last held.
    if (!fChannelBias || !fChannelA || !fChannelB)
        return fAP;
    const float bias = fChannelBias->Value(time, false);
    // At exactly 0 or 1 the other side is not evaluated at all, and the optimised link may skip
    // further nodes below. A bias of 0.999 still takes the full blend.
    if (bias == 0.f) {
        fAP = (fOptimizedA ? fOptimizedA : fChannelA)->AffineValue(time, peek);
    } else if (bias == 1.f) {
        fAP = (fOptimizedB ? fOptimizedB : fChannelB)->AffineValue(time, peek);
    } else {
        // A's parts are copied because evaluating B could overwrite them if both sides lead to the
        // same node. With bias 0.25, a translation of 0 in A and 8 in B gives 2.
        const crAffineParts a = fChannelA->AffineValue(time, peek);
        const crAffineParts& b = fChannelB->AffineValue(time, peek);
        crInterp::LinInterp(a, b, bias, &fAP);
    }
    return fAP;
}

const crMatrix44& voMatrixBlend::Value(double time, bool peek) {
    // The matrix is always composed from the blended parts, never blended itself, so rotation
    // stays a rotation between the two sides. The call also refreshes fAP.
    AffineValue(time, peek).ComposeMatrix(&fResult);
    return fResult;
}

bool voMatrixBlend::IsStoppedAt(double time) {
    return IBlendStoppedAt(fChannelA, fChannelB, fChannelBias, time);
}

voAGChannel* voMatrixBlend::Detach(voAGChannel* channel) {
    // Each link is reassigned, since taking a node out further down may leave a different node, or
    // none, at the head of that side.
    fChannelBias = IDetachLink(fChannelBias, channel);
    fChannelA = IDetachLink(fChannelA, channel);
    fChannelB = IDetachLink(fChannelB, channel);
    // An optimised link may lead to a node that has just left the tree; the
    // plain links give the same value until the next Optimize.
    fOptimizedA = fChannelA;
    fOptimizedB = fChannelB;
    return ICollapseBlend(fChannelA, fChannelB, fChannelBias);
}

voAGChannel* voMatrixBlend::Optimize(double time) {
    if (!fChannelA || !fChannelB || !fChannelBias)
        return this;
    fOptimizedA = voMatrixChannel::ConvertNoRef(fChannelA->Optimize(time));
    fOptimizedB = voMatrixChannel::ConvertNoRef(fChannelB->Optimize(time));
    // A side whose optimised form is null or not a matrix channel falls back to its plain link.
    if (!fOptimizedA)
        fOptimizedA = fChannelA;
    if (!fOptimizedB)
        fOptimizedB = fChannelB;
    // At 0 or 1 this blend offers one side in its place, while its plain links stay whole. A
    // parent blend that reads its optimised side then bypasses this one, so a bias changed here
    // shows through that parent only after the next Optimize.
    const float bias = fChannelBias->Value(time, false);
    if (bias == 0.f)
        return fOptimizedA;
    if (bias == 1.f)
        return fOptimizedB;
    return this;
}

void voMatrixBlend::Dump(int indent, bool optimized, double time) {
    voMatrixChannel* a = optimized ? fOptimizedA : fChannelA;
    voMatrixChannel* b = optimized ? fOptimizedB : fChannelB;
    if (a)
        a->Dump(indent + 1, optimized, time);
    if (b)
        b->Dump(indent + 1, optimized, time);
}

// ---------------------------------------------------------------------------
// voMatrixControllerChannel

const crAffineParts& voMatrixControllerChannel::AffineValue(double time, bool peek) {
    return AffineValue(time, peek, nullptr);
}

const crMatrix44& voMatrixControllerChannel::Value(double time, bool peek) {
    return Value(time, peek, nullptr);
}

const crAffineParts& voMatrixControllerChannel::AffineValue(double time, bool,
                                                            voControllerCacheInfo* cache) {
    // The controller writes over fAP, and parts it does not animate keep their earlier values.
    // Without a controller the rest parts are the result.
    if (fController)
        fController->Interp(static_cast<float>(time), &fAP, cache);
    return fAP;
}

const crMatrix44& voMatrixControllerChannel::Value(double time, bool peek,
                                                   voControllerCacheInfo* cache) {
    AffineValue(time, peek, cache).ComposeMatrix(&fResult);
    return fResult;
}

voAGChannel* voMatrixControllerChannel::MakeCacheChannel(voAnimTimeConvert* atc) {
    // Without a cache there is nothing to wrap, so the caller gets this same channel back and must
    // not assume a new node.
    std::unique_ptr<voControllerCacheInfo> cache = IMakeCache(atc);
    if (!cache)
        return this;
    return new voMatrixControllerCacheChannel(this, std::move(cache));
}

void voMatrixControllerChannel::Read(crStream* stream, crResMgr* mgr) {
    if (!IControllerChannelRead(stream, mgr))
        return;
    fAP.Read(stream);
    fAP.ComposeMatrix(&fResult);
}

void voMatrixControllerChannel::Write(crStream* stream, crResMgr* mgr) {
    voAGControllerChannelBase::Write(stream, mgr);
    fAP.Write(stream);
}

// ---------------------------------------------------------------------------
// voMatrixControllerCacheChannel

const crMatrix44& voMatrixControllerCacheChannel::Value(double time, bool peek) {
    // The controller channel may serve several users, each with its own cache. Copying the result
    // here keeps this node's value when another user evaluates that channel.
    if (fControllerChannel)
        fResult = fControllerChannel->Value(time, peek, fCache.get());
    return fResult;
}

const crAffineParts& voMatrixControllerCacheChannel::AffineValue(double time, bool peek) {
    if (fControllerChannel)
        fAP = fControllerChannel->AffineValue(time, peek, fCache.get());
    return fAP;
}

voAGChannel* voMatrixControllerCacheChannel::Detach(voAGChannel* channel) {
    fControllerChannel = IDetachLink(fControllerChannel, channel);
    if (channel == this) {
        // Saved before IRelease, so that no member is read once this node has been let go.
        voAGChannel* remaining = fControllerChannel;
        IRelease();
        return remaining;
    }
    // A cache channel is of no use without its controller channel, so it goes too, and the parent
    // receives null for its link.
    if (!fControllerChannel) {
        IRelease();
        return nullptr;
    }
    return this;
}

// ---------------------------------------------------------------------------
// voQuatPointCombine

const crMatrix44& voQuatPointCombine::Value(double time, bool) {
    if (fQuatChannel)
        fQuatChannel->Value(time).MakeMatrix(&fResult);
    else
        fResult.Reset();
    if (fPointChannel)
        fResult.SetTranslate(fPointChannel->Value(time));
    return fResult;
}

const crAffineParts& voQuatPointCombine::AffineValue(double time, bool peek) {
    // Here the matrix comes first and the parts are derived from it, the reverse of the blend and
    // controller channels.
    fAP = Decompose(Value(time, peek));
    return fAP;
}

voAGChannel* voQuatPointCombine::Detach(voAGChannel* channel) {
    if (channel != this) {
        fQuatChannel = IDetachLink(fQuatChannel, channel);
        fPointChannel = IDetachLink(fPointChannel, channel);
    }
    return this;
}
