// Point channels: positions and colours in animation trees.
//
// voPointChannel is the family's base: Value gives a point at a time. Point
// blends take no priority (a new blend always goes on top). See voAGChannel
// for the rules of trees.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "voAnimation/voAGChannel.h"

class voPointChannel : public voAGChannel {
    VO_CREATABLE(voPointChannel, voAGChannel)
public:
    voPointChannel() = default;

    // Always a new blend from this channel to the node (a node of another
    // family leaves the blend with one side).
    voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                           int32_t blendPriority) override;
    voAGChannel* MakeZeroState() override;
    voAGChannel* MakeTimeScale(voScalarChannel* timeSource) override;

    // The value at a time; the base gives the stored value.
    virtual const crPoint3& Value(double time);
    virtual void Value(crPoint3& point, double time);

protected:
    crPoint3 fResult; // last value
};

class voPointConstant : public voPointChannel {
    VO_CREATABLE(voPointConstant, voPointChannel)
public:
    voPointConstant() = default;
    voPointConstant(const ST::string& name, const crPoint3& value) {
        fName = name;
        fResult = value;
    }

    void Set(const crPoint3& point) { fResult = point; }
    const crPoint3& Get() const { return fResult; }

    // Record: the name, then x, y, z (f32).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voPointTimeScale : public voAGTimeScaleBase<voPointChannel> {
    VO_CREATABLE(voPointTimeScale, voPointChannel)
public:
    voPointTimeScale() = default;
    using voAGTimeScaleBase::voAGTimeScaleBase;

    const crPoint3& Value(double time) override;
    using voPointChannel::Value;
};

class voPointBlend : public voPointChannel {
    VO_CREATABLE(voPointBlend, voPointChannel)
public:
    voPointBlend() = default;
    voPointBlend(voPointChannel* channelA, voPointChannel* channelB, voScalarChannel* bias)
        : fPointA(channelA), fPointB(channelB), fChannelBias(bias) {}

    // With both sides: A at bias 0, B at bias 1, otherwise each coordinate
    // A + (B - A) * bias. With one side that side; with none the stored value.
    const crPoint3& Value(double time) override;
    using voPointChannel::Value;
    bool IsStoppedAt(double time) override;
    voAGChannel* Detach(voAGChannel* channel) override;

    voPointChannel* GetPointB() const { return fPointB; }
    voScalarChannel* GetChannelBias() const { return fChannelBias; }

private:
    voPointChannel* fPointA = nullptr;
    voPointChannel* fPointB = nullptr;
    voScalarChannel* fChannelBias = nullptr;
};

class voPointControllerChannel : public voAGControllerChannelBase<voPointChannel> {
    VO_CREATABLE(voPointControllerChannel, voPointChannel)
public:
    voPointControllerChannel() = default;
    using voAGControllerChannelBase::voAGControllerChannelBase;

    const crPoint3& Value(double time) override;
    using voPointChannel::Value;
    // The same with a user's controller cache.
    virtual const crPoint3& Value(double time, voControllerCacheInfo* cache);
    voAGChannel* MakeCacheChannel(voAnimTimeConvert* atc) override;
};

class voPointControllerCacheChannel
    : public voAGControllerCacheChannelBase<voPointChannel, voPointControllerChannel> {
    VO_CREATABLE(voPointControllerCacheChannel, voPointChannel)
public:
    voPointControllerCacheChannel() = default;
    using voAGControllerCacheChannelBase::voAGControllerCacheChannelBase;

    const crPoint3& Value(double time) override;
    using voPointChannel::Value;
    voAGChannel* Detach(voAGChannel* channel) override;
};
