/*
 * Builds an OpenGL pipeline from the mode alone and installs a plate manager that points back to
 * it.
 */
#include "vfGLPipeline/voGLPipeline.h"

#include "vfGLPipeline/voGLPlateManager.h"

voGLPipeline::voGLPipeline(crDisplayHndl display, crWindowHndl window,
                           const crG3DDeviceModeRecord* devMode)
    : voEmptyDevicePipeline(devMode) {
    (void)display;
    (void)window;
    IInstallPlateManager(std::make_unique<voGLPlateManager>(this));
}
