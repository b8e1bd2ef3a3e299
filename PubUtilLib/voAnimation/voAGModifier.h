// voAGModifier: the channel modifier of one animated scene object (usually a
// bone). Clips address it by its channel name; it holds the applicators
// that write animated values into its target, each at the top of a channel
// tree that the attached clips' instances built.
//
// The applicators are not streamed: they are made when clips attach (the
// animation master merges each clip's channels in) and by the avatar
// (SetApplicator). The modifier owns its applicators, never their channels.
// It is applied by its master, not by evaluation messages. For its
// applicators it is the write target: the target object's local-to-parent
// transform through its coordinate interface, and the lights among its
// generic interfaces. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"
#include "voAnimation/voAGApplicator.h"

#include <cstdint>
#include <vector>

class voAnimCmdMsg;

class voAGModifier : public voSingleModifier, public voAGApplicatorTarget {
    VO_CREATABLE(voAGModifier, voSingleModifier)
public:
    voAGModifier() = default;
    explicit voAGModifier(const ST::string& channelName) : fChannelName(channelName) {}
    // Releases the applicators (their channels stay with whoever built them).
    ~voAGModifier() override;
    voAGModifier(const voAGModifier&) = delete;
    voAGModifier& operator=(const voAGModifier&) = delete;

    // Naming and switching
    const ST::string& GetChannelName() const { return fChannelName; }
    void SetChannelName(const ST::string& name) { fChannelName = name; }
    void Enable(bool on) { fEnabled = on; }
    bool IsEnabled() const { return fEnabled; }

    // Applying: every enabled applicator writes its channel's value at time.
    void Apply(double time);

    // Applicators
    size_t GetNumApplicators() const { return fApps.size(); }
    voAGApplicator* GetApplicator(size_t index) const {
        return index < fApps.size() ? fApps[index] : nullptr;
    }
    // The first applicator of that pin type, or null.
    voAGApplicator* GetApplicator(voAGPinType pin) const;
    // Takes over the caller's reference. An applicator of the same pin type
    // is replaced in place and hands its channel tree to the new one.
    void SetApplicator(voAGApplicator* app);
    // Merges a clip's channel node into the first applicator that takes it,
    // else appends a copy of the clip's applicator over the node. Gives the
    // merged tree or null.
    voAGChannel* MergeChannel(voAGApplicator* app, voAGChannel* channel, voScalarChannel* blend,
                              int32_t priority);
    // Takes a node out of the first tree that holds it; an applicator left
    // without a channel goes when it auto-deletes. Always true.
    bool DetachChannel(voAGChannel* channel);

    // Modifier: evaluation does nothing (the master applies).
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    virtual bool IHandleCmd(voAnimCmdMsg* msg);
    virtual void IApplyDynamic() {}

    // voAGApplicatorTarget, over the target scene object.
    bool GetLocalToParent(crMatrix44& localToParent, crMatrix44& parentToLocal) override;
    void SetLocalToParent(const crMatrix44& localToParent,
                          const crMatrix44& parentToLocal) override;
    void FlushTransform(bool fromRoot) override;
    voObjInterface* GetGenericInterface(uint16_t classIdx) override;
    voAudible* GetAudible() override;

    // Record: the single-modifier record, then the channel name (safe
    // string).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    std::vector<voAGApplicator*> fApps; // one reference on each
    ST::string fChannelName;
    bool fAutoApply = true;
    bool fEnabled = true;
};
