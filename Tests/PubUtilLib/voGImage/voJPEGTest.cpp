// JPEG images: the length-prefixed stream form, files, and the error text.
#include "ImageTestSupport.h"

#include "support/TempDir.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <jpeglib.h>

using namespace imgtest;

namespace {

// Every test here shares this one object, so state set through it carries over: the write quality
// stays until the next SetWriteQuality call, and the last error text outlives the call that caused
// it.
voJPEG& Jpeg() {
    return voJPEG::Instance();
}

// Red rises by 12 per column and green by 12 per row, over blue 0x80 and alpha 0x40, so pixel (2,
// 1) is 0x40180C80. A coordinate up to 21 keeps its product in one byte (252). Larger images spill
// into the next channel, so use them to compare encoded sizes, not colours.
Image Colourful(uint32_t w, uint32_t h) {
    return MakeImage(w, h, 1, [](uint8_t, uint32_t x, uint32_t y) {
        return 0x40000000u | (x * 12) << 16 | (y * 12) << 8 | 0x80u;
    });
}

// A greyscale JPEG file made straight with libjpeg.
std::vector<uint8_t> GreyJPEG(uint32_t w, uint32_t h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, because creation itself
    // can already report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output with malloc and enlarges it as
    // needed. The caller owns the result.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults are chosen from in_color_space, so that field is set first. The quality comes
    // afterwards because this call would reset it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(w);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < h) {
        // Sixteen columns give 0, 16, 32 up to 240. A wider image would wrap round in the byte.
        for (uint32_t x = 0; x < w; ++x)
            row[x] = static_cast<uint8_t>(x * 16);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    // Finishing flushes the last bytes and stores the final pointer and size in out and size, so
    // neither may be read earlier. Destroying the compressor does not release that buffer, hence
    // the copy and the separate free.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// Builds the stream form by hand: a little-endian 32-bit length, then the JPEG bytes. The rewind
// puts the reader back on the length word.
void Prefixed(crRAMStream& stream, const std::vector<uint8_t>& jpeg) {
    stream.WriteLE32(static_cast<uint32_t>(jpeg.size()));
    stream.Write(static_cast<uint32_t>(jpeg.size()), jpeg.data());
    stream.Rewind();
}

} // namespace

TEST(voJPEG, StreamRoundTripKeepsSizeAndColourButNotAlpha) {
    Image src = Colourful(16, 12);
    const std::vector<uint8_t> before(src->GetImage(), src->GetImage() + src->GetTotalSize());

    crRAMStream stream;
    // High quality keeps the coding loss within the tolerance of 6 per channel used below.
    Jpeg().SetWriteQuality(95);
    ASSERT_TRUE(Jpeg().IWrite(src.Get(), &stream));
    EXPECT_EQ(voJPEG::GetLastError(), "Success");
    // The caller's pixels are left in their own byte order.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), src->GetImage()));

    const std::vector<uint8_t> bytes = test::StreamBytes(stream);
    ASSERT_GT(bytes.size(), 8u);
    // The length word counts the JPEG data alone, not its own four bytes.
    EXPECT_EQ(LE32At(bytes, 0), bytes.size() - 4);
    // FF D8 is the marker that starts a JPEG, here straight after the length word.
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[5], 0xD8);

    stream.Rewind();
    Image back = Adopt(Jpeg().IRead(&stream));
    ASSERT_TRUE(back);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(voJPEG::GetLastError(), "Success");
    EXPECT_EQ(back->GetWidth(), 16u);
    EXPECT_EQ(back->GetHeight(), 12u);
    EXPECT_EQ(back->GetNumLevels(), 1);
    EXPECT_EQ(back->GetPixelSize(), 32);
    EXPECT_EQ(back->GetCompressionType(), voBitmap::kJPEGCompression);
    EXPECT_EQ(back->GetUncompressedType(), voBitmap::kRGB8888);
    for (uint32_t y = 0; y < 12; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t got = Pixel(back.Get(), x, y), want = Pixel(src.Get(), x, y);
            // The source alpha is 0x40, so 0xFF shows that decoding fills in opaque alpha instead
            // of bringing the old value back.
            ASSERT_EQ(got >> 24, 0xFFu);
            // Shifts 0, 8 and 16 pick blue, green and red in turn; alpha was checked exactly
            // above.
            for (int s = 0; s < 24; s += 8)
                ASSERT_NEAR(int(got >> s & 0xFF), int(want >> s & 0xFF), 6) << x << "," << y;
        }
    }
}

TEST(voJPEG, WriteQualityStaysSet) {
    Image src = Colourful(64, 64);
    crRAMStream low, high;
    Jpeg().SetWriteQuality(5);
    ASSERT_TRUE(Jpeg().IWrite(src.Get(), &low));
    EXPECT_EQ(Jpeg().GetWriteQuality(), 5);
    Jpeg().SetWriteQuality(100);
    ASSERT_TRUE(Jpeg().IWrite(src.Get(), &high));
    // Both streams hold the same picture, so the difference in length comes from the quality
    // alone. Quality 100 remains set on the shared object after this test.
    EXPECT_LT(low.GetEOF(), high.GetEOF());
}

TEST(voJPEG, GreyscaleDecodesToGreyOpaquePixels) {
    crRAMStream stream;
    Prefixed(stream, GreyJPEG(16, 8));
    Image back = Adopt(Jpeg().ReadFromStream(&stream));
    ASSERT_TRUE(back);
    for (uint32_t x = 0; x < 16; ++x) {
        // The rows of the source are all alike, so row 3 can stand for any of them. Column 5 holds
        // 5 * 16 = 80, which should decode to about 0xFF505050.
        const uint32_t p = Pixel(back.Get(), x, 3);
        const uint32_t grey = p & 0xFF;
        EXPECT_EQ(p, 0xFF000000u | grey << 16 | grey << 8 | grey);
        EXPECT_NEAR(int(grey), int(x * 16), 2);
    }
}

TEST(voJPEG, UnreadableDataGivesNull) {
    // A valid JPEG, so that the case using it can fail through its length word alone.
    const std::vector<uint8_t> good = GreyJPEG(8, 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream; // the whole stream, length word included
        // True where the data gets as far as the decoder, whose message must then replace
        // "Success". For the other cases the error text is not checked.
        bool libjpegMessage;
    };
    auto prefixed = [](std::vector<uint8_t> body, uint32_t length) {
        // Lowest byte first: 0x7FFFFFF0 becomes F0 FF FF 7F. The length is passed apart from the
        // body so that the two can disagree.
        std::vector<uint8_t> out = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                    uint8_t(length >> 24)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    const Case cases[] = {
        {"empty stream", {}, false},
        {"length word cut short", {1, 0}, false},
        {"length beyond the bytes left", prefixed(good, 0x7FFFFFF0), false},
        {"not a JPEG", prefixed({1, 2, 3, 4, 5, 6, 7, 8}, 8), true},
        {"no data", prefixed({}, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crReadOnlyStream stream(static_cast<int>(c.stream.size()), c.stream.data());
        EXPECT_EQ(Jpeg().IRead(&stream), nullptr);
        if (c.libjpegMessage) {
            EXPECT_NE(voJPEG::GetLastError(), "Success");
        }
    }
    // The text of the last failed case is still held here, so it takes an explicit reset to return
    // to "Success".
    voJPEG::ResetLastError();
    EXPECT_EQ(voJPEG::GetLastError(), "Success");
}

TEST(voJPEG, WritingRefusesImagesItCannotEncode) {
    Image wide(new voMipmap(8, 8, voMipmap::kRGB16Config, 1), crStealRef);
    Image empty(new voMipmap, crStealRef);
    crRAMStream stream;
    EXPECT_FALSE(Jpeg().IWrite(wide.Get(), &stream));
    EXPECT_FALSE(Jpeg().IWrite(empty.Get(), &stream));
    // A refusal must come before the length word is written, or the stream would be left with a
    // partial record.
    EXPECT_EQ(stream.GetEOF(), 0u);
}

TEST(voJPEG, FilesArePlainJPEGReplacedOnlyOnSuccess) {
    test::TempDir dir;
    const std::string path = dir / "shot.jpg";
    Image src = Colourful(8, 8);
    ASSERT_TRUE(Jpeg().WriteToFile(path.c_str(), src.Get()));
    // Kept for two later uses: to show that a failed write changed nothing, and to cut a truncated
    // file from.
    const std::string bytes = test::TempDir::ReadFile(path);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF); // no length in front
    EXPECT_EQ(uint8_t(bytes[1]), 0xD8);

    Image back = Adopt(Jpeg().ReadFromFile(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 8u);

    // A failed write leaves the old file as it was, and no stray files.
    Image wide(new voMipmap(8, 8, voMipmap::kRGB16Config, 1), crStealRef);
    // The target exists and the image cannot be encoded; the next write has a good image but no
    // directory to put it in.
    EXPECT_FALSE(Jpeg().WriteToFile(path.c_str(), wide.Get()));
    EXPECT_EQ(test::TempDir::ReadFile(path), bytes);
    EXPECT_FALSE(Jpeg().WriteToFile((dir / "missing/shot.jpg").c_str(), src.Get()));
    int files = 0;
    // Counts the entries directly in the directory. Just shot.jpg may be there, so a temporary
    // file left by either failed write would make it 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);

    EXPECT_EQ(Jpeg().ReadFromFile((dir / "none.jpg").c_str()), nullptr);

    // An empty file and one cut inside its image give nothing, with the
    // library's reason kept for the second.
    dir.WriteFile("empty.jpg", "");
    EXPECT_EQ(Jpeg().ReadFromFile((dir / "empty.jpg").c_str()), nullptr);
    // Twenty bytes keep the FF D8 start marker, so the decoder accepts the beginning and then runs
    // out of data.
    dir.WriteFile("cut.jpg", bytes.substr(0, 20));
    EXPECT_EQ(Jpeg().ReadFromFile((dir / "cut.jpg").c_str()), nullptr);
    EXPECT_NE(voJPEG::GetLastError(), "Success");
}
