#include "CoreLib/crFastMath.h"
#include "CoreLib/voRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(crFastMathTest, SeedTableEntries) {
    const uint8_t first[8] = {105, 105, 104, 103, 103, 102, 101, 101};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(crFastMath::statSeedTable[i], first[i]) << i;
    EXPECT_EQ(crFastMath::statSeedTable[255], 0);
    EXPECT_EQ(crFastMath::statSeedTable[256], 255);
    EXPECT_EQ(crFastMath::statSeedTable[511], 106);
}

TEST(crFastMathTest, InvSqrtAccuracy) {
    // Sweep many binades, both exponent parities and every table bucket.
    float worst = 0.f;
    for (float x = 1e-6f; x < 1e7f; x *= 1.0007f) {
        float exact = float(1.0 / std::sqrt(double(x)));
        float rel = std::fabs(crFastMath::InvSqrtAppr(x) - exact) / exact;
        worst = std::max(worst, rel);
        EXPECT_NEAR(crFastMath::InvSqrt(x), exact, exact * 1e-5f);
    }
    EXPECT_LT(worst, 0.0035f);
    EXPECT_GT(worst, 0.f);
    // Each entry is the value at the end of its interval, so exact powers of
    // four come out slightly low.
    EXPECT_NEAR(crFastMath::InvSqrtAppr(4.f), 0.5f, 0.5f * 0.0035f);
    EXPECT_LE(crFastMath::InvSqrtAppr(4.f), 0.5f);

    crVector3 v(3, 0, 4);
    crFastMath::NormalizeAppr(v);
    EXPECT_NEAR(v.Magnitude(), 1.f, 0.0035f);
    crVector3 zero;
    crFastMath::NormalizeAppr(zero);
    EXPECT_EQ(zero, crVector3(0, 0, 0));
}

// The table forms are exact at multiples of pi/4, within the chord error
// between them, and clamp at the ends of the table instead of reading past.
TEST(crFastMathTest, TableSineCosine) {
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        float angle;
        float cosine;
        float sine;
    };
    const Case cases[] = {
        {0.f, 1.f, 0.f},
        {pi / 2, 0.f, 1.f},
        {pi, -1.f, 0.f},
        {1.5f * pi, 0.f, -1.f},
        {2.f * pi, 1.f, 0.f}, // at the end of the table
        {100.f, 1.f, 0.f},    // beyond: clamped to 2 pi
        {-1.f, 1.f, 0.f},     // below: clamped to 0
        {std::numeric_limits<float>::quiet_NaN(), 1.f, 0.f},
    };
    for (const Case& c : cases) {
        float s, co;
        crFastMath::SinCosInRangeAppr(c.angle, s, co);
        EXPECT_NEAR(co, c.cosine, 1e-5f) << c.angle;
        EXPECT_NEAR(s, c.sine, 1e-5f) << c.angle;
        EXPECT_NEAR(crFastMath::CosInRange(c.angle), c.cosine, 1e-5f) << c.angle;
    }

    for (float a = -20.f; a < 20.f; a += 0.01f) {
        float s, c;
        crFastMath::SinCosAppr(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 0.08f) << a;
        EXPECT_NEAR(c, std::cos(a), 0.08f) << a;
        crFastMath::SinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 0.005f) << a;
        EXPECT_NEAR(c, std::cos(a), 0.025f) << a;
    }
    // A tiny negative angle reduces to just below 2 pi, which rounds to the
    // end of the table.
    float s, c;
    crFastMath::SinCosAppr(-1e-9f, s, c);
    EXPECT_NEAR(c, 1.f, 1e-5f);
}

TEST(voRandomTest, SequenceAndRanges) {
    voRandom r;
    EXPECT_EQ(r.GetSeed(), 1u);
    EXPECT_FLOAT_EQ(r.RandZeroToOne(), 0.23645544f);
    EXPECT_EQ(r.GetSeed(), 1015568748u);
    EXPECT_FLOAT_EQ(r.RandZeroToOne(), 0.36927056f);
    EXPECT_FLOAT_EQ(r.RandZeroToOne(), 0.50424194f);

    voRandom m;
    EXPECT_FLOAT_EQ(m.RandMinusOneToOne(), -0.52708912f);

    voRandom sweep;
    sweep.SetSeed(0xDEADBEEF);
    for (int i = 0; i < 10000; i++) {
        float a = sweep.RandZeroToOne();
        ASSERT_GE(a, 0.f);
        ASSERT_LT(a, 1.f);
        float b = sweep.RandMinusOneToOne();
        ASSERT_GE(b, -1.f);
        ASSERT_LT(b, 1.f);
    }
}
