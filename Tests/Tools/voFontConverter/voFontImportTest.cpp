// The font converter's operations on the engine's bitmap font: emptying a
// font, placing glyphs, writing and reading back, and the FNT and BDF
// importers on files made the way their formats lay them out.
#include "CoreLib/crStream.h"
#include "support/FontFiles.h"
#include "support/TempDir.h"
#include "voGImage/voBDFConvertCallback.h"
#include "voGImage/voFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The protected building operations, for the tests.
class TestFont : public voFont {
public:
    using voFont::fBMapData;
    using voFont::fBPP;
    using voFont::fCharacters;
    using voFont::fFace;
    using voFont::fHeight;
    using voFont::fWidth;
    using voFont::ICalcFontAscent;
    using voFont::IClear;
    using voFont::IGetFreeCharData;
};

// Fonts are keyed objects: counted, never deleted directly.
struct FontRef {
    TestFont* f = new TestFont;
    ~FontRef() { f->UnRef(); }
    TestFont* operator->() const { return f; }
};

bool LoadFNT(voFont* font, const std::string& bytes) {
    crRAMStream in;
    in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    in.Rewind();
    return font->LoadFromFNTStream(&in);
}

// Every field ReadRaw gives back.
void ExpectSameFont(voFont* a, voFont* b) {
    EXPECT_EQ(a->GetFace(), b->GetFace());
    EXPECT_EQ(a->GetSize(), b->GetSize());
    EXPECT_EQ(a->GetFlags(), b->GetFlags());
    EXPECT_EQ(a->GetWidth(), b->GetWidth());
    EXPECT_EQ(a->GetHeight(), b->GetHeight());
    EXPECT_EQ(a->GetBPP(), b->GetBPP());
    EXPECT_EQ(a->GetFirstChar(), b->GetFirstChar());
    ASSERT_EQ(a->GetNumChars(), b->GetNumChars());
    for (size_t i = 0; i < a->GetNumChars(); ++i) {
        const voFont::voCharacter& x = a->GetCharacter(i);
        const voFont::voCharacter& y = b->GetCharacter(i);
        EXPECT_EQ(x.fBitmapOff, y.fBitmapOff) << i;
        EXPECT_EQ(x.fHeight, y.fHeight) << i;
        EXPECT_EQ(x.fBaseline, y.fBaseline) << i;
        EXPECT_EQ(x.fLeftKern, y.fLeftKern) << i;
        EXPECT_EQ(x.fRightKern, y.fRightKern) << i;
    }
    EXPECT_EQ(a->GetMaxCharHeight(), b->GetMaxCharHeight());
    EXPECT_EQ(a->GetFontAscent(), b->GetFontAscent());
    EXPECT_EQ(a->GetFontDescent(), b->GetFontDescent());
}

// ---- Writing and the building helpers ----

TEST(FontWriting, ImportedFontReadsBackWithTheSameFields) {
    FontRef font;
    ASSERT_TRUE(LoadFNT(font.f, test::StandardFNT(0x0300).Bytes()));
    crRAMStream out;
    ASSERT_TRUE(font->WriteRaw(&out));
    out.Rewind();
    FontRef back;
    ASSERT_TRUE(back->ReadRaw(&out));
    ExpectSameFont(font.f, back.f);
    EXPECT_EQ(back->fBMapData, font->fBMapData);
    // The reader recomputes the largest glyph height as the importer did.
    font->ICalcFontAscent();
    EXPECT_EQ(back->GetMaxCharHeight(), font->GetMaxCharHeight());
}

TEST(FontWriting, FaceOf256BytesHasNoTerminatorAndEmptyFontWritesNoBitmap) {
    FontRef font;
    font->fFace = ST::string(std::string(256, 'F'));
    crRAMStream out;
    ASSERT_TRUE(font->WriteRaw(&out));
    // Face, size, flags, width, height, max height, bpp, first char, count.
    EXPECT_EQ(out.GetEOF(), 256u + 1 + 4 + 4 + 4 + 4 + 1 + 2 + 4);
    EXPECT_EQ(out.GetData()[255], 'F');
    out.Rewind();
    FontRef back;
    ASSERT_TRUE(back->ReadRaw(&out));
    EXPECT_EQ(back->GetFace().size(), 256u);
    EXPECT_EQ(back->GetNumChars(), 0u);
}

TEST(FontBuilding, FreeCharDataFollowsTheHighestCharacterWithData) {
    FontRef font;
    font->fWidth = 16;
    font->fBPP = 1;
    font->fHeight = 30;
    font->fBMapData.assign(2 * 30, 0);
    uint32_t offset = 99;
    EXPECT_EQ(font->IGetFreeCharData(offset), font->fBMapData.data());
    EXPECT_EQ(offset, 0u);

    // Three glyphs of 10, 5 and 7 rows, placed one after the other.
    for (uint32_t height : {10u, 5u, 7u}) {
        font->fCharacters.emplace_back();
        uint8_t* at = font->IGetFreeCharData(font->fCharacters.back().fBitmapOff);
        ASSERT_NE(at, nullptr);
        font->fCharacters.back().fHeight = height;
    }
    EXPECT_EQ(font->IGetFreeCharData(offset), font->fBMapData.data() + 2 * 22);
    EXPECT_EQ(offset, 2u * 22);

    // Full, and a font without a bitmap: no room.
    font->fCharacters.back().fHeight = 15;
    EXPECT_EQ(font->IGetFreeCharData(offset), nullptr);
    font->IClear(false);
    EXPECT_EQ(font->IGetFreeCharData(offset), nullptr);
    EXPECT_EQ(font->GetNumChars(), 0u);
}

// ---- FNT ----

TEST(FNTImport, Versions2And3LoadTheSameGlyphs) {
    FontRef v2, v3;
    ASSERT_TRUE(LoadFNT(v2.f, test::StandardFNT(0x0200).Bytes()));
    ASSERT_TRUE(LoadFNT(v3.f, test::StandardFNT(0x0300).Bytes()));
    for (TestFont* font : {v2.f, v3.f}) {
        EXPECT_EQ(font->GetNumChars(), 96u);
        EXPECT_EQ(font->GetFirstChar(), 32);
        EXPECT_EQ(font->GetHeight(), 16u * 96);
        EXPECT_EQ(font->GetWidth(), 16u); // widest 9, rounded up to bytes
        EXPECT_EQ(font->GetBPP(), 1);
        EXPECT_EQ(font->GetFace(), "Test Face");
        EXPECT_EQ(font->GetSize(), 12);
        EXPECT_EQ(font->GetFontAscent(), 12);
    }
    ExpectSameFont(v2.f, v3.f);
    EXPECT_EQ(v2->fBMapData, v3->fBMapData);

    // Glyph 'W' (index 55): its two strips side by side in each row.
    const voFont::voCharacter& w = v3->GetCharacter('W' - 32);
    EXPECT_EQ(w.fRightKern, 9.f - 16.f);
    for (uint32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(v3->fBMapData[w.fBitmapOff + y * 2], test::FNTResource::GlyphByte(55, 0, y));
        EXPECT_EQ(v3->fBMapData[w.fBitmapOff + y * 2 + 1], test::FNTResource::GlyphByte(55, 1, y));
    }
}

TEST(FNTImport, TableOfEdgeCases) {
    struct Case {
        const char* fWhat;
        std::function<void(test::FNTResource&)> fChange;
        bool fLoads;
        size_t fChars;
    };
    const Case cases[] = {
        {"lastChar one below firstChar",
         [](auto& f) {
             f.lastChar = 31;
             f.widths = {4};
         },
         true, 1},
        {"lastChar two below firstChar",
         [](auto& f) {
             f.lastChar = 30;
             f.widths = {};
         },
         true, 0},
        {"lastChar three below firstChar",
         [](auto& f) {
             f.lastChar = 29;
             f.widths = {};
         },
         false, 0},
        {"300 points", [](auto& f) { f.points = 300; }, true, 96},
        {"face not UTF-8", [](auto& f) { f.face = "\xff\xfe"; }, false, 0},
        {"no face", [](auto& f) { f.face.clear(); }, true, 96},
    };
    for (const Case& c : cases) {
        test::FNTResource fnt = test::StandardFNT(0x0300);
        c.fChange(fnt);
        FontRef font;
        EXPECT_EQ(LoadFNT(font.f, fnt.Bytes()), c.fLoads) << c.fWhat;
        EXPECT_EQ(font->GetNumChars(), c.fChars) << c.fWhat;
        if (std::string(c.fWhat) == "300 points") {
            EXPECT_EQ(font->GetSize(), 44);
        }
    }
}

TEST(FNTImport, EntryWithoutBitmapTakesNoRows) {
    test::FNTResource fnt = test::StandardFNT(0x0200);
    fnt.widths[3] = -1;
    FontRef font;
    ASSERT_TRUE(LoadFNT(font.f, fnt.Bytes()));
    EXPECT_EQ(font->GetHeight(), 16u * 95);
    EXPECT_EQ(font->GetCharacter(3).fHeight, 0u);
    EXPECT_EQ(font->GetCharacter(3).fBitmapOff, font->GetCharacter(4).fBitmapOff);
}

// An entry without a bitmap holds no bytes that bound its width. A file of
// a few hundred bytes once made a bitmap of 129 MB by giving such an entry
// a width of 32,288 and its one glyph a height of 32,125.
TEST(FNTImport, EntryWithoutBitmapDoesNotWidenTheBitmap) {
    test::FNTResource fnt = test::StandardFNT(0x0200);
    fnt.widths[3] = -1;
    std::string bytes = fnt.Bytes();
    const size_t width = 118 + 3 * 4; // entry 3's width in the version 2 table
    bytes[width] = '\x20';
    bytes[width + 1] = '\x7e';
    FontRef font;
    ASSERT_TRUE(LoadFNT(font.f, bytes));
    FontRef plain;
    ASSERT_TRUE(LoadFNT(plain.f, fnt.Bytes()));
    EXPECT_EQ(font->GetWidth(), plain->GetWidth());
    EXPECT_EQ(font->fBMapData.size(), plain->fBMapData.size());
    // Its advance stays what the file gives it, and must fit the render
    // state as a glyph's does.
    EXPECT_EQ(font->GetCharacter(3).fRightKern, float(0x7e20) - float(font->GetWidth()));
    bytes[width + 1] = '\xff';
    FontRef tooWide;
    EXPECT_FALSE(LoadFNT(tooWide.f, bytes));
}

TEST(FNTImport, ResourceCutShortAnywhereFailsAndLeavesTheFontEmpty) {
    const std::string whole = test::StandardFNT(0x0300).Bytes();
    // Inside the header, the table, the glyphs and the face name.
    for (size_t length :
         {size_t(0), size_t(50), size_t(147), size_t(200), size_t(700), whole.size() - 12}) {
        FontRef font;
        const bool loaded = LoadFNT(font.f, whole.substr(0, length));
        if (length < whole.size() - 10) {
            EXPECT_FALSE(loaded) << length;
            EXPECT_EQ(font->GetNumChars(), 0u) << length;
            EXPECT_TRUE(font->fBMapData.empty()) << length;
        }
    }
    // Cut inside the face name only: the name read so far stays.
    FontRef font;
    EXPECT_TRUE(LoadFNT(font.f, whole.substr(0, whole.size() - 4)));
    EXPECT_EQ(font->GetFace(), "Test F");
}

// ---- BDF ----

class CountingCallback : public voBDFConvertCallback {
public:
    void NumChars(uint16_t count) override { fTotal = count; }
    void CharDone() override { ++fDone; }
    int fTotal = -1;
    int fDone = 0;
};

class BDFImport : public testing::Test {
protected:
    bool Load(const std::string& text, CountingCallback* callback = nullptr) {
        const std::string path = fDir.WriteFile("font.bdf", text);
        return fFont->LoadFromBDF(path.c_str(), callback);
    }
    test::TempDir fDir;
    FontRef fFont;
};

TEST_F(BDFImport, TableOfSmallFiles) {
    const std::string a = test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"});
    const std::string b = test::BDFChar("B", 66, 9, 2, {"FF80", "8080"});
    const struct {
        const char* fWhat;
        std::string fText;
        bool fLoads;
        size_t fChars;
    } cases[] = {
        {"version 2.1", test::BDFFile("2.1", "", a + b), true, 67},
        {"version 2.2", test::BDFFile("2.2", "", a + b), true, 67},
        {"version 2.0", test::BDFFile("2.0", "", a + b), false, 0},
        {"ENCODING -1 skipped",
         test::BDFFile("2.1", "", a + test::BDFChar("x", -1, 8, 8, {"FF"}) + b), true, 67},
        {"ENCODING 321 lands on 65",
         test::BDFFile("2.1", "", test::BDFChar("A", 321, 5, 3, {"F8", "88", "F8"})), true, 66},
        {"COMMENT among the characters", test::BDFFile("2.1", "", a + "COMMENT late\n" + b), false,
         0},
        {"no ENDFONT", "STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 1\n" + a, true, 66},
        {"unknown header keyword", "STARTFONT 2.1\nBOGUS 1\n", false, 0},
        {"BBX without numbers", test::BDFFile("2.1", "", "STARTCHAR A\nENCODING 65\nBBX 5\n"),
         false, 0},
        {"more rows than BBX", test::BDFFile("2.1", "", test::BDFChar("A", 65, 5, 1, {"F8", "88"})),
         false, 0},
        {"properties before FONTBOUNDINGBOX",
         "STARTFONT 2.1\nSTARTPROPERTIES 0\nENDPROPERTIES\nCHARS 1\n" + a + "ENDFONT\n", false, 0},
        {"empty file", "", true, 0},
    };
    for (const auto& c : cases) {
        fFont->IClear(false);
        EXPECT_EQ(Load(c.fText), c.fLoads) << c.fWhat;
        EXPECT_EQ(fFont->GetNumChars(), c.fChars) << c.fWhat;
    }
}

TEST_F(BDFImport, FaceBoldGlyphsAndProgress) {
    CountingCallback progress;
    ASSERT_TRUE(Load(test::BDFFile("2.1", "",
                                   test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"}) +
                                       test::BDFChar("skip", -1, 8, 2, {"FF", "FF"}) +
                                       test::BDFChar("B", 66, 9, 2, {"FF80AB", "8"})),
                     &progress));
    EXPECT_EQ(fFont->GetFace(), "Family");
    EXPECT_TRUE(fFont->IsFlagSet(voFont::kFlagBold));
    EXPECT_FALSE(fFont->IsFlagSet(voFont::kFlagItalic));
    EXPECT_EQ(fFont->GetSize(), 12);
    EXPECT_EQ(progress.fTotal, 2);
    EXPECT_EQ(progress.fDone, 2);
    // Widest BBX 9 and bounding box 8: cells of 16; 3 + 2 rows.
    EXPECT_EQ(fFont->GetWidth(), 16u);
    EXPECT_EQ(fFont->GetHeight(), 5u);
    EXPECT_EQ(fFont->GetFirstChar(), 0);
    const voFont::voCharacter& a = fFont->GetCharacter(65);
    const voFont::voCharacter& b = fFont->GetCharacter(66);
    EXPECT_EQ(a.fBitmapOff, 0u);
    EXPECT_EQ(a.fHeight, 3u);
    EXPECT_EQ(a.fBaseline, 1);
    EXPECT_EQ(a.fRightKern, 6.f - 16.f);
    EXPECT_EQ(b.fBitmapOff, 6u);
    // Rows longer than the glyph keep its bytes; shorter ones leave zeros.
    const std::vector<uint8_t> rows(fFont->fBMapData.begin(), fFont->fBMapData.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{0xF8, 0, 0x88, 0, 0xF8, 0, 0xFF, 0x80, 0x80, 0}));
    EXPECT_EQ(fFont->GetFontAscent(), 1);
    EXPECT_EQ(fFont->GetFontDescent(), 2);
}

TEST_F(BDFImport, PropertiesSetFaceAndWeight) {
    ASSERT_TRUE(Load("STARTFONT 2.1\nFONT Plain\nFONTBOUNDINGBOX 10 4 0 0\n"
                     "STARTPROPERTIES 2\nFACE_NAME \"Nice Face\"\nWEIGHT_NAME \"bold\"\n"
                     "ENDPROPERTIES\nCHARS 1\n" +
                     test::BDFChar("A", 65, 9, 1, {"FF80"}) + "ENDFONT\n"));
    EXPECT_EQ(fFont->GetFace(), "Nice Face");
    EXPECT_TRUE(fFont->IsFlagSet(voFont::kFlagBold));
    EXPECT_EQ(fFont->GetWidth(), 16u);
}

TEST_F(BDFImport, HugeSizesAndMissingFilesAreRefusedWithoutMemory) {
    // Heights the file cannot carry, and widths beyond what a font holds.
    for (const std::string& bbx : {std::string("BBX 8 2000000000 0 0"),
                                   std::string("BBX 100000 1 0 0"), std::string("BBX -5 2 0 0")}) {
        EXPECT_FALSE(Load(test::BDFFile(
            "2.1", "", "STARTCHAR A\nENCODING 65\n" + bbx + "\nBITMAP\nFF\nENDCHAR\n")))
            << bbx;
        EXPECT_EQ(fFont->GetNumChars(), 0u);
    }
    // A file that cannot be opened leaves the font as it was.
    ASSERT_TRUE(Load(test::BDFFile("2.1", "", test::BDFChar("A", 65, 5, 1, {"F8"}))));
    EXPECT_FALSE(fFont->LoadFromBDF((fDir / "absent.bdf").c_str(), nullptr));
    EXPECT_EQ(fFont->GetNumChars(), 66u);
}

} // namespace
