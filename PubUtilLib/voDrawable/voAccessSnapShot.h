// voAccessSnapShot: a saved copy of some vertex channels of one span
// (position, weights, weight indices, normal, diffuse, specular, texture
// coordinates), so that geometry can be edited and put back.
//
// A span keeps at most one (its fSnapShot) and destroys it with itself.
// Channel c of vertex i lies at fChannels[c] + fOffsets[c] + i x fStrides[c];
// a null channel is absent, and a channel whose fChanSize is 0 was not saved.
// The channel pointers point into fData, which the snapshot owns.
#pragma once

#include <cstdint>
#include <memory>

class voAccessSnapShot {
public:
    enum Channel {
        kPosition = 0,
        kWeight = 1,
        kWgtIndex = 2,
        kNormal = 3,
        kDiffuse = 4,
        kSpecular = 5,
        kUVW = 6,
        kNumValidChans = 7,
    };

    // Clears every channel, stride, offset, count and size and frees the
    // saved data.
    void Destroy();

    uint8_t* fChannels[kNumValidChans] = {};
    uint16_t fStrides[kNumValidChans] = {};
    int32_t fOffsets[kNumValidChans] = {};
    uint16_t fNumWeights = 0;
    uint16_t fNumUVWsPerVert = 0;
    uint16_t fNumVerts = 0;

    uint16_t fRefCnt = 0;
    std::unique_ptr<uint8_t[]> fData;        // the saved channel bytes
    uint16_t fChanSize[kNumValidChans] = {}; // bytes per vertex saved per channel
};
