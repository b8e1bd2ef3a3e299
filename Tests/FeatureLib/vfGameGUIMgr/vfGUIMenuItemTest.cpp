// Menu items drawn into real text maps with a block font whose glyphs hold
// their character codes in the alpha channel, and skins whose textures are
// real images; hovers go through the item's own hit test on generated
// geometry seen through the dialog's camera.
#include "ListTestSupport.h"

#include "../../PubUtilLib/voGImage/ImageTestSupport.h"
#include "vfGameGUIMgr/vfGUIMenuItem.h"
#include "vfGameGUIMgr/vfGUISkin.h"

using listtest::RGB;

namespace {

// The item draws its text in the scheme's black without block colour, so
// a glyph darkens the background by its code: the character whose code is
// the darkening of one colour channel (shift 0 blue, 8 green, 16 red),
// '.' for none.
// The blend may round the darkening up by one.
char Ink(voDynamicTextMap* map, uint32_t x, uint32_t y, int shift) {
    const uint32_t v = 255 - ((RGB(map, x, y) >> shift) & 0xFF);
    return v == 0 ? '.' : static_cast<char>(v - 1);
}
constexpr int kOnBlue = 0, kOnGreen = 8, kOnRed = 16;

constexpr uint32_t kW = 40, kH = 12;
constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlue = 0x0000FF;

class GUIMenuItemTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fFont = std::make_unique<listtest::TallFont>(fMgr);
    }
    void TearDown() override {
        fMaps.clear();
        fTextures.clear();
        fFont->Release();
        GUIFixture::TearDown();
    }
    // A map shown W x H with room for the two backgrounds below, as the
    // control base makes it for an item.
    voDynamicTextMap* GiveMap(vfGUIMenuItem* item) {
        uint16_t w = kW, h = kH;
        item->IGrowDTMDimsToDesiredSize(w, h);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, 3 * kH);
        crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
        map->Create(kW, kH, true, 0, h - kH);
        map->SetFont("Tall", 12, 0, false);
        item->SetDynTextMap(nullptr, map.Get());
        crRef<vfGUIColorScheme> scheme = listtest::AlphaScheme();
        scheme->fBackColor = crColorRGBA(0.f, 0.f, 1.f, 0.f);
        item->SetColorScheme(scheme);
        fMaps.push_back(map);
        return map.Get();
    }
    // A texture whose columns 0-3 are green (the normal fill), 4-7 red
    // (the highlighted fill) and 8-11 blue.
    voMipmap* Texture() {
        imgtest::Image tex = imgtest::MakeImage(16, 16, 1, [](uint8_t, uint32_t x, uint32_t) {
            return x < 4 ? 0xFF000000u | kGreen : x < 8 ? 0xFF000000u | kRed : 0xFF000000u | kBlue;
        });
        fTextures.push_back(tex);
        return tex.Get();
    }
    vfGUISkin* FillSkin(const std::string& name = "Skin") {
        auto* skin = fMgr->AddLoaded<vfGUISkin>(name.c_str());
        skin->SetElement(vfGUISkin::kMiddleFill, 0, 0, 4, 4);
        skin->SetElement(vfGUISkin::kSelectedFill, 4, 0, 4, 4);
        return skin;
    }

    std::unique_ptr<listtest::TallFont> fFont;
    std::vector<crRef<voDynamicTextMap>> fMaps;
    std::vector<imgtest::Image> fTextures;
};

TEST_F(GUIMenuItemTest, WithoutASkinTextSitsOnTheSchemesBackgroundWithAnArrow) {
    auto* item = fMgr->AddLoaded<vfGUIMenuItem>("Item");
    voDynamicTextMap* map = GiveMap(item);
    item->SetName("Ab");
    item->SetFlag(vfGUIMenuItem::kDrawSubMenuArrow);
    item->IUpdate();
    // Glyphs 10 high in a row of 12: one row down, from the left edge.
    EXPECT_EQ(Ink(map, 0, 1, kOnBlue), 'A');
    EXPECT_EQ(Ink(map, 4, 1, kOnBlue), 'b');
    EXPECT_EQ(Ink(map, 8, 1, kOnBlue), '.');
    EXPECT_EQ(Ink(map, 0, 0, kOnBlue), '.');
    EXPECT_EQ(RGB(map, 20, 0), kBlue) << "the scheme's background";
    // ">>" ends two pixels before the right edge.
    EXPECT_EQ(Ink(map, kW - 10, 1, kOnBlue), '>');
    EXPECT_EQ(Ink(map, kW - 3, 1, kOnBlue), '>');
    EXPECT_EQ(Ink(map, kW - 1, 1, kOnBlue), '.');
    EXPECT_EQ(Ink(map, kW - 11, 1, kOnBlue), '.');

    // Highlighted: the selected background.
    item->SetInteresting(true);
    EXPECT_EQ(RGB(map, 20, 0), kRed);
    EXPECT_EQ(Ink(map, 0, 1, kOnRed), 'A');

    // An empty name: only the background, no arrow either.
    item->SetInteresting(false);
    item->SetName("");
    item->IUpdate();
    EXPECT_EQ(Ink(map, 0, 1, kOnBlue), '.');
    EXPECT_EQ(Ink(map, kW - 3, 1, kOnBlue), '.');
    EXPECT_EQ(RGB(map, 20, 0), kBlue);
}

TEST_F(GUIMenuItemTest, SkinnedBackgroundsArePreDrawnOnceAndCopiedWhenHighlighted) {
    auto* item = fMgr->AddLoaded<vfGUIMenuItem>("Item");
    voDynamicTextMap* map = GiveMap(item);
    vfGUISkin* skin = FillSkin();
    item->SetSkin(skin, vfGUIMenuItem::kMiddle);
    ASSERT_EQ(item->GetSkin(), skin) << "the skin's reference arrived";
    EXPECT_FALSE(item->AreSkinBuffersUpdated());

    // No texture yet: nothing is drawn.
    item->IUpdate();
    EXPECT_FALSE(item->AreSkinBuffersUpdated());
    EXPECT_EQ(RGB(map, 5, kH), 0u);

    voMipmap* tex = Texture();
    skin->SetTexture(tex);
    item->IUpdate();
    EXPECT_TRUE(item->AreSkinBuffersUpdated());
    for (uint32_t x : {0u, 5u, kW - 1})
        for (uint32_t y : {0u, kH - 1}) {
            EXPECT_EQ(RGB(map, x, y), kGreen) << x << "," << y;
            EXPECT_EQ(RGB(map, x, kH + y), kGreen) << x << "," << y;
            EXPECT_EQ(RGB(map, x, 2 * kH + y), kRed) << x << "," << y;
        }

    // The texture changes; the highlighted item still shows the pre-drawn
    // rows 2H..3H-1, so nothing was tiled again.
    imgtest::Image blue = imgtest::SolidImage(16, 16, 0xFF000000u | kBlue);
    fTextures.push_back(blue);
    skin->SetTexture(blue.Get());
    item->SetInteresting(true);
    EXPECT_EQ(RGB(map, 5, 0), kRed);
    EXPECT_EQ(RGB(map, 5, kH - 1), kRed);
    item->SetInteresting(false);
    EXPECT_EQ(RGB(map, 5, 0), kGreen);

    // A new skin setting redraws the backgrounds from the texture now held.
    item->SetSkin(skin, vfGUIMenuItem::kMiddle);
    item->IUpdate();
    EXPECT_EQ(RGB(map, 5, 0), kBlue);
    skin->SetTexture(nullptr);
}

TEST_F(GUIMenuItemTest, FrameRowsAndTextFollowHowTheItemIsSkinned) {
    const auto makeSkin = [this](const std::string& name) {
        auto* skin = FillSkin(name);
        // Top and bottom rows of 2 pixels in blue, a 2-wide right span in red.
        skin->SetElement(vfGUISkin::kUpLeftCorner, 8, 0, 2, 2);
        skin->SetElement(vfGUISkin::kTopSpan, 8, 0, 3, 2);
        skin->SetElement(vfGUISkin::kUpRightCorner, 8, 0, 2, 2);
        skin->SetElement(vfGUISkin::kLowerLeftCorner, 8, 0, 2, 2);
        skin->SetElement(vfGUISkin::kBottomSpan, 8, 0, 3, 2);
        skin->SetElement(vfGUISkin::kLowerRightCorner, 8, 0, 2, 2);
        skin->SetElement(vfGUISkin::kRightSpan, 4, 0, 2, 4);
        skin->SetMargins(0, 3);
        skin->SetTexture(Texture());
        return skin;
    };
    struct Case {
        vfGUIMenuItem::HowToSkin how;
        uint32_t firstFillRow, lastFillRow;
        uint32_t textRow;
    };
    // Text row: (12 - 10) / 2 = 1, shifted by half the top span's height.
    for (const Case& c :
         {Case{vfGUIMenuItem::kTop, 2, kH - 1, 2}, Case{vfGUIMenuItem::kMiddle, 0, kH - 1, 1},
          Case{vfGUIMenuItem::kBottom, 0, kH - 3, 0}}) {
        SCOPED_TRACE(int(c.how));
        auto* item = fMgr->AddLoaded<vfGUIMenuItem>(("Item" + std::to_string(c.how)).c_str());
        voDynamicTextMap* map = GiveMap(item);
        vfGUISkin* skin = makeSkin("Skin" + std::to_string(c.how));
        item->SetSkin(skin, c.how);
        item->SetName("Q");
        item->IUpdate();
        EXPECT_EQ(RGB(map, 20, c.firstFillRow), kGreen);
        EXPECT_EQ(RGB(map, 20, c.lastFillRow), kGreen);
        if (c.firstFillRow > 0) {
            EXPECT_EQ(RGB(map, 20, c.firstFillRow - 1), kBlue) << "top frame row";
        }
        if (c.lastFillRow < kH - 1) {
            EXPECT_EQ(RGB(map, 20, c.lastFillRow + 1), kBlue) << "bottom frame row";
        }
        EXPECT_EQ(RGB(map, kW - 1, 5), kRed) << "right span";
        // The text starts at the border margin.
        EXPECT_EQ(Ink(map, 3, c.textRow, kOnGreen), 'Q');
        EXPECT_EQ(Ink(map, 2, c.textRow, kOnGreen), '.');
        EXPECT_EQ(Ink(map, 3, c.textRow + 9, kOnGreen), 'Q');
        if (c.textRow + 10 <= c.lastFillRow) {
            EXPECT_EQ(Ink(map, 3, c.textRow + 10, kOnGreen), '.');
        }
        skin->SetTexture(nullptr);
        item->SetSkin(nullptr, vfGUIMenuItem::kTop);
        EXPECT_EQ(item->GetSkin(), nullptr) << "the skin's reference was dropped";
    }
}

TEST_F(GUIMenuItemTest, HoverAndExitAreReportedOnceAndInOrder) {
    std::vector<std::string> log;
    auto* a = Square<vfGUIMenuItem>("A", -0.5f, 0.f, 2.f, 0.4f);
    auto* b = Square<vfGUIMenuItem>("B", 0.5f, 0.f, 2.f, 0.4f);
    Adopt({a, b});
    for (auto* item : {a, b}) {
        item->SetHandler(new guitest::NotingCtrlProc(&log));
        item->SetFlag(vfGUIMenuItem::kReportHovers);
    }
    // A at screen x 0.275..0.475, B at 0.525..0.725, both around y 0.5.
    a->HandleMouseHover(crPoint3(0.4f, 0.5f, 0.f), 0);
    a->HandleMouseHover(crPoint3(0.41f, 0.5f, 0.f), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(A,0)"}));
    EXPECT_EQ(fDlg->GetControlOfInterest(), a);

    // Over B while A is still the control of interest: B holds back.
    b->HandleMouseHover(crPoint3(0.6f, 0.5f, 0.f), 0);
    EXPECT_FALSE(b->IsReportingHover());
    a->HandleMouseHover(crPoint3(0.6f, 0.5f, 0.f), 0);
    b->HandleMouseHover(crPoint3(0.6f, 0.5f, 0.f), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(A,0)", "Ext(A,1)", "Ext(B,0)"}));
    EXPECT_EQ(fDlg->GetControlOfInterest(), b);

    // Without kReportHovers nothing is reported; switching interest off
    // forgets the hover.
    b->SetInteresting(true);
    b->SetInteresting(false);
    EXPECT_FALSE(b->IsReportingHover());
    a->ClearFlag(vfGUIMenuItem::kReportHovers);
    a->HandleMouseHover(crPoint3(0.4f, 0.5f, 0.f), 0);
    EXPECT_EQ(log.size(), 3u);
}

} // namespace
