/*
 * Sets up a plain layer that blends additively and leaves depth alone, by overriding some of the
 * default channel values.
 */
#include "voSurface/voLayerDepth.h"

voLayerDepth::voLayerDepth() {
    // Runs first, because defaults applied later would replace the values set below.
    InitToDefault();
    crGMatState state;
    state.fBlendFlags = crGMatState::kBlendAdd;
    state.fZFlags = crGMatState::kZNoZRead | crGMatState::kZNoZWrite;
    state.fMiscFlags = crGMatState::kMiscTroubledLoner | crGMatState::kMiscRestartPassHere;
    SetState(state);
    SetPreshadeColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
    SetRuntimeColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
    SetAmbientColor(crColorRGBA(0.1f, 0.1f, 0.1f, 1.f));
    SetOpacity(1.f);
    SetTexture(nullptr);
}
