#include "voPipeline/voNullPipeline.h"

#include "voPlate.h"

voNullPipeline::voNullPipeline(crDisplayHndl display, crWindowHndl window,
                               const crG3DDeviceModeRecord* devMode)
    : voEmptyDevicePipeline(devMode) {
    (void)display;
    (void)window;
    fPlateMgr = IMakePlateManager();
    if (fPlateMgr)
        voPlateManager::SetInstance(fPlateMgr.get());
}

voNullPipeline::~voNullPipeline() {
    if (fPlateMgr && voPlateManager::Instance() == fPlateMgr.get())
        voPlateManager::SetInstance(nullptr);
}

std::unique_ptr<voPlateManager> voNullPipeline::IMakePlateManager() {
    // The drawing-free plate manager arrives with the plate classes; until
    // then plate users find none and draw nothing.
    return nullptr;
}
