// crCodec: a converter between block-compressed and plain mipmaps.
//
// Codecs are stateless services reached through crCodecManager, which lists
// them per compression format; nothing owns them but themselves (each is a
// process-wide instance). Every mipmap they return is new and belongs to the
// caller (one reference).
#pragma once

#include <cstdint>

class voMipmap;

class crCodec {
public:
    // Flags of CreateUncompressedMipmap: output depth and component order.
    enum : uint8_t {
        kBitDepthMask = 0x3,
        kDontCareDepth = 0x0,
        k16BitDepth = 0x1,
        k32BitDepth = 0x2,
        kCompOrderMask = 0x4,
        kNormalCompOrder = 0x0,
        kWeirdCompOrder = 0x4,
    };

    crCodec() = default;
    crCodec(const crCodec&) = delete;
    crCodec& operator=(const crCodec&) = delete;
    virtual ~crCodec() = default;

    // A compressed copy of an uncompressed mipmap, or null when this codec
    // cannot make one.
    [[nodiscard]] virtual voMipmap* CreateCompressedMipmap(voMipmap* uncompressed) = 0;
    // An uncompressed copy of a compressed mipmap, or null.
    [[nodiscard]] virtual voMipmap* CreateUncompressedMipmap(voMipmap* compressed,
                                                             uint8_t flags) = 0;
    // Tints the compressed blocks of the mipmap's current level; colorMask
    // holds the red, green and blue selectors (0 off, 1 half, 2 full).
    virtual bool ColorizeCompMipmap(voMipmap* mipmap, const uint8_t* colorMask) = 0;
};
