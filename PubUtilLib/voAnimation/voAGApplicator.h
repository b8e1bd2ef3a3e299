// voAGApplicator: the end of a channel tree. It evaluates its channel at the
// frame's time and writes the value into the scene object of the channel
// modifier that holds it (a transform, a position or a rotation here; the
// folders of what else is animated add their own: lights, sounds,
// particles).
//
// In a clip, applicators are templates naming the channel modifier they are
// meant for and carrying the clip's leaf channel. When a clip attaches, a
// channel modifier merges the clip's channel into one of its own applicators
// (MergeChannel) or takes a copy of the clip's applicator bound to that
// channel (CloneWithChannel). The applicator never owns its channel: a clip
// releases its applicators' channels, and a modifier's trees belong to the
// instances and blends that built them. Main thread only.
//
// voAGApplicatorTarget is what an applicator writes into: the local-to-parent
// transform of the channel modifier's target object, its generic interfaces
// (the lights it carries) and its sounds. The channel modifier hands it to
// IApply; an applicator whose target lacks what it writes writes nothing.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "voAnimation/voAGChannel.h"
#include "voCreatable.h"

class voAudible;
class voObjInterface;

class voAGApplicatorTarget {
public:
    virtual ~voAGApplicatorTarget() = default;

    // The target's transform. GetLocalToParent fills both matrices and
    // answers false when the target has no coordinate interface.
    virtual bool GetLocalToParent(crMatrix44& localToParent, crMatrix44& parentToLocal) = 0;
    // Stores both matrices and marks the transform dirty.
    virtual void SetLocalToParent(const crMatrix44& localToParent,
                                  const crMatrix44& parentToLocal) = 0;
    // Applies pending transform changes down the hierarchy at once.
    virtual void FlushTransform(bool fromRoot) = 0;

    // The target's generic interface of this class (its light of that
    // kind), or null (not owned). The light applicators, which live with the
    // lights, find their light through it.
    virtual voObjInterface* GetGenericInterface(uint16_t classIdx) = 0;
    // The sounds of the target (its audio interface's audible), or null.
    virtual voAudible* GetAudible() { return nullptr; }
};

class voAGApplicator : public voCreatable {
    VO_CREATABLE(voAGApplicator, voCreatable)
public:
    voAGApplicator() = default;
    voAGApplicator(voAGChannel* channel, const ST::string& channelName)
        : fChannel(channel), fChannelName(channelName) {}

    // Building. CloneWithChannel makes a new applicator of this class through
    // the factory, with the given channel, this one's enabled state and
    // channel name (null when the factory cannot make the class).
    virtual voAGApplicator* CloneWithChannel(voAGChannel* channel);
    virtual voAGPinType GetPinType() { return kAGPinUnknown; }
    // Whether the other applicator's channel can blend into this one's tree:
    // the base asks for the same class.
    virtual bool CanBlend(voAGApplicator* app);
    // Merges a clip's channel into this applicator's tree: takes it as the
    // whole tree when there is none, else blends (or combines) it in. Gives
    // the new tree, or null when this applicator refuses the channel.
    virtual voAGChannel* MergeChannel(voAGApplicator* app, voAGChannel* channel,
                                      voScalarChannel* blend, int32_t blendPriority);
    virtual bool CanCombine(voAGApplicator* app);
    // Whether an applicator left without a channel is removed and released.
    virtual bool AutoDelete() { return true; }
    // Writes the channel's value at time into the target.
    virtual void IApply(voAGApplicatorTarget* target, double time) = 0;

    // Accessors
    voAGChannel* GetChannel() const { return fChannel; }
    void SetChannel(voAGChannel* channel) { fChannel = channel; }
    const ST::string& GetChannelName() const { return fChannelName; }
    void SetChannelName(const ST::string& name) { fChannelName = name; }
    bool IsEnabled() const { return fEnabled; }
    void Enable(bool on) { fEnabled = on; }

    // Record: u8 enabled, then the channel name as a safe string. Reading
    // clears the channel (the clip record supplies it next).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    voAGChannel* fChannel = nullptr; // top of the tree; not owned
    bool fEnabled = true;
    ST::string fChannelName;
};

// Replaces the translation of the target's transform with a point.
class voPointChannelApplicator : public voAGApplicator {
    VO_CREATABLE(voPointChannelApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

// Sets the target's transform to a pure rotation.
class voQuatChannelApplicator : public voAGApplicator {
    VO_CREATABLE(voQuatChannelApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

// Base of scalar-driven applicators; writes nothing itself.
class voScalarChannelApplicator : public voAGApplicator {
    VO_CREATABLE(voScalarChannelApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};
