// vfConsole: the client's console overlay.
//
// Console commands that talk to the pipeline (gamma, shadows, fog, the
// language check) read fPipeline. The client sets it once its pipeline
// exists and clears it before deleting the pipeline; while it is null a
// command stores its setting and leaves the pipeline alone, which is how the
// init folder's files run before the pipeline is made.
#pragma once

class voPipeline;

class vfConsole {
public:
    inline static voPipeline* fPipeline = nullptr; // borrowed from the client
};
