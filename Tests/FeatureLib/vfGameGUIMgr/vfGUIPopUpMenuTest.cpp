// Pop-up menus built at run time on the test resource manager: the camera,
// scene node and objects Build makes, the quads, texture coordinates and
// indices of the generated items read back through the geometry access,
// the layout for the screen size the debug-text service knows (or 800 x 600
// when it knows none), the record with its Latin-1 names, objects that go
// before the menu; and clicks and moves through the real input chain (mouse
// device, input interface manager, GUI input layer, GUI manager).
//
// The menu's font is a block font: every glyph 4 pixels wide and 4 high.
#include "GUIEditTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUICtrlGenerator.h"
#include "vfGameGUIMgr/vfGUIMenuItem.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "voDebugText.h"
#include "voDrawable/voAccessSpan.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voDebugTextManager.h"
#include "voPipeline/voRenderRequest.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>

namespace {

using guitest::NotingCtrlProc;

constexpr float kFov = 11.4211855f;
constexpr voLocation kMenuLoc = voLocation(0x1C0);
// The block font's glyphs.
constexpr uint32_t kGlyphW = 4, kGlyphH = 4;
constexpr float kEps = 1e-4f;

// Installs the menu's face ("Times New Roman" 10, the colour scheme's
// default) as a block font in the font cache.
crRef<voFont> AddMenuFont(test::TestResMgr* mgr, voFontCache* cache) {
    crRef<voFont> font = fonttest::KeyedFont(
        mgr, fonttest::BuildV2F(fonttest::BlockFontSpec("Times New Roman", 10)), "Menu-Font");
    crRef<voGenRefMsg> ref(new voGenRefMsg(cache->GetKey(), voRefMsg::kOnCreate, 0, -1),
                           crStealRef);
    ref->SetRef(font.Get());
    cache->MsgReceive(ref.Get());
    return font;
}

// A generated item's quad as its drawable holds it.
struct Quad {
    std::vector<crPoint3> pos;
    std::vector<crPoint3> uv;
    std::vector<uint16_t> idx; // relative to the first vertex
    // Its edges on the screen of the menu's own square camera.
    float Left() const { return pos[0].fX / 20.f + 0.5f; }
    float Right() const { return pos[1].fX / 20.f + 0.5f; }
    float Bottom() const { return 0.5f - pos[0].fY / 20.f; }
    float Top() const { return 0.5f - pos[2].fY / 20.f; }
};

Quad QuadOf(vfGUIControlMod* ctrl) {
    Quad q;
    voSceneObject* so = ctrl ? ctrl->GetTarget() : nullptr;
    EXPECT_NE(so, nullptr);
    if (!so || !so->GetVolatileDrawInterface())
        return q;
    std::vector<voAccessSpan> spans;
    voAccessGeometry::Instance()->OpenRO(so->GetVolatileDrawInterface(), spans);
    for (voAccessSpan& span : spans) {
        if (span.HasAccessTri()) {
            const voAccessTriSpan& tri = span.AccessTri();
            for (uint32_t v = 0; v < tri.fNumVerts; ++v) {
                q.pos.push_back(tri.Position(v));
                const auto* uvw =
                    reinterpret_cast<const float*>(tri.Channel(voAccessVtxSpan::kUVW, v));
                q.uv.push_back(uvw ? crPoint3(uvw[0], uvw[1], uvw[2]) : crPoint3(-1, -1, -1));
            }
            const uint16_t base =
                tri.fNumTris ? *std::min_element(tri.fTris, tri.fTris + 3 * tri.fNumTris) : 0;
            for (uint32_t t = 0; t < 3 * tri.fNumTris; ++t)
                q.idx.push_back(static_cast<uint16_t>(tri.fTris[t] - base));
        }
        voAccessGeometry::Instance()->Close(span);
    }
    return q;
}

// The keyed objects of the test page and the global page by name.
crKeyedObject* Named(test::TestResMgr* mgr, const voLocation& loc, uint16_t cls,
                     const ST::string& name) {
    const voKey key = mgr->FindKey(voUoid(loc, cls, name));
    return key ? key->ObjectIsLoaded() : nullptr;
}

// A debug-text writer whose manager knows a screen size, installed for its
// life.
class ScreenSize {
public:
    ScreenSize(uint32_t w, uint32_t h) {
        fManager.SetScreenSize(w, h);
        fText.SetManager(&fManager);
        voDebugText::SetInstance(&fText);
    }
    ~ScreenSize() { voDebugText::SetInstance(nullptr); }

private:
    voDebugTextManager fManager;
    voDebugText fText;
};

// ---- Build and layout, without a GUI manager ----------------------------------------

class GUIPopUpMenuTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        voFontCache* cache = new voFontCache;
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
        fFont = AddMenuFont(fMgr, cache);
    }
    void TearDown() override {
        Process();
        fFont = nullptr;
        fCache = nullptr;
        GUIFixture::TearDown();
    }
    static void Process() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    vfGUIPopUpMenu* Menu(const char* name, float x, float y,
                         std::initializer_list<const char*> items,
                         vfGUIPopUpMenu* parent = nullptr) {
        vfGUIPopUpMenu* menu = vfGUIPopUpMenu::Build(name, parent, x, y, kMenuLoc);
        EXPECT_NE(menu, nullptr);
        for (const char* item : items)
            menu->AddItem(item, nullptr);
        return menu;
    }
    // Enabled directly: no GUI manager shows it here.
    static void Enable(vfGUIPopUpMenu* menu) {
        menu->SetEnabled(true);
        Process();
    }
    static std::vector<vfGUIMenuItem*> Items(vfGUIPopUpMenu* menu) {
        std::vector<vfGUIMenuItem*> out;
        for (size_t i = 0; i < menu->GetNumControls(); ++i) {
            if (auto* item = vfGUIMenuItem::ConvertNoRef(menu->GetControl(i)))
                out.push_back(item);
        }
        return out;
    }
    // A skin of border margin 3 and item margin 1, with a sub-menu arrow
    // 5 pixels wide.
    vfGUISkin* Skin(const char* name = "Skin") {
        auto* skin = fMgr->AddLoaded<vfGUISkin>(name);
        skin->SetMargins(1, 3);
        skin->SetElement(vfGUISkin::kSubMenuArrow, 0, 0, 5, 4);
        return skin;
    }
    void GiveSkin(vfGUIPopUpMenu* menu, vfGUISkin* skin) {
        fMgr->AddViaNotify(
            skin->GetKey(),
            new voGenRefMsg(menu->GetKey(), voRefMsg::kOnCreate, -1, vfGUIPopUpMenu::kRefSkin),
            voRefFlags::kActiveRef);
        Process();
    }

    crRef<voFontCache> fCache;
    crRef<voFont> fFont;
    // Shows and hides by enabling, as the GUI manager does.
    guitest::GUIMgrDouble fView;
};

TEST_F(GUIPopUpMenuTest, TheFontMeasuresAsTheLayoutExpects) {
    crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
    map->Create(8, 8, false);
    map->SetFont("Times New Roman", 10, 0, true);
    uint16_t h = 0;
    EXPECT_EQ(map->CalcStringWidth(ST::string("Open"), &h), 4 * kGlyphW);
    EXPECT_EQ(h, kGlyphH);
}

TEST_F(GUIPopUpMenuTest, BuildMakesTheCameraNodeAndObjectsKeyedByTheMenusName) {
    vfGUIPopUpMenu* menu = Menu("Tools", 0.25f, 0.4f, {});
    Process();
    // Keys "Tools-0" to "Tools-4", in that order, at the location given.
    const uint16_t classes[] = {vfGUIPopUpMenuIDX, voPostEffectModIDX, voSceneNodeIDX,
                                voSceneObjectIDX, voCoordinateInterfaceIDX};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const voKey key = fMgr->FindKey(voUoid(kMenuLoc, classes[i], ST::format("Tools-{}", i)));
        ASSERT_TRUE(key);
        EXPECT_NE(key->ObjectIsLoaded(), nullptr);
    }
    EXPECT_EQ(menu->GetKey()->GetName(), "Tools-0");
    EXPECT_EQ(menu->GetKeyGen()->GetKeyCount(), 5u);

    auto* render =
        voPostEffectMod::ConvertNoRef(Named(fMgr, kMenuLoc, voPostEffectModIDX, "Tools-1"));
    auto* node = voSceneNode::ConvertNoRef(Named(fMgr, kMenuLoc, voSceneNodeIDX, "Tools-2"));
    auto* so = voSceneObject::ConvertNoRef(Named(fMgr, kMenuLoc, voSceneObjectIDX, "Tools-3"));
    ASSERT_TRUE(render && node && so);
    render->IUpdateRenderRequest();
    EXPECT_FLOAT_EQ(render->GetRenderRequest()->GetHither(), 0.5f);
    EXPECT_FLOAT_EQ(render->GetRenderRequest()->GetYon(), 200.f);
    EXPECT_EQ(render->GetFovX(), kFov);
    EXPECT_EQ(render->GetFovY(), kFov);

    EXPECT_EQ(menu->GetRenderMod(), render);
    EXPECT_EQ(menu->GetParentNode(), node);
    EXPECT_EQ(menu->GetTarget(), so);
    EXPECT_EQ(render->GetTarget(), so);
    EXPECT_EQ(so->GetSceneNode(), node->GetKey());
    EXPECT_NE(so->GetCoordinateInterface(), nullptr);
    EXPECT_TRUE(so->GetLocalToWorld().IsIdentity());
    ASSERT_EQ(render->GetPageMgr()->GetNodes().size(), 1u);
    EXPECT_EQ(render->GetPageMgr()->GetNodes()[0], node);

    EXPECT_EQ(menu->GetName(), "Tools");
    EXPECT_EQ(menu->GetOriginX(), 0.25f);
    EXPECT_EQ(menu->GetOriginY(), 0.4f);
    EXPECT_TRUE(menu->HasFlag(vfGUIPopUpMenu::kModalOutsideMenus));
    EXPECT_FALSE(menu->HasFlag(vfGUIDialogMod::kModal));
    EXPECT_EQ(menu->GetNumControls(), 0u) << "nothing is built before the menu is shown";

    menu->AddItem("Open", nullptr);
    EXPECT_TRUE(menu->NeedsRebuilding());
}

TEST_F(GUIPopUpMenuTest, QuadsUVsAndIndicesStackTheEntriesForAnUnknownScreen) {
    // No debug-text service: the layout is for 800 x 600.
    ASSERT_EQ(voDebugText::Instance(), nullptr);
    vfGUIPopUpMenu* menu = Menu("File", 0.25f, 0.25f, {"Open", "Save", "Quit"});
    Enable(menu);
    const std::vector<vfGUIMenuItem*> items = Items(menu);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(menu->NeedsRebuilding());

    // Width: 16 pixels of text, the margin 4, and 4 more; height: 4 of
    // text, 2, and the margin.
    const float w = 24.f / 800.f, h1 = 10.f / 600.f;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Quad q = QuadOf(items[i]);
        ASSERT_EQ(q.pos.size(), 4u);
        const float bottom = 0.25f + float(i + 1) * h1;
        const float X = (0.25f - 0.5f) * 20.f, Y = -(bottom - 0.5f) * 20.f;
        const crPoint3 corners[4] = {{X, Y, -100.f},
                                     {X + 20 * w, Y, -100.f},
                                     {X + 20 * w, Y + 20 * h1, -100.f},
                                     {X, Y + 20 * h1, -100.f}};
        const crPoint3 uvs[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(q.pos[c].fX, corners[c].fX, kEps) << c;
            EXPECT_NEAR(q.pos[c].fY, corners[c].fY, kEps) << c;
            EXPECT_NEAR(q.pos[c].fZ, corners[c].fZ, kEps) << c;
            EXPECT_NEAR(q.uv[c].fX, uvs[c].fX, kEps) << c;
            EXPECT_NEAR(q.uv[c].fY, uvs[c].fY, kEps) << c;
        }
        EXPECT_EQ(q.idx, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_NEAR(menu->GetItem(i)->fYOffsetToNext, h1, 1e-6);

        // The item: its entry's name and index, its own scheme, hovers
        // reported, no arrow, and the generator's key names.
        EXPECT_EQ(items[i]->GetName(), menu->GetItem(i)->fName);
        EXPECT_EQ(items[i]->GetTagID(), i);
        EXPECT_EQ(items[i]->GetOwnerDlg(), menu);
        EXPECT_TRUE(items[i]->HasFlag(vfGUIMenuItem::kReportHovers));
        EXPECT_FALSE(items[i]->HasFlag(vfGUIMenuItem::kDrawSubMenuArrow));
        EXPECT_FALSE(items[i]->HasFlag(vfGUIControlMod::kInheritProcFromDlg));
        EXPECT_TRUE(items[i]->GetKey()->GetName().starts_with("GUIButton"));
        EXPECT_EQ(items[i]->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
        EXPECT_TRUE(items[i]->GetTarget()->GetKey()->GetName().starts_with("GUISceneObject"));
        vfGUIColorScheme* scheme = items[i]->GetColorScheme();
        ASSERT_NE(scheme, nullptr);
        EXPECT_EQ(scheme->fForeColor, crColorRGBA(0.f, 0.f, 0.f, 1.f));
        EXPECT_EQ(scheme->fBackColor, crColorRGBA(1.f, 1.f, 1.f, 1.f));
        EXPECT_EQ(scheme, items[0]->GetColorScheme()) << "one scheme for all items";
        // Its text map and layer, keyed by the menu's generator.
        ASSERT_NE(items[i]->GetDynTextMap(), nullptr);
        ASSERT_NE(items[i]->GetDynTextLayer(), nullptr);
        EXPECT_EQ(items[i]->GetDynTextLayer()->GetTexture(), items[i]->GetDynTextMap());
        EXPECT_FALSE(items[i]->GetDynTextMap()->HasCreateBeenCalled()) << "sized at render time";
    }
    // Every quad's drawable lies in the menu's scene node.
    EXPECT_EQ(menu->GetParentNode()->GetDrawPool().size(), 3u);
    EXPECT_EQ(menu->GetParentNode()->GetSceneObjects().size(), 4u) << "the menu's and the items'";
    // Five keys of Build, then a text map and a material per entry.
    EXPECT_EQ(menu->GetKeyGen()->GetKeyCount(), 5u + 2u * 3u);
    EXPECT_TRUE(Named(fMgr, kMenuLoc, voDynamicTextMapIDX, "File-5"));
    EXPECT_TRUE(Named(fMgr, kMenuLoc, crGMaterialIDX, "File-6"));

    // The first render message sizes an item's map to its bounds on the
    // pipeline's 800 x 600 screen, with room for the two backgrounds, and
    // the item draws its entry into it: black text on white.
    const voPipeline::PipelineParams saved = voPipeline::fInitialPipeParams;
    voPipeline::fInitialPipeParams.Windowed = true;
    voPipeline::fInitialPipeParams.Width = 800;
    voPipeline::fInitialPipeParams.Height = 600;
    auto pipe = std::make_unique<test::RecordingPipeline>();
    voPipeline::fInitialPipeParams = saved;
    crRef<voRenderMsg> render(new voRenderMsg(pipe.get()), crStealRef);
    items[0]->MsgReceive(render.Get());
    voDynamicTextMap* map = items[0]->GetDynTextMap();
    ASSERT_TRUE(map->HasCreateBeenCalled());
    EXPECT_NEAR(map->GetVisibleWidth(), 24, 1);
    EXPECT_NEAR(map->GetVisibleHeight(), 10, 1);
    EXPECT_GE(map->GetHeight(), 3 * map->GetVisibleHeight());
    const uint32_t textRow = (map->GetVisibleHeight() - kGlyphH) / 2 + 1;
    EXPECT_NE(imgtest::Pixel(map, 1, textRow) & 0xFFFFFF, 0xFFFFFFu) << "the O of Open";
    EXPECT_EQ(imgtest::Pixel(map, 20, textRow) & 0xFFFFFF, 0xFFFFFFu) << "past the text";
}

TEST_F(GUIPopUpMenuTest, SkinnedEntriesGrowByTheFrameAtTheEnds) {
    const float h1 = 8.f / 600.f, bh = 3.f / 600.f, y = 0.3f;
    {
        SCOPED_TRACE("one entry");
        vfGUIPopUpMenu* menu = Menu("One", 0.2f, y, {"Open"});
        GiveSkin(menu, Skin("SkinOne"));
        Enable(menu);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetHowToSkin(), vfGUIMenuItem::kTop);
        EXPECT_EQ(items[0]->GetSkin(), menu->GetSkin());
        const Quad q = QuadOf(items[0]);
        ASSERT_EQ(q.pos.size(), 4u);
        EXPECT_NEAR(q.Top(), y, kEps);
        EXPECT_NEAR(q.Bottom(), y + h1 + bh, kEps);
        // 16 + 2 * 3 of text and frame, and 4.
        EXPECT_NEAR(q.Right() - q.Left(), 26.f / 800.f, kEps);
        EXPECT_NEAR(menu->GetItem(0)->fYOffsetToNext, bh + h1, 1e-6);
    }
    {
        SCOPED_TRACE("three entries");
        vfGUIPopUpMenu* menu = Menu("Three", 0.2f, y, {"Open", "Save", "Quit"});
        GiveSkin(menu, Skin("SkinThree"));
        Enable(menu);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), 3u);
        const vfGUIMenuItem::HowToSkin how[] = {vfGUIMenuItem::kTop, vfGUIMenuItem::kMiddle,
                                                vfGUIMenuItem::kBottom};
        const float tops[] = {y - bh, y + h1, y + 2 * h1};
        const float bottoms[] = {y + h1, y + 2 * h1, y + 3 * h1 + bh};
        const float offsets[] = {h1, h1, bh + h1};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i]->GetHowToSkin(), how[i]);
            const Quad q = QuadOf(items[i]);
            ASSERT_EQ(q.pos.size(), 4u);
            EXPECT_NEAR(q.Top(), tops[i], kEps);
            EXPECT_NEAR(q.Bottom(), bottoms[i], kEps);
            EXPECT_NEAR(menu->GetItem(i)->fYOffsetToNext, offsets[i], 1e-6);
        }
    }
}

TEST_F(GUIPopUpMenuTest, PlacementFollowsAlignmentAndTheScreensBottom) {
    const float w = 24.f / 800.f, h1 = 10.f / 600.f;
    struct Case {
        const char* name;
        vfGUIPopUpMenu::Alignment align;
        float x, y;
        size_t entries;
        float left, top; // of the menu
    };
    const Case cases[] = {
        {"UpLeft", vfGUIPopUpMenu::kAlignUpLeft, 0.5f, 0.5f, 3, 0.5f - w, 0.5f - 3 * h1},
        {"UpRight", vfGUIPopUpMenu::kAlignUpRight, 0.5f, 0.5f, 3, 0.5f, 0.5f - 3 * h1},
        {"DownLeft", vfGUIPopUpMenu::kAlignDownLeft, 0.5f, 0.5f, 3, 0.5f - w, 0.5f},
        {"DownRight", vfGUIPopUpMenu::kAlignDownRight, 0.5f, 0.5f, 3, 0.5f, 0.5f},
        // Past the bottom: moved up to end at 1.
        {"Low", vfGUIPopUpMenu::kAlignDownRight, 0.1f, 0.98f, 3, 0.1f, 1.f - 3 * h1},
        // Taller than the screen: starts at 0 and runs past the bottom.
        {"Tall", vfGUIPopUpMenu::kAlignDownRight, 0.1f, 0.5f, 70, 0.1f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vfGUIPopUpMenu* menu = vfGUIPopUpMenu::Build(c.name, nullptr, c.x, c.y, kMenuLoc);
        menu->SetAlignment(c.align);
        for (size_t i = 0; i < c.entries; ++i)
            menu->AddItem("Item", nullptr);
        Enable(menu);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), c.entries);
        const Quad first = QuadOf(items.front());
        const Quad last = QuadOf(items.back());
        EXPECT_NEAR(first.Left(), c.left, kEps);
        EXPECT_NEAR(first.Right(), c.left + w, kEps);
        EXPECT_NEAR(first.Top(), c.top, kEps);
        EXPECT_NEAR(last.Bottom(), c.top + float(c.entries) * h1, 1e-3);
    }
}

TEST_F(GUIPopUpMenuTest, TheDebugTextScreenSizeScalesTheLayout) {
    struct Case {
        uint32_t sw, sh;
        bool scaled;
        float w, h1;
    };
    // Scaled: the height becomes 1536 * 1024 / 2048 = 768 and the width
    // divisor 1024.
    const Case cases[] = {{1024, 768, false, 24.f / 1024.f, 10.f / 768.f},
                          {2048, 1536, true, 24.f / 1024.f, 10.f / 768.f},
                          {2048, 1536, false, 24.f / 2048.f, 10.f / 1536.f},
                          {0, 0, false, 24.f / 800.f, 10.f / 600.f}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        ScreenSize screen(c.sw, c.sh);
        vfGUIPopUpMenu* menu = Menu(ST::format("Scaled{}", n++).c_str(), 0.1f, 0.1f, {"Open"});
        if (c.scaled)
            menu->SetFlag(vfGUIPopUpMenu::kScaleWithResolution);
        Enable(menu);
        const auto items = Items(menu);
        ASSERT_EQ(items.size(), 1u);
        const Quad q = QuadOf(items[0]);
        EXPECT_NEAR(q.Right() - q.Left(), c.w, kEps);
        EXPECT_NEAR(q.Bottom() - q.Top(), c.h1, kEps);
    }
}

TEST_F(GUIPopUpMenuTest, SubMenuEntriesAreWiderAndDrawTheArrow) {
    vfGUIPopUpMenu* sub = Menu("Sub", 0.f, 0.f, {"Deep"});
    vfGUIPopUpMenu* menu = Menu("Top", 0.1f, 0.1f, {});
    menu->AddItem("Open", nullptr, sub);
    EXPECT_EQ(sub->GetParentMenu(), menu);
    Enable(menu);
    auto items = Items(menu);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]->HasFlag(vfGUIMenuItem::kDrawSubMenuArrow));
    // " >>" adds three glyphs.
    Quad q = QuadOf(items[0]);
    EXPECT_NEAR(q.Right() - q.Left(), (16.f + 12.f + 4.f + 4.f) / 800.f, kEps);

    // With a skin the arrow's width counts twice, and 4 more.
    vfGUIPopUpMenu* skinned = Menu("Skinned", 0.1f, 0.1f, {});
    skinned->AddItem("Open", nullptr, Menu("Sub2", 0.f, 0.f, {"Deep"}));
    GiveSkin(skinned, Skin());
    Enable(skinned);
    items = Items(skinned);
    ASSERT_EQ(items.size(), 1u);
    q = QuadOf(items[0]);
    EXPECT_NEAR(q.Right() - q.Left(), (16.f + 4.f + 10.f + 6.f + 4.f) / 800.f, kEps);

    // A menu never opens itself, directly or through its sub-menus.
    sub->AddItem("Loop", nullptr, menu);
    sub->AddItem("Self", nullptr, sub);
    EXPECT_EQ(sub->GetItem(1)->fSubMenu, nullptr);
    EXPECT_EQ(sub->GetItem(2)->fSubMenu, nullptr);
    EXPECT_EQ(menu->GetParentMenu(), nullptr);
}

TEST_F(GUIPopUpMenuTest, ASkinArrivingWhileShownRebuildsAndTheOldQuadsGo) {
    vfGUIPopUpMenu* menu = Menu("Rebuilt", 0.2f, 0.2f, {"Open", "Save"});
    Enable(menu);
    std::vector<vfGUIMenuItem*> before = Items(menu);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0]->GetSkin(), nullptr);
    const voKey oldKey = before[0]->GetKey();

    GiveSkin(menu, Skin());
    const auto after = Items(menu);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0]->GetKey(), oldKey);
    EXPECT_EQ(after[0]->GetSkin(), menu->GetSkin());
    EXPECT_EQ(after[1]->GetHowToSkin(), vfGUIMenuItem::kBottom);
    // The old items went with their reference, their quads with them.
    EXPECT_EQ(oldKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(menu->GetParentNode()->GetDrawPool().size(), 2u);
    EXPECT_EQ(menu->GetParentNode()->GetSceneObjects().size(), 3u);

    // Hidden, an added entry waits for the next showing.
    menu->SetEnabled(false);
    menu->AddItem("Quit", nullptr);
    EXPECT_EQ(Items(menu).size(), 2u);
    Enable(menu);
    EXPECT_EQ(Items(menu).size(), 3u);
    EXPECT_EQ(menu->GetParentNode()->GetDrawPool().size(), 3u);
}

TEST_F(GUIPopUpMenuTest, ASubMenuSharesItsParentsSkin) {
    vfGUIPopUpMenu* parent = Menu("Parent", 0.1f, 0.1f, {});
    vfGUISkin* skin = Skin();
    GiveSkin(parent, skin);
    vfGUIPopUpMenu* sub = Menu("Child", 0.3f, 0.1f, {"Deep"}, parent);
    EXPECT_EQ(sub->GetSkin(), skin) << "a loaded skin arrives at once";
    EXPECT_FALSE(sub->IsWaitingForSkin());

    Enable(sub);
    const auto items = Items(sub);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetSkin(), skin);
    EXPECT_EQ(items[0]->GetHowToSkin(), vfGUIMenuItem::kTop);

    // A skin that goes leaves the items plain; the next showing builds the
    // menu without it.
    test::Imp(skin->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(sub->GetSkin(), nullptr);
    EXPECT_EQ(parent->GetSkin(), nullptr);
    EXPECT_EQ(items[0]->GetSkin(), nullptr);
    EXPECT_TRUE(sub->NeedsRebuilding());
    sub->SetEnabled(false);
    Enable(sub);
    EXPECT_EQ(Items(sub).size(), 1u);
    EXPECT_EQ(Items(sub)[0]->GetSkin(), nullptr);
}

TEST_F(GUIPopUpMenuTest, RecordKeepsLatin1NamesHandlersAndKeys) {
    // Unkeyed, so that the copy read back takes no key from it.
    crRef<vfGUIPopUpMenu> menu(new vfGUIPopUpMenu, crStealRef);
    menu->SetName("Rec");
    menu->SetMargin(7);
    menu->SetAlignment(vfGUIPopUpMenu::kAlignUpRight);
    menu->AddItem(ST::string("Caf\xC3\xA9 \xE4\xB8\xAD!"), new vfGUIConsoleCmdProc("Game.Open"));
    menu->AddItem("Plain", nullptr, Menu("RecSub", 0.f, 0.f, {}));
    menu->AddItem(ST::string(std::string(300, 'x')), new NotingCtrlProc(nullptr));
    // Keys named but not loaded are written back as they stand.
    fMgr->fLoadOnRequest = false;
    menu->SetSkinKey(fMgr->AddKey("SkinNotHere", vfGUISkinIDX));
    menu->SetOriginAnchorKeys(fMgr->AddKey("Anchor", voSceneObjectIDX), voKey());

    crRAMStream first;
    menu->Write(&first, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(first);

    crRef<vfGUIPopUpMenu> copy(new vfGUIPopUpMenu, crStealRef);
    crRAMStream in;
    test::Fill(in, bytes);
    const size_t refusals = test::RefusalLines().size();
    copy->Read(&in, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), refusals);
    EXPECT_EQ(copy->GetName(), "Rec");
    ASSERT_EQ(copy->GetNumItems(), 3u);
    EXPECT_EQ(copy->GetItem(0)->fName, ST::string("Caf\xC3\xA9 ?!")) << "above 255 stored as ?";
    EXPECT_EQ(copy->GetItem(2)->fName, ST::string(std::string(256, 'x')));
    auto* cmd = dynamic_cast<vfGUIConsoleCmdProc*>(copy->GetItem(0)->fHandler);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->GetCommand(), "Game.Open");
    EXPECT_EQ(copy->GetItem(2)->fHandler, nullptr) << "a handler of code is not stored";
    ASSERT_TRUE(copy->GetItem(1)->fSubMenuKey);
    EXPECT_EQ(copy->GetItem(1)->fSubMenuKey->GetName(), "RecSub-0");
    EXPECT_EQ(copy->GetMargin(), 7);
    EXPECT_EQ(copy->GetAlignment(), vfGUIPopUpMenu::kAlignUpRight);
    EXPECT_EQ(copy->GetOriginX(), -1.f);
    EXPECT_EQ(copy->GetOriginY(), -1.f);
    EXPECT_TRUE(copy->NeedsRebuilding());
    ASSERT_NE(copy->GetKeyGen(), nullptr);

    // Read and written back: the same bytes.
    crRAMStream second;
    copy->Write(&second, fMgr);
    EXPECT_EQ(test::StreamBytes(second), bytes);
    fMgr->fLoadOnRequest = true;
}

TEST_F(GUIPopUpMenuTest, DamagedRecordsAreRefusedWithOneLine) {
    crRef<vfGUIPopUpMenu> menu(new vfGUIPopUpMenu, crStealRef);
    menu->AddItem("Open", nullptr);
    menu->AddItem("Save", nullptr);
    crRAMStream whole;
    menu->Write(&whole, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(whole);
    // The dialog's part ends where the margin starts; the count follows.
    crRAMStream dlgPart;
    menu->vfGUIDialogMod::Write(&dlgPart, fMgr);
    const size_t countAt = test::StreamBytes(dlgPart).size() + 2;

    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut : {countAt - 1, countAt + 3, countAt + 4 + 100, countAt + 4 + 256 + 2,
                       bytes.size() - 2, bytes.size() - 1})
        damaged.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    std::vector<uint8_t> huge = bytes;
    for (size_t b = 0; b < 4; ++b)
        huge[countAt + b] = b == 3 ? 0x7F : 0xFF;
    damaged.push_back(huge);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        crRef<vfGUIPopUpMenu> copy(new vfGUIPopUpMenu, crStealRef);
        crRAMStream in;
        test::Fill(in, damaged[i]);
        const size_t before = test::RefusalLines().size();
        copy->Read(&in, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_LE(copy->GetNumItems(), 2u);
    }
}

TEST_F(GUIPopUpMenuTest, WhatGoesFirstLeavesNoPointerBehind) {
    // The sub-menu goes first: every entry that opens it forgets it, also
    // in a menu that is no longer its parent.
    vfGUIPopUpMenu* sub = Menu("Gone", 0.f, 0.f, {"Deep"});
    vfGUIPopUpMenu* earlier = Menu("Earlier", 0.1f, 0.1f, {});
    earlier->AddItem("Open", nullptr, sub);
    vfGUIPopUpMenu* menu = Menu("Stays", 0.1f, 0.1f, {});
    menu->AddItem("Open", nullptr, sub);
    EXPECT_EQ(sub->GetParentMenu(), menu);
    Enable(menu);
    Enable(sub);
    test::Imp(sub->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(menu->GetItem(0)->fSubMenu, nullptr);
    EXPECT_EQ(earlier->GetItem(0)->fSubMenu, nullptr);
    menu->IHandleMenuSomething(0, Items(menu)[0], -1); // opens nothing, closes the menu
    EXPECT_FALSE(menu->IsVisible());

    // The parent goes first: its sub-menu forgets it.
    vfGUIPopUpMenu* child = Menu("Child", 0.f, 0.f, {"Deep"});
    vfGUIPopUpMenu* parent = Menu("Parent", 0.1f, 0.1f, {});
    parent->AddItem("Open", nullptr, child);
    Enable(child);
    test::Imp(parent->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(child->GetParentMenu(), nullptr);
    child->SetEnabled(false);
    Enable(child);
    ASSERT_EQ(Items(child).size(), 1u);
    Items(child)[0]->DoSomething();
    EXPECT_FALSE(child->IsVisible());

    // Cleared entries let their sub-menus go: a menu gone later leaves no
    // parent pointer behind.
    vfGUIPopUpMenu* kept = Menu("Kept", 0.f, 0.f, {"Deep"});
    vfGUIPopUpMenu* clearing = Menu("Clearing", 0.1f, 0.1f, {});
    clearing->AddItem("Open", nullptr, kept);
    clearing->ClearItems();
    EXPECT_EQ(kept->GetParentMenu(), nullptr);
    clearing->AddItem("Again", nullptr, kept);
    test::Imp(clearing->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(kept->GetParentMenu(), nullptr);

    // The skin goes first: the menu and its items let it go.
    vfGUIPopUpMenu* skinned = Menu("Skinned", 0.1f, 0.1f, {"Open"});
    vfGUISkin* skin = Skin();
    GiveSkin(skinned, skin);
    Enable(skinned);
    test::Imp(skin->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(skinned->GetSkin(), nullptr);
    ASSERT_EQ(Items(skinned).size(), 1u);
    EXPECT_EQ(Items(skinned)[0]->GetSkin(), nullptr);

    // An anchor that goes first is forgotten.
    auto* anchor = fMgr->AddLoaded<voSceneObject>("Anchor");
    fMgr->AddViaNotify(anchor->GetKey(),
                       new voGenRefMsg(skinned->GetKey(), voRefMsg::kOnCreate, -1,
                                       vfGUIPopUpMenu::kRefOriginAnchor),
                       voRefFlags::kPassiveRef);
    EXPECT_EQ(skinned->GetOriginAnchor(), anchor);
    test::Imp(anchor->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(skinned->GetOriginAnchor(), nullptr);
}

TEST_F(GUIPopUpMenuTest, AnAnchorGivesTheOriginThroughItsContext) {
    // An anchor on a quad around (1, -1) at depth 4 in the fixture
    // dialog's 90-degree camera: screen (0.625, 0.625).
    auto* anchorCtrl = Square<guitest::TestGUICtrl>("Anchor", 1.f, -1.f, 4.f, 0.5f);
    vfGUIPopUpMenu* menu = Menu("Anchored", 0.f, 0.f, {"Open"});
    menu->SetOriginPt(-1.f, 0.2f);
    for (auto [obj, type] : {std::pair<crKeyedObject*, int8_t>{anchorCtrl->GetTarget(),
                                                               vfGUIPopUpMenu::kRefOriginAnchor},
                             {fDlg, vfGUIPopUpMenu::kRefOriginContext}})
        fMgr->AddViaNotify(obj->GetKey(),
                           new voGenRefMsg(menu->GetKey(), voRefMsg::kOnCreate, -1, type),
                           voRefFlags::kPassiveRef);
    Enable(menu);
    EXPECT_NEAR(menu->GetOriginX(), 0.625f, kEps);
    EXPECT_EQ(menu->GetOriginY(), 0.2f) << "only the -1 is replaced";
    const Quad q = QuadOf(Items(menu)[0]);
    EXPECT_NEAR(q.Left(), 0.625f, kEps);
}

TEST(GUICtrlGeneratorTest, KeysCountUpAcrossPrefixesInTheGlobalPage) {
    test::TestResMgrScope mgr;
    auto* a = new voSceneObject;
    auto* b = new voSceneObject;
    const voKey ka = vfGUICtrlGenerator::IAddKey(a, "GUIThing");
    const voKey kb = vfGUICtrlGenerator::IAddKey(b, "GUIOther");
    ASSERT_TRUE(ka && kb);
    const std::string na(ka->GetName().c_str()), nb(kb->GetName().c_str());
    ASSERT_TRUE(na.starts_with("GUIThing"));
    ASSERT_TRUE(nb.starts_with("GUIOther"));
    EXPECT_EQ(std::stoul(nb.substr(8)), std::stoul(na.substr(8)) + 1);
    EXPECT_EQ(ka->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(ka->GetUoid().GetLoadMask(), voLoadMask::kAlways);
    EXPECT_EQ(ka->ObjectIsLoaded(), a);
}

// ---- Through the real input chain ------------------------------------------------------

class GUIPopUpMenuInputTest : public guitest::GUIEditFixture {
protected:
    void SetUp() override {
        GUIEditFixture::SetUp();
        fMenuFont = AddMenuFont(fMgr, fCache.Get());
        // The client tells the manager its screen at start-up.
        fGUI->SetAspectRatio(4.f / 3.f);
        // A dialog below the menus, with a control in the screen's middle.
        fBelow = Square<guitest::TestGUICtrl>("Below", 0.f, 0.f, 2.f, 0.8f);
        Adopt({fBelow});
        ShowDialog();
    }
    void TearDown() override {
        for (vfGUIPopUpMenu* menu : fMenus)
            if (menu->IsVisible())
                fGUI->HideDialog(menu);
        Process();
        fMenuFont = nullptr;
        GUIEditFixture::TearDown();
    }
    vfGUIPopUpMenu* Menu(const char* name, float x, float y,
                         std::initializer_list<const char*> items,
                         vfGUIPopUpMenu* parent = nullptr) {
        vfGUIPopUpMenu* menu = vfGUIPopUpMenu::Build(name, parent, x, y, kMenuLoc);
        for (const char* item : items)
            menu->AddItem(item, new NotingCtrlProc(&fLog));
        fMenus.push_back(menu);
        Process();
        return menu;
    }
    void Show(vfGUIPopUpMenu* menu) {
        menu->Show();
        Process();
    }
    // The screen point in the middle of a built entry.
    crPoint3 At(vfGUIPopUpMenu* menu, size_t i) {
        vfGUIControlMod* item = nullptr;
        for (size_t s = 0, n = 0; s < menu->GetNumControls(); ++s) {
            if (menu->GetControl(s) && n++ == i)
                item = menu->GetControl(s);
        }
        EXPECT_NE(item, nullptr);
        if (!item)
            return crPoint3(0.f, 0.f, 0.f);
        const crBounds3& b = item->GetBounds();
        return crPoint3((b.GetMins().fX + b.GetMaxs().fX) / 2,
                        (b.GetMins().fY + b.GetMaxs().fY) / 2, 0.f);
    }
    void Hover(const crPoint3& at) { MouseTo(at.fX, at.fY); }
    void ClickAt(const crPoint3& at) { Click(at.fX, at.fY); }
    bool Shown(vfGUIDialogMod* dlg) const {
        const auto active = fGUI->GetActiveDialogs();
        return dlg->IsVisible() && std::find(active.begin(), active.end(), dlg) != active.end();
    }

    crRef<voFont> fMenuFont;
    guitest::TestGUICtrl* fBelow = nullptr;
    std::vector<vfGUIPopUpMenu*> fMenus;
    std::vector<std::string> fLog;
};

TEST_F(GUIPopUpMenuInputTest, TheMenuJoinsTheManagerAndFitsItsCameraToTheScreen) {
    vfGUIPopUpMenu* menu = Menu("Listed", 0.1f, 0.1f, {"Open"});
    EXPECT_EQ(fGUI->GetDialogFromString("Listed"), menu);
    ASSERT_NE(menu->GetRenderMod(), nullptr);
    EXPECT_EQ(menu->GetRenderMod()->GetFovY(), kFov);
    EXPECT_FLOAT_EQ(menu->GetRenderMod()->GetFovX(), fGUI->GetAspectRatio() * kFov);
    Show(menu);
    EXPECT_TRUE(Shown(menu));
    EXPECT_EQ(fGUI->GetActiveDialogs().front(), menu);
    EXPECT_TRUE(menu->GetRenderMod()->IsEnabled());
}

TEST_F(GUIPopUpMenuInputTest, AClickOnAPlainEntryRunsItsHandlerAndClosesTheMenu) {
    struct Case {
        const char* name;
        bool stayOpen, modal;
        float x, y; // the menu's origin
    };
    // The last menu lies over the dialog below's control: what its items
    // take is still not offered to that dialog.
    for (const Case& c :
         {Case{"Closes", false, true, 0.1f, 0.1f}, Case{"Stays", true, true, 0.1f, 0.1f},
          Case{"Over", false, false, 0.5f, 0.5f}}) {
        SCOPED_TRACE(c.name);
        fLog.clear();
        fBelow->fCalls.clear();
        vfGUIPopUpMenu* menu = Menu(c.name, c.x, c.y, {"Open", "Save"});
        if (c.stayOpen)
            menu->SetFlag(vfGUIPopUpMenu::kStayOpenAfterClick);
        if (!c.modal)
            menu->ClearFlag(vfGUIPopUpMenu::kModalOutsideMenus);
        Show(menu);
        ClickAt(At(menu, 1));
        ASSERT_EQ(fLog.size(), 1u);
        EXPECT_TRUE(fLog[0].starts_with("Do(GUIButton"));
        EXPECT_EQ(Shown(menu), c.stayOpen);
        for (const std::string& call : fBelow->fCalls)
            EXPECT_FALSE(call.starts_with("Down") || call.starts_with("Up")) << call;
        if (menu->IsVisible())
            menu->Hide();
        Process();
    }
}

TEST_F(GUIPopUpMenuInputTest, HoverOpensASubMenuBesideItsEntryAndAClickInItClosesTheChain) {
    for (bool parentStays : {false, true}) {
        SCOPED_TRACE(parentStays);
        fLog.clear();
        const char* parentName = parentStays ? "StayTop" : "Top";
        vfGUIPopUpMenu* top = Menu(parentName, 0.1f, 0.1f, {"Open"});
        vfGUIPopUpMenu* sub =
            Menu(parentStays ? "StaySub" : "Sub", 0.f, 0.f, {"Deep", "Deeper"}, top);
        top->AddItem("More", new NotingCtrlProc(&fLog), sub);
        if (parentStays)
            top->SetFlag(vfGUIPopUpMenu::kStayOpenAfterClick);
        Show(top);
        EXPECT_FALSE(sub->IsVisible());

        // Over the entry with the sub-menu: it opens at the entry's right
        // edge, level with its top.
        Hover(At(top, 1));
        ASSERT_TRUE(Shown(sub));
        EXPECT_EQ(top->GetSubMenuOpen(), 1);
        EXPECT_EQ(fGUI->GetActiveDialogs().front(), sub);
        vfGUIControlMod* entry = top->GetControl(top->GetNumControls() - 1);
        EXPECT_EQ(sub->GetOriginX(), entry->GetBounds().GetMaxs().fX);
        EXPECT_EQ(sub->GetOriginY(), entry->GetBounds().GetMins().fY);
        ASSERT_EQ(fLog.size(), 0u) << "hovers run no handler";

        // Over another entry: the entry left reports its exit first, then
        // the next move over the other one closes the sub-menu.
        Hover(At(top, 0));
        EXPECT_TRUE(sub->IsVisible()) << "leaving the entry keeps its sub-menu";
        const crPoint3 other = At(top, 0);
        Hover(crPoint3(other.fX + 0.001f, other.fY, 0.f));
        EXPECT_FALSE(sub->IsVisible());
        EXPECT_EQ(top->GetSubMenuOpen(), -1);
        // Back: the same two moves.
        Hover(At(top, 1));
        const crPoint3 back = At(top, 1);
        Hover(crPoint3(back.fX + 0.001f, back.fY, 0.f));
        ASSERT_TRUE(Shown(sub));

        // A click on a plain entry of the sub-menu: its handler runs, the
        // sub-menu closes and so does the parent unless it stays open.
        ClickAt(At(sub, 0));
        EXPECT_EQ(fLog.size(), 1u);
        EXPECT_FALSE(sub->IsVisible());
        EXPECT_EQ(Shown(top), parentStays);
        EXPECT_EQ(top->GetSubMenuOpen(), -1);
        if (top->IsVisible())
            top->Hide();
        Process();
    }
}

TEST_F(GUIPopUpMenuInputTest, OutsideClicksCloseTheMenuAndAModalMenuSwallowsThem) {
    struct Case {
        const char* name;
        bool modal, stayOpen;
    };
    for (const Case& c :
         {Case{"Modal", true, false}, Case{"Open", false, false}, Case{"Sticky", true, true}}) {
        SCOPED_TRACE(c.name);
        fBelow->fCalls.clear();
        vfGUIPopUpMenu* menu = Menu(c.name, 0.05f, 0.05f, {"Open"});
        if (!c.modal)
            menu->ClearFlag(vfGUIPopUpMenu::kModalOutsideMenus);
        if (c.stayOpen)
            menu->SetFlag(vfGUIPopUpMenu::kStayOpenAfterClick);
        Show(menu);
        // On the control of the dialog below, outside the menu.
        ClickAt(crPoint3(0.5f, 0.5f, 0.f));
        EXPECT_EQ(Shown(menu), c.stayOpen);
        if (c.modal) {
            EXPECT_TRUE(fBelow->fCalls.empty());
        } else {
            const auto& calls = fBelow->fCalls;
            EXPECT_NE(std::find(calls.begin(), calls.end(), "Down(500,500)"), calls.end());
            EXPECT_NE(std::find(calls.begin(), calls.end(), "Up(500,500)"), calls.end());
        }
        if (menu->IsVisible())
            menu->Hide();
        Process();
    }
}

TEST_F(GUIPopUpMenuInputTest, AClickOutsideASubMenuReachesItsParent) {
    vfGUIPopUpMenu* top = Menu("Outer", 0.1f, 0.1f, {"Open"});
    vfGUIPopUpMenu* sub = Menu("Inner", 0.f, 0.f, {"Deep"}, top);
    top->AddItem("More", nullptr, sub);
    Show(top);
    Hover(At(top, 1));
    ASSERT_TRUE(Shown(sub));
    // Away from both: the sub-menu closes, the mouse-up goes on to the
    // parent, which closes too; the modal parent keeps the click.
    ClickAt(crPoint3(0.5f, 0.5f, 0.f));
    EXPECT_FALSE(sub->IsVisible());
    EXPECT_FALSE(top->IsVisible());
    EXPECT_TRUE(fBelow->fCalls.empty());
}

} // namespace
