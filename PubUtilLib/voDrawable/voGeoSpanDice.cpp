/*
 * Halves geometry spans in passes: Dice sends each span through IHalf, which asks INeedSplit,
 * picks an axis, sorts the triangles to the two sides of the middle and has IExtractTris build a
 * new span from each side. Both halves enter the next pass, where they are judged by their own,
 * newly measured bounds. A half has at least one triangle and fewer than its source, which is why
 * the passes come to an end. A span that is not split moves to the result unchanged.
 */
#include "voDrawable/voGeoSpanDice.h"

#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"

#include <algorithm>
#include <cstring>
#include <memory>

void voGeoSpanDice::Dice(std::vector<voGeometrySpan*>& spans) const {
    std::vector<voGeometrySpan*> result;
    std::vector<voGeometrySpan*> current = std::move(spans);
    // Results come pass by pass, not grouped by source: with A split once into A1 and A2 and B
    // left whole, the list becomes B, A1, A2.
    while (!current.empty()) {
        std::vector<voGeometrySpan*> next;
        for (voGeometrySpan* span : current)
            if (!IHalf(span, next))
                result.push_back(span);
        current = std::move(next);
    }
    spans = std::move(result);
}

bool voGeoSpanDice::INeedSplit(const voGeometrySpan* span) const {
    // A piece with more vertices than one buffer holds would get no buffer
    // storage at all, whatever its face count.
    if (span->fNumVerts >= voGBufferGroup::kMaxNumVertsPerBuffer)
        return true;
    // With fMinFaces 10 and fMaxFaces 100, 27 indices (9 faces) stay whole whatever their size,
    // 300 go on to the size test and 303 split at once. The products are 64 bits wide because
    // three times a large limit would wrap in 32.
    if (fMinFaces != 0 && span->fNumIndices < 3 * uint64_t(fMinFaces))
        return false;
    if (fMaxFaces == 0 || span->fNumIndices <= 3 * uint64_t(fMaxFaces)) {
        // Once one component is above 0 all three axes are measured, so a component left at 0 is
        // exceeded by every extent above 0: a limit of (10, 0, 0) splits a box of 5 by 1 by 0.
        if (!(fMaxSize.fX > 0 || fMaxSize.fY > 0 || fMaxSize.fZ > 0))
            return false;
        const crPoint3& lo = span->fLocalBounds.GetMins();
        const crPoint3& hi = span->fLocalBounds.GetMaxs();
        if (hi.fX - lo.fX <= fMaxSize.fX && hi.fY - lo.fY <= fMaxSize.fY &&
            hi.fZ - lo.fZ <= fMaxSize.fZ)
            return false;
    }
    return true;
}

bool voGeoSpanDice::IHalf(voGeometrySpan* span, std::vector<voGeometrySpan*>& out,
                          int excludedAxes) const {
    if (!INeedSplit(span))
        return false;

    // The widest axis not yet tried; ties go to the earlier axis and an axis
    // of extent 0 is never chosen.
    const crPoint3& lo = span->fLocalBounds.GetMins();
    const crPoint3& hi = span->fLocalBounds.GetMaxs();
    int axis = -1;
    float widest = 0.f;
    for (int a = 0; a < 3; ++a) {
        if (excludedAxes & (1 << a))
            continue;
        const float extent = hi[a] - lo[a];
        if (extent > widest) {
            widest = extent;
            axis = a;
        }
    }
    if (axis < 0)
        return false;
    const float middle = span->fLocalBounds.GetCenter()[axis];

    std::vector<uint32_t> lower;
    std::vector<uint32_t> upper;
    const uint32_t numTris = span->fNumIndices / 3;
    for (uint32_t t = 0; t < numTris; ++t) {
        // A triangle goes up only with all three corners at or beyond the middle; one that
        // straddles it goes down whole, so no triangle is cut. With the middle at 5, corners at 5,
        // 6, 9 go up and 4, 6, 9 go down.
        bool above = true;
        for (int k = 0; k < 3 && above; ++k)
            above = span->Position(span->fIndexData[3 * t + k])[axis] >= middle;
        (above ? upper : lower).push_back(t);
    }
    // A split with an empty side would make no progress, so this axis is excluded and the next
    // widest is tried. The recursion ends when no axis is left, at excludedAxes 7 at the latest.
    if (span->fNumIndices < 3 || lower.empty() || upper.empty())
        return IHalf(span, out, excludedAxes | (1 << axis));

    voGeometrySpan* lowerPiece = IExtractTris(span, lower);
    voGeometrySpan* upperPiece = IExtractTris(span, upper);
    delete span;
    out.push_back(lowerPiece);
    out.push_back(upperPiece);
    return true;
}

voGeometrySpan* voGeoSpanDice::IExtractTris(const voGeometrySpan* span,
                                            const std::vector<uint32_t>& tris) const {
    // New numbers of the used vertices, in the order the triangles use
    // them. The table is 32 bits wide: a piece may use more vertices than a
    // signed 16-bit entry could number.
    std::vector<int32_t> renumber(span->fNumVerts, -1);
    std::vector<uint32_t> used;
    auto piece = std::make_unique<voGeometrySpan>();
    piece->fIndexData.reserve(3 * tris.size());
    for (uint32_t t : tris) {
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = span->fIndexData[3 * t + k];
            // Triangles 5, 9, 2 and 9, 2, 7 give used = 5, 9, 2, 7 and the indices 0, 1, 2, 1, 2,
            // 3.
            if (renumber[v] < 0) {
                renumber[v] = static_cast<int32_t>(used.size());
                used.push_back(v);
            }
            // The cast loses nothing: source indices have 16 bits, so a piece uses at most 65536
            // different vertices and the highest new number is 65535.
            piece->fIndexData.push_back(static_cast<uint16_t>(renumber[v]));
        }
    }

    // Everything but the vertex, index and colour data comes from the source.
    piece->fMaterial = span->fMaterial;
    piece->fLocalToWorld = span->fLocalToWorld;
    piece->fWorldToLocal = span->fWorldToLocal;
    piece->fLocalBounds.Reset(&span->fLocalBounds);
    piece->fWorldBounds.Reset(&span->fWorldBounds);
    piece->fFogEnviron = span->fFogEnviron;
    piece->fBaseMatrix = span->fBaseMatrix;
    piece->fNumMatrices = span->fNumMatrices;
    piece->fLocalUVWChans = span->fLocalUVWChans;
    piece->fMaxBoneIdx = span->fMaxBoneIdx;
    piece->fPenBoneIdx = span->fPenBoneIdx;
    piece->fMinDist = span->fMinDist;
    piece->fMaxDist = span->fMaxDist;
    piece->fWaterHeight = span->fWaterHeight;
    piece->fFormat = span->fFormat;
    piece->fProps = span->fProps;
    piece->fDecalLevel = span->fDecalLevel;
    piece->fInstanceRefs = span->fInstanceRefs;
    piece->fInstanceGroupID = span->fInstanceGroupID;
    piece->fMaxOwner = span->fMaxOwner;
    piece->fSpanRefIndex = span->fSpanRefIndex;
    piece->fLocalToOBB = span->fLocalToOBB;
    piece->fOBBToLocal = span->fOBBToLocal;
    piece->fCreating = span->fCreating;

    const uint32_t numVerts = static_cast<uint32_t>(used.size());
    const uint32_t vertexSize = voGeometrySpan::GetVertexSize(span->fFormat);
    piece->fNumIndices = static_cast<uint32_t>(piece->fIndexData.size());
    piece->fNumVerts = numVerts;
    piece->fVertexData = std::make_shared<uint8_t[]>(size_t(numVerts) * vertexSize);
    for (uint32_t i = 0; i < numVerts; ++i)
        std::memcpy(piece->fVertexData.get() + size_t(i) * vertexSize,
                    span->fVertexData.get() + size_t(used[i]) * vertexSize, vertexSize);
    if (span->fMultColor) {
        piece->fMultColor = std::make_shared<crColorRGBA[]>(numVerts);
        for (uint32_t i = 0; i < numVerts; ++i)
            piece->fMultColor[i] = span->fMultColor[used[i]];
    }
    if (span->fAddColor) {
        piece->fAddColor = std::make_shared<crColorRGBA[]>(numVerts);
        for (uint32_t i = 0; i < numVerts; ++i)
            piece->fAddColor[i] = span->fAddColor[used[i]];
    }
    for (uint32_t i = 0; i < numVerts && !span->fDiffuseRGBA.empty(); ++i)
        piece->fDiffuseRGBA.push_back(span->fDiffuseRGBA[used[i]]);
    for (uint32_t i = 0; i < numVerts && !span->fSpecularRGBA.empty(); ++i)
        piece->fSpecularRGBA.push_back(span->fSpecularRGBA[used[i]]);

    // The box of the piece's own vertices; the world bounds stay the source's.
    crBounds3Ext box;
    box.MakeEmpty();
    // Position needs the piece's fFormat and fVertexData, so the box can be measured only after
    // both are filled in.
    for (uint32_t i = 0; i < numVerts; ++i) {
        const crPoint3 p = piece->Position(i);
        box.Union(&p);
    }
    if (piece->fProps & voGeometrySpan::kWaterHeight)
        piece->AdjustBounds(box);
    piece->fLocalBounds.Reset(&box);
    return piece.release();
}
