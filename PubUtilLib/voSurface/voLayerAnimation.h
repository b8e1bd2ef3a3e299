// Animated layers: layers that drive some channels of the chain below them
// (colours, opacity, the texture transform) from key-frame controllers and
// show the underlay's values for everything else.
//
// voLayerAnimationBase holds the six channel controllers, the animation
// length and the evaluation step the three kinds share; it owns only the
// channels whose controllers are present. voLayerAnimation plays by a time
// converter that animation commands steer, and keeps a state glue of its
// own so that its play state and channel values are synchronised.
// voLayerLinkAnimation fades a linking avatar, moving its animation time
// towards a goal set by the reasons to fade. voLayerSDLAnimation is
// positioned by a float of the age's state record.
//
// A layer owns its controllers, its converter and its glue. Evaluation runs
// on the main thread, from the material's evaluation.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voSurface/voLayerInterface.h"

#include <cstdint>

class voLayerSDLModifier;
class voSDLModifier;
class voSimpleStateVariable;

class voLayerAnimationBase : public voLayerInterface {
    VO_CREATABLE(voLayerAnimationBase, voLayerInterface)
public:
    voLayerAnimationBase();
    ~voLayerAnimationBase() override;

    // The longest length of the present controllers, in seconds.
    float GetLength() const { return fLength; }
    const ST::string& GetSegmentID() const { return fSegmentID; }
    void SetSegmentID(const ST::string& id) { fSegmentID = id; }

    // Controllers. A setter takes over the caller's reference; a present
    // controller claims its channel (own storage) and counts towards the
    // length, as one read from the record does. Null drops the controller
    // and leaves the channel as it was.
    voController* GetPreshadeColorCtl() const { return fPreshadeColorCtl.Get(); }
    voController* GetRuntimeColorCtl() const { return fRuntimeColorCtl.Get(); }
    voController* GetAmbientColorCtl() const { return fAmbientColorCtl.Get(); }
    voController* GetOpacityCtl() const { return fOpacityCtl.Get(); }
    void SetPreshadeColorCtl(voController* ctl) { ISetCtl(fPreshadeColorCtl, ctl, kPreshadeColor); }
    void SetRuntimeColorCtl(voController* ctl) { ISetCtl(fRuntimeColorCtl, ctl, kRuntimeColor); }
    void SetAmbientColorCtl(voController* ctl) { ISetCtl(fAmbientColorCtl, ctl, kAmbientColor); }
    void SetOpacityCtl(voController* ctl) { ISetCtl(fOpacityCtl, ctl, kOpacity); }
    void SetTransformCtl(voController* ctl) { ISetCtl(fTransformCtl, ctl, kTransform); }

    // Record: the layer-interface record, then the six controllers as
    // creatables (null for none): preshade, runtime, ambient, specular,
    // opacity, transform. An entry that is not a controller is dropped.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The shared evaluation step at animation time fCurrentTime: channels in
    // evalChans are computed from their controllers, the others in passChans
    // take the underlay's value (nothing without an underlay); every
    // computed channel's bit is added to dirty. Clears the pass-through
    // mask.
    void IEvalConvertedTime(float secs, uint32_t passChans, uint32_t evalChans, uint32_t& dirty);
    // The top of the chain evaluated now (frame 0, nothing ignored), before
    // a change that makes the layers above pass channels through.
    void IEvalTopNow();

    ST::string fSegmentID;     // the animation segment; not streamed
    double fEvalTime = -1.0;   // world time of the last evaluation
    float fCurrentTime = -1.f; // animation time the channels were last computed at
    float fLength = 0.f;

    crRef<voController> fPreshadeColorCtl;
    crRef<voController> fRuntimeColorCtl;
    crRef<voController> fAmbientColorCtl;
    crRef<voController> fSpecularColorCtl;
    crRef<voController> fOpacityCtl; // in percent
    crRef<voController> fTransformCtl;

private:
    void ISetCtl(crRef<voController>& slot, voController* ctl, uint32_t chan);
    void IRecalcLength();
};

class voLayerAnimation : public voLayerAnimationBase {
    VO_CREATABLE(voLayerAnimation, voLayerAnimationBase)
public:
    voLayerAnimation();
    ~voLayerAnimation() override;

    voAnimTimeConvert& GetTimeConvert() { return fTimeConvert; }
    const voAnimTimeConvert& GetTimeConvert() const { return fTimeConvert; }
    // The state glue, made when the record is read; null before.
    voLayerSDLModifier* GetSDLModifier() const { return fLayerSDLMod.Get(); }

    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;
    // Recomputes every owned channel at the next evaluation.
    voLayerInterface* Attach(voLayerInterface* underLay) override;

    // Record: the base record, then the time converter's.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // State requests go to the glue; animation commands steer the converter.
    bool MsgReceive(voMessage* msg) override;

    // The glue reads and restores the channels directly.
    friend class voLayerSDLModifier;

protected:
    // Makes this layer's glue anew (after a read).
    void IMakeSDLModifier();

    voAnimTimeConvert fTimeConvert;         // reports to this layer as its owner
    crRef<voLayerSDLModifier> fLayerSDLMod; // owned; its back pointer leads here
};

class voLayerLinkAnimation : public voLayerAnimation {
    VO_CREATABLE(voLayerLinkAnimation, voLayerAnimation)
public:
    // Reasons to fade, bits of fFadeFlags.
    enum FadeFlags : uint8_t {
        kFadeLinkPrep = 0x1,
        kFadeLinking = 0x2,
        kFadeCamera = 0x4,
        kFadeIFace = 0x8,
        kFadeQSA = 0x10,
    };

    voLayerLinkAnimation();
    ~voLayerLinkAnimation() override;

    const voKey& GetLinkKey() const { return fLinkKey; }
    void SetLinkKey(const voKey& key) { fLinkKey = key; }
    uint8_t GetFadeFlags() const { return fFadeFlags; }
    bool GetLeavingAge() const { return fLeavingAge; }
    void SetLeavingAge(bool leaving) { fLeavingAge = leaving; }

    // Turns one reason on or off and makes the fade move at the next
    // evaluations.
    void SetFadeFlag(uint8_t flag, bool on);

    // A link fade is local to each client: it never marks state to send.
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override;

    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;

    // Record: the layer-animation record, the link key and one byte of
    // fLeavingAge. Reading registers for the fade messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    bool MsgReceive(voMessage* msg) override;

private:
    voKey fLinkKey;               // the avatar this layer fades
    bool fEnabled = true;         // interface fades apply
    uint8_t fFadeFlags = 0;       // active reasons
    uint8_t fLastFadeFlag = 0;    // the reason whose removal left none
    bool fFadeFlagsDirty = false; // the time still moves towards the goal
    bool fLeavingAge = true;
};

class voLayerSDLAnimation : public voLayerAnimationBase {
    VO_CREATABLE(voLayerSDLAnimation, voLayerAnimationBase)
public:
    voLayerSDLAnimation();
    ~voLayerSDLAnimation() override;

    const ST::string& GetVarName() const { return fVarName; }
    void SetVarName(const ST::string& name) { fVarName = name; }

    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;

    // Record: the base record, then the variable name as a safe string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // A change notice of the variable makes the channels recomputed.
    bool MsgReceive(voMessage* msg) override;

private:
    // The variable as the glue's cache holds it now, or null. The cache
    // makes its variables anew when it converts to another version of its
    // description, so the variable is kept by position and found again
    // by name when that position no longer holds it.
    voSimpleStateVariable* IGetVar();

    // The age glue whose state cache holds the variable, found at the first
    // evaluation; the reference keeps the cache alive while this layer
    // reads it.
    crRef<voSDLModifier> fAgeSDLMod;
    int fVarIdx = -1; // the variable's position in the cache
    ST::string fVarName;
};
