/*
 * Picks the pipeline by the device type of the chosen mode; a mode without a device also gets the
 * null pipeline, so each call makes a new object.
 */
#include "vfGLPipeline/voPipelineMaker.h"

#include "vfGLPipeline/voGLPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"

voPipeline* voMakePipeline(crDisplayHndl display, crWindowHndl window,
                           const crG3DDeviceModeRecord& devMode) {
    const crG3DDeviceRecord* device = devMode.GetDevice();
    if (device && device->GetG3DDeviceType() == crG3DDeviceSelector::kDevTypeOpenGL)
        return new voGLPipeline(display, window, &devMode);
    return new voNullPipeline(display, window, &devMode);
}
