// The software DXT codec and the codec manager.
#include "ImageTestSupport.h"

#include "voGImage/crCodecManager.h"
#include "voGImage/crDXTSoftwareCodec.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <array>

using namespace imgtest;

namespace {

crDXTSoftwareCodec& Codec() {
    return crDXTSoftwareCodec::Instance();
}

uint16_t LE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t LE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t AlphaBits(const uint8_t* block) {
    uint64_t bits = 0;
    for (int i = 7; i >= 2; --i)
        bits = bits << 8 | block[i];
    return bits;
}

// A 4x4 image of the given 16 pixels (row by row); config chooses DXT1
// (no alpha channel) or DXT5.
Image Block(const std::array<uint32_t, 16>& pixels, bool alphaChannel) {
    Image m(new voMipmap(4, 4, alphaChannel ? voMipmap::kARGB32Config : voMipmap::kRGB32Config, 1),
            crStealRef);
    std::memcpy(m->GetImage(), pixels.data(), 64);
    return m;
}

// A one-level 4x4 compressed image holding the given block.
Image Compressed(const std::vector<uint8_t>& block, uint8_t format, uint16_t extraFlags = 0) {
    Image m(new voMipmap(4, 4, voMipmap::kARGB32Config, 1, voBitmap::kDirectXCompression, format),
            crStealRef);
    std::memcpy(m->GetImage(), block.data(), block.size());
    m->SetFlags(m->GetFlags() | extraFlags);
    return m;
}

} // namespace

// ---- Compression ----

TEST(crDXTSoftwareCodec, OneColourBlockIsThreeColourWithIndicesZero) {
    std::array<uint32_t, 16> px;
    px.fill(0xFF40C080);
    Image out = Adopt(Codec().CreateCompressedMipmap(Block(px, false).Get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetDirectXInfo().fCompressionType, voBitmap::kDXT1);
    EXPECT_EQ(out->GetFlags() & voBitmap::kAlphaBitFlag, voBitmap::kAlphaBitFlag);
    const uint8_t* b = out->GetImage();
    const uint16_t c = (0x40 >> 3) << 11 | (0xC0 >> 2) << 5 | (0x80 >> 3);
    EXPECT_EQ(LE16(b), c);
    EXPECT_EQ(LE16(b + 2), c);
    EXPECT_EQ(LE32(b + 4), 0u);
}

TEST(crDXTSoftwareCodec, TransparentPixelInDXT1AndDXT5) {
    // One transparent pixel at row 1, column 2 (block pixel 6); the others
    // are opaque white, the transparent one dark grey.
    std::array<uint32_t, 16> px;
    px.fill(0xFFFFFFFF);
    px[6] = 0x00404040;

    Image dxt1 = Adopt(Codec().CreateCompressedMipmap(Block(px, false).Get()));
    ASSERT_TRUE(dxt1);
    const uint8_t* b = dxt1->GetImage();
    EXPECT_LE(LE16(b), LE16(b + 2)); // three-colour mode
    const uint32_t indices = LE32(b + 4);
    EXPECT_EQ(indices >> 12 & 3, 3u); // transparent entry
    for (int n = 0; n < 16; ++n) {
        if (n != 6) {
            EXPECT_NE(indices >> (2 * n) & 3, 3u) << n;
        }
    }

    Image dxt5 = Adopt(Codec().CreateCompressedMipmap(Block(px, true).Get()));
    ASSERT_TRUE(dxt5);
    EXPECT_EQ(dxt5->GetDirectXInfo().fCompressionType, voBitmap::kDXT5);
    EXPECT_EQ(dxt5->GetDirectXInfo().fBlockSize, 16);
    const uint8_t* d = dxt5->GetImage();
    EXPECT_EQ(d[0], 0);   // alpha0
    EXPECT_EQ(d[1], 255); // alpha1: six-value mode
    const uint64_t alpha = AlphaBits(d);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(alpha >> (3 * n) & 7, n == 6 ? 0u : 1u) << n; // not 6 and 7
    EXPECT_GT(LE16(d + 8), LE16(d + 10));                       // four-colour mode for the colour
}

TEST(crDXTSoftwareCodec, AlphaModesOfTheEncoder) {
    struct Case {
        const char* name;
        std::array<uint8_t, 16> alphas;
        uint8_t a0, a1;
    };
    std::array<uint8_t, 16> opaque, graded, mixed;
    opaque.fill(255);
    graded.fill(100);
    graded[3] = 200;
    mixed.fill(255);
    mixed[0] = 0;
    mixed[5] = 90;
    mixed[9] = 170;
    const Case cases[] = {
        {"all opaque: one value", opaque, 255, 255},
        {"between 100 and 200: eight values", graded, 200, 100},
        // 0 and 255 present: six values from lower to upper (lower takes the
        // running minimum, already 0 here).
        {"transparent, partial and opaque", mixed, 0, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint32_t, 16> px;
        for (int i = 0; i < 16; ++i)
            px[i] = uint32_t(c.alphas[i]) << 24 | 0x808080;
        Image out = Adopt(Codec().CreateCompressedMipmap(Block(px, true).Get()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetImage()[0], c.a0);
        EXPECT_EQ(out->GetImage()[1], c.a1);
    }
}

TEST(crDXTSoftwareCodec, SmallLevelsAreCopiedAsRows) {
    // 8x8 with 4 levels: levels 0 (8x8) and 1 (4x4) become blocks, levels 2
    // (2x2) and 3 (1x1) stay 32-bit pixels.
    Image src = MakeImage(8, 8, 4, [](uint8_t level, uint32_t x, uint32_t y) {
        return 0xFF000000u | uint32_t(level) << 16 | x << 8 | y;
    });
    Image out = Adopt(Codec().CreateCompressedMipmap(src.Get()));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetNumLevels(), 4);
    EXPECT_EQ(out->GetLevelSize(0), 64u); // DXT5: 4 blocks of 16
    EXPECT_EQ(out->GetLevelSize(1), 16u);
    EXPECT_EQ(out->GetLevelSize(2), 16u);
    EXPECT_EQ(out->GetLevelSize(3), 4u);
    EXPECT_EQ(0, std::memcmp(out->GetLevelPtr(2), src->GetLevelPtr(2), 16));
    EXPECT_EQ(0, std::memcmp(out->GetLevelPtr(3), src->GetLevelPtr(3), 4));
    EXPECT_EQ(out->GetCurrLevelPtr(), out->GetImage());

    EXPECT_EQ(Codec().CreateCompressedMipmap(SolidImage(6, 8, 0).Get()), nullptr);
    Image wide(new voMipmap(8, 8, voMipmap::kRGB16Config, 1), crStealRef);
    EXPECT_EQ(Codec().CreateCompressedMipmap(wide.Get()), nullptr);
}

TEST(crDXTSoftwareCodec, CompressedImagesDecodeCloseToTheOriginal) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "DXT5" : "DXT1");
        Image src = MakeImage(32, 16, 0, [alpha](uint8_t, uint32_t x, uint32_t y) {
            const uint32_t a = alpha ? (x * 8) & 0xFF : 0xFF;
            return a << 24 | (x * 4) << 16 | (y * 4) << 8 | 0x40;
        });
        Image dxt = Adopt(Codec().CreateCompressedMipmap(src.Get()));
        ASSERT_TRUE(dxt);
        Image back = Adopt(Codec().CreateUncompressedMipmap(dxt.Get(), crCodec::k32BitDepth));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetPixelSize(), 32);
        EXPECT_EQ(back->GetUncompressedType(), voBitmap::kRGB8888);
        EXPECT_EQ(back->GetFlags(), dxt->GetFlags());
        EXPECT_EQ(back->GetNumLevels(), src->GetNumLevels());
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                const uint32_t want = Pixel(src.Get(), x, y), got = Pixel(back.Get(), x, y);
                for (int s = 0; s < 32; s += 8)
                    ASSERT_NEAR(int(got >> s & 0xFF), int(want >> s & 0xFF), 24)
                        << x << "," << y << " shift " << s;
            }
        }
    }
}

// ---- Decompression ----

TEST(crDXTSoftwareCodec, DXT5AlphaEntries) {
    struct Case {
        uint8_t a0, a1;
        std::array<uint32_t, 8> entries;
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 183, 147, 111, 75, 39}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {200, 200, {200, 200, 200, 200, 200, 200, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a0) << "," << int(c.a1));
        // Pixel n uses alpha index n % 8; the colour is white.
        std::vector<uint8_t> block = {c.a0, c.a1, 0,    0,    0, 0, 0, 0,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        uint64_t bits = 0;
        for (int n = 0; n < 16; ++n)
            bits |= uint64_t(n % 8) << (3 * n);
        for (int i = 0; i < 6; ++i)
            block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
        Image out = Adopt(Codec().CreateUncompressedMipmap(Compressed(block, voBitmap::kDXT5).Get(),
                                                           crCodec::k32BitDepth));
        ASSERT_TRUE(out);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(Pixel(out.Get(), n % 4, n / 4), c.entries[n] << 24 | 0xF8FCF8u) << n;
    }
}

TEST(crDXTSoftwareCodec, DXT1ColourModes) {
    // Red endpoint 0xF800 and blue endpoint 0x001F; indices 0, 1, 2, 3 in
    // the first row.
    const uint8_t indices = 0b11100100;
    Image four = Adopt(Codec().CreateUncompressedMipmap(
        Compressed({0x00, 0xF8, 0x1F, 0x00, indices, 0, 0, 0}, voBitmap::kDXT1).Get(),
        crCodec::k32BitDepth));
    ASSERT_TRUE(four);
    EXPECT_EQ(Pixel(four.Get(), 0, 0), 0xFFF80000u);
    EXPECT_EQ(Pixel(four.Get(), 1, 0), 0xFF0000F8u);
    EXPECT_EQ(Pixel(four.Get(), 2, 0), 0xFFA50052u); // (2 x red + blue) / 3
    EXPECT_EQ(Pixel(four.Get(), 3, 0), 0xFF5200A5u);

    Image three = Adopt(Codec().CreateUncompressedMipmap(
        Compressed({0x1F, 0x00, 0x00, 0xF8, indices, 0, 0, 0}, voBitmap::kDXT1).Get(),
        crCodec::k32BitDepth));
    ASSERT_TRUE(three);
    EXPECT_EQ(Pixel(three.Get(), 2, 0), 0xFF7C007Cu); // the average
    EXPECT_EQ(Pixel(three.Get(), 3, 0), 0u);          // transparent black
}

TEST(crDXTSoftwareCodec, OutputFormatsFollowFlagsAndDepth) {
    const std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
    // DXT5: alpha 255/0 with index 0 (255) everywhere; colours as above.
    const std::vector<uint8_t> dxt5 = {255,  0,    0,    0,    0,          0, 0, 0,
                                       0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* block;
        uint8_t format;
        uint16_t flags;
        uint8_t depth;
        uint8_t bits, type;
        uint32_t first, second; // pixels (0, 0) and (1, 0)
    };
    const Case cases[] = {
        {"1555", &dxt1, 1, 0, crCodec::k16BitDepth, 16, voBitmap::kRGB1555, 0xFC00, 0x801F},
        {"1555 weird", &dxt1, 1, 0, crCodec::k16BitDepth | crCodec::kWeirdCompOrder, 16,
         voBitmap::kRGB1555, 0xF801, 0x003F},
        {"4444", &dxt5, 5, 0, crCodec::k16BitDepth, 16, voBitmap::kRGB4444, 0xFF00, 0xF00F},
        {"4444 weird", &dxt5, 5, 0, crCodec::k16BitDepth | crCodec::kWeirdCompOrder, 16,
         voBitmap::kRGB4444, 0xF00F, 0xFF00},
        {"intensity", &dxt1, 1, voBitmap::kIntensityMap, crCodec::k32BitDepth, 8, voBitmap::kInten8,
         0x00, 0xF8},
        {"alpha intensity", &dxt5, 5, voBitmap::kIntensityMap, crCodec::kDontCareDepth, 16,
         voBitmap::kAInten88, 0xFF00, 0xFFF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image in = Compressed(*c.block, c.format, c.flags);
        Image out = Adopt(Codec().CreateUncompressedMipmap(in.Get(), c.depth));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetPixelSize(), c.bits);
        EXPECT_EQ(out->GetUncompressedType(), c.type);
        EXPECT_EQ(out->GetFlags(), in->GetFlags());
        const uint8_t* p = out->GetImage();
        if (c.bits == 8) {
            EXPECT_EQ(p[0], c.first);
            EXPECT_EQ(p[1], c.second);
        } else {
            EXPECT_EQ(LE16(p), c.first);
            EXPECT_EQ(LE16(p + 2), c.second);
        }
    }
}

TEST(crDXTSoftwareCodec, DecoderDeclinesBlocksOfAnotherLayout) {
    // Flags that ask for a DXT5 decoder over DXT1 blocks, a block size that
    // does not match the format, and a format it does not know.
    Image alphaOnDXT1 =
        Compressed({0, 0xF8, 0x1F, 0, 0, 0, 0, 0}, voBitmap::kDXT1, voBitmap::kAlphaChannelFlag);
    EXPECT_EQ(Codec().CreateUncompressedMipmap(alphaOnDXT1.Get(), crCodec::k16BitDepth), nullptr);

    Image dxt3(new voMipmap(4, 4, voMipmap::kARGB32Config, 1, voBitmap::kDirectXCompression, 3),
               crStealRef);
    EXPECT_EQ(Codec().CreateUncompressedMipmap(dxt3.Get(), crCodec::k32BitDepth), nullptr);
    EXPECT_FALSE(Codec().ColorizeCompMipmap(dxt3.Get(), std::array<uint8_t, 3>{2, 0, 0}.data()));
    EXPECT_EQ(Codec().CreateUncompressedMipmap(SolidImage(4, 4, 0).Get(), 0), nullptr);
}

// ---- Recolouring ----

TEST(crDXTSoftwareCodec, RecolouringKeepsEachBlockMode) {
    const uint8_t red[3] = {2, 0, 0};
    // Four-colour block (c0 > c1) whose recoloured endpoints come out equal:
    // red 30 and blue 30 both have grey 10, so both become red f = 21. c0
    // becomes c1 + 1 and every index flips its low bit.
    Image four = Compressed({0x00, 0xF0, 0x1E, 0x00, 0x1B, 0x00, 0x00, 0xE4}, voBitmap::kDXT1);
    ASSERT_TRUE(Codec().ColorizeCompMipmap(four.Get(), red));
    const uint8_t* b = four->GetImage();
    EXPECT_EQ(LE16(b + 2), 21u << 11);
    EXPECT_EQ(LE16(b), (21u << 11) + 1);
    EXPECT_EQ(LE32(b + 4), 0xE400001Bu ^ 0x55555555u);

    // Three-colour block (c0 <= c1) whose new c1 falls below the new c0
    // (blue 31 gives f = 21, dim red 1 gives f = 16): the endpoints swap and
    // indices 0 and 1 trade places while 2 and 3 stay.
    const uint8_t blue[3] = {0, 0, 2};
    Image three = Compressed({0x1F, 0x00, 0x00, 0x08, 0b11100100, 0, 0, 0}, voBitmap::kDXT1);
    ASSERT_TRUE(Codec().ColorizeCompMipmap(three.Get(), blue));
    const uint8_t* t = three->GetImage();
    EXPECT_EQ(LE16(t), 16u);
    EXPECT_EQ(LE16(t + 2), 21u);
    EXPECT_EQ(t[4], 0b11100001);
    EXPECT_EQ(t[5], 0b01010101);
}

// ---- Codec manager ----

namespace {

// A codec that declines everything and counts how often it was asked.
class DecliningCodec : public crCodec {
public:
    voMipmap* CreateCompressedMipmap(voMipmap*) override {
        ++fAsked;
        return nullptr;
    }
    voMipmap* CreateUncompressedMipmap(voMipmap*, uint8_t) override {
        ++fAsked;
        return nullptr;
    }
    bool ColorizeCompMipmap(voMipmap*, const uint8_t*) override {
        ++fAsked;
        return false;
    }
    int fAsked = 0;
};

} // namespace

TEST(crCodecManager, KeepsCodecsInPriorityOrderAndAsksUntilOneSucceeds) {
    crCodecManager& mgr = crCodecManager::Instance();
    const auto* blocks = [&]() -> const crCodecManager::crCodecList* {
        for (const auto& list : mgr.GetCodecTable())
            if (list.fCompressionFormat == voBitmap::kDirectXCompression)
                return &list;
        return nullptr;
    }();
    ASSERT_NE(blocks, nullptr);
    ASSERT_FALSE(blocks->fCodecList.empty());
    EXPECT_EQ(blocks->fCodecList.back().fCodec, &crDXTSoftwareCodec::Instance());

    // A format of its own for the ordering: equal priorities put the newest
    // first. The manager is the process's and keeps what it was given, so the
    // codecs are registered once however often the test runs, and each run
    // counts its own questions.
    static DecliningCodec low, high, equal, first;
    static const bool registered = [&] {
        mgr.Register(&low, 77, 10.0f);
        mgr.Register(&high, 77, 50.0f);
        mgr.Register(&equal, 77, 10.0f);
        // A declining codec ahead of the software codec.
        mgr.Register(&first, voBitmap::kDirectXCompression, 1000.0f);
        return true;
    }();
    ASSERT_TRUE(registered);
    for (DecliningCodec* codec : {&low, &high, &equal, &first})
        codec->fAsked = 0;
    for (const auto& list : mgr.GetCodecTable()) {
        if (list.fCompressionFormat != 77)
            continue;
        ASSERT_EQ(list.fCodecList.size(), 3u);
        EXPECT_EQ(list.fCodecList[0].fCodec, &high);
        EXPECT_EQ(list.fCodecList[1].fCodec, &equal);
        EXPECT_EQ(list.fCodecList[2].fCodec, &low);
    }
    EXPECT_EQ(mgr.CreateCompressedMipmap(77, SolidImage(4, 4, 0).Get()), nullptr);
    EXPECT_EQ(high.fAsked + equal.fAsked + low.fAsked, 3);
    EXPECT_EQ(mgr.CreateCompressedMipmap(78, SolidImage(4, 4, 0).Get()), nullptr);

    // The declining codec ahead of the software codec is passed over.
    Image dxt = Adopt(mgr.CreateCompressedMipmap(voBitmap::kDirectXCompression,
                                                 SolidImage(4, 4, 0xFF00FF00).Get()));
    ASSERT_TRUE(dxt);
    Image plain = Adopt(mgr.CreateUncompressedMipmap(dxt.Get(), crCodecManager::k32BitDepth));
    ASSERT_TRUE(plain);
    EXPECT_EQ(Pixel(plain.Get(), 2, 2), 0xFF00FC00u);
    EXPECT_EQ(first.fAsked, 2);
    EXPECT_EQ(mgr.CreateUncompressedMipmap(SolidImage(4, 4, 0).Get(), 0), nullptr);
}
