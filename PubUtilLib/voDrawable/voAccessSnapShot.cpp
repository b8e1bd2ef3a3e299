/*
 * Returns a snapshot to its empty state, so no channel pointer outlives the freed data.
 */
#include "voDrawable/voAccessSnapShot.h"

void voAccessSnapShot::Destroy() {
    for (int c = 0; c < kNumValidChans; ++c) {
        fChannels[c] = nullptr;
        fStrides[c] = 0;
        fOffsets[c] = 0;
        fChanSize[c] = 0;
    }
    fNumWeights = 0;
    fNumUVWsPerVert = 0;
    fNumVerts = 0;
    fData.reset();
    fRefCnt = 0;
}
