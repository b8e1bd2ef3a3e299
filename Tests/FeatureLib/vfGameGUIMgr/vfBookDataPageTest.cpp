// A "BkBook" style dialog page of the level "GUI" written by the page writer
// and read by the real resource manager: the GUI manager lists the dialog,
// the style registry's start-up attaches the book data, which takes the
// controls by their tags and chains the edit controls when all four exist.
#include "GUITestSupport.h"

#include "CoreLib/crStream.h"
#include "support/DisplayRecord.h"
#include "support/PageResMgr.h"
#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voDispatchBase.h"
#include "voGImage/voDynamicTextMap.h"
#include "voScene/voSceneNode.h"
#include "voSurface/crGMaterial.h"

namespace {

using Tags = vfJournalDlgProc;

// Builds a book style page in memory, writes it to a page file, and reads it back so that the
// tests look at loaded objects instead of the ones they made. The order is fixed: WriteStylePage
// registers the page, Arrive loads the dialog from it, and only then does a test start
// vfJournalBook and run the message queue. Two key lists run through the helpers: keys holds
// everything that goes into the file, ctrls only what the dialog lists as its controls.
class BookDataPageTest : public test::PageResMgrFixture {
protected:
    // Keys, page and lookup all have to use this one location; Arrive finds the dialog by it.
    static constexpr voLocation kLoc = voLocation(0x1C0);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        fGUI = new vfGameGUIMgr;
        fOwnKeys.push_back(fGUI->RegisterAs(kGameGUIMgr_KEY));
    }
    // Goes from user to used: the style registry first, then the objects read from the page, then
    // the GUI manager, and the resource manager in the base class last. The queue runs after each
    // step, so messages a step leaves behind are handled while the later objects still exist.
    void TearDown() override {
        vfJournalBook::SingletonShutdown();
        Process();
        UnloadLoaded(fKeys);
        fKeys.clear();
        Process();
        for (const voKey& key : fOwnKeys)
            fMgr->Unload(key);
        fOwnKeys.clear();
        Process();
        PageResMgrFixture::TearDown();
    }
    static void Process() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    // Returns the key by value, so it stays good when a later push_back moves the vector's
    // storage.
    template <class T>
    voKey Keyed(std::vector<voKey>& keys, const std::string& name, T* obj) {
        keys.push_back(fMgr->NewKey(name.c_str(), obj, kLoc));
        return keys.back();
    }
    // The object name comes from the tag, so a tag may be used only once per page.
    template <class T>
    voKey Control(std::vector<voKey>& keys, std::vector<voKey>& ctrls, uint32_t tag, T* ctrl) {
        ctrl->SetTagID(tag);
        ctrls.push_back(Keyed(keys, "Ctrl" + std::to_string(tag), ctrl));
        return ctrls.back();
    }
    // A dynamic display whose record names a text map and a material.
    voKey Display(std::vector<voKey>& keys, std::vector<voKey>& ctrls, uint32_t tag) {
        // The map and material go into keys but not ctrls: they are written with the page without
        // becoming controls of the dialog. Both need their keys before the display's record can
        // name them.
        auto* map = new voDynamicTextMap;
        map->Create(512, 512, true);
        const voKey mapKey = Keyed(keys, "Map" + std::to_string(tag), map);
        const voKey matKey = Keyed(keys, "Mat" + std::to_string(tag), new crGMaterial);
        auto* display = new vfGUIDynDisplayCtrl;
        test::ReadDisplayRecord(display, fMgr, {mapKey}, {}, {matKey});
        return Control(keys, ctrls, tag, display);
    }

    // Writes the style page with the edit controls 120 on, `edits` of
    // them, drops every object and registers the page.
    void WriteStylePage(uint32_t edits) {
        // A failed assertion here leaves only this helper; the calling test goes on to Arrive.
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GUI", "BkBook"));
        std::vector<voKey> keys, ctrls;
        const voKey node = Keyed(keys, "BkBookNode", new voSceneNode);
        const voKey render = Keyed(keys, "BkBookRender", new voPostEffectMod);
        Control(keys, ctrls, Tags::kTagBookCover, new vfGUICheckBoxCtrl);
        // Relies on the map tags being consecutive, with both ends included.
        for (uint32_t tag = Tags::kTagLeftDTMap; tag <= Tags::kTagTurnBackDTMap; ++tag)
            Display(keys, ctrls, tag);
        Control(keys, ctrls, Tags::kTagTurnPageCtrl, new vfGUICheckBoxCtrl);
        Control(keys, ctrls, Tags::kTagLeftPageBtn, new vfGUIClickMapCtrl);
        Control(keys, ctrls, Tags::kTagRightPageBtn, new vfGUIClickMapCtrl);
        Display(keys, ctrls, Tags::kTagCoverLayer);
        Control(keys, ctrls, Tags::kTagLeftCornerBtn, new vfGUIButtonMod);
        Control(keys, ctrls, Tags::kTagRightCornerBtn, new vfGUIButtonMod);
        Control(keys, ctrls, Tags::kTagWidthCBDummy, new vfGUIProgressCtrl);
        Control(keys, ctrls, Tags::kTagHeightCBDummy, new vfGUIProgressCtrl);
        // Tags count up from the left edit control, so 3 edits give left, right and turn-front,
        // and the turn-back control at offset 3 is absent.
        for (uint32_t i = 0; i < edits; ++i)
            Control(keys, ctrls, Tags::kTagLeftEditCtrl + i, new vfGUIMultiLineEditCtrl);
        auto* dlg = new vfGUIDialogMod;
        dlg->SetName("BkBook");
        dlg->SetRenderModKey(render);
        dlg->SetSceneNodeKey(node);
        dlg->SetControlKeys(ctrls);
        Keyed(keys, "BkBook", dlg);
        const std::string path = WritePageFile(keys, kLoc, "GUI", "BkBook");
        // The originals are unloaded and the queue run before the page is registered, so that
        // loading the dialog has to read the file.
        for (const voKey& key : keys)
            fMgr->Unload(key);
        Process();
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    }
    // Reads the dialog as the client's loading of the "GUI" age does.
    vfGUIDialogMod* Arrive() {
        const voKey key = fMgr->FindKey(voUoid(kLoc, vfGUIDialogMod::Index(), "BkBook"));
        // ASSERT macros need a void function, hence the expectation followed by an explicit null
        // return.
        EXPECT_TRUE(key);
        if (!key)
            return nullptr;
        // Put at the front, the dialog's key is the first one TearDown hands to UnloadLoaded.
        fKeys.insert(fKeys.begin(), key);
        auto* dlg = vfGUIDialogMod::ConvertNoRef(key->VerifyLoaded());
        Process();
        return dlg;
    }

    vfGameGUIMgr* fGUI = nullptr;
    std::vector<voKey> fOwnKeys;
};

TEST_F(BookDataPageTest, AStylePageWithFourEditControlsLoadsAnEditableStyle) {
    WriteStylePage(4);
    vfGUIDialogMod* dlg = Arrive();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(fGUI->IsDialogLoaded("BkBook"));
    vfJournalBook::SingletonInit();
    Process();
    vfBookData* style = vfJournalBook::GetBookGUI("BkBook");
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->Dialog(), dlg);
    EXPECT_NE(style->CoverButton(), nullptr);
    EXPECT_NE(style->TurnPageButton(), nullptr);
    EXPECT_NE(style->LeftPageMap(), nullptr);
    EXPECT_NE(style->RightPageMap(), nullptr);
    EXPECT_NE(style->LeftCorner(), nullptr);
    EXPECT_NE(style->HeightCtrl(), nullptr);
    EXPECT_NE(style->CoverMaterial(), nullptr);
    for (uint32_t tag = Tags::kTagLeftDTMap; tag <= Tags::kTagTurnBackDTMap; ++tag) {
        ASSERT_NE(style->GetDTMap(tag), nullptr) << tag;
        // 512 is the width Display gave the map before it was written.
        EXPECT_EQ(style->GetDTMap(tag)->GetVisibleWidth(), 512u);
        // Materials are indexed from 0, so the left map's tag gives index 0.
        EXPECT_NE(style->PageMaterial(tag - Tags::kTagLeftDTMap), nullptr) << tag;
    }
    ASSERT_TRUE(style->IsEditable());
    // The four controls form two separate pairs, left to right and turn-front to turn-back.
    EXPECT_EQ(style->LeftEditCtrl()->GetNext(), style->RightEditCtrl());
    EXPECT_EQ(style->TurnFrontEditCtrl()->GetNext(), style->TurnBackEditCtrl());
    EXPECT_FALSE(style->TurnPageButton()->IsEnabled());
    EXPECT_FALSE(style->LeftEditCtrl()->IsVisible());
    // The cast gives null for a missing handler as well as for one of another type, so this covers
    // both.
    EXPECT_NE(dynamic_cast<vfJournalDlgProc*>(dlg->GetHandler()), nullptr);
}

TEST_F(BookDataPageTest, AStylePageWithThreeEditControlsIsNotEditable) {
    WriteStylePage(3);
    ASSERT_NE(Arrive(), nullptr);
    vfJournalBook::SingletonInit();
    Process();
    vfBookData* style = vfJournalBook::GetBookGUI("BkBook");
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->Dialog(), nullptr);
    EXPECT_FALSE(style->IsEditable());
    // One missing control takes editing away from the whole style: the three that were found are
    // still held, but disabled and hidden.
    for (vfGUIMultiLineEditCtrl* edit :
         {style->LeftEditCtrl(), style->RightEditCtrl(), style->TurnFrontEditCtrl()}) {
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->IsEnabled());
        EXPECT_FALSE(edit->IsVisible());
    }
    EXPECT_EQ(style->TurnBackEditCtrl(), nullptr);
}

} // namespace
