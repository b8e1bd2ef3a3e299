// voPipeDbg: debug flags of the pipeline, as bit numbers of its debug flag
// vector (voPipeline::SetDebugFlag, IsDebugFlagSet). The console switches
// these two; a flag nothing reads has no name here.
#pragma once

#include <cstdint>

struct voPipeDbg {
    enum : uint32_t {
        kFlagShowShadowBounds = 28, // draw the bounds of shadow casters
        kFlagNoShadowApply = 30,    // compute shadows but do not apply them
    };
};
