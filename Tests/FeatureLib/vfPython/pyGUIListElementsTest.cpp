// The list rows scripts make, measured and drawn on a real text map with
// the list tests' block font (glyphs 4 pixels wide, each filled with its
// own character code in the alpha channel), so what a row drew is read
// back from the pixels.
#include "vfPython/pyGUIListElements.h"

#include "../vfGameGUIMgr/ListTestSupport.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/TestResMgr.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfPython/pyKey.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using listtest::At;
using listtest::RGB;

class ScriptListRowTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fFont = std::make_unique<listtest::TallFont>(fMgr);
        fScheme = listtest::AlphaScheme();
        fMap = listtest::Map(64, 32);
        vfListPictureInBoxWithSwatches::fSwatchSize = 16;
        vfListPictureInBoxWithSwatches::fSwatchOffset = 5;
    }
    void TearDown() override {
        fMap = nullptr;
        fScheme = nullptr;
        fFont->Release();
        TestResMgrFixture::TearDown();
    }
    // A keyed 32-bit image filled with one colour.
    voKey Image(const char* name, uint32_t w, uint32_t h, uint32_t color) {
        auto* image = new voMipmap(w, h, voMipmap::kARGB32Config, 1);
        uint32_t rowBytes = 0;
        uint8_t* p = image->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                imgtest::SetPixel(p, rowBytes, x, y, color);
        return fMgr->MakeKey(name, image);
    }
    template <class T>
    std::pair<uint16_t, uint16_t> Size(T& element) {
        element.SetColorScheme(fScheme.Get());
        uint16_t w = 0, h = 0;
        element.GetSize(fMap.Get(), &w, &h);
        return {w, h};
    }

    std::unique_ptr<listtest::TallFont> fFont;
    crRef<vfGUIColorScheme> fScheme;
    crRef<voDynamicTextMap> fMap;
};

TEST_F(ScriptListRowTest, ColourRowsMeasureBothTextsAndNeverMatchASearch) {
    const crColorRGBA red(1.f, 0.f, 0.f, 1.f), blue(0.f, 0.f, 1.f, 1.f);
    vfColorListElement two("first", red, "second", blue, vfColorListElement::kNoInherit, -1);
    vfColorListElement one("first", red, vfColorListElement::kNoInherit, -1);
    // "first second" is 12 glyphs of 4 pixels; "first" alone 5, no space.
    EXPECT_EQ(Size(two).first, 12 * 4 + 4);
    EXPECT_EQ(Size(one).first, 5 * 4 + 4);
    vfGUIListText probe("first");
    EXPECT_EQ(one.CompareTo(&probe), -2);
    // The plain text stays empty; SetText replaces the first coloured text.
    EXPECT_EQ(one.GetText(), "");
    one.SetText("other");
    EXPECT_EQ(one.GetString1(), "other");
}

TEST_F(ScriptListRowTest, ASecondTextWithNoRoomLeftIsNotDrawn) {
    const crColorRGBA black(0.f, 0.f, 0.f, 1.f);
    vfColorListElement row("ab", black, "cd", black, vfColorListElement::kNoInherit, -1);
    row.SetColorScheme(fScheme.Get());
    // 30 pixels at x 20: "ab" takes 2 + 8, and the second box (the width
    // less 4 less the pen's place in the map) is below nothing.
    EXPECT_TRUE(row.Draw(fMap.Get(), 20, 0, 30, 16));
    std::string drawn;
    for (uint32_t x = 0; x < 64; x += 2)
        drawn += At(fMap.Get(), x, 4);
    EXPECT_EQ(drawn.find('c'), std::string::npos) << drawn;
    EXPECT_NE(drawn.find('a'), std::string::npos) << drawn;
    // With room, the second text follows the first.
    vfColorListElement wide("ab", black, "cd", black, vfColorListElement::kNoInherit, -1);
    wide.SetColorScheme(fScheme.Get());
    auto map = listtest::Map(64, 32);
    EXPECT_TRUE(wide.Draw(map.Get(), 0, 0, 60, 16));
    drawn.clear();
    for (uint32_t x = 0; x < 40; x += 2)
        drawn += At(map.Get(), x, 4);
    EXPECT_NE(drawn.find('c'), std::string::npos) << drawn;
}

TEST_F(ScriptListRowTest, TextInABoxIsRaisedToItsMinimums) {
    vfGUIListText plain("abcdefghij");
    const auto measured = Size(plain);
    ASSERT_EQ(measured.first, 40);
    ASSERT_LT(measured.second, 20);
    vfListTextInBox boxed("abcdefghij", 100, 20);
    EXPECT_EQ(Size(boxed), std::make_pair(uint16_t(100), uint16_t(20)));
    vfListTextInBox bare("abcdefghij", 0, 0);
    EXPECT_EQ(Size(bare), measured);
    EXPECT_EQ(bare.GetJustify(), vfGUIListText::kCenter);
    // An empty text measures 10 high, or the minimum when that is larger.
    vfListTextInBox empty("", 0, 0), emptyTall("", 0, 30);
    EXPECT_EQ(Size(empty).second, 10);
    EXPECT_EQ(Size(emptyTall).second, 30);
}

TEST_F(ScriptListRowTest, PicturesInABoxMeasureTheirSourceRectangle) {
    const voKey image = Image("Picture", 64, 64, 0xFF00FF00);
    vfListPictureInBox loaded(image, 0, 0, 32, 24, false);
    EXPECT_EQ(Size(loaded), std::make_pair(uint16_t(36), uint16_t(28)));
    vfListPictureInBox missing(fMgr->AddKey("NotLoaded", voMipmap::Index()), 0, 0, 32, 24, false);
    EXPECT_EQ(Size(missing), std::make_pair(uint16_t(16), uint16_t(16)));
    // A picture that does not fit is not drawn and stops the list.
    EXPECT_FALSE(loaded.Draw(fMap.Get(), 0, 0, 35, 32));
    EXPECT_EQ(RGB(fMap.Get(), 2, 2), 0u);
    EXPECT_TRUE(loaded.Draw(fMap.Get(), 0, 0, 36, 32));
    EXPECT_EQ(RGB(fMap.Get(), 2, 2), 0x00FF00u);
    // A source reaching past the image draws what the image has.
    const voKey small = Image("Small", 8, 8, 0xFF0000FF);
    vfListPictureInBox beyond(small, 4, 4, 40, 20, false);
    beyond.SetColorScheme(fScheme.Get());
    auto map = listtest::Map(64, 32);
    EXPECT_TRUE(beyond.Draw(map.Get(), 0, 0, 64, 32));
    EXPECT_EQ(RGB(map.Get(), 2, 2), 0x0000FFu);
    EXPECT_EQ(RGB(map.Get(), 6, 2), 0u);
}

TEST_F(ScriptListRowTest, SwatchesSitInTheLowerRightCornerOnceTheRowIsWideEnough) {
    const crColorRGBA primary(1.f, 0.f, 0.f, 1.f), secondary(0.f, 1.f, 0.f, 1.f);
    const voKey missing = fMgr->AddKey("NoImage", voMipmap::Index());
    for (const uint16_t width : {uint16_t(38), uint16_t(39)}) {
        SCOPED_TRACE(width);
        vfListPictureInBoxWithSwatches row(missing, 0, 0, 8, 8, false, primary, secondary);
        row.SetColorScheme(fScheme.Get());
        auto map = listtest::Map(64, 32);
        EXPECT_TRUE(row.Draw(map.Get(), 0, 0, width, 32));
        // The squares start 32 - 16 - 5 = 11 down; across, at x + 18 and
        // x + 1, one pixel apart.
        const bool shown = width == 39;
        EXPECT_EQ(RGB(map.Get(), 18, 11), shown ? 0x00FF00u : 0u);
        EXPECT_EQ(RGB(map.Get(), 33, 26), shown ? 0x00FF00u : 0u);
        EXPECT_EQ(RGB(map.Get(), 1, 11), shown ? 0xFF0000u : 0u);
        EXPECT_EQ(RGB(map.Get(), 16, 26), shown ? 0xFF0000u : 0u);
        EXPECT_EQ(RGB(map.Get(), 17, 11), 0u);
        EXPECT_EQ(RGB(map.Get(), 18, 10), 0u);
    }
    // A row too low for a swatch and its offset shows none.
    vfListPictureInBoxWithSwatches low(missing, 0, 0, 8, 8, false, primary, secondary);
    auto map = listtest::Map(64, 32);
    EXPECT_TRUE(low.Draw(map.Get(), 0, 0, 60, 10));
    for (uint32_t y = 0; y < 32; ++y)
        EXPECT_EQ(RGB(map.Get(), 50, y), 0u) << y;
}

// ---------------------------------------------------------------------------
// Branches that scripts open in a list box

class ScriptListBoxTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        ASSERT_TRUE(test::StartScriptEngine());
    }
};

// Two script objects over one list: a branch that one opened and the other
// removed is not taken for the branch made next, whatever address that one
// gets.
TEST_F(ScriptListBoxTest, ABranchRemovedThroughAnotherObjectIsNotTakenForTheNextOne) {
    auto* list = new vfGUIListBoxMod;
    const voKey key = fMgr->MakeKey("List", list);
    test::PublishInMain("listKey", pyKey::NewCopy(key));
    ASSERT_EQ(test::ExecScript("import Vosmar\n"
                               "L1 = Vosmar.vtGUIControlListBox(listKey)\n"
                               "L2 = Vosmar.vtGUIControlListBox(listKey)\n"
                               "L1.addBranch('A', 1)\n"
                               "L2.removeElement(0)\n"
                               "L2.addBranch('B', 1)\n"
                               "L2.closeBranch()\n"
                               "L1.addString('x')\n"),
              "");
    ASSERT_EQ(list->GetNumElements(), 2);
    auto* branch = dynamic_cast<vfGUIListTreeRoot*>(list->GetElement(0));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->GetTitle(), "B");
    EXPECT_EQ(branch->GetNumChildren(), 0u) << "the row went under a branch L1 never opened";
    EXPECT_EQ(list->GetElement(1)->GetIndentLevel(), 0);
    EXPECT_EQ(test::ExecScript("L1 = L2 = listKey = None\n"), "");
}

} // namespace
