// Mipmap pixel operations: copies, compositing, resampling and colouring.
#include "ImageTestSupport.h"

#include "voGImage/crDXTSoftwareCodec.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

using Options = voMipmap::CompositeOptions;

// The bitmap and the returned handle share one device reference, so a test can watch its dirty
// flag. A new reference starts clean, which the checks for an unchanged image rely on.
crRef<crGDeviceRef> AttachDeviceRef(voBitmap* bitmap) {
    crRef<crGDeviceRef> ref(new crGDeviceRef, crStealRef);
    bitmap->SetDeviceRef(ref.Get());
    return ref;
}

// Source pixels that tell their position: 0xAA00XXYY.
uint32_t Tell(uint32_t x, uint32_t y) {
    // Tell(7, 3) is 0xAA000703. The red byte stays 0, which leaves room for a test to add a level
    // number there.
    return 0xAA000000u | x << 8 | y;
}

} // namespace

// ---- Copies ----

TEST(voMipmapOps, CopyFromAndCloneMakeIndependentCopies) {
    Image src = MakeImage(8, 4, 0, [](uint8_t level, uint32_t x, uint32_t y) {
        return uint32_t(level) << 24 | Tell(x, y);
    });
    src->SetModifiedTime(1, 2);

    Image dst = SolidImage(2, 2, 0);
    crRef<crGDeviceRef> ref = AttachDeviceRef(dst.Get());
    // Fills the level cache from the old 2x2 buffer, so that the checks after CopyFrom can show
    // that it was renewed.
    dst->SetCurrLevel(0);
    dst->CopyFrom(src.Get());
    EXPECT_TRUE(ref->IsDirty());
    EXPECT_EQ(dst->GetWidth(), 8u);
    EXPECT_EQ(dst->GetNumLevels(), src->GetNumLevels());
    EXPECT_EQ(dst->GetTotalSize(), src->GetTotalSize());
    EXPECT_NE(dst->GetImage(), src->GetImage());
    // Level 2 of an 8x4 image is 2x1, so this is its last pixel and proves that the smaller levels
    // were copied too.
    EXPECT_EQ(Pixel(dst.Get(), 1, 0, 2), Pixel(src.Get(), 1, 0, 2));
    // The level cache follows the new buffer instead of the freed one.
    EXPECT_EQ(dst->GetCurrLevelPtr(), dst->GetImage());
    EXPECT_EQ(dst->GetCurrWidth(), 8u);

    Image clone = Adopt(src->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetHeight(), 4u);
    EXPECT_EQ(Pixel(clone.Get(), 7, 3), Tell(7, 3));
    // A clone has no key, even if its source has one, so that two objects never answer to the same
    // name.
    EXPECT_EQ(clone->GetKey(), voKey());

    // An image without pixels copies as an empty one.
    Image empty(new voMipmap, crStealRef);
    dst->CopyFrom(empty.Get());
    EXPECT_EQ(dst->GetImage(), nullptr);
    EXPECT_EQ(dst->GetTotalSize(), 0u);
    Image emptyClone = Adopt(empty->Clone());
    EXPECT_EQ(emptyClone->GetTotalSize(), 0u);
}

// ---- Composite ----

TEST(voMipmapOps, CompositeModesPerPixel) {
    struct Case {
        const char* name;
        Options options;
        // The source is a single pixel, dst is the colour under it before the call, and expected
        // is the exact result, rounding included.
        uint32_t src, dst, expected;
    };
    // With h = t = 255, 255 * 255 / 256 rounds down to 254, so even full white over black gives
    // 0xFE. A tint of 0.5 makes t 127 and the result 126 (0x7E). A tint of 2 carries the sum past
    // 255, where it is clamped to 0xFF; the untinted channels still end at 0xFE. In the mask cases
    // alpha 255 at opacity 128 gives g = 128, and premultiplying turns 0x80 into 128 * 128 / 255 =
    // 64 (0x40).
    const Case cases[] = {
        // Blend: floor(dst * (256 - h) / 256) + floor(h * t / 256).
        {"white over black", Options(0), 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE},
        {"half opacity", Options(voMipmap::kBlendSrcAlpha, 128), 0xFFFFFFFF, 0xFF000000,
         0xFF7F7F7F},
        {"blend writes alpha", Options(voMipmap::kBlendWriteAlpha, 128), 0xFFFFFFFF, 0x10000000,
         0x807F7F7F},
        {"transparent source", Options(0), 0x00FFFFFF, 0xFF123456, 0xFF123456},
        {"red tint", Options(0, 255, 0.5f), 0xFFFFFFFF, 0xFF000000, 0xFF7EFEFE},
        {"red tint past 255 is clamped", Options(0, 255, 2.0f), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFEFE},
        // Mask: g = floor(srcAlpha * opacity / 255).
        {"mask, g of 0 leaves the pixel", Options(voMipmap::kMaskSrcAlpha, 128), 0x01FFFFFF,
         0xFF123456, 0xFF123456},
        {"mask", Options(voMipmap::kMaskSrcAlpha, 128), 0xFF204080, 0xFF123456, 0x80204080},
        {"mask, premultiplied",
         Options(voMipmap::kMaskSrcAlpha | voMipmap::kDestPremultiplied, 128), 0xFFFF8000,
         0xFF123456, 0x80804000},
        {"copy", Options(voMipmap::kCopySrcAlpha), 0x40FF8000, 0xFF123456, 0x40FF8000},
        {"copy, premultiplied", Options(voMipmap::kCopySrcAlpha | voMipmap::kDestPremultiplied),
         0x80FF8000, 0xFF123456, 0x80804000},
        {"force opaque", Options(voMipmap::kForceOpaque | voMipmap::kCopySrcAlpha), 0x10203040,
         0x00000000, 0xFF203040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image src = SolidImage(1, 1, c.src);
        // The target is larger than the source so that pixel (0, 0) can show that nothing outside
        // the drawn spot changes.
        Image dst = SolidImage(2, 2, c.dst);
        dst->Composite(src.Get(), 1, 1, &c.options);
        EXPECT_EQ(Pixel(dst.Get(), 1, 1), c.expected);
        EXPECT_EQ(Pixel(dst.Get(), 0, 0), c.dst);
    }
}

TEST(voMipmapOps, CompositeWalksTheLevelsBothImagesHave) {
    // 64x64 with 7 levels into 256x256 with 9 levels at (64, 64).
    Image src = MakeImage(
        64, 64, 0, [](uint8_t level, uint32_t, uint32_t) { return 0xFF000000u | (level + 1u); });
    // The last argument, 0, asks for the whole chain, so the target has two levels more than the
    // source.
    Image dst = SolidImage(256, 256, 0, 0);
    crRef<crGDeviceRef> ref = AttachDeviceRef(dst.Get());
    const Options copy(voMipmap::kCopySrcAlpha);
    // The position is given for level 0 and is halved along with the image for each smaller level.
    dst->Composite(src.Get(), 64, 64, &copy);
    EXPECT_TRUE(ref->IsDirty());

    for (uint8_t level = 0; level < 7; ++level) {
        SCOPED_TRACE(int(level));
        // At level 3 the block starts at 8 and is 8 wide: pixels 8 to 15 are filled, while 7 and
        // 16 must stay 0.
        const uint32_t at = 64u >> level, size = 64u >> level;
        EXPECT_EQ(Pixel(dst.Get(), at, at, level), 0xFF000000u | (level + 1u));
        EXPECT_EQ(Pixel(dst.Get(), at + size - 1, at + size - 1, level),
                  0xFF000000u | (level + 1u));
        EXPECT_EQ(Pixel(dst.Get(), at - 1, at, level), 0u);
        EXPECT_EQ(Pixel(dst.Get(), at + size, at, level), 0u);
    }
    // Level 6: one pixel at (1, 1); levels 7 and 8 untouched.
    EXPECT_EQ(Pixel(dst.Get(), 2, 2, 6), 0u);
    // The source ends at level 6 (1x1), so there is nothing to draw into the two smallest levels.
    EXPECT_EQ(Pixel(dst.Get(), 0, 0, 7), 0u);
    EXPECT_EQ(Pixel(dst.Get(), 0, 0, 8), 0u);
}

TEST(voMipmapOps, CompositeClipsTheSourceRectangleToTheSource) {
    struct Case {
        const char* name;
        Options options;
        // The size of the block that should arrive, and the source pixel that should land in its
        // top left corner. A size of 0 means that nothing is drawn.
        uint32_t copiedW, copiedH, fromX, fromY;
    };
    // A width or height of 0 sets no limit: the rectangle then runs to the source's edge.
    auto clip = [](uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t skip = 0) {
        Options o(voMipmap::kCopySrcAlpha);
        o.fSrcClipX = x;
        o.fSrcClipY = y;
        o.fSrcClipWidth = w;
        o.fSrcClipHeight = h;
        o.fSrcLevelsToSkip = skip;
        return o;
    };
    // The source is 4x4. Starting at x = 2 with width 3 leaves two columns, so 2x4 pixels are
    // copied. Starting at x = 4 leaves none. Skipping 3 levels of a source that has 3 leaves
    // nothing to draw.
    const Case cases[] = {
        {"whole source", clip(0, 0, 0, 0), 4, 4, 0, 0},
        {"inner rectangle", clip(1, 2, 2, 1), 2, 1, 1, 2},
        {"width past the right edge", clip(2, 0, 3, 0), 2, 4, 2, 0},
        {"height past the bottom edge", clip(0, 3, 0, 4), 4, 1, 0, 3},
        {"start past the right edge", clip(4, 0, 1, 1), 0, 0, 0, 0},
        {"start past the bottom edge", clip(0, 9, 0, 0), 0, 0, 0, 0},
        {"all levels skipped", clip(0, 0, 0, 0, 3), 0, 0, 0, 0},
    };
    Image src = MakeImage(4, 4, 3, [](uint8_t level, uint32_t x, uint32_t y) {
        return Tell(x, y) | uint32_t(level) << 16;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image dst = SolidImage(8, 8, 0x11111111);
        // Drawing at (1, 1) leaves a border on every side, where a copy that is too large or
        // misplaced would show.
        dst->Composite(src.Get(), 1, 1, &c.options);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && y >= 1 && x < 1 + c.copiedW && y < 1 + c.copiedH;
                // For the inner rectangle, target pixel (2, 1) comes from source (1 + 2 - 1, 2 + 1
                // - 1) = (2, 2), which is 0xAA000202.
                const uint32_t want = inside ? Tell(c.fromX + x - 1, c.fromY + y - 1) : 0x11111111u;
                ASSERT_EQ(Pixel(dst.Get(), x, y), want) << x << "," << y;
            }
        }
    }

    // Skipping a level starts from the source's second level.
    Image dst = SolidImage(8, 8, 0x11111111);
    const Options skip = clip(0, 0, 0, 0, 1);
    dst->Composite(src.Get(), 0, 0, &skip);
    // The second level is 2x2 and carries 1 in its red byte, so this pixel is 0xAA010101. Column 2
    // already lies outside it.
    EXPECT_EQ(Pixel(dst.Get(), 1, 1), Tell(1, 1) | 1u << 16);
    EXPECT_EQ(Pixel(dst.Get(), 2, 0), 0x11111111u);
}

TEST(voMipmapOps, CompositeChangesNothingItCannotDo) {
    Image src = SolidImage(2, 2, 0xFFFFFFFF);
    // A source that does not fit.
    Image dst = SolidImage(4, 4, 0xFF000000);
    crRef<crGDeviceRef> ref = AttachDeviceRef(dst.Get());
    // Two columns from x = 3 would need column 4 of a target that ends at 3. The whole call is
    // dropped, not clipped, so even column 3 keeps its colour and the device copy stays clean.
    dst->Composite(src.Get(), 3, 0);
    EXPECT_EQ(Pixel(dst.Get(), 3, 0), 0xFF000000u);
    EXPECT_FALSE(ref->IsDirty());

    // 16-bit and block-compressed images take no part.
    Image wide(new voMipmap(4, 4, voMipmap::kRGB16Config, 1), crStealRef);
    wide->Composite(src.Get(), 0, 0);
    // Relies on a new image starting with zeroed pixels; drawing the white source would have
    // changed this byte.
    EXPECT_EQ(wide->GetImage()[0], 0);
    // The temporary SolidImage lives until the end of the full expression, so the raw pointer from
    // Get stays valid throughout the call.
    Image dxt = Adopt(
        crDXTSoftwareCodec::Instance().CreateCompressedMipmap(SolidImage(4, 4, 0xFF000000).Get()));
    ASSERT_TRUE(dxt);
    const std::vector<uint8_t> before(dxt->GetImage(), dxt->GetImage() + dxt->GetTotalSize());
    dxt->Composite(src.Get(), 0, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), dxt->GetImage()));
    dst->Composite(dxt.Get(), 0, 0);
    EXPECT_EQ(Pixel(dst.Get(), 0, 0), 0xFF000000u);
}

// ---- Resampling ----

TEST(voMipmapOps, ScaleNicelyUsesTheTentAroundEachCentre) {
    // 2x2 to 4x4: centres 0, 0.5, 1 and 1.5 with radius 1.
    Image src(new voMipmap(2, 2, voMipmap::kARGB32Config, 1), crStealRef);
    // The 8 is the row length in bytes, two pixels of four bytes. All four channels hold the same
    // value, so one sum checks them all.
    SetPixel(src->GetImage(), 8, 0, 0, 0xC8C8C8C8); // 200
    SetPixel(src->GetImage(), 8, 1, 0, 0x00000000);
    SetPixel(src->GetImage(), 8, 0, 1, 0x64646464); // 100
    SetPixel(src->GetImage(), 8, 1, 1, 0x32323232); // 50

    // The last argument of ScaleNicely is the stride in pixels, not bytes. Rows are 5 apart while
    // 4 are written, and the filler value shows whether the fifth is touched.
    uint32_t out[4 * 5];
    std::fill(std::begin(out), std::end(out), 0xDEADBEEF);
    ASSERT_TRUE(src->ScaleNicely(out, 4, 4, 5));
    auto at = [&](int x, int y) { return out[y * 5 + x]; };
    EXPECT_EQ(at(0, 0), 0xC8C8C8C8u); // exactly on pixel (0, 0)
    // Centre 0.5 lies 0.5 from both pixels, so they weigh the same: (200 + 0) / 2 = 100 (0x64).
    // Down the first column (200 + 100) / 2 = 150 (0x96).
    EXPECT_EQ(at(1, 0), 0x64646464u); // half way between 200 and 0
    EXPECT_EQ(at(0, 1), 0x96969696u); // half way between 200 and 100
    EXPECT_EQ(at(2, 2), 0x32323232u); // exactly on pixel (1, 1)
    // Centre (1.5, 1.5): pixel (0, 0) lies outside the tent in both
    // directions and must not count.
    EXPECT_EQ(at(3, 3), 0x32323232u);
    EXPECT_EQ(at(4, 0), 0xDEADBEEFu); // the stride's spare column is left alone
}

TEST(voMipmapOps, ResizeNicelyMakesOneLevel) {
    Image m =
        MakeImage(128, 128, 0, [](uint8_t, uint32_t x, uint32_t) { return 0xFF000000u | x * 2; });
    ASSERT_TRUE(m->ResizeNicely(64, 32));
    EXPECT_EQ(m->GetWidth(), 64u);
    EXPECT_EQ(m->GetHeight(), 32u);
    // 64 pixels of 4 bytes make 256 bytes a row, and 32 rows make 8192. With one level left, that
    // is the total as well as the size of level 0.
    EXPECT_EQ(m->GetRowBytes(), 256u);
    EXPECT_EQ(m->GetTotalSize(), 8192u);
    EXPECT_EQ(m->GetNumLevels(), 1);
    EXPECT_EQ(m->GetLevelSize(0), 8192u);
    // The old buffer is gone after a resize, so the current level pointer has to move to the new
    // one.
    EXPECT_EQ(m->GetCurrLevelPtr(), m->GetImage());
    EXPECT_EQ(Pixel(m.Get(), 0, 0) >> 24, 0xFFu);
    // Halving the width puts column 32 over source column 64, whose value is 64 * 2 = 128. The
    // tolerance allows for averaging and rounding in the tent.
    EXPECT_NEAR(int(Pixel(m.Get(), 32, 10) & 0xFF), 128, 3);
}

TEST(voMipmapOps, ResizeNicelyRefusesWhatItCannotResample) {
    Image wide(new voMipmap(8, 8, voMipmap::kRGB16Config, 1), crStealRef);
    Image dxt = Adopt(
        crDXTSoftwareCodec::Instance().CreateCompressedMipmap(SolidImage(8, 8, 0xFF808080).Get()));
    Image empty(new voMipmap, crStealRef);
    Image plain = SolidImage(8, 8, 0xFF808080);
    struct Case {
        const char* name;
        voMipmap* image;
        uint32_t w, h;
    };
    // The plain image serves two cases, which works because a refusal leaves it as it was. At
    // 20000 by 20000 the result would need 1.6 billion bytes.
    const Case cases[] = {
        {"16-bit pixels", wide.Get(), 4, 4},      {"block-compressed", dxt.Get(), 4, 4},
        {"no pixels", empty.Get(), 4, 4},         {"zero width", plain.Get(), 0, 4},
        {"too large", plain.Get(), 20000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t width = c.image->GetWidth(), total = c.image->GetTotalSize();
        // Comparing the pointer afterwards shows that a refusal comes before the old buffer is
        // replaced.
        const uint8_t* pixels = c.image->GetImage();
        EXPECT_FALSE(c.image->ResizeNicely(c.w, c.h));
        EXPECT_EQ(c.image->GetWidth(), width);
        EXPECT_EQ(c.image->GetTotalSize(), total);
        EXPECT_EQ(c.image->GetImage(), pixels);
    }
    uint32_t out[16];
    // Resampling into a caller's buffer has the same limits on pixel format as resizing in place.
    // The buffer of 16 pixels is exactly 4 rows at stride 4.
    EXPECT_FALSE(wide->ScaleNicely(out, 4, 4, 4));
    EXPECT_FALSE(dxt->ScaleNicely(out, 4, 4, 4));
}

// ---- Colorize ----

TEST(voMipmapOps, ColorizeTintsEachLevelInItsOwnColour) {
    Image m = SolidImage(2, 2, 0x7F646464, 2); // grey 100 gives f = 178
    m->Colorize();
    // 178 is 0xB2. It appears in the channels where the level's colour has a 2, while channels
    // with a 0 become 0.
    EXPECT_EQ(Pixel(m.Get(), 1, 1, 0), 0x7FB20000u); // (2, 0, 0), alpha kept
    EXPECT_EQ(Pixel(m.Get(), 0, 0, 1), 0x7F00B2B2u); // (0, 2, 2)
    // Colorize has to visit each level, and must leave the image back on its first one.
    EXPECT_EQ(m->GetCurrLevel(), 0);

    Image fixed = SolidImage(2, 2, 0x7F646464, 2);
    // Added to the flags already set, so the one difference from the first image is that Colorize
    // must leave this one alone.
    fixed->SetFlags(fixed->GetFlags() | voBitmap::kForceOneMipLevel);
    fixed->Colorize();
    EXPECT_EQ(Pixel(fixed.Get(), 0, 0), 0x7F646464u);
}

TEST(voMipmapOps, ColorizeOfABlockChainUsesTheCodecThenPlainPixels) {
    // 16x16 with 5 levels: 0 to 2 are blocks, 3 (2x2) and 4 (1x1) rows.
    Image src = SolidImage(16, 16, 0xFF646464, 5);
    Image dxt = Adopt(crDXTSoftwareCodec::Instance().CreateCompressedMipmap(src.Get()));
    ASSERT_TRUE(dxt);
    dxt->Colorize();
    // Blocks cannot be read pixel by pixel, so the chain is unpacked to 32 bits before the checks.
    Image out = Adopt(
        crDXTSoftwareCodec::Instance().CreateUncompressedMipmap(dxt.Get(), crCodec::k32BitDepth));
    ASSERT_TRUE(out);
    // Endpoint grey 12 gives f = 22, decoded as 22 << 3 = 176.
    EXPECT_EQ(Pixel(out.Get(), 5, 5, 0), 0xFFB00000u); // (2, 0, 0)
    EXPECT_EQ(Pixel(out.Get(), 1, 2, 1), 0xFF00B0B0u); // (0, 2, 2)
    EXPECT_EQ(Pixel(out.Get(), 3, 3, 2), 0xFFB000B0u); // (2, 0, 2)
    // Here the grey is still a full byte, so f is 178 (0xB2) as in the plain image. The block
    // levels start from 100 >> 3 = 12 and end at 0xB0, so the two values tell which path coloured
    // a level.
    EXPECT_EQ(Pixel(out.Get(), 1, 1, 3), 0xFF00B200u); // (0, 2, 0), plain grey 100
    EXPECT_EQ(Pixel(out.Get(), 0, 0, 4), 0xFF0000B2u); // (0, 0, 2)
}
