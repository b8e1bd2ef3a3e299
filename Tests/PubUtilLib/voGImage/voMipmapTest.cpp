// Mipmaps: construction and level layout, the image record in all its
// storage kinds, level dropping and the refusal of malformed records.
#include "ImageTestSupport.h"

#include "CoreLib/crException.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "voGImage/voCubicEnvironmap.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voLODMipmap.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

using namespace imgtest;

namespace {

// Bytes of a record written with the stream-only Write.
std::vector<uint8_t> Record(voMipmap* image, uint32_t* returned = nullptr) {
    crRAMStream stream;
    const uint32_t count = image->Write(&stream);
    if (returned)
        *returned = count;
    return test::StreamBytes(stream);
}

// A mipmap read back from bytes, and what Read returned and left unread.
struct ReadResult {
    Image image;
    uint32_t returned;
    uint32_t left;
};

ReadResult ReadRecord(const std::vector<uint8_t>& bytes) {
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    Image image(new voMipmap, crStealRef);
    const uint32_t returned = image->Read(&stream);
    return {image, returned, stream.GetSizeLeft()};
}

void PutLE32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A record read as a creatable record of a page or a peer, after its key,
// and the refusal lines the read added.
struct KeyedRead {
    Image image;
    std::vector<std::string> lines;
};

KeyedRead ReadKeyedRecord(test::TestResMgr* mgr, const std::vector<uint8_t>& bytes) {
    crRAMStream record;
    mgr->WriteKey(&record, voKey());
    record.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    record.Rewind();
    const size_t refusals = test::RefusalLines().size();
    KeyedRead read{Image(new voMipmap, crStealRef), {}};
    EXPECT_NO_THROW(read.image->Read(&record, mgr));
    std::vector<std::string> lines = test::RefusalLines();
    read.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(std::min(refusals, lines.size())),
                      lines.end());
    return read;
}

// Offsets in a record whose header has no block info (15 header bytes).
constexpr size_t kWidthAt = 15, kHeightAt = 19, kRowBytesAt = 23, kTotalAt = 27, kLevelsAt = 31;
constexpr size_t kDataAt = 32;

} // namespace

TEST(voMipmap, ConstructorSetsFormatAndLevelLayout) {
    struct Case {
        uint32_t w, h;
        unsigned config;
        uint8_t levels, compression, format;
        uint8_t pixelSize;
        uint16_t flags;
        uint32_t rowBytes;
        uint8_t numLevels;
        std::vector<uint32_t> sizes;
    };
    // clang-format off
    const Case cases[] = {
        {4, 2, voMipmap::kRGB32Config, 0, 0, 0, 32, 0, 16, 3, {32, 8, 4}},
        {4, 2, voMipmap::kARGB32Config, 0, 0, 0, 32, voBitmap::kAlphaChannelFlag, 16, 3, {32, 8, 4}},
        {8, 8, voMipmap::kGray8Config, 1, 0, 0, 8, 0, 8, 1, {64}},
        {8, 8, voMipmap::kRGB16Config, 2, 0, 0, 16, voBitmap::kAlphaBitFlag, 16, 2, {128, 32}},
        // 1 + floor(log2(max)) levels; the short side stays at 1.
        {16, 1, voMipmap::kARGB32Config, 0, 0, 0, 32, voBitmap::kAlphaChannelFlag, 64, 5,
         {64, 32, 16, 8, 4}},
        // Block compression: whole-block levels by blocks, small ones as rows.
        {8, 8, voMipmap::kARGB32Config, 0, 1, 1, 32, voBitmap::kAlphaBitFlag, 32, 4,
         {32, 8, 16, 4}},
        {8, 8, voMipmap::kRGB32Config, 0, 1, 5, 32, voBitmap::kAlphaChannelFlag, 32, 4,
         {64, 16, 16, 4}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " config " << c.config);
        voMipmap m(c.w, c.h, c.config, c.levels, c.compression, c.format);
        EXPECT_EQ(m.GetPixelSize(), c.pixelSize);
        EXPECT_EQ(m.GetFlags(), c.flags);
        EXPECT_EQ(m.GetSpace(), voBitmap::kDirectSpace);
        EXPECT_EQ(m.GetRowBytes(), c.rowBytes);
        ASSERT_EQ(m.GetNumLevels(), c.numLevels);
        uint32_t total = 0;
        for (uint8_t i = 0; i < c.numLevels; ++i) {
            EXPECT_EQ(m.GetLevelSize(i), c.sizes[i]) << "level " << int(i);
            total += c.sizes[i];
        }
        EXPECT_EQ(m.GetTotalSize(), total);
        EXPECT_EQ(m.GetCurrLevelPtr(), m.GetImage());
        if (c.compression == voBitmap::kDirectXCompression) {
            EXPECT_EQ(m.GetDirectXInfo().fCompressionType, c.format);
            EXPECT_EQ(m.GetDirectXInfo().fBlockSize, c.format == 1 ? 8 : 16);
        }
    }
}

TEST(voMipmap, SmallLevelsOfABlockChainAreRows) {
    voMipmap m(256, 256, voMipmap::kARGB32Config, 0, voBitmap::kDirectXCompression,
               voBitmap::kDXT5);
    ASSERT_EQ(m.GetNumLevels(), 9);
    EXPECT_EQ(m.GetLevelSize(7), 16u); // 2x2: 2 rows of 8 bytes
    EXPECT_EQ(m.GetLevelSize(8), 4u);  // 1x1
    uint32_t w, h, rowBytes;
    uint8_t* level7 = m.GetLevelPtr(7, &w, &h, &rowBytes);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(rowBytes, 8u);
    uint32_t before = 0;
    for (uint8_t i = 0; i < 7; ++i)
        before += m.GetLevelSize(i);
    EXPECT_EQ(level7, m.GetImage() + before);
}

TEST(voMipmap, UncompressedRecordBytes) {
    Image m(new voMipmap(2, 2, voMipmap::kARGB32Config, 2), crStealRef);
    const uint32_t level0[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    std::memcpy(m->GetImage(), level0, sizeof(level0));
    SetPixel(m->GetLevelPtr(1), 4, 0, 0, 0x01020304);
    m->SetModifiedTime(0x0A0B0C0D, 0x01020304);

    uint32_t returned = 0;
    // clang-format off
    const std::vector<uint8_t> expected = {
        2, 32, 1, 0x01, 0x00, 0, 0,                         // header: version .. uncompressed type
        0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01,     // time stamps
        2, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 20, 0, 0, 0, 2, // size, row bytes, total, levels
        0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,     // level 0
        0xCC, 0xBB, 0xAA, 0x99, 0x00, 0xFF, 0xEE, 0xDD,
        0x04, 0x03, 0x02, 0x01,                             // level 1
    };
    // clang-format on
    EXPECT_EQ(Record(m.Get(), &returned), expected);
    EXPECT_EQ(returned, 7u + 17u + 20u);

    ReadResult back = ReadRecord(expected);
    EXPECT_EQ(back.returned, 7u + 17u + 20u);
    EXPECT_EQ(back.left, 0u);
    EXPECT_EQ(back.image->GetWidth(), 2u);
    EXPECT_EQ(back.image->GetNumLevels(), 2);
    EXPECT_EQ(back.image->GetLowModifiedTime(), 0x0A0B0C0Du);
    EXPECT_EQ(back.image->GetHighModifiedTime(), 0x01020304u);
    EXPECT_EQ(Pixel(back.image.Get(), 1, 1), 0xDDEEFF00u);
    EXPECT_EQ(Pixel(back.image.Get(), 0, 0, 1), 0x01020304u);
    EXPECT_EQ(back.image->GetCurrLevelPtr(), back.image->GetImage());
}

TEST(voMipmap, SixteenBitRecordRoundTrips) {
    Image m(new voMipmap(4, 2, voMipmap::kRGB16Config, 1), crStealRef);
    for (uint32_t i = 0; i < m->GetTotalSize(); ++i)
        m->GetImage()[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> bytes = Record(m.Get());
    ASSERT_EQ(bytes.size(), 15u + 17u + 16u);
    ReadResult back = ReadRecord(bytes);
    ASSERT_EQ(back.image->GetTotalSize(), 16u);
    EXPECT_EQ(0, std::memcmp(back.image->GetImage(), m->GetImage(), 16));
}

TEST(voMipmap, BlockCompressedRecordBytes) {
    Image m(new voMipmap(4, 4, voMipmap::kARGB32Config, 1, voBitmap::kDirectXCompression,
                         voBitmap::kDXT1),
            crStealRef);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::memcpy(m->GetImage(), block, 8);

    uint32_t returned = 0;
    // clang-format off
    const std::vector<uint8_t> expected = {
        2, 32, 1, 0x02, 0x00, 1, 8, 1,                      // header: block size, then format
        0, 0, 0, 0, 0, 0, 0, 0,                             // time stamps
        4, 0, 0, 0, 4, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0, 1, // size, row bytes, total, levels
        0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4,     // the block
    };
    // clang-format on
    EXPECT_EQ(Record(m.Get(), &returned), expected);
    EXPECT_EQ(returned, 8u + 17u + 8u);

    ReadResult back = ReadRecord(expected);
    EXPECT_EQ(back.returned, 8u + 17u + 8u);
    EXPECT_EQ(back.left, 0u);
    EXPECT_EQ(back.image->GetCompressionType(), voBitmap::kDirectXCompression);
    EXPECT_EQ(back.image->GetDirectXInfo().fCompressionType, voBitmap::kDXT1);
    EXPECT_EQ(back.image->GetDirectXInfo().fBlockSize, 8);
    EXPECT_EQ(0, std::memcmp(back.image->GetImage(), block, 8));
}

TEST(voMipmap, CreatableRecordPutsTheKeyFirst) {
    test::TestResMgrScope mgr;
    Image m = SolidImage(2, 2, 0xFF102030);
    m->Ref(); // the key takes over one reference, the test keeps its own
    voKey key = mgr->MakeKey("Stone", m.Get());

    crRAMStream stream;
    m->Write(&stream, mgr.Get());
    const std::vector<uint8_t> bytes = test::StreamBytes(stream);
    ASSERT_EQ(bytes[0], 1); // key present
    crRAMStream keyOnly;
    mgr->WriteKey(&keyOnly, key);
    const std::vector<uint8_t> keyBytes = test::StreamBytes(keyOnly);
    ASSERT_TRUE(std::equal(keyBytes.begin(), keyBytes.end(), bytes.begin()));
    EXPECT_EQ(bytes.size(), keyBytes.size() + 15 + 17 + 16);

    m->SetKey(nullptr); // the key is free for the copy read back
    stream.Rewind();
    Image back(new voMipmap, crStealRef);
    back->Ref(); // reading attaches the key, which takes over one reference
    back->Read(&stream, mgr.Get());
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(back->GetKey(), key);
    EXPECT_EQ(Pixel(back.Get(), 1, 1), 0xFF102030u);
    back->SetKey(nullptr);
}

TEST(voMipmap, EmptyBodyIsSeventeenBytesAfterTheHeader) {
    Image empty(new voMipmap, crStealRef);
    uint32_t returned = 0;
    std::vector<uint8_t> bytes = Record(empty.Get(), &returned);
    ASSERT_EQ(bytes.size(), 15u + 17u);
    EXPECT_EQ(returned, 7u + 17u);
    EXPECT_EQ(LE32At(bytes, kTotalAt), 0u);

    bytes.push_back(0xAB); // the next record's first byte must not be taken
    ReadResult back = ReadRecord(bytes);
    EXPECT_EQ(back.left, 1u);
    EXPECT_EQ(back.returned, 7u + 17u);
    EXPECT_EQ(back.image->GetImage(), nullptr);
    EXPECT_EQ(back.image->GetTotalSize(), 0u);

    // A JPEG-stored image without pixels writes no parts either.
    Image jpeg(new voMipmap(4, 4, voMipmap::kRGB32Config, 1, voBitmap::kJPEGCompression),
               crStealRef);
    jpeg->Reset();
    EXPECT_EQ(Record(jpeg.Get()).size(), 15u + 17u);
}

TEST(voMipmap, RawImagesOfOtherPixelSizesThrow) {
    Image gray(new voMipmap(4, 4, voMipmap::kGray8Config, 1), crStealRef);
    crRAMStream out;
    EXPECT_THROW(gray->Write(&out), crBadParamException);

    // The same record with a 32-bit header read back as 8-bit.
    Image m = SolidImage(4, 4, 0xFF000000);
    std::vector<uint8_t> bytes = Record(m.Get());
    bytes[1] = 8;
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    Image back(new voMipmap, crStealRef);
    EXPECT_THROW(back->Read(&in), crBadParamException);
    // The throw leaves no header that promises pixels.
    EXPECT_EQ(back->GetTotalSize(), 0u);
    EXPECT_EQ(back->GetImage(), nullptr);

    // As a creatable record (from a page or a peer) it is refused instead:
    // one line, an image without pixels, no exception.
    test::TestResMgrScope mgr;
    const KeyedRead keyed = ReadKeyedRecord(mgr.Get(), bytes);
    EXPECT_EQ(keyed.image->GetTotalSize(), 0u);
    EXPECT_EQ(keyed.image->GetImage(), nullptr);
    ASSERT_EQ(keyed.lines.size(), 1u);
    EXPECT_NE(keyed.lines[0].find("voMipmap: record dropped"), std::string::npos) << keyed.lines[0];
}

// A record whose header names an image past the largest an age may hold
// (4096 x 4096) is refused with one line before anything is allocated,
// whatever its body says; the largest itself is read.
TEST(voMipmap, AnImagePastTheLargestAnAgeMayHoldIsRefusedWithOneLine) {
    test::TestResMgrScope mgr;
    struct Case {
        uint32_t width, height;
        bool taken;
    };
    const Case cases[] = {
        {4096, 4096, true}, {4097, 4, false}, {4, 4097, false}, {8192, 8192, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The largest is written whole; the others are a small image's
        // record with a header naming more.
        Image m = SolidImage(c.taken ? c.width : 4, c.taken ? c.height : 4, 0xFF336699);
        std::vector<uint8_t> bytes = Record(m.Get());
        PutLE32(bytes, kWidthAt, c.width);
        PutLE32(bytes, kHeightAt, c.height);
        const KeyedRead keyed = ReadKeyedRecord(mgr.Get(), bytes);
        if (c.taken) {
            EXPECT_NE(keyed.image->GetImage(), nullptr);
            EXPECT_TRUE(keyed.lines.empty());
        } else {
            EXPECT_EQ(keyed.image->GetImage(), nullptr);
            ASSERT_EQ(keyed.lines.size(), 1u);
            EXPECT_NE(keyed.lines[0].find("voMipmap: record dropped"), std::string::npos)
                << keyed.lines[0];
            EXPECT_NE(keyed.lines[0].find("unusable size"), std::string::npos) << keyed.lines[0];
        }
    }
}

class voMipmapChop : public testing::Test {
protected:
    void TearDown() override { voBitmap::SetGlobalLevelChopCount(0); }
};

TEST_F(voMipmapChop, DropsOneTopLevelOfLargeImages) {
    Image m = MakeImage(256, 256, 0, [](uint8_t level, uint32_t x, uint32_t y) {
        return uint32_t(level) << 24 | (x & 0xFF) << 8 | (y & 0xFF);
    });
    ASSERT_EQ(m->GetNumLevels(), 9);
    const std::vector<uint8_t> bytes = Record(m.Get());

    voBitmap::SetGlobalLevelChopCount(2); // any count drops exactly one level
    ReadResult back = ReadRecord(bytes);
    EXPECT_EQ(back.left, 0u);
    EXPECT_EQ(back.image->GetWidth(), 128u);
    EXPECT_EQ(back.image->GetHeight(), 128u);
    EXPECT_EQ(back.image->GetRowBytes(), 512u);
    EXPECT_EQ(back.image->GetNumLevels(), 8);
    EXPECT_EQ(back.image->GetTotalSize(), m->GetTotalSize() - m->GetLevelSize(0));
    EXPECT_EQ(Pixel(back.image.Get(), 5, 7), 0x01000507u); // was level 1
    EXPECT_EQ(Pixel(back.image.Get(), 0, 0, 7), 0x08000000u);
}

TEST_F(voMipmapChop, KeepsSmallOrUnchoppableImages) {
    voBitmap::SetGlobalLevelChopCount(1);
    struct Case {
        const char* name;
        uint32_t size;
        uint16_t extraFlags;
        uint8_t compression;
    };
    const Case cases[] = {
        {"no-max-size flag", 64, voBitmap::kNoMaxSize, voBitmap::kUncompressed},
        {"4x4 image", 4, 0, voBitmap::kUncompressed},
        {"JPEG-stored", 64, 0, voBitmap::kJPEGCompression},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image m(new voMipmap(c.size, c.size, voMipmap::kARGB32Config, 0, c.compression),
                crStealRef);
        m->SetFlags(m->GetFlags() | c.extraFlags);
        ReadResult back = ReadRecord(Record(m.Get()));
        EXPECT_EQ(back.image->GetWidth(), c.size);
        EXPECT_EQ(back.left, 0u);
    }

    // Block-compressed levels are skipped in the stream the same way.
    Image dxt(new voMipmap(16, 16, voMipmap::kARGB32Config, 0, voBitmap::kDirectXCompression,
                           voBitmap::kDXT1),
              crStealRef);
    for (uint32_t i = 0; i < dxt->GetTotalSize(); ++i)
        dxt->GetImage()[i] = static_cast<uint8_t>(i);
    ReadResult back = ReadRecord(Record(dxt.Get()));
    EXPECT_EQ(back.image->GetWidth(), 8u);
    EXPECT_EQ(back.image->GetNumLevels(), 4);
    ASSERT_EQ(back.image->GetTotalSize(), dxt->GetTotalSize() - 128);
    EXPECT_EQ(
        0, std::memcmp(back.image->GetImage(), dxt->GetImage() + 128, back.image->GetTotalSize()));
}

TEST(voMipmap, MalformedBodiesAreRefusedBeforeAllocating) {
    Image m = SolidImage(4, 4, 0xFF336699);
    const std::vector<uint8_t> good = Record(m.Get());
    ASSERT_EQ(good.size(), kDataAt + 64);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    const Case cases[] = {
        {"total beyond the bytes left",
         [](auto& b) {
             PutLE32(b, kHeightAt, 8);
             PutLE32(b, kTotalAt, 128);
         }},
        {"huge total alone", [](auto& b) { PutLE32(b, kTotalAt, 0xFFFFFFF0); }},
        {"total not the sum of the levels", [](auto& b) { PutLE32(b, kTotalAt, 60); }},
        {"data cut short", [](auto& b) { b.resize(b.size() - 1); }},
        {"header cut short", [](auto& b) { b.resize(10); }},
        {"block header cut short",
         [](auto& b) {
             b[5] = voBitmap::kDirectXCompression;
             b.resize(15);
         }},
        {"no levels", [](auto& b) { b[kLevelsAt] = 0; }},
        {"rows shorter than the width",
         [](auto& b) {
             PutLE32(b, kRowBytesAt, 8);
             PutLE32(b, kTotalAt, 32);
         }},
        {"zero width", [](auto& b) { PutLE32(b, kWidthAt, 0); }},
        {"unknown storage kind", [](auto& b) { b[5] = 9; }},
        {"JPEG-stored, enormous",
         [](auto& b) {
             b[5] = voBitmap::kJPEGCompression;
             PutLE32(b, kWidthAt, 16000);
             PutLE32(b, kHeightAt, 16000);
             PutLE32(b, kRowBytesAt, 64000);
             PutLE32(b, kTotalAt, 1024000000);
         }},
        {"JPEG-stored, undecodable", [](auto& b) { b[5] = voBitmap::kJPEGCompression; }},
        {"PNG-stored, undecodable", [](auto& b) { b[5] = voBitmap::kPNGCompression; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.corrupt(bytes);
        ReadResult back = ReadRecord(bytes);
        EXPECT_EQ(back.image->GetImage(), nullptr);
        EXPECT_EQ(back.image->GetTotalSize(), 0u);
        EXPECT_EQ(back.image->GetNumLevels(), 0);
    }

    // A header of block compression whose levels do not add up is refused
    // too, and a record that ends inside its size fields reads nothing.
    Image dxt(new voMipmap(8, 8, voMipmap::kARGB32Config, 1, voBitmap::kDirectXCompression,
                           voBitmap::kDXT5),
              crStealRef);
    std::vector<uint8_t> bytes = Record(dxt.Get());
    PutLE32(bytes, 16 + 12, 1000);
    EXPECT_EQ(ReadRecord(bytes).image->GetImage(), nullptr);
    bytes = good;
    bytes.resize(kTotalAt);
    EXPECT_EQ(ReadRecord(bytes).image->GetImage(), nullptr);
}

// ---- JPEG-stored bodies ----

namespace {

// A w x h opaque image whose colour run-length form has exactly `runs` runs.
// Neighbouring pixels differ up to the last run, and the colours change
// smoothly enough for JPEG to keep them close.
Image ImageWithRuns(uint32_t w, uint32_t h, uint32_t runs) {
    return MakeImage(w, h, 1, [w, runs](uint8_t, uint32_t x, uint32_t y) {
        const uint32_t c = std::min(y * w + x, runs - 1);
        return 0xFF000000u | (c % w * 6) << 16 | (c / w * 12) << 8 | (c & 1);
    });
}

Image JPEGStored(const Image& source) {
    Image stored(new voMipmap(source->GetWidth(), source->GetHeight(), voMipmap::kARGB32Config, 1,
                              voBitmap::kJPEGCompression),
                 crStealRef);
    std::memcpy(stored->GetImage(), source->GetImage(), source->GetTotalSize());
    return stored;
}

} // namespace

TEST(voMipmap, RunLengthFormOfOneColour) {
    Image m = SolidImage(2, 2, 0x80123456);
    crRAMStream stream;
    m->IWriteRLEImage(&stream);
    const std::vector<uint8_t> expected = {4, 0, 0, 0, 0x56, 0x34, 0x12, 0x00,
                                           0, 0, 0, 0, 0,    0,    0,    0};
    EXPECT_EQ(test::StreamBytes(stream), expected);

    // Read back, the colour word is taken as stored (alpha 0).
    stream.Rewind();
    Image back = Adopt(voMipmap::IReadRLEImage(&stream, 2, 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixel(back.Get(), 1, 1), 0x00123456u);
    EXPECT_EQ(back->GetFlags(), voBitmap::kAlphaChannelFlag);
}

TEST(voMipmap, RunLengthReaderStaysInsideTheImage) {
    // Runs past the last pixel fill nothing but are read to their end.
    crRAMStream stream;
    const uint32_t runs[] = {3, 0x111111, 100, 0x222222, 0, 0};
    stream.WriteLE32(6, runs);
    stream.WriteByte(0x5A);
    stream.Rewind();
    Image back = Adopt(voMipmap::IReadRLEImage(&stream, 2, 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixel(back.Get(), 0, 1), 0x111111u);
    EXPECT_EQ(Pixel(back.Get(), 1, 1), 0x222222u);
    EXPECT_EQ(stream.ReadByte(), 0x5A);

    // Runs that never end are refused.
    crRAMStream open;
    open.WriteLE32(2, runs);
    open.Rewind();
    EXPECT_EQ(voMipmap::IReadRLEImage(&open, 2, 2), nullptr);
}

TEST(voMipmap, JPEGStoredBodyChoosesRunLengthUpTo5119Bytes) {
    // 638 runs and the end pair make 5112 bytes; 639 runs make 5120.
    struct Case {
        uint32_t runs;
        uint8_t flags;
    };
    for (const Case& c : {Case{638, voMipmap::kColorDataRLE | voMipmap::kAlphaDataRLE},
                          Case{639, voMipmap::kAlphaDataRLE}}) {
        SCOPED_TRACE(c.runs);
        Image source = ImageWithRuns(40, 20, c.runs);
        Image stored = JPEGStored(source);
        const std::vector<uint8_t> bytes = Record(stored.Get());
        ASSERT_GT(bytes.size(), kDataAt);
        EXPECT_EQ(bytes[kDataAt], c.flags);

        ReadResult back = ReadRecord(bytes);
        EXPECT_EQ(back.left, 0u);
        ASSERT_NE(back.image->GetImage(), nullptr);
        EXPECT_EQ(back.image->GetNumLevels(), 1);
        EXPECT_EQ(back.image->GetPixelSize(), 32);
        EXPECT_EQ(back.image->GetFlags(), voBitmap::kAlphaChannelFlag);
        const bool rle = c.flags & voMipmap::kColorDataRLE;
        EXPECT_EQ(back.image->GetCompressionType(),
                  rle ? voBitmap::kUncompressed : voBitmap::kJPEGCompression);
        EXPECT_EQ(back.returned, 7u + 17u + back.image->GetTotalSize());
        double error = 0;
        for (uint32_t y = 0; y < 20; ++y) {
            for (uint32_t x = 0; x < 40; ++x) {
                const uint32_t want = Pixel(source.Get(), x, y);
                const uint32_t got = Pixel(back.image.Get(), x, y);
                ASSERT_EQ(got >> 24, 0xFFu); // alpha from the alpha part
                if (rle) {
                    ASSERT_EQ(got, want);
                }
                for (int s = 0; s < 24; s += 8)
                    error += std::abs(int(got >> s & 0xFF) - int(want >> s & 0xFF));
            }
        }
        EXPECT_LT(error / (20 * 40 * 3), 4.0); // JPEG keeps the colours close
    }
}

TEST(voMipmap, JPEGStoredBodyKeepsAlpha) {
    // Alpha varies too much for run-length, so both parts are JPEG images;
    // the alpha part is written at quality 100.
    Image source = MakeImage(32, 32, 1, [](uint8_t, uint32_t x, uint32_t y) {
        return uint32_t((x * 8) & 0xFF) << 24 | uint32_t(y * 8) << 16 | uint32_t(x * 8) << 8 |
               0x80u;
    });
    Image stored = JPEGStored(source);
    const std::vector<uint8_t> bytes = Record(stored.Get());
    EXPECT_EQ(bytes[kDataAt], 0);
    ReadResult back = ReadRecord(bytes);
    ASSERT_NE(back.image->GetImage(), nullptr);
    EXPECT_EQ(back.image->GetCompressionType(), voBitmap::kJPEGCompression);
    for (uint32_t x = 0; x < 32; x += 5)
        EXPECT_NEAR(int(Pixel(back.image.Get(), x, 9) >> 24), int((x * 8) & 0xFF), 3);
    EXPECT_EQ(voJPEG::GetLastError(), "Success");
}

TEST(voMipmap, JPEGStoredAlphaPartOfAnotherSizeIsNotApplied) {
    // Colour part: a 4x4 run-length image; alpha part: an 8x8 JPEG image.
    Image source = SolidImage(4, 4, 0xFF204060);
    Image stored = JPEGStored(source);
    std::vector<uint8_t> bytes = Record(stored.Get());
    bytes.resize(kDataAt);
    crRAMStream parts;
    parts.WriteByte(voMipmap::kColorDataRLE);
    source->IWriteRLEImage(&parts);
    Image alpha = SolidImage(8, 8, 0xFF808080);
    ASSERT_TRUE(voJPEG::Instance().IWrite(alpha.Get(), &parts));
    const std::vector<uint8_t> tail = test::StreamBytes(parts);
    bytes.insert(bytes.end(), tail.begin(), tail.end());

    ReadResult back = ReadRecord(bytes);
    ASSERT_NE(back.image->GetImage(), nullptr);
    EXPECT_EQ(back.image->GetWidth(), 4u);
    // Run colours carry no alpha, and the 8x8 alpha part was not laid over.
    EXPECT_EQ(Pixel(back.image.Get(), 3, 3), 0x00204060u);
}

// ---- PNG-stored bodies ----

TEST(voMipmap, PNGStoredBodyRoundTrips) {
    Image source = MakeImage(9, 5, 1, [](uint8_t, uint32_t x, uint32_t y) {
        return (x * 28u) << 24 | (y * 50u) << 16 | (x * y) << 8 | 0x33u;
    });
    Image stored(new voMipmap(9, 5, voMipmap::kARGB32Config, 1, voBitmap::kPNGCompression),
                 crStealRef);
    std::memcpy(stored->GetImage(), source->GetImage(), source->GetTotalSize());
    stored->SetFlags(voBitmap::kNoMaxSize);

    std::vector<uint8_t> bytes = Record(stored.Get());
    bytes.push_back(0xEE);
    ReadResult back = ReadRecord(bytes);
    EXPECT_EQ(back.left, 1u); // the PNG ends where its own chunks end
    ASSERT_NE(back.image->GetImage(), nullptr);
    EXPECT_EQ(back.image->GetCompressionType(), voBitmap::kUncompressed);
    EXPECT_EQ(back.image->GetFlags(), voBitmap::kAlphaChannelFlag); // the header's are not kept
    EXPECT_EQ(back.image->GetNumLevels(), 1);
    EXPECT_EQ(0, std::memcmp(back.image->GetImage(), source->GetImage(), source->GetTotalSize()));
}

// ---- Identity ----

TEST(voMipmap, ClassesAnswerForThemselvesTheirBasesAndTheReceiver) {
    Image mip(new voMipmap, crStealRef);
    crRef<voLODMipmap> lod(new voLODMipmap, crStealRef);
    crRef<voCubicEnvironmap> cube(new voCubicEnvironmap, crStealRef);

    for (uint16_t index : {uint16_t(4), uint16_t(3), uint16_t(2), uint16_t(0x21B)})
        EXPECT_EQ(mip->GetInterface(index), mip.Get()) << index;
    EXPECT_EQ(mip->GetInterface(5), nullptr);
    EXPECT_EQ(lod->GetInterface(301), lod.Get());
    EXPECT_EQ(lod->GetInterface(4), lod.Get());
    EXPECT_EQ(cube->GetInterface(5), cube.Get());
    EXPECT_EQ(cube->GetInterface(4), nullptr);
    EXPECT_EQ(voMipmap::ConvertNoRef(cube.Get()), nullptr);
    EXPECT_EQ(voMipmap::ConvertNoRef(lod.Get()), lod.Get());

    EXPECT_EQ(voFactory::Create(voBitmap::Index()), nullptr);
    EXPECT_EQ(voFactory::Create(0x00C7), nullptr); // the movie writer is abstract
    for (uint16_t index : {uint16_t(4), uint16_t(5), uint16_t(301)}) {
        crRef<voCreatable> made(voFactory::Create(index), crStealRef);
        ASSERT_TRUE(made) << index;
        EXPECT_EQ(made->ClassIndex(), index);
    }
}

// ---- corruption sweeps ----

namespace {

// Every line a refused image leaves is the one refusal line.
void ExpectOnlyRefusalLines(size_t linesBefore, size_t logBefore) {
    const std::string log = test::ResourcesLog().substr(logBefore);
    size_t lines = 0;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? end : end - at);
        if (!line.empty()) {
            EXPECT_NE(line.find("voMipmap: record dropped"), std::string::npos) << line;
            ++lines;
        }
        at = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_EQ(test::RefusalLines().size(), linesBefore + lines);
}

} // namespace

// Header values whose products (width x height x 4, rows x height, the sum
// over the levels) overflow 32 or even 64 bits must be refused before any
// buffer is sized by them.
TEST(voMipmap, SweepOfCountProductsIsRefusedBeforeAllocating) {
    Image m = SolidImage(4, 4, 0xFF336699);
    const std::vector<uint8_t> good = Record(m.Get());
    const uint32_t sizes[] = {1, 3, 0x10000, 0x10001, 0x40000000, 0x80000000, 0xFFFFFFFF};
    const uint8_t levels[] = {1, 2, 17, 255};
    const uint8_t kinds[] = {voBitmap::kUncompressed, voBitmap::kJPEGCompression,
                             voBitmap::kPNGCompression};
    size_t tried = 0;
    for (uint8_t kind : kinds) {
        for (uint32_t w : sizes) {
            for (uint32_t h : sizes) {
                for (uint8_t n : levels) {
                    if (w <= 4 && h <= 4)
                        continue; // sizes the record's bytes can hold
                    std::vector<uint8_t> bytes = good;
                    bytes[5] = kind;
                    PutLE32(bytes, kWidthAt, w);
                    PutLE32(bytes, kHeightAt, h);
                    PutLE32(bytes, kRowBytesAt, uint32_t(uint64_t(w) * 4));
                    PutLE32(bytes, kTotalAt, uint32_t(uint64_t(w) * h * 4));
                    bytes[kLevelsAt] = n;
                    const size_t lines = test::RefusalLines().size();
                    const size_t log = test::ResourcesLog().size();
                    ReadResult back = ReadRecord(bytes);
                    ASSERT_EQ(back.image->GetImage(), nullptr)
                        << int(kind) << " " << w << "x" << h << " " << int(n);
                    ExpectOnlyRefusalLines(lines, log);
                    ++tried;
                }
            }
        }
    }
    EXPECT_GT(tried, 100u);
}

// Images stored as JPEG or PNG nest whole encoded images (and a run-length
// alpha part) inside the record: every cut and a seeded run of byte flips
// either refuse the record or give an image whose buffer matches its size.
TEST(voMipmap, SweepOfNestedEncodedBodiesSeesOnlyCleanResults) {
    Image source = MakeImage(16, 8, 1, [](uint8_t, uint32_t x, uint32_t y) {
        return uint32_t(x * 16) << 24 | uint32_t(y * 32) << 16 | uint32_t(x * 16) << 8 | 0x40u;
    });
    Image jpeg = JPEGStored(source);
    Image png(new voMipmap(16, 8, voMipmap::kARGB32Config, 1, voBitmap::kPNGCompression),
              crStealRef);
    std::memcpy(png->GetImage(), source->GetImage(), source->GetTotalSize());

    std::mt19937 random(20241218);
    for (Image* stored : {&jpeg, &png}) {
        const std::vector<uint8_t> good = Record(stored->Get());
        SCOPED_TRACE(int((*stored)->GetCompressionType()));
        for (size_t length = 0; length < good.size(); length += 1 + length / 64) {
            ReadResult back = ReadRecord(std::vector<uint8_t>(good.begin(), good.begin() + length));
            if (back.image->GetImage()) {
                ASSERT_GE(back.image->GetTotalSize(),
                          uint64_t(back.image->GetWidth()) * back.image->GetHeight() * 4);
            }
        }
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> bytes = good;
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
                bytes[kDataAt + random() % (bytes.size() - kDataAt)] ^=
                    static_cast<uint8_t>(1 + random() % 255);
            ReadResult back = ReadRecord(bytes);
            if (!back.image->GetImage())
                continue;
            ASSERT_TRUE(
                voMipmap::IsSizeAcceptable(back.image->GetWidth(), back.image->GetHeight()));
            ASSERT_GE(back.image->GetTotalSize(),
                      uint64_t(back.image->GetWidth()) * back.image->GetHeight() * 4);
        }
    }
}
