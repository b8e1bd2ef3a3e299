// voFadeOpacityMod: fades its target out while something visible lies
// between the camera and the target, and back in once the view is clear.
//
// At the first render message after a read or a change of target it puts a
// fade layer (voFadeOpacityLay) over the first layer of each render pass of
// each span's material, span by span, so that a material shared by two
// spans gets two fade layers stacked (the object then fades as the square
// of the factor). From then on each render message in which the target is
// visible casts the line of sight from the eye to the target and moves the
// fade one step; the first check, and the first after the camera jumps
// more than 3 units, switches at once instead of fading.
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
class voPipeline;

class voFadeOpacityMod : public voSingleModifier {
    VO_CREATABLE(voFadeOpacityMod, voSingleModifier)
public:
    // Bit numbers in the flag bit vector.
    enum { kBoundsCenter = 1 };

    enum FadeState {
        kUp = 0,        // fully visible
        kDown = 1,      // fully faded
        kFadeUp = 2,    // fading in
        kFadeDown = 3,  // fading out
        kImmediate = 4, // jump to the answer of the next check
    };

    // The type of the references to the fade layers.
    enum { kRefFadeLay = voOpacityFade::kRefFadeLay };

    voFadeOpacityMod() = default;

    // ---- Settings, in seconds ----
    float GetFadeUp() const { return fFadeUp; }
    void SetFadeUp(float secs) { fFadeUp = secs; }
    float GetFadeDown() const { return fFadeDown; }
    void SetFadeDown(float secs) { fFadeDown = secs; }

    // ---- State (read by tests and tools) ----
    float GetOpCurrent() const { return fOpCurrent; }
    double GetStart() const { return fStart; }
    FadeState GetFade() const { return fFade; }
    bool IsSetup() const { return fSetup; }
    const std::vector<voFadeOpacityLay*>& GetFadeLays() const { return fFadeLays; }

    // ---- Keyed object and modifier ----
    // Registers for render messages once keyed.
    void SetKey(voKey key) override;
    // A new target gets its fade layers at the next render message.
    void SetTarget(voSceneObject* so) override;
    // Nothing to evaluate: the work runs at render messages.
    bool IEval(double, float, uint32_t) override { return false; }

    // Render messages and the fade layers' reference messages, then the
    // modifier base.
    bool MsgReceive(voMessage* msg) override;

    // Record: the single-modifier record, then fFadeUp and fFadeDown.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetup(voSceneObject* so);
    void IOnRenderMsg(voPipeline* pipe);
    void IFadeUp(float elapsed);
    void IFadeDown(float elapsed);

    float fFadeUp = 5.f;
    float fFadeDown = 1.f;
    float fOpCurrent = 1.f;
    double fStart = 0.0; // system seconds at which the current fade (re)started
    FadeState fFade = kImmediate;
    bool fSetup = false;                      // the fade layers of the current target are made
    crPoint3 fLastEye;                        // where the camera stood at the last check
    std::vector<voFadeOpacityLay*> fFadeLays; // owned by their keys
};
