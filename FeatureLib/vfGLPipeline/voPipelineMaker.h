// voMakePipeline: the pipeline for a chosen device and mode.
//
// A device of type OpenGL gives the OpenGL pipeline, any other type the null
// pipeline. The caller owns the result (one reference) and checks its error
// text before using it. Main thread, or the loader thread during start-up.
#pragma once

#include "CoreLib/crWindowHndl.h"

class crG3DDeviceModeRecord;
class voPipeline;

voPipeline* voMakePipeline(crDisplayHndl display, crWindowHndl window,
                           const crG3DDeviceModeRecord& devMode);
