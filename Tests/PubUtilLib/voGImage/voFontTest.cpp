// Fonts: the ".v2f" record, its refusals, and the layout and glyph renderers
// checked on the pixels of small renders.
#include "FontTestSupport.h"

#include "CoreLib/crUNIXStream.h"
#include "support/TempDir.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace fonttest;
using imgtest::Image;
using imgtest::Pixel;

namespace {

// Gives the exact bytes the engine's writer produces for a font, for comparison with a spec's
// bytes. The check is EXPECT rather than ASSERT because gtest's ASSERT macros return without a
// value, which a function returning a vector cannot do; after a failed write the caller still gets
// whatever reached the stream.
std::vector<uint8_t> WriteRaw(voFont* font) {
    crRAMStream stream;
    EXPECT_TRUE(font->WriteRaw(&stream));
    return test::StreamBytes(stream);
}

// A cleared 32-bit image.
Image Blank(uint32_t width, uint32_t height) {
    // Starting from all-zero pixels lets the tests below read any nonzero pixel as drawn.
    return imgtest::SolidImage(width, height, 0);
}

// The full-alpha mode: each drawn pixel's alpha is the glyph's value, which
// the block font makes the character's code.
void UseCodeMode(voFont* font) {
    // Opaque black keeps the glyph's value unscaled: with 'a' (97) the alpha becomes 97 * 255 /
    // 255 = 97, which AlphaRow can show as the letter again. Clearing all render flags undoes this
    // mode, so tests that reset the flags must call this afterwards.
    font->SetRenderFlag(voFont::kRenderIntoAlpha, true);
    font->SetRenderColor(0xFF000000);
}

// First and last rows of the image that hold anything (-1 when none).
std::pair<int, int> DrawnRows(voMipmap* image) {
    // Both results are inclusive row numbers. One nonzero pixel settles a row, so the scan leaves
    // it at once; empty rows between two drawn ones do not show in the result.
    int first = -1, last = -1;
    for (uint32_t y = 0; y < image->GetHeight(); ++y) {
        for (uint32_t x = 0; x < image->GetWidth(); ++x) {
            if (Pixel(image, x, y) != 0) {
                if (first < 0)
                    first = int(y);
                last = int(y);
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// ---- Records ----

TEST(voFontRecordTest, WriterOutputReadsBackByteForByte) {
    // Sixteen one-bit pixels make two bytes a row, hence height * 2 row bytes below. The three
    // glyphs differ in height, baseline and kerning, so a reader that mixed up records or fields
    // would show.
    FontSpec oneBit;
    oneBit.face = "Bits";
    oneBit.width = 16;
    oneBit.bpp = 1;
    oneBit.firstChar = 'A';
    for (int i = 0; i < 3; ++i) {
        Glyph g;
        g.height = 3 + i;
        g.baseline = 2 + i;
        // -1.5 and multiples of 0.25 are exact in binary floating point, so the kerning can be
        // compared with plain equality after the round trip.
        g.leftKern = -1.5f;
        g.rightKern = 0.25f * i;
        for (uint32_t r = 0; r < g.height * 2; ++r)
            g.rows.push_back(static_cast<uint8_t>(0x5A ^ (r * 37 + i)));
        oneBit.glyphs.push_back(g);
    }
    // A face of 256 characters fills the record's 256-byte name field completely and leaves no
    // room for a terminating zero; the reader has to stop at the field's end by itself.
    FontSpec longFace = BlockFontSpec(std::string(256, 'F'), 200,
                                      voFont::kFlagBold | voFont::kFlagItalic, 'a', 'c');
    // No glyphs and a zero cell width: both the bitmap and the character table are empty, and the
    // record still has to read and write.
    FontSpec empty;
    empty.width = 0;

    for (const FontSpec& spec : {BlockFontSpec(), oneBit, longFace, empty}) {
        // Eight characters are enough to tell the specs apart and keep the 256-character face out
        // of the failure output.
        SCOPED_TRACE(spec.face.substr(0, 8));
        const std::vector<uint8_t> original = BuildV2F(spec);
        crRef<voFont> font = ReadFont(original);
        // The fields are compared with the spec as well as the bytes further down, because a
        // reader and writer that swapped the same two fields would still reproduce the original
        // bytes.
        EXPECT_EQ(font->GetFace(), ST::string(spec.face));
        EXPECT_EQ(font->GetSize(), spec.size);
        EXPECT_EQ(font->GetFlags(), spec.flags);
        EXPECT_EQ(font->GetBPP(), spec.bpp);
        EXPECT_EQ(font->GetFirstChar(), spec.firstChar);
        // ASSERT stops here on a wrong count, since the loop below indexes the font's characters
        // by the spec's count.
        ASSERT_EQ(font->GetNumChars(), spec.glyphs.size());
        for (size_t i = 0; i < spec.glyphs.size(); ++i) {
            EXPECT_EQ(font->GetCharacter(i).fHeight, spec.glyphs[i].height);
            EXPECT_EQ(font->GetCharacter(i).fBaseline, spec.glyphs[i].baseline);
            EXPECT_EQ(font->GetCharacter(i).fLeftKern, spec.glyphs[i].leftKern);
            EXPECT_EQ(font->GetCharacter(i).fRightKern, spec.glyphs[i].rightKern);
        }

        // The engine's writer gives the same bytes, and so does a second
        // generation.
        const std::vector<uint8_t> written = WriteRaw(font.Get());
        EXPECT_EQ(written, original);
        EXPECT_EQ(WriteRaw(ReadFont(written).Get()), original);
    }
}

TEST(voFontRecordTest, FontFilesAndKeyedRecordsRoundTrip) {
    test::TestResMgrScope mgr;
    const std::vector<uint8_t> bytes = BuildV2F(BlockFontSpec("Sans", 10));
    crRef<voFont> font = KeyedFont(mgr.Get(), bytes, "Sans-10");

    // Through a file, as the font converter writes and the cache reads.
    test::TempDir dir;
    const std::string path = dir / "Sans-10.v2f";
    {
        // Leaving the block destroys the output stream before the file is read back by path.
        crUNIXStream out;
        ASSERT_TRUE(out.Open(path.c_str(), "wb"));
        EXPECT_TRUE(font->WriteRaw(&out));
    }
    // Comparing the file itself, before the engine reads it, shows that the writer adds nothing
    // around the record; the reader is then tested on known content.
    EXPECT_EQ(test::TempDir::ReadFile(path), std::string(bytes.begin(), bytes.end()));
    crRef<voFont> fromFile(new voFont, crStealRef);
    {
        crUNIXStream in;
        ASSERT_TRUE(in.Open(path.c_str(), "rb"));
        EXPECT_TRUE(fromFile->ReadRaw(&in));
    }
    EXPECT_EQ(WriteRaw(fromFile.Get()), bytes);

    // In a page: the key, then the font file's record.
    crRAMStream page;
    font->Write(&page, mgr.Get());
    // Reading starts where writing started; without the rewind the stream would stand at its end.
    page.Rewind();
    crRef<voFont> fromPage(new voFont, crStealRef);
    // The crRef holds one reference and the key that Read will give this font stands for another,
    // so that one is taken by hand. The old font must give up its key before Read, as both would
    // otherwise claim "Sans-10" in the same manager.
    fromPage->Ref();       // the key's
    font->SetKey(voKey()); // the key moves to the font read back
    fromPage->Read(&page, mgr.Get());
    // Being at the end proves that Read consumed exactly what Write produced, key and record
    // together.
    EXPECT_TRUE(page.AtEnd());
    EXPECT_EQ(fromPage->GetKey()->GetName(), ST::string("Sans-10"));
    EXPECT_EQ(WriteRaw(fromPage.Get()), bytes);
    // Takes the key off again while the resource manager still exists; mgr was declared first and
    // is therefore destroyed last.
    fromPage->SetKey(voKey());
}

TEST(voFontRecordTest, TinyOneBitBitmapHasNoBitmapBytes) {
    FontSpec spec;
    // The bitmap's size is width * height * bits per pixel / 8, rounded down: 7 * 1 * 1 / 8 = 0
    // bytes. The glyph still has a height of 1, so a size of zero must not be taken for a missing
    // glyph.
    spec.width = 7;
    spec.bpp = 1;
    spec.glyphs.push_back(Glyph{1, 1, 0.f, 0.f, {}}); // 7 pixels in all, no row bytes
    const std::vector<uint8_t> bytes = BuildV2F(spec);
    // The first character's code follows the bits-per-pixel byte directly.
    ASSERT_EQ(bytes.size(), 256u + 1 + 16 + 1 + 2 + 4 + 20);
    EXPECT_EQ(bytes[256 + 1 + 16], 1);      // bits per pixel
    EXPECT_EQ(bytes[256 + 1 + 16 + 1], 32); // first character, low byte

    crRef<voFont> font = ReadFont(bytes);
    EXPECT_EQ(font->GetNumChars(), 1u);
    EXPECT_EQ(WriteRaw(font.Get()), bytes);
}

TEST(voFontRecordTest, MetricsComeFromTheGlyphsNotTheStoredHeight) {
    FontSpec spec;
    // The four glyphs get codes 126 to 129, on both sides of 128, where characters stop counting
    // towards the ascent.
    spec.firstChar = 126;
    // SolidGlyph takes width, height, baseline and value. The baselines of codes 126 and 127 are 4
    // and 1, so the ascent is 4, not the 9 of code 128. Height minus baseline gives 1, 2, 1 and 2
    // - (-3) = 5, so the descent is 5. The tallest glyph has 10 rows.
    spec.glyphs = {SolidGlyph(4, 5, 4, 1), SolidGlyph(4, 3, 1, 1), SolidGlyph(4, 10, 9, 1),
                   SolidGlyph(4, 2, -3, 1)};
    std::vector<uint8_t> bytes = BuildV2F(spec);
    // Changes the low byte of the stored largest height; the result must still be 10, worked out
    // from the glyphs.
    bytes[256 + 1 + 12] = 0x77; // a wrong stored largest height

    crRef<voFont> font = ReadFont(bytes);
    // Codes 128 and 129 raise the descent and the largest height, not the
    // ascent.
    EXPECT_EQ(font->GetFontAscent(), 4);
    EXPECT_EQ(font->GetFontDescent(), 5);
    EXPECT_EQ(font->GetMaxCharHeight(), 10u);
}

TEST(voFontRecordTest, DamagedRecordsAreRefusedAndLeaveTheFontEmpty) {
    // Three 4x4 glyphs of 8 bits make a bitmap 4 wide and 12 high, 48 bytes. The damage below is
    // measured against that size.
    const FontSpec base = BlockFontSpec("Test", 12, 0, 'a', 'c');
    const std::vector<uint8_t> good = BuildV2F(base);
    // After the 256-byte face and one more byte come four 32-bit fields, the width second and the
    // height third, then the bits-per-pixel byte at 256 + 1 + 16. The bitmap follows that byte.
    const size_t widthAt = 256 + 1 + 4, heightAt = widthAt + 4, bppAt = 256 + 1 + 16;
    // The character table ends the record, so it is found from the back: three records of 20
    // bytes, with the 32-bit character count just before them. A record holds bitmap offset,
    // height, baseline, left and right kerning, 4 bytes each.
    const size_t tableAt = good.size() - 3 * 20;
    const size_t countAt = tableAt - 4;
    auto putLE32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Goes through the float's bit pattern, so that a NaN is stored as it is.
    auto putFloat = [&](std::vector<uint8_t>& b, size_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        putLE32(b, at, v);
    };

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Offset 40 in the table is the third record, whose glyph starts at byte 32. A start of 49
    // lies past the 48 bytes, and 5 rows of 4 bytes from 32 end at 52. A bitmap height of 100 asks
    // for 400 bytes in a record of 388. With width 40000 the height is 0, so the bitmap is empty
    // and the width alone has to cause the refusal.
    const Case cases[] = {
        {"face is not UTF-8", [](auto& b) { b[0] = 0xC3, b[1] = 0x28; }},
        {"glyph starts past the bitmap", [&](auto& b) { putLE32(b, tableAt + 40, 49); }},
        {"glyph runs past the bitmap", [&](auto& b) { putLE32(b, tableAt + 44, 5); }},
        {"cell width beyond the render state",
         [&](auto& b) { putLE32(b, widthAt, 40000), putLE32(b, heightAt, 0); }},
        {"bitmap size beyond 32 bits",
         [&](auto& b) { putLE32(b, widthAt, 32767), putLE32(b, heightAt, 1u << 20); }},
        {"bitmap longer than the file", [&](auto& b) { putLE32(b, heightAt, 100); }},
        {"character count beyond the file", [&](auto& b) { putLE32(b, countAt, 0xFFFFFFFF); }},
        {"kerning not a number",
         [&](auto& b) { putFloat(b, tableAt + 12, std::numeric_limits<float>::quiet_NaN()); }},
        {"kerning out of range", [&](auto& b) { putFloat(b, tableAt + 16, 1e9f); }},
        {"baseline out of range", [&](auto& b) { putLE32(b, tableAt + 8, 0x80000000u); }},
        {"record cut short", [](auto& b) { b.resize(b.size() - 1); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so one fault is tested at a time and the reason for a
        // refusal is clear.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        crRef<voFont> font(new voFont, crStealRef);
        crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
        // The refusal log grows over the test run, so the check is for exactly one more line than
        // before this read, not for a total of one.
        const size_t refusals = test::RefusalLines().size();
        EXPECT_FALSE(font->ReadRaw(&stream));
        const std::vector<std::string> lines = test::RefusalLines();
        ASSERT_EQ(lines.size(), refusals + 1);
        EXPECT_NE(lines.back().find("voFont: record dropped"), std::string::npos) << lines.back();
        // After a refusal no part of the record may remain, even when the fault sits in the last
        // table entry and the face and sizes had been read by then.
        EXPECT_EQ(font->GetNumChars(), 0u);
        EXPECT_TRUE(font->GetFace().empty());
        EXPECT_EQ(font->GetWidth(), 0u);
    }

    // A glyph without bitmap rows still has to fit the render state.
    FontSpec tall;
    // With a cell width of 0 the glyph needs no bitmap bytes, so its 40000 rows pass any check
    // against the bitmap. The refusal has to come from the height itself, which is beyond a signed
    // 16-bit value.
    tall.width = 0;
    tall.glyphs.push_back(Glyph{40000, 0, 0.f, 0.f, {}});
    const std::vector<uint8_t> bytes = BuildV2F(tall);
    crRef<voFont> font(new voFont, crStealRef);
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    EXPECT_FALSE(font->ReadRaw(&stream));
    (void)bppAt;
}

// The bitmap's size is the product of three header counts, and the
// character table's the product of its count and the record size: a sweep
// over values whose products pass 32 bits (or wrap to small numbers) must
// refuse every one before sizing anything by it.
TEST(voFontRecordTest, SweepOfCountProductsIsRefused) {
    const std::vector<uint8_t> good = BuildV2F(BlockFontSpec("Products", 9, 0, 'a', 'c'));
    const size_t widthAt = 256 + 1 + 4, heightAt = widthAt + 4, bppAt = 256 + 1 + 16;
    const size_t countAt = good.size() - 3 * 20 - 4;
    auto putLE32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Even the smallest product, 0x100 * 0x100 at 1 bit, needs 8192 bytes, far more than the
    // record holds, so no combination is valid. Others wrap in 32 bits: 0x10000 * 0x10000 becomes
    // 0, and 0x20000000 * 8 does too, which would look like an empty bitmap to narrow arithmetic.
    const uint32_t sizes[] = {0x100, 0x10000, 0x10001, 0x7FFF, 0x20000000, 0xFFFFFFFF};
    const uint8_t bpps[] = {1, 8, 32, 255};
    for (uint32_t w : sizes) {
        for (uint32_t h : sizes) {
            for (uint8_t bpp : bpps) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << int(bpp));
                std::vector<uint8_t> bytes = good;
                putLE32(bytes, widthAt, w);
                putLE32(bytes, heightAt, h);
                bytes[bppAt] = bpp;
                crRef<voFont> font(new voFont, crStealRef);
                crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
                ASSERT_FALSE(font->ReadRaw(&stream));
                ASSERT_EQ(font->GetNumChars(), 0u);
            }
        }
    }
    // Character counts whose table would wrap 32 bits at 20 bytes a record.
    for (uint32_t count : {0x0CCCCCCDu, 0x80000000u, 0xFFFFFFFFu, 4u}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes = good;
        putLE32(bytes, countAt, count);
        crRef<voFont> font(new voFont, crStealRef);
        crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
        ASSERT_FALSE(font->ReadRaw(&stream));
    }
}

TEST(voFontRecordTest, CorruptionSweepSeesOnlyCleanRefusals) {
    const std::vector<uint8_t> good = BuildV2F(BlockFontSpec("Sweep", 9, 0, 'a', 'c'));

    // Every truncation is refused.
    for (size_t length = 0; length < good.size(); ++length) {
        crRef<voFont> font(new voFont, crStealRef);
        crReadOnlyStream stream(static_cast<int>(length), good.data());
        ASSERT_FALSE(font->ReadRaw(&stream)) << "length " << length;
        ASSERT_EQ(font->GetNumChars(), 0u);
    }

    // Byte flips: a font is either refused or usable, and a usable one draws
    // and measures inside its image in every mode.
    std::mt19937 random(20240607);
    const uint32_t modes[] = {
        0,
        voFont::kRenderWrap | voFont::kRenderJustXRight,
        voFont::kRenderClip | voFont::kRenderJustXCenter | voFont::kRenderJustYBottom,
        voFont::kRenderScaleAA | voFont::kRenderItalic | voFont::kRenderWrap,
        voFont::kRenderIntoAlpha | voFont::kRenderAlphaPremultiplied | voFont::kRenderShadow,
    };
    int accepted = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes = good;
        // One to three bytes are changed. Each is XORed with 1 to 255, not 0, so a flip on its own
        // does change its byte.
        const int flips = 1 + int(random() % 3);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);

        crRef<voFont> font(new voFont, crStealRef);
        crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
        if (!font->ReadRaw(&stream)) {
            ASSERT_EQ(font->GetNumChars(), 0u);
            continue;
        }
        ++accepted;
        // Computed in 64 bits, since damaged sizes may multiply past 32. The assertion below is
        // the reader's promise to the renderers: each glyph's rows lie inside the bitmap, and
        // drawing relies on it without checking again here.
        const uint64_t rowBytes = uint64_t(font->GetWidth()) * font->GetBPP() / 8;
        const uint64_t bitmap = uint64_t(font->GetWidth()) * font->GetHeight() * font->GetBPP() / 8;
        for (size_t c = 0; c < font->GetNumChars(); ++c) {
            const voFont::voCharacter& ch = font->GetCharacter(c);
            ASSERT_LE(ch.fBitmapOff + ch.fHeight * rowBytes, bitmap);
        }
        Image image = Blank(24, 12);
        for (uint32_t mode : modes) {
            // Flags stay on the font between renders, so they are cleared before each mode;
            // otherwise the modes would pile up.
            font->SetRenderFlag(0xFFFFFFFF, false);
            font->SetRenderFlag(mode, true);
            font->SetRenderColor(0xC0FF8040);
            font->SetRenderClipRect(3, 2, 14, 9);
            font->RenderString(image.Get(), 2, 5, ST::string("abc cab. ba"));
            // 0xFFFC and 0xFFFE are -4 and -2 as signed 16-bit numbers, which puts the start of
            // the text above and to the left of the image. Nothing is compared after these calls:
            // they have to finish without touching memory outside the image.
            font->RenderString(image.Get(), 0xFFFC, 0xFFFE, ST::string("cba"));
            font->CalcStringWidth(ST::string("abcabc"));
        }
    }
    // Guards the test itself: if each damaged record were refused, the drawing part would never
    // have run.
    EXPECT_GT(accepted, 0); // some flips land where any value is fine
}

// ---- Layout without wrapping ----

TEST(voFontLayoutTest, JustificationAndClippingPlaceTheText) {
    struct Case {
        const char* name;
        uint32_t flags;
        voFont::voClipRect clip;
        uint16_t x, y;
        const char* text;
        int firstRow, lastRow; // rows that hold anything
        const char* firstRowText;
    };
    const std::string dots(32, '.');
    // Cells are 4 wide, 4 high, with the baseline on their last row. Without wrapping, centre and
    // right choose where the text starts, not where it is balanced: centre from x 4 in 32 columns
    // starts at (4 + 32) / 2 = 18, right starts at 32 and shows nothing. Vertical centre puts the
    // baseline at half the height, row 4 of 8 or row 3 of 6. The clip from column 6, 6 wide, keeps
    // columns 6 to 11: half of b and all of c.
    const Case cases[] = {
        {"left, top",
         voFont::kRenderJustYTop,
         {},
         4,
         0,
         "ab",
         0,
         3,
         "....aaaabbbb...................."},
        {"force-left is left without wrapping",
         voFont::kRenderJustXForceLeft | voFont::kRenderJustYTop,
         {},
         4,
         0,
         "ab",
         0,
         3,
         "....aaaabbbb...................."},
        {"centre between x and the right edge",
         voFont::kRenderJustXCenter | voFont::kRenderJustYTop,
         {},
         4,
         0,
         "ab",
         0,
         3,
         "..................aaaabbbb......"},
        {"right starts at the right edge",
         voFont::kRenderJustXRight | voFont::kRenderJustYTop,
         {},
         4,
         0,
         "ab",
         -1,
         -1,
         ""},
        {"right starts at the clip rectangle's edge",
         voFont::kRenderJustXRight | voFont::kRenderJustYTop | voFont::kRenderClip,
         {0, 0, 16, 8},
         0,
         0,
         "ab",
         0,
         3,
         "................aaaabbbb........"},
        {"baseline",
         voFont::kRenderJustYBaseline,
         {},
         0,
         5,
         "ab",
         2,
         5,
         "aaaabbbb........................"},
        {"vertical centre",
         voFont::kRenderJustYCenter,
         {},
         0,
         0,
         "ab",
         1,
         4,
         "aaaabbbb........................"},
        {"bottom",
         voFont::kRenderJustYBottom,
         {},
         0,
         0,
         "ab",
         3,
         6,
         "aaaabbbb........................"},
        {"vertical centre inside the clip rectangle",
         voFont::kRenderJustYCenter | voFont::kRenderClip,
         {0, 0, 32, 6},
         0,
         0,
         "ab",
         0,
         3,
         "aaaabbbb........................"},
        {"clipped left and right",
         voFont::kRenderJustYTop | voFont::kRenderClip,
         {6, 0, 6, 8},
         0,
         0,
         "abcd",
         0,
         3,
         "......bbcccc...................."},
        {"clipped top and bottom",
         voFont::kRenderJustYTop | voFont::kRenderClip,
         {0, 1, 32, 2},
         0,
         0,
         "ab",
         1,
         2,
         "aaaabbbb........................"},
        {"characters without a glyph are skipped",
         voFont::kRenderJustYTop,
         {},
         0,
         0,
         "a\x01\x7f"
         "b",
         0,
         3,
         "aaaabbbb........................"},
    };

    crRef<voFont> font = BlockFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Blank(32, 8);
        // Order matters: clear what the last case left, then set the code mode, then add this
        // case's flags. Clearing later would drop the code mode that AlphaRow depends on.
        font->SetRenderFlag(0xFFFFFFFF, false);
        UseCodeMode(font.Get());
        font->SetRenderFlag(c.flags, true);
        font->SetRenderClipRect(c.clip.fX, c.clip.fY, c.clip.fWidth, c.clip.fHeight);
        font->RenderString(image.Get(), c.x, c.y, ST::string(c.text));

        const auto rows = DrawnRows(image.Get());
        EXPECT_EQ(rows.first, c.firstRow);
        EXPECT_EQ(rows.second, c.lastRow);
        // A case that expects nothing drawn has first row -1, and there is no row to compare.
        if (rows.first >= 0) {
            EXPECT_EQ(AlphaRow(image.Get(), rows.first), c.firstRowText);
        }
    }
}

TEST(voFontLayoutTest, KerningMovesThePenAndMeasuringLeavesTheFirstOneOut) {
    // Kerning loses its fraction towards zero: 2.7 moves 'a' by 2, and 1.9 widens the cell of 'b'
    // from 4 to 5.
    FontSpec spec = BlockFontSpec("Kern", 12, 0, 'a', 'c');
    spec.glyphs[0].leftKern = 2.7f;  // 'a': moved 2 right
    spec.glyphs[1].leftKern = -1.f;  // 'b': 1 left
    spec.glyphs[1].rightKern = 1.9f; // and a cell of 5
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    Image image = Blank(32, 8);
    UseCodeMode(font.Get());
    font->SetRenderYJustify(voFont::kRenderJustYTop);
    uint16_t lastX = 0, lastY = 0;
    font->RenderString(image.Get(), 0, 0, ST::string("abc"), &lastX, &lastY);
    // a at 2..5, pen 6; b at 5..8, pen 10; c at 10..13.
    EXPECT_EQ(AlphaRow(image.Get(), 0), "..aaabbbb.cccc..................");
    EXPECT_EQ(lastX, 14);
    EXPECT_EQ(lastY, 3);

    // The first character's negative kerning is taken off before measuring,
    // so the width is that of the cells; a positive one cannot start the pen
    // left of 0 and counts.
    EXPECT_EQ(font->CalcStringWidth(ST::string("b")), 5);
    EXPECT_EQ(font->CalcStringWidth(ST::string("bc")), 9);
    EXPECT_EQ(font->CalcStringWidth(ST::string("a")), 6);
}

TEST(voFontLayoutTest, AGrowingMeasureGivesEachLeadingPartsWidth) {
    // Kerning both ways, a cell that moves the pen back, a cell wide enough
    // to saturate the pen, characters without a glyph and a 0 in the text.
    FontSpec spec = BlockFontSpec("Kern", 12, 0, 'a', 'e');
    spec.glyphs[0].leftKern = 2.7f;
    spec.glyphs[1].leftKern = -3.f;
    spec.glyphs[1].rightKern = 1.9f;
    // The cell of 'c' is 4 - 9 = -5, so the pen goes back and a longer text can end further left
    // than a shorter one.
    spec.glyphs[2].rightKern = -9.f;
    // One 'd' is 30004 wide. The second would bring the pen to 60008, past the signed 16-bit limit
    // of 32767.
    spec.glyphs[3].rightKern = 30000.f;
    crRef<voFont> font = ReadFont(BuildV2F(spec));
    const std::vector<std::wstring> texts = {
        L"abcabc", L"bac", L"cccab", L"dddd", L"xaxb", L"ab\0cd", std::wstring(1, L'\0') + L"ab",
        L"eeee",
    };
    for (bool half : {false, true}) {
        font->SetRenderFlag(voFont::kRenderScaleAA, half);
        for (const std::wstring& text : texts) {
            SCOPED_TRACE(std::string(text.begin(), text.end()) + (half ? " at half size" : ""));
            // BeginMeasure is given the first character because its negative kerning is left out
            // of the width, but it does not count that character. The loop therefore starts at
            // index 0, and after each step the pen must agree with a fresh measurement of the same
            // leading part.
            voFont::voMeasurePen pen = font->BeginMeasure(text[0]);
            for (size_t i = 0; i < text.size(); ++i) {
                font->MeasureChar(pen, text[i]);
                EXPECT_EQ(pen.Width(), font->CalcStringWidth(text.substr(0, i + 1))) << i;
            }
        }
    }
}

TEST(voFontLayoutTest, OnlyThirtyTwoBitImagesAreDrawnInto) {
    crRef<voFont> font = BlockFont();
    UseCodeMode(font.Get());
    font->SetRenderYJustify(voFont::kRenderJustYTop);

    Image sixteen = imgtest::Adopt(new voMipmap(32, 8, voMipmap::kRGB16Config, 1));
    // The whole buffer is copied and compared afterwards, so the test does not depend on what the
    // new image contains.
    const std::vector<uint8_t> before(sixteen->GetImage(),
                                      sixteen->GetImage() + sixteen->GetTotalSize());
    font->RenderString(sixteen.Get(), 0, 0, ST::string("abc"));
    EXPECT_EQ(
        std::vector<uint8_t>(sixteen->GetImage(), sixteen->GetImage() + sixteen->GetTotalSize()),
        before);

    // Measuring needs no image at all.
    EXPECT_EQ(font->CalcStringWidth(ST::string("abc")), 12);
    uint16_t width, height, ascent, lastX, lastY;
    uint32_t fitted;
    // Without a wrapping box the whole text is laid out, so all 3 bytes count as fitted.
    font->CalcStringExtents(ST::string("abc"), width, height, ascent, fitted, lastX, lastY);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 4); // top-justified: baseline 3 plus the descent
    EXPECT_EQ(ascent, 3);
    EXPECT_EQ(fitted, 3u);
}

TEST(voFontLayoutTest, PixelsOutsideTheImageAreNeverWritten) {
    crRef<voFont> font = BlockFont();
    UseCodeMode(font.Get());
    // A small image inside a larger buffer would hide overruns from the
    // sanitizer, so the image is exactly its pixels.
    for (uint32_t flags :
         {0u, uint32_t(voFont::kRenderJustXRight), uint32_t(voFont::kRenderJustYBottom),
          uint32_t(voFont::kRenderClip), uint32_t(voFont::kRenderWrap)}) {
        // Eleven characters of 4 columns need 44 columns where the image has 8, so each flag set
        // has to drop pixels at some edge.
        Image image = Blank(8, 4);
        font->SetRenderFlag(voFont::kRenderJustXMask | voFont::kRenderJustYMask |
                                voFont::kRenderClip | voFont::kRenderWrap,
                            false);
        font->SetRenderFlag(flags, true);
        // The rectangle reaches well beyond the image on all sides, so clipping to it is not
        // enough; the image's own bounds must hold as well.
        font->SetRenderClipRect(-20, -20, 100, 100);
        // 0xFFFD and 0xFFFF are -3 and -1 as signed values. Together with the others, the text
        // starts left of, inside, at the last column of and far beyond the image.
        for (uint16_t x : {uint16_t(0xFFFD), uint16_t(6), uint16_t(7), uint16_t(9000)})
            for (uint16_t y : {uint16_t(0xFFFF), uint16_t(1), uint16_t(5), uint16_t(30000)})
                font->RenderString(image.Get(), x, y, ST::string("abcdefgh ij"));
    }
}

// ---- Word wrapping ----

TEST(voFontWrapTest, LinesBreakAsTheBoxAllows) {
    struct Case {
        const char* name;
        const char* text;
        int16_t boxWidth, boxHeight;
        int16_t indent, spacing;
        std::vector<std::string> lines; // one per line of 4 + spacing rows
    };
    // A line is full when a cell's end reaches the box's width: in 20 columns a fifth cell would
    // end at 20, so four fit. In "the end..." the dots end at 32, 36 and 40, so those three box
    // widths fill the line at the first, second and third dot. "stops above" has 10 rows, enough
    // for two lines of 4 but not for a third.
    const Case cases[] = {
        {"words move whole", "aaa bbb", 20, 32, 0, 0, {"aaa", "bbb"}},
        {"a word longer than the line is split", "aaaaaaa", 20, 32, 0, 0, {"aaaa", "aaa"}},
        {"a break right at the edge", "aaaa bbb", 20, 32, 0, 0, {"aaaa", "bbb"}},
        {"a comma stays on its line", "one, two", 20, 32, 0, 0, {"one,", "two"}},
        {"an ellipsis filling at its second dot moves with its word",
         "the end...",
         36,
         32,
         0,
         0,
         {"the", "end..."}},
        {"an ellipsis filling at its third dot moves with its word",
         "the end...",
         40,
         32,
         0,
         0,
         {"the", "end..."}},
        {"an ellipsis filling at its first dot moves with its word",
         "the end...",
         32,
         32,
         0,
         0,
         {"the", "end..."}},
        {"line feeds", "a\nb c\n\nd", 64, 32, 0, 0, {"a", "b c", "", "d"}},
        {"a leading line feed", "\nab", 64, 32, 0, 0, {"", "ab"}},
        {"breaks after a break are skipped", "aaa  ,;bb", 16, 32, 0, 0, {"aaa", "bb"}},
        {"stops above the box's bottom", "aa bb cc dd", 12, 10, 0, 0, {"aa", "bb", ""}},
        {"line spacing", "aa bb", 12, 32, 0, 2, {"aa", "bb"}},
        {"the first line is indented", "ab cd", 20, 32, 4, 0, {" ab", "cd"}},
        {"an indent without room moves the text down", "aaa bbb", 20, 32, 4, 0, {"", "aaa", "bbb"}},
    };

    crRef<voFont> font = BlockFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Blank(64, 32);
        font->SetRenderFlag(0xFFFFFFFF, false);
        UseCodeMode(font.Get());
        font->SetRenderYJustify(voFont::kRenderJustYTop);
        // Indent and spacing are set for each case, zeros included, so that a value from the case
        // before cannot carry over.
        font->SetRenderFirstLineIndent(c.indent);
        font->SetRenderLineSpacing(c.spacing);
        // Comes after the flags are cleared, since that would switch wrapping off again. The box
        // starts at 0, 0, so columns in the image are columns in the box.
        font->SetRenderWrapping(0, 0, c.boxWidth, c.boxHeight);
        font->RenderString(image.Get(), 0, 0, ST::string(c.text));

        // Lines are 4 rows apart plus the spacing, whose rows stay empty.
        const uint32_t step = 4 + c.spacing;
        std::vector<std::string> lines;
        // Stops at the expected number of lines, so a missing line shows up as an empty string in
        // the comparison. Extra lines are caught by the loop below.
        for (uint32_t y = 0; y < 32 && lines.size() < c.lines.size(); y += step)
            lines.push_back(CellLine(image.Get(), y));
        EXPECT_EQ(lines, c.lines);
        // Nothing below the expected lines.
        for (uint32_t y = 0; y < 32; ++y) {
            // With spacing 2 a line takes 6 rows: rows 4 and 5 of each step are spacing, and rows
            // from the expected line count times 6 onwards are below the text. Both have to be
            // empty.
            if (y >= uint32_t(c.lines.size()) * step || y % step >= 4) {
                EXPECT_EQ(CellLine(image.Get(), y), "") << "row " << y;
            }
        }
    }
    font->SetRenderFirstLineIndent(0);
    font->SetRenderLineSpacing(0);
}

TEST(voFontWrapTest, LinesAreJustifiedEachOnItsOwn) {
    struct Case {
        const char* name;
        uint32_t justify;
        const char* line0; // the box's 20 columns
        const char* line1;
    };
    // With wrapping, text is placed inside the box by its own line's width, and the space at the
    // break does not count. The lines are 12 and 8 wide in 20 columns: right leaves 8 and 12
    // columns before them, centre (20 - 12) / 2 = 4 and (20 - 8) / 2 = 6.
    const Case cases[] = {
        {"left", voFont::kRenderJustXLeft, "aaaaaaaaaaaa........", "bbbbbbbb............"},
        {"right", voFont::kRenderJustXRight, "........aaaaaaaaaaaa", "............bbbbbbbb"},
        {"centre", voFont::kRenderJustXCenter, "....aaaaaaaaaaaa....", "......bbbbbbbb......"},
    };
    crRef<voFont> font = BlockFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Blank(32, 16);
        font->SetRenderFlag(0xFFFFFFFF, false);
        UseCodeMode(font.Get());
        font->SetRenderYJustify(voFont::kRenderJustYTop);
        font->SetRenderXJustify(c.justify);
        font->SetRenderWrapping(0, 0, 20, 16);
        uint16_t lastX = 0, lastY = 0;
        font->RenderString(image.Get(), 0, 0, ST::string("aaa bb"), &lastX, &lastY);
        EXPECT_EQ(AlphaRow(image.Get(), 0, 0, 20), c.line0);
        EXPECT_EQ(AlphaRow(image.Get(), 4, 0, 20), c.line1);
        // The 12 columns to the right of the box must stay clear.
        EXPECT_EQ(AlphaRow(image.Get(), 4, 20, 12), std::string(12, '.'));
        EXPECT_EQ(lastY, 7);
        // The last x is the column just after the final character: 8 for left, 20 for right, 14
        // for centre. The last y is the second line's baseline, 4 + 3 = 7.
        EXPECT_EQ(lastX, int(c.line1 ? std::string(c.line1).find_last_not_of('.') + 1 : 0));
    }
}

TEST(voFontWrapTest, ForceLeftPullsEachLineByItsFirstKerning) {
    FontSpec spec = BlockFontSpec("Kern", 12, 0, ' ', 'c');
    // The glyph list starts at the space, so a character's index is its code minus the space's.
    spec.glyphs['a' - ' '].leftKern = 2.f;
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    for (uint32_t justify :
         {uint32_t(voFont::kRenderJustXLeft), uint32_t(voFont::kRenderJustXForceLeft)}) {
        Image image = Blank(32, 16);
        font->SetRenderFlag(0xFFFFFFFF, false);
        UseCodeMode(font.Get());
        font->SetRenderYJustify(voFont::kRenderJustYTop);
        font->SetRenderXJustify(justify);
        font->SetRenderWrapping(4, 0, 20, 16);
        font->RenderString(image.Get(), 4, 0, ST::string("ab ab"));
        // The box starts at column 4. Plain left leaves the kerning of 2 in place and 'a' appears
        // at column 6; force-left takes it back, so both lines begin exactly at column 4.
        if (justify == voFont::kRenderJustXForceLeft) {
            EXPECT_EQ(AlphaRow(image.Get(), 0), "....aaaabbbb....................");
            EXPECT_EQ(AlphaRow(image.Get(), 4), "....aaaabbbb....................");
        } else {
            EXPECT_EQ(AlphaRow(image.Get(), 0), "......aaaabbbb..................");
        }
    }
}

TEST(voFontWrapTest, MeasuringReportsTheWrappedExtent) {
    crRef<voFont> font = BlockFont();
    font->SetRenderFlag(0xFFFFFFFF, false);
    font->SetRenderYJustify(voFont::kRenderJustYTop);

    struct Case {
        const char* text;
        int16_t boxWidth, boxHeight;
        uint16_t width, height, ascent, lastX, lastY;
        uint32_t fitted; // UTF-8 bytes
    };
    // In the last case the accented letter has no glyph and adds no width, so only 'a' counts:
    // width 4. The fitted part is that letter, 'a' and the space, three characters but 2 + 1 + 1 =
    // 4 bytes; 'b' would end at column 12, the box's edge, and a second line does not fit in 6
    // rows. For "aa bb cc dd" the fitted 6 bytes include the space after each of the two lines.
    const Case cases[] = {
        // Two lines: baselines 3 and 7; the height is the last baseline plus
        // the descent, plus the descent once more.
        {"aaa bbb", 20, 32, 12, 9, 3, 12, 7, 7},
        {"aa", 20, 32, 8, 5, 3, 8, 3, 2},
        // Only two lines fit: the rest is not laid out.
        {"aa bb cc dd", 12, 10, 8, 9, 3, 8, 7, 6},
        // Multi-byte characters count in bytes.
        {"\xC3\xA9"
         "a b",
         12, 6, 4, 5, 3, 4, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        font->SetRenderWrapping(0, 0, c.boxWidth, c.boxHeight);
        uint16_t width, height, ascent, lastX, lastY;
        uint32_t fitted;
        font->CalcStringExtents(ST::string(c.text), width, height, ascent, fitted, lastX, lastY);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(ascent, c.ascent);
        EXPECT_EQ(lastX, c.lastX);
        EXPECT_EQ(lastY, c.lastY);
        EXPECT_EQ(fitted, c.fitted);
    }
}

// ---- Glyph renderers ----

TEST(voFontRendererTest, EightBitRenderersMixAsTheirModeSays) {
    // One glyph of four pixels: 0, 128, 255, 64.
    FontSpec spec;
    spec.width = 4;
    spec.firstChar = 'x';
    Glyph g;
    g.height = 1;
    g.baseline = 0;
    g.rows = {0, 128, 255, 64};
    spec.glyphs.push_back(g);
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    struct Case {
        const char* name;
        uint32_t flags, color, background;
        uint32_t expected[4];
    };
    // Glyph value 0 leaves the background alone and 255 writes the colour whole, its alpha
    // included. Between them, blending uses value times colour alpha, 128 * 128 / 255 = 64, about
    // a quarter red, and keeps the background's alpha. Into alpha replaces the pixel: alpha 0x40,
    // colour unchanged. Premultiplied scales the channels too: at alpha 0x40 the green 0x80
    // becomes 0x20.
    const Case cases[] = {
        {"blend", 0, 0x80FF0000, 0xFF0000FF, {0xFF0000FF, 0xFF3F00BE, 0x80FF0000, 0xFF1F00DE}},
        {"into alpha",
         voFont::kRenderIntoAlpha,
         0x80FF0000,
         0x11223344,
         {0x11223344, 0x40FF0000, 0x80FF0000, 0x20FF0000}},
        {"into alpha, opaque colour",
         voFont::kRenderIntoAlpha,
         0xFF00FF00,
         0x11223344,
         {0x11223344, 0x8000FF00, 0xFF00FF00, 0x4000FF00}},
        {"premultiplied, opaque colour",
         voFont::kRenderIntoAlpha | voFont::kRenderAlphaPremultiplied,
         0xFFFF8000,
         0x11223344,
         {0x11223344, 0x80804000, 0xFFFF8000, 0x40402000}},
        {"premultiplied",
         voFont::kRenderIntoAlpha | voFont::kRenderAlphaPremultiplied,
         0x80FF8000,
         0x11223344,
         {0x11223344, 0x40402000, 0x80804000, 0x20201000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = imgtest::SolidImage(4, 1, c.background);
        font->SetRenderFlag(0xFFFFFFFF, false);
        font->SetRenderFlag(c.flags, true);
        font->SetRenderColor(c.color);
        font->RenderString(image.Get(), 0, 0, ST::string("x"));
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(image.Get(), x, 0), c.expected[x]) << "x " << x;
    }
}

TEST(voFontRendererTest, ShadowDarkensBelowTheGlyph) {
    FontSpec spec;
    spec.width = 1;
    spec.firstChar = 'x';
    // A single opaque pixel with baseline 0 lands exactly on the position given to RenderString,
    // so the pixels around it show the shadow alone.
    spec.glyphs.push_back(SolidGlyph(1, 1, 0, 255));
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    struct Case {
        uint32_t color;
        // Alpha of the pixels at offsets (0,-1), (0,0), (0,1), (0,2), (1,0),
        // (2,0) from the glyph pixel, and the glyph pixel itself.
        uint32_t above, below, twoBelow, right, twoRight, glyph;
    };
    // The shadow is black with varying alpha, and its strength depends on the text colour:
    // directly below the glyph it is 0x2C for white text and 0x59 for black. The glyph's own pixel
    // keeps its full colour.
    const Case cases[] = {
        {0xFFFFFFFF, 0x17000000, 0x2C000000, 0x06000000, 0x21000000, 0x03000000, 0xFFFFFFFF},
        {0xFF000000, 0x2F000000, 0x59000000, 0x0D000000, 0x44000000, 0x06000000, 0xFF000000},
    };
    for (const Case& c : cases) {
        Image image = Blank(8, 8);
        font->SetRenderFlag(0xFFFFFFFF, false);
        font->SetRenderFlag(voFont::kRenderIntoAlpha | voFont::kRenderAlphaPremultiplied |
                                voFont::kRenderShadow,
                            true);
        font->SetRenderColor(c.color);
        font->RenderString(image.Get(), 3, 3, ST::string("x"));
        EXPECT_EQ(Pixel(image.Get(), 3, 2), c.above);
        EXPECT_EQ(Pixel(image.Get(), 3, 3), c.glyph);
        EXPECT_EQ(Pixel(image.Get(), 3, 4), c.below);
        EXPECT_EQ(Pixel(image.Get(), 3, 5), c.twoBelow);
        EXPECT_EQ(Pixel(image.Get(), 4, 3), c.right);
        EXPECT_EQ(Pixel(image.Get(), 5, 3), c.twoRight);
        EXPECT_EQ(Pixel(image.Get(), 3, 6), 0u); // at most two rows below
        EXPECT_EQ(Pixel(image.Get(), 0, 3), 0u);
    }
}

TEST(voFontRendererTest, OneBitGlyphsDrawSetBitsWithoutWrappingRows) {
    FontSpec spec;
    spec.width = 8;
    spec.bpp = 1;
    spec.firstChar = 'x';
    Glyph g;
    g.height = 2;
    g.baseline = 1;
    // The highest bit is the leftmost pixel: 0b11000001 sets columns 0, 1 and 7. At 8 pixels wide
    // each row takes one byte.
    g.rows = {0b11000001, 0b00100000};
    spec.glyphs.push_back(g);
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    // Shows any nonzero pixel as '#', so the colour itself is checked separately on one pixel
    // below.
    auto row = [](voMipmap* image, uint32_t y) {
        std::string out;
        for (uint32_t x = 0; x < image->GetWidth(); ++x)
            out.push_back(Pixel(image, x, y) == 0 ? '.' : '#');
        return out;
    };

    font->SetRenderFlag(0xFFFFFFFF, false);
    font->SetRenderColor(0xFF123456);
    font->SetRenderYJustify(voFont::kRenderJustYTop);
    Image plain = Blank(10, 3);
    font->RenderString(plain.Get(), 0, 0, ST::string("x"));
    EXPECT_EQ(row(plain.Get(), 0), "##.....#..");
    EXPECT_EQ(row(plain.Get(), 1), "..#.......");
    EXPECT_EQ(Pixel(plain.Get(), 0, 0), 0xFF123456u);

    // Italic shifts row r right by (height - r) / 2.
    font->SetRenderFlag(voFont::kRenderItalic, true);
    Image italic = Blank(10, 3);
    font->RenderString(italic.Get(), 0, 0, ST::string("x"));
    // Row 0 moves by (2 - 0) / 2 = 1 column and row 1 by (2 - 1) / 2 = 0.
    EXPECT_EQ(row(italic.Get(), 0), ".##.....#.");
    EXPECT_EQ(row(italic.Get(), 1), "..#.......");

    // A row that runs past the image's right edge is cut there, not carried
    // into the next row.
    font->SetRenderFlag(voFont::kRenderItalic, false);
    Image narrow = Blank(6, 3);
    font->RenderString(narrow.Get(), 0, 0, ST::string("x"));
    EXPECT_EQ(row(narrow.Get(), 0), "##....");
    // In an image 6 wide, the set bit of column 7 would land on column 1 of this row if it were
    // carried over.
    EXPECT_EQ(row(narrow.Get(), 1), "..#...");
}

TEST(voFontRendererTest, ScaledOneBitGlyphsAreAntiAliased) {
    FontSpec spec;
    spec.width = 8;
    spec.bpp = 1;
    spec.firstChar = 'x';
    Glyph g;
    g.height = 2;
    g.baseline = 1;
    // 2x2 blocks holding 4, 3, 1 and 2 set bits.
    g.rows = {0b11111011, 0b11100000};
    spec.glyphs.push_back(g);
    crRef<voFont> font = ReadFont(BuildV2F(spec));

    font->SetRenderFlag(0xFFFFFFFF, false);
    font->SetRenderFlag(voFont::kRenderScaleAA, true);
    font->SetRenderYJustify(voFont::kRenderJustYTop);
    font->SetRenderColor(0xFFFF0000);
    Image image = imgtest::SolidImage(6, 3, 0x400000FF);
    uint16_t lastX = 0;
    font->RenderString(image.Get(), 0, 0, ST::string("x"), &lastX);
    // The baseline is halved (0), so the top-justified glyph sits on row 1.
    EXPECT_EQ(Pixel(image.Get(), 0, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(image.Get(), 1, 1), 0xCEBE003Fu);
    EXPECT_EQ(Pixel(image.Get(), 2, 1), 0x6F3F00BEu);
    EXPECT_EQ(Pixel(image.Get(), 3, 1), 0x9F7F007Fu);
    // The glyph is 8 / 2 = 4 pixels wide and one row high, so column 4 and row 0 must still hold
    // the background.
    EXPECT_EQ(Pixel(image.Get(), 4, 1), 0x400000FFu);
    EXPECT_EQ(Pixel(image.Get(), 0, 0), 0x400000FFu);
    EXPECT_EQ(lastX, 4); // the cell is halved too
}
