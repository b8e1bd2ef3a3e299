// Shared pieces of the drawable tests: geometry spans built the way the
// engine's own makers build them, each tagged (its distance range) so that
// a test can tell which span ended up where, and a light that is a keyed
// object.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voGLight/voLightInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace drawtest {

// A strip of numVerts vertices along x, starting at x = origin, with
// numVerts - 2 triangles; fMinDist = tag, fMaxDist = tag + 1.
inline voGeometrySpan* MakeGeo(float tag, uint32_t numVerts = 4, float origin = 0.f,
                               uint32_t props = 0, uint8_t numMatrices = 0,
                               const crMatrix44& l2w = crMatrix44()) {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, l2w, 0);
    std::vector<crPoint3> pos;
    for (uint32_t i = 0; i < numVerts; ++i)
        pos.emplace_back(origin + static_cast<float>(i), static_cast<float>(i % 2), tag);
    geo->AddVertexArray(numVerts, pos.data(), nullptr, nullptr, nullptr, 0);
    for (uint32_t t = 0; t + 2 < numVerts; ++t) {
        geo->AddIndex(static_cast<uint16_t>(t));
        geo->AddIndex(static_cast<uint16_t>(t + 1));
        geo->AddIndex(static_cast<uint16_t>(t + 2));
    }
    geo->EndCreate();
    geo->fProps |= props;
    geo->fNumMatrices = numMatrices;
    geo->fMinDist = tag;
    geo->fMaxDist = tag + 1.f;
    return geo;
}

// The tags of the drawable's spans, in span order.
inline std::vector<float> Tags(const voDrawableSpans& d) {
    std::vector<float> tags;
    for (uint32_t i = 0; i < d.GetNumSpans(); ++i)
        tags.push_back(d.GetSpan(i)->fMinDist);
    return tags;
}

// The tags of the spans of one display-interface entry.
inline std::vector<float> EntryTags(const voDrawableSpans& d, uint32_t entry) {
    std::vector<float> tags;
    for (uint32_t s : d.GetDISpans(entry).fIndices)
        tags.push_back(d.GetSpan(s)->fMinDist);
    return tags;
}

// Appends spans with the given tags as one entry (a new one for
// kAllIndices) and returns the entry.
inline uint32_t Append(voDrawableSpans& d, std::vector<float> tags,
                       uint32_t entry = voDrawable::kAllIndices, bool addToFront = false,
                       uint32_t props = 0, bool keepSource = false) {
    std::vector<voGeometrySpan*> spans;
    for (float t : tags)
        spans.push_back(MakeGeo(t, 4, 10.f * t, props));
    return d.AppendDISpans(spans, entry, !keepSource, false, addToFront);
}

// A light of the scene.
class TestLight : public voOmniLightInfo {};

} // namespace drawtest
