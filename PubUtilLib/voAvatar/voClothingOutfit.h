// voClothingOutfit: an avatar's set of clothes, as the renderer sees it.
//
// The renderer composes an outfit's texture into a render target and hands
// it to the outfit's target layer; it needs nothing else of the outfit than
// its key (to hold the outfit while queued) and that layer. The clothing
// code completes the class; the layer is borrowed (it belongs to the
// avatar's material, which the resource manager holds). Main thread only.
#pragma once

#include "vnNetCommon/voSynchedObject.h"

class voLayer;

class voClothingOutfit : public voSynchedObject {
    VO_CREATABLE(voClothingOutfit, voSynchedObject)
public:
    voClothingOutfit() = default;
    ~voClothingOutfit() override;

    // The layer whose texture receives the composed outfit.
    voLayer* GetTargetLayer() const { return fTargetLayer; }
    void SetTargetLayer(voLayer* layer) { fTargetLayer = layer; }

protected:
    voLayer* fTargetLayer = nullptr; // borrowed
};
