// Quaternion channels: rotations in animation trees.
//
// voQuatChannel is the family's base: Value gives a rotation at a time. A
// rotation combines with a point channel into a transform (voQuatPointCombine).
// See voAGChannel for the rules of trees.
#pragma once

#include "CoreLib/crQuat.h"
#include "voAnimation/voAGChannel.h"

class voQuatChannel : public voAGChannel {
    VO_CREATABLE(voQuatChannel, voAGChannel)
public:
    voQuatChannel() = default;

    // A new quaternion-point combine when the other channel is a point
    // channel, else null.
    voAGChannel* MakeCombine(voAGChannel* channelB) override;
    // A new blend when the node is a rotation and the bias a scalar channel,
    // else this channel.
    voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                           int32_t blendPriority) override;
    voAGChannel* MakeZeroState() override;
    voAGChannel* MakeTimeScale(voScalarChannel* timeSource) override;

    // The value at a time; the base gives the stored value.
    virtual const crQuat& Value(double time);
    virtual void Value(crQuat& quat, double time);
    // True when the other channel is a point channel.
    virtual bool CanCombine(voAGChannel* channelB);

protected:
    crQuat fResult; // last value
};

class voQuatConstant : public voQuatChannel {
    VO_CREATABLE(voQuatConstant, voQuatChannel)
public:
    voQuatConstant() = default;
    voQuatConstant(const ST::string& name, const crQuat& value) {
        fName = name;
        fResult = value;
    }

    void Set(const crQuat& quat) { fResult = quat; }
    const crQuat& Get() const { return fResult; }

    // Record: the name, then x, y, z, w (f32).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voQuatTimeScale : public voAGTimeScaleBase<voQuatChannel> {
    VO_CREATABLE(voQuatTimeScale, voQuatChannel)
public:
    voQuatTimeScale() = default;
    using voAGTimeScaleBase::voAGTimeScaleBase;

    const crQuat& Value(double time) override;
    using voQuatChannel::Value;
};

class voQuatBlend : public voQuatChannel {
    VO_CREATABLE(voQuatBlend, voQuatChannel)
public:
    voQuatBlend() = default;
    voQuatBlend(voQuatChannel* channelA, voQuatChannel* channelB, voScalarChannel* bias)
        : fQuatA(channelA), fQuatB(channelB), fChannelBias(bias) {}

    // The spherical blend from A to B by the bias; both sides are always
    // evaluated, so their converters advance whatever the bias.
    const crQuat& Value(double time) override;
    using voQuatChannel::Value;
    bool IsStoppedAt(double time) override;
    voAGChannel* Detach(voAGChannel* channel) override;

    voScalarChannel* GetChannelBias() const { return fChannelBias; }

private:
    voQuatChannel* fQuatA = nullptr;
    voQuatChannel* fQuatB = nullptr;
    voScalarChannel* fChannelBias = nullptr;
};
