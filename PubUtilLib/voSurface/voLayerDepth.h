// voLayerDepth: a plain layer made with a fixed additive state that neither
// reads nor writes depth and starts a render pass of its own. Everything
// else is the plain layer's, including the record, which replaces the
// values it is made with.
#pragma once

#include "voSurface/voLayer.h"

class voLayerDepth : public voLayer {
    VO_CREATABLE(voLayerDepth, voLayer)
public:
    // The plain layer's defaults, then: blend kBlendAdd; Z kZNoZRead |
    // kZNoZWrite; misc kMiscTroubledLoner | kMiscRestartPassHere; preshade
    // and runtime colour (0, 0, 0, 1); ambient colour (0.1, 0.1, 0.1, 1).
    voLayerDepth();
};
