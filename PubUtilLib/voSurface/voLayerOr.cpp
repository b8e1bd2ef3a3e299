/*
 * Merges stored flag words into the render state of the layer below. The setters and Attach only
 * raise fDirty; the work waits for Eval, which copies the state below, ORs the words in and stores
 * the result. Attach raises the flag because a new underlay brings a state that the last result
 * was not built from.
 */
#include "voSurface/voLayerOr.h"

voLayerOr::voLayerOr() {
    IOwnChannels(kState);
}

void voLayerOr::SetState(const crGMatState& state) {
    fOringState = state;
    fDirty = true;
}
void voLayerOr::SetBlendFlags(uint32_t flags) {
    fOringState.fBlendFlags = flags;
    fDirty = true;
}
void voLayerOr::SetClampFlags(uint32_t flags) {
    fOringState.fClampFlags = flags;
    fDirty = true;
}
void voLayerOr::SetShadeFlags(uint32_t flags) {
    fOringState.fShadeFlags = flags;
    fDirty = true;
}
void voLayerOr::SetZFlags(uint32_t flags) {
    fOringState.fZFlags = flags;
    fDirty = true;
}
void voLayerOr::SetMiscFlags(uint32_t flags) {
    fOringState.fMiscFlags = flags;
    fDirty = true;
}

voLayerInterface* voLayerOr::Attach(voLayerInterface* underLay) {
    fDirty = true;
    return voLayerInterface::Attach(underLay);
}

uint32_t voLayerOr::Eval(double secs, uint32_t frame, uint32_t ignore) {
    if (!fUnderLay)
        return 0;
    const uint32_t dirty = fUnderLay->Eval(secs, frame, ignore);
    if (fDirty || (dirty & kState)) {
        crGMatState state = fUnderLay->GetState();
        // Two modes ORed together would mix their bits, so the mode below is cleared first;
        // without mode bits to OR it stays as it is.
        if (fOringState.fBlendFlags & crGMatState::kBlendMask)
            state.fBlendFlags &= ~uint32_t(crGMatState::kBlendMask);
        state.fBlendFlags |= fOringState.fBlendFlags;
        state.fClampFlags |= fOringState.fClampFlags;
        state.fShadeFlags |= fOringState.fShadeFlags;
        state.fZFlags |= fOringState.fZFlags;
        state.fMiscFlags |= fOringState.fMiscFlags;
        *fState = state;
        fDirty = false;
    }
    return dirty;
}
