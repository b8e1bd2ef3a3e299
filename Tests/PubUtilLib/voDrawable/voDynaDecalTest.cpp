// Decal kinds: the fade in, hold and fade out of Age and where each kind
// writes it (grey colour, diffuse alpha, second coordinate channel), the
// splot that writes its steady state once, and the shrinking coordinates of
// ripples and wakes.
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voAuxSpan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A decal of n vertices at the start of a span's reserved range, each with
// base opacity 1 and original coordinates given per vertex.
struct Fixture {
    explicit Fixture(voDynaDecal& d, std::vector<crPoint3> orig, uint32_t auxFlags = 0)
        : fVerts(orig.size()) {
        fAux.fOrigUVW = std::move(orig);
        fAux.fFlags = auxFlags;
        fAux.fVBufferLimit = static_cast<uint32_t>(fVerts.size());
        d.fAuxSpan = &fAux;
        d.fVtxBase = fVerts.data();
        d.fNumVerts = static_cast<uint16_t>(fVerts.size());
        d.fInitAtten = 1.f;
        d.fFlags = voDynaDecal::kFresh;
        for (voDecalVtxFormat& v : fVerts)
            v = voDecalVtxFormat{};
    }
    voAuxSpan fAux;
    std::vector<voDecalVtxFormat> fVerts;
};

constexpr float kRamp = 1.f, kDecay = 4.f, kLife = 5.f;

TEST(DecalKinds, FadeInHoldAndFadeOut) {
    struct Case {
        double fAge;
        bool fDead;
        float fAtten;
    };
    const Case cases[] = {{0.0, false, 0.f},  {0.5, false, 0.5f}, {2.0, false, 1.f},
                          {4.5, false, 0.5f}, {5.0, true, 0.f},   {7.0, true, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fAge);
        voDynaSplot d;
        Fixture f(d, {{0.f, 0.f, 1.f}, {0.f, 0.f, 0.5f}});
        d.fBirth = 100.0;
        EXPECT_EQ(d.Age(100.0 + c.fAge, kRamp, kDecay, kLife), c.fDead);
        if (!c.fDead) {
            // Neither grey nor lit: the second channel's x, times the base
            // opacity.
            EXPECT_FLOAT_EQ(f.fVerts[0].fUVW[1].fX, c.fAtten);
            EXPECT_FLOAT_EQ(f.fVerts[1].fUVW[1].fX, 0.5f * c.fAtten);
        }
    }
    // A decal without vertices is dead at once.
    voDynaSplot empty;
    EXPECT_TRUE(empty.Age(0.0, kRamp, kDecay, kLife));
}

TEST(DecalKinds, WhereTheAttenuationGoes) {
    // Grey colour with full alpha for kAttenColor decals.
    voDynaSplot grey;
    Fixture g(grey, {{0.f, 0.f, 1.f}});
    grey.fFlags |= voDynaDecal::kAttenColor;
    grey.Age(0.5, kRamp, kDecay, kLife);
    EXPECT_EQ(g.fVerts[0].fDiffuse, 0xFF7F7F7Fu); // 0.5 x 255.99 = 127

    // The diffuse alpha alone on a run-time lit span.
    voDynaSplot lit;
    Fixture l(lit, {{0.f, 0.f, 1.f}}, voAuxSpan::kRTLit);
    l.fVerts[0].fDiffuse = 0x00123456;
    lit.Age(0.5, kRamp, kDecay, kLife);
    EXPECT_EQ(l.fVerts[0].fDiffuse, 0x7F123456u);
    EXPECT_EQ(l.fVerts[0].fUVW[1].fX, 0.f);

    // An intensity from a page outside [0, 1] is held to the ends.
    for (const auto& [atten, colour] :
         {std::pair{3.f, 0xFFFFFFFFu}, std::pair{-2.f, 0xFF000000u}}) {
        voDynaSplot odd;
        Fixture o(odd, {{0.f, 0.f, 1.f}});
        odd.fFlags |= voDynaDecal::kAttenColor;
        odd.fInitAtten = atten;
        odd.Age(2.0, kRamp, kDecay, kLife);
        EXPECT_EQ(o.fVerts[0].fDiffuse, colour);
    }
}

TEST(DecalKinds, ASplotWritesItsSteadyStateOnce) {
    voDynaSplot d;
    Fixture f(d, {{0.f, 0.f, 1.f}});
    d.fBirth = 0.0;
    EXPECT_FALSE(d.Age(2.0, kRamp, kDecay, kLife));
    EXPECT_FLOAT_EQ(f.fVerts[0].fUVW[1].fX, 1.f);
    EXPECT_EQ(d.fFlags & voDynaDecal::kFresh, 0u);
    // Later steady calls leave the vertices alone.
    f.fVerts[0].fUVW[1].fX = 42.f;
    EXPECT_FALSE(d.Age(3.0, kRamp, kDecay, kLife));
    EXPECT_EQ(f.fVerts[0].fUVW[1].fX, 42.f);
    // The decay writes on every call again.
    EXPECT_FALSE(d.Age(4.5, kRamp, kDecay, kLife));
    EXPECT_FLOAT_EQ(f.fVerts[0].fUVW[1].fX, 0.5f);
    EXPECT_NE(d.fFlags & voDynaDecal::kFresh, 0u);
}

TEST(DecalKinds, RipplesAndWakesShrinkTheirCoordinates) {
    voDynaRipple r;
    Fixture rf(r, {{1.f, 1.f, 1.f}, {0.5f, 0.f, 1.f}});
    r.fC1U = 2.f;
    r.fC2U = 1.f;
    r.fC1V = 2.f;
    r.fC2V = 1.f;
    // Scale 2 at birth, 1 at age 1: u 1.0 becomes 1.5, then 1.0.
    EXPECT_FALSE(r.Age(0.0, kRamp, kDecay, kLife));
    EXPECT_FLOAT_EQ(rf.fVerts[0].fUVW[0].fX, 1.5f);
    EXPECT_FLOAT_EQ(rf.fVerts[0].fUVW[0].fY, 1.5f);
    EXPECT_FLOAT_EQ(rf.fVerts[1].fUVW[0].fX, 0.5f);
    EXPECT_FALSE(r.Age(1.0, kRamp, kDecay, kLife));
    EXPECT_FLOAT_EQ(rf.fVerts[0].fUVW[0].fX, 1.0f);
    EXPECT_EQ(r.fFlags & voDynaDecal::kFresh, 0u);

    // A wake scales v from its near edge: v 0 stays 0, v 1 follows sv.
    voDynaWake w;
    Fixture wf(w, {{0.5f, 0.f, 1.f}, {0.5f, 1.f, 1.f}});
    w.fC1V = 2.f;
    w.fC2V = 1.f;
    for (double t : {0.0, 1.0, 3.0}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(w.Age(t, kRamp, kDecay, kLife));
        EXPECT_FLOAT_EQ(wf.fVerts[0].fUVW[0].fY, 0.f);
        EXPECT_FLOAT_EQ(wf.fVerts[1].fUVW[0].fY, 2.f / (1.f + float(t)));
    }

    // The vertex-shader ripple only ages; it writes nothing.
    voDynaRippleVS vs;
    Fixture vf(vs, {{1.f, 1.f, 1.f}});
    vs.fC1U = 2.f;
    EXPECT_FALSE(vs.Age(0.5, kRamp, kDecay, kLife));
    EXPECT_EQ(vf.fVerts[0].fUVW[0].fX, 0.f);
    EXPECT_EQ(vs.fFlags & voDynaDecal::kFresh, 0u);
    EXPECT_TRUE(vs.Age(5.0, kRamp, kDecay, kLife));
}

} // namespace
