// voVertexFormat: the vertex format byte that geometry spans and buffer
// groups share. The low nibble counts texture-coordinate channels, two bits
// give the number of skin weights, one says skin indices follow; a buffer
// group's record also marks its encoded form in the top bit. Both classes
// take these names as their own (voGeometrySpan::kSkinIndices,
// voGBufferGroup::kEncoded).
#pragma once

#include <cstdint>

struct voVertexFormat {
    enum Formats : uint8_t {
        kUVCountMask = 0x0F,
        kSkinNoWeights = 0x00,
        kSkin1Weight = 0x10,
        kSkin2Weights = 0x20,
        kSkin3Weights = 0x30,
        kSkinWeightMask = 0x30,
        kSkinIndices = 0x40,
        kEncoded = 0x80,
    };
};
