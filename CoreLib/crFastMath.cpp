/*
 * Approximates reciprocal square roots, sines and cosines from two constant tables and short
 * polynomials. InvSqrt sharpens the table seed of InvSqrtAppr, while NormalizeAppr uses that seed
 * as it comes. Sine and cosine have two routes: ITablePos turns an angle into a segment and a
 * fraction for linear interpolation, and SinCos folds the angle and evaluates a series without a
 * table. The interpolated values are the coarser ones, off by up to about 0.07 against 0.02 for
 * the series.
 */
#include "CoreLib/crFastMath.h"

#include <bit>
#include <cmath>
#include <numbers>

// Built by the rule: for an even biased exponent round(256 (sqrt(2/m) - 1)),
// for an odd one round(256 (2/sqrt(m) - 1)), capped at 255, with m = 1 +
// (k + 1)/256 the end of the mantissa interval of index k.
// clang-format off
const uint8_t crFastMath::statSeedTable[512] = {
    105, 105, 104, 103, 103, 102, 101, 101, 100,  99,  99,  98,  97,  97,  96,  95,
     95,  94,  93,  93,  92,  91,  91,  90,  90,  89,  88,  88,  87,  87,  86,  85,
     85,  84,  84,  83,  82,  82,  81,  81,  80,  80,  79,  78,  78,  77,  77,  76,
     76,  75,  75,  74,  74,  73,  72,  72,  71,  71,  70,  70,  69,  69,  68,  68,
     67,  67,  66,  66,  65,  65,  64,  64,  63,  63,  62,  62,  61,  61,  60,  60,
     60,  59,  59,  58,  58,  57,  57,  56,  56,  55,  55,  55,  54,  54,  53,  53,
     52,  52,  51,  51,  51,  50,  50,  49,  49,  48,  48,  48,  47,  47,  46,  46,
     46,  45,  45,  44,  44,  44,  43,  43,  42,  42,  42,  41,  41,  40,  40,  40,
     39,  39,  38,  38,  38,  37,  37,  37,  36,  36,  35,  35,  35,  34,  34,  34,
     33,  33,  33,  32,  32,  31,  31,  31,  30,  30,  30,  29,  29,  29,  28,  28,
     28,  27,  27,  27,  26,  26,  26,  25,  25,  25,  24,  24,  24,  23,  23,  23,
     22,  22,  22,  21,  21,  21,  20,  20,  20,  20,  19,  19,  19,  18,  18,  18,
     17,  17,  17,  16,  16,  16,  16,  15,  15,  15,  14,  14,  14,  13,  13,  13,
     13,  12,  12,  12,  11,  11,  11,  11,  10,  10,  10,  10,   9,   9,   9,   8,
      8,   8,   8,   7,   7,   7,   6,   6,   6,   6,   5,   5,   5,   5,   4,   4,
      4,   4,   3,   3,   3,   3,   2,   2,   2,   2,   1,   1,   1,   1,   0,   0,
    255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245, 244, 243, 243, 242, 241,
    240, 239, 238, 237, 236, 235, 234, 234, 233, 232, 231, 230, 229, 228, 228, 227,
    226, 225, 224, 223, 223, 222, 221, 220, 219, 219, 218, 217, 216, 215, 215, 214,
    213, 212, 212, 211, 210, 209, 209, 208, 207, 206, 206, 205, 204, 203, 203, 202,
    201, 201, 200, 199, 198, 198, 197, 196, 196, 195, 194, 194, 193, 192, 192, 191,
    190, 190, 189, 188, 188, 187, 186, 186, 185, 184, 184, 183, 183, 182, 181, 181,
    180, 179, 179, 178, 178, 177, 176, 176, 175, 175, 174, 173, 173, 172, 172, 171,
    170, 170, 169, 169, 168, 168, 167, 166, 166, 165, 165, 164, 164, 163, 163, 162,
    162, 161, 160, 160, 159, 159, 158, 158, 157, 157, 156, 156, 155, 155, 154, 154,
    153, 153, 152, 152, 151, 151, 150, 150, 149, 149, 148, 148, 147, 147, 146, 146,
    145, 145, 144, 144, 143, 143, 142, 142, 141, 141, 140, 140, 140, 139, 139, 138,
    138, 137, 137, 136, 136, 135, 135, 135, 134, 134, 133, 133, 132, 132, 131, 131,
    131, 130, 130, 129, 129, 128, 128, 128, 127, 127, 126, 126, 126, 125, 125, 124,
    124, 123, 123, 123, 122, 122, 121, 121, 121, 120, 120, 119, 119, 119, 118, 118,
    118, 117, 117, 116, 116, 116, 115, 115, 114, 114, 114, 113, 113, 113, 112, 112,
    111, 111, 111, 110, 110, 110, 109, 109, 109, 108, 108, 107, 107, 107, 106, 106,
};
// clang-format on

const float crFastMath::fCosSinTable[9][2] = {
    {1.f, 0.f},  {0.70710677f, 0.70710677f},   {0.f, 1.f},  {-0.70710677f, 0.70710677f},
    {-1.f, 0.f}, {-0.70710677f, -0.70710677f}, {0.f, -1.f}, {0.70710677f, -0.70710677f},
    {1.f, 0.f},
};

float crFastMath::InvSqrt(float x) {
    float y = InvSqrtAppr(x);
    // Each Newton step turns a relative error e into about -1.5 e^2. For x = 4 the seed is
    // 0.49902, the first step gives 0.499997 and the second reaches 0.5 to about float precision,
    // so a third would gain nothing.
    y = y * (3.f - x * y * y) * 0.5f;
    y = y * (3.f - x * y * y) * 0.5f;
    return y;
}

void crFastMath::NormalizeAppr(crVector3& v) {
    float len2 = v.MagnitudeSquared();
    // Components so small that their squares underflow to 0 also leave here, so such a vector
    // keeps its tiny length.
    if (len2 == 0.f)
        return;
    v *= InvSqrtAppr(len2);
}

namespace {

// The table position of an angle in [0, 2pi]: segment k in 0..7 and the
// fraction f within it. Angles outside the range (and NaN) clamp to its
// ends, so the table is never read outside its nine entries.
void ITablePos(float radians, int& k, float& f) {
    float t = radians * float(4.0 / std::numbers::pi);
    // Written as a negated test because NaN fails any comparison: it lands on 0 here instead of
    // reaching the int conversion, which is undefined for NaN.
    if (!(t > 0.f))
        t = 0.f;
    else if (t > 8.f)
        t = 8.f;
    k = int(t);
    // An angle at the upper end gives t = 8. Holding k at 7 makes f = 1, which yields entry 8
    // exactly and keeps the callers' read of k + 1 inside the table.
    if (k > 7)
        k = 7;
    f = t - float(k);
}

} // namespace

float crFastMath::CosInRange(float radians) {
    int k;
    float f;
    ITablePos(radians, k, f);
    // For 1 radian t is 1.273, so k = 1 and f = 0.273, giving 0.7071 - 0.273 * 0.7071 = 0.514 (the
    // true cosine is 0.540).
    return fCosSinTable[k][0] + f * (fCosSinTable[k + 1][0] - fCosSinTable[k][0]);
}

void crFastMath::SinCosInRangeAppr(float radians, float& sine, float& cosine) {
    int k;
    float f;
    ITablePos(radians, k, f);
    // Both values lie on the chord between two table points, so the pair is shorter than unit
    // length inside a segment: at pi/8 it is (0.854, 0.354), of length 0.924.
    cosine = fCosSinTable[k][0] + f * (fCosSinTable[k + 1][0] - fCosSinTable[k][0]);
    sine = fCosSinTable[k][1] + f * (fCosSinTable[k + 1][1] - fCosSinTable[k][1]);
}

void crFastMath::SinCosAppr(float radians, float& sine, float& cosine) {
    const float kTwoPi = float(2.0 * std::numbers::pi);
    // fmod keeps the sign of its first argument, so a negative angle leaves a remainder in (-2pi,
    // 0] that still needs one turn added.
    float a = std::fmod(radians, kTwoPi);
    if (a < 0.f)
        a += kTwoPi;
    SinCosInRangeAppr(a, sine, cosine);
}

void crFastMath::SinCos(float radians, float& sine, float& cosine) {
    const float kPi = float(std::numbers::pi);
    const float kTwoPi = float(2.0 * std::numbers::pi);
    float x = std::fmod(radians, kTwoPi);
    if (x < 0.f)
        x += kTwoPi;
    float sign = 1.f;
    // The series is accurate only near 0, so the last quarter turn moves down by 2pi, which
    // changes neither function, and the middle half moves down by pi, which negates both. An angle
    // of 2.5 becomes -0.642 with sign -1, giving sine 0.598 and cosine -0.801.
    if (x >= 1.5f * kPi) {
        x -= kTwoPi;
    } else if (x >= 0.5f * kPi) {
        x -= kPi;
        sign = -1.f;
    }
    float x2 = x * x;
    // The error grows towards the ends of the folded range: at -pi/2 the unsigned series gives
    // sine -1.0045 and cosine 0.020, so a result can slightly exceed 1 in size.
    sine = sign * (x - x * x2 / 6.f + x * x2 * x2 / 120.f);
    cosine = sign * (1.f - x2 / 2.f + x2 * x2 / 24.f);
}
