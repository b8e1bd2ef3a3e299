// crDXTSoftwareCodec: DXT1 and DXT5 (BC1 and BC3) block compression done on
// the processor.
//
// Compresses 32-bit mipmaps level by level into 4x4 blocks (levels too small
// for whole blocks stay plain 32-bit rows), decompresses block-compressed
// mipmaps into 32-bit, 16-bit or intensity images, and tints compressed
// blocks for the level-colouring aid. It has no state; the process uses its
// one instance, which the codec manager lists for block compression.
// Decompression checks that the blocks it reads lie inside the levels of the
// image it was given and declines (null) otherwise.
#pragma once

#include "voGImage/crCodec.h"

#include <cstdint>

class crDXTSoftwareCodec : public crCodec {
public:
    // Colour-block modes.
    enum {
        kFourColorEncoding = 0,
        kThreeColorEncoding = 1,
    };

    static crDXTSoftwareCodec& Instance();

    // A block-compressed copy (DXT5 when the source has an alpha channel,
    // DXT1 otherwise) of a 32-bit uncompressed mipmap; null when its width
    // or height is not a multiple of 4.
    [[nodiscard]] voMipmap* CreateCompressedMipmap(voMipmap* uncompressed) override;
    // An uncompressed copy; the output format follows the image's flags and
    // the depth and order flags given.
    [[nodiscard]] voMipmap* CreateUncompressedMipmap(voMipmap* compressed, uint8_t flags) override;
    // Tints the blocks of the current level, keeping each block's mode.
    bool ColorizeCompMipmap(voMipmap* mipmap, const uint8_t* colorMask) override;

    // One level: the blocks of a w x h level of 32-bit pixels (rows srcRowBytes
    // apart) into dest, in DXT1 or DXT5 layout.
    static void CompressMipmapLevel(const uint8_t* src, uint32_t srcRowBytes, uint32_t width,
                                    uint32_t height, uint8_t* dest, bool dxt5);

private:
    crDXTSoftwareCodec() = default;

    // Decoders of one block-compressed level into rows outRowBytes apart;
    // each reads (w / 4) x (h / 4) blocks from src.
    static void IUncompressMipmapDXT5To32(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out,
                                          uint32_t outRowBytes);
    static void IUncompressMipmapDXT1To32(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out,
                                          uint32_t outRowBytes);
    static void IUncompressMipmapDXT5To16(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out,
                                          uint32_t outRowBytes);
    static void IUncompressMipmapDXT5To16Weird(const uint8_t* src, uint32_t w, uint32_t h,
                                               uint8_t* out, uint32_t outRowBytes);
    static void IUncompressMipmapDXT1To16(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* out,
                                          uint32_t outRowBytes);
    static void IUncompressMipmapDXT1To16Weird(const uint8_t* src, uint32_t w, uint32_t h,
                                               uint8_t* out, uint32_t outRowBytes);
    static void IUncompressMipmapDXT1ToInten(const uint8_t* src, uint32_t w, uint32_t h,
                                             uint8_t* out, uint32_t outRowBytes);
    static void IUncompressMipmapDXT5ToAInten(const uint8_t* src, uint32_t w, uint32_t h,
                                              uint8_t* out, uint32_t outRowBytes);
};
