// PNG images: decoding every colour type into 32-bit pixels, writing with
// text fields, and files.
#include "ImageTestSupport.h"

#include "CoreLib/voProduct.h"
#include "support/TempDir.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>

#include <png.h>

using namespace imgtest;

namespace {

voPNG& Png() {
    return voPNG::Instance();
}

// ---- PNG files made straight with libpng ----

struct PngLayout {
    // Describes one small PNG by its raw parts, so that a test can pick a bit depth and colour
    // type which the engine's own writer need not produce.
    uint32_t width, height;
    int bitDepth, colorType;
    // Packed bytes of each row, one entry per line of height. png_write_row takes no length, so a
    // row must hold at least width times bits per pixel, rounded up to whole bytes: two 16-bit
    // RGBA pixels need 16 bytes, and 20000 one-bit pixels need 2500.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    // Alpha values for the first palette entries, in palette order. Left empty, no tRNS chunk is
    // written and the palette is opaque.
    std::vector<png_byte> trns;
};

// libpng calls this for every piece it writes. The I/O pointer is the vector handed to
// png_set_write_fn, and appending keeps the pieces in file order.
void Append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> MakePng(const PngLayout& layout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value, from any call below. The
    // failure is recorded without ending the test, and the caller goes on with an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "test PNG could not be made";
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alpha values must be set before png_write_info, which puts their chunks
    // ahead of the image data.
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.trns.empty())
        png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
    png_write_info(png, info);
    for (const auto& row : layout.rows)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Null from the reader becomes an empty Image, so callers test the result as a bool before they
// touch a pixel.
Image Decode(const std::vector<uint8_t>& bytes) {
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    return Adopt(Png().IRead(&stream));
}

// ---- Chunks of a written PNG ----

struct Chunk {
    std::string type;
    std::string data;
};

// Splits a PNG into its chunks, starting after the 8-byte signature. A chunk is a 4-byte length, a
// 4-byte type, the data and a 4-byte CRC, so an empty one such as IEND takes exactly 12 bytes. The
// input must be a whole PNG: the stored length is used as it stands and the CRC is passed over.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        // Lengths are big-endian. The casts keep a high first byte from being shifted into the
        // sign bit of an int. The bytes 0, 0, 0, 13 give 13, the length of IHDR, so the next chunk
        // starts at 8 + 12 + 13 = 33.
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                                uint32_t(png[at + 2]) << 8 | png[at + 3];
        Chunk chunk;
        chunk.type.assign(png.begin() + at + 4, png.begin() + at + 8);
        chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

// The tEXt fields in file order, and the chunk types in file order.
std::vector<std::pair<std::string, std::string>> TextFields(const std::vector<Chunk>& chunks) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const Chunk& c : chunks) {
        if (c.type != "tEXt")
            continue;
        // A NUL parts the key from the text. If there were none, find would give npos, npos + 1
        // would wrap to 0, and key and text would both be the whole data.
        const size_t zero = c.data.find('\0');
        fields.emplace_back(c.data.substr(0, zero), c.data.substr(zero + 1));
    }
    return fields;
}

std::vector<uint8_t> Written(voMipmap* image, const voPNG::TextFields& fields = {}) {
    crRAMStream stream;
    EXPECT_TRUE(Png().IWrite(image, &stream, fields));
    return test::StreamBytes(stream);
}

} // namespace

TEST(voPNG, RoundTripKeepsEveryByte) {
    // The four factors keep each channel within its byte, so none spills into its neighbour: the
    // last pixel, (6, 4), is 0xD8C82A0C. The alpha is 0 in column 0, which shows that fully
    // transparent pixels keep their colour too.
    Image src = MakeImage(7, 5, 1, [](uint8_t, uint32_t x, uint32_t y) {
        return (x * 36u) << 24 | (y * 50u) << 16 | (x * 7u) << 8 | (y * 3u);
    });
    std::vector<uint8_t> bytes = Written(src.Get());
    // This byte is not part of the PNG. A reader that took in more than the image would leave
    // nothing in the stream.
    bytes.push_back(0x42);
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    Image back = Adopt(Png().IRead(&stream));
    ASSERT_TRUE(back);
    EXPECT_EQ(stream.GetSizeLeft(), 1u); // reading stops at the PNG's end
    EXPECT_EQ(back->GetFlags(), voBitmap::kAlphaChannelFlag);
    EXPECT_EQ(back->GetCompressionType(), voBitmap::kUncompressed);
    EXPECT_EQ(back->GetNumLevels(), 1);
    // The sizes must match before the comparison, which reads that many bytes from both images.
    ASSERT_EQ(back->GetTotalSize(), src->GetTotalSize());
    EXPECT_EQ(0, std::memcmp(back->GetImage(), src->GetImage(), src->GetTotalSize()));
}

// Expected pixels are written 0xAARRGGBB. Palette index 0 is red with alpha 0x80, giving
// 0x80FF0000. Grey below 8 bits is stretched to the full range, so a set bit becomes 0xFF. A
// 16-bit sample keeps its high byte: 0x1234, 0x5678, 0x9ABC and alpha 0xDEF0 become 0xDE12569A.
TEST(voPNG, EveryColourTypeDecodesToFourBytes) {
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    struct Case {
        const char* name;
        PngLayout layout;
        uint32_t first, second; // pixels (0, 0) and (1, 0)
    };
    // clang-format off
    const Case cases[] = {
        {"palette with transparency",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 2}}, palette, {0x80, 0xFF, 0x10}},
         0x80FF0000, 0x100000FF},
        {"palette without transparency",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 2}}, palette, {}},
         0xFFFF0000, 0xFF0000FF},
        {"1-bit grey",
         {2, 1, 1, PNG_COLOR_TYPE_GRAY, {{0b01000000}}, {}, {}},
         0xFF000000, 0xFFFFFFFF},
        {"grey with alpha",
         {2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{0x40, 0x80, 0xC0, 0x00}}, {}, {}},
         0x80404040, 0x00C0C0C0},
        {"RGB",
         {2, 1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}, {}, {}},
         0xFF010203, 0xFF040506},
        {"16-bit RGBA reduced to 8 bits",
         {2, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA,
          {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0, 0, 0xFF, 0xFF, 0x01, 0x02}},
          {}, {}},
         0xDE12569A, 0x010000FF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image back = Decode(MakePng(c.layout));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetWidth(), 2u);
        EXPECT_EQ(back->GetPixelSize(), 32);
        EXPECT_EQ(Pixel(back.Get(), 0, 0), c.first);
        EXPECT_EQ(Pixel(back.Get(), 1, 0), c.second);
    }
}

TEST(voPNG, BadDataGivesNull) {
    Image src = SolidImage(4, 4, 0xFF00FF00);
    const std::vector<uint8_t> good = Written(src.Get());
    // Wider than any image the engine takes, though tiny on disk.
    const std::vector<uint8_t> huge =
        MakePng({20000, 1, 1, PNG_COLOR_TYPE_GRAY, {std::vector<uint8_t>(2500, 0)}, {}, {}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The cases fail at different points: no bytes at all, a wrong signature, image data that ends
    // halfway, a signature with no header after it, and a well-formed file whose width alone rules
    // it out.
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"enormous", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(c.bytes));
    }
}

// 4096 x 4096 is the largest image an age may hold: one pixel more a side
// is refused before its pixels are allocated, however small its file (an
// all-black 8192 x 8192 file is a few kilobytes).
TEST(voPNG, ImagesPastTheLargestAnAgeMayHoldAreRefused) {
    struct Case {
        uint32_t width, height;
        bool taken;
    };
    // The limit holds for each side and not just for the area: 4097 x 1 has few pixels and is
    // still refused.
    const Case cases[] = {
        {4096, 4096, true}, {4097, 1, false}, {1, 4097, false}, {8192, 8192, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PngLayout layout{c.width, c.height, 1, PNG_COLOR_TYPE_GRAY, {}, {}, {}};
        // One bit a pixel, rounded up to whole bytes: 4096 pixels take 512 bytes and 4097 take
        // 513.
        layout.rows.assign(c.height, std::vector<uint8_t>((c.width + 7) / 8, 0));
        const std::vector<uint8_t> file = MakePng(layout);
        // Keeps the files under 65536 bytes, so a refusal comes from the stated dimensions and not
        // from the size of the file.
        ASSERT_LT(file.size(), 64u << 10);
        Image back = Decode(file);
        EXPECT_EQ(bool(back), c.taken);
        if (back) {
            EXPECT_EQ(back->GetWidth(), c.width);
            EXPECT_EQ(back->GetHeight(), c.height);
        }
    }
}

TEST(voPNG, WrittenFilesCarrySoftwareAndCreationTimeFirst) {
    Image src = SolidImage(3, 3, 0xFF112233);
    const std::vector<Chunk> chunks = Chunks(Written(src.Get()));
    const auto fields = TextFields(chunks);
    // With no fields from the caller, only the two automatic ones are present. The checks below
    // index them, hence the ASSERT.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].first, "Software");
    EXPECT_EQ(fields[0].second, voProduct::ProductString().to_latin_1());
    EXPECT_EQ(fields[1].first, "Creation Time");
    EXPECT_TRUE(
        std::regex_match(fields[1].second, std::regex("[A-Z][a-z]{2}, \\d{2}-[A-Z][a-z]{2}-\\d{4} "
                                                      "\\d{2}:\\d{2}:\\d{2}")))
        << fields[1].second;

    // The text goes with the end, after the image data.
    size_t lastData = 0, firstText = chunks.size();
    // firstText starts at the chunk count, meaning none found yet, and is set once; lastData moves
    // on with each IDAT. If the first text follows the last IDAT, all the text does.
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "IDAT")
            lastData = i;
        if (chunks[i].type == "tEXt" && firstText == chunks.size())
            firstText = i;
    }
    EXPECT_LT(lastData, firstText);
    EXPECT_EQ(chunks.back().type, "IEND");
}

TEST(voPNG, CallersTextFieldsFollowInKeyOrder) {
    Image src = SolidImage(2, 2, 0xFF000000);
    voPNG::TextFields fields = {
        {"Zeta", "last"},
        {"Alpha", ST::string("caf\xC3\xA9")},            // é becomes Latin-1 0xE9
        {ST::string(std::string(100, 'K')), "long key"}, // cut to 79 bytes
        {" \tSpaced Key\r\n", "trimmed"},                // white space removed
        {"   ", "no key left"},                          // cannot be stored
    };
    const auto written = TextFields(Chunks(Written(src.Get(), fields)));
    // Two automatic fields and four of the five given here; the key of blanks is empty once
    // trimmed and is dropped.
    ASSERT_EQ(written.size(), 6u);
    // The order goes by the key as given. With its leading blank this one sorts before "Alpha",
    // although the trimmed "Spaced Key" would come after the long run of K.
    EXPECT_EQ(written[2], std::make_pair(std::string("Spaced Key"), std::string("trimmed")));
    EXPECT_EQ(written[3], std::make_pair(std::string("Alpha"), std::string("caf\xE9")));
    EXPECT_EQ(written[4], std::make_pair(std::string(79, 'K'), std::string("long key")));
    EXPECT_EQ(written[5], std::make_pair(std::string("Zeta"), std::string("last")));
}

TEST(voPNG, WritingRefusesImagesItCannotEncode) {
    Image wide(new voMipmap(4, 4, voMipmap::kRGB16Config, 1), crStealRef);
    Image empty(new voMipmap, crStealRef);
    crRAMStream stream;
    EXPECT_FALSE(Png().IWrite(wide.Get(), &stream, {}));
    EXPECT_FALSE(Png().IWrite(empty.Get(), &stream, {}));
    // Both refusals come before the first byte is written, so not even a signature is left in the
    // stream.
    EXPECT_EQ(stream.GetEOF(), 0u);
}

TEST(voPNG, FilesAreReplacedOnlyOnSuccess) {
    test::TempDir dir;
    const std::string path = dir / "shot.png";
    Image first = SolidImage(4, 4, 0xFF0000FF);
    ASSERT_TRUE(Png().WriteToFile(path.c_str(), first.Get(), {}));
    Image back = Adopt(Png().ReadFromFile(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixel(back.Get(), 3, 3), 0xFF0000FFu);

    // The bytes of the good file, to show that a refused write leaves it exactly as it was.
    const std::string before = test::TempDir::ReadFile(path);
    Image wide(new voMipmap(4, 4, voMipmap::kRGB16Config, 1), crStealRef);
    EXPECT_FALSE(Png().WriteToFile(path.c_str(), wide.Get(), {}));
    EXPECT_EQ(test::TempDir::ReadFile(path), before);
    // A missing folder is not created; the write just fails.
    EXPECT_FALSE(Png().WriteToFile((dir / "missing/shot.png").c_str(), first.Get(), {}));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    // Only shot.png is there: the failed writes left neither a partial file nor a new folder
    // behind.
    EXPECT_EQ(files, 1);

    Image second = SolidImage(2, 2, 0xFFFF0000);
    ASSERT_TRUE(Png().WriteToFile(path.c_str(), second.Get(), {}));
    back = Adopt(Png().ReadFromFile(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 2u);
    EXPECT_EQ(Png().ReadFromFile((dir / "none.png").c_str()), nullptr);
}
