#include "voPipeline/voNullPipeline.h"

#include "voPlate.h"

voNullPipeline::voNullPipeline(crDisplayHndl display, crWindowHndl window,
                               const crG3DDeviceModeRecord* devMode)
    : voEmptyDevicePipeline(devMode) {
    (void)display;
    (void)window;
    // The base manager: it keeps plates in order and draws none, so plate
    // users always find a manager.
    IInstallPlateManager(std::make_unique<voPlateManager>(this));
}
