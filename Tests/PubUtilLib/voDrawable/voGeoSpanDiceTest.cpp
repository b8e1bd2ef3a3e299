#include "voDrawable/voGeoSpanDice.h"

#include "voDrawable/voGeometrySpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Owns the spans of a dicing list.
struct SpanList {
    std::vector<voGeometrySpan*> spans;
    ~SpanList() {
        for (voGeometrySpan* s : spans)
            delete s;
    }
};

// A span built through the build-up path from positions and triangles;
// vertex k's diffuse colour is k.
voGeometrySpan* Build(const std::vector<crPoint3>& pos, const std::vector<uint16_t>& indices) {
    auto* span = new voGeometrySpan;
    span->BeginCreate(nullptr, crMatrix44(), 0x00);
    std::vector<uint32_t> colors(pos.size());
    for (size_t k = 0; k < pos.size(); ++k)
        colors[k] = static_cast<uint32_t>(k);
    span->AddVertexArray(static_cast<uint32_t>(pos.size()), pos.data(), nullptr, colors.data(),
                         nullptr, 0);
    for (uint16_t i : indices)
        span->AddIndex(i);
    span->EndCreate();
    return span;
}

// A strip of triangles along x: triangle t uses vertices t, t+1, t+2.
voGeometrySpan* Strip(uint32_t numTris) {
    std::vector<crPoint3> pos;
    for (uint32_t k = 0; k < numTris + 2; ++k)
        pos.emplace_back(float(k), float(k % 2), 0.f);
    std::vector<uint16_t> idx;
    for (uint32_t t = 0; t < numTris; ++t)
        for (uint32_t k = 0; k < 3; ++k)
            idx.push_back(uint16_t(t + k));
    return Build(pos, idx);
}

// Separate triangles, three vertices of their own each, along x.
voGeometrySpan* Loose(uint32_t numTris) {
    std::vector<crPoint3> pos;
    std::vector<uint16_t> idx;
    for (uint32_t t = 0; t < numTris; ++t)
        for (uint32_t k = 0; k < 3; ++k) {
            idx.push_back(uint16_t(pos.size()));
            pos.emplace_back(float(t) + 0.1f * k, float(k), float(t % 7));
        }
    return Build(pos, idx);
}

// Every triangle of the pieces, as positions and colours, sorted.
struct Tri {
    float v[9];
    uint32_t c[3];
    bool operator<(const Tri& o) const {
        return std::lexicographical_compare(v, v + 9, o.v, o.v + 9);
    }
    bool operator==(const Tri& o) const {
        return std::equal(v, v + 9, o.v) && std::equal(c, c + 3, o.c);
    }
};

std::vector<Tri> Triangles(const std::vector<voGeometrySpan*>& spans) {
    std::vector<Tri> tris;
    for (const voGeometrySpan* s : spans)
        for (uint32_t t = 0; t < s->fNumIndices / 3; ++t) {
            Tri tri;
            for (int k = 0; k < 3; ++k) {
                const uint16_t i = s->fIndexData[3 * t + k];
                const crPoint3 p = s->Position(i);
                tri.v[3 * k] = p.fX;
                tri.v[3 * k + 1] = p.fY;
                tri.v[3 * k + 2] = p.fZ;
                tri.c[k] = s->fDiffuseRGBA[i];
            }
            tris.push_back(tri);
        }
    std::sort(tris.begin(), tris.end());
    return tris;
}

voGeoSpanDice GeneratorDicer() {
    voGeoSpanDice dice;
    dice.SetMinFaces(0);
    dice.SetMaxFaces(10666);
    dice.SetMaxSize(crPoint3(0, 0, 0));
    return dice;
}

TEST(GeoSpanDice, SplitsByFaceCount) {
    const voGeoSpanDice dice = GeneratorDicer();
    SpanList fits;
    fits.spans = {Strip(10666)}; // 31998 indices
    voGeometrySpan* whole = fits.spans[0];
    dice.Dice(fits.spans);
    ASSERT_EQ(fits.spans.size(), 1u);
    EXPECT_EQ(fits.spans[0], whole);

    SpanList big;
    big.spans = {Strip(10667)}; // 32001 indices
    const std::vector<Tri> before = Triangles(big.spans);
    dice.Dice(big.spans);
    ASSERT_EQ(big.spans.size(), 2u);
    for (const voGeometrySpan* s : big.spans)
        EXPECT_LE(s->fNumIndices, 3u * 10666);
    // The lower half comes first; together they hold every triangle.
    EXPECT_LT(big.spans[0]->fLocalBounds.GetMaxs().fX, big.spans[1]->fLocalBounds.GetMaxs().fX);
    EXPECT_EQ(Triangles(big.spans), before);
}

// A span whose vertices do not fit one buffer is split whatever its face
// count, and pieces that use more vertices than a signed 16-bit number
// keep the right vertices.
TEST(GeoSpanDice, SplitsByVertexCount) {
    const voGeoSpanDice dice = GeneratorDicer();
    SpanList list;
    list.spans = {Loose(13000)}; // 39000 vertices, 39000 indices
    const std::vector<Tri> before = Triangles(list.spans);
    dice.Dice(list.spans);
    ASSERT_GE(list.spans.size(), 2u);
    for (const voGeometrySpan* s : list.spans) {
        EXPECT_LT(s->fNumVerts, 32000u);
        EXPECT_LE(s->fNumIndices, 3u * 10666);
    }
    EXPECT_EQ(Triangles(list.spans), before);

    // A piece that uses more vertices than a signed 16-bit number holds.
    SpanList whole;
    whole.spans = {Loose(12000)};
    std::vector<uint32_t> all(12000);
    for (uint32_t t = 0; t < all.size(); ++t)
        all[t] = t;
    SpanList piece;
    piece.spans = {dice.IExtractTris(whole.spans[0], all)};
    EXPECT_EQ(piece.spans[0]->fNumVerts, 36000u);
    EXPECT_EQ(Triangles(piece.spans), Triangles(whole.spans));

    // Few triangles over many vertices: the pieces take only what they use.
    std::vector<crPoint3> pos(33000);
    for (size_t k = 0; k < pos.size(); ++k)
        pos[k] = crPoint3(float(k), 0.f, float(k % 3));
    SpanList sparse;
    sparse.spans = {Build(pos, {0, 1, 2, 32990, 32991, 32992})};
    dice.Dice(sparse.spans);
    ASSERT_EQ(sparse.spans.size(), 2u);
    EXPECT_EQ(sparse.spans[0]->fNumVerts, 3u);
    EXPECT_EQ(sparse.spans[1]->Position(0), crPoint3(32990.f, 0.f, 32990 % 3));
    EXPECT_EQ(sparse.spans[1]->fDiffuseRGBA[2], 32992u);
}

// Triangles that share a vertex at the minimum corner all fall below the
// middle on every axis: no axis separates them and the span stays whole.
TEST(GeoSpanDice, UnseparableSpanStaysWhole) {
    voGeoSpanDice dice;
    dice.SetMaxFaces(1);
    const std::vector<crPoint3> pos = {{0, 0, 0}, {4, 1, 0}, {1, 4, 0}, {4, 4, 0}};
    SpanList list;
    list.spans = {Build(pos, {0, 1, 2, 0, 3, 2})}; // flat: z is never tried
    voGeometrySpan* whole = list.spans[0];
    EXPECT_FALSE(dice.IHalf(whole, list.spans));
    dice.Dice(list.spans);
    ASSERT_EQ(list.spans.size(), 1u);
    EXPECT_EQ(list.spans[0], whole);
}

// A triangle touching the middle from above goes up; one with a vertex
// below goes down. Pieces keep the source's world bounds.
TEST(GeoSpanDice, TouchingTheMiddle) {
    voGeoSpanDice dice;
    dice.SetMaxFaces(1);
    const std::vector<crPoint3> pos = {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 0.5f, 0}};
    SpanList list;
    list.spans = {Build(pos, {0, 1, 2, 0, 1, 3})}; // middle x = 1
    const crBounds3Ext world = list.spans[0]->fWorldBounds;
    dice.Dice(list.spans);
    ASSERT_EQ(list.spans.size(), 2u);
    const voGeometrySpan* lower = list.spans[0];
    const voGeometrySpan* upper = list.spans[1];
    EXPECT_EQ(lower->fDiffuseRGBA, (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(upper->fDiffuseRGBA, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(upper->fIndexData, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(upper->fLocalBounds.GetMins(), crPoint3(1, 0, 0));
    EXPECT_EQ(upper->fWorldBounds.GetMins(), world.GetMins());
    EXPECT_EQ(upper->fWorldBounds.GetMaxs(), world.GetMaxs());
    EXPECT_NE(upper->fMultColor, nullptr);
}

TEST(GeoSpanDice, SplitsBySizeAndRespectsMinFaces) {
    voGeoSpanDice dice;
    dice.SetMaxSize(crPoint3(3, 3, 3));
    SpanList list;
    list.spans = {Strip(10)}; // 11 units along x
    dice.Dice(list.spans);
    EXPECT_GE(list.spans.size(), 4u);
    for (const voGeometrySpan* s : list.spans)
        EXPECT_LE(s->fLocalBounds.GetMaxs().fX - s->fLocalBounds.GetMins().fX, 3.f);

    dice.SetMinFaces(11);
    SpanList few;
    few.spans = {Strip(10)};
    dice.Dice(few.spans);
    EXPECT_EQ(few.spans.size(), 1u);
}

} // namespace
