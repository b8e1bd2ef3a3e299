// voLayerShadowBase and voLayerLightBase: layers that turn the state of the
// layer below into a shadow-casting (alpha-blended) or a light-adding
// (additive) state. Both own the render state and the preshade and ambient
// colours; the colours stay black, so the layer adds no light of its own.
// The state is rebuilt at the first evaluation after an attach and whenever
// the chain below reports a changed state.
#pragma once

#include "voSurface/voLayerInterface.h"

class voLayerShadowBase : public voLayerInterface {
    VO_CREATABLE(voLayerShadowBase, voLayerInterface)
public:
    voLayerShadowBase();

    // Without an underlay: 0. Otherwise the underlay's dirty bits, plus
    // kState | kAmbientColor | kPreshadeColor when the state was rebuilt.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;
    voLayerInterface* Attach(voLayerInterface* underLay) override;

private:
    bool fDirty = true; // rebuild the own state at the next evaluation
};

class voLayerLightBase : public voLayerInterface {
    VO_CREATABLE(voLayerLightBase, voLayerInterface)
public:
    voLayerLightBase();

    // Without an underlay: 0. Otherwise the underlay's dirty bits, plus
    // kState | kAmbientColor when the state was rebuilt.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;
    voLayerInterface* Attach(voLayerInterface* underLay) override;

private:
    bool fDirty = true; // rebuild the own state at the next evaluation
};
