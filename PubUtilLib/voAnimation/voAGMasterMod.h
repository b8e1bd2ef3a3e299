// voAGMasterMod: the one animation master of an animated hierarchy (a door,
// a machine, an avatar's skeleton).
//
// It owns the hierarchy's animation instances: each attaches a clip with a
// blend weight and a priority and merges the clip's channels into the trees
// of the hierarchy's channel modifiers (voAGModifier), found by channel name
// below the target and cached. While any instance plays, the master is
// registered for the evaluation message; each frame it advances fades and
// has every channel modifier apply. Messages drive it: animation commands,
// blend, amplitude and time commands, its converters' callbacks and
// reference messages. It owns its state glue (voAGMasterSDLModifier), which
// it adds to its target object, and it holds references to the keys of the
// clips it attaches so that they stay loaded. The instances, clips and
// channel modifiers it lists are plain pointers. The avatar's armature
// derives from it. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class voAGAnim;
class voAGAnimInstance;
class voAGMasterSDLModifier;
class voAGModifier;
class voAnimTimeConvert;
class voATCAnim;
class voAGCmdMsg;
class voAnimCmdMsg;
class voGenRefMsg;
class voMsgForwarder;

class voAGMasterMod : public voModifier {
    VO_CREATABLE(voAGMasterMod, voModifier)
public:
    // Types of the master's reference requests.
    enum { kPrivateAnim = 0, kPublicAnim = 1 };

    voAGMasterMod();
    ~voAGMasterMod() override;
    voAGMasterMod(const voAGMasterMod&) = delete;
    voAGMasterMod& operator=(const voAGMasterMod&) = delete;

    // Attaching and detaching clips. AttachAnimationBlended gives the new
    // instance (null for a null clip); priority 0xFFFF puts it on top.
    voAGAnimInstance* AttachAnimationBlended(voAGAnim* anim, float blendFactor,
                                             uint16_t blendPriority = 0xFFFF, bool cache = false);
    // Detaching deletes the instance.
    void DetachAnimation(voAGAnimInstance* instance);
    void DetachAnimation(const ST::string& name);
    void DetachAllAnimations();
    // The first attached instance of that clip name (letters folded).
    voAGAnimInstance* FindAnimInstance(const ST::string& name) const;
    voAGAnimInstance* FindOrAttachInstance(const ST::string& name, float blendFactor);
    // Plays a registered time-converted clip once and detaches it at its end.
    void PlaySimpleAnim(const ST::string& name);

    // The channel modifier of that name below the target, or null.
    voAGModifier* GetChannelMod(const ST::string& name, bool dontCache = false);

    // Lists
    size_t GetNumAnimations() const { return fAnimInstances.size(); }
    voAGAnimInstance* GetAnimInstance(size_t i) const {
        return i < fAnimInstances.size() ? fAnimInstances[i].get() : nullptr;
    }
    size_t GetNumATCAnimations() const { return fATCAnimInstances.size(); }
    voAGAnimInstance* GetATCAnimInstance(size_t i) const {
        return i < fATCAnimInstances.size() ? fATCAnimInstances[i] : nullptr;
    }
    size_t GetNumPrivateAnimations() const { return fPrivateAnims.size(); }
    voAGAnim* GetPrivateAnim(size_t i) const {
        return i < fPrivateAnims.size() ? fPrivateAnims[i] : nullptr;
    }

    // Flags
    void SetNeedCompile(bool on) { fNeedCompile = on; }
    bool GetNeedCompile() const { return fNeedCompile; }
    void SetIsGrouped(bool on) { fIsGrouped = on; }
    bool GetIsGrouped() const { return fIsGrouped; }
    void SetIsGroupMaster(bool on, voMsgForwarder* forwarder);
    bool GetIsGroupMaster() const { return fIsGroupMaster; }
    voMsgForwarder* GetMsgForwarder() const { return fMsgForwarder; }
    bool GetNeedEval() const { return fNeedEval; }
    voAGMasterSDLModifier* GetSDLModifier() const { return fAGMasterSDLMod; }

    // Evaluation
    bool HasRunningAnims() const;
    void AdvanceAnimsToTime(double time);
    void ApplyAnimations(double time, float elapsed);
    void Compile(double time);
    // Registers (on) or unregisters (off) for the evaluation message when
    // that differs from the current registration. An avatar's armature
    // stays registered while attached, whatever its clips do.
    virtual void IRegForEval(bool on);

    // Modifier
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    size_t GetNumTargets() const override { return fTarget ? 1 : 0; }
    voSceneObject* GetTarget(size_t) const override { return fTarget; }
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    // Only an ungrouped master or the group's leader speaks for the state.
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override;
    bool MsgReceive(voMessage* msg) override;

    virtual void IApplyDynamic() {}
    // The avatar turns a clip's markers into time callbacks here.
    virtual void ISetupMarkerCallbacks(voATCAnim* anim, voAnimTimeConvert* atc) {
        (void)anim;
        (void)atc;
    }

    // Record: the synchronised-object record, u32 length and bytes of a
    // legacy name (ignored; written empty), u32 count and keys of the
    // private clips, u8 grouped, u8 group leader, and for a leader the key of
    // the group's forwarder.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Releases the converters of instances detached since the last frame;
    // the armature, whose brains apply its clips, calls it from its own
    // evaluation.
    void IReleaseRetiredConverters();

private:
    // A single evaluation next frame, whatever fNeedEval says.
    void IRegForOneEval();
    void IRegister(bool on);
    voAGModifier* ISearchHierarchy(voSceneObject* so, const ST::string& name, int depth) const;
    void IBindGlobalAnims();
    bool IIsPrivate(const voAGAnim* anim) const;
    void IHandleAnimCmd(voAnimCmdMsg* msg);
    void IHandleAGCmd(voAGCmdMsg* msg);
    bool IHandleRef(voGenRefMsg* msg);
    // Takes the glue off its object and releases it.
    static void IReleaseSDLMod(voAGMasterSDLModifier*& mod);

    voSceneObject* fTarget = nullptr;
    std::map<ST::string, voAGModifier*> fChannelMods; // found below the target; byte order
    std::vector<std::unique_ptr<voAGAnimInstance>> fAnimInstances;
    std::vector<voAGAnim*> fPrivateAnims;
    std::vector<voAGAnimInstance*> fATCAnimInstances; // those with a converter
    bool fFirstEval = true;
    bool fNeedEval = false;                           // registered for the evaluation message
    bool fRegistered = false;                         // the dispatcher's registration as it stands
    voAGMasterSDLModifier* fAGMasterSDLMod = nullptr; // owned (one reference)
    voAGMasterSDLModifier* fRetiredSDLMod = nullptr;  // owned; see RemoveTarget
    int fApplying = 0;                                // depth of AdvanceAnimsToTime
    std::vector<voAGAnimInstance*> fPendingDetach;    // detaches asked for while applying
    // Converters of detached instances, released at the next evaluation: a
    // detach may come from inside one of the converter's own callbacks.
    std::vector<voAnimTimeConvert*> fRetiredConverters;
    bool fNeedCompile = false;
    bool fIsGrouped = false;
    bool fIsGroupMaster = false;
    voMsgForwarder* fMsgForwarder = nullptr;
};
