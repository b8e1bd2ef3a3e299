// crFastMath: cheap approximations for the per-vertex and per-light loops
// (attenuation, normals, distance falloffs, wave and ripple phases) where a
// fraction of a percent of error buys a much shorter loop.
//
// Stateless; the two tables are constant and shared by every thread.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <bit>
#include <cstdint>

class crFastMath {
public:
    // Inverse square roots of positive x. InvSqrtAppr builds the result from
    // the bits of x and a seed table (relative error within about 0.33%);
    // InvSqrt refines that seed with two Newton steps.
    static float InvSqrtAppr(float x) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const uint32_t exponent = (bits >> 23) & 0xFF;
        const uint32_t index = (bits >> 15) & 0x1FF;
        const uint32_t resultExp = (380u - exponent) >> 1;
        const uint32_t result = (resultExp & 0xFF) << 23 | uint32_t(statSeedTable[index]) << 15;
        return std::bit_cast<float>(result);
    }
    static float InvSqrt(float x);
    // Scales v by InvSqrtAppr of its squared length; a zero vector stays zero.
    static void NormalizeAppr(crVector3& v);

    // Sine and cosine by linear interpolation in fCosSinTable. The InRange
    // forms take an angle in [0, 2pi) and clamp anything outside it to the
    // nearer end of the table; SinCosAppr first reduces any angle into
    // that range.
    static float CosInRange(float radians);
    static void SinCosInRangeAppr(float radians, float& sine, float& cosine);
    static void SinCosAppr(float radians, float& sine, float& cosine);
    // Sine and cosine by short Taylor series after folding the angle into
    // [-pi/2, pi/2).
    static void SinCos(float radians, float& sine, float& cosine);

    // For each index (lowest exponent bit, top 8 mantissa bits) the top 8
    // mantissa bits of 1/sqrt at the end of that mantissa interval.
    static const uint8_t statSeedTable[512];
    // (cosine, sine) of k pi/4 for k = 0..8.
    static const float fCosSinTable[9][2];
};
