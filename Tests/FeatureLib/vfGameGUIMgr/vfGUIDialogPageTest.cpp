// A dialog page written by the page writer and read by the real resource
// manager: the dialog fills its control slots and finds its render
// modifier through reference messages, announces itself to the GUI
// manager's key, installs a notify handler for the receiver its record
// names, and lets go cleanly whichever of it and its controls goes first.
#include "GUITestSupport.h"

#include "support/PageResMgr.h"
#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfGameGUIMgr/vfGUITag.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voDispatchBase.h"
#include "voPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voScene/voSceneNode.h"

#include <algorithm>

namespace {

using guitest::TestGUICtrl;

// The page is written once in SetUp and its objects are then unloaded, so what a test sees has
// come from the file. The receivers are kept apart from that page and stay loaded while the dialog
// comes and goes.
class DialogPageTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kLoc = voLocation(0x1A0);
    // The listener has a page of its own because the dialog refers to it by key across pages, and
    // unloading the dialog's page objects must not take it along.
    static constexpr voLocation kScriptLoc = voLocation(0x1A1);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GUI", "TakYesNo"));
        ASSERT_TRUE(fMgr->CreatePage(kScriptLoc, "GUI", "Scripts"));
        fListener = new test::RecordingReceiver;
        fListenerKey = fMgr->NewKey("Script", fListener, kScriptLoc);
        // Other messages may reach this receiver too, but only GUI notifications are kept, as
        // pairs of event and the key of the control or dialog it came from.
        fListener->fOnReceive = [this](voMessage* msg) {
            if (auto* n = vfGUINotifyMsg::ConvertNoRef(msg))
                fHeard.emplace_back(n->fEvent, n->fControlKey);
        };
        fGUIMgr = new test::RecordingReceiver;
        fGUIMgrKey = fGUIMgr->RegisterAs(kGameGUIMgr_KEY); // its key holds it
        WritePage();
    }
    void TearDown() override {
        // The pairs hold keys, so they are released first. Then the page's objects go, then the
        // two receivers, and the queue is run so that messages caused by the unloading are
        // delivered before the resource manager is torn down.
        fHeard.clear();
        UnloadLoaded(fKeys);
        fKeys.clear();
        fMgr->Unload(fListenerKey);
        fMgr->Unload(fGUIMgrKey);
        fListenerKey = fGUIMgrKey = voKey();
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // The page: a scene node, the render modifier, two controls on scene
    // objects of their own, and the dialog naming them.
    void WritePage() {
        std::vector<voKey> keys;
        // The order matters: the node must be keys[0] and the render modifier keys[1], as the
        // dialog is given them by index further down.
        keys.push_back(fMgr->NewKey("Node", new voSceneNode, kLoc));
        auto* render = new voPostEffectMod;
        render->SetFovX(90.f);
        render->SetFovY(90.f);
        keys.push_back(fMgr->NewKey("Render", render, kLoc));
        std::vector<voKey> ctrlKeys;
        // Yes comes first, so it gets slot 0 and No slot 1. The tests find the controls by these
        // positions.
        for (const auto& [name, tag] :
             {std::pair<const char*, uint32_t>{"Yes", kTakYesBtn}, {"No", kTakNoBtn}}) {
            auto* so = new voSceneObject;
            keys.push_back(fMgr->NewKey(ST::format("{}Obj", name), so, kLoc));
            auto* ctrl = new TestGUICtrl;
            ctrl->SetTagID(tag);
            // Lets the control use the dialog's handler, so a click on it reaches the same
            // receiver as the dialog's own events.
            ctrl->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
            ctrlKeys.push_back(fMgr->NewKey(name, ctrl, kLoc));
            keys.push_back(ctrlKeys.back());
            // Attaching the control gives it the scene object as its target, and the object's
            // record then refers to the control.
            so->AddModifier(ctrl);
        }
        auto* dlg = new vfGUIDialogMod;
        keys.push_back(fMgr->NewKey("TakYesNo", dlg, kLoc));
        dlg->SetName("TakYesNo");
        dlg->SetTagID(kTakYesNoDlg);
        dlg->SetRenderModKey(keys[1]);
        dlg->SetControlKeys(ctrlKeys);
        // Only the key goes into the record. The notify handler is built from it when the dialog
        // is read.
        dlg->SetProcReceiver(fListenerKey);
        dlg->SetSceneNodeKey(keys[0]);
        const std::string path = WritePageFile(keys, kLoc, "GUI", "TakYesNo");
        // The objects must go before the page is added again. Otherwise a lookup could return the
        // ones made here and nothing would be read from the file.
        for (const voKey& key : keys)
            fMgr->Unload(key);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    }

    // A key is found by page, class and name together, so a wrong class gives no key even if the
    // name is right.
    voKey Find(uint16_t cls, const char* name) { return fMgr->FindKey(voUoid(kLoc, cls, name)); }
    // Reads the dialog (which reads its controls and render modifier).
    vfGUIDialogMod* LoadDialog() {
        const voKey key = Find(vfGUIDialogMod::Index(), "TakYesNo");
        // The function returns a value, so the fatal ASSERT form cannot be used here. It records
        // the failure and returns null, and the callers assert on that.
        EXPECT_TRUE(key);
        if (!key)
            return nullptr;
        fKeys.push_back(key);
        // The keys are collected so that the controls and the render modifier are unloaded after
        // the test along with the dialog.
        for (const char* name : {"Yes", "No"})
            fKeys.push_back(Find(TestGUICtrl::Index(), name));
        fKeys.push_back(Find(voPostEffectMod::Index(), "Render"));
        auto* dlg = vfGUIDialogMod::ConvertNoRef(key->VerifyLoaded());
        // References may be delivered through the queue, so it is run before the dialog is handed
        // out and its slots are looked at. The pointer returned is borrowed.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return dlg;
    }

    test::RecordingReceiver* fListener = nullptr;
    test::RecordingReceiver* fGUIMgr = nullptr;
    voKey fListenerKey;
    voKey fGUIMgrKey;
    std::vector<std::pair<uint32_t, voKey>> fHeard;
};

TEST_F(DialogPageTest, TheDialogFillsItsSlotsByReferenceMessages) {
    vfGUIDialogMod* dlg = LoadDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetName(), ST::string("TakYesNo"));
    ASSERT_EQ(dlg->GetNumControls(), 2u);
    // A null handler would be equal on both sides here; that the dialog really has one is checked
    // in the next test.
    for (size_t i = 0; i < 2; ++i) {
        vfGUIControlMod* ctrl = dlg->GetControl(i);
        ASSERT_NE(ctrl, nullptr) << i;
        EXPECT_EQ(ctrl->GetOwnerDlg(), dlg);
        EXPECT_EQ(ctrl->GetHandler(), dlg->GetHandler()) << "it inherits the dialog's handler";
    }
    EXPECT_EQ(dlg->GetControl(0)->GetKeyName(), ST::string("Yes"));
    EXPECT_EQ(dlg->GetControlFromTag(kTakNoBtn), dlg->GetControl(1));
    // A tag that no control has gives null and not some default control.
    EXPECT_EQ(dlg->GetControlFromTag(12345), nullptr);
    ASSERT_NE(dlg->GetRenderMod(), nullptr);
    EXPECT_EQ(dlg->GetRenderMod()->GetKeyName(), ST::string("Render"));
    EXPECT_EQ(
        dlg->GetRenderMod()->GetRenderRequest()->GetRenderState() & voPipeline::kRenderNoLights, 0u)
        << "dialogs are drawn with lights";

    // The GUI manager's key heard of the dialog, passively.
    bool announced = false;
    // Looks for a reference message that carries this very dialog with the create flag. Other
    // messages may have come in as well, so neither their number nor their order is checked.
    for (const auto& r : fGUIMgr->fReceived)
        announced |=
            r.fClass == voGenRefMsg::Index() && r.fRef == dlg && (r.fContext & voRefMsg::kOnCreate);
    EXPECT_TRUE(announced);
}

TEST_F(DialogPageTest, ShowingAndHidingNotifiesTheRecordsReceiver) {
    vfGUIDialogMod* dlg = LoadDialog();
    ASSERT_NE(dlg, nullptr);
    // The cast shows which kind of handler the dialog made for itself from the key in its record.
    auto* proc = dynamic_cast<vfGUIDialogNotifyProc*>(dlg->GetHandler());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->GetReceiver(), fListenerKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(fHeard.empty()) << "a handler from the record is not told OnInit";

    // Enabling and disabling each send one show/hide event under the dialog's key. The click comes
    // from the control and carries the control's key, with the value changed event.
    dlg->SetEnabled(true);
    dlg->SetEnabled(false);
    dlg->GetControl(0)->DoSomething();
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(fHeard.size(), 3u);
    EXPECT_EQ(fHeard[0], std::make_pair(uint32_t(vfGUINotifyMsg::kShowHide), dlg->GetKey()));
    EXPECT_EQ(fHeard[1], std::make_pair(uint32_t(vfGUINotifyMsg::kShowHide), dlg->GetKey()));
    EXPECT_EQ(fHeard[2], std::make_pair(uint32_t(vfGUINotifyMsg::kValueChanged),
                                        dlg->GetControl(0)->GetKey()));
}

TEST_F(DialogPageTest, EitherTheDialogOrItsControlsMayGoFirst) {
    // Both passes use the same page. Each ends by unloading all it loaded, so the second reads a
    // fresh dialog from the file.
    for (const bool dialogFirst : {true, false}) {
        SCOPED_TRACE(dialogFirst ? "dialog first" : "controls first");
        vfGUIDialogMod* dlg = LoadDialog();
        ASSERT_NE(dlg, nullptr);
        // Kept because dlg must not be touched once the dialog is unloaded, while the key stays
        // valid.
        const voKey dlgKey = dlg->GetKey();
        TestGUICtrl* yes = TestGUICtrl::ConvertNoRef(dlg->GetControl(0));
        ASSERT_NE(yes, nullptr);
        // Gives the dialog and the control a second tie besides the slot, which has to be undone
        // whichever goes first.
        dlg->SetFocus(yes);
        if (dialogFirst) {
            // Drops the messages from loading, so that the count below covers the unloading alone.
            fGUIMgr->fReceived.clear();
            fMgr->Unload(dlgKey);
            crgResMgr::Dispatch()->MsgQueueProcess();
            size_t removals = 0;
            for (const auto& r : fGUIMgr->fReceived)
                removals += r.fClass == voGenRefMsg::Index() && (r.fContext & voRefMsg::kOnRemove);
            EXPECT_EQ(removals, 1u) << "the GUI manager is told the dialog went";
            // The control may stay while something else holds it.
            for (const char* name : {"Yes", "No"}) {
                auto* ctrl = vfGUIControlMod::ConvertNoRef(
                    Find(TestGUICtrl::Index(), name)->ObjectIsLoaded());
                if (ctrl) {
                    EXPECT_EQ(ctrl->GetOwnerDlg(), nullptr);
                }
            }
        } else {
            fMgr->Unload(Find(TestGUICtrl::Index(), "Yes"));
            crgResMgr::Dispatch()->MsgQueueProcess();
            // The dialog has to survive the loss of a control as the same object. Slot 0 becomes
            // empty and is not closed up, so No keeps index 1.
            ASSERT_EQ(dlgKey->ObjectIsLoaded(), dlg);
            EXPECT_EQ(dlg->GetControl(0), nullptr);
            EXPECT_EQ(dlg->GetFocus(), nullptr);
            EXPECT_NE(dlg->GetControl(1), nullptr);
        }
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
}

// Where a key's name starts in a record: names are stored bit-inverted.
size_t NameAt(const std::vector<uint8_t>& bytes, const ST::string& name) {
    std::vector<uint8_t> stored;
    // Each byte of the name is inverted: "No" is 0x4E 0x6F and is looked for as 0xB1 0x90.
    for (char c : name.view())
        stored.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    // Finds the first match, so the name must not be the start of an earlier one in the record.
    // "No" would also match "Node", but the dialog written below is given no scene node.
    const auto it = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    EXPECT_NE(it, bytes.end()) << name.c_str();
    return static_cast<size_t>(it - bytes.begin());
}

TEST_F(DialogPageTest, ADialogWhoseControlKeyCannotBeReadIsDroppedWithOneLine) {
    // A dialog naming the page's render modifier and two controls, its own
    // key left without an object before its record is read back.
    const voKey render = Find(voPostEffectMod::Index(), "Render");
    const voKey yes = Find(TestGUICtrl::Index(), "Yes");
    const voKey no = Find(TestGUICtrl::Index(), "No");
    // Noted before anything can fail, so that TearDown unloads them even if an assertion ends the
    // test early.
    fKeys.insert(fKeys.end(), {render, yes, no});
    auto* made = new vfGUIDialogMod;
    const voKey own = fMgr->NewKey("Other", made, kLoc);
    fKeys.push_back(own);
    made->SetRenderModKey(render);
    made->SetControlKeys({yes, no});
    crRAMStream written;
    // The untouched record is the base for both damaged copies and for the comparison at the end.
    fMgr->WriteCreatable(&written, made);
    const std::vector<uint8_t> whole = test::StreamBytes(written);
    fMgr->Unload(own);
    ASSERT_EQ(own->ObjectIsLoaded(), nullptr);

    std::vector<uint8_t> badName = whole;
    // Overwrites the second letter, stored as 0x90. Lengths and all other bytes stay as they were,
    // so only the text of the name is wrong.
    badName[NameAt(whole, "No") + 1] = 0x00; // reads as 0xFF, never UTF-8
    std::vector<uint8_t> cut = whole;
    // Keeps the first letter of the name and nothing after it. In both copies the render modifier
    // and the first control come before the damage, so the dialog is already partly filled when
    // reading fails.
    cut.resize(NameAt(whole, "No") + 1);
    for (const auto& [what, bytes] : {std::pair<const char*, const std::vector<uint8_t>&>{
                                          "second control's name not UTF-8", badName},
                                      {"cut inside the second control's name", cut}}) {
        SCOPED_TRACE(what);
        // Refusals pile up over the whole run, so the test compares with the number before the
        // read.
        const size_t linesBefore = test::RefusalLines().size();
        crReadOnlyStream view(static_cast<int>(bytes.size()), bytes.data());
        voCreatable* cre = fMgr->ReadCreatable(&view);
        EXPECT_EQ(cre, nullptr) << "a half-read dialog is kept";
        if (cre)
            cre->UnRef();
        crgResMgr::Dispatch()->MsgQueueProcess();
        const std::vector<std::string> lines = test::RefusalLines();
        ASSERT_EQ(lines.size(), linesBefore + 1);
        EXPECT_NE(lines.back().find("vfGUIDialogMod"), std::string::npos) << lines.back();
        // The key must not be left holding the dialog that was given up, or a later lookup would
        // find it half filled.
        EXPECT_EQ(own->ObjectIsLoaded(), nullptr);
    }

    // The undamaged record has to be read without a refusal and written back byte for byte. This
    // shows that the two failures above came from the damage and not from the way the record is
    // read here.
    const size_t linesBefore = test::RefusalLines().size();
    crReadOnlyStream view(static_cast<int>(whole.size()), whole.data());
    voCreatable* back = fMgr->ReadCreatable(&view);
    ASSERT_NE(back, nullptr);
    crRAMStream again;
    fMgr->WriteCreatable(&again, back);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(whole));
    // The caller owns a reference to what ReadCreatable returns and has to give it back.
    back->UnRef();
    EXPECT_EQ(test::RefusalLines().size(), linesBefore);
}

} // namespace
