// The fixture of the GUI script tests: a dialog with a control of every kind, on a page.
#pragma once

#include "CoreLib/stFormat.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfCharacter/vfConfirmationMgr.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyGUIListElements.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnInputCore/voKeyDef.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voConfirmationMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voPipeline/voPostEffectMod.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace test {

// Python in a packed script (xMedia, attached by a script modifier on an
// engine-written page) calling vtGUIDialog, the control classes and the GUI
// functions of the engine module on a dialog written by the page writer
// with one control of every kind, read back by the real resource manager
// with the real GUI manager; the test reads the engine state back.
class GUIScriptTest : public test::ScriptPageFixture {
protected:
    // Where a control sits: its name, class and tag.
    struct Slot {
        const char* fName;
        uint16_t fClass;
        uint32_t fTag;
    };

    static constexpr voLocation kOwnLoc = voLocation(0x1A2);

    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kOwnLoc, "ScriptAge", "Receivers"));
        fGUI = new vfGameGUIMgr;
        fOwnKeys.push_back(fGUI->RegisterAs(kGameGUIMgr_KEY));
        fAsker = new test::RecordingReceiver;
        fOwnKeys.push_back(fMgr->NewKey("Asker", fAsker, kOwnLoc));
        crgResMgr::Dispatch()->RegisterForType(voConfirmationMsg::Index(), fAsker->GetKey());
        fAsker->fOnReceive = [this](voMessage* msg) {
            if (auto* asked = voConfirmationMsg::ConvertNoRef(msg))
                fAsked.emplace_back(asked);
        };
        WriteGUIPage();
        ASSERT_NE(LoadObject("Screen"), nullptr);
        voPythonFileMod* mod = LoadedScriptMod("cPyGUI");
        ASSERT_NE(mod, nullptr);
        ASSERT_NE(mod->GetInstance(), nullptr) << test::ReadLog("Python.0.log");
        fModule = mod->GetModuleName().c_str();
        ASSERT_TRUE(
            test::RunScript(("import sys\nG = vars(sys.modules['" + fModule + "'])\n").c_str()));

        fDlg = vfGUIDialogMod::ConvertNoRef(Load("Panel", vfGUIDialogMod::Index()));
        ASSERT_NE(fDlg, nullptr);
        for (const Slot& slot : Slots())
            Keep(slot.fName, slot.fClass);
        ASSERT_EQ(fDlg->GetNumControls(), Slots().size());
        for (size_t i = 0; i < Slots().size(); ++i)
            ASSERT_NE(fDlg->GetControl(i), nullptr) << Slots()[i].fName;
        ASSERT_NE(Load("Menu", vfGUIPopUpMenu::Index()), nullptr);
        ASSERT_NE(Load("Loose", vfGUIButtonMod::Index()), nullptr);
        ASSERT_NE(Load("Sign", voDynamicTextMap::Index()), nullptr);
        for (const char* name : {"Panel", "Menu", "Spare"})
            GiveKey(name, Find(name, name == std::string("Menu") ? vfGUIPopUpMenu::Index()
                                                                 : vfGUIDialogMod::Index()));
        for (const Slot& slot : Slots())
            GiveKey(slot.fName, Find(slot.fName, slot.fClass));
        GiveKey("Loose", Find("Loose", vfGUIButtonMod::Index()));
        GiveKey("SpareBtn", Find("SpareBtn", vfGUIButtonMod::Index()));
        ASSERT_EQ(Run("d = vtGUIDialog(Param(1))\nkept.clear()\n"), "");
    }

    void TearDown() override {
        if (!fModule.empty()) {
            EXPECT_EQ(Run("kept.clear()\n"
                          "for _name in [n for n in globals() if n.startswith('key_')]:\n"
                          "    del globals()[_name]\n"
                          "d = None\n"),
                      "");
            // The module's globals keep its parameters' keys.
            EXPECT_TRUE(test::RunScript("G = None\n"));
        }
        fAsked.clear();
        if (fDlg && fDlg->IsVisible())
            fDlg->Hide();
        crgResMgr::Dispatch()->UnRegisterForType(voConfirmationMsg::Index(), fAsker->GetKey());
        for (const voKey& key : fOwnKeys)
            fMgr->Unload(key);
        fOwnKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }

    // The dialog's controls, in slot order.
    static const std::vector<Slot>& Slots() {
        static const std::vector<Slot> slots = {
            {"Btn", vfGUIButtonMod::Index(), 1},
            {"Box0", vfGUICheckBoxCtrl::Index(), 10},
            {"Box1", vfGUICheckBoxCtrl::Index(), 11},
            {"Box2", vfGUICheckBoxCtrl::Index(), 12},
            {"Radio", vfGUIRadioGroupCtrl::Index(), 20},
            {"Edit", vfGUIEditBoxMod::Index(), 30},
            {"Text", vfGUITextBoxMod::Index(), 31},
            {"Display", vfGUIDynDisplayCtrl::Index(), 32},
            {"Knob", vfGUIKnobCtrl::Index(), 40},
            {"Pair", vfGUIUpDownPairMod::Index(), 41},
            {"Bar", vfGUIProgressCtrl::Index(), 42},
            {"Map", vfGUIClickMapCtrl::Index(), 50},
            {"Drag", vfGUIDraggableMod::Index(), 51},
            {"Handle", vfGUIDragBarCtrl::Index(), 52},
            {"List", vfGUIListBoxMod::Index(), 60},
            {"Lines", vfGUIMultiLineEditCtrl::Index(), 61},
        };
        return slots;
    }

    // The page: the dialog "Panel" (tag 77, modal) with a control of every
    // kind on scene objects of their own (the check boxes grouped by the
    // radio group, box 0 chosen), the pop-up menu "Menu", the dialog
    // "Spare" and the button "SpareBtn" that are never loaded, the button
    // "Loose" in no dialog, the text map "Sign", and the scene object
    // "Screen" whose script modifier runs xMedia with the dialog as
    // parameter 1.
    void WriteGUIPage() {
        std::vector<voKey> controls;
        std::vector<vfGUICheckBoxCtrl*> boxes;
        vfGUIRadioGroupCtrl* group = nullptr;
        for (const Slot& slot : Slots()) {
            vfGUIControlMod* ctrl = NewControl(slot.fClass);
            ASSERT_NE(ctrl, nullptr) << slot.fName;
            ctrl->SetTagID(slot.fTag);
            const voKey so = AddSceneObject(std::string(slot.fName) + "Obj");
            controls.push_back(AddNamed(slot.fName, ctrl));
            voSceneObject::ConvertNoRef(so->ObjectIsLoaded())->AddModifier(ctrl);
            if (auto* box = vfGUICheckBoxCtrl::ConvertNoRef(ctrl))
                boxes.push_back(box);
            if (auto* radio = vfGUIRadioGroupCtrl::ConvertNoRef(ctrl))
                group = radio;
        }
        ASSERT_NE(group, nullptr);
        for (vfGUICheckBoxCtrl* box : boxes)
            group->AddControl(box);
        group->SetDefaultValue(0);

        auto* dlg = new vfGUIDialogMod;
        dlg->SetName("Panel");
        dlg->SetTagID(77);
        dlg->SetFlag(vfGUIDialogMod::kModal);
        dlg->SetControlKeys(controls);
        // Unloading the dialog unloads the page of its scene node.
        const voKey screen = AddSceneObject("Screen");
        dlg->SetSceneNodeKey(screen);
        const voKey dlgKey = AddNamed("Panel", dlg);
        auto* menu = new vfGUIPopUpMenu;
        menu->SetName("Menu");
        AddNamed("Menu", menu);
        auto* spare = new vfGUIDialogMod;
        spare->SetName("Spare");
        AddNamed("Spare", spare);
        auto* loose = new vfGUIButtonMod;
        loose->SetTagID(99);
        AddNamed("Loose", loose);
        AddNamed("SpareBtn", new vfGUIButtonMod);
        auto* sign = new voDynamicTextMap;
        sign->Create(30, 20, true);
        const voKey signKey = AddNamed("Sign", sign);
        for (const voKey& key : controls) {
            if (auto* display = vfGUIDynDisplayCtrl::ConvertNoRef(key->ObjectIsLoaded()))
                display->SetTextMapKeys({signKey});
        }

        // A script that notes the notifications it gets.
        AddScriptMod("cPyRec", "xRecorder", {}, {AddSceneObject("Recorder")});
        AddScriptMod("cPyGUI", "xMedia", {KeyParam(1, voPythonParameter::kGUIDialog, dlgKey)},
                     {screen});
        WritePages();
    }

    static vfGUIControlMod* NewControl(uint16_t cls) {
        if (cls == vfGUIButtonMod::Index())
            return new vfGUIButtonMod;
        if (cls == vfGUICheckBoxCtrl::Index())
            return new vfGUICheckBoxCtrl;
        if (cls == vfGUIRadioGroupCtrl::Index())
            return new vfGUIRadioGroupCtrl;
        if (cls == vfGUIEditBoxMod::Index())
            return new vfGUIEditBoxMod;
        if (cls == vfGUITextBoxMod::Index())
            return new vfGUITextBoxMod;
        if (cls == vfGUIDynDisplayCtrl::Index())
            return new vfGUIDynDisplayCtrl;
        if (cls == vfGUIKnobCtrl::Index())
            return new vfGUIKnobCtrl;
        if (cls == vfGUIUpDownPairMod::Index())
            return new vfGUIUpDownPairMod;
        if (cls == vfGUIProgressCtrl::Index())
            return new vfGUIProgressCtrl;
        if (cls == vfGUIClickMapCtrl::Index())
            return new vfGUIClickMapCtrl;
        if (cls == vfGUIDraggableMod::Index())
            return new vfGUIDraggableMod;
        if (cls == vfGUIDragBarCtrl::Index())
            return new vfGUIDragBarCtrl;
        if (cls == vfGUIListBoxMod::Index())
            return new vfGUIListBoxMod;
        if (cls == vfGUIMultiLineEditCtrl::Index())
            return new vfGUIMultiLineEditCtrl;
        return nullptr;
    }

    // A loaded object of the page is unloaded at teardown.
    void Keep(const char* name, uint16_t cls) {
        const voKey key = Find(name, cls);
        ASSERT_TRUE(key) << name;
        fKeys.push_back(key);
    }
    template <class T>
    T* Ctrl(const char* name) {
        for (const Slot& slot : Slots()) {
            if (std::string(slot.fName) == name)
                return T::ConvertNoRef(Find(name, slot.fClass)->ObjectIsLoaded());
        }
        return nullptr;
    }

    // ---- The script's module ----
    // The module's name "key_{name}" becomes a vtKey of key.
    void GiveKey(const std::string& name, const voKey& key) const {
        PyObject* module = PyImport_AddModule(fModule.c_str()); // borrowed
        ASSERT_NE(module, nullptr);
        pyObjectRef value(pyKey::NewCopy(key));
        ASSERT_EQ(PyObject_SetAttrString(module, ("key_" + name).c_str(), value.Get()), 0);
    }
    // An expression evaluated in the module, as EvalScript gives it.
    static std::string In(const std::string& expression) {
        return test::EvalScript("eval('" + test::PyQuoted(expression) + "', G)");
    }
    // Each case's expression evaluated in the module.
    static void Check(std::vector<test::ScriptCase> cases) {
        for (test::ScriptCase& c : cases)
            c.fExpression = "eval('" + test::PyQuoted(c.fExpression) + "', G)";
        test::CheckScript(cases);
    }
    // Statements run in the module: "" when they ran, else the error.
    static std::string Run(const std::string& statements) {
        const std::string result =
            test::EvalScript("exec('" + test::PyQuoted(statements) + "', G)");
        return result == "None" ? "" : result;
    }

    vfGameGUIMgr* fGUI = nullptr;
    vfGUIDialogMod* fDlg = nullptr;
    test::RecordingReceiver* fAsker = nullptr;
    std::vector<crRef<voConfirmationMsg>> fAsked;
    std::vector<voKey> fOwnKeys;
    std::string fModule;
};

} // namespace test
