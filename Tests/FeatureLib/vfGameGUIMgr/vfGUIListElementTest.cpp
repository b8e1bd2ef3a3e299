// List box elements on their own: comparisons across kinds, measuring in
// the list font (and with no font), text and tree-node drawing read back
// from a text map's pixels (inset, selection fill, the skin's tree button),
// pictures that fit or not and their uncompressed stand-in, a tree node's
// branch opening and closing, and the element records.
#include "ListTestSupport.h"

#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUIListElement.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "voGImage/voMipmap.h"

#include <memory>

namespace {

using listtest::At;
using listtest::RGB;

// Each test gets a fresh font, colour scheme and 64 x 32 map. Tests share no drawn pixels, and
// text that draws in the map's font comes out as letter codes in the alpha channel, which the row
// checks read back as strings.
class GUIListElementTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fFont = std::make_unique<listtest::TallFont>(fMgr);
        fScheme = listtest::AlphaScheme();
        fMap = listtest::Map(64, 32);
    }
    // The order matters: the map and the scheme are let go first, then the font, and only then
    // does the base fixture take down the manager the font was built with.
    void TearDown() override {
        fMap = nullptr;
        fScheme = nullptr;
        fFont->Release();
        TestResMgrFixture::TearDown();
    }
    // A keyed 32-bit image of the given size filled with one colour.
    voKey Image(const char* name, uint32_t w, uint32_t h, uint32_t color) {
        // No caller keeps this raw pointer. Once MakeKey has taken the image, the returned key is
        // the tests' only handle on it.
        auto* image = new voMipmap(w, h, voMipmap::kARGB32Config, 1);
        uint32_t rowBytes = 0;
        uint8_t* p = image->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
        // Pixels are addressed through the row stride the image reports, not through w times a
        // pixel size.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                imgtest::SetPixel(p, rowBytes, x, y, color);
        return fMgr->MakeKey(name, image);
    }

    std::unique_ptr<listtest::TallFont> fFont;
    crRef<vfGUIColorScheme> fScheme;
    crRef<voDynamicTextMap> fMap;
};

TEST_F(GUIListElementTest, ComparisonsFollowTheBytesAndRefuseOtherKinds) {
    vfGUIListPicture picture(voKey(), false);
    vfGUIListTreeRoot nodeAbc("abc"), nodeAbd("abd");
    struct Case {
        const char* mine;
        const char* theirs;
        int expected; // -1 / 1: only the sign counts
        bool signOnly;
    };
    // Where one string is the start of the other the result is exactly -1 or 1; where bytes differ
    // only the sign is fixed. The accented case needs unsigned bytes: 0xC3 is 195 and sorts after
    // 'z' at 122, while as a signed char it would be negative and sort before it. "B" (66) before
    // "a" (97) shows that case is not folded.
    for (const Case& c :
         {Case{"abc", "abd", -1, true}, Case{"abd", "abc", 1, true}, Case{"ab", "abc", -1, false},
          Case{"abc", "ab", 1, false}, Case{"abc", "abc", 0, false}, Case{"\xC3\xA9", "z", 1, true},
          Case{"B", "a", -1, true}}) {
        SCOPED_TRACE(std::string(c.mine) + " / " + c.theirs);
        vfGUIListText mine(c.mine), theirs(c.theirs);
        const int32_t got = mine.CompareTo(&theirs);
        if (c.signOnly)
            EXPECT_EQ((got > 0) - (got < 0), c.expected) << got;
        else
            EXPECT_EQ(got, c.expected);
    }
    vfGUIListText text("abc");
    // Kinds that cannot be compared answer -2, in both directions, even for a text and a tree node
    // that hold the same string "abc". A picture has no order at all, so it answers -2 for itself
    // too.
    EXPECT_EQ(text.CompareTo(&picture), -2);
    EXPECT_EQ(text.CompareTo(&nodeAbc), -2);
    EXPECT_EQ(nodeAbc.CompareTo(&text), -2);
    EXPECT_EQ(picture.CompareTo(&text), -2);
    EXPECT_EQ(picture.CompareTo(&picture), -2);
    EXPECT_LT(nodeAbc.CompareTo(&nodeAbd), 0);
    EXPECT_EQ(nodeAbc.CompareTo(&nodeAbc), 0);
}

TEST_F(GUIListElementTest, TextMeasuresInTheMapsFontAndTenWithoutOne) {
    vfGUIListText text("abc");
    uint16_t w = 0, h = 0;
    text.GetSize(fMap.Get(), &w, &h);
    // Three glyphs, each 4 pixels wide.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, listtest::kGlyphHeight);
    // A face the cache does not have: no font, and a height of 0 reads 10.
    crRef<voDynamicTextMap> bare = listtest::Map(32, 32);
    bare->SetFont("Missing", 9);
    ASSERT_EQ(bare->GetCurrFont(), nullptr);
    // Both outputs start at a value neither should end with, so the 0 and the 10 can only have
    // been written by the call.
    w = h = 77;
    text.GetSize(bare.Get(), &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 10);
    // Only the width when no height is asked for.
    w = 0;
    text.GetSize(fMap.Get(), &w);
    EXPECT_EQ(w, 12);

    // Justification outside the three kinds is left.
    for (const auto& [value, expected] :
         {std::pair<uint8_t, uint8_t>{1, 1}, {2, 2}, {0, 0}, {3, 0}, {200, 0}}) {
        // One element takes the values in turn, so the 0 read after 2 is a real change and not
        // merely the starting value.
        text.SetJustify(value);
        EXPECT_EQ(text.GetJustify(), expected) << int(value);
    }
}

TEST_F(GUIListElementTest, TextDrawsInsetAndASelectionFillsItsWholeRectangle) {
    vfGUIListText text("Hi");
    text.SetColorScheme(fScheme.Get());
    fMap->ClearToColor(fScheme->fBackColor);
    EXPECT_TRUE(text.Draw(fMap.Get(), 2, 3, 40, 12));
    // The text starts at column 6: the rectangle's x of 2 plus an inset of 4. Each glyph then
    // covers four columns.
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 4, 0, 16), "......HHHHiiii..");
    EXPECT_EQ(RGB(fMap.Get(), 3, 4), 0u) << "no fill when not selected";

    text.SetSelected(true);
    // Cleared again so that nothing from the unselected draw can satisfy the checks below. The
    // alpha row stays the same as before because the fill changes colour only and still reads as
    // dots.
    fMap->ClearToColor(fScheme->fBackColor);
    EXPECT_TRUE(text.Draw(fMap.Get(), 2, 3, 40, 12));
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 4, 0, 16), "......HHHHiiii..");
    // The rectangle covers x 2 to 41 (2 + 40 - 1) and y 3 to 14 (3 + 12 - 1). Two of the points
    // are its opposite corners, and the checks after the loop sit just past its right and bottom
    // edges.
    for (const auto& [x, y] : {std::pair{2u, 3u}, {41u, 14u}, {30u, 8u}})
        EXPECT_EQ(RGB(fMap.Get(), x, y), listtest::kSelRGB) << x << "," << y;
    EXPECT_EQ(RGB(fMap.Get(), 42, 8), 0u) << "right of the rectangle";
    EXPECT_EQ(RGB(fMap.Get(), 10, 15), 0u) << "below it";
    // The clip keeps 4 pixels clear at the right: a slot of 14 shows one
    // glyph and a half.
    fMap->ClearToColor(fScheme->fBackColor);
    text.SetSelected(false);
    // Text runs from the inset at 4 up to 14 - 4 = 10, which leaves six columns: four of H and two
    // of i.
    text.Draw(fMap.Get(), 0, 0, 14, 12);
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 1, 0, 16), "....HHHHii......");
}

TEST_F(GUIListElementTest, APictureMeasuresItsBorderAndRefusesASlotTooSmall) {
    const voKey key = Image("Pic", 32, 16, 0xFF00FF00);
    vfGUIListPicture picture(key, false);
    EXPECT_EQ(key->GetActiveRefs(), 1) << "an active reference for the element's life";
    picture.SetColorScheme(fScheme.Get());
    uint16_t w = 0, h = 0;
    picture.GetSize(fMap.Get(), &w, &h);
    // The default border is 2 pixels on every side: 32 + 2 * 2 wide and 16 + 2 * 2 high.
    EXPECT_EQ(w, 36);
    EXPECT_EQ(h, 20);

    picture.SetSelected(true);
    fMap->ClearToColor(fScheme->fBackColor);
    // One pixel short in width is enough for a refusal, and the next call is one short in height.
    // The selection fill is painted before the size is checked, so a false result does not mean an
    // untouched map.
    EXPECT_FALSE(picture.Draw(fMap.Get(), 0, 0, 35, 20));
    EXPECT_EQ(RGB(fMap.Get(), 10, 10), listtest::kSelRGB) << "only the selection fill";
    EXPECT_FALSE(picture.Draw(fMap.Get(), 0, 0, 36, 19));

    // The refused draws left their fill behind, so without this clear the border checks could pass
    // on old pixels.
    fMap->ClearToColor(fScheme->fBackColor);
    EXPECT_TRUE(picture.Draw(fMap.Get(), 1, 1, 36, 20));
    // Drawn at (1, 1) with a border of 2, the image covers x 3 to 34 and y 3 to 18. These two
    // points are its corners, and the two after them lie one pixel further out diagonally, in the
    // border.
    EXPECT_EQ(imgtest::Pixel(fMap.Get(), 3, 3), 0xFF00FF00u) << "inside the border";
    EXPECT_EQ(imgtest::Pixel(fMap.Get(), 34, 18), 0xFF00FF00u);
    EXPECT_EQ(RGB(fMap.Get(), 2, 2), listtest::kSelRGB) << "the border shows the fill";
    EXPECT_EQ(RGB(fMap.Get(), 35, 19), listtest::kSelRGB);

    picture.SetBorderSize(0);
    picture.GetSize(fMap.Get(), &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(picture.CompareTo(&picture), -2);
    EXPECT_FALSE(picture.CanBeDragged());
}

TEST_F(GUIListElementTest, APictureWithoutItsImageDrawsNothingAndLetsGoOfItsReference) {
    // The key exists in the manager but has no object behind it.
    const voKey empty = fMgr->AddKey("NotLoaded", voMipmap::Index());
    {
        vfGUIListPicture picture(empty, true);
        uint16_t w = 0, h = 0;
        picture.GetSize(fMap.Get(), &w, &h);
        // With no image the size is just the border, 2 + 2 each way.
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 4);
        fMap->ClearToColor(fScheme->fBackColor);
        // The slot is smaller than even the bare border, yet the result is true: the refusal for a
        // small slot applies only when there is an image to fit.
        EXPECT_TRUE(picture.Draw(fMap.Get(), 0, 0, 2, 2));
        EXPECT_EQ(imgtest::Pixel(fMap.Get(), 0, 0), 0u);
    }
    // The braces below end the element's life at once, so the count has to be back at 0 while the
    // key itself is still held here.
    const voKey key = Image("Held", 4, 4, 0xFFFFFFFF);
    { vfGUIListPicture picture(key, false); }
    EXPECT_EQ(key->GetActiveRefs(), 0);
}

TEST_F(GUIListElementTest, ABlockCompressedPictureDrawsFromAnUncompressedCopy) {
    auto* dxt = new voMipmap(8, 8, voMipmap::kARGB32Config, 1, voMipmap::kDirectXCompression,
                             voMipmap::kDXT1);
    const voKey key = fMgr->MakeKey("Dxt", dxt);
    // The swap happens during construction: from here on the element's key names the copy and no
    // longer the key passed in.
    vfGUIListPicture picture(key, false);
    ASSERT_TRUE(picture.GetMipmapKey());
    EXPECT_EQ(picture.GetMipmapKey()->GetName(), "Dxt_uncomp");
    // The copy is filed in the same location as its source.
    EXPECT_EQ(picture.GetMipmapKey()->GetUoid().GetLocation(), key->GetUoid().GetLocation());
    auto* copy = voMipmap::ConvertNoRef(picture.GetMipmapKey()->ObjectIsLoaded());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsCompressed());
    EXPECT_EQ(copy->GetWidth(), 8u);
    EXPECT_EQ(picture.GetMipmapKey()->GetActiveRefs(), 1);
    EXPECT_EQ(key->GetActiveRefs(), 0) << "the compressed image is let go";
}

// Adds a skin whose two tree buttons differ in size, 6 x 4 closed and 8 x 12 open, so hit tests
// and drawn rows can tell which one was used.
class GUIListTreeTest : public GUIListElementTest {
protected:
    void SetUp() override {
        GUIListElementTest::SetUp();
        fSkin = crRef<vfGUISkin>(new vfGUISkin, crStealRef);
        fSkin->SetElement(vfGUISkin::kTreeButtonClosed, 0, 0, 6, 4);
        fSkin->SetElement(vfGUISkin::kTreeButtonOpen, 6, 0, 8, 12);
    }
    void TearDown() override {
        fSkin = nullptr;
        GUIListElementTest::TearDown();
    }
    crRef<vfGUISkin> fSkin;
};

TEST_F(GUIListTreeTest, ABranchOpensAndClosesByItsButton) {
    vfGUIListTreeRoot root("Root");
    vfGUIListTreeRoot nested("Nested");
    // The elements are locals and the nodes receive plain pointers, so a node must not delete its
    // children.
    vfGUIListText a("a"), b("b"), deep("deep");
    root.AddChild(&a);
    EXPECT_TRUE(a.IsCollapsed()) << "a closed node hides a new child at once";
    EXPECT_EQ(a.GetIndentLevel(), 1);
    root.AddChild(&nested);
    root.AddChild(&b);
    // Added after nested already sits at level 1 under root, so deep lands at level 2.
    nested.AddChild(&deep);
    EXPECT_EQ(deep.GetIndentLevel(), 2);
    EXPECT_TRUE(deep.IsCollapsed());

    // No skin: no button to hit.
    EXPECT_FALSE(root.MouseClicked(3, 0));
    root.SetSkin(fSkin.Get());
    EXPECT_FALSE(root.MouseClicked(1, 0)) << "left of the button";
    EXPECT_FALSE(root.MouseClicked(9, 0)) << "past the closed button (6 + 2)";
    // The button starts at x 2 and the hit range includes its right edge, so 2 + 6 = 8 still
    // counts and 9 does not. A hit toggles the branch and returns true.
    EXPECT_TRUE(root.MouseClicked(8, 40)) << "the row's y does not matter";
    EXPECT_TRUE(root.IsShowingChildren());
    EXPECT_FALSE(a.IsCollapsed());
    EXPECT_FALSE(nested.IsCollapsed());
    EXPECT_FALSE(b.IsCollapsed());
    EXPECT_TRUE(deep.IsCollapsed()) << "the closed nested node keeps its branch hidden";

    // Open, the button is the wider open one.
    EXPECT_TRUE(root.MouseClicked(10, 0));
    EXPECT_FALSE(root.IsShowingChildren());
    EXPECT_TRUE(a.IsCollapsed());
    EXPECT_TRUE(nested.IsCollapsed());

    // An open nested node inside a closed one stays hidden, and shows when
    // its parent opens.
    nested.ShowChildren(true);
    EXPECT_TRUE(nested.IsCollapsed());
    // SetCollapsed concerns whether the node itself is hidden, and ShowChildren whether its branch
    // is open. Children appear only when both allow it.
    root.SetCollapsed(false);
    EXPECT_TRUE(a.IsCollapsed()) << "root itself is still closed";
    root.ShowChildren(true);
    // Opening root carries on through nested, which kept its own open state while it was hidden.
    EXPECT_FALSE(deep.IsCollapsed());

    // A branch never leads back to its node.
    nested.AddChild(&root);
    nested.AddChild(&nested);
    EXPECT_EQ(nested.GetNumChildren(), 1u);
    // This takes out a and moves nested up to index 0. The index 9 after it is past the end and
    // changes nothing.
    root.RemoveChild(0);
    root.RemoveChild(9);
    EXPECT_EQ(root.GetNumChildren(), 2u);
    EXPECT_EQ(root.GetChild(0), &nested);
}

TEST_F(GUIListTreeTest, ANodeDrawsItsButtonCentredBeforeItsTitle) {
    // The skin's texture: the closed button in code 'c', the open in 'o'.
    auto* texture = new voMipmap(16, 16, voMipmap::kARGB32Config, 1);
    uint32_t rowBytes = 0;
    uint8_t* p = texture->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
    // The shift puts the letter in the alpha byte. Columns 0 to 5 match the closed button's area
    // and the columns from 6 on hold the open one's.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            imgtest::SetPixel(p, rowBytes, x, y, (x < 6 ? uint32_t('c') : uint32_t('o')) << 24);
    const voKey textureKey = fMgr->MakeKey("SkinTex", texture);
    fSkin->SetTexture(texture);

    vfGUIListTreeRoot node("T");
    node.SetColorScheme(fScheme.Get());
    node.SetSkin(fSkin.Get());
    uint16_t w = 0, h = 0;
    node.GetSize(fMap.Get(), &w, &h);
    EXPECT_EQ(w, 4 + 6) << "the title and the closed button";
    EXPECT_EQ(h, 10);

    fMap->ClearToColor(fScheme->fBackColor);
    EXPECT_TRUE(node.Draw(fMap.Get(), 0, 0, 40, 10));
    // Closed: 6 x 4 at x 2, y (10 - 4) / 2; the title at 2 + 6 + 4 + 4.
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 3, 0, 20), "..cccccc......TTTT..");
    // The button occupies rows 3 to 6, so column 2 is blank in the rows just above and below it.
    EXPECT_EQ(At(fMap.Get(), 2, 2), '.');
    EXPECT_EQ(At(fMap.Get(), 2, 6), 'c');
    EXPECT_EQ(At(fMap.Get(), 2, 7), '.');

    // Open: 8 x 12 is taller than the row, so it starts at the top.
    node.ShowChildren(true);
    fMap->ClearToColor(fScheme->fBackColor);
    node.Draw(fMap.Get(), 0, 0, 40, 10);
    // The title moves with the button's width: it starts at column 16 here and at 14 when closed.
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 0, 0, 22), "..oooooooo......TTTT..");
    // Measuring uses the closed button in both states.
    node.GetSize(fMap.Get(), &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    fSkin->SetTexture(nullptr);
    (void)textureKey;
}

TEST_F(GUIListElementTest, RecordsKeepSelectionAndTextAndRefuseWhatIsCutShort) {
    vfGUIListText text("Row \xC3\xA9");
    text.SetSelected(true);
    crRAMStream out;
    text.Write(&out, fMgr);
    // A record is one selected byte followed by the text.
    EXPECT_EQ(test::StreamBytes(out), test::ExpectedBytes().U8(1).Safe("Row \xC3\xA9").Get());

    vfGUIListText back;
    // Writing left the stream at its end, so reading has to start over from the front.
    out.Rewind();
    EXPECT_TRUE(back.Read(&out, fMgr));
    EXPECT_TRUE(back.IsSelected());
    EXPECT_EQ(back.GetText(), "Row \xC3\xA9");

    // Any non-zero selected byte reads true and writes 1.
    vfGUIListTreeRoot node;
    crRAMStream in;
    test::Fill(in, test::ExpectedBytes().U8(7).Safe("Title").Get());
    EXPECT_TRUE(node.Read(&in, fMgr));
    EXPECT_TRUE(node.IsSelected());
    EXPECT_EQ(node.GetTitle(), "Title");
    crRAMStream nodeOut;
    node.Write(&nodeOut, fMgr);
    EXPECT_EQ(test::StreamBytes(nodeOut), test::ExpectedBytes().U8(1).Safe("Title").Get());

    vfGUIListPicture picture(voKey(), false);
    crRAMStream picIn;
    test::Fill(picIn, test::ExpectedBytes().U8(0).Get());
    // Selected beforehand, so the false below must come from the record's single byte.
    picture.SetSelected(true);
    EXPECT_TRUE(picture.Read(&picIn, fMgr));
    EXPECT_FALSE(picture.IsSelected());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cases fail at different points: at the flag, after a good flag when the characters are
    // missing, and on a complete text whose 0xFF byte can never occur in UTF-8.
    for (const Case& c :
         {Case{"no bytes", {}},
          Case{"text cut short", test::ExpectedBytes().U8(1).U16(0xF009).Get()},
          Case{"text not UTF-8", test::ExpectedBytes().U8(1).Safe("a\xFF").Get()}}) {
        SCOPED_TRACE(c.what);
        vfGUIListText kept("kept");
        crRAMStream s;
        test::Fill(s, c.bytes);
        // Refusals add up across cases, so the check is for exactly one more and not for a total.
        const size_t before = test::RefusalLines().size();
        EXPECT_FALSE(kept.Read(&s, fMgr));
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(kept.GetText(), "kept");
        // Two of the records carry a readable flag of 1, yet the element stays unselected: nothing
        // is applied until the whole record has been read.
        EXPECT_FALSE(kept.IsSelected());
    }
}

} // namespace
