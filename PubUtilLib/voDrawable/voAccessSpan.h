// voAccessSpan: a uniform view of one span's vertices and triangles,
// wherever they live (a buffer group of a built drawable, or a source
// geometry span not yet packed).
//
// The view is a set of channel pointers with strides and offsets: channel c
// of vertex i lies at fChannels[c] + fOffsets[c] + i x fStrides[c], so a
// caller reads interleaved and separate layouts the same way; a null
// channel is absent. The pointers point into storage the drawable owns and
// stay valid only until its buffers change. Filled by voAccessGeometry and
// handed back to it when done. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"

#include <cstdint>

class crGDeviceRef;
class crGMaterial;

class voAccessVtxSpan {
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

    // Reading one channel of one vertex (null when the channel is absent).
    const uint8_t* Channel(int chan, uint32_t vtx) const {
        if (!fChannels[chan])
            return nullptr;
        return fChannels[chan] + fOffsets[chan] +
               static_cast<intptr_t>(vtx) * static_cast<intptr_t>(fStrides[chan]);
    }
    crPoint3 Position(uint32_t vtx) const;

    crGDeviceRef* fVtxDeviceRef = nullptr;
    uint8_t* fChannels[kNumValidChans] = {};
    uint16_t fStrides[kNumValidChans] = {};
    int32_t fOffsets[kNumValidChans] = {};
    uint16_t fNumWeights = 0;
    uint16_t fNumUVWsPerVert = 0;
    uint16_t fNumVerts = 0;
};

class voAccessTriSpan : public voAccessVtxSpan {
public:
    crGDeviceRef* fIdxDeviceRef = nullptr;
    uint16_t* fTris = nullptr; // three buffer-wide vertex numbers per triangle
    uint32_t fNumTris = 0;
};

// The vertex view of a particle span.
class voAccessPartySpan : public voAccessVtxSpan {
public:
    crGDeviceRef* fIdxDeviceRef = nullptr;
    uint16_t* fTris = nullptr;
    uint32_t fNumTris = 0;
};

class voAccessSpan {
public:
    enum AccessType { kTri = 0, kParty = 1, kVtx = 2, kUndefined = 3 };

    AccessType GetType() const { return fType; }
    bool HasAccessTri() const { return fType == kTri; }
    voAccessTriSpan& AccessTri() { return fAccess; }
    const voAccessTriSpan& AccessTri() const { return fAccess; }
    voAccessVtxSpan& AccessVtx() { return fAccess; }
    const voAccessVtxSpan& AccessVtx() const { return fAccess; }

    // The triangle view carries every field of the other two views, so one
    // member serves all three.
    voAccessTriSpan fAccess;
    AccessType fType = kUndefined;

    const crMatrix44* fLocalToWorld = nullptr;
    const crMatrix44* fWorldToLocal = nullptr;
    const crBounds3Ext* fLocalBounds = nullptr;
    const crBounds3Ext* fWorldBounds = nullptr;
    const float* fWaterHeight = nullptr; // null when the span has none
    crGMaterial* fMaterial = nullptr;
};
