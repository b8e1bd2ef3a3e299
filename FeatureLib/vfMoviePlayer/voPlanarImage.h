// voPlanarImage: conversion of planar decoder pictures into the packed 32-bit
// pixels that textures hold. Integer-only, one pass per pixel, written
// straight into the destination so a movie frame costs no extra copy.
#pragma once

#include <cstdint>

namespace voPlanarImage {

// Clamps a converted channel to a byte.
inline uint8_t Clip(int32_t value) {
    return value < 0 ? 0 : value > 255 ? 255 : uint8_t(value);
}

// Writes w x h pixels of a 4:2:0 picture (planes Y, U, V with their row
// strides) as bytes blue, green, red, 255 into dest, whose rows are packed
// (w x 4 bytes).
void Yuv420ToRgba(uint32_t w, uint32_t h, const int32_t* strides, uint8_t* const* planes,
                  uint8_t* dest);

} // namespace voPlanarImage
