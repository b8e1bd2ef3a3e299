// Dialogs and controls from scripts: kinds, colours, text, values, pages, confirmations.
#include "GUIScriptFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Runs script expressions against a loaded dialog, "Panel", and its controls, then reads the
// engine objects to confirm that the calls reached them. Rows given to Check pair an expression
// with the text expected from it, and a raised error shows as its type and message. Rows run in
// order on shared objects, so a later row often depends on the state an earlier one left. Script
// objects needed by several calls are kept in the script dictionary "kept". The last tests follow
// messages out of the scripts, to the client for pages and to the confirmation manager for
// questions, and bring the answers back.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using test::GUIScriptTest;
using Result = voConfirmationMsg::Result;

// Counts what a control tells its handler.
class CountingProc : public vfGUICtrlProcObject {
public:
    // Ignores which control called, so one instance can count for a single control at a time.
    void DoSomething(vfGUIControlMod*) override { ++fCalls; }
    // Public so that a test can set it back to zero once its own setup has triggered the handler.
    int fCalls = 0;
};

// Two look-ups are compared here: by key, which works for every control in the dialog, and by
// typed wrapper, which fails for kinds that have no class. Index 12 shows both: its kind number is
// 0, the same as for a key whose object is not loaded, and getControlModFromIndex raises KeyError
// for it.
TEST_F(GUIScriptTest, KindsAndWrappingFollowTheControlsClass) {
    // A lone string result is expected without quotes, but inside a tuple it has them. KeyError
    // text is quoted because Python prints the repr of a KeyError's argument. The limits are
    // traced too: the dialog has 16 controls, so index 16 is the first one past the end, and tag
    // -1 is taken as an unsigned 32-bit number and reported as 4294967295.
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
    // The same function accepts a dialog's key and gives back a dialog object, whose stored key
    // must be the one passed in.
    pyObjectRef dialog(pyGUIDialog::ConvertControl(fDlg->GetKey()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(pyGUIDialog::ConvertFrom(dialog.Get())->fGCkey, fDlg->GetKey());
    // Three ways to have nothing to wrap: a loaded control of a kind without a typed class, an
    // empty key, and a key whose button is not loaded.
    for (const voKey& none : {Find("Drag", vfGUIDraggableMod::Index()), voKey(),
                              Find("SpareBtn", vfGUIButtonMod::Index())}) {
        EXPECT_EQ(pyGUIDialog::ConvertControl(none), nullptr);
        // Null here means "no wrapper", not failure. A Python error left pending would surface in
        // some later, unrelated call, so none may be set.
        EXPECT_FALSE(PyErr_Occurred());
    }
    // A GUI notice hands the script the typed control, and a key that
    // names none as a plain vtKey.
    pyObjectRef notified(voPythonFileMod::IConvertGUIControl(button));
    ASSERT_TRUE(notified);
    EXPECT_STREQ(Py_TYPE(notified.Get())->tp_name, "Vosmar.vtGUIControlButton");
    // The same draggable key gave null from ConvertControl above. Here the null is replaced by a
    // key object, so the script still learns which control the notice is about.
    pyObjectRef plain(
        voPythonFileMod::IConvertGUIControl(Find("Drag", vfGUIDraggableMod::Index())));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(pyKey::Check(plain.Get()));
    EXPECT_FALSE(PyErr_Occurred());
}

// A component outside 0 to 1 leaves the stored one alone. After setBackColor(0.2, 0.4, 0.6, 0.8),
// the call with (2.0, -1, 0.5, 1.0) keeps red 51 and green 102, and sets blue to 128 and alpha to
// 255. Font sizes set through the dialog or a plain control keep their low eight bits: 300 becomes
// 44 and 260 becomes 4.
TEST_F(GUIScriptTest, ColoursKeepOnlyComponentsWithinRangeAndSchemesAreShared) {
    // Held as a pointer from before the script calls, so the checks at the end prove that this
    // very scheme was written to, not a copy or a replacement.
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
    // The final state is a mix of several writers: the size came through the text box, the flags
    // through the click map, and the back colour partly from the dialog and partly from the
    // button.
    EXPECT_EQ(scheme->fFontSize, 12);
    EXPECT_EQ(scheme->fFontFlags, 5);
    EXPECT_EQ(scheme->fBackColor, crColorRGBA(0.2f, 0.4f, 0.5f, 1.f));
}

// Enabled state and the intangible flag must move together in opposite directions, whether the
// change comes from enable with an argument, enable without one, or disable.
TEST_F(GUIScriptTest, EnablingSetsIntangibleAndRadioGroupsChooseOneBox) {
    auto* button = Ctrl<vfGUIButtonMod>("Btn");
    ASSERT_NE(button, nullptr);
    // The wrapper is stored in "kept" so that the following calls work on the same script object.
    // An empty string from Run means that the statements raised nothing.
    EXPECT_EQ(Run("kept['b'] = vtGUIControl(key_Btn)\nkept['b'].enable(0)\n"), "");
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_TRUE(button->HasFlag(vfGUIControlMod::kIntangible));
    // Without an argument, enable means true.
    EXPECT_EQ(Run("kept['b'].enable()\n"), "");
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(button->HasFlag(vfGUIControlMod::kIntangible));
    EXPECT_EQ(Run("kept['b'].disable()\n"), "");
    EXPECT_TRUE(button->HasFlag(vfGUIControlMod::kIntangible));
    // The argument is checked before the control is touched, so the button stays as disable left
    // it.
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
    // Set through a different wrapper object than the one in "kept". Both reach the same engine
    // button through its key.
    EXPECT_EQ(button->GetNotifyType(), 7);
    EXPECT_FALSE(Ctrl<vfGUIDragBarCtrl>("Handle")->IsAnchored());

    auto* group = Ctrl<vfGUIRadioGroupCtrl>("Radio");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNumControls(), 3u);
    auto* proc = new CountingProc;
    // SetHandler(nullptr) at the end drops the group's reference. Without a second one the counter
    // could be deleted there, or earlier if the group let it go, while the test still reads
    // fCalls.
    proc->IncRef(); // ours, beside the group's
    group->SetHandler(proc);
    vfGUICheckBoxCtrl* boxes[3] = {Ctrl<vfGUICheckBoxCtrl>("Box0"), Ctrl<vfGUICheckBoxCtrl>("Box1"),
                                   Ctrl<vfGUICheckBoxCtrl>("Box2")};
    // Value and boxes are set separately so that both start at the first box. The count is cleared
    // after that, so calls made by the setup are not charged to the first step.
    group->SetValue(0);
    ASSERT_EQ(group->GetValue(), 0);
    boxes[0]->SetChecked(true);
    proc->fCalls = 0;
    // Gives one mark per box in order, so "--x" means that only Box2 is checked. Comparing the
    // whole string also catches a previous box that was left checked.
    const auto checked = [&] {
        std::string out;
        for (vfGUICheckBoxCtrl* box : boxes)
            out += box->IsChecked() ? "x" : "-";
        return out;
    };
    ASSERT_EQ(Run("kept['r'] = vtGUIControlRadioGroup(key_Radio)\n"), "");
    // One call to setValue and what must hold after it. fCalls is the running total since the
    // reset, not the number of calls made by that step.
    struct Step {
        const char* fValue;
        int32_t fValueAfter;
        const char* fChecked;
        int fCalls;
    };
    // The group starts at 0, so the first 2 moves the mark from Box0 to Box2 and calls the handler
    // once. The total then stays at 1, because repeated and refused values must not reach the
    // handler.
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
    // With this flag the -1 refused above is accepted: the value becomes -1, the checked box is
    // cleared, and the handler gets its second call.
    group->SetFlag(vfGUIRadioGroupCtrl::kAllowNoSelection);
    EXPECT_EQ(In("kept['r'].setValue(-1), kept['r'].getValue()"), "(None, -1)");
    EXPECT_EQ(checked(), "---");
    EXPECT_EQ(proc->fCalls, 2);
    // A radio group object on a button's key finds no group and answers -1, which is also the
    // value for no selection.
    Check({
        {"kept['r'].setValue('1')", "TypeError: setValue expects a long"},
        {"vtGUIControlRadioGroup(key_Btn).getValue()", "-1"},
    });
    // The group lets go of the handler first, so it holds no pointer to it when our own reference,
    // perhaps the last, is given up.
    group->SetHandler(nullptr);
    proc->DecRef();
}

// Text is cut to the buffer: 200 characters become 128, and after setStringSize(10) sixteen
// letters become the first ten. Changing the size also empties the box, so text has to be set
// after the size.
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
    // Still 10 after the refused size of -1. The cursor is at 5 because end() goes behind the last
    // letter of "hello", not to the end of the buffer.
    EXPECT_EQ(edit->GetBufferSize(), 10u);
    EXPECT_EQ(edit->GetCursorPos(), 5u);
    EXPECT_EQ(In("kept['e'].home()"), "None");
    EXPECT_EQ(edit->GetCursorPos(), 0u);
    // Sent as a real key event, since the escaped state read next is set by the box's own key
    // handling.
    EXPECT_TRUE(edit->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_ESCAPE, 0));
    // Reading wasEscaped also resets it, so the second read in the same tuple is False. Captured
    // modifiers keep their low eight bits, 257 becoming 1, whereas setChatMode refuses 300 instead
    // of cutting it down.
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
    // A justification of 2 reads back as 2, but 3 clears it and reads back as 0. Unlike the plain
    // control's setFontSize, the text box's version refuses 300. Its setBackColor still goes to
    // the dialog's scheme, which is why the dialog reports blue afterwards.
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
    // Confirms in the engine's flags that the unaccepted value 3 did not leave an earlier
    // justification behind.
    EXPECT_FALSE(text->HasFlag(vfGUITextBoxMod::kRightJustify));

    auto* display = Ctrl<vfGUIDynDisplayCtrl>("Display");
    ASSERT_NE(display, nullptr);
    // With exactly one map, index 1 in the rows below is the first one out of range.
    ASSERT_EQ(display->GetNumMaps(), 1u);
    ASSERT_NE(display->GetMap(0), nullptr);
    // Each failure is a KeyError, even for an argument of the wrong type. The map number is
    // reported as the script gave it, so -1 stays -1 here, unlike the tag look-up on a dialog.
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

// A range change clamps the value already held: with 8 set, setRange(0, 5) leaves 5. A progress
// bar turns its fraction into a value, so 0.25 of 0 to 200 gives 50, while 1.5 is out of range and
// changes nothing. On a knob the animation call has no effect: the value stays 5.0 and does not
// become 2.5.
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
    // These read the engine controls directly. The pair's 2.5 was set through a knob object, which
    // shows that the wrapper's class does not limit which value control it can drive.
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Pair")->GetCurrValue(), 2.5f);
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Bar")->GetCurrValue(), 50.f);
    EXPECT_FLOAT_EQ(Ctrl<vfGUIValueCtrl>("Knob")->GetStep(), 0.5f);
}

// Look-ups by name ignore case, but a failed one reports the name as the script wrote it. Showing
// the dialog makes it enabled and the interface modal, and hiding it undoes both.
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
    // Shown twice, by VtShowDialog and then showNoReset, yet listed once.
    EXPECT_EQ(fGUI->GetActiveDialogs(), std::vector<vfGUIDialogMod*>{fDlg});
    // Hiding a hidden dialog is allowed. Equality compares the keys behind the objects and yields
    // 1 or 0, so two wrappers of one control are equal even when their classes differ. Ordering
    // raises an error, and so does hashing, which means these objects cannot be dictionary keys or
    // set members.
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
    // The cast proves the kind of handler as well as its presence: the load call gave an already
    // loaded dialog a handler that passes its events on to the script's key.
    auto* proc = dynamic_cast<vfGUIDialogNotifyProc*>(fDlg->GetHandler());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->GetReceiver(), LoadedScriptMod("cPyGUI")->GetKey());
    // Without a receiver the call must not replace or remove the handler installed just before, so
    // the pointer is compared, not just its type.
    EXPECT_EQ(In("VtLoadDialog('Panel')"), "None");
    EXPECT_EQ(fDlg->GetHandler(), proc) << "a loaded dialog is left as it is";

    // The order matters for what follows: the list ends with the cursor on, so its opacity is left
    // at 1.
    for (const auto& [call, opacity] :
         {std::pair("VtGUICursorOff()", 0.f), std::pair("VtGUICursorDimmed()", 0.4f),
          std::pair("VtGUICursorOn()", 1.f)}) {
        EXPECT_EQ(In(call), "None");
        EXPECT_FLOAT_EQ(fGUI->GetCursorOpacity(), opacity) << call;
    }
}

TEST_F(GUIScriptTest, LoadingAndUnloadingAskTheClientForPages) {
    auto* client = new test::RecordingReceiver;
    // Page requests are addressed to the client's fixed key, so a receiver registered under that
    // key gets them.
    fOwnKeys.push_back(client->RegisterAs(kClient_KEY));
    std::vector<std::string> asked;
    // Writes each client message as its flag and the sequence number of its first page, or 0 if it
    // names none. Other messages are skipped.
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
    // The requests wait in the queue until it is processed, so the list would be incomplete if it
    // were compared before this.
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The list must match exactly, so it also proves that the two unknown names in the first row
    // asked for nothing. Unloading goes by the dialog's name, yet arrives at the same page number
    // as the load.
    EXPECT_EQ(asked,
              (std::vector<std::string>{std::to_string(voClientMsg::kLoadRoomHold) + " " + page,
                                        std::to_string(voClientMsg::kUnloadRoom) + " " + page}));
    // The function captures a local list by reference, and the receiver can outlive this test
    // body, so it must not be called after the list is gone.
    client->fOnReceive = nullptr;
}

// First the messages themselves are examined, then refused arguments, then the way an answer gets
// back to the script. Nothing is shown on a dialog here, as the test reads the questions from
// fAsked.
TEST_F(GUIScriptTest, ConfirmationsCarryTheirAnswerToACallableOrAKey) {
    const auto type = [&](size_t i) { return int(fAsked[i]->GetType()); };
    Check({
        {"VtYesNoDialog(None, 'Sure?')", "None"},
        {"VtYesNoDialog(None, 'Quit?', dialogType=1)", "None"},
        {"VtYesNoDialog(None, 'Gone?', 2)", "None"},
    });
    ASSERT_EQ(fAsked.size(), 3u);
    EXPECT_EQ(fAsked[0]->GetText(), ST::string("Sure?"));
    // The type used when the script gives none. The next two show it passed by keyword and by
    // position.
    EXPECT_EQ(type(0), 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fAsked[0]->GetCallback()));
    EXPECT_EQ(type(1), 1);
    EXPECT_EQ(type(2), 2);
    // Sent by type, with no receiver named, so whoever has registered for this message type gets
    // it.
    EXPECT_TRUE(fAsked[0]->HasBCastFlag(voMessage::kBCastByType));
    // Emptied between parts so that the indexes used with fAsked and type() start again at 0.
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

    // Positional values after the path are text arguments, so the 5 does not become the dialog
    // type, which stays 3. They are turned into strings, None included. The unknown keyword is
    // ignored, and a float type of 2.0 is taken as 2.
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
    // Yields null unless the callback holds a key, so this separates a script's key from a
    // callable and from no callback.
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
    // Calls the stored function directly, as the confirmation manager would. A failed assertion
    // leaves only this lambda, not the test that called it.
    const auto answer = [&](size_t i, Result result) {
        const auto* fn = std::get_if<std::function<void(Result)>>(&fAsked[i]->GetCallback());
        ASSERT_NE(fn, nullptr);
        (*fn)(result);
    };
    answer(0, Result::Yes);
    answer(1, Result::No);
    // Scripts see the answer as a number, 1 for yes and 0 for no.
    EXPECT_EQ(In("kept['answers']"), "[1, 0]");
    // Earlier steps may have reported tracebacks already, so the count is compared with this one
    // and not with zero.
    const size_t tracebacks = test::ReportedTracebacks().size();
    answer(2, Result::Yes);
    EXPECT_FALSE(PyErr_Occurred()) << "the callback's error never reaches the asking script";
    EXPECT_EQ(test::ReportedTracebacks().size(), tracebacks + 1);
    const std::string log = test::ReadLog("Python.0.log");
    // The text stops before the function's address, which differs from run to run.
    const std::string line = "Error executing '<function Boom at ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // Searched from the matched line onwards, so a mention earlier in the log cannot satisfy it.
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
        // The two branches have different types, and the cast gives the conditional the common
        // base it needs.
        vfGUIControlMod* ctrl =
            tag == 12 ? static_cast<vfGUIControlMod*>(new vfGUITextBoxMod) : new vfGUIButtonMod;
        ctrl->SetTagID(tag);
        // Lets a control use its dialog's handler, so that a click on either button can reach
        // whatever handler the dialog is given later.
        ctrl->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
        controls.push_back(fMgr->NewKey(ST::format("YesNo{}", tag), ctrl, kYesNoLoc));
        keys.push_back(controls.back());
        so->AddModifier(ctrl);
    }
    auto* yesNo = new vfGUIDialogMod;
    yesNo->SetName("TakYesNo");
    // The dialog refers to its controls by key, so they need their keys before this, and it is set
    // before the page is written.
    yesNo->SetControlKeys(controls);
    keys.push_back(fMgr->NewKey("TakYesNo", yesNo, kYesNoLoc));
    const std::string path = WritePageFile(keys, kYesNoLoc, "GUI", "TakYesNo");
    // The objects just built are dropped and the queue is run, so that the page added next is read
    // from the file and the test works on loaded objects.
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
    // Makes the recording script's key available to expressions as key_Recorder, so it can be
    // named as the one to notify.
    GiveKey("Recorder", recorder->GetKey());
    // Clears what the recorder noted while loading, so that a match found later comes from the
    // question asked here.
    ASSERT_EQ(Run("import xRecord\nxRecord.events.clear()\nkept['answers'] = []\n"), "");

    // Started after its dialog is loaded, as the questions need the dialog's controls to be there.
    vfConfirmationMgr::Init();
    ASSERT_NE(vfConfirmationMgr::Instance(), nullptr);
    // Asked back to back on purpose: the first takes the dialog and the second has to wait, which
    // the text box confirms below.
    Check({
        {"VtYesNoDialog(key_Recorder, 'Keep it?')", "None"},
        {"VtYesNoDialog(kept['answers'].append, 'Drop it?')", "None"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(dlg->IsVisible());
    EXPECT_EQ(vfGUITextBoxMod::ConvertNoRef(dlg->GetControlFromTag(12))->GetText(),
              ST::string("Keep it?"));
    // Triggers the control as a click would, then runs the queue so that the answer has been
    // delivered when this returns.
    const auto click = [&](uint32_t tag) {
        dlg->GetControlFromTag(tag)->DoSomething();
        crgResMgr::Dispatch()->MsgQueueProcess();
    };
    click(10); // yes
    const std::string events = In("repr(xRecord.events)");
    // The yes arrives as a notify with state 1.0, and the event with it names the dialog's answer,
    // 'YesNo'.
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
    // A single 0 shows that the no reached the callable and that the yes to the first question did
    // not.
    EXPECT_EQ(In("kept['answers']"), "[0]");

    // The manager goes first, so that hiding the dialog and the last queued messages are handled
    // without it. The hide is conditional because the second answer may already have closed the
    // dialog.
    vfConfirmationMgr::Shutdown();
    if (dlg->IsVisible())
        dlg->Hide();
    crgResMgr::Dispatch()->MsgQueueProcess();
}

} // namespace
