// voGLPlateManager: the plate manager of the OpenGL pipeline.
//
// Owned by its pipeline, which installs it as the process-wide manager for
// as long as both live. The OpenGL device draws nothing, so neither do its
// plates: they are kept in depth order and drawn nowhere.
#pragma once

#include "voPlate.h"

class voGLPlateManager : public voPlateManager {
public:
    explicit voGLPlateManager(voPipeline* owner) : voPlateManager(owner) {}

protected:
    void IDrawToDevice(voPipeline* pipe) override { (void)pipe; }
};
