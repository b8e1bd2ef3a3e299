// voAuxSpan: extra triangles (decals) that ride on one span of a drawable and
// are drawn with it.
//
// Owned by the decal manager that made it (fOwner); a span only lists the
// auxiliary spans attached to it and clears fDrawable when it goes, so a
// manager can tell a free auxiliary span from an attached one. The live
// vertices are [fVStartIdx, fVStartIdx + fVLength) inside the reserved range
// [fVBufferInit, fVBufferLimit) of the group's vertex buffer; likewise for
// the indices.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voDrawableSpans;
class voDynaDecalMgr;
class voGBufferGroup;

class voAuxSpan {
public:
    enum {
        kNone = 0x0,
        kRTLit = 0x1,
        kOverrideLiteModel = 0x2,
        kAttenColor = 0x4,
        kWorldSpace = 0x8,
        kVertexShader = 0x10,
    };

    voDynaDecalMgr* fOwner = nullptr;     // the manager that made it; not owned
    voDrawableSpans* fDrawable = nullptr; // the drawable it rides on, or none when free
    uint32_t fBaseSpanIdx = 0;            // the span of fDrawable it rides on
    crGMaterial* fMaterial = nullptr;     // not owned
    uint32_t fFlags = kNone;

    // Per reserved vertex: the original position, and u, v and base opacity.
    std::vector<crPoint3> fOrigPos;
    std::vector<crPoint3> fOrigUVW;

    voGBufferGroup* fGroup = nullptr; // not owned
    uint32_t fVBufferIdx = 0;
    uint32_t fCellIdx = 0;
    uint32_t fCellOffset = 0;
    uint32_t fVStartIdx = 0;
    uint32_t fVLength = 0;
    uint32_t fVBufferInit = 0;
    uint32_t fVBufferLimit = 0;
    uint32_t fIBufferIdx = 0;
    uint32_t fIStartIdx = 0;
    uint32_t fILength = 0;
    uint32_t fIBufferInit = 0;
    uint32_t fIBufferLimit = 0;
};
