/*
 * Derives two kinds of render state from the layer below. Each Eval first evaluates the chain, so
 * that the state it then copies is current; ShadeOnly adds the flags both kinds share, and the
 * Eval picks the blend mode. The colours are written in the constructors only, so evaluation
 * touches nothing but the state.
 */
#include "voSurface/voLayerShadowBase.h"

namespace {

constexpr uint32_t kShadowColors =
    voLayerInterface::kPreshadeColor | voLayerInterface::kAmbientColor | voLayerInterface::kState;

// The state below with vertex illumination ignored and depth not written:
// what both kinds start from.
crGMatState ShadeOnly(const crGMatState& below) {
    crGMatState state = below;
    state.fShadeFlags |= crGMatState::kShadeIgnoreVtxIllum;
    state.fZFlags |= crGMatState::kZNoZWrite;
    return state;
}

} // namespace

// ---- voLayerShadowBase ----

voLayerShadowBase::voLayerShadowBase() {
    IOwnChannels(kShadowColors);
    *fPreshadeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    *fAmbientColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
}

voLayerInterface* voLayerShadowBase::Attach(voLayerInterface* underLay) {
    fDirty = true;
    return voLayerInterface::Attach(underLay);
}

uint32_t voLayerShadowBase::Eval(double secs, uint32_t frame, uint32_t ignore) {
    if (!fUnderLay)
        return 0;
    uint32_t dirty = fUnderLay->Eval(secs, frame, ignore);
    if (fDirty || (dirty & kState)) {
        crGMatState state = ShadeOnly(fUnderLay->GetState());
        // The copy still carries the mode from below, which has to go before alpha blending is
        // ORed in; blend flags outside the mask are kept.
        state.fBlendFlags &= ~uint32_t(crGMatState::kBlendMask);
        state.fBlendFlags |= crGMatState::kBlendAlpha;
        *fState = state;
        fDirty = false;
        // Reporting kState matters to a layer stacked above: the Evals here rebuild only on that
        // bit or their own fDirty.
        dirty |= kState | kAmbientColor | kPreshadeColor;
    }
    return dirty;
}

// ---- voLayerLightBase ----

voLayerLightBase::voLayerLightBase() {
    IOwnChannels(kShadowColors);
    *fPreshadeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    *fAmbientColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
}

voLayerInterface* voLayerLightBase::Attach(voLayerInterface* underLay) {
    fDirty = true;
    return voLayerInterface::Attach(underLay);
}

uint32_t voLayerLightBase::Eval(double secs, uint32_t frame, uint32_t ignore) {
    if (!fUnderLay)
        return 0;
    uint32_t dirty = fUnderLay->Eval(secs, frame, ignore);
    if (fDirty || (dirty & kState)) {
        // The whole flag word is kept for the comparison, not just the mode bits, so alpha
        // blending combined with another blend flag takes the outright additive branch.
        const uint32_t blendBelow = fUnderLay->GetState().fBlendFlags;
        crGMatState state = ShadeOnly(fUnderLay->GetState());
        // Light over a plain alpha blend is added in proportion to its alpha;
        // over anything else it is added outright.
        if (blendBelow == crGMatState::kBlendAlpha) {
            // A plain assignment loses nothing here, since the word below held exactly
            // kBlendAlpha.
            state.fBlendFlags = crGMatState::kBlendAddColorTimesAlpha;
        } else {
            state.fBlendFlags &= ~uint32_t(crGMatState::kBlendMask);
            state.fBlendFlags |= crGMatState::kBlendAdd;
        }
        *fState = state;
        fDirty = false;
        dirty |= kState | kAmbientColor;
    }
    return dirty;
}
