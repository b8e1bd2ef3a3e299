// Dynamic text maps: creation and lazily made pixels, rectangles, colours,
// text through the font cache, images, every text-map command and the
// record.
#include "FontTestSupport.h"

#include "CoreLib/crColor.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFontCache.h"
#include "voMessage/voDynamicTextMsg.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fonttest;
using imgtest::Pixel;

namespace {

// A map packs colours as 0xAARRGGBB, so these come back from its pixels as 0xFFFF0000, 0xFF00FF00
// and 0. The expected values in the tests are written in that form.
const crColorRGBA kRed(1.f, 0.f, 0.f, 1.f);
const crColorRGBA kGreen(0.f, 1.f, 0.f, 1.f);
const crColorRGBA kClear(0.f, 0.f, 0.f, 0.f);

// One character per pixel: '#' for the given pixel value, '.' for anything
// else.
std::string Row(voMipmap* image, uint32_t y, uint32_t pixel) {
    std::string out;
    // The loop runs over the image width, which Create rounds up, not the visible width. A map
    // created 10 wide would give a string of 16 characters.
    for (uint32_t x = 0; x < image->GetWidth(); ++x)
        out.push_back(Pixel(image, x, y) == pixel ? '#' : '.');
    return out;
}

// The fields of a text-map message, written as its record and read back, so
// that any set of commands can be combined.
struct TextMsg {
    // The defaults give a message with no command bits, so a test sets the bits it wants and the
    // fields those commands use. Several commands share a field: text is a string or a font face,
    // x a position or a font size, and flags a justification or font flags.
    uint16_t cmd = 0;
    int16_t x = 0, y = 0;
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    crColorRGBA clearColor, color;
    ST::string text;
    voKey image;
    uint32_t flags = 0;
    bool blockRGB = false;
    int16_t lineSpacing = 0;

    // The fields are written in the exact order and widths in which voDynamicTextMsg reads them. A
    // field added to the message must be added here at the same place, or the fields after it
    // shift.
    crRef<voDynamicTextMsg> Make(crResMgr* mgr) const {
        crRAMStream stream;
        // This empty message lends its IMsgWrite for the part of the record that comes before the
        // text-map fields. Its own commands are not written.
        crRef<voDynamicTextMsg> base(new voDynamicTextMsg, crStealRef);
        base->IMsgWrite(&stream, mgr);
        stream.WriteLE16(cmd);
        // The cast keeps the bits of a negative coordinate: -1 is written as 0xFFFF and becomes -1
        // again when read as a signed 16-bit value.
        stream.WriteLE16(static_cast<uint16_t>(x));
        stream.WriteLE16(static_cast<uint16_t>(y));
        stream.WriteLE16(left);
        stream.WriteLE16(top);
        stream.WriteLE16(right);
        stream.WriteLE16(bottom);
        clearColor.Write(&stream);
        color.Write(&stream);
        stream.WriteSafeWString(text);
        mgr->WriteKey(&stream, image);
        stream.WriteLE32(flags);
        stream.WriteBOOL(blockRGB);
        stream.WriteLE16(static_cast<uint16_t>(lineSpacing));
        stream.Rewind();
        crRef<voDynamicTextMsg> msg(new voDynamicTextMsg, crStealRef);
        msg->Read(&stream, mgr);
        // Bytes left over would mean that this writer and the message's reader disagree about the
        // layout. EXPECT rather than ASSERT is needed because the function returns a value.
        EXPECT_TRUE(stream.AtEnd());
        return msg;
    }
};

} // namespace

// Each test starts with a registered font cache holding three block fonts and with a map on which
// Create has not been called. The map finds its fonts through the cache, so the constructor fills
// the cache first. Tests drive the map either by direct calls or by Send, which takes fields
// through a written and reread message to MsgReceive, and then compare single pixels or whole
// rows.
class voDynamicTextMapTest : public testing::Test {
protected:
    voDynamicTextMapTest() {
        voFontCache* cache = new voFontCache;
        // The cache's fixed key holds the reference from new. This second one is for fCache, which
        // adopts it through crStealRef without counting again; without it the key and the handle
        // would both release the same reference.
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
        // Arial at 12 is the font a map takes on Create and the face it falls back to, so it has
        // to be in the cache before a test creates its map.
        fArial = AddFont("Arial-12", "Arial", 12, 0);
        fTest = AddFont("Test-12", "Test", 12, 0);
        // This font differs from fTest in the bold flag alone, so a lookup that ignored the flags
        // could return the wrong one of the two.
        fTestBold = AddFont("TestBold-12", "Test", 12, voFont::kFlagBold);
        fMap = crRef<voDynamicTextMap>(new voDynamicTextMap, crStealRef);
    }

    // Building the font does not put it in the cache. The kOnCreate message does that, as it would
    // for a font loaded through its key.
    crRef<voFont> AddFont(const char* name, const std::string& face, uint8_t size, uint32_t flags) {
        crRef<voFont> font = KeyedFont(mgr.Get(), BuildV2F(BlockFontSpec(face, size, flags)), name);
        SendFontRef(font.Get(), voRefMsg::kOnCreate);
        return font;
    }

    // The message goes straight to the cache's MsgReceive, so its effect is complete when this
    // returns. kOnCreate adds the font, and kOnRemove takes out one entry for it.
    void SendFontRef(voFont* font, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fCache->GetKey(), context, 0, -1), crStealRef);
        msg->SetRef(font);
        fCache->MsgReceive(msg.Get());
    }

    // A map showing text codes in its alpha: cleared to transparent, text
    // drawn into the alpha channel.
    void CodeMap(uint32_t width, uint32_t height) {
        // Create must come first because it puts the text colour back to blue and turns block RGB
        // off, which would undo SetTextColor. With block RGB on and a text alpha of 1, a glyph's
        // own values land in the alpha channel, where AlphaRow can read them as letters.
        fMap->Create(width, height, true);
        fMap->ClearToColor(kClear);
        fMap->SetTextColor(crColorRGBA(0.f, 0.f, 0.f, 1.f), true);
    }

    // The result is that of MsgReceive: true when the map takes the message as its own, even if a
    // command in it finds nothing to draw.
    bool Send(const TextMsg& fields) {
        crRef<voDynamicTextMsg> msg = fields.Make(mgr.Get());
        return fMap->MsgReceive(msg.Get());
    }

    // Members are destroyed in reverse order, so the manager, declared first, outlives the cache,
    // the fonts and the map, whose keys belong to it.
    test::TestResMgrScope mgr;
    crRef<voFontCache> fCache;
    crRef<voFont> fArial, fTest, fTestBold;
    crRef<voDynamicTextMap> fMap;
};

// ---- Creation and pixels ----

TEST_F(voDynamicTextMapTest, CreateRoundsUpAndMakesNoPixels) {
    struct Case {
        uint32_t width, height;
        bool alpha;
        uint32_t extraWidth, extraHeight;
        uint32_t imageWidth, imageHeight;
        uint16_t flags;
    };
    const uint16_t kText = voBitmap::kDontThrowAwayImage | voBitmap::kIsTexture;
    // The extra size is added before rounding up to a power of two, and zero becomes 1. Width 64 +
    // 1 = 65 gives 128, height 30 gives 32, and 0 + 3 gives 4. The visible width stays as asked,
    // without the extra.
    const Case cases[] = {
        {100, 30, true, 0, 0, 128, 32, uint16_t(kText | voBitmap::kAlphaChannelFlag)},
        {64, 64, false, 1, 0, 128, 64, kText},
        {64, 64, false, 0, 0, 64, 64, kText},
        {1, 1, false, 0, 0, 1, 1, kText},
        {0, 0, false, 0, 3, 1, 4, kText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ST::format("{}x{}", c.width, c.height).c_str());
        // The same map is created again for each case, so the checks below also show that nothing
        // of the size or flags of the case before is left over.
        fMap->Create(c.width, c.height, c.alpha, c.extraWidth, c.extraHeight);
        EXPECT_TRUE(fMap->HasCreateBeenCalled());
        EXPECT_EQ(fMap->GetWidth(), c.imageWidth);
        EXPECT_EQ(fMap->GetHeight(), c.imageHeight);
        EXPECT_EQ(fMap->GetRowBytes(), c.imageWidth * 4);
        EXPECT_EQ(fMap->GetFlags(), c.flags);
        EXPECT_EQ(fMap->GetVisibleWidth(), c.width);
        EXPECT_EQ(fMap->GetPixelSize(), 32);
        EXPECT_EQ(fMap->GetNumLevels(), 1);
        EXPECT_EQ(fMap->GetImage(), nullptr);
        EXPECT_EQ(fMap->GetTotalSize(), 0u);
        EXPECT_EQ(fMap->GetFontFace(), ST::string("Arial"));
        EXPECT_EQ(fMap->GetFontSize(), 12);
        EXPECT_EQ(fMap->GetCurrFont(), fArial.Get());
        EXPECT_EQ(fMap->GetFontColor(), crColorRGBA(0.f, 0.f, 1.f, 1.f));
    }

    // Sizes no image may have leave the map not created.
    fMap->Create(20000, 4, false);
    // The map was still created from the last case of the loop. A refused size therefore has to
    // undo that state and not merely leave it as it was.
    EXPECT_FALSE(fMap->HasCreateBeenCalled());
    fMap->FillRect(0, 0, 4, 4, kRed);
    EXPECT_EQ(fMap->GetImage(), nullptr);
    EXPECT_EQ(fMap->Clone(), nullptr);
}

TEST_F(voDynamicTextMapTest, PixelsAreMadeOnFirstUseAndAfterPurging) {
    // Nothing happens before Create.
    fMap->FillRect(0, 0, 4, 4, kRed);
    fMap->DrawString(0, 0, ST::string("ab"));
    EXPECT_EQ(fMap->GetImage(), nullptr);

    fMap->Create(10, 6, false);
    crRef<crGDeviceRef> device(new crGDeviceRef, crStealRef);
    // The device reference is attached while there are no pixels yet, so that the first fill can
    // be seen to drop it.
    fMap->SetDeviceRef(device.Get());
    fMap->FillRect(1, 1, 2, 2, kRed);
    ASSERT_NE(fMap->GetImage(), nullptr);
    // The size 10x6 is rounded up to 16x8, and every pixel takes 4 bytes: 512 bytes in all.
    EXPECT_EQ(fMap->GetTotalSize(), 16u * 8 * 4);
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0xFF000000u); // opaque black
    EXPECT_EQ(Pixel(fMap.Get(), 1, 1), 0xFFFF0000u);
    EXPECT_EQ(fMap->GetDeviceRef(), nullptr); // made anew for the new pixels

    // Flushing marks the device copy for upload.
    fMap->SetDeviceRef(device.Get());
    // The mark is cleared by hand so that the check after the flush can't pass on an earlier one.
    device->SetDirty(false);
    fMap->FlushToHost();
    EXPECT_TRUE(device->IsDirty());

    fMap->PurgeImage();
    EXPECT_EQ(fMap->GetImage(), nullptr);
    EXPECT_EQ(fMap->GetTotalSize(), 0u);
    EXPECT_EQ(fMap->GetDeviceRef(), nullptr);
    // The next draw makes new pixels, without bringing back the old ones: (1, 1) was red before
    // the purge and is opaque black afterwards.
    fMap->FillRect(0, 0, 1, 1, kGreen);
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(fMap.Get(), 1, 1), 0xFF000000u);

    // Init pixels fill the visible area; the rest starts at 0.
    fMap->Create(3, 2, true);
    // The buffer is read in rows of the visible width, 3, although the image is 4 wide. Pixel (2,
    // 1) is therefore entry 1 * 3 + 2 = 5, whose value is 6, and column 3 lies outside the buffer.
    const uint32_t init[6] = {1, 2, 3, 4, 5, 6};
    fMap->SetInitBuffer(init);
    // IsValid makes the pixels if there are none yet, so the values can be read here without a
    // draw.
    ASSERT_TRUE(fMap->IsValid());
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 1u);
    EXPECT_EQ(Pixel(fMap.Get(), 2, 1), 6u);
    EXPECT_EQ(Pixel(fMap.Get(), 3, 0), 0u);

    fMap->Reset();
    EXPECT_FALSE(fMap->HasCreateBeenCalled());
    EXPECT_FALSE(fMap->IsValid());
}

TEST_F(voDynamicTextMapTest, RectanglesAreCutAtTheImageEdges) {
    struct Case {
        const char* name;
        bool frame;
        uint16_t x, y, width, height;
        const char* rows[4];
    };
    // A fill from x 6 with width 5 would reach column 10, so columns 6 and 7 remain. A frame is
    // cut before its sides are drawn: the one at (5, 1) shrinks to 3x3 and its right side appears
    // in column 7, not off the image at column 14.
    const Case cases[] = {
        {"fill inside", false, 1, 1, 3, 2, {"........", ".###....", ".###....", "........"}},
        {"fill cut at the right and bottom",
         false,
         6,
         2,
         5,
         5,
         {"........", "........", "......##", "......##"}},
        {"fill starting at the right edge",
         false,
         8,
         0,
         2,
         2,
         {"........", "........", "........", "........"}},
        {"fill starting at the bottom edge",
         false,
         0,
         4,
         2,
         2,
         {"........", "........", "........", "........"}},
        {"empty fill", false, 2, 2, 0, 3, {"........", "........", "........", "........"}},
        {"frame", true, 1, 0, 4, 3, {".####...", ".#..#...", ".####...", "........"}},
        {"frame cut", true, 5, 1, 10, 10, {"........", ".....###", ".....#.#", ".....###"}},
        {"frame of one pixel", true, 0, 3, 1, 1, {"........", "........", "........", "#......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sizes are already powers of two, so the image edges are also the visible edges and
        // the rows have exactly 8 characters.
        fMap->Create(8, 4, false);
        fMap->ClearToColor(kClear);
        if (c.frame)
            fMap->FrameRect(c.x, c.y, c.width, c.height, kRed);
        else
            fMap->FillRect(c.x, c.y, c.width, c.height, kRed);
        for (uint32_t y = 0; y < 4; ++y)
            EXPECT_EQ(Row(fMap.Get(), y, 0xFFFF0000), c.rows[y]) << "row " << y;
    }
}

TEST_F(voDynamicTextMapTest, ColoursArePackedForTheMapsAlphaKind) {
    struct Case {
        crColorRGBA color;
        bool premultiplied;
        uint32_t pixel;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Plain maps cut fractions off: 0.5 * 255 = 127.5 gives 0x7F, and 0.25 gives 63.75 and so
    // 0x3F. Premultiplied maps multiply by alpha first and round to nearest: red 0.5 * 0.5 * 255 =
    // 63.75 gives 0x40, and alpha 127.5 gives 0x80. Values above 1 are held at 255, while negative
    // ones and NaN become 0.
    const Case cases[] = {
        {{0.5f, 0.25f, 1.f, 0.5f}, false, 0x7F7F3FFF}, {{0.5f, 0.25f, 1.f, 0.5f}, true, 0x80402080},
        {{1.f, 1.f, 1.f, 1.f}, true, 0xFFFFFFFF},      {{2.f, -1.f, nan, 1.f}, false, 0xFFFF0000},
        {{0.f, 0.f, 0.f, 0.f}, false, 0x00000000},
    };
    for (const Case& c : cases) {
        fMap->Create(2, 2, true, 0, 0, c.premultiplied);
        fMap->ClearToColor(c.color);
        EXPECT_EQ(Pixel(fMap.Get(), 1, 1), c.pixel);
    }
}

// ---- Text ----

TEST_F(voDynamicTextMapTest, DrawsTextInTheCurrentFontAndSettings) {
    CodeMap(32, 8);
    fMap->SetFont("Test", 12);
    ASSERT_EQ(fMap->GetCurrFont(), fTest.Get());

    // Left justification puts the first glyph at x (force-left); y is the
    // top of the text.
    fMap->DrawString(2, 1, ST::string("ab"));
    // Glyphs of the block fonts are 4 pixels wide and 4 rows high, and they are filled with their
    // letter's code. From x 2, 'a' takes columns 2 to 5 and 'b' 6 to 9; from y 1 the text covers
    // rows 1 to 4.
    EXPECT_EQ(AlphaRow(fMap.Get(), 1), "..aaaabbbb......................");
    EXPECT_EQ(AlphaRow(fMap.Get(), 4), "..aaaabbbb......................");
    EXPECT_EQ(AlphaRow(fMap.Get(), 5), std::string(32, '.'));

    CodeMap(32, 8);
    fMap->SetFont("Test", 12);
    fMap->SetJustify(voDynamicTextMap::kCenter);
    fMap->DrawString(2, 0, ST::string("ab"));
    // With kCenter the text starts halfway between x and the image's right edge: (2 + 32) / 2 =
    // 17.
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), ".................aaaabbbb.......");

    // Right justification starts the text at the image's right edge.
    CodeMap(32, 8);
    fMap->SetJustify(voDynamicTextMap::kRightJustify);
    fMap->DrawString(2, 0, ST::string("ab"));
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), std::string(32, '.'));

    CodeMap(32, 8);
    fMap->SetJustify(voDynamicTextMap::kLeftJustify);
    // The clip rectangle covers columns 6 to 11 and does not move the text. 'a' in columns 0 to 3
    // is lost, 'b' keeps its last two columns, and 'c' in 8 to 11 is whole.
    fMap->DrawClippedString(0, 0, std::wstring(L"abcd"), 6, 0, 6, 8);
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), "......bbcccc....................");

    CodeMap(32, 8);
    // This form has no separate clip origin. The box starts at the text's own x, so a width of 8
    // from x 4 leaves room for two glyphs.
    fMap->DrawClippedString(4, 0, ST::string("abcd"), 8, 8);
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), "....aaaabbbb....................");

    CodeMap(32, 16);
    uint16_t lastX = 0, lastY = 0;
    // The whole text needs 7 * 4 = 28 pixels and the box has 20, so the line breaks at the space.
    // The last position is the end of "bbb": x is 3 * 4 = 12, and y is 7, the ascent of 3 below
    // the second line's top at row 4.
    fMap->DrawWrappedString(0, 0, ST::string("aaa bbb"), 20, 16, &lastX, &lastY);
    EXPECT_EQ(CellLine(fMap.Get(), 0), "aaa");
    EXPECT_EQ(CellLine(fMap.Get(), 4), "bbb");
    EXPECT_EQ(lastX, 12);
    EXPECT_EQ(lastY, 7);

    // Without block RGB the glyph coverage blends the text colour in.
    fMap->Create(8, 4, false);
    fMap->SetFont("Test", 12);
    // The value 97 in the next comment is the code of 'a', which fills the glyph. 255 * 97 / 256
    // is 96.6, cut to 96 or 0x60, and the alpha stays at 0xFF because a map without alpha starts
    // opaque.
    fMap->DrawString(0, 0, ST::string("a"));
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0xFF000060u); // blue 255 * 97 / 256 over black
}

TEST_F(voDynamicTextMapTest, MeasuresTextWithoutDrawing) {
    fMap->Create(32, 8, false);
    fMap->SetFont("Test", 12);
    uint16_t height = 0;
    EXPECT_EQ(fMap->CalcStringWidth(ST::string("abc"), &height), 12);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(fMap->GetImage(), nullptr); // measuring makes no pixels

    // Width and height go both ways: they carry the box in and the size used out. The width goes
    // in as 20 and returns as 12, that of the longer line.
    uint16_t width = 20, boxHeight = 32, ascent = 0, lastX = 0, lastY = 0;
    uint32_t fitted = 0;
    fMap->CalcWrappedStringSize(ST::string("aaa bbb"), &width, &boxHeight, &fitted, &ascent, &lastX,
                                &lastY);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(boxHeight, 9);
    // The count covers the text up to its end and includes the space at which the line was broken.
    EXPECT_EQ(fitted, 7u);
    EXPECT_EQ(ascent, 3);
    EXPECT_EQ(lastX, 12);
    EXPECT_EQ(lastY, 7);

    // The call above has overwritten both values, so the box must be set again. A height of 6 has
    // no room for a second line, so the count stops after the first, and it counts UTF-8 bytes:
    // two for the accented letter, one for 'a' and one for the space.
    width = 12, boxHeight = 6;
    fMap->CalcWrappedStringSize(ST::string("\xC3\xA9"
                                           "a bb"),
                                &width, &boxHeight, &fitted);
    EXPECT_EQ(fitted, 4u); // bytes of "\xC3\xA9a "
}

TEST_F(voDynamicTextMapTest, UnknownFacesFallBackToArialAndThenToNoText) {
    fMap->Create(16, 8, false);
    fMap->SetFont("Nope", 12, voDynamicTextMap::kFontBold);
    // The map reports the face it found, not the one it was asked for. The bold flag does not
    // prevent the fallback, though the cached Arial is plain.
    EXPECT_EQ(fMap->GetFontFace(), ST::string("Arial"));
    EXPECT_EQ(fMap->GetCurrFont(), fArial.Get());

    fMap->SetFont("Test", 12, voDynamicTextMap::kFontBold | voDynamicTextMap::kFontShadowed);
    EXPECT_EQ(fMap->GetCurrFont(), fTestBold.Get());
    // Bold selects another font from the cache, but shadow is a render flag set on the cached font
    // object itself. Whatever else draws with that object shares the setting.
    EXPECT_TRUE(fTestBold->IsRenderFlagSet(voFont::kRenderShadow));
    EXPECT_TRUE(fTestBold->IsRenderFlagSet(voFont::kRenderJustYTop));

    // Without Arial in the cache the map has no font and draws no text.
    SendFontRef(fArial.Get(), voRefMsg::kOnRemove);
    fMap->SetFont("Nope", 12);
    EXPECT_EQ(fMap->GetCurrFont(), nullptr);
    fMap->ClearToColor(kClear);
    fMap->DrawString(0, 0, ST::string("ab"));
    fMap->DrawWrappedString(0, 0, ST::string("ab"), 16, 8);
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), std::string(16, '.'));
    // A start value other than 0 shows that the height is written even when there is no font to
    // measure with.
    uint16_t height = 9;
    EXPECT_EQ(fMap->CalcStringWidth(ST::string("ab"), &height), 0);
    EXPECT_EQ(height, 0);
}

TEST_F(voDynamicTextMapTest, ShadowedTextOnPremultipliedMaps) {
    fMap->Create(16, 8, true, 0, 0, true);
    fMap->ClearToColor(kClear);
    fMap->SetFont("Test", 12, voDynamicTextMap::kFontShadowed);
    fMap->SetTextColor(crColorRGBA(1.f, 1.f, 1.f, 1.f), true);
    fMap->DrawString(0, 0, ST::string("a"));
    // Inside the glyph (its own value 97 over a shadow at full strength)
    // and below it (47 weighted glyph values of 97).
    EXPECT_EQ(Pixel(fMap.Get(), 1, 1), 0xA5616161u);
    EXPECT_EQ(Pixel(fMap.Get(), 1, 4), 0x3C000000u);
}

TEST_F(voDynamicTextMapTest, SwapExchangesPixelsAndTextSettingsOfEqualSizes) {
    fMap->Create(8, 4, false);
    fMap->ClearToColor(kRed);
    fMap->SetFont("Test", 12);
    fMap->SetLineSpacing(3);
    crRef<crGDeviceRef> device(new crGDeviceRef, crStealRef);

    crRef<voDynamicTextMap> other(new voDynamicTextMap, crStealRef);
    // The size 7x3 is rounded up to 8x4, the image size of fMap. Swap compares image sizes, so the
    // two maps match although their visible sizes differ.
    other->Create(7, 3, true, 0, 0, true);
    other->ClearToColor(kGreen);
    other->SetJustify(voDynamicTextMap::kRightJustify);
    // The device reference is attached after the clear, because making the pixels drops a
    // reference that is already there.
    other->SetDeviceRef(device.Get());

    fMap->Swap(other.Get());
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(other.Get(), 0, 0), 0xFFFF0000u);
    EXPECT_TRUE(device->IsDirty());
    EXPECT_TRUE(fMap->HasAlpha());
    EXPECT_TRUE(fMap->IsPremultipliedAlpha());
    EXPECT_EQ(fMap->GetJustify(), voDynamicTextMap::kRightJustify);
    EXPECT_EQ(other->GetCurrFont(), fTest.Get());
    EXPECT_EQ(fMap->GetCurrFont(), fArial.Get());
    // Visible sizes and line spacing stay.
    EXPECT_EQ(fMap->GetVisibleWidth(), 8u);
    EXPECT_EQ(other->GetVisibleWidth(), 7u);
    EXPECT_EQ(fMap->GetLineSpacing(), 3);

    // Maps of another size are left alone.
    crRef<voDynamicTextMap> big(new voDynamicTextMap, crStealRef);
    big->Create(16, 4, false);
    big->ClearToColor(kRed);
    fMap->Swap(big.Get());
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(big.Get(), 0, 0), 0xFFFF0000u);
    EXPECT_TRUE(fMap->HasAlpha());

    // Copies and clones are not text maps' business.
    fMap->CopyFrom(big.Get());
    // The source is 16 wide, so a copy that took effect would show here as a width of 16.
    EXPECT_EQ(fMap->GetWidth(), 8u);
}

// ---- Images ----

TEST_F(voDynamicTextMapTest, ImagesAreCompositedByDrawMethod) {
    // A 2x1 image: an opaque red pixel and a half-transparent green one.
    imgtest::Image source = imgtest::MakeImage(
        2, 1, 1, [](uint8_t, uint32_t x, uint32_t) { return x == 0 ? 0xFFFF0000u : 0x8000FF00u; });

    struct Case {
        const char* name;
        bool alpha;
        bool clipped;
        voDynamicTextMap::DrawMethods method;
        uint32_t first, second;
    };
    // A blend weighs colours by alpha / 256 and cuts the fraction off. Opaque red gives 255 * 255
    // / 256 = 254 or 0xFE, and green at alpha 0x80 gives 127 or 0x7F, with the blue background
    // showing through. kImgSprite blends in DrawImage but copies pixels, alpha included, in
    // DrawClippedImage.
    const Case cases[] = {
        {"no alpha on a map with alpha", true, false, voDynamicTextMap::kImgNoAlpha, 0xFFFF0000,
         0xFF00FF00},
        {"no alpha on a map without alpha", false, false, voDynamicTextMap::kImgNoAlpha, 0xFFFF0000,
         0x8000FF00},
        {"blend", true, false, voDynamicTextMap::kImgBlend, 0xFFFE0000, 0xFF007F7F},
        {"sprite blends", true, false, voDynamicTextMap::kImgSprite, 0xFFFE0000, 0xFF007F7F},
        {"clipped sprite copies", true, true, voDynamicTextMap::kImgSprite, 0xFFFF0000, 0x8000FF00},
        {"clipped blend", true, true, voDynamicTextMap::kImgBlend, 0xFFFE0000, 0xFF007F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fMap->Create(4, 2, c.alpha);
        // An opaque blue background lets a blend be told from a copy, since only a blend leaves
        // blue in the second pixel.
        fMap->ClearToColor(crColorRGBA(0.f, 0.f, 1.f, 1.f));
        if (c.clipped)
            fMap->DrawClippedImage(1, 1, source.Get(), 0, 0, 2, 1, c.method);
        else
            fMap->DrawImage(1, 1, source.Get(), c.method);
        EXPECT_EQ(Pixel(fMap.Get(), 1, 1), c.first);
        EXPECT_EQ(Pixel(fMap.Get(), 2, 1), c.second);
        EXPECT_EQ(Pixel(fMap.Get(), 0, 1), 0xFF0000FFu);
    }

    // The source rectangle of a clipped draw.
    fMap->Create(4, 2, true);
    fMap->ClearToColor(kClear);
    // The source rectangle is the single pixel at (1, 0), the half-transparent green one. It lands
    // at the target position (0, 0), and nothing is drawn beside it.
    fMap->DrawClippedImage(0, 0, source.Get(), 1, 0, 1, 1, voDynamicTextMap::kImgSprite);
    EXPECT_EQ(Pixel(fMap.Get(), 0, 0), 0x8000FF00u);
    EXPECT_EQ(Pixel(fMap.Get(), 1, 0), 0u);
}

// ---- Commands ----

TEST_F(voDynamicTextMapTest, CommandsRunInTheirFixedOrder) {
    fMap->Create(8, 4, true);

    // Clear runs before the rectangles, whatever the bits' order; the
    // inclusive rectangle from column 2 to 5 is 4 columns wide.
    TextMsg fill;
    fill.cmd =
        voDynamicTextMsg::kClear | voDynamicTextMsg::kFillRect | voDynamicTextMsg::kFrameRect;
    fill.clearColor = kClear;
    fill.color = kRed;
    // Fill and frame share this rectangle and the one colour. Both ends count, so the columns are
    // 5 - 2 + 1 = 4 and the rows 2 - 1 + 1 = 2.
    fill.left = 2, fill.top = 1, fill.right = 5, fill.bottom = 2;
    EXPECT_TRUE(Send(fill));
    EXPECT_EQ(Row(fMap.Get(), 0, 0xFFFF0000), "........");
    EXPECT_EQ(Row(fMap.Get(), 1, 0xFFFF0000), "..####..");
    EXPECT_EQ(Row(fMap.Get(), 2, 0xFFFF0000), "..####..");
    EXPECT_EQ(Row(fMap.Get(), 3, 0), "########");

    // An inverted rectangle is empty.
    TextMsg inverted;
    inverted.cmd = voDynamicTextMsg::kFillRect;
    inverted.color = kGreen;
    // In unsigned 16-bit arithmetic the width 2 - 5 + 1 would wrap to 65534 and, cut at the image
    // edge, fill columns 5 to 7. The order of the edges must therefore be checked before the size
    // is used.
    inverted.left = 5, inverted.right = 2, inverted.bottom = 3;
    EXPECT_TRUE(Send(inverted));
    EXPECT_EQ(Row(fMap.Get(), 0, 0xFF00FF00), "........");

    // Colour, font, spacing and justification are set before the text.
    fMap->Create(32, 16, true);
    fMap->ClearToColor(kClear);
    TextMsg text;
    text.cmd = voDynamicTextMsg::kSetTextColor | voDynamicTextMsg::kSetFont |
               voDynamicTextMsg::kSetLineSpacing | voDynamicTextMsg::kSetJustify |
               voDynamicTextMsg::kDrawString;
    text.color = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    text.blockRGB = true;
    text.text = "ab";
    text.x = 12; // the font size of kSetFont, and the string's x
    text.y = 0;
    text.flags = voDynamicTextMap::kCenter;
    text.lineSpacing = 2;
    EXPECT_TRUE(Send(text));
    // The face "ab" with the bold flag (the low byte of the shared flags,
    // here the justification) is not cached: Arial, plain, draws.
    EXPECT_EQ(fMap->GetFontFace(), ST::string("Arial"));
    EXPECT_EQ(fMap->GetCurrFont(), fArial.Get());
    EXPECT_EQ(fMap->GetLineSpacing(), 2);
    // Line spacing is passed on to the shared font's render settings as well as being kept in the
    // map.
    EXPECT_EQ(fArial->GetRenderInfo().fLineSpacing, 2);
    EXPECT_EQ(fMap->GetJustify(), voDynamicTextMap::kCenter);
    EXPECT_TRUE(fMap->GetFontBlockRGB());
    // The text starts halfway between its x and the right edge: (12 + 32) / 2 = 22. This also
    // shows that the justification was set before the string was drawn.
    EXPECT_EQ(AlphaRow(fMap.Get(), 0), "......................aaaabbbb..");
}

TEST_F(voDynamicTextMapTest, EveryStringCommandDrawsItsText) {
    struct Case {
        const char* name;
        uint16_t cmd;
        int16_t x, y;
        uint16_t left, top, right, bottom;
        const char* text;
        std::vector<std::string> lines; // rows 0, 4, ... read cell by cell
    };
    // The clip edges 4 and 11 are inclusive and cover two cells of 4 pixels, so of "abcd" the
    // letters 'b' and 'c' remain, after one blank cell.
    const Case cases[] = {
        {"string", voDynamicTextMsg::kDrawString, 4, 0, 0, 0, 0, 0, "ab", {" ab"}},
        {"clipped string",
         voDynamicTextMsg::kDrawClippedString,
         0,
         0,
         4,
         0,
         11,
         7,
         "abcd",
         {" bc"}},
        {"wrapped string",
         voDynamicTextMsg::kDrawWrappedString,
         0,
         0,
         0,
         0,
         20,
         16,
         "aaa bbb",
         {"aaa", "bbb"}},
        {"empty text draws nothing",
         voDynamicTextMsg::kDrawString | voDynamicTextMsg::kSetFont,
         0,
         0,
         0,
         0,
         0,
         0,
         "",
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeMap(32, 16);
        fMap->SetFont("Test", 12);
        TextMsg msg;
        msg.cmd = c.cmd;
        msg.x = c.x, msg.y = c.y;
        msg.left = c.left, msg.top = c.top, msg.right = c.right, msg.bottom = c.bottom;
        msg.text = c.text;
        EXPECT_TRUE(Send(msg));
        // A text line is 4 rows high, so line i starts at row i * 4 and one row of it is enough to
        // read the letters.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(CellLine(fMap.Get(), uint32_t(i * 4)), c.lines[i]);
        EXPECT_EQ(fMap->GetCurrFont(), fTest.Get()); // an empty face changes nothing
    }
}

TEST_F(voDynamicTextMapTest, ImageCommandsNeedALoadedMipmap) {
    imgtest::Image image = imgtest::SolidImage(2, 2, 0xFFFF0000);
    image->Ref(); // the key's
    const voKey imageKey = mgr->MakeKey("Picture", image.Get());
    // This key is valid but has no object behind it, which is a different case from the null key
    // used in the table.
    const voKey emptyKey = mgr->MakeKey("NotLoaded");

    struct Case {
        const char* name;
        uint16_t cmd;
        voKey key;
        const char* text;
        bool drawn;
    };
    const Case cases[] = {
        {"draw image", voDynamicTextMsg::kDrawImage, imageKey, "", true},
        {"draw clipped image", voDynamicTextMsg::kDrawClippedImage, imageKey, "", true},
        {"an object that is not loaded", voDynamicTextMsg::kDrawImage, emptyKey, "", false},
        {"no key", voDynamicTextMsg::kDrawImage | voDynamicTextMsg::kDrawClippedImage, voKey(), "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fMap->Create(4, 4, true);
        fMap->ClearToColor(kClear);
        TextMsg msg;
        msg.cmd = c.cmd;
        msg.image = c.key;
        msg.x = 1, msg.y = 1;
        msg.right = 2, msg.bottom = 2; // the clipped source's width and height
        EXPECT_TRUE(Send(msg));
        // The 2x2 image drawn at (1, 1) covers pixels (1, 1) to (2, 2). Checking both corners
        // shows that it was drawn whole, and (3, 3) lies just outside.
        EXPECT_EQ(Pixel(fMap.Get(), 1, 1), c.drawn ? 0xFFFF0000u : 0u);
        EXPECT_EQ(Pixel(fMap.Get(), 2, 2), c.drawn ? 0xFFFF0000u : 0u);
        EXPECT_EQ(Pixel(fMap.Get(), 3, 3), 0u);
    }

    // A map never draws itself.
    fMap->SetKey(mgr->MakeKey("Self"));
    fMap->Ref(); // the key's
    TextMsg self;
    self.cmd = voDynamicTextMsg::kDrawImage;
    self.image = fMap->GetKey();
    EXPECT_TRUE(Send(self));
    fMap->SetKey(voKey());
}

TEST_F(voDynamicTextMapTest, FlushAndPurgeComeLast) {
    crRef<crGDeviceRef> device(new crGDeviceRef, crStealRef);
    struct Case {
        const char* name;
        uint16_t cmd;
        bool dirty, purged;
    };
    const Case cases[] = {
        {"flush", voDynamicTextMsg::kFlush, true, false},
        {"flush and purge", voDynamicTextMsg::kFlush | voDynamicTextMsg::kPurgeImage, true, true},
        {"purge", voDynamicTextMsg::kPurgeImage, false, true},
        // An image command without an image skips the images, not the flush.
        {"image without a key", voDynamicTextMsg::kDrawImage | voDynamicTextMsg::kFlush, true,
         false},
        {"fill, then purge", voDynamicTextMsg::kFillRect | voDynamicTextMsg::kPurgeImage, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fMap->Create(4, 4, false);
        // IsValid makes the pixels before the device reference is attached. If the pixels were
        // made later, the reference would be dropped and a flush would have nothing to mark.
        ASSERT_TRUE(fMap->IsValid());
        fMap->SetDeviceRef(device.Get());
        device->SetDirty(false);
        TextMsg msg;
        msg.cmd = c.cmd;
        msg.color = kRed;
        msg.right = 3, msg.bottom = 3;
        EXPECT_TRUE(Send(msg));
        EXPECT_EQ(fMap->GetImage() == nullptr, c.purged);
        // A purge detaches the device reference from the map, so its mark is compared only while
        // the image is still there.
        if (!c.purged) {
            EXPECT_EQ(device->IsDirty(), c.dirty);
        }
    }

    // Other messages are not the map's.
    crRef<voRefMsg> other(new voRefMsg(voKey(), voRefMsg::kOnCreate), crStealRef);
    EXPECT_FALSE(fMap->MsgReceive(other.Get()));
}

// ---- Record ----

TEST_F(voDynamicTextMapTest, RecordRoundTripsAndStartsCleared) {
    fMap->Create(10, 3, true);
    fMap->SetModifiedTime(11, 22);
    crRAMStream first;
    // The counts leave the header's time stamps out, as every image's do.
    const uint32_t written = fMap->Write(&first);
    // The 8 bytes are the two 32-bit time stamps set above. Read leaves them out of its count too,
    // so the two counts can be compared directly.
    EXPECT_EQ(written, first.GetEOF() - 8);

    first.Rewind();
    crRef<voDynamicTextMap> read(new voDynamicTextMap, crStealRef);
    EXPECT_EQ(read->Read(&first), written);
    EXPECT_TRUE(first.AtEnd());
    EXPECT_TRUE(read->HasCreateBeenCalled());
    EXPECT_EQ(read->GetVisibleWidth(), 10u);
    EXPECT_EQ(read->GetVisibleHeight(), 3u);
    EXPECT_EQ(read->GetWidth(), 16u);
    EXPECT_TRUE(read->HasAlpha());
    EXPECT_EQ(read->GetLowModifiedTime(), 11u);

    crRAMStream second;
    read->Write(&second);
    EXPECT_EQ(test::StreamBytes(second), test::StreamBytes(first));

    // Init pixels are counted in pixels by both sides; the reader takes
    // exactly the writer's bytes and drops them, so the map starts cleared.
    std::vector<uint32_t> init(30);
    for (uint32_t i = 0; i < 30; ++i)
        init[i] = 0x01010101u * i;
    fMap->SetInitBuffer(init.data());
    crRAMStream withInit;
    const uint32_t withInitBytes = fMap->Write(&withInit);
    EXPECT_EQ(withInitBytes, written + 30 * 4);
    // A record without init pixels ends with their 32-bit count. The same offset in the longer
    // record therefore holds 30, followed by the pixels.
    EXPECT_EQ(imgtest::LE32At(test::StreamBytes(withInit), first.GetEOF() - 4), 30u);
    withInit.Rewind();
    EXPECT_EQ(read->Read(&withInit), withInitBytes);
    EXPECT_TRUE(withInit.AtEnd());
    EXPECT_FALSE(read->HasInitBuffer());
    ASSERT_TRUE(read->IsValid());
    // Init pixels that were kept would give entry 1 * 10 + 1 = 11 here, or 0x0B0B0B0B. Opaque
    // black shows that they were dropped.
    EXPECT_EQ(Pixel(read.Get(), 1, 1), 0xFF000000u);
    crRAMStream reWritten;
    read->Write(&reWritten);
    EXPECT_EQ(test::StreamBytes(reWritten), test::StreamBytes(first));

    // The keyed form puts the key first.
    fMap->SetKey(mgr->MakeKey("TextMap"));
    fMap->Ref(); // the key's
    crRAMStream keyed;
    fMap->Write(&keyed, mgr.Get());
    keyed.Rewind();
    // The map gives up its key before the read, which binds a key of the same name to fromPage.
    fMap->SetKey(voKey());
    crRef<voDynamicTextMap> fromPage(new voDynamicTextMap, crStealRef);
    // This reference is for the key that the read attaches. Clearing the key at the end of the
    // test gives it back.
    fromPage->Ref();
    fromPage->Read(&keyed, mgr.Get());
    EXPECT_TRUE(keyed.AtEnd());
    EXPECT_EQ(fromPage->GetKeyName(), ST::string("TextMap"));
    EXPECT_EQ(fromPage->GetVisibleWidth(), 10u);
    fromPage->SetKey(voKey());
}

TEST_F(voDynamicTextMapTest, DamagedRecordsAreRefused) {
    fMap->Create(10, 3, true);
    const uint32_t init[30] = {};
    fMap->SetInitBuffer(init);
    crRAMStream good;
    fMap->Write(&good);
    const std::vector<uint8_t> bytes = test::StreamBytes(good);
    // After the header come 13 bytes and then the 30 init pixels. Within the 13, the visible width
    // is at offset 0 and the pixel count at offset 9, both 32-bit and low byte first.
    const size_t headerBytes = bytes.size() - 13 - 30 * 4;

    auto readBack = [](std::vector<uint8_t> data) {
        crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
        crReadOnlyStream stream(static_cast<int>(data.size()), data.data());
        map->Read(&stream);
        return map;
    };

    // Every truncation leaves the map not created.
    for (size_t length = 0; length < bytes.size(); ++length) {
        crRef<voDynamicTextMap> map =
            readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        ASSERT_FALSE(map->HasCreateBeenCalled()) << "length " << length;
    }

    // Sizes beyond any image, and init counts beyond the record.
    std::vector<uint8_t> huge = bytes;
    huge[headerBytes + 3] = 0x7F; // visible width 0x7F00000A
    // The truncated records above may have left lines of their own, so the test counts from here
    // and expects exactly one more.
    const size_t refusals = test::RefusalLines().size();
    EXPECT_FALSE(readBack(huge)->HasCreateBeenCalled());
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), refusals + 1);
    EXPECT_NE(lines.back().find("voDynamicTextMap: record dropped"), std::string::npos);
    std::vector<uint8_t> count = bytes;
    // The count becomes 0x4000001E. Times 4 bytes, that wraps in 32 bits to 0x78 = 120, exactly
    // the bytes present, so the reader must compare without overflow to refuse it.
    count[headerBytes + 9 + 3] = 0x40;
    EXPECT_FALSE(readBack(count)->HasCreateBeenCalled());
    // The untouched record is accepted, which shows that the refusals come from the damage and not
    // from readBack itself.
    EXPECT_TRUE(readBack(bytes)->HasCreateBeenCalled());
}
