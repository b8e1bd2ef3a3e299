// Scalar channels: light parameters, blend weights, the values of sound and
// particle applicators, and the animation time of a clip instance.
//
// voScalarChannel is the family's base: Value gives a float at a time, with a
// peek flag that asks for the value without side effects on time converters.
// voATCChannel is the time source of an instance: it reads the instance's
// time converter, advancing it unless peeking. See voAGChannel for the rules
// of trees.
#pragma once

#include "voAnimation/voAGChannel.h"

class voAnimTimeConvert;
class voSimpleStateVariable;

class voScalarChannel : public voAGChannel {
    VO_CREATABLE(voScalarChannel, voAGChannel)
public:
    voScalarChannel() = default;

    // A new blend from this channel to a scalar channel; this channel for
    // any other kind.
    voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                           int32_t blendPriority) override;
    voAGChannel* MakeZeroState() override;
    voAGChannel* MakeTimeScale(voScalarChannel* timeSource) override;

    // The value at a time; the base gives the stored value.
    virtual const float& Value(double time, bool peek = false);
    virtual void Value(float& result, double time, bool peek = false);

protected:
    float fResult = 0.f; // last value
};

class voScalarConstant : public voScalarChannel {
    VO_CREATABLE(voScalarConstant, voScalarChannel)
public:
    voScalarConstant() = default;
    voScalarConstant(const ST::string& name, float value) {
        fName = name;
        fResult = value;
    }

    void Set(float value) { fResult = value; }
    float Get() const { return fResult; }

    // Record: the name, then the value (f32).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voScalarTimeScale : public voAGTimeScaleBase<voScalarChannel> {
    VO_CREATABLE(voScalarTimeScale, voScalarChannel)
public:
    voScalarTimeScale() = default;
    using voAGTimeScaleBase::voAGTimeScaleBase;

    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
};

class voScalarBlend : public voScalarChannel {
    VO_CREATABLE(voScalarBlend, voScalarChannel)
public:
    voScalarBlend() = default;
    voScalarBlend(voScalarChannel* channelA, voScalarChannel* channelB, voScalarChannel* bias)
        : fChannelA(channelA), fChannelB(channelB), fChannelBias(bias) {}

    // Bias 0 gives A, bias 1 gives B, otherwise A + (B - A) * bias.
    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
    bool IsStoppedAt(double time) override;
    voAGChannel* Detach(voAGChannel* channel) override;

    voScalarChannel* GetChannelA() const { return fChannelA; }
    voScalarChannel* GetChannelB() const { return fChannelB; }
    voScalarChannel* GetChannelBias() const { return fChannelBias; }

private:
    voScalarChannel* fChannelA = nullptr;
    voScalarChannel* fChannelB = nullptr;
    voScalarChannel* fChannelBias = nullptr;
};

class voScalarControllerChannel : public voAGControllerChannelBase<voScalarChannel> {
    VO_CREATABLE(voScalarControllerChannel, voScalarChannel)
public:
    voScalarControllerChannel() = default;
    using voAGControllerChannelBase::voAGControllerChannelBase;

    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
    // The same with a user's controller cache.
    virtual const float& Value(double time, bool peek, voControllerCacheInfo* cache);
    voAGChannel* MakeCacheChannel(voAnimTimeConvert* atc) override;
};

class voScalarControllerCacheChannel
    : public voAGControllerCacheChannelBase<voScalarChannel, voScalarControllerChannel> {
    VO_CREATABLE(voScalarControllerCacheChannel, voScalarChannel)
public:
    voScalarControllerCacheChannel() = default;
    using voAGControllerCacheChannelBase::voAGControllerCacheChannelBase;

    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
    voAGChannel* Detach(voAGChannel* channel) override;
};

// The animation time of a clip whose position is kept in a level-global
// state variable as a fraction of the clip.
class voScalarSDLChannel : public voScalarChannel {
    VO_CREATABLE(voScalarSDLChannel, voScalarChannel)
public:
    voScalarSDLChannel() = default;
    explicit voScalarSDLChannel(float length) : fLength(length) {}

    // The variable's first value times the clip length; the last value (0
    // at first) while no variable is bound.
    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
    // Never stopped: the variable may change at any time.
    bool IsStoppedAt(double time) override;

    // The master binds the variable at its first evaluation.
    voSimpleStateVariable* GetVar() const { return fVar; }
    void SetVar(voSimpleStateVariable* var) { fVar = var; }
    float GetLength() const { return fLength; }
    void SetLength(float length) { fLength = length; }

private:
    voSimpleStateVariable* fVar = nullptr; // not owned; may be null
    float fLength = 0.f;
};

// The animation time of a time converter.
class voATCChannel : public voScalarChannel {
    VO_CREATABLE(voATCChannel, voScalarChannel)
public:
    // The channel holds one reference on its converter: a tree may keep the
    // channel after the instance that made the converter has let it go.
    voATCChannel() = default;
    explicit voATCChannel(voAnimTimeConvert* convert);
    ~voATCChannel() override;
    voATCChannel(const voATCChannel&) = delete;
    voATCChannel& operator=(const voATCChannel&) = delete;

    // Without peeking the converter's per-frame evaluation (which advances
    // it and fires its callbacks); peeking, what its recorded states give.
    const float& Value(double time, bool peek = false) override;
    using voScalarChannel::Value;
    bool IsStoppedAt(double time) override;

    voAnimTimeConvert* GetConvert() const { return fConvert; }
    void SetConvert(voAnimTimeConvert* convert);

private:
    voAnimTimeConvert* fConvert = nullptr; // one reference held
};
