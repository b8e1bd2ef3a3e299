// voFadeOpacityLay: a layer that scales what the layer below shows by a
// factor that the opacity modifiers set every frame. It owns the opacity
// alone: over an ordinary layer it shows the opacity below times the
// factor. Over an additive layer, whose opacity does not fade it, it scales
// the runtime colour instead, into a colour of its own, so the scaled value
// never feeds back into the layer below; the opacity then shows the one
// below unscaled.
//
// Owned through its key; the opacity modifiers keep a list of the fade
// layers they made and put them into materials.
#pragma once

#include "voSurface/voLayerInterface.h"

class voFadeOpacityLay : public voLayerInterface {
    VO_CREATABLE(voFadeOpacityLay, voLayerInterface)
public:
    voFadeOpacityLay();

    // The scale factor, 0 to 1 (1 at creation).
    void SetOpacity(float scale) { fOpScale = scale; }
    float GetOpacity() const { return fOpScale; }

    // Without an underlay: 0. Otherwise the underlay's dirty bits, unchanged.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;

    // Record: the layer-interface record, then the scale as a float.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fOpScale = 1.f;
    crColorRGBA fScaledRuntimeColor; // shown over additive layers
};
