#include "vfGLPipeline/voGLPipeline.h"

#include "vfGLPipeline/voGLPlateManager.h"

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
    // The manager goes with the pipeline (its plates with it) and uninstalls
    // itself, so plate users never reach a manager of a pipeline that is gone.
    fPlateMgr.reset();
}

std::unique_ptr<voPlateManager> voGLPipeline::IMakePlateManager() {
    return std::make_unique<voGLPlateManager>(this);
}
