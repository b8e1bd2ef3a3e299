// voLayerAVI: the one concrete movie layer. This platform decodes no movie
// frames: a voLayerAVI reports its movie finished at its first frame change,
// which clears the movie name and ends all frame work (voLayerMovie::Eval).
// A layer that decodes real frames into its texture bitmap may take its
// place, keeping the frame numbers of ISecsToFrame.
//
// Main thread only.
#pragma once

#include "vfSurface/voLayerMovie.h"

#include <cstdint>
#include <memory>

class voLayerAVI : public voLayerMovie {
    VO_CREATABLE(voLayerAVI, voLayerMovie)
public:
    voLayerAVI();
    ~voLayerAVI() override;

    // Rounds to the nearest frame at 1 frame a second: the integer part,
    // towards zero, of secs + 0.5.
    int32_t ISecsToFrame(float secs) override;

protected:
    // No decoder on this platform: nothing opens, the first fetch ends the
    // movie.
    bool IInit() override { return false; }
    bool IGetCurrentFrame() override { return true; }
    bool IRelease() override { return false; }

private:
    // The decoder's state of the open movie; holds nothing here.
    struct AVIInfo {};
    std::unique_ptr<AVIInfo> fAVIInfo;
};
