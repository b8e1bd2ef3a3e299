// Matrix channels: the transforms of animated objects.
//
// voMatrixChannel is the family's base: Value gives a matrix and AffineValue
// the same transform in parts (translation, rotation, stretch and sign), at a
// time, with a peek flag that asks for the value without side effects on
// time converters. Blends are ordered by priority: a higher priority sits
// higher in the tree and overrides lower ones; of equal priorities the later
// attachment sits on top. See voAGChannel for the rules of trees.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "voAnimation/voAGChannel.h"
#include "voTransform/crAffineParts.h"

class voPointChannel;
class voQuatChannel;

class voMatrixChannel : public voAGChannel {
    VO_CREATABLE(voMatrixChannel, voAGChannel)
public:
    voMatrixChannel() = default;

    // A new blend with this channel as A and the node as B; this channel
    // when the node is not a matrix channel.
    voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                           int32_t blendPriority) override;
    voAGChannel* MakeZeroState() override;
    voAGChannel* MakeTimeScale(voScalarChannel* timeSource) override;

    // The value at a time; the base gives the stored value.
    virtual const crMatrix44& Value(double time, bool peek = false);
    virtual void Value(crMatrix44& matrix, double time, bool peek = false);
    virtual const crAffineParts& AffineValue(double time, bool peek = false);
    virtual voAGPinType GetPinType() { return kAGPinTransform; }
    // Walks the tree (a blend visits its optimised sides when asked); writes
    // nothing.
    virtual void Dump(int indent, bool optimized, double time);

protected:
    crMatrix44 fResult; // last value
    crAffineParts fAP;  // last value in parts
};

class voMatrixConstant : public voMatrixChannel {
    VO_CREATABLE(voMatrixConstant, voMatrixChannel)
public:
    voMatrixConstant() = default;
    voMatrixConstant(const ST::string& name, const crAffineParts& parts);

    // Stores the parts and the matrix composed from them, or the parts and
    // a matrix given with them.
    void Set(const crAffineParts& parts);
    void Set(const crAffineParts& parts, const crMatrix44& matrix);

    // Record: the name, then the parts as 15 f32 (T, Q, U, K, F).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voMatrixTimeScale : public voAGTimeScaleBase<voMatrixChannel> {
    VO_CREATABLE(voMatrixTimeScale, voMatrixChannel)
public:
    voMatrixTimeScale() = default;
    using voAGTimeScaleBase::voAGTimeScaleBase;

    const crMatrix44& Value(double time, bool peek = false) override;
    const crAffineParts& AffineValue(double time, bool peek = false) override;
    using voMatrixChannel::Value;
    void Dump(int indent, bool optimized, double time) override;
};

class voMatrixBlend : public voMatrixChannel {
    VO_CREATABLE(voMatrixBlend, voMatrixChannel)
public:
    voMatrixBlend() = default;
    voMatrixBlend(voMatrixChannel* channelA, voMatrixChannel* channelB, voScalarChannel* bias,
                  int32_t priority)
        : fChannelA(channelA), fOptimizedA(channelA), fChannelB(channelB), fOptimizedB(channelB),
          fChannelBias(bias), fPriority(priority) {}

    // Priority-ordered insertion (a priority of -1 takes this blend's own).
    voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                           int32_t blendPriority) override;

    // Bias exactly 0 gives the optimised A, exactly 1 the optimised B;
    // otherwise A's and B's parts are blended (translation and stretch
    // linearly, rotations spherically).
    const crMatrix44& Value(double time, bool peek = false) override;
    const crAffineParts& AffineValue(double time, bool peek = false) override;
    using voMatrixChannel::Value;
    bool IsStoppedAt(double time) override;
    voAGChannel* Detach(voAGChannel* channel) override;
    voAGChannel* Optimize(double time) override;
    void Dump(int indent, bool optimized, double time) override;
    virtual int32_t GetPriority() const { return fPriority; }

    voMatrixChannel* GetChannelA() const { return fChannelA; }
    voMatrixChannel* GetChannelB() const { return fChannelB; }
    voMatrixChannel* GetOptimizedA() const { return fOptimizedA; }
    voScalarChannel* GetChannelBias() const { return fChannelBias; }

private:
    voMatrixChannel* fChannelA = nullptr;
    voMatrixChannel* fOptimizedA = nullptr; // A as last optimised
    voMatrixChannel* fChannelB = nullptr;
    voMatrixChannel* fOptimizedB = nullptr; // B as last optimised
    voScalarChannel* fChannelBias = nullptr;
    int32_t fPriority = 0;
};

class voMatrixControllerChannel : public voAGControllerChannelBase<voMatrixChannel> {
    VO_CREATABLE(voMatrixControllerChannel, voMatrixChannel)
public:
    voMatrixControllerChannel() = default;
    // Takes over the caller's reference on the controller; the parts are the
    // rest values that the controller overwrites where it animates.
    voMatrixControllerChannel(voController* controller, const crAffineParts& parts)
        : voAGControllerChannelBase(controller) {
        fAP = parts;
    }

    const crMatrix44& Value(double time, bool peek = false) override;
    const crAffineParts& AffineValue(double time, bool peek = false) override;
    using voMatrixChannel::Value;
    voAGChannel* MakeCacheChannel(voAnimTimeConvert* atc) override;
    // The same with a user's controller cache.
    virtual const crAffineParts& AffineValue(double time, bool peek, voControllerCacheInfo* cache);
    virtual const crMatrix44& Value(double time, bool peek, voControllerCacheInfo* cache);

    // Record: the name, the controller as a creatable (kept only when it is
    // a controller), then the rest parts as 15 f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voMatrixControllerCacheChannel
    : public voAGControllerCacheChannelBase<voMatrixChannel, voMatrixControllerChannel> {
    VO_CREATABLE(voMatrixControllerCacheChannel, voMatrixChannel)
public:
    voMatrixControllerCacheChannel() = default;
    using voAGControllerCacheChannelBase::voAGControllerCacheChannelBase;

    const crMatrix44& Value(double time, bool peek = false) override;
    const crAffineParts& AffineValue(double time, bool peek = false) override;
    using voMatrixChannel::Value;
    voAGChannel* Detach(voAGChannel* channel) override;
};

// A transform from a rotation channel and a translation channel.
class voQuatPointCombine : public voMatrixChannel {
    VO_CREATABLE(voQuatPointCombine, voMatrixChannel)
public:
    voQuatPointCombine() = default;
    voQuatPointCombine(voQuatChannel* quatChannel, voPointChannel* pointChannel)
        : fQuatChannel(quatChannel), fPointChannel(pointChannel) {}

    // The rotation's matrix (identity without one) translated by the point
    // (no translation without one).
    const crMatrix44& Value(double time, bool peek = false) override;
    const crAffineParts& AffineValue(double time, bool peek = false) override;
    using voMatrixChannel::Value;
    voAGChannel* Detach(voAGChannel* channel) override;

    voPointChannel* GetPointChannel() const { return fPointChannel; }

private:
    voQuatChannel* fQuatChannel = nullptr;
    voPointChannel* fPointChannel = nullptr;
};
