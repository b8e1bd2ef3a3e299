// voGeoSpanDice: splits geometry spans that are too large into smaller ones,
// halving them across the middle of their local bounds until every piece is
// small enough for the limits, and never leaving a piece with more vertices
// than one vertex buffer holds.
//
// A span is split when it has more than fMaxFaces triangles, when its local
// bounds exceed fMaxSize along some axis, or when it has
// voGBufferGroup::kMaxNumVertsPerBuffer vertices or more; never when it has
// fewer than fMinFaces triangles (0 turns either face test off; fMaxSize
// applies only when some component is above 0). A span whose triangles no
// axis separates stays whole. The dicer owns nothing between calls.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>
#include <vector>

class voGeometrySpan;

class voGeoSpanDice {
public:
    voGeoSpanDice() = default;
    virtual ~voGeoSpanDice() = default;

    // Replaces the list's spans by their pieces, in the order found; the
    // spans that were split are deleted (the list owns its spans).
    void Dice(std::vector<voGeometrySpan*>& spans) const;

    // Limits
    void SetMinFaces(uint32_t n) { fMinFaces = n; }
    void SetMaxFaces(uint32_t n) { fMaxFaces = n; }
    void SetMaxSize(const crPoint3& size) { fMaxSize = size; }
    const crPoint3& GetMaxSize() const { return fMaxSize; }

    // Splits span in two, appends both halves to out and deletes span; false
    // (span untouched) when it needs no split or no axis in excludedAxes'
    // complement separates its triangles. Bit 0 of excludedAxes is x.
    bool IHalf(voGeometrySpan* span, std::vector<voGeometrySpan*>& out, int excludedAxes = 0) const;
    // A new span made of the given triangles of span.
    voGeometrySpan* IExtractTris(const voGeometrySpan* span,
                                 const std::vector<uint32_t>& tris) const;

private:
    bool INeedSplit(const voGeometrySpan* span) const;

    uint32_t fMinFaces = 0;
    uint32_t fMaxFaces = 0;
    crPoint3 fMaxSize;
};
