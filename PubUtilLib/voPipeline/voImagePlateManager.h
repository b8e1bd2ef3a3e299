// voImagePlateManager: a plate manager that draws its visible plates into an
// image, for pipelines whose device draws nothing.
//
// Each frame (DrawToDevice) the visible plates are drawn, farthest first,
// into the target image as the screen: a plate covers the pixels its quad
// covers after the divide by depth, samples the texture of its material's
// first layer (or its own image) at the nearest texel and blends it over
// what is there by the texel's alpha times the layer's opacity. Plates
// without a 32-bit uncompressed picture are skipped.
//
// The target is borrowed (one reference held); the manager never resizes
// it. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voPlate.h"

class voMipmap;

class voImagePlateManager : public voPlateManager {
public:
    explicit voImagePlateManager(voPipeline* owner = nullptr);
    ~voImagePlateManager() override;

    // The image plates are drawn into; null draws nothing.
    void SetTarget(voMipmap* target);
    voMipmap* GetTarget() const { return fTarget; }

protected:
    void IDrawToDevice(voPipeline* pipe) override;
    void IDrawPlate(const voPlate& plate);

    voMipmap* fTarget = nullptr; // one reference held
};
