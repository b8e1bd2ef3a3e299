#include "voAnimation/voPointChannel.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voAnimation/voScalarChannel.h"
#include "voMessage/voReadCreatableAs.h"

// ---------------------------------------------------------------------------
// voPointChannel

voAGChannel* voPointChannel::MakeBlend(voAGChannel* channelB, voScalarChannel* blend, int32_t) {
    return new voPointBlend(this, voPointChannel::ConvertNoRef(channelB), blend);
}

voAGChannel* voPointChannel::MakeZeroState() {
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
    voPointChannel::Read(stream, mgr);
    fResult.Read(stream);
}

void voPointConstant::Write(crStream* stream, crResMgr* mgr) {
    voPointChannel::Write(stream, mgr);
    fResult.Write(stream);
}

// ---------------------------------------------------------------------------
// voPointTimeScale

const crPoint3& voPointTimeScale::Value(double time) {
    if (fTimeSource && fChannelIn)
        fResult = fChannelIn->Value(fTimeSource->Value(time, false));
    return fResult;
}

bool voPointTimeScale::IsStoppedAt(double time) {
    return fTimeSource ? fTimeSource->IsStoppedAt(time) : true;
}

voAGChannel* voPointTimeScale::Detach(voAGChannel* channel) {
    fChannelIn = fChannelIn ? voPointChannel::ConvertNoRef(fChannelIn->Detach(channel)) : nullptr;
    if (!fChannelIn || channel == this) {
        IRelease();
        return nullptr;
    }
    return this;
}

// ---------------------------------------------------------------------------
// voPointBlend

const crPoint3& voPointBlend::Value(double time) {
    if (fPointA && fPointB) {
        const float bias = fChannelBias ? fChannelBias->Value(time, false) : 0.f;
        if (bias == 0.f) {
            fResult = fPointA->Value(time);
        } else if (bias == 1.f) {
            fResult = fPointB->Value(time);
        } else {
            const crPoint3& a = fPointA->Value(time);
            const crPoint3 aCopy = a; // B's evaluation may share a node with A
            const crPoint3& b = fPointB->Value(time);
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

bool voPointBlend::IsStoppedAt(double time) {
    if (!fPointA || !fPointB || !fChannelBias)
        return (!fPointA || fPointA->IsStoppedAt(time)) && (!fPointB || fPointB->IsStoppedAt(time));
    const float bias = fChannelBias->Value(time, true);
    if (bias == 0.f)
        return fPointA->IsStoppedAt(time);
    if (bias == 1.f)
        return fPointB->IsStoppedAt(time);
    return fPointA->IsStoppedAt(time) && fPointB->IsStoppedAt(time);
}

voAGChannel* voPointBlend::Detach(voAGChannel* channel) {
    fChannelBias =
        fChannelBias ? voScalarChannel::ConvertNoRef(fChannelBias->Detach(channel)) : nullptr;
    fPointA = fPointA ? voPointChannel::ConvertNoRef(fPointA->Detach(channel)) : nullptr;
    fPointB = fPointB ? voPointChannel::ConvertNoRef(fPointB->Detach(channel)) : nullptr;

    voAGChannel* result = this;
    if (!fChannelBias)
        result = fPointA;
    else if (!fPointA)
        result = fPointB;
    else if (!fPointB)
        result = fPointA;
    if (result != this)
        IRelease();
    return result;
}

// ---------------------------------------------------------------------------
// voPointControllerChannel

const crPoint3& voPointControllerChannel::Value(double time) {
    return Value(time, nullptr);
}

const crPoint3& voPointControllerChannel::Value(double time, voControllerCacheInfo* cache) {
    if (fController)
        fController->Interp(static_cast<float>(time), static_cast<crScalarTriple*>(&fResult),
                            cache);
    return fResult;
}

voAGChannel* voPointControllerChannel::MakeCacheChannel(voAnimTimeConvert* atc) {
    if (!fController)
        return this;
    std::unique_ptr<voControllerCacheInfo> cache = fController->CreateCache();
    cache->SetATC(atc);
    return new voPointControllerCacheChannel(this, std::move(cache));
}

void voPointControllerChannel::Read(crStream* stream, crResMgr* mgr) {
    voPointChannel::Read(stream, mgr);
    fController = crRef<voController>(
        static_cast<voController*>(voReadCreatableAs(stream, mgr, voControllerIDX)), crStealRef);
}

void voPointControllerChannel::Write(crStream* stream, crResMgr* mgr) {
    voPointChannel::Write(stream, mgr);
    mgr->WriteCreatable(stream, fController.Get());
}

// ---------------------------------------------------------------------------
// voPointControllerCacheChannel

const crPoint3& voPointControllerCacheChannel::Value(double time) {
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
    fControllerChannel = voPointControllerChannel::ConvertNoRef(replacement);
    if (fControllerChannel)
        return this;
    IRelease();
    return replacement;
}
