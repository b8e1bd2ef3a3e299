// Colours: crColorRGBA, four floats nominally 0..1 (materials, lights, fog,
// timed blends), and crColor32, the packed form whose four bytes lie in
// memory as blue, green, red, alpha so that the whole colour read as a
// little-endian 32-bit word is 0xAARRGGBB. Plain value types.
#pragma once

#include <cstdint>

class crStream;

struct crColorRGBA {
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;

    constexpr crColorRGBA() = default;
    constexpr crColorRGBA(float red, float green, float blue, float alpha = 1.f)
        : r(red), g(green), b(blue), a(alpha) {}

    crColorRGBA& Set(float red, float green, float blue, float alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
        return *this;
    }
    // Unpacks 0xAARRGGBB, each byte scaled by 1/255.
    crColorRGBA& FromARGB32(uint32_t argb);

    // Component-wise arithmetic for blends.
    crColorRGBA operator+(const crColorRGBA& c) const {
        return crColorRGBA(r + c.r, g + c.g, b + c.b, a + c.a);
    }
    crColorRGBA operator-(const crColorRGBA& c) const {
        return crColorRGBA(r - c.r, g - c.g, b - c.b, a - c.a);
    }
    crColorRGBA operator*(float s) const { return crColorRGBA(r * s, g * s, b * s, a * s); }

    // Exact comparison of all four components.
    bool operator==(const crColorRGBA& c) const {
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
    bool operator!=(const crColorRGBA& c) const { return !(*this == c); }

    // Stream record: r, g, b, a as little-endian 32-bit floats.
    void Read(crStream* stream);
    void Write(crStream* stream) const;
};

struct crColor32 {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    constexpr crColor32() = default;
    constexpr explicit crColor32(uint32_t argb)
        : b(uint8_t(argb)), g(uint8_t(argb >> 8)), r(uint8_t(argb >> 16)), a(uint8_t(argb >> 24)) {}

    constexpr uint32_t ToARGB32() const {
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
};

static_assert(sizeof(crColor32) == 4, "crColor32 is one 32-bit word");
