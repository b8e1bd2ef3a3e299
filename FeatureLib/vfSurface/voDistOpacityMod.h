// voDistOpacityMod: fades its target by its distance from a reference
// point, the local avatar or (with kTrackCamera) the camera.
//
// Four distances shape the fade: transparent nearer than near-transparent,
// rising to opaque at near-opaque, opaque up to far-opaque, falling to
// transparent at far-transparent. At the first render message after a read
// or a change of target it puts one fade layer (voFadeOpacityLay) over each
// distinct first layer of a render pass among the materials of its target's
// spans, and from then on sets their scale at every render message. Until
// the local avatar reports in (or the camera is tracked) distances are
// measured from the origin.
//
// The fade layers are owned by their keys and live in the materials; the
// list here is kept by passive references and loses an entry when its layer
// goes. The target is a plain pointer, as for every modifier. Main thread
// only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vfSurface/voOpacityFade.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class voFadeOpacityLay;

class voDistOpacityMod : public voSingleModifier {
    VO_CREATABLE(voDistOpacityMod, voSingleModifier)
public:
    // Bit numbers in the flag bit vector.
    enum { kTrackAvatar = 0, kTrackCamera = 1 };

    // Indices into the distances.
    enum { kNearTrans = 0, kNearOpaq = 1, kFarOpaq = 2, kFarTrans = 3, kNumDists = 4 };

    // The type of the references to the fade layers.
    enum { kRefFadeLay = voOpacityFade::kRefFadeLay };

    voDistOpacityMod() = default;

    // ---- Distances ----
    float GetNearTransparent() const { return fDists[kNearTrans]; }
    float GetNearOpaque() const { return fDists[kNearOpaq]; }
    float GetFarOpaque() const { return fDists[kFarOpaq]; }
    float GetFarTransparent() const { return fDists[kFarTrans]; }
    // ---- State (read by tests and tools) ----
    bool IsSetup() const { return fSetup; }
    const crPoint3& GetRefPos() const { return fRefPos; }
    const std::vector<voFadeOpacityLay*>& GetFadeLays() const { return fFadeLays; }

    // ---- Keyed object and modifier ----
    // Registers for render and armature-update messages once keyed.
    void SetKey(voKey key) override;
    // A new target gets its fade layers at the next render message.
    void SetTarget(voSceneObject* so) override;
    // Nothing to evaluate: the work runs at render messages.
    bool IEval(double, float, uint32_t) override { return false; }

    // Armature updates of the local avatar, render messages and reference
    // messages, then the modifier base.
    bool MsgReceive(voMessage* msg) override;

    // Record: the single-modifier record, then the four distances in index
    // order. Reading makes the fade layers again at the next render message.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetup(voSceneObject* so);
    // The opacity at `dist` from the reference point.
    float ICalcOpacity(float dist) const;

    bool fSetup = false; // the fade layers of the current target are made
    float fDists[kNumDists] = {};
    crPoint3 fRefPos;                         // distances are measured from here
    std::vector<voFadeOpacityLay*> fFadeLays; // owned by their keys
};
