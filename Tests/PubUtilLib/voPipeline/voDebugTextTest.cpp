// Debug text: what is queued and when, the order the queue is drawn in
// (read back from an image a font draws into) and text widths in a font of
// known glyph sizes.
#include "voDebugText.h"

#include "CoreLib/crColor.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voPipeline/voDebugTextManager.h"
#include "voPipeline/voTextFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A font whose glyphs are solid boxes: A and B 7 pixels wide, glyph 191
// 3 wide, the tab 9 wide, every other glyph 5; all 8 high. It draws into an
// image: each quad fills the box between its top-left and bottom-right
// corners with its colour, each line its pixels.
class BoxFont : public voTextFont {
public:
    explicit BoxFont(voMipmap* target = nullptr) : fTarget(target) {}

    int fInits = 0;

protected:
    void IInitObjects() override {
        ++fInits;
        for (auto& info : fCharInfo)
            info = {5, 8, {}};
        fCharInfo['A'].fW = fCharInfo['B'].fW = 7;
        fCharInfo[191].fW = 3;
        fCharInfo['\t'].fW = 9;
        fFontHeight = 8;
        voTextFont::IInitObjects();
    }
    void IDrawPrimitive(uint32_t count, const voFontVertex* v) override {
        for (uint32_t q = 0; q + 1 < count; q += 2) {
            const voFontVertex& tl = v[q * 3];
            const voFontVertex& br = v[q * 3 + 4];
            Fill(tl.fP.fX, tl.fP.fY, br.fP.fX, br.fP.fY, tl.fColor);
        }
    }
    void IDrawLines(uint32_t count, const voFontVertex* v) override {
        for (uint32_t i = 0; i < count; ++i) {
            const voFontVertex& a = v[i * 2];
            const voFontVertex& b = v[i * 2 + 1];
            // Axis-aligned lines, end pixel included.
            Fill(std::min(a.fP.fX, b.fP.fX), std::min(a.fP.fY, b.fP.fY),
                 std::max(a.fP.fX, b.fP.fX) + 1, std::max(a.fP.fY, b.fP.fY) + 1, a.fColor);
        }
    }

private:
    void Fill(float l, float t, float r, float b, uint32_t color) {
        if (!fTarget)
            return;
        for (int y = std::max(0, int(t)); y < std::min(int(fTarget->GetHeight()), int(b)); ++y)
            for (int x = std::max(0, int(l)); x < std::min(int(fTarget->GetWidth()), int(r)); ++x)
                voPixel32::Store(fTarget->GetImage() + y * fTarget->GetRowBytes() + x * 4, color);
    }

    voMipmap* fTarget;
};

class DebugTextTest : public testing::Test {
protected:
    DebugTextTest() : fScreen(new voMipmap(40, 20, voMipmap::kARGB32Config, 1), crStealRef) {
        fText.SetManager(&fManager);
        voDebugText::SetInstance(&fText);
    }
    ~DebugTextTest() override { voDebugText::SetInstance(nullptr); }

    uint32_t At(uint32_t x, uint32_t y) const {
        return voPixel32::Load(fScreen->GetImage() + y * fScreen->GetRowBytes() + x * 4);
    }
    std::vector<std::string> Texts(const std::vector<voDebugTextNode>& list) const {
        std::vector<std::string> out;
        for (const voDebugTextNode& n : list)
            out.push_back(n.fKind == voDebugTextNode::kText   ? n.fText.c_str()
                          : n.fKind == voDebugTextNode::kRect ? "rect"
                                                              : "frame");
        return out;
    }

    crRef<voMipmap> fScreen;
    voDebugTextManager fManager;
    voDebugText fText;
};

TEST_F(DebugTextTest, WidthSumsGlyphWidthsPlusTwo) {
    BoxFont font;
    EXPECT_EQ(fText.CalcStringWidth("AB"), 0u); // no font yet
    EXPECT_FALSE(fText.HasFont());
    fManager.SetFont(&font);
    ASSERT_TRUE(fText.HasFont());

    struct Case {
        ST::string text;
        uint32_t width;
    } cases[] = {
        {"AB", 18},
        {"", 0},
        {"A b", 9 + 7 + 7},
        {ST::string::from_utf32(U"\u0100"), 5},       // above U+00FF: glyph 191
        {ST::string::from_utf32(U"\U0001F600A"), 14}, // outside the basic plane too
        {ST::string::from_utf32(U"\u00E9"), 7},       // Latin-1 draws as itself
        {"\t", 11},
        {"\n", 5}, // control characters other than the tab: glyph 191
        {ST::string("A\xFF", ST::assume_valid), 14}, // malformed: U+FFFD, glyph 191
    };
    for (const Case& c : cases)
        EXPECT_EQ(fText.CalcStringWidth(c.text), c.width) << c.text.c_str();
    EXPECT_EQ(font.fInits, 1); // device objects made once, on first use
    EXPECT_EQ(fText.GetFontHeight(), 8);
}

TEST_F(DebugTextTest, QueuesInCallOrderWithOnTopItemsLast) {
    fText.DrawString(1, 1, "first");
    fText.SetDrawOnTopMode(true);
    fText.DrawString(2, 2, "top 1");
    fText.DrawRect(0, 0, 4, 4, 0xFF112233);
    fText.SetDrawOnTopMode(false);
    fText.Draw3DBorder(0, 0, 9, 9, 0xFFFFFFFF, 0xFF000000);
    fText.DrawString(3, 3, "");
    fText.SetDrawOnTopMode(true);
    fText.DrawString(4, 4, "top 2", 255, 0, 0, 128);
    fText.SetDrawOnTopMode(false);
    fText.DrawString(5, 5, "last", crColorRGBA(0.f, 1.f, 0.f, 1.f), voDebugText::kStyleBold);

    EXPECT_EQ(Texts(fManager.GetList()), (std::vector<std::string>{"first", "frame", "last"}));
    EXPECT_EQ(Texts(fManager.GetDrawOnTopList()),
              (std::vector<std::string>{"top 1", "rect", "top 2"}));
    EXPECT_EQ(fManager.GetList()[0].fColor, voDebugText::kColorWhite);
    EXPECT_EQ(fManager.GetList()[1].fDarkColor, 0xFF000000u);
    EXPECT_EQ(fManager.GetList()[2].fColor, 0xFF00FF00u);
    EXPECT_EQ(fManager.GetList()[2].fStyle, voDebugText::kStyleBold);
    EXPECT_EQ(fManager.GetDrawOnTopList()[2].fColor, 0x80FF0000u);
    const voDebugTextNode& rect = fManager.GetDrawOnTopList()[1];
    EXPECT_EQ((std::vector<int>{rect.fX, rect.fY, rect.fRight, rect.fBottom}),
              (std::vector<int>{0, 0, 4, 4}));
}

TEST_F(DebugTextTest, NothingIsQueuedWhileDisabledOrWithoutManager) {
    struct Case {
        const char* what;
        void (*setup)(voDebugText&);
    } cases[] = {
        {"disabled", [](voDebugText& t) { t.SetEnable(false); }},
        {"disabled for good",
         [](voDebugText& t) {
             t.DisablePermanently();
             t.SetEnable(true); // no longer possible
         }},
        {"no manager", [](voDebugText& t) { t.SetManager(nullptr); }},
    };
    for (const Case& c : cases) {
        voDebugText text;
        text.SetManager(&fManager);
        c.setup(text);
        text.DrawString(1, 1, "x");
        text.DrawRect(0, 0, 1, 1, 0xFFFFFFFF);
        text.Draw3DBorder(0, 0, 1, 1, 0xFFFFFFFF, 0xFF000000);
        EXPECT_TRUE(fManager.GetList().empty()) << c.what;
        EXPECT_TRUE(fManager.GetDrawOnTopList().empty()) << c.what;
    }
    voDebugText text;
    text.DisablePermanently();
    EXPECT_FALSE(text.IsEnabled());
    text.SetEnable(true);
    EXPECT_FALSE(text.IsEnabled());
    EXPECT_EQ(text.GetFontFace(), ST::string("Trebuchet MS Bold"));
    EXPECT_EQ(text.GetFontSize(), 8);
}

TEST_F(DebugTextTest, DrawingPaintsNormalItemsThenOnTopOnesAndEmptiesTheQueue) {
    BoxFont font(fScreen.Get());
    fManager.SetFont(&font);
    // Queued on top first, yet drawn last: the blue box covers the red one.
    fText.SetDrawOnTopMode(true);
    fText.DrawRect(2, 2, 6, 6, 0xFF0000FF);
    fText.SetDrawOnTopMode(false);
    fText.DrawRect(0, 0, 8, 8, 0xFFFF0000);
    fText.DrawString(10, 0, "AB", 0xFF00FF00, voDebugText::kStylePlain);
    fText.Draw3DBorder(20, 10, 30, 15, 0xFFFFFFFF, 0xFF808080);

    fManager.DrawToDevice(nullptr);
    EXPECT_EQ(At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(3, 3), 0xFF0000FFu);
    EXPECT_EQ(At(7, 7), 0xFFFF0000u);
    // "AB": glyphs of 7 pixels, each followed by 2 pixels of space.
    EXPECT_EQ(At(10, 0), 0xFF00FF00u);
    EXPECT_EQ(At(16, 7), 0xFF00FF00u);
    EXPECT_EQ(At(17, 0), 0u);
    EXPECT_EQ(At(18, 0), 0u);
    EXPECT_EQ(At(19, 0), 0xFF00FF00u);
    EXPECT_EQ(At(25, 0), 0xFF00FF00u);
    EXPECT_EQ(At(26, 0), 0u);
    // The frame: light top and left, dark bottom and right, hollow.
    EXPECT_EQ(At(25, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(20, 12), 0xFFFFFFFFu);
    EXPECT_EQ(At(25, 15), 0xFF808080u);
    EXPECT_EQ(At(30, 12), 0xFF808080u);
    EXPECT_EQ(At(25, 12), 0u);

    EXPECT_TRUE(fManager.GetList().empty());
    EXPECT_TRUE(fManager.GetDrawOnTopList().empty());
    // Without a font the queue is still emptied every frame.
    fManager.SetFont(nullptr);
    fText.DrawString(1, 1, "x");
    fManager.DrawToDevice(nullptr);
    EXPECT_TRUE(fManager.GetList().empty());
}

// The storage of one frame's texts serves the next: each frame holds its
// own texts only, shorter or longer than the last frame's, in either list.
TEST_F(DebugTextTest, EachFrameHoldsItsOwnTextsWhateverTheLastHeld) {
    const std::vector<std::vector<std::string>> frames = {
        {"a text long enough to live on the heap", "short", "another long text on the heap"},
        {"x", "a longer text than any of the frame before, on the heap too", "yz", "last"},
        {},
        {"one"},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<std::string> normal, onTop;
        for (size_t i = 0; i < frames[f].size(); ++i) {
            fText.SetDrawOnTopMode(i % 2 == 1);
            fText.DrawString(1, 1, frames[f][i].c_str());
            (i % 2 == 1 ? onTop : normal).push_back(frames[f][i]);
        }
        fText.SetDrawOnTopMode(false);
        fText.DrawRect(0, 0, 1, 1, 0xFFFFFFFF);
        normal.push_back("rect");
        EXPECT_EQ(Texts(fManager.GetList()), normal) << "frame " << f;
        EXPECT_EQ(Texts(fManager.GetDrawOnTopList()), onTop) << "frame " << f;
        fManager.DrawToDevice(nullptr);
        EXPECT_TRUE(fManager.GetList().empty());
        EXPECT_TRUE(fManager.GetDrawOnTopList().empty());
    }
}

// An item written where an item of an earlier frame was keeps nothing of
// it: every field reads as in a queue that never held anything, whatever
// kind the earlier item was.
TEST_F(DebugTextTest, AnItemKeepsNothingOfTheItemItsFrameFollowed) {
    const auto queueAll = [](voDebugText& text, int kinds) {
        // kinds picks the order: text, rectangle and frame, rotated.
        for (int i = 0; i < 3; ++i) {
            switch ((i + kinds) % 3) {
            case 0:
                text.DrawString(uint16_t(1 + i), 2, "a text long enough to live on the heap",
                                0xFF102030, voDebugText::kStyleBold);
                break;
            case 1:
                text.DrawRect(3, uint16_t(4 + i), 5, 6, 0xFF405060);
                break;
            default:
                text.Draw3DBorder(7, 8, uint16_t(9 + i), 10, 0xFF708090, 0xFFA0B0C0);
                break;
            }
        }
    };
    const auto fields = [](const voDebugTextNode& n) {
        return std::vector<std::string>{
            n.fText.c_str(),           std::to_string(n.fColor), std::to_string(n.fDarkColor),
            std::to_string(n.fX),      std::to_string(n.fY),     std::to_string(n.fRight),
            std::to_string(n.fBottom), std::to_string(n.fStyle), std::to_string(n.fKind)};
    };
    for (int before = 0; before < 3; ++before) {
        for (int after = 0; after < 3; ++after) {
            for (bool onTop : {false, true}) {
                voDebugTextManager used;
                voDebugText text;
                text.SetManager(&used);
                text.SetDrawOnTopMode(onTop);
                queueAll(text, before);
                used.DrawToDevice(nullptr);
                queueAll(text, after);

                voDebugTextManager fresh;
                voDebugText reference;
                reference.SetManager(&fresh);
                reference.SetDrawOnTopMode(onTop);
                queueAll(reference, after);

                const voDebugTextList& got = onTop ? used.GetDrawOnTopList() : used.GetList();
                const voDebugTextList& want = onTop ? fresh.GetDrawOnTopList() : fresh.GetList();
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_EQ(fields(got[i]), fields(want[i]))
                        << "before " << before << ", after " << after << ", item " << i
                        << (onTop ? ", on top" : "");
            }
        }
    }
}

TEST_F(DebugTextTest, TextStopsAtTheRightEdge) {
    BoxFont font(fScreen.Get());
    fManager.SetFont(&font);
    fManager.SetScreenSize(20, 20);
    fText.DrawString(0, 0, "ABA", 0xFF00FF00, voDebugText::kStylePlain);
    fManager.DrawToDevice(nullptr);
    EXPECT_EQ(At(9, 0), 0xFF00FF00u); // B fits (9 to 16)
    EXPECT_EQ(At(18, 0), 0u);         // the second A would pass 20
    uint32_t width = 0, height = 0;
    fText.GetScreenSize(&width, &height);
    EXPECT_EQ(width, 20u);
    EXPECT_EQ(height, 20u);
}

} // namespace
