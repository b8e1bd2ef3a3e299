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
    // The manager goes with the pipeline (its plates with it) and uninstalls
    // itself.
    fPlateMgr.reset();
}

std::unique_ptr<voPlateManager> voNullPipeline::IMakePlateManager() {
    // The base manager: it keeps plates in order and draws none, so plate
    // users always find a manager.
    return std::make_unique<voPlateManager>(this);
}
