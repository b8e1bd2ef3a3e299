// voGLDevice: the OpenGL pipeline's device.
//
// Held by value inside voGLPipeline. It keeps the last error text (empty:
// nothing in the engine sets it) and a pointer back to its pipeline (left
// null, nothing uses it); the matrix, viewport and target setters take no
// part in drawing, since the pipeline draws nothing.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"

class voGLPipeline;
class voRenderTarget;

class voGLDevice {
public:
    voGLDevice() = default;

    ST::string GetErrorString() const { return fErrorMsg; }

    void SetRenderTarget(voRenderTarget*) {}
    void SetViewport() {}
    void SetProjectionMatrix(const crMatrix44&) {}
    void SetWorldToCameraMatrix(const crMatrix44&, const crMatrix44&) {}
    void SetLocalToWorldMatrix(const crMatrix44&) {}

protected:
    ST::string fErrorMsg;              // the device's last error
    voGLPipeline* fPipeline = nullptr; // not used
};
