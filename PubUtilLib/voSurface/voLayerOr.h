// voLayerOr: a layer that owns the render state alone and shows the state
// below it with fixed bits ORed in. When the bits to OR hold a blend mode,
// that mode replaces the mode below rather than mixing with it.
//
// The own state is rebuilt at the first evaluation after an attach, after a
// change of the bits to OR, and whenever the chain below reports a changed
// state. The bits to OR are set by the layer's owner and not streamed.
#pragma once

#include "voSurface/voLayerInterface.h"

class voLayerOr : public voLayerInterface {
    VO_CREATABLE(voLayerOr, voLayerInterface)
public:
    voLayerOr();

    // ---- The bits to OR; each change applies at the next evaluation ----
    void SetState(const crGMatState& state);
    void SetBlendFlags(uint32_t flags);
    void SetClampFlags(uint32_t flags);
    void SetShadeFlags(uint32_t flags);
    void SetZFlags(uint32_t flags);
    void SetMiscFlags(uint32_t flags);
    const crGMatState& GetOringState() const { return fOringState; }

    // Without an underlay: 0. Otherwise the underlay's dirty bits, unchanged.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;
    voLayerInterface* Attach(voLayerInterface* underLay) override;

private:
    crGMatState fOringState; // all zeros at creation
    bool fDirty = false;     // rebuild the own state at the next evaluation
};
