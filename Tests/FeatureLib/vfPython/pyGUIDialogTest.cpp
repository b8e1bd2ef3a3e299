// Python in a packed script (xMedia, attached by a script modifier on an
// engine-written page) calling vtGUIDialog, the control classes and the GUI
// functions of the engine module on a dialog written by the page writer
// with one control of every kind, read back by the real resource manager
// with the real GUI manager; the test reads the engine state back.
#include "vfPython/pyGUIDialog.h"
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

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Result = voConfirmationMsg::Result;

// Counts what a control tells its handler.
class CountingProc : public vfGUICtrlProcObject {
public:
    void DoSomething(vfGUIControlMod*) override { ++fCalls; }
    int fCalls = 0;
};

// Where a control sits: its name, class, tag and kind number.
struct Slot {
    const char* fName;
    uint16_t fClass;
    uint32_t fTag;
};

class GUIScriptTest : public test::ScriptPageFixture {
protected:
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

TEST_F(GUIScriptTest, KindsAndWrappingFollowTheControlsClass) {
    Check({
        {"d.getName(), d.getTagID(), d.getNumControls(), d.isEnabled()",
         "('Panel', 77, 16, False)"},
        {"[VtWhatGUIControlType(d.getControlFromIndex(i)) for i in range(d.getNumControls())]",
         "[2, 10, 10, 10, 11, 6, 5, 12, 8, 7, 16, 15, 0, 0, 4, 13]"},
        {"VtWhatGUIControlType(d.getKey()), VtWhatGUIControlType(key_Menu), "
         "VtWhatGUIControlType(key_SpareBtn)",
         "(1, 14, 0)"},
        // A pop-up menu is a dialog to vtGUIDialog.
        {"vtGUIDialog(key_Menu).getName(), vtGUIDialog(key_Menu).isEnabled()", "('Menu', False)"},
        {"[type(d.getControlModFromIndex(i)).__name__ for i in range(12)]",
         "['vtGUIControlButton', 'vtGUIControlCheckBox', 'vtGUIControlCheckBox', "
         "'vtGUIControlCheckBox', 'vtGUIControlRadioGroup', 'vtGUIControlEditBox', "
         "'vtGUIControlTextBox', 'vtGUIControlDynamicText', 'vtGUIControlKnob', "
         "'vtGUIControlUpDownPair', 'vtGUIControlProgress', 'vtGUIControlClickMap']"},
        {"isinstance(d.getControlModFromTag(42), vtGUIControlValue)", "True"},
        {"d.getControlModFromTag(1) == vtGUIControl(key_Btn)", "1"},
        {"d.getControlFromTag(31) == key_Text", "1"},
        // No typed wrapper for a draggable or drag bar: the look-up fails.
        {"d.getControlModFromIndex(12)", "KeyError: 'Index 12 not found in GUIDialog Panel'"},
        {"d.getControlModFromTag(52)", "KeyError: 'TagID 52 not found in GUIDialog Panel'"},
        {"d.getControlModFromIndex(d.getNumControls())",
         "KeyError: 'Index 16 not found in GUIDialog Panel'"},
        {"d.getControlFromTag(-1)", "KeyError: 'TagID 4294967295 not found in GUIDialog Panel'"},
        {"vtGUIDialog(key_Spare).getControlFromIndex(0)",
         "KeyError: 'Index 0 not found in GUIDialog '"},
        // Scripts wrap those two themselves.
        {"vtGUIControlDragBar(key_Handle).getTagID()", "52"},
        {"vtGUIControl(key_Loose).getOwnerDialog()",
         "NameError: No owner GUIDialog could be found for this control...?"},
        {"vtGUIControl(key_Btn).getOwnerDialog() == d", "1"},
        // Script subclasses keep the engine side of the class they extend.
        {"(lambda m: (m.getTagID(), m.getNotifyType(), m == vtGUIControl(key_Btn)))"
         "(type('Mine', (vtGUIControlButton,), {})(key_Btn))",
         "(1, 0, 1)"},
        {"type('MyDialog', (vtGUIDialog,), {})(key_Panel).getName()", "Panel"},
    });

    // The kind wrapping that the script modifier uses for a control it
    // hands to a script.
    const voKey button = Find("Btn", vfGUIButtonMod::Index());
    pyObjectRef wrapped(pyGUIDialog::ConvertControl(button));
    ASSERT_TRUE(wrapped);
    EXPECT_STREQ(Py_TYPE(wrapped.Get())->tp_name, "Vosmar.vtGUIControlButton");
    pyObjectRef dialog(pyGUIDialog::ConvertControl(fDlg->GetKey()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(pyGUIDialog::ConvertFrom(dialog.Get())->fGCkey, fDlg->GetKey());
    for (const voKey& none : {Find("Drag", vfGUIDraggableMod::Index()), voKey(),
                              Find("SpareBtn", vfGUIButtonMod::Index())}) {
        EXPECT_EQ(pyGUIDialog::ConvertControl(none), nullptr);
        EXPECT_FALSE(PyErr_Occurred());
    }
    // A GUI notice hands the script the typed control, and a key that
    // names none as a plain vtKey.
    pyObjectRef notified(voPythonFileMod::IConvertGUIControl(button));
    ASSERT_TRUE(notified);
    EXPECT_STREQ(Py_TYPE(notified.Get())->tp_name, "Vosmar.vtGUIControlButton");
    pyObjectRef plain(
        voPythonFileMod::IConvertGUIControl(Find("Drag", vfGUIDraggableMod::Index())));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(pyKey::Check(plain.Get()));
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(GUIScriptTest, ColoursKeepOnlyComponentsWithinRangeAndSchemesAreShared) {
    vfGUIColorScheme* scheme = fDlg->GetColorScheme();
    ASSERT_NE(scheme, nullptr);
    Check({
        {"d.setForeColor(-1, 0.5, -1, 2.0)", "None"},
        {"Bytes(d.getForeColor())", "(255, 128, 255, 255)"},
        {"d.setBackColor(0.2, 0.4, 0.6, 0.8)", "None"},
        {"Bytes(d.getBackColor())", "(51, 102, 153, 204)"},
        {"d.setFontSize(300)", "None"},
        {"d.getFontSize()", "44"},
        // A control without a scheme of its own reads and writes the dialog's.
        {"vtGUIControl(key_Btn).setBackColor(2.0, -1, 0.5, 1.0)", "None"},
        {"Bytes(d.getBackColor())", "(51, 102, 128, 255)"},
        {"vtGUIControlCheckBox(key_Box0).setSelectColor(0, 0, 0, 0)", "None"},
        {"Bytes(d.getSelectColor())", "(0, 0, 0, 0)"},
        {"vtGUIControl(key_Knob).setFontSize(260)", "None"},
        {"vtGUIControl(key_Knob).getFontSize(), d.getFontSize()", "(4, 4)"},
        {"vtGUIControl(key_Map).setFontFlags(5)", "None"},
        {"vtGUIControl(key_Edit).getFontFlags()", "5"},
        {"vtGUIControlTextBox(key_Text).setForeColor(vtColor(0, 1, 0, 1))", "None"},
        {"Bytes(vtGUIControl(key_Btn).getForeColor()), Bytes(d.getForeColor())",
         "((0, 255, 0, 255), (0, 255, 0, 255))"},
        {"vtGUIControlTextBox(key_Text).setFontSize(12)", "None"},
        {"d.getFontSize()", "12"},
        // A control in no dialog has no scheme to use.
        {"(lambda c: (c.getForeColor(), c.getBackSelectColor(), c.getFontSize(), "
         "c.getFontFlags(), c.setForeColor(0, 0, 0, 0), c.setFontSize(9), "
         "c.setFontFlags(1)))(vtGUIControl(key_Loose))",
         "(None, None, 0, 0, None, None, None)"},
        // Keys whose objects are not loaded give the defaults.
        {"(lambda s: (s.isEnabled(), s.getTagID(), s.getForeColor(), s.getName(), "
         "s.getNumControls(), s.getFontSize()))(vtGUIDialog(key_Spare))",
         "(False, 0, None, '', 0, 0)"},
        {"(lambda c: (c.isEnabled(), c.getTagID(), c.getForeColor(), Point(c.getObjectCenter()), "
         "c.isVisible(1, 2, 3)))(vtGUIControl(key_SpareBtn))",
         "(False, 0, None, (0.0, 0.0, 0.0), False)"},
        {"vtGUIControlClickMap(key_SpareBtn).getLastMousePoint()", "None"},
    });
    EXPECT_EQ(scheme->fFontSize, 12);
    EXPECT_EQ(scheme->fFontFlags, 5);
    EXPECT_EQ(scheme->fBackColor, crColorRGBA(0.2f, 0.4f, 0.5f, 1.f));
}

TEST_F(GUIScriptTest, EnablingSetsIntangibleAndRadioGroupsChooseOneBox) {
    auto* button = Ctrl<vfGUIButtonMod>("Btn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Run("kept['b'] = vtGUIControl(key_Btn)\nkept['b'].enable(0)\n"), "");
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_TRUE(button->HasFlag(vfGUIControlMod::kIntangible));
    EXPECT_EQ(Run("kept['b'].enable()\n"), "");
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(button->HasFlag(vfGUIControlMod::kIntangible));
    EXPECT_EQ(Run("kept['b'].disable()\n"), "");
    EXPECT_TRUE(button->HasFlag(vfGUIControlMod::kIntangible));
    EXPECT_EQ(In("kept['b'].enable(256)"), "TypeError: enable expects an optional boolean");
    EXPECT_FALSE(button->IsEnabled()) << "a refused call changes nothing";
    Check({
        {"kept['b'].enable(True), kept['b'].isEnabled(), kept['b'].isVisible(1, 'x')",
         "(None, True, True)"},
        {"(lambda b: (b.setNotifyType(7), b.getNotifyType(), b.isButtonDown()))"
         "(vtGUIControlButton(key_Btn))",
         "(None, 7, False)"},
        // A check box object on a button's key finds no check box but is a
        // control all the same.
        {"(lambda c: (c.isChecked(), c.getTagID()))(vtGUIControlCheckBox(key_Btn))", "(False, 1)"},
        {"(lambda h: (h.anchor(), h.isAnchored(), h.unanchor(), h.isAnchored()))"
         "(vtGUIControlDragBar(key_Handle))",
         "(None, True, None, False)"},
        {"(lambda g: (g.stopDragging(1), Point(g.getLastMousePoint())))"
         "(vtGUIControlDraggable(key_Drag))",
         "(None, (0.0, 0.0, 0.0))"},
        {"Point(vtGUIControlClickMap(key_Map).getLastMouseUpPoint())", "(0.0, 0.0, 0.0)"},
    });
    EXPECT_EQ(button->GetNotifyType(), 7);
    EXPECT_FALSE(Ctrl<vfGUIDragBarCtrl>("Handle")->IsAnchored());

    auto* group = Ctrl<vfGUIRadioGroupCtrl>("Radio");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNumControls(), 3u);
    auto* proc = new CountingProc;
    proc->IncRef(); // ours, beside the group's
    group->SetHandler(proc);
    vfGUICheckBoxCtrl* boxes[3] = {Ctrl<vfGUICheckBoxCtrl>("Box0"), Ctrl<vfGUICheckBoxCtrl>("Box1"),
                                   Ctrl<vfGUICheckBoxCtrl>("Box2")};
    group->SetValue(0);
    ASSERT_EQ(group->GetValue(), 0);
    boxes[0]->SetChecked(true);
    proc->fCalls = 0;
    const auto checked = [&] {
        std::string out;
        for (vfGUICheckBoxCtrl* box : boxes)
            out += box->IsChecked() ? "x" : "-";
        return out;
    };
    ASSERT_EQ(Run("kept['r'] = vtGUIControlRadioGroup(key_Radio)\n"), "");
    struct Step {
        const char* fValue;
        int32_t fValueAfter;
        const char* fChecked;
        int fCalls;
    };
    const Step steps[] = {
        {"2", 2, "--x", 1},  {"2", 2, "--x", 1}, // the current value: no handler call
        {"-1", 2, "--x", 1},                     // no selection is not allowed
        {"3", 2, "--x", 1},                      // no box there
        {"-7", 2, "--x", 1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(In(std::string("kept['r'].setValue(") + step.fValue + ")"), "None");
        EXPECT_EQ(group->GetValue(), step.fValueAfter) << step.fValue;
        EXPECT_EQ(checked(), step.fChecked) << step.fValue;
        EXPECT_EQ(proc->fCalls, step.fCalls) << step.fValue;
    }
    group->SetFlag(vfGUIRadioGroupCtrl::kAllowNoSelection);
    EXPECT_EQ(In("kept['r'].setValue(-1), kept['r'].getValue()"), "(None, -1)");
    EXPECT_EQ(checked(), "---");
    EXPECT_EQ(proc->fCalls, 2);
    Check({
        {"kept['r'].setValue('1')", "TypeError: setValue expects a long"},
        {"vtGUIControlRadioGroup(key_Btn).getValue()", "-1"},
    });
    group->SetHandler(nullptr);
    proc->DecRef();
}

TEST_F(GUIScriptTest, EditAndTextBoxesAndDynamicDisplays) {
    auto* edit = Ctrl<vfGUIEditBoxMod>("Edit");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(Run("kept['e'] = vtGUIControlEditBox(key_Edit)\n"), "");
    Check({
        {"kept['e'].setString('x' * 200), len(kept['e'].getString())", "(None, 128)"},
        {"kept['e'].setStringSize(10), kept['e'].getString()", "(None, '')"},
        {"kept['e'].setString('abcdefghijklmnop'), kept['e'].getString()", "(None, 'abcdefghij')"},
        // A buffer that cannot be had: the box keeps the one it has.
        {"kept['e'].setStringSize(-1)", "MemoryError: "},
        {"kept['e'].getString()", "abcdefghij"},
        {"kept['e'].setString('hello'), kept['e'].end()", "(None, None)"},
    });
    EXPECT_EQ(edit->GetBufferSize(), 10u);
    EXPECT_EQ(edit->GetCursorPos(), 5u);
    EXPECT_EQ(In("kept['e'].home()"), "None");
    EXPECT_EQ(edit->GetCursorPos(), 0u);
    EXPECT_TRUE(edit->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_ESCAPE, 0));
    Check({
        {"kept['e'].wasEscaped(), kept['e'].wasEscaped()", "(True, False)"},
        {"kept['e'].clearString(), kept['e'].getString()", "(None, '')"},
        {"kept['e'].setColor(vtColor(), vtColor()), kept['e'].setSelectionColor(vtColor(), "
         "vtColor()), kept['e'].setChatMode(1)",
         "(None, None, None)"},
        {"kept['e'].setColor(vtColor(), 1)", "TypeError: setColor expects two vtColor objects"},
        {"kept['e'].setChatMode(300)", "TypeError: setChatMode expects a boolean"},
        {"kept['e'].setSpecialCaptureKeyMode(1), kept['e'].setLastKeyCapture(65, 257)",
         "(None, None)"},
        {"kept['e'].getLastKeyCaptured(), kept['e'].getLastModifiersCaptured()", "(65, 1)"},
        {"vtGUIControlEditBox(key_SpareBtn).getString(), "
         "vtGUIControlEditBox(key_SpareBtn).wasEscaped()",
         "('', False)"},
    });
    EXPECT_TRUE(edit->IsSpecialCaptureKeyMode());

    auto* text = Ctrl<vfGUITextBoxMod>("Text");
    ASSERT_NE(text, nullptr);
    Check({
        {"(lambda t: (t.setString('Hi'), t.getString(), t.setStringJustify(2), "
         "t.getStringJustify()))(vtGUIControlTextBox(key_Text))",
         "(None, 'Hi', None, 2)"},
        {"(lambda t: (t.setStringJustify(3), t.getStringJustify()))"
         "(vtGUIControlTextBox(key_Text))",
         "(None, 0)"},
        {"vtGUIControlTextBox(key_Text).setFontSize(300)",
         "TypeError: setFontSize expects an unsigned 8-bit int"},
        {"vtGUIControlTextBox(key_Text).setBackColor(vtColor(0, 0, 1, 1)), "
         "Bytes(vtGUIControlTextBox(key_Text).getForeColor()), Bytes(d.getBackColor())",
         "(None, (255, 255, 255, 255), (0, 0, 255, 255))"},
        {"vtGUIControlTextBox(key_Btn).getForeColor(), vtGUIControlTextBox(key_Btn).getString()",
         "(None, '')"},
    });
    EXPECT_EQ(text->GetText(), ST::string("Hi"));
    EXPECT_FALSE(text->HasFlag(vfGUITextBoxMod::kRightJustify));

    auto* display = Ctrl<vfGUIDynDisplayCtrl>("Display");
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->GetNumMaps(), 1u);
    ASSERT_NE(display->GetMap(0), nullptr);
    Check({
        {"vtGUIControlDynamicText(key_Display).getNumMaps()", "1"},
        {"type(vtGUIControlDynamicText(key_Display).getMap(0)).__name__", "vtDynamicMap"},
        {"vtGUIControlDynamicText(key_Display).getMap(1)",
         "KeyError: 'DynamicDisplay map number 1 could be found on this control...?'"},
        {"vtGUIControlDynamicText(key_Display).getMap(-1)",
         "KeyError: 'DynamicDisplay map number -1 could be found on this control...?'"},
        {"vtGUIControlDynamicText(key_Display).getMap('0')",
         "KeyError: 'getMap expects an unsigned long'"},
        {"vtGUIControlDynamicText(key_SpareBtn).getMap(0)",
         "KeyError: 'DynamicDisplay map number 0 could be found on this control...?'"},
    });
}

TEST_F(GUIScriptTest, ValueControlsClampAndProgressBarsAnimateWithinRange) {
    Check({
        {"(lambda k: (k.setRange(0, 10), k.setValue(12), k.getValue(), k.setValue(-3), "
         "k.getValue()))(vtGUIControlKnob(key_Knob))",
         "(None, None, 10.0, None, 0.0)"},
        {"(lambda k: (k.setValue(8), k.setRange(0, 5), k.getValue(), k.getMax()))"
         "(vtGUIControlValue(key_Knob))",
         "(None, None, 5.0, 5.0)"},
        {"(lambda k: (k.setStep(0.5), k.getStep(), k.getValue()))(vtGUIControlKnob(key_Knob))",
         "(None, 0.5, 5.0)"},
        {"(lambda p: (p.setRange(0, 200), p.animateToPercent(0.25), p.getValue(), "
         "p.animateToPercent(1.5), p.getValue()))(vtGUIControlProgress(key_Bar))",
         "(None, None, 50.0, None, 50.0)"},
        // Any value class works on any value control; only a progress bar
        // animates.
        {"(lambda k: (k.setRange(1, 3), k.setValue(2.5), k.getValue()))"
         "(vtGUIControlKnob(key_Pair))",
         "(None, None, 2.5)"},
        {"(lambda p: (p.animateToPercent(0.5), p.getValue()))(vtGUIControlProgress(key_Knob))",
         "(None, 5.0)"},
        {"vtGUIControlValue(key_SpareBtn).getValue(), vtGUIControlValue(key_Btn).getMin()",
         "(0.0, 0.0)"},
        {"vtGUIControlKnob(key_Knob).setRange(1)", "TypeError: setRange expects two floats"},
    });
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Pair")->GetCurrValue(), 2.5f);
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Bar")->GetCurrValue(), 50.f);
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Knob")->GetStep(), 0.5f);
}

TEST_F(GUIScriptTest, DialogsByNameShowHideAndNotify) {
    ASSERT_TRUE(fGUI->IsDialogLoaded("Panel"));
    Check({
        {"VtIsDialogLoaded('pANEL'), VtIsDialogLoaded('Nope')", "(True, False)"},
        {"VtGetDialogFromString('PANEL') == d", "1"},
        {"VtGetDialogFromString('Nope')", "KeyError: 'GUIDialog Nope not found'"},
        {"VtGetDialogFromTagID(77).getName()", "Panel"},
        {"VtGetDialogFromTagID(5)", "KeyError: 'GUIDialog TagID 5 not found'"},
        {"VtIsGUIModal()", "False"},
        {"VtShowDialog('panel'), d.isEnabled(), VtIsGUIModal()", "(None, True, True)"},
        {"d.showNoReset(), d.isEnabled()", "(None, True)"},
    });
    EXPECT_TRUE(fDlg->IsVisible());
    EXPECT_EQ(fGUI->GetActiveDialogs(), std::vector<vfGUIDialogMod*>{fDlg});
    Check({
        {"VtHideDialog('Panel'), d.isEnabled(), VtIsGUIModal()", "(None, False, False)"},
        {"d.hide(), d.isEnabled()", "(None, False)"},
        {"d.show(), d.isEnabled()", "(None, True)"},
        {"d.hide(), d.isEnabled()", "(None, False)"},
        {"d == None, d != None, d == vtGUIDialog(key_Panel), d != vtGUIDialog(key_Spare)",
         "(0, 1, 1, 1)"},
        {"d < d", "NotImplementedError: invalid comparison for a vtGUIDialog object"},
        {"vtGUIControl(key_Btn) <= vtGUIControl(key_Btn)",
         "NotImplementedError: invalid comparison for a vtGUIControl object"},
        {"vtGUIControlButton(key_Btn) == vtGUIControl(key_Btn), "
         "vtGUIControl(key_Btn) != vtGUIControl(key_Box0), vtGUIControl(key_Btn) == None",
         "(1, 1, 0)"},
        {"hash(d)", "TypeError: unhashable type: 'Vosmar.vtGUIDialog'"},
        {"hash(vtGUIControlKnob(key_Knob))",
         "TypeError: unhashable type: 'Vosmar.vtGUIControlKnob'"},
    });
    EXPECT_TRUE(fGUI->GetActiveDialogs().empty());

    // Focus between the dialog's controls.
    Check({
        {"d.setFocus(key_Edit), vtGUIControl(key_Edit).isFocused()", "(None, True)"},
        {"d.noFocus(), vtGUIControl(key_Edit).isFocused()", "(None, False)"},
    });

    // A receiver for the dialog's events.
    EXPECT_EQ(In("VtLoadDialog('Panel', Self())"), "None");
    auto* proc = dynamic_cast<vfGUIDialogNotifyProc*>(fDlg->GetHandler());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->GetReceiver(), LoadedScriptMod("cPyGUI")->GetKey());
    EXPECT_EQ(In("VtLoadDialog('Panel')"), "None");
    EXPECT_EQ(fDlg->GetHandler(), proc) << "a loaded dialog is left as it is";

    for (const auto& [call, opacity] :
         {std::pair("VtGUICursorOff()", 0.f), std::pair("VtGUICursorDimmed()", 0.4f),
          std::pair("VtGUICursorOn()", 1.f)}) {
        EXPECT_EQ(In(call), "None");
        EXPECT_FLOAT_EQ(fGUI->GetCursorOpacity(), opacity) << call;
    }
}

TEST_F(GUIScriptTest, LoadingAndUnloadingAskTheClientForPages) {
    auto* client = new test::RecordingReceiver;
    fOwnKeys.push_back(client->RegisterAs(kClient_KEY));
    std::vector<std::string> asked;
    client->fOnReceive = [&](voMessage* msg) {
        if (auto* c = voClientMsg::ConvertNoRef(msg))
            asked.push_back(
                std::to_string(c->GetClientMsgFlag()) + " " +
                std::to_string(c->GetNumRoomLocs() ? c->GetRoomLoc(0).GetSequenceNumber() : 0));
    };
    const std::string page = std::to_string(kScriptLoc.GetSequenceNumber());
    Check({
        {"VtUnloadDialog('Nope'), VtLoadDialog('Nothing')", "(None, None)"},
        // A dialog not loaded yet: its page is loaded and held, from the age
        // named.
        {"VtLoadDialog('Scripts', Self(), 'ScriptAge')", "None"},
        {"VtUnloadDialog('pANEL')", "None"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(asked,
              (std::vector<std::string>{std::to_string(voClientMsg::kLoadRoomHold) + " " + page,
                                        std::to_string(voClientMsg::kUnloadRoom) + " " + page}));
    client->fOnReceive = nullptr;
}

TEST_F(GUIScriptTest, ConfirmationsCarryTheirAnswerToACallableOrAKey) {
    const auto type = [&](size_t i) { return int(fAsked[i]->GetType()); };
    Check({
        {"VtYesNoDialog(None, 'Sure?')", "None"},
        {"VtYesNoDialog(None, 'Quit?', dialogType=1)", "None"},
        {"VtYesNoDialog(None, 'Gone?', 2)", "None"},
    });
    ASSERT_EQ(fAsked.size(), 3u);
    EXPECT_EQ(fAsked[0]->GetText(), ST::string("Sure?"));
    EXPECT_EQ(type(0), 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fAsked[0]->GetCallback()));
    EXPECT_EQ(type(1), 1);
    EXPECT_EQ(type(2), 2);
    EXPECT_TRUE(fAsked[0]->HasBCastFlag(voMessage::kBCastByType));
    fAsked.clear();

    const char* yesNoError = "TypeError: VtYesNoDialog expects a vtKey or callable, a string or "
                             "localization path, and an optional int.";
    const char* localizedError =
        "TypeError: VtLocalizedYesNoDialog expects a vtKey or callable, a string, optional "
        "localization arguments, and an optional int.";
    Check({
        {"VtYesNoDialog(5, 'Sure?')", yesNoError},
        {"VtYesNoDialog(None, 5)", yesNoError},
        {"VtYesNoDialog(cb=None, message='Sure?')", yesNoError},
        {"VtLocalizedYesNoDialog(None)", localizedError},
        {"VtLocalizedYesNoDialog(3, 'Tak.Delete')", localizedError},
        {"VtLocalizedYesNoDialog(None, 3)", localizedError},
        {"VtLocalizedYesNoDialog(None, 'Tak.Delete', dialogType='2')", localizedError},
        {"VtLocalizedYesNoDialog(None, 'Tak.Delete', **{'dialogType': None})", localizedError},
        // A str() that raises leaves the call with its own error.
        {"VtLocalizedYesNoDialog(None, 'Tak.Delete', type('Bad', (), {'__str__': "
         "lambda s: 1 / 0})())",
         "ZeroDivisionError: division by zero"},
    });
    EXPECT_TRUE(fAsked.empty()) << "a refused call asks nothing";

    Check({
        {"VtLocalizedYesNoDialog(None, 'Tak.Delete', 5, None, 'x', unknown=1)", "None"},
        {"VtLocalizedYesNoDialog(Self(), 'Tak.Delete', dialogType=2.0)", "None"},
    });
    ASSERT_EQ(fAsked.size(), 2u);
    auto* localized = voLocalizedConfirmationMsg::ConvertNoRef(fAsked[0].Get());
    ASSERT_NE(localized, nullptr);
    EXPECT_EQ(localized->GetText(), ST::string("Tak.Delete"));
    EXPECT_EQ(localized->GetArgs(), (std::vector<ST::string>{"5", "None", "x"}));
    EXPECT_EQ(type(0), 3);
    EXPECT_EQ(type(1), 2);
    const voKey* toKey = std::get_if<voKey>(&fAsked[1]->GetCallback());
    ASSERT_NE(toKey, nullptr);
    EXPECT_EQ(*toKey, LoadedScriptMod("cPyGUI")->GetKey())
        << "the confirmation manager sends this key the answer as a notify";
    fAsked.clear();

    // The answer reaches a callable when the confirmation manager calls back.
    ASSERT_EQ(Run("kept['answers'] = []\n"
                  "def Boom(answer):\n"
                  "    raise ValueError('no answer')\n"
                  "kept['boom'] = Boom\n"),
              "");
    Check({
        {"VtYesNoDialog(lambda answer: kept['answers'].append(answer), 'Sure?')", "None"},
        {"VtLocalizedYesNoDialog(kept['answers'].append, 'Tak.Delete')", "None"},
        {"VtYesNoDialog(kept['boom'], 'Boom?')", "None"},
    });
    ASSERT_EQ(fAsked.size(), 3u);
    const auto answer = [&](size_t i, Result result) {
        const auto* fn = std::get_if<std::function<void(Result)>>(&fAsked[i]->GetCallback());
        ASSERT_NE(fn, nullptr);
        (*fn)(result);
    };
    answer(0, Result::Yes);
    answer(1, Result::No);
    EXPECT_EQ(In("kept['answers']"), "[1, 0]");
    const size_t tracebacks = test::ReportedTracebacks().size();
    answer(2, Result::Yes);
    EXPECT_FALSE(PyErr_Occurred()) << "the callback's error never reaches the asking script";
    EXPECT_EQ(test::ReportedTracebacks().size(), tracebacks + 1);
    const std::string log = test::ReadLog("Python.0.log");
    const std::string line = "Error executing '<function Boom at ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("callback for 'VtYesNoDialog'", at), std::string::npos);
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once";
    fAsked.clear(); // the callbacks go with their messages
}

// The confirmation manager over its dialog "TakYesNo" (buttons 10 and 11,
// the question in text box 12), written by the page writer and loaded
// before the questions come.
TEST_F(GUIScriptTest, TheConfirmationManagerAnswersTheCallableAndTheKey) {
    constexpr voLocation kYesNoLoc = voLocation(0x1A3);
    ASSERT_TRUE(fMgr->CreatePage(kYesNoLoc, "GUI", "TakYesNo"));
    std::vector<voKey> keys;
    std::vector<voKey> controls;
    for (uint32_t tag : {10u, 11u, 12u}) {
        auto* so = new voSceneObject;
        keys.push_back(fMgr->NewKey(ST::format("YesNoObj{}", tag), so, kYesNoLoc));
        vfGUIControlMod* ctrl =
            tag == 12 ? static_cast<vfGUIControlMod*>(new vfGUITextBoxMod) : new vfGUIButtonMod;
        ctrl->SetTagID(tag);
        ctrl->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
        controls.push_back(fMgr->NewKey(ST::format("YesNo{}", tag), ctrl, kYesNoLoc));
        keys.push_back(controls.back());
        so->AddModifier(ctrl);
    }
    auto* yesNo = new vfGUIDialogMod;
    yesNo->SetName("TakYesNo");
    yesNo->SetControlKeys(controls);
    keys.push_back(fMgr->NewKey("TakYesNo", yesNo, kYesNoLoc));
    const std::string path = WritePageFile(keys, kYesNoLoc, "GUI", "TakYesNo");
    for (const voKey& key : keys)
        fMgr->Unload(key);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    auto* dlg = vfGUIDialogMod::ConvertNoRef(Load("TakYesNo", vfGUIDialogMod::Index(), kYesNoLoc));
    ASSERT_NE(dlg, nullptr);
    for (uint32_t tag : {10u, 11u})
        fKeys.push_back(
            Find(ST::format("YesNo{}", tag).c_str(), vfGUIButtonMod::Index(), kYesNoLoc));
    fKeys.push_back(Find("YesNo12", vfGUITextBoxMod::Index(), kYesNoLoc));
    ASSERT_NE(dlg->GetControlFromTag(10), nullptr);

    ASSERT_NE(LoadObject("Recorder"), nullptr);
    voPythonFileMod* recorder = LoadedScriptMod("cPyRec");
    ASSERT_NE(recorder, nullptr);
    GiveKey("Recorder", recorder->GetKey());
    ASSERT_EQ(Run("import xRecord\nxRecord.events.clear()\nkept['answers'] = []\n"), "");

    vfConfirmationMgr::Init();
    ASSERT_NE(vfConfirmationMgr::Instance(), nullptr);
    Check({
        {"VtYesNoDialog(key_Recorder, 'Keep it?')", "None"},
        {"VtYesNoDialog(kept['answers'].append, 'Drop it?')", "None"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(dlg->IsVisible());
    EXPECT_EQ(vfGUITextBoxMod::ConvertNoRef(dlg->GetControlFromTag(12))->GetText(),
              ST::string("Keep it?"));
    const auto click = [&](uint32_t tag) {
        dlg->GetControlFromTag(tag)->DoSomething();
        crgResMgr::Dispatch()->MsgQueueProcess();
    };
    click(10); // yes
    const std::string events = In("repr(xRecord.events)");
    EXPECT_NE(events.find("('OnNotify', 1.0,"), std::string::npos) << events;
    EXPECT_NE(events.find("'YesNo'"), std::string::npos) << events;
    // The pause between two questions ends; the next one shows.
    auto* resume = new voTimerCallbackMsg(vfConfirmationMgr::Instance()->GetKey(),
                                          int32_t(vfConfirmationMgr::State::Ready));
    resume->Send();
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(vfGUITextBoxMod::ConvertNoRef(dlg->GetControlFromTag(12))->GetText(),
              ST::string("Drop it?"));
    click(11); // no
    EXPECT_EQ(In("kept['answers']"), "[0]");

    vfConfirmationMgr::Shutdown();
    if (dlg->IsVisible())
        dlg->Hide();
    crgResMgr::Dispatch()->MsgQueueProcess();
}

TEST_F(GUIScriptTest, DocstringsAndClassDocumentation) {
    const std::vector<test::ScriptCase> docs = {
        {"vtGUIDialog", "Params: dialogKey\nVosmar GUI dialog class"},
        {"vtGUIDialog.getKey", "Returns this dialog's vtKey"},
        {"vtGUIDialog.getTagID", "Returns this dialog's tag ID"},
        {"vtGUIDialog.enable", "Params: enableFlag=1\nEnable this dialog"},
        {"vtGUIDialog.disable", "Disables this dialog"},
        {"vtGUIDialog.isEnabled", "Is this dialog currently enabled?"},
        {"vtGUIDialog.getName", "Returns the dialog's name"},
        {"vtGUIDialog.getVersion", "UNKNOWN"},
        {"vtGUIDialog.getNumControls", "Returns the number of controls in this dialog"},
        {"vtGUIDialog.getControlFromIndex",
         "Params: index\nReturns the vtKey of the control with the specified index (not tag ID!)"},
        {"vtGUIDialog.getControlModFromIndex",
         "Type: (index: int) -> vtGUIControl\nReturns the vtGUIControl with the specified index "
         "(not tag ID!)"},
        {"vtGUIDialog.setFocus", "Params: ctrlKey\nSets the control that has input focus"},
        {"vtGUIDialog.noFocus", "Makes sure no control has input focus"},
        {"vtGUIDialog.show", "Shows the dialog"},
        {"vtGUIDialog.showNoReset", "Show dialog without resetting clickables"},
        {"vtGUIDialog.hide", "Hides the dialog"},
        {"vtGUIDialog.getControlFromTag",
         "Params: tagID\nReturns the vtKey of the control with the specified tag ID"},
        {"vtGUIDialog.getControlModFromTag",
         "Type: (tagID: int) -> vtGUIControl\nReturns the vtGUIControl with the specified tag ID"},
        {"vtGUIDialog.getForeColor", "Returns the fore color as a vtColor object"},
        {"vtGUIDialog.getSelectColor", "Returns the select color as a vtColor object"},
        {"vtGUIDialog.getBackColor", "Returns the back color as a vtColor object"},
        {"vtGUIDialog.getBackSelectColor", "Returns the select back color as a vtColor object"},
        {"vtGUIDialog.getFontSize", "Returns the font size"},
        {"vtGUIDialog.setForeColor",
         "Params: red,green,blue,alpha\nSets the fore color, -1 means don't change"},
        {"vtGUIDialog.setSelectColor",
         "Params: red,green,blue,alpha\nSets the select color, -1 means don't change"},
        {"vtGUIDialog.setBackColor",
         "Params: red,green,blue,alpha\nSets the back color, -1 means don't change"},
        {"vtGUIDialog.setBackSelectColor",
         "Params: red,green,blue,alpha\nSets the select back color, -1 means don't change"},
        {"vtGUIDialog.setFontSize", "Params: fontSize\nSets the font size"},
        {"vtGUIDialog.updateAllBounds",
         "Tells the dialog to recompute all the bounds for its controls"},
        {"vtGUIDialog.refreshAllControls", "Tells the dialog to redraw all its controls"},
        {"VtWhatGUIControlType", "Params: guiKey\nReturns the control type of the key passed in"},
        {"VtGUICursorOff", "Turns the GUI cursor off"},
        {"VtGUICursorOn", "Turns the GUI cursor on"},
        {"VtGUICursorDimmed", "Dimms the GUI cursor"},

        {"vtGUIControl", "Params: controlKey\nBase class for all GUI controls"},
        {"vtGUIControl.getKey", "Returns the vtKey for this GUI control"},
        {"vtGUIControl.getTagID", "Returns the Tag ID for this GUI control"},
        {"vtGUIControl.enable", "Params: flag=1\nEnables this GUI control"},
        {"vtGUIControl.disable", "Disables this GUI control"},
        {"vtGUIControl.isEnabled", "Returns whether this GUI control is enabled"},
        {"vtGUIControl.setFocus", "Params: state\nSets the state of the focus of this GUI control"},
        {"vtGUIControl.focus", "Gets focus for this GUI control"},
        {"vtGUIControl.unFocus", "Releases focus for this GUI control"},
        {"vtGUIControl.isFocused", "Returns whether this GUI control has focus"},
        {"vtGUIControl.setVisible",
         "Params: state\nSets the state of visibility of this GUI control"},
        {"vtGUIControl.show", "Shows this GUI control"},
        {"vtGUIControl.hide", "Hides this GUI control"},
        {"vtGUIControl.isVisible", "Returns whether this GUI control is visible"},
        {"vtGUIControl.isInteresting",
         "Returns whether this GUI control is interesting at the moment"},
        {"vtGUIControl.setNotifyOnInteresting",
         "Params: state\nSets whether this control should send interesting events or not"},
        {"vtGUIControl.refresh", "UNKNOWN"},
        {"vtGUIControl.setObjectCenter",
         "Params: point\nSets the GUI controls object center to 'point'"},
        {"vtGUIControl.getObjectCenter",
         "Returns vtPoint3 of the center of the GUI control object"},
        {"vtGUIControl.getOwnerDialog",
         "Returns a vtGUIDialog of the dialog that owns this GUI control"},
        {"vtGUIControl.getForeColor", "Returns the foreground color"},
        {"vtGUIControl.getSelectColor", "Returns the selection color"},
        {"vtGUIControl.getBackColor", "Returns the background color"},
        {"vtGUIControl.getBackSelectColor", "Returns the background selection color"},
        {"vtGUIControl.getFontSize", "Returns the font size"},
        {"vtGUIControl.getFontFlags", "Returns the current fontflags"},
        {"vtGUIControl.setForeColor", "Params: r,g,b,a\nSets the foreground color"},
        {"vtGUIControl.setSelectColor", "Params: r,g,b,a\nSets the selection color"},
        {"vtGUIControl.setBackColor", "Params: r,g,b,a\nSets the background color"},
        {"vtGUIControl.setBackSelectColor", "Params: r,g,b,a\nSets the selection background color"},
        {"vtGUIControl.setFontSize", "Params: fontSize\nSets the font size"},
        {"vtGUIControl.setFontFlags", "Params: fontflags\nSets current fontflags"},

        {"vtGUIControlButton", "Params: ctrlKey\nVosmar GUI Control Button class"},
        {"vtGUIControlCheckBox", "Params: ctrlKey\nVosmar GUI Control Checkbox class"},
        {"vtGUIControlClickMap", "Params: ctrlKey\nVosmar GUI control Click Map"},
        {"vtGUIControlDragBar", "Params: ctrlKey\nVosmar GUI Control DragBar class"},
        {"vtGUIControlDraggable", "Params: ctrlKey\nVosmar GUI control for something draggable"},
        {"vtGUIControlRadioGroup", "Params: ctrlKey\nVosmar GUI Control Radio Group class"},
        {"vtGUIControlButton.setNotifyType",
         "Params: kind\nSets this button's notify type. See VtButtonNotifyTypes"},
        {"vtGUIControlButton.getNotifyType",
         "Returns this button's notify type. See VtButtonNotifyTypes"},
        {"vtGUIControlButton.isButtonDown",
         "Is the button down? Returns 1 for true otherwise returns 0"},
        {"vtGUIControlCheckBox.setChecked",
         "Params: checkedState\nSets this checkbox to the 'checkedState'"},
        {"vtGUIControlCheckBox.isChecked",
         "Is this checkbox checked? Returns 1 for true otherwise returns 0"},
        {"vtGUIControlClickMap.getLastMousePoint", "Returns the last point the mouse was at"},
        {"vtGUIControlClickMap.getLastMouseUpPoint",
         "Returns the last point the mouse was released at"},
        {"vtGUIControlClickMap.getLastMouseDragPoint",
         "Returns the last point the mouse was dragged to"},
        {"vtGUIControlDragBar.anchor",
         "Don't allow this dragbar object to be moved by the user.\nDrop anchor!"},
        {"vtGUIControlDragBar.unanchor",
         "Allow the user to drag this control around the screen.\nRaise anchor."},
        {"vtGUIControlDragBar.isAnchored",
         "Is this dragbar control anchored? Returns 1 if true otherwise returns 0"},
        {"vtGUIControlDraggable.stopDragging", "Params: cancelFlag\nUNKNOWN"},
        {"vtGUIControlDraggable.getLastMousePoint", "Returns the last point we were dragged to"},
        {"vtGUIControlRadioGroup.getValue", "Returns the current selection of the radio group."},
        {"vtGUIControlRadioGroup.setValue", "Params: value\nSets the current selection to 'value'"},

        {"vtGUIControlEditBox", "Params: ctrlKey\nVosmar GUI Control Editbox class"},
        {"vtGUIControlTextBox", "Params: ctrlKey\nVosmar GUI Control Textbox class"},
        {"vtGUIControlDynamicText", "Params: ctrlKey\nVosmar GUI Control DynamicText class"},
        {"vtGUIControlEditBox.setStringSize",
         "Params: size\nSets the maximum size of the string that can be inputted by the user."},
        {"vtGUIControlEditBox.getString", "Returns the sting that the user typed in."},
        {"vtGUIControlEditBox.clearString", "Clears the editbox."},
        {"vtGUIControlEditBox.setString", "Params: text\nPre-sets the editbox to a string."},
        {"vtGUIControlEditBox.home",
         "Sets the cursor in the editbox to before the first character."},
        {"vtGUIControlEditBox.end",
         "Sets the cursor in the editbox to the after the last character."},
        {"vtGUIControlEditBox.setColor",
         "Params: foreColor,backColor\nSets the fore and back color of the editbox."},
        {"vtGUIControlEditBox.setSelectionColor",
         "Params: foreColor,backColor\nSets the selection color of the editbox."},
        {"vtGUIControlEditBox.wasEscaped",
         "If the editbox was escaped then return 1 else return 0"},
        {"vtGUIControlEditBox.setSpecialCaptureKeyMode",
         "Params: state\nSet the Capture mode on this control"},
        {"vtGUIControlEditBox.getLastKeyCaptured", "Gets the last capture key"},
        {"vtGUIControlEditBox.getLastModifiersCaptured", "Gets the last modifiers flags captured"},
        {"vtGUIControlEditBox.setLastKeyCapture", "Params: key, modifiers\nSet last key captured"},
        {"vtGUIControlEditBox.setChatMode", "Params: state\nSet the Chat mode on this control"},
        {"vtGUIControlTextBox.setString", "Params: text\nSets the textbox string to 'text'"},
        {"vtGUIControlTextBox.getString",
         "Returns the string that the TextBox is set to (in case you forgot)"},
        {"vtGUIControlTextBox.setFontSize", "Params: size\nDon't use"},
        {"vtGUIControlTextBox.setForeColor",
         "Params: color\nSets the text forecolor to 'color', which is a vtColor object."},
        {"vtGUIControlTextBox.setBackColor",
         "Params: color\nSets the text backcolor to 'color', which is a vtColor object."},
        {"vtGUIControlTextBox.setStringJustify", "Params: justify\nSets current justify"},
        {"vtGUIControlTextBox.getStringJustify", "Returns current justify"},
        {"vtGUIControlTextBox.getForeColor", "Returns the current forecolor"},
        {"vtGUIControlDynamicText.getNumMaps", "Returns the number of vtDynamicText maps attached"},
        {"vtGUIControlDynamicText.getMap",
         "Params: index\nReturns a specific vtDynamicText attached to this contol\nIf there is no "
         "map at 'index' then a KeyError exception will be raised"},

        {"vtGUIControlValue", "Params: ctrlKey\nVosmar GUI Control Value class  - knobs, spinners"},
        {"vtGUIControlKnob", "Params: ctrlKey\nVosmar GUI control for knob"},
        {"vtGUIControlUpDownPair", "Params: ctrlKey\nVosmar GUI control for up/down pair"},
        {"vtGUIControlProgress", "Params: ctrlKey\nVosmar GUI control for progress bar"},
        {"vtGUIControlValue.getValue", "Returns the current value of the control."},
        {"vtGUIControlValue.setValue", "Params: value\nSets the current value of the control."},
        {"vtGUIControlValue.getMin", "Returns the minimum of the control."},
        {"vtGUIControlValue.getMax", "Returns the maximum of the control."},
        {"vtGUIControlValue.getStep", "Returns the step increment of the control."},
        {"vtGUIControlValue.setRange",
         "Params: minimum,maximum\nSets the minimum and maximum range of the control."},
        {"vtGUIControlValue.setStep", "Params: step\nSets the step increment of the control."},
        {"vtGUIControlProgress.animateToPercent",
         "Params: percent\nSets the value of the control and animates to that point."},

        {"VtYesNoDialog",
         "Type: (cb: Union[None, vtKey, Callable], message: str, /, dialogType: int = "
         "VtConfirmationType.YesNo) -> None\nThis will display a confirmation dialog to the user "
         "with the text `message`. This dialog _has_ to be answered by the user, and their answer "
         "will be returned in a Notify message or callback given by `cb`."},
        {"VtLocalizedYesNoDialog",
         "Type: (cb: Union[None, Callable, vtKey], path: str, *args, dialogType: int = "
         "VtConfirmationType.YesNo) -> None\nThis will display a confirmation dialog to the user "
         "with the localized text `path` with any optional localization `args` applied. This "
         "dialog _has_ to be answered by the user, and their answer will be returned in a Notify "
         "message or callback given by `cb`."},
        {"VtLoadDialog",
         "Params: dialogName,selfKey=None,ageName=\"\"\nLoads a GUI dialog by name and "
         "optionally set the Notify proc key\nIf the dialog is already loaded then it won't load "
         "it again"},
        {"VtUnloadDialog",
         "Params: dialogName\nThis will unload the GUI dialog by name. If not loaded then nothing "
         "will happen"},
        {"VtIsDialogLoaded", "Params: dialogName\nTest to see if a GUI dialog is loaded, by name"},
        {"VtShowDialog", "Params: dialogName\nShow a GUI dialog by name (does not load dialog)"},
        {"VtHideDialog", "Params: dialogName\nHide a GUI dialog by name (does not unload dialog)"},
        {"VtGetDialogFromTagID", "Params: tagID\nReturns the dialog associated with the tagID"},
        {"VtGetDialogFromString", "Params: dialogName\nGet a vtGUIDialog from its name"},
        {"VtIsGUIModal", "Returns true if the GUI is displaying a modal dialog and blocking input"},
        {"vtGUIPopUpMenu",
         "Params: arg1,arg2=None,arg3=None,arg4=None\nTakes three diferent argument lists:\ngckey\n"
         "name,screenOriginX,screenOriginY\nname,parent,screenOriginX,screenOriginY"},
        {"vtGUIPopUpMenu.getKey", "Returns this menu's key"},
        {"vtGUIPopUpMenu.getTagID", "Returns this menu's tag id"},
        {"vtGUIPopUpMenu.enable", "Params: state=1\nEnables/disables this menu"},
        {"vtGUIPopUpMenu.disable", "Disables this menu"},
        {"vtGUIPopUpMenu.isEnabled", "Returns whether this menu is enabled or not"},
        {"vtGUIPopUpMenu.getName", "Returns this menu's name"},
        {"vtGUIPopUpMenu.getVersion", "UNKNOWN"},
        {"vtGUIPopUpMenu.show", "Shows this menu"},
        {"vtGUIPopUpMenu.hide", "Hides this menu"},
        {"vtGUIPopUpMenu.getForeColor", "Returns the foreground color"},
        {"vtGUIPopUpMenu.getSelectColor", "Returns the selection color"},
        {"vtGUIPopUpMenu.getBackColor", "Returns the background color"},
        {"vtGUIPopUpMenu.getBackSelectColor", "Returns the background selection color"},
        {"vtGUIPopUpMenu.setForeColor", "Params: r,g,b,a\nSets the foreground color"},
        {"vtGUIPopUpMenu.setSelectColor", "Params: r,g,b,a\nSets the selection color"},
        {"vtGUIPopUpMenu.setBackColor", "Params: r,g,b,a\nSets the background color"},
        {"vtGUIPopUpMenu.setBackSelectColor",
         "Params: r,g,b,a\nSets the selection background color"},
        {"vtGUIPopUpMenu.addConsoleCmdItem",
         "Params: name,consoleCmd\nAdds a new item to the menu that fires a console command"},
        {"vtGUIPopUpMenu.addNotifyItem", "Params: name\nAdds a new item ot the mneu"},
        {"vtGUIPopUpMenu.addSubMenuItem", "Params: name,subMenu\nAdds a submenu to this menu"},
        {"vtGUISkin", "Params: key\nVosmar GUI Skin object"},
        {"vtGUISkin.getKey", "Returns this object's vtKey"},
        {"vtBook",
         "Params: esHTMLSource,coverImage=None,callbackKey=None,guiName=''\nCreates a new book"},
        {"vtBook.show",
         "Params: startOpened\nShows the book closed, or open if the the startOpened flag is true"},
        {"vtBook.hide", "Hides the book"},
        {"vtBook.open", "Params: startingPage\nOpens the book to the specified page"},
        {"vtBook.close", "Closes the book"},
        {"vtBook.closeAndHide", "Closes the book and hides it once it finishes animating"},
        {"vtBook.nextPage", "Flips the book to the next page"},
        {"vtBook.previousPage", "Flips the book to the previous page"},
        {"vtBook.goToPage", "Params: page\nFlips the book to the specified page"},
        {"vtBook.setSize", "Params: width,height\nSets the size of the book (width and height are "
                           "floats from 0 to 1)"},
        {"vtBook.getCurrentPage", "Returns the currently shown page"},
        {"vtBook.allowPageTurning",
         "Params: allow\nTurns on and off the ability to flip the pages in a book"},
        {"vtBook.setPageMargin", "Params: margin\nSets the text margin for the book"},
        {"vtBook.setGUI",
         "Params: guiName\nSets the gui to be used by the book, if the requested gui is not "
         "loaded, it will use the default\nDo not call while the book is open!"},
        {"vtBook.getMovie",
         "Params: index\nGrabs a vtAnimation object representing the movie indexed by index. The "
         "index is the index of the movie in the source code"},
        {"vtBook.setEditable",
         "Params: editable\nTurn book editing on or off. If the book GUI does not support editing, "
         "nothing will happen"},
        {"vtBook.getEditableText", "Returns the editable text currently contained in the book."},
        {"vtBook.setEditableText", "Params: text\nSets the book's editable text."},
        {"VtLoadBookGUI",
         "Params: guiName\nLoads the gui specified, a gui must be loaded before it can be used. If "
         "the gui is already loaded, doesn't do anything"},
        {"VtUnloadBookGUI", "Params: guiName\nUnloads the gui specified. If the gui isn't loaded, "
                            "doesn't do anything"},
        {"VtUnloadAllBookGUIs", "Unloads all loaded guis except for the default one"},
        {"vtGUIControlListBox", "Params: ctrlKey\nVosmar GUI Control List Box class"},
        {"vtGUIControlListBox.clickable", "Sets this listbox to be clickable by the user."},
        {"vtGUIControlListBox.unclickable",
         "Makes this listbox not clickable by the user.\nUseful when just displaying a list that "
         "is not really selectable."},
        {"vtGUIControlListBox.getSelection",
         "Returns the currently selected list item in the listbox."},
        {"vtGUIControlListBox.setSelection",
         "Params: selectionIndex\nSets the current selection in the listbox."},
        {"vtGUIControlListBox.refresh",
         "Refresh the display of the listbox (after updating contents)."},
        {"vtGUIControlListBox.removeElement",
         "Params: index\nRemoves element at 'index' in the listbox."},
        {"vtGUIControlListBox.clearAllElements",
         "Removes all the items from the listbox, making it empty."},
        {"vtGUIControlListBox.getNumElements", "Return the number of items in the listbox."},
        {"vtGUIControlListBox.setElement",
         "Params: index,text\nSet a particular item in the listbox to a string."},
        {"vtGUIControlListBox.getElement",
         "Params: index\nGet the string of the item at 'index' in the listbox."},
        {"vtGUIControlListBox.setStringJustify",
         "Params: index,justify\nSets the text justification"},
        {"vtGUIControlListBox.addString",
         "Params: text\nAppends a list item 'text' to the listbox."},
        {"vtGUIControlListBox.findString",
         "Params: text\nFinds and returns the index of the item that matches 'text' in the "
         "listbox."},
        {"vtGUIControlListBox.addImage",
         "Params: image,respectAlphaFlag\nAppends an image item to the listbox"},
        {"vtGUIControlListBox.addImageInBox",
         "Params: image,x,y,width,height,respectAlpha\nAppends an image item to the listbox, "
         "centering within the box dimension."},
        {"vtGUIControlListBox.addStringWithColor",
         "Params: text,color,inheritAlpha\nAdds a colored string to the list box"},
        {"vtGUIControlListBox.addStringWithColorWithSize",
         "Params: text,color,inheritAlpha,fontsize\nAdds a text list item with a color and "
         "different font size"},
        {"vtGUIControlListBox.add2StringsWithColors",
         "Params: text1,color1,text2,color2,respectAlpha\nDoesn't work right - DONT USE"},
        {"vtGUIControlListBox.addStringInBox",
         "Params: text,min_width,min_height\nAdds a text list item that has a minimum width and "
         "height"},
        {"vtGUIControlListBox.scrollToBegin", "Scrolls the listbox to the beginning of the list"},
        {"vtGUIControlListBox.scrollToEnd", "Scrolls the listbox to the end of the list"},
        {"vtGUIControlListBox.setScrollPos",
         "Params: pos\nSets the scroll position of the listbox to 'pos'"},
        {"vtGUIControlListBox.getScrollPos", "Returns the current scroll position in the listbox."},
        {"vtGUIControlListBox.getScrollRange", "Returns the max scroll position"},
        {"vtGUIControlListBox.lock",
         "Locks the updates to a listbox, so a number of operations can be performed\nNOTE: an "
         "unlock() call must be made before the next lock() can be."},
        {"vtGUIControlListBox.unlock",
         "Unlocks updates to a listbox and does any saved up changes"},
        {"vtGUIControlListBox.addBranch", "Params: name,initiallyOpen\nUNKNOWN"},
        {"vtGUIControlListBox.closeBranch", "UNKNOWN"},
        {"vtGUIControlListBox.removeSelection", "Params: item\nRemoves item from selection list"},
        {"vtGUIControlListBox.addSelection", "Params: item\nAdds item to selection list"},
        {"vtGUIControlListBox.getSelectionList", "Returns the current selection list"},
        {"vtGUIControlListBox.addImageAndSwatchesInBox",
         "Params: image,x,y,width,height,respectAlpha,primary,secondary\nAdd the image and color "
         "swatches to the list"},
        {"vtGUIControlListBox.setGlobalSwatchSize",
         "Params: size\nSets the size of the color swatches"},
        {"vtGUIControlListBox.setGlobalSwatchEdgeOffset",
         "Params: offset\nSets the edge offset of the color swatches"},
        {"vtGUIControlListBox.allowNoSelect", "Allows the listbox to have no selection"},
        {"vtGUIControlListBox.disallowNoSelect", "The listbox must always have a selection"},
        {"vtGUIControlListBox.getBranchList",
         "get a list of branches in this list (index,isShowingChildren)"},
        {"vtGUIControlMultiLineEdit", "Params: ctrlKey\nVosmar GUI Control Multi-line edit class"},
        {"vtGUIControlMultiLineEdit.clickable", "Sets this listbox to be clickable by the user."},
        {"vtGUIControlMultiLineEdit.unclickable",
         "Makes this listbox not clickable by the user.\nUseful when just displaying a list that "
         "is not really selectable."},
        {"vtGUIControlMultiLineEdit.setScrollPosition",
         "Params: topLine\nSets the what line is the top line."},
        {"vtGUIControlMultiLineEdit.getScrollPosition", "Returns what line is the top line."},
        {"vtGUIControlMultiLineEdit.isAtEnd",
         "Returns true if the end of the buffer has been reached."},
        {"vtGUIControlMultiLineEdit.moveCursor",
         "Params: direction\nMove the cursor in the specified direction (see "
         "VtGUIMultiLineDirection)"},
        {"vtGUIControlMultiLineEdit.getCursor",
         "Type: () -> int\nGet the current position of the cursor in the encoded buffer."},
        {"vtGUIControlMultiLineEdit.clearBuffer",
         "Clears all text from the multi-line edit control."},
        {"vtGUIControlMultiLineEdit.setString",
         "Params: text\nSets the multi-line edit control string."},
        {"vtGUIControlMultiLineEdit.getString", "Gets the string of the edit control."},
        {"vtGUIControlMultiLineEdit.setEncodedBuffer",
         "Params: bufferObject\nSets the edit control to the encoded buffer in the python buffer "
         "object."},
        {"vtGUIControlMultiLineEdit.getEncodedBuffer",
         "Returns the encoded buffer in a python buffer object."},
        {"vtGUIControlMultiLineEdit.getBufferSize", "Returns the size of the buffer"},
        {"vtGUIControlMultiLineEdit.insertChar",
         "Params: c\nInserts a character at the current cursor position."},
        {"vtGUIControlMultiLineEdit.insertString",
         "Params: string\nInserts a string at the current cursor position."},
        {"vtGUIControlMultiLineEdit.insertColor",
         "Params: color\nInserts an encoded color object at the current cursor position.\n'color' "
         "is a vtColor object."},
        {"vtGUIControlMultiLineEdit.insertStyle",
         "Params: style\nInserts an encoded font style at the current cursor position."},
        {"vtGUIControlMultiLineEdit.insertLink",
         "Type: (linkId: int) -> None\nInserts a link hotspot at the current cursor position."},
        {"vtGUIControlMultiLineEdit.clearLink",
         "Type: () -> None\nEnds the hyperlink hotspot, if any, at the current cursor position."},
        {"vtGUIControlMultiLineEdit.deleteChar",
         "Deletes a character at the current cursor position."},
        {"vtGUIControlMultiLineEdit.lock",
         "Locks the multi-line edit control so the user cannot make changes."},
        {"vtGUIControlMultiLineEdit.unlock",
         "Unlocks the multi-line edit control so that the user can make changes."},
        {"vtGUIControlMultiLineEdit.isLocked",
         "Is the multi-line edit control locked? Returns 1 if true otherwise returns 0"},
        {"vtGUIControlMultiLineEdit.setBufferLimit",
         "Params: bufferLimit\nSets the buffer max for the editbox"},
        {"vtGUIControlMultiLineEdit.getBufferLimit", "Returns the current buffer limit"},
        {"vtGUIControlMultiLineEdit.getCurrentLink",
         "Type: () -> int\nReturns the link the mouse is currently over."},
        {"vtGUIControlMultiLineEdit.enableScrollControl",
         "Enables the scroll control if there is one"},
        {"vtGUIControlMultiLineEdit.disableScrollControl",
         "Disables the scroll control if there is one"},
        {"vtGUIControlMultiLineEdit.deleteLinesFromTop",
         "Params: numLines\nDeletes the specified number of lines from the top of the text buffer"},
        {"vtGUIControlMultiLineEdit.getFontSize", "Returns the current default font size"},
        {"vtGUIControlMultiLineEdit.setFontSize",
         "Params: fontSize\nSets the default font size for the edit control"},
        {"vtGUIControlMultiLineEdit.beginUpdate",
         "Signifies that the control will be updated heavily starting now, so suppress all "
         "redraws"},
        {"vtGUIControlMultiLineEdit.endUpdate",
         "Params: redraw=True\nSignifies that the massive updates are over. We can now redraw."},
        {"vtGUIControlMultiLineEdit.isUpdating",
         "Type: () -> bool\nIs someone else already suppressing redraws of the control?"},
        {"vtGUIControlMultiLineEdit.getMargins",
         "Type: () -> Tuple[int, int, int, int]\nReturns a tuple of (top, left, bottom, right) "
         "margins"},
        {"vtGUIControlMultiLineEdit.setMargins",
         "Type: (top: Optional[int] = None, left: Optional[int] = None, bottom: Optional[int] = "
         "None, right: Optional[int] = None) -> None\nSets the control's margins"},
    };
    std::vector<test::ScriptCase> cases;
    for (const test::ScriptCase& doc : docs)
        cases.push_back({doc.fExpression + ".__doc__", doc.fResult});
    // The typed classes reach the base's methods, and the value kinds the
    // value class's.
    cases.push_back({"vtGUIControlKnob.__mro__[1:3] == (vtGUIControlValue, vtGUIControl)", "True"});
    cases.push_back({"vtGUIControlEditBox.__base__ is vtGUIControl", "True"});
    cases.push_back({"vtGUIControlListBox.__base__ is vtGUIControlMultiLineEdit.__base__ is "
                     "vtGUIControl",
                     "True"});
    cases.push_back({"[(m.name, m.value) for m in VosmarConstants.VtBookEventTypes][::7]",
                     "[('kNotifyImageLink', 0), ('kNotifyOpen', 7)]"});
    cases.push_back({"VosmarConstants.VtButtonNotifyTypes.kNotifyOnUpAndDown.value", "2"});
    cases.push_back({"[m.name for m in VosmarConstants.VtButtonNotifyTypes]",
                     "['kNotifyOnUp', 'kNotifyOnDown', 'kNotifyOnUpAndDown']"});
    ASSERT_EQ(Run("import VosmarConstants\n"), "");
    Check(cases);
}

TEST_F(GUIScriptTest, ArgumentErrorsRaiseTheirOwnTexts) {
    const std::vector<std::pair<const char*, const char*>> errors = {
        {"vtGUIDialog(5)", "__init__ expects a vtKey"},
        {"vtGUIControl()", "__init__ expects a vtKey"},
        {"vtGUIControlProgress('k')", "__init__ expects a vtKey"},
        {"d.enable(256)", "enable expects an optional boolean"},
        {"d.getControlFromIndex('0')", "getControlFromIndex expects an unsigned long"},
        {"d.getControlModFromIndex(None)", "getControlModFromIndex expects an unsigned long"},
        {"d.getControlFromTag(1.5)", "getControlFromTag expects an unsigned long"},
        {"d.getControlModFromTag()", "getControlModFromTag expects an unsigned long"},
        {"d.setFocus(d)", "setFocus expects a vtKey"},
        {"d.setForeColor(1, 1, 1)", "setForeColor expects four floats"},
        {"d.setSelectColor('r', 1, 1, 1)", "setSelectColor expects four floats"},
        {"d.setBackColor()", "setBackColor expects four floats"},
        {"d.setBackSelectColor(None, 1, 1, 1)", "setBackSelectColor expects four floats"},
        {"d.setFontSize('9')", "setFontSize expects an unsigned long"},
        {"VtWhatGUIControlType(d)", "VtWhatGUIControlType expects a vtKey"},
        {"vtGUIControl(key_Btn).setFocus(256)", "setFocus expects a boolean"},
        {"vtGUIControl(key_Btn).setVisible('x')", "setVisible expects a boolean"},
        {"vtGUIControl(key_Btn).setNotifyOnInteresting(-1)",
         "setNotifyOnInteresting expects a boolean"},
        {"vtGUIControl(key_Btn).setObjectCenter(vtVector3())",
         "setObjectCenter expects a vtPoint3"},
        {"vtGUIControl(key_Btn).setForeColor(1)", "setForeColor expects four floats"},
        {"vtGUIControl(key_Btn).setSelectColor(1)", "setSelectColor expects four floats"},
        {"vtGUIControl(key_Btn).setBackColor(1)", "setBackColor expects four floats"},
        {"vtGUIControl(key_Btn).setBackSelectColor(1)", "setBackSelectColor expects four floats"},
        {"vtGUIControl(key_Btn).setFontSize(None)", "setFontSize expects an unsigned long"},
        {"vtGUIControl(key_Btn).setFontFlags(256)", "setFontFlags expects an unsigned 8-bit int"},
        {"vtGUIControlButton(key_Btn).setNotifyType('1')", "setNotifyType expects a long"},
        {"vtGUIControlCheckBox(key_Box0).setChecked(300)", "setChecked expects a boolean"},
        {"vtGUIControlDraggable(key_Drag).stopDragging()", "stopDragging expects a boolean"},
        {"vtGUIControlRadioGroup(key_Radio).setValue(None)", "setValue expects a long"},
        {"vtGUIControlEditBox(key_Edit).setStringSize('1')",
         "setStringSize expects an unsigned long"},
        {"vtGUIControlEditBox(key_Edit).setString(b'x')", "setString expects a string"},
        {"vtGUIControlEditBox(key_Edit).setSelectionColor(1, 2)",
         "setSelectionColor expects two vtColor objects"},
        {"vtGUIControlEditBox(key_Edit).setSpecialCaptureKeyMode(-1)",
         "setSpecialCaptureKeyMode expects a boolean"},
        {"vtGUIControlEditBox(key_Edit).setLastKeyCapture(1)",
         "setLastKeyCapture expects two unsigned longs"},
        {"vtGUIControlTextBox(key_Text).setString(1)", "setString expects a string"},
        {"vtGUIControlTextBox(key_Text).setForeColor(1, 1, 1, 1)",
         "setForeColor expects a vtColor"},
        {"vtGUIControlTextBox(key_Text).setBackColor(None)", "setBackColor expects a vtColor"},
        {"vtGUIControlTextBox(key_Text).setStringJustify(-1)",
         "setStringJustify expects an unsigned 8-bit int"},
        {"vtGUIControlValue(key_Knob).setValue('1')", "setValue expects a float"},
        {"vtGUIControlValue(key_Knob).setStep(None)", "setStep expects a float"},
        {"vtGUIControlProgress(key_Bar).animateToPercent('x')", "animateToPercent expects a float"},
        {"VtLoadDialog(5)", "VtLoadDialog expects a string, and optionally a vtKey and second "
                            "string"},
        {"VtLoadDialog('Panel', None, 'GUI')",
         "VtLoadDialog expects a string, and optionally a vtKey and second string"},
        {"VtUnloadDialog(1)", "VtUnloadDialog expects a string"},
        {"VtIsDialogLoaded(1)", "VtIsDialogLoaded expects a string"},
        {"VtShowDialog(1)", "VtShowDialog expects a string"},
        {"VtHideDialog(1)", "VtHideDialog expects a string"},
        {"VtGetDialogFromTagID('1')", "VtGetDialogFromTagID expects a long"},
        {"VtGetDialogFromString(1)", "VtGetDialogFromString expects a string"},
        {"vtGUIControlListBox(1)", "__init__ expects a vtKey"},
        {"vtGUIControlListBox(key_List).setSelection('1')", "setSelection expects a long"},
        {"vtGUIControlListBox(key_List).removeElement(70000)",
         "removeElement expects an unsigned short"},
        {"vtGUIControlListBox(key_List).setElement(0, 1)",
         "setElement expects an unsigned short and a string"},
        {"vtGUIControlListBox(key_List).getElement('0')", "getElement expects an unsigned short"},
        {"vtGUIControlListBox(key_List).setStringJustify(0)",
         "setStringJustify expects an unsigned short and an unsigned long"},
        {"vtGUIControlListBox(key_List).addString(1)", "addString expects a string"},
        {"vtGUIControlListBox(key_List).findString(None)", "findString expects a string"},
        {"vtGUIControlListBox(key_List).addImage(key_List, 1)",
         "addImage expects a vtImage and a boolean"},
        {"vtGUIControlListBox(key_List).addImageInBox(key_List, 0, 0, 1, 1, 0)",
         "addImageInBox expects a vtImage, four unsigned longs, and a boolean"},
        {"vtGUIControlListBox(key_List).addStringWithColor('a', 1, 0)",
         "addStringWithColor expects a string, vtColor, and an unsigned long"},
        {"vtGUIControlListBox(key_List).addStringWithColorWithSize('a', vtColor(), 0)",
         "addStringWithColorWithSize expects a string, vtColor, an unsigned long, and a long"},
        {"vtGUIControlListBox(key_List).add2StringsWithColors('a', vtColor(), 'b', 1, 0)",
         "addStringWithColor expects a string, vtColor, string, vtColor, and an unsigned long"},
        {"vtGUIControlListBox(key_List).addStringInBox('a', 1)",
         "addStringInBox expects a string and two unsigned longs"},
        {"vtGUIControlListBox(key_List).setScrollPos(40000)", "setScrollPos expects a short"},
        {"vtGUIControlListBox(key_List).addBranch('a', 256)",
         "addBranch expects a string and a boolean"},
        {"vtGUIControlListBox(key_List).removeSelection(None)", "removeSelection expects a long"},
        {"vtGUIControlListBox(key_List).addSelection('1')", "addSelection expects a long"},
        {"vtGUIControlListBox(key_List).addImageAndSwatchesInBox(1, 0, 0, 1, 1, 0, vtColor(), "
         "vtColor())",
         "addImageAndSwatchesInBox expects a vtImage, four unsigned longs, a boolean, and two "
         "vtColor objects"},
        {"vtGUIControlListBox(key_List).setGlobalSwatchSize('1')",
         "setGlobalSwatchSize expects an unsigned long"},
        {"vtGUIControlListBox(key_List).setGlobalSwatchEdgeOffset(None)",
         "setGlobalSwatchEdgeOffset expects an unsigned long"},
        {"vtGUIControlMultiLineEdit()", "__init__ expects a vtKey"},
        {"vtGUIControlMultiLineEdit(key_Lines).setScrollPosition('1')",
         "setScrollPosition expects a long"},
        {"vtGUIControlMultiLineEdit(key_Lines).moveCursor(None)", "moveCursor expects a long"},
        {"vtGUIControlMultiLineEdit(key_Lines).setString(1)", "setString expects a string"},
        {"vtGUIControlMultiLineEdit(key_Lines).setEncodedBuffer()",
         "setEncodedBuffer expects a python buffer object"},
        {"vtGUIControlMultiLineEdit(key_Lines).insertChar('')",
         "insertChar expects a single character"},
        {"vtGUIControlMultiLineEdit(key_Lines).insertString(b'x')",
         "insertString expects a string"},
        {"vtGUIControlMultiLineEdit(key_Lines).insertColor((1, 1, 1, 1))",
         "insertColor expects a vtColor"},
        {"vtGUIControlMultiLineEdit(key_Lines).insertStyle(256)",
         "insertStyle expects a 8-bit integer"},
        {"vtGUIControlMultiLineEdit(key_Lines).insertLink(40000)",
         "insertLink expects a 16-bit integer"},
        {"vtGUIControlMultiLineEdit(key_Lines).setBufferLimit('1')",
         "setBufferLimit expects a long"},
        {"vtGUIControlMultiLineEdit(key_Lines).deleteLinesFromTop(1.5)",
         "deleteLinesFromTop expects an int"},
        {"vtGUIControlMultiLineEdit(key_Lines).setFontSize(None)",
         "setFontSize expects an unsigned long"},
        {"vtGUIControlMultiLineEdit(key_Lines).endUpdate(300)",
         "endUpdate expects an optional boolean"},
        {"vtGUIControlMultiLineEdit(key_Lines).setMargins(1, 2, 3, 4, 5)",
         "setMargins expects four optional ints"},
        {"vtGUIPopUpMenu(key_Menu).enable(256)", "enable expects an optional boolean"},
        {"vtGUIPopUpMenu(key_Menu).setForeColor(1)", "setForeColor expects four floats"},
        {"vtGUIPopUpMenu(key_Menu).setSelectColor(1)", "setSelectColor expects four floats"},
        {"vtGUIPopUpMenu(key_Menu).setBackColor(1)", "setBackColor expects four floats"},
        {"vtGUIPopUpMenu(key_Menu).setBackSelectColor(1)",
         "setBackSelectColor expects four floats"},
        {"vtGUISkin('k')", "__init__ expects a vtKey"},
        {"vtBook.__new__(vtBook).show('1')", "show expects a boolean"},
        {"vtBook.__new__(vtBook).open(None)", "open expects an unsigned long"},
        {"vtBook.__new__(vtBook).goToPage('1')", "goToPage expects an unsigned long"},
        {"vtBook.__new__(vtBook).setSize(1)", "setSize expects two floats"},
        {"vtBook.__new__(vtBook).allowPageTurning(300)", "allowPageTurning expects a boolean"},
        {"vtBook.__new__(vtBook).setPageMargin(None)", "setPageMargin expects an unsigned long"},
        {"vtBook.__new__(vtBook).setGUI(1)", "setGUI expects a string"},
        {"vtBook.__new__(vtBook).getMovie(256)", "getMovie expects a unsigned 8-bit int"},
        {"vtBook.__new__(vtBook).setEditable(None)", "setEditable expects a boolean"},
        {"vtBook.__new__(vtBook).setEditableText(1)", "setEditableText expects a string"},
        {"VtLoadBookGUI(1)", "VtLoadBookGUI expects a string"},
        {"VtUnloadBookGUI(None)", "VtUnloadBookGUI expects a string"},
    };
    std::vector<test::ScriptCase> cases;
    for (const auto& [expression, text] : errors)
        cases.push_back({expression, std::string("TypeError: ") + text});
    Check(cases);
    // Nothing changed on the way.
    EXPECT_EQ(fDlg->GetColorScheme()->fForeColor, crColorRGBA(1.f, 1.f, 1.f, 1.f));
    EXPECT_EQ(Ctrl<vfGUIEditBoxMod>("Edit")->GetBufferSize(), vfGUIEditBoxMod::kDefaultBufferSize);
}

// ---- List boxes, multi-line edits and pop-up menus ----

TEST_F(GUIScriptTest, ListBoxesAddRowsUnderOpenBranchesAndForgetBranchesThatGo) {
    auto* list = Ctrl<vfGUIListBoxMod>("List");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Run("L = vtGUIControlListBox(key_List)\n"), "");
    Check({
        {"type(d.getControlModFromTag(60)).__name__", "vtGUIControlListBox"},
        {"L.addString('one'), L.getNumElements()", "(0, 1)"},
        {"vtGUIControlListBox(key_Spare).addString('x')", "-1"},
        {"vtGUIControlListBox(key_Btn).getNumElements()", "0"},
        {"L.findString('one'), L.findString('One'), L.findString('on')", "(0, -1, -1)"},
        // A colour row has no plain text: a search never finds it, and
        // setElement changes its first coloured text.
        {"L.addStringWithColor('red', vtColor(1, 0, 0, 1), 1)", "1"},
        {"L.getElement(1), L.findString('red')", "('', -1)"},
        {"L.setElement(1, 'crimson')", "None"},
        {"L.add2StringsWithColors('a', vtColor(), 'b', vtColor(), 0)", "None"},
        {"L.addStringInBox('box', 100, 20), L.addStringWithColorWithSize('big', vtColor(), 0, 18)",
         "(3, 4)"},
        // Indices past the end, negative ones included, change nothing.
        {"L.removeElement(40), L.removeElement(-1), L.getElement(-1), L.setElement(9, 'z')",
         "(None, None, '', None)"},
        {"L.setStringJustify(0, 7), L.setStringJustify(-3, 1)", "(None, None)"},
        {"L.getNumElements()", "5"},
        {"L.lock(), L.lock(), L.unlock()", "(None, None, None)"},
        {"L.addSelection(0), L.addSelection(3), L.getSelectionList(1, 2)", "(None, None, [0, 3])"},
        {"L.setGlobalSwatchSize(65552), "
         "vtGUIControlListBox(key_Spare).setGlobalSwatchEdgeOffset(7)",
         "(None, None)"},
    });
    auto* colour = dynamic_cast<vfColorListElement*>(list->GetElement(1));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetString1(), "crimson");
    EXPECT_EQ(colour->GetInheritAlpha(), 1u);
    EXPECT_EQ(dynamic_cast<vfColorListElement*>(list->GetElement(4))->GetOverrideFontSize(), 18);
    EXPECT_EQ(dynamic_cast<vfListTextInBox*>(list->GetElement(3))->GetMinWidth(), 100u);
    EXPECT_EQ(static_cast<vfGUIListText*>(list->GetElement(0))->GetJustify(),
              vfGUIListText::kLeftJustify);
    EXPECT_FALSE(list->IsLocked());
    EXPECT_EQ(vfListPictureInBoxWithSwatches::fSwatchSize, 16);
    EXPECT_EQ(vfListPictureInBoxWithSwatches::fSwatchOffset, 7);
    vfListPictureInBoxWithSwatches::fSwatchOffset = 5;

    // A closed branch, a row, closeBranch, a row.
    Check({
        {"L.clearAllElements(), L.addBranch('Folder', 0), L.addString('inside'), L.closeBranch(), "
         "L.addString('outside')",
         "(None, None, 1, None, 2)"},
        {"L.getBranchList(), L.getElement(0)", "([(0, 0)], 'Folder')"},
    });
    ASSERT_EQ(list->GetNumElements(), 3);
    EXPECT_EQ(list->GetElement(1)->GetIndentLevel(), 1);
    EXPECT_TRUE(list->GetElement(1)->IsCollapsed());
    EXPECT_EQ(list->GetElement(2)->GetIndentLevel(), 0);
    EXPECT_FALSE(list->GetElement(2)->IsCollapsed());
    auto* folder = static_cast<vfGUIListTreeRoot*>(list->GetElement(0));
    EXPECT_EQ(folder->GetNumChildren(), 1u);

    // An open branch removed, or cleared away, before it is closed: later
    // rows go to the top level.
    Check({
        {"L.clearAllElements(), L.addBranch('Open', 1), L.addBranch('Inner', 1), "
         "L.removeElement(1), L.addString('after')",
         "(None, None, None, None, 1)"},
        {"L.clearAllElements(), L.addString('fresh'), L.closeBranch(), L.addString('more')",
         "(None, 0, None, 1)"},
        {"L.getBranchList()", "[]"},
    });
    ASSERT_EQ(list->GetNumElements(), 2);
    EXPECT_EQ(list->GetElement(0)->GetIndentLevel(), 0);
    EXPECT_EQ(list->GetElement(1)->GetIndentLevel(), 0);
    EXPECT_EQ(Run("L.clearAllElements()\nL = None\n"), "");
}

TEST_F(GUIScriptTest, MultiLineEditsRoundTripTheirCodedText) {
    auto* edit = Ctrl<vfGUIMultiLineEditCtrl>("Lines");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(Run("import VosmarConstants\nM = vtGUIControlMultiLineEdit(key_Lines)\n"), "");
    Check({
        {"type(d.getControlModFromTag(61)).__name__", "vtGUIControlMultiLineEdit"},
        {"M.setString('ab'), M.insertColor(vtColor(1.0, 0.5, 0.0, 1.0))", "(None, None)"},
        {"M.getBufferSize(), M.getString(), M.getCursor()", "(7, 'ab', 5)"},
    });
    const std::wstring colour = edit->GetCodedBuffer();
    EXPECT_EQ(colour, (std::wstring{1, 255, 127, 0, 1, L'a', L'b'}));
    Check({
        {"M.clearBuffer(), M.insertString('a'), M.insertStyle(0), M.insertString('b')",
         "(None, None, None, None)"},
        {"M.getEncodedBuffer() == 'a\\x02\\ufffe\\x02b', len(M.getEncodedBuffer())", "(True, 5)"},
        {"M.setString('x'), "
         "M.setEncodedBuffer(bytes.fromhex('6100000002000000feff00000200000062000000'))",
         "(None, None)"},
        {"M.getEncodedBuffer() == 'a\\x02\\ufffe\\x02b', M.getCursor(), M.getString()",
         "(True, 0, 'ab')"},
        {"M.setEncodedBuffer(M.getEncodedBuffer().encode('utf-32-le')), M.getBufferSize()",
         "(None, 5)"},
        // A lone code start at the end is dropped, and so is a trailing
        // partial unit.
        {"M.setEncodedBuffer(bytes.fromhex('6100000002000000')), M.getEncodedBuffer()",
         "(None, 'a')"},
        {"M.setEncodedBuffer(bytes.fromhex('610000006200')), M.getEncodedBuffer()", "(None, 'a')"},
        {"M.setEncodedBuffer(bytearray(b'c\\0\\0\\0')), M.getString()", "(None, 'c')"},
        {"M.setEncodedBuffer(bytes.fromhex('ffffff7f'))", "None"},
        {"M.getEncodedBuffer()",
         "ValueError: getEncodedBuffer: the buffer holds a unit that is not a character"},
        {"M.setEncodedBuffer('text')",
         "TypeError: setEncodedBuffer expects a python buffer object"},
        {"vtGUIControlMultiLineEdit(key_Spare).setEncodedBuffer('text')", "None"},
    });
    Check({
        {"M.setString('l1\\nl2\\nl3'), M.deleteLinesFromTop(1), M.getString()",
         "(None, None, 'l2\\nl3')"},
        {"M.deleteLinesFromTop(5), M.getBufferSize()", "(None, 0)"},
        {"M.insertChar('\\0'), M.insertChar('q'), M.getString(), M.getCursor()",
         "(None, None, 'q', 1)"},
        {"M.insertChar('ab')", "TypeError: insertChar expects a single character"},
        {"M.insertChar(5)", "TypeError: insertChar expects a single character"},
        {"M.moveCursor(VosmarConstants.VtGUIMultiLineDirection.kBufferStart), M.getCursor()",
         "(None, 0)"},
        {"M.moveCursor(99), M.getCursor()", "(None, 0)"},
        {"M.unlock(), M.isLocked(), M.lock(), M.isLocked(), M.unlock(), M.isLocked()",
         "(None, False, None, True, None, False)"},
        {"M.setMargins(1, 2, 3, 4), M.setMargins(bottom=7), M.getMargins()",
         "(None, None, (1, 2, 7, 4))"},
        {"M.setMargins(top='1')", "TypeError: setMargins expects four optional ints"},
        {"M.setFontSize(260), M.getFontSize(), vtGUIControl.getFontSize(M)", "(None, 4, 4)"},
        {"vtGUIControlMultiLineEdit(key_Spare).getFontSize()", "12"},
        {"vtGUIControlMultiLineEdit(key_Spare).getCursor()", "-1"},
        {"M.getCurrentLink()", "None"},
        {"M.setBufferLimit(-1), M.getBufferLimit()", "(None, -1)"},
        {"M.beginUpdate(), M.isUpdating(), M.endUpdate(0), M.isUpdating()",
         "(None, True, None, False)"},
        {"[m.name for m in VosmarConstants.VtGUIMultiLineDirection][::11], "
         "VosmarConstants.VtGUIMultiLineDirection.kPageDown.value",
         "(['kLineStart', 'kPageDown'], 12)"},
    });
    EXPECT_EQ(edit->GetFontSize(), 4);
    EXPECT_EQ(Run("M = None\n"), "");
}

// A dialog handler that counts what the menu's items report.
class CountingDialogProc : public vfGUIDialogProc {
public:
    void DoSomething(vfGUIControlMod*) override { ++fCalls; }
    int fCalls = 0;
};

TEST_F(GUIScriptTest, PopUpMenusBuildAtRunTimeAndTheirItemsAct) {
    std::vector<ST::string> commands;
    crgResMgr::Dispatch()->RegisterForType(voConsoleMsg::Index(), fAsker->GetKey());
    fAsker->fOnReceive = [&commands](voMessage* msg) {
        if (auto* cmd = voConsoleMsg::ConvertNoRef(msg))
            commands.push_back(cmd->GetString());
    };
    const std::string formFive = "TypeError: __init__ expects one of three argument lists:\n1 - "
                                 "vtKey\n2 - string, float, float\n3 - string, vtGUIPopUpMenu, "
                                 "float, float";
    Check({
        {"vtGUIPopUpMenu('Ints', 0, 0)", formFive},
        {"vtGUIPopUpMenu(key_Menu, 0.0)", formFive},
        {"vtGUIPopUpMenu('Loose', d, 0.0, 0.0)", formFive},
        {"vtGUIPopUpMenu()", formFive},
    });
    ASSERT_EQ(Run("P = vtGUIPopUpMenu('Popup', 0.0, 0.0)\n"
                  "S = vtGUIPopUpMenu('Orphan', vtGUIPopUpMenu(key_Spare), 0.25, 0.5)\n"
                  "C = vtGUIPopUpMenu('Child', P, 0.5, 0.5)\n"),
              "");
    Check({
        {"P.getName(), S.getName(), C.getName()", "('Popup', 'Orphan', 'Child')"},
        {"VtWhatGUIControlType(P.getKey()), P == vtGUIPopUpMenu(P.getKey()), P != C", "(14, 1, 1)"},
        {"vtGUIDialog(P.getKey()).getName()", "Popup"},
        {"P.getForeColor() is None, vtGUIPopUpMenu(key_Spare).getForeColor()", "(False, None)"},
        {"P.setForeColor(-1, -1, -1, 0.5), [round(c, 2) for c in (P.getForeColor().getRed(), "
         "P.getForeColor().getGreen(), P.getForeColor().getAlpha())]",
         "(None, [1.0, 1.0, 0.5])"},
        {"P < C", "NotImplementedError: invalid comparison for a vtGUIPopUpMenu object"},
        {"vtGUISkin(key_Menu) == vtGUISkin(key_Menu), vtGUISkin(key_Menu) == None", "(1, 0)"},
    });
    EXPECT_EQ(In("P.getKey().getName()"), "Popup-0");
    // The built menus live at the global fixed location; the sub-menu of a
    // parent that has not loaded is a top-level one.
    auto* gui = vfGameGUIMgr::GetInstance();
    ASSERT_NE(gui, nullptr);
    vfGUIDialogMod* popupDlg = gui->GetDialogFromString("Popup");
    vfGUIDialogMod* orphanDlg = gui->GetDialogFromString("Orphan");
    vfGUIDialogMod* childDlg = gui->GetDialogFromString("Child");
    ASSERT_NE(popupDlg, nullptr);
    ASSERT_NE(orphanDlg, nullptr);
    ASSERT_NE(childDlg, nullptr);
    auto* popup = vfGUIPopUpMenu::ConvertNoRef(popupDlg);
    auto* orphan = vfGUIPopUpMenu::ConvertNoRef(orphanDlg);
    auto* child = vfGUIPopUpMenu::ConvertNoRef(childDlg);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(orphan->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(orphan->GetParentMenu(), nullptr);
    EXPECT_FLOAT_EQ(orphan->GetOriginX(), 0.25f);
    EXPECT_FLOAT_EQ(popup->GetColorScheme()->fForeColor.a, 0.5f);
    EXPECT_FLOAT_EQ(popup->GetColorScheme()->fForeColor.r, 1.f);

    auto* proc = new CountingDialogProc;
    popup->SetHandler(proc);
    Check({
        {"P.addConsoleCmdItem('Run', 'Game.Jump 1'), P.addNotifyItem('Tell'), "
         "P.addSubMenuItem('More', C), P.addSubMenuItem('None', vtGUIPopUpMenu(key_Spare))",
         "(None, None, None, None)"},
        {"P.addSubMenuItem('Bad', d)",
         "TypeError: addSubMenuItem expects a string and a vtGUIPopUpMenu"},
        {"P.addNotifyItem(1)", "TypeError: addNotifyItem expects a string"},
        {"P.addConsoleCmdItem('a')", "TypeError: addConsoleCmdItem expects a string and a string"},
    });
    ASSERT_EQ(popup->GetNumItems(), 3u);
    EXPECT_EQ(popup->GetItem(2)->fSubMenu, child);
    EXPECT_EQ(child->GetParentMenu(), popup);
    EXPECT_TRUE(popup->NeedsRebuilding());

    // Choosing each item.
    popup->IHandleMenuSomething(0, nullptr, -1);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(commands, std::vector<ST::string>{"Game.Jump 1"});
    popup->IHandleMenuSomething(1, nullptr, -1);
    EXPECT_EQ(proc->fCalls, 1);
    popup->IHandleMenuSomething(2, nullptr, -1);
    EXPECT_TRUE(child->IsVisible());
    if (child->IsVisible())
        gui->HideDialog(child);

    crgResMgr::Dispatch()->UnRegisterForType(voConsoleMsg::Index(), fAsker->GetKey());
    EXPECT_EQ(Run("P = S = C = None\n"), "");
    // What Build made for each menu (the menu, its render modifier, scene
    // node, scene object and coordinates) goes with the test.
    const uint16_t classes[] = {vfGUIPopUpMenu::Index(), voPostEffectMod::Index(),
                                voSceneNode::Index(), voSceneObject::Index(),
                                voCoordinateInterface::Index()};
    for (const char* name : {"Popup", "Orphan", "Child"}) {
        for (uint32_t i = 0; i < 5; ++i) {
            const voKey key = fMgr->FindKey(
                voUoid(voLocation::kGlobalFixedLoc, classes[i], ST::format("{}-{}", name, i)));
            EXPECT_TRUE(key) << name << i;
            fOwnKeys.push_back(key);
        }
    }
}

TEST_F(GUIScriptTest, BooksTakeTheirCallbackKeyAndStylesLoadOnDemand) {
    GiveKey("Asker", fAsker->GetKey());
    const std::string initError =
        "TypeError: __init__ expects a string and optionally a vtImage, vtKey, and string";
    ASSERT_EQ(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    Check({
        {"vtBook('<pb>x', None)", initError},
        {"vtBook('<pb>x', key_Asker, key_Asker)", initError},
        {"vtBook('<pb>x', callbackKey=5)", initError},
        {"vtBook(b'<pb>x')", initError},
        {"vtBook('<pb>x', guiName=1)", initError},
    });
    // Each refused book still took no number.
    ASSERT_EQ(Run("B = vtBook('<pb>one', key_Asker)\nB2 = vtBook('<pb>two', guiName='')\n"), "");
    const auto bookKey = [this](int n) {
        return fMgr->FindKey(voUoid(voLocation::kGlobalFixedLoc, vfJournalBook::Index(),
                                    ST::format("pyJournalBook-{}", n)));
    };
    const voKey firstKey = bookKey(0), secondKey = bookKey(1);
    ASSERT_TRUE(firstKey);
    ASSERT_TRUE(secondKey);
    auto* first = vfJournalBook::ConvertNoRef(firstKey->ObjectIsLoaded());
    auto* second = vfJournalBook::ConvertNoRef(secondKey->ObjectIsLoaded());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetCallbackKey(), fAsker->GetKey());
    EXPECT_FALSE(second->GetCallbackKey());
    EXPECT_EQ(first->GetCurBookGUI(), "BkBook");
    // The default style was loaded for the first book; its dialog has not
    // arrived, so showing does nothing.
    vfBookData* style = vfJournalBook::GetBookGUI("BkBook");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Dialog(), nullptr);
    Check({
        {"B.show(1), B.setSize(0.25, 0.5), B.getCurrentPage(), B.getMovie(0)",
         "(None, None, 0, None)"},
        {"B.getEditableText(1, 2), B.setEditableText('x'), B.setGUI('Nope')", "('', None, None)"},
        {"B.setPageMargin(20), B.allowPageTurning(0), B.hide(), B.close()",
         "(None, None, None, None)"},
        {"VtUnloadBookGUI('BkBook'), VtLoadBookGUI('Other'), VtLoadBookGUI('bkbook')",
         "(None, None, None)"},
    });
    EXPECT_EQ(style->CurBook(), nullptr);
    EXPECT_FLOAT_EQ(first->GetWidthScale(), 0.75f);
    EXPECT_FLOAT_EQ(first->GetHeightScale(), 0.5f);
    EXPECT_EQ(first->GetCurBookGUI(), "BkBook");
    EXPECT_FALSE(first->AllowTurning());
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), style);
    ASSERT_NE(vfJournalBook::GetBookGUI("Other"), nullptr);
    ASSERT_NE(vfJournalBook::GetBookGUI("bkbook"), nullptr);
    std::vector<voKey> styleKeys;
    for (const char* name : {"BkBook", "Other", "bkbook"})
        styleKeys.push_back(vfJournalBook::GetBookGUI(name)->GetKey());
    Check({
        {"B.setGUI('Other'), VtUnloadBookGUI('bkbook')", "(None, None)"},
    });
    EXPECT_EQ(first->GetCurBookGUI(), "Other");
    EXPECT_EQ(vfJournalBook::GetBookGUI("bkbook"), nullptr);
    Check({{"VtUnloadAllBookGUIs()", "None"}});
    EXPECT_EQ(vfJournalBook::GetBookGUI("Other"), nullptr);
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), style);
    // Re-initialising drops the book it had.
    ASSERT_EQ(Run("B2.__init__('<pb>three')\n"), "");
    EXPECT_EQ(secondKey->ObjectIsLoaded(), nullptr);
    EXPECT_TRUE(bookKey(2));
    EXPECT_EQ(Run("B = B2 = None\n"), "");
    EXPECT_EQ(firstKey->ObjectIsLoaded(), nullptr);
    vfJournalBook::SingletonShutdown();
    for (const voKey& key : styleKeys)
        fOwnKeys.push_back(key);
    for (int n = 0; n < 3; ++n)
        fOwnKeys.push_back(bookKey(n));
}

// Wrappers whose objects were unloaded first answer with defaults and let
// go of nothing twice.
TEST_F(GUIScriptTest, WrappersOutliveTheObjectsTheyHeld) {
    ASSERT_EQ(Run("P = vtGUIPopUpMenu('Gone', 0.0, 0.0)\n"
                  "L = vtGUIControlListBox(key_List)\n"
                  "L.clearAllElements()\nL.addBranch('Open', 1)\n"),
              "");
    vfGUIDialogMod* gone = fGUI->GetDialogFromString("Gone");
    ASSERT_NE(gone, nullptr);
    std::vector<voKey> built;
    const uint16_t classes[] = {vfGUIPopUpMenu::Index(), voPostEffectMod::Index(),
                                voSceneNode::Index(), voSceneObject::Index(),
                                voCoordinateInterface::Index()};
    for (uint32_t i = 0; i < 5; ++i)
        built.push_back(fMgr->FindKey(
            voUoid(voLocation::kGlobalFixedLoc, classes[i], ST::format("Gone-{}", i))));
    for (const voKey& key : built) {
        ASSERT_TRUE(key);
        if (key->ObjectIsLoaded())
            fMgr->Unload(key);
    }
    // The list box goes, with the branch the wrapper has open.
    const voKey listKey = Find("List", vfGUIListBoxMod::Index());
    fMgr->Unload(listKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({
        {"P.getName(), P.isEnabled(), P.addNotifyItem('x'), P.getForeColor()",
         "('', False, None, None)"},
        {"L.addString('late'), L.getNumElements(), L.closeBranch()", "(-1, 0, None)"},
    });
    EXPECT_EQ(Run("P = None\n"), "");
    // Loaded again, the list starts empty and the old branch is forgotten.
    if (auto* list = vfGUIListBoxMod::ConvertNoRef(Load("List", vfGUIListBoxMod::Index()))) {
        Check({{"L.addString('again'), L.getBranchList()", "(0, [])"}});
        EXPECT_EQ(list->GetElement(0)->GetIndentLevel(), 0);
    }
    EXPECT_EQ(Run("L = None\n"), "");
    for (const voKey& key : built)
        fOwnKeys.push_back(key);
}

} // namespace
