// Book image animation steps: the glow fading down and back up over its
// period, the constant glow of a period of 0 or less, and a check-box colour
// reaching its target in steps of 0.1 and a snap.
#include "vfGameGUIMgr/vfBookSFX.h"
#include "vfGameGUIMgr/vfBookSource.h"

#include <gtest/gtest.h>

namespace {

vfEsHTMLChunk Glow(float period) {
    vfEsHTMLChunk chunk(vfEsHTMLChunk::kImage);
    chunk.fFlags = vfEsHTMLChunk::kGlowing;
    chunk.fSFXTime = period;
    chunk.fMinOpacity = 0.2f;
    chunk.fMaxOpacity = 1.f;
    return chunk;
}

TEST(BookSFXTest, GlowFadesDownAndBackOverItsPeriod) {
    vfEsHTMLChunk chunk = Glow(2.f);
    const float expected[] = {1.f, 0.6f, 0.2f, 0.6f, 1.f, 0.6f};
    for (int d = 0; d < 6; ++d) {
        EXPECT_TRUE(vfBookGlowStep(chunk, float(d)));
        EXPECT_NEAR(chunk.fCurrOpacity, expected[d], 1e-5f) << d;
    }
    // A long time later the fade is still in step with the period.
    EXPECT_TRUE(vfBookGlowStep(chunk, 1001.f));
    EXPECT_NEAR(chunk.fCurrOpacity, 0.6f, 1e-4f);
}

TEST(BookSFXTest, GlowWithoutAPositivePeriodStaysBright) {
    for (float period : {0.f, -1.f}) {
        vfEsHTMLChunk chunk = Glow(period);
        for (float d : {0.f, 1.f, 2.f, 3.f}) {
            chunk.fCurrOpacity = 0.f;
            vfBookGlowStep(chunk, d);
            EXPECT_FLOAT_EQ(chunk.fCurrOpacity, 1.f) << period << " " << d;
        }
    }
    // A tiny period against a long time ends quickly and stays in range.
    vfEsHTMLChunk tiny = Glow(1e-30f);
    vfBookGlowStep(tiny, 1e6f);
    EXPECT_GE(tiny.fCurrOpacity, 0.2f - 1e-5f);
    EXPECT_LE(tiny.fCurrOpacity, 1.f + 1e-5f);
}

TEST(BookSFXTest, CheckColourStepsThenSnaps) {
    vfEsHTMLChunk chunk(vfEsHTMLChunk::kImage);
    chunk.fFlags = vfEsHTMLChunk::kActAsCB | vfEsHTMLChunk::kChecked;
    chunk.fOnColor = crColorRGBA(0.5f, 0.f, 1.f, 1.f);
    chunk.fCurrColor = crColorRGBA(0.25f, 0.25f, 1.f, 1.f);
    const float red[] = {0.35f, 0.45f, 0.5f};
    const float green[] = {0.15f, 0.05f, 0.f};
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(vfBookCheckColorStep(chunk)) << step;
        EXPECT_NEAR(chunk.fCurrColor.r, red[step], 1e-5f) << step;
        EXPECT_NEAR(chunk.fCurrColor.g, green[step], 1e-5f) << step;
    }
    EXPECT_EQ(chunk.fCurrColor.r, 0.5f);
    EXPECT_FALSE(vfBookCheckColorStep(chunk));

    // Unchecked, it heads for the off colour.
    chunk.fFlags &= ~vfEsHTMLChunk::kChecked;
    EXPECT_TRUE(vfBookCheckColorStep(chunk));
    EXPECT_NEAR(chunk.fCurrColor.r, 0.4f, 1e-5f);
}

} // namespace
