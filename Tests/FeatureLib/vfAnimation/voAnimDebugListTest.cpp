// The animation debug list: nothing while disabled; enabled, one line per
// listed material and animated layer and per listed object and attached
// clip, through the debug-text writer.

#include "PubUtilLib/voAnimation/AnimTestSupport.h"

#include "support/UserData.h"
#include "vfAnimation/voAnimDebugList.h"
#include "voDebugText.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"
#include "voSurface/voSurfaceCreatable.h"

#include <string>
#include <vector>

namespace {

// Held only so that its initializer runs; nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace animtest;

// Notes every string it is asked to draw.
class RecordingText : public voDebugText {
public:
    // Both vectors grow together, so index i in each belongs to the same draw until one is cleared
    // alone.
    void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t, uint8_t) override {
        fLines.emplace_back(text.c_str());
        fYs.push_back(y);
    }
    bool HasManager() const override { return true; }
    bool HasFont() const override { return false; }
    // With a height of 0 the report must still move each line down, as the test requires rising y
    // values.
    uint16_t GetFontHeight() const override { return 0; }
    uint32_t CalcStringWidth(const ST::string&) const override { return 0; }

    std::vector<std::string> fLines;
    std::vector<uint16_t> fYs;
};

class AnimDebugListTest : public AnimFixture {};

TEST_F(AnimDebugListTest, ReportsListedMaterialsAndObjectsWhileEnabled) {
    voSceneObject* door = MakeObject("Door");
    AddChannelMod(MakeObject("Hinge", door), "Hinge");
    AddMaster(door, {DoorClip("Open", "Hinge")});

    auto* material = fMgr->AddLoaded<crGMaterial>("Glass");
    auto* base = fMgr->AddLoaded<voLayer>("GlassBase");
    base->InitToDefault();
    auto* shimmer = fMgr->AddLoaded<voLayerAnimation>("Shimmer");
    // Shimmer sits over GlassBase, and the report is expected to name Shimmer but not the plain
    // layer beneath it.
    shimmer->Attach(base);
    material->SetLayer(shimmer, -1);
    // A key with no object behind it, to reach the "(not loaded)" line.
    const voKey gone = fMgr->AddKey("Gone", voSceneObject::Index());

    voAnimDebugList list;
    EXPECT_FALSE(list.GetEnabled()) << "made disabled";
    list.AddObject(door->GetKey(), false);
    list.AddObject(door->GetKey(), false);
    list.AddObject(gone, false);
    // The true flag files the key under materials, so the object count below is 2: Door, added
    // twice, and Gone.
    list.AddObject(material->GetKey(), true);
    EXPECT_EQ(list.GetNumObjects(), 2u) << "a key is listed once";

    RecordingText text;
    list.ShowReport(&text);
    EXPECT_TRUE(text.fLines.empty()) << "nothing while disabled";

    list.SetEnabled(true);
    list.ShowReport(&text);
    // Each section has its heading, then its entries in the order they were added, with details
    // indented by two spaces.
    const std::vector<std::string> expected = {
        "Material Animations:", "Glass", "  Shimmer: 0.000",
        "Object Animations:",   "Door",  "  Open: blend 1.00 time 0.000",
        "Gone (not loaded)"};
    EXPECT_EQ(text.fLines, expected);
    for (size_t i = 1; i < text.fYs.size(); ++i)
        EXPECT_GT(text.fYs[i], text.fYs[i - 1]) << "one line under another";

    // The installed writer is the default; without one nothing is drawn.
    voDebugText::SetInstance(nullptr);
    // The list is still enabled here, so the missing writer alone must stop the drawing.
    list.ShowReport();
    voDebugText::SetInstance(&text);
    text.fLines.clear();
    // Removal takes no material flag, so one call has to serve both kinds of key.
    list.RemoveObject(door->GetKey());
    list.RemoveObject(material->GetKey());
    list.ShowReport();
    // The material heading stays even when its section is empty.
    EXPECT_EQ(text.fLines, (std::vector<std::string>{
                               "Material Animations:", "Object Animations:", "Gone (not loaded)"}));
    // The writer is a local of this test, so it must be uninstalled before it goes out of scope.
    voDebugText::SetInstance(nullptr);
}

} // namespace
