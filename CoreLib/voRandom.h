// voRandom: the engine's small random-number generator.
//
// A 32-bit linear congruential generator whose sequence is part of the
// engine's behaviour: particle emitters, random sounds and animation jitter
// made with the same seed repeat exactly, run after run. Each draw first
// advances the seed (seed * 1664525 + 1013904223, modulo 2^32) and then
// builds a float from its top 23 bits. Owned by its user; not thread-safe.
#pragma once

#include <bit>
#include <cstdint>

class voRandom {
public:
    voRandom() = default;
    explicit voRandom(uint32_t seed) : fSeed(seed) {}

    void SetSeed(uint32_t seed) { fSeed = seed; }
    uint32_t GetSeed() const { return fSeed; }

    // A value in [0, 1): 1.x with the seed's top 23 bits as mantissa, minus 1.
    float RandZeroToOne() {
        IAdvance();
        return std::bit_cast<float>((fSeed >> 9) | 0x3F800000u) - 1.f;
    }
    // A value in [-1, 1): 2.x with the same mantissa, minus 3.
    float RandMinusOneToOne() {
        IAdvance();
        return std::bit_cast<float>((fSeed >> 9) | 0x40000000u) - 3.f;
    }

private:
    void IAdvance() { fSeed = fSeed * 1664525u + 1013904223u; }

    uint32_t fSeed = 1;
};
