#include "vfGLPipeline/voGLPipeline.h"

#include "voPlate.h"

voGLPipeline::voGLPipeline(crDisplayHndl display, crWindowHndl window,
                           const crG3DDeviceModeRecord* devMode)
    : voEmptyDevicePipeline(devMode) {
    (void)display;
    (void)window;
    fPlateMgr = IMakePlateManager();
    if (fPlateMgr)
        voPlateManager::SetInstance(fPlateMgr.get());
}

voGLPipeline::~voGLPipeline() {
    if (fPlateMgr && voPlateManager::Instance() == fPlateMgr.get())
        voPlateManager::SetInstance(nullptr);
}

std::unique_ptr<voPlateManager> voGLPipeline::IMakePlateManager() {
    // The OpenGL plate manager arrives with the plate classes; until then
    // plate users find none and draw nothing.
    return nullptr;
}
