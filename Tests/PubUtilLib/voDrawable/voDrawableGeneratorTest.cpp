// The drawable generator: shape sizes and the orientation of their
// triangles, the cone's basis, faux shading and colour words, computed
// normals, the drawables it makes (names, sorting, render level) or adds to,
// and oversized spans.
#include "voDrawable/voDrawableGenerator.h"
#include "support/TestResMgr.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The names of the first two drawables the process makes. The counter is
// process-wide, so they are taken before any test runs.
struct FirstNames {
    std::string fFirst;
    std::string fSecond;
};
FirstNames gFirstNames;

class FirstNamesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        test::TestResMgrScope mgr;
        const crPoint3 pos[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const uint16_t idx[3] = {0, 1, 2};
        for (std::string* out : {&gFirstNames.fFirst, &gFirstNames.fSecond}) {
            voDrawableSpans* d =
                voDrawableGenerator::GenerateDrawable(3, pos, nullptr, nullptr, 0, nullptr, false,
                                                      nullptr, 3, idx, nullptr, crMatrix44());
            if (d)
                *out = d->GetKey()->GetName().c_str();
        }
    }
};
[[maybe_unused]] testing::Environment* const gEnv =
    testing::AddGlobalTestEnvironment(new FirstNamesEnvironment);

class DrawableGeneratorTest : public test::TestResMgrFixture {};

// The one source span of a drawable made by one call.
const voGeometrySpan& OnlySpan(const voDrawableSpans* d) {
    EXPECT_EQ(d->GetNumSourceSpans(), 1u);
    return *d->GetSourceSpan(0);
}

// The orientation of each non-degenerate triangle as seen from a point
// inside the shape: +1 when its face normal points away from it, -1 towards.
std::vector<int> Orientations(const voGeometrySpan& s, const crPoint3& inside) {
    std::vector<int> out;
    for (uint32_t t = 0; t + 2 < s.fNumIndices; t += 3) {
        const crPoint3 a = s.Position(s.fIndexData[t]);
        const crPoint3 b = s.Position(s.fIndexData[t + 1]);
        const crPoint3 c = s.Position(s.fIndexData[t + 2]);
        const crVector3 n = (b - a) % (c - a);
        if (n.Magnitude() < 1e-4f)
            continue; // the pole triangles collapse
        const crPoint3 centre((a.fX + b.fX + c.fX) / 3, (a.fY + b.fY + c.fY) / 3,
                              (a.fZ + b.fZ + c.fZ) / 3);
        out.push_back(n.InnerProduct(centre - inside) > 0 ? 1 : -1);
    }
    return out;
}

void ExpectOneOrientation(const voGeometrySpan& s, const crPoint3& inside) {
    for (uint32_t i = 0; i < s.fNumIndices; ++i)
        ASSERT_LT(s.fIndexData[i], s.fNumVerts);
    const std::vector<int> o = Orientations(s, inside);
    ASSERT_FALSE(o.empty());
    for (int v : o)
        EXPECT_EQ(v, o.front()) << "every triangle faces the same way";
}

TEST_F(DrawableGeneratorTest, SphereDivisionsFollowTheRadius) {
    struct Case {
        float fRadius;
        uint32_t fVerts;
        uint32_t fTris;
    };
    // n = radius / 10 within [5, 30]: (n + 1) n vertices, 2 n^2 triangles.
    const Case cases[] = {
        {25.f, 30, 50},    {1000.f, 930, 1800}, {0.f, 30, 50}, {-40.f, 30, 50},
        {159.f, 240, 450}, {300.f, 930, 1800},  {NAN, 30, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fRadius);
        const crPoint3 centre(3, -2, 7);
        voDrawableSpans* d = voDrawableGenerator::GenerateSphericalDrawable(centre, c.fRadius,
                                                                            nullptr, crMatrix44());
        ASSERT_NE(d, nullptr);
        const voGeometrySpan& s = OnlySpan(d);
        EXPECT_EQ(s.fNumVerts, c.fVerts);
        EXPECT_EQ(s.fNumIndices, 3 * c.fTris);
        if (!(c.fRadius > 0.f))
            continue;
        // Every vertex lies on the sphere, as far as the short series
        // reaches, and the poles are exact.
        for (uint32_t i = 0; i < s.fNumVerts; ++i)
            EXPECT_NEAR((s.Position(i) - centre).Magnitude(), c.fRadius, 0.02f * c.fRadius);
        EXPECT_FLOAT_EQ(s.Position(0).fZ, centre.fZ + c.fRadius);
        EXPECT_NEAR(s.Position(s.fNumVerts - 1).fZ, centre.fZ - c.fRadius, 1e-3f * c.fRadius);
        ExpectOneOrientation(s, centre);
    }
}

TEST_F(DrawableGeneratorTest, ConeRingFollowsTheRadiusAndDirection) {
    struct Case {
        float fRadius;
        crVector3 fDirection;
        uint32_t fRing;
        crPoint3 fRingCentre; // (0, 0, z of direction)
    };
    // n = radius / 4, 6 when 5 or less, at most 20. A direction along x has
    // no cross product with x: its basis comes from y.
    const Case cases[] = {
        {10.f, {0, 0, 5}, 6, {0, 0, 5}},   {100.f, {0, 0, 5}, 20, {0, 0, 5}},
        {24.f, {0, 0, -3}, 6, {0, 0, -3}}, {28.f, {0, 0, 1}, 7, {0, 0, 1}},
        {0.f, {0, 0, 1}, 6, {0, 0, 1}},    {40.f, {1, 0, 0}, 10, {0, 0, 0}},
        {40.f, {-2, 0, 0}, 10, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fRadius);
        voDrawableSpans* d = voDrawableGenerator::GenerateConicalDrawable(
            crPoint3(0, 0, 0), c.fDirection, c.fRadius, nullptr, crMatrix44(), true);
        ASSERT_NE(d, nullptr);
        const voGeometrySpan& s = OnlySpan(d);
        EXPECT_EQ(s.fNumVerts, c.fRing + 1);
        EXPECT_EQ(s.fNumIndices, 3 * (2 * c.fRing - 2));
        EXPECT_EQ(s.Position(0), crPoint3(0, 0, 0)) << "the apex comes first";
        crVector3 axis = c.fDirection;
        axis.Normalize();
        for (uint32_t i = 1; i < s.fNumVerts; ++i) {
            const crVector3 out = s.Position(i) - c.fRingCentre;
            EXPECT_NEAR(out.Magnitude(), c.fRadius, 0.02f * c.fRadius + 1e-5f);
            EXPECT_NEAR(out.InnerProduct(axis), 0.f, 1e-3f) << "the ring is square to the axis";
        }
        if (c.fRadius > 0.f && c.fRingCentre.fZ != 0.f) {
            const crPoint3 inside(0, 0, c.fRingCentre.fZ * 0.5f);
            ExpectOneOrientation(s, inside);
        }
    }
}

TEST_F(DrawableGeneratorTest, BoxHasEightCornersTwelveTrianglesAndOneUVWChannel) {
    const crPoint3 corner(1, 2, 3);
    const crVector3 x(4, 0, 0), y(0, 5, 0), z(0, 0, 6);
    voDrawableSpans* d =
        voDrawableGenerator::GenerateBoxDrawable(corner, x, y, z, nullptr, crMatrix44());
    ASSERT_NE(d, nullptr);
    const voGeometrySpan& s = OnlySpan(d);
    EXPECT_EQ(s.fNumVerts, 8u);
    EXPECT_EQ(s.fNumIndices, 36u);
    EXPECT_EQ(s.fFormat, 1) << "one UVW channel, no weights";
    EXPECT_EQ(s.Position(6), corner + x + y + z);
    EXPECT_EQ(s.Position(7), corner + z + y);
    ExpectOneOrientation(s, corner + (x + y + z) * 0.5f);
    // All six faces: each corner is used by triangles.
    std::vector<int> uses(8, 0);
    for (uint16_t i : s.fIndexData)
        ++uses[i];
    for (int u : uses)
        EXPECT_GT(u, 0);
}

// The ARGB word of vertex i.
uint32_t Color(const voDrawableSpans* d, uint32_t i) {
    return OnlySpan(d).fDiffuseRGBA.at(i);
}

TEST_F(DrawableGeneratorTest, FauxShadingAndColourWords) {
    const crPoint3 pos[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    struct Case {
        const char* fWhat;
        crVector3 fNormal;
        bool fFaux;
        bool fHasOrig;
        crColorRGBA fOrig;
        bool fHasMult;
        crColorRGBA fMult;
        uint32_t fWord;
    };
    const Case cases[] = {
        {"clamps: 1.5 -> 255, -0.2 -> 0, 0.5 -> 127",
         {0, 0, 1},
         false,
         true,
         {1.5f, -0.2f, 0.5f, 1},
         false,
         {},
         0xFFFF007Fu},
        {"without faux shading multColor is unused",
         {0, 0, 1},
         false,
         true,
         {0.5f, 0.5f, 0.5f, 0.5f},
         true,
         {0, 0, 0, 0},
         0x7F7F7F7Fu},
        {"no colours: white", {0, 0, 1}, false, false, {}, true, {0, 0, 0, 0}, 0xFFFFFFFFu},
        // s = l = 0.577: 147.
        {"lit side", {1, 0, 0}, true, false, {}, false, {}, 0xFF939393u},
        // s = 0.8 l = 0.462: 117.
        {"away from the light", {0, 0, -1}, true, false, {}, false, {}, 0xFF757575u},
        // (l, l, l, 1) x (0.5, 1, 2, 1) x (1, 0.5, 1, 0.5): (0.289, 0.289, 1.15, 0.5).
        {"tinted twice",
         {0, 1, 0},
         true,
         true,
         {0.5f, 1, 2, 1},
         true,
         {1, 0.5f, 1, 0.5f},
         0x7F4949FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        const crVector3 normals[3] = {c.fNormal, c.fNormal, c.fNormal};
        const crColorRGBA orig[3] = {c.fOrig, c.fOrig, c.fOrig};
        voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
            3, pos, normals, nullptr, 0, c.fHasOrig ? orig : nullptr, c.fFaux,
            c.fHasMult ? &c.fMult : nullptr, 3, idx, nullptr, crMatrix44());
        ASSERT_NE(d, nullptr);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Color(d, i), c.fWord) << std::hex << Color(d, i);
    }
}

TEST_F(DrawableGeneratorTest, ComputedNormalsWeighTrianglesByTheirSize) {
    // Vertex 0 is shared by a large triangle facing +z and a small one
    // facing +x: its normal leans to +z, so its shade is nearly that of +z
    // (147), far from the even mix of the two (208).
    const crPoint3 pos[5] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}};
    const uint16_t idx[6] = {0, 1, 2, 0, 3, 4};
    voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
        5, pos, nullptr, nullptr, 0, nullptr, true, nullptr, 6, idx, nullptr, crMatrix44());
    ASSERT_NE(d, nullptr);
    const uint32_t grey0 = Color(d, 0) & 0xFF;
    EXPECT_GE(grey0, 147u);
    EXPECT_LE(grey0, 150u);
    EXPECT_EQ(Color(d, 1), 0xFF939393u) << "only the +z triangle";
    EXPECT_EQ(Color(d, 3), 0xFF939393u) << "only the +x triangle: l again";

    // Wound the other way the normal faces -z: the back-face share.
    const uint16_t back[3] = {0, 2, 1};
    d = voDrawableGenerator::GenerateDrawable(3, pos, nullptr, nullptr, 0, nullptr, true, nullptr,
                                              3, back, nullptr, crMatrix44());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Color(d, 0), 0xFF757575u);
}

TEST_F(DrawableGeneratorTest, MadeDrawablesAreNumberedKeyedAndSortedWhenBlended) {
    EXPECT_EQ(gFirstNames.fFirst, "GenDrawable_0");
    EXPECT_EQ(gFirstNames.fSecond, "GenDrawable_1");

    voDrawableSpans* opaque = voDrawableGenerator::GenerateSphericalDrawable(
        crPoint3(), 10.f, nullptr, crMatrix44(), false);
    voDrawableSpans* blended = voDrawableGenerator::GenerateSphericalDrawable(
        crPoint3(), 10.f, nullptr, crMatrix44(), true);
    ASSERT_TRUE(opaque && blended);
    const std::string first = opaque->GetKey()->GetName().c_str();
    ASSERT_EQ(first.rfind("GenDrawable_", 0), 0u);
    const int n = std::stoi(first.substr(12));
    EXPECT_EQ(blended->GetKey()->GetName(), ST::format("GenDrawable_{}", n + 1));
    EXPECT_EQ(blended->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(blended->GetKey()->GetUoid().GetLoadMask(), voLoadMask::kAlways);
    EXPECT_EQ(blended->GetKey()->ObjectIsLoaded(), blended) << "the key holds it";

    EXPECT_TRUE(blended->GetNativeProperty(voDrawable::kPropSortSpans));
    EXPECT_TRUE(blended->GetNativeProperty(voDrawable::kPropSortFaces));
    EXPECT_EQ(blended->GetRenderLevel().Level(), 0x40000000u);
    EXPECT_FALSE(opaque->GetNativeProperty(voDrawable::kPropSortSpans));
    EXPECT_FALSE(opaque->GetNativeProperty(voDrawable::kPropSortFaces));
    EXPECT_EQ(opaque->GetRenderLevel().Level(),
              voRenderLevel(voRenderLevel::kDefRendMajorLevel, 0).Level());
}

TEST_F(DrawableGeneratorTest, AddingToAGivenDrawableMakesANewEntryAndNoNewDrawable) {
    auto* mat = fMgr->AddLoaded<crGMaterial>("Mat");
    std::vector<uint32_t> entries;
    voDrawableSpans* d = voDrawableGenerator::GenerateBoxDrawable(
        crPoint3(), crVector3(1, 0, 0), crVector3(0, 1, 0), crVector3(0, 0, 1), mat, crMatrix44(),
        false, nullptr, &entries);
    ASSERT_NE(d, nullptr);
    const ST::string name = d->GetKey()->GetName();
    crMatrix44 moved;
    moved.MakeTranslateMat(crVector3(5, 0, 0));
    voDrawableSpans* same = voDrawableGenerator::GenerateConicalDrawable(
        crPoint3(), crVector3(0, 0, 2), 10.f, mat, moved, true, nullptr, &entries, d);
    EXPECT_EQ(same, d);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], entries[1]);
    EXPECT_EQ(d->GetNumSpans(), 2u);
    EXPECT_EQ(d->GetDISpans(entries[1]).fIndices, std::vector<uint32_t>{1});
    EXPECT_EQ(d->GetMaterials(), std::vector<crGMaterial*>{mat});
    EXPECT_EQ(d->GetSourceSpan(1)->fLocalToWorld.GetTranslate(), crVector3(5, 0, 0));

    // The counter moved on only for the drawable that was made.
    voDrawableSpans* next =
        voDrawableGenerator::GenerateSphericalDrawable(crPoint3(), 10.f, nullptr, crMatrix44());
    const int n = std::stoi(std::string(name.c_str()).substr(12));
    EXPECT_EQ(next->GetKey()->GetName(), ST::format("GenDrawable_{}", n + 1));
}

// A strip of triangles along x: vertex i at (i / 2, i % 2, 0).
struct Strip {
    std::vector<crPoint3> fPos;
    std::vector<uint16_t> fIdx;
};

Strip MakeStrip(uint32_t verts, uint32_t tris, bool separate) {
    Strip s;
    for (uint32_t i = 0; i < verts; ++i)
        s.fPos.emplace_back(static_cast<float>(i / 2), static_cast<float>(i % 2), 0.f);
    for (uint32_t t = 0; t < tris; ++t) {
        const uint32_t first = separate ? 3 * t : t;
        for (uint32_t k = 0; k < 3; ++k)
            s.fIdx.push_back(static_cast<uint16_t>(first + k));
    }
    return s;
}

TEST_F(DrawableGeneratorTest, LargeSpansAreDicedIntoPiecesThatFitABuffer) {
    struct Case {
        const char* fWhat;
        uint32_t fVerts;
        uint32_t fTris;
        bool fSeparate;
        bool fDiced;
    };
    const Case cases[] = {
        {"small: whole", 3000, 2998, false, false},
        {"11000 triangles on 11002 vertices: more than 32000 indices", 11002, 11000, false, true},
        // Within the face limit, but no buffer holds 40000 vertices: the
        // dicer halves it as well.
        {"40000 vertices, 30000 indices", 40000, 10000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        const Strip strip = MakeStrip(c.fVerts, c.fTris, c.fSeparate);
        std::vector<uint32_t> entries;
        voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
            c.fVerts, strip.fPos.data(), nullptr, nullptr, 0, nullptr, false, nullptr,
            static_cast<uint32_t>(strip.fIdx.size()), strip.fIdx.data(), nullptr, crMatrix44(),
            false, &entries);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(entries.size(), 1u);
        const auto& spans = d->GetDISpans(entries[0]).fIndices;
        EXPECT_EQ(spans.size() > 1, c.fDiced);
        uint32_t tris = 0;
        for (uint32_t i = 0; i < d->GetNumSourceSpans(); ++i) {
            const voGeometrySpan* s = d->GetSourceSpan(i);
            EXPECT_LE(s->fNumIndices, 31998u);
            EXPECT_LT(s->fNumVerts, 32000u);
            tris += s->fNumIndices / 3;
        }
        EXPECT_EQ(tris, c.fTris) << "every triangle reaches the drawable";
    }
}

TEST_F(DrawableGeneratorTest, APieceTooLargeForABufferIsDroppedWithoutLeaking) {
    // 33000 vertices on one point: no axis separates them, the dicer leaves
    // the span whole and the drawable refuses it. The generator frees it.
    const std::vector<crPoint3> pos(33000, crPoint3(1, 1, 1));
    const uint16_t idx[3] = {0, 1, 2};
    std::vector<uint32_t> entries;
    voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
        33000, pos.data(), nullptr, nullptr, 0, nullptr, false, nullptr, 3, idx, nullptr,
        crMatrix44(), false, &entries);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNumSpans(), 0u);
    EXPECT_EQ(d->GetNumSourceSpans(), 0u);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(DrawableGeneratorNoManagerTest, WithoutAResourceManagerNothingIsMade) {
    // A made drawable is owned by its key; with no manager to key it none
    // is made.
    EXPECT_EQ(
        voDrawableGenerator::GenerateSphericalDrawable(crPoint3(), 10.f, nullptr, crMatrix44()),
        nullptr);
}

} // namespace
