// List boxes, multi-line edits, menus and books from scripts; wrappers outliving objects.
#include "GUIScriptFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// The initialiser runs while static objects are set up, before a test body starts, so the user
// data is already in place when the fixtures come up. The pointer itself is not read in this file,
// hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using test::GUIScriptTest;

// The checks share one list and one wrapper L, and a later table relies on the rows and the open
// branch left by an earlier one. Inserting or reordering a check shifts the row indices that the
// C++ expectations use.
TEST_F(GUIScriptTest, ListBoxesAddRowsUnderOpenBranchesAndForgetBranchesThatGo) {
    auto* list = Ctrl<vfGUIListBoxMod>("List");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Run("L = vtGUIControlListBox(key_List)\n"), "");
    // Pairs hold a Python expression and the text its result must give; the members of a tuple run
    // from left to right. The rows end up as 0 'one', 1 'crimson', 2 the two-colour row, 3 'box',
    // 4 'big'. add2StringsWithColors returns None but still takes index 2, which is why the next
    // two calls answer 3 and 4.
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
    // The 18 is the last argument of addStringWithColorWithSize, which made row 4. The 100 checked
    // next is the minimum width passed to addStringInBox for row 3.
    EXPECT_EQ(dynamic_cast<vfColorListElement*>(list->GetElement(4))->GetOverrideFontSize(), 18);
    EXPECT_EQ(dynamic_cast<vfListTextInBox*>(list->GetElement(3))->GetMinWidth(), 100u);
    // Row 0 was given justification 7 above and still reads as left-justified, so a value outside
    // the known ones does not reach the row.
    EXPECT_EQ(static_cast<vfGUIListText*>(list->GetElement(0))->GetJustify(),
              vfGUIListText::kLeftJustify);
    // Two lock calls were followed by a single unlock, so the lock is a flag and not a count.
    EXPECT_FALSE(list->IsLocked());
    // 65552 is 65536 + 16, and 16 is what remains in 16 bits. The offset was set through a wrapper
    // on another key and still took effect, because both values are static and shared by the rows
    // of every list.
    EXPECT_EQ(vfListPictureInBoxWithSwatches::fSwatchSize, 16);
    EXPECT_EQ(vfListPictureInBoxWithSwatches::fSwatchOffset, 7);
    // The offset is static and would outlive this test, so it goes back to 5 for whatever runs
    // next in the process. The size needs no such step, as it already reads 16.
    vfListPictureInBoxWithSwatches::fSwatchOffset = 5;

    // A closed branch, a row, closeBranch, a row.
    Check({
        {"L.clearAllElements(), L.addBranch('Folder', 0), L.addString('inside'), L.closeBranch(), "
         "L.addString('outside')",
         "(None, None, 1, None, 2)"},
        {"L.getBranchList(), L.getElement(0)", "([(0, 0)], 'Folder')"},
    });
    // Folder is row 0, 'inside' row 1 and 'outside' row 2. addBranch returns None although it adds
    // a row, so the first addString after it answers 1.
    ASSERT_EQ(list->GetNumElements(), 3);
    EXPECT_EQ(list->GetElement(1)->GetIndentLevel(), 1);
    // The 0 given to addBranch makes the branch closed, and getBranchList reports it as (0, 0),
    // row then open state. A row added beneath a closed branch must start collapsed, while the row
    // added after closeBranch must not.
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
    // These are 'fresh' and 'more', since the second clearAllElements threw away the branches and
    // 'after'. Had the wrapper kept its open branch across the clear, 'fresh' would be indented
    // beneath a row that no longer exists. closeBranch with nothing open must also do no harm.
    ASSERT_EQ(list->GetNumElements(), 2);
    EXPECT_EQ(list->GetElement(0)->GetIndentLevel(), 0);
    EXPECT_EQ(list->GetElement(1)->GetIndentLevel(), 0);
    EXPECT_EQ(Run("L.clearAllElements()\nL = None\n"), "");
}

TEST_F(GUIScriptTest, MultiLineEditsRoundTripTheirCodedText) {
    auto* edit = Ctrl<vfGUIMultiLineEditCtrl>("Lines");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(Run("import VosmarConstants\nM = vtGUIControlMultiLineEdit(key_Lines)\n"), "");
    // A colour code takes five units: a 1, red, green, blue and a closing 1. setString leaves the
    // cursor at the start, so the code lands before 'ab': the size is 5 + 2 = 7, the cursor stands
    // at 5, and getString leaves the code out.
    Check({
        {"type(d.getControlModFromTag(61)).__name__", "vtGUIControlMultiLineEdit"},
        {"M.setString('ab'), M.insertColor(vtColor(1.0, 0.5, 0.0, 1.0))", "(None, None)"},
        {"M.getBufferSize(), M.getString(), M.getCursor()", "(7, 'ab', 5)"},
    });
    const std::wstring colour = edit->GetCodedBuffer();
    // Components are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and is stored as 127.
    EXPECT_EQ(colour, (std::wstring{1, 255, 127, 0, 1, L'a', L'b'}));
    // A style code takes three units, and style 0 is stored as 0xFFFE between two 2s.
    // setEncodedBuffer reads four bytes per unit, lowest byte first, which is why utf-32-le text
    // can be handed back, and it puts the cursor at 0. An out-of-range unit is accepted on the way
    // in and raises only when read out. With key_Spare the same wrong argument gives None, so the
    // control is looked up before the argument is checked.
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
    // The rows run in order on one buffer: deleting five lines from the two that remain empties
    // it, and the cursor checks start from there. insertChar of a zero character adds nothing, so
    // 'q' alone moves the cursor to 1. A margin left out keeps its value, so bottom=7 changes only
    // the third number. The slice [::11] picks the enum members at positions 0 and 11, and the
    // second has the value 12.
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
    // The size is kept in eight bits: 260 - 256 = 4.
    EXPECT_EQ(edit->GetFontSize(), 4);
    EXPECT_EQ(Run("M = None\n"), "");
}

// A script's coded text may be another player's note or chat line: a link in
// it acts only when the control made one of its id; what the control made,
// read out and handed back, comes back whole.
TEST_F(GUIScriptTest, AScriptsCodedTextKeepsOnlyTheLinksTheControlMade) {
    auto* edit = Ctrl<vfGUIMultiLineEditCtrl>("Lines");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(Run("M = vtGUIControlMultiLineEdit(key_Lines)\n"
                  "M.clearBuffer()\n"
                  "M.insertString('go ')\n"
                  "M.insertLink(9)\n"
                  "M.insertString('here')\n"
                  "mine = M.getEncodedBuffer()\n"
                  "M.setEncodedBuffer(mine.encode('utf-32-le'))\n"),
              "");
    // A link is stored as 3, its id, 3. Id 9 was made here by insertLink, so handing the same text
    // back leaves those three units untouched.
    EXPECT_EQ(edit->GetCodedBuffer(), (std::wstring{L'g', L'o', L' ', 3, 9, 3} + L"here"));
    Check({
        {"M.getEncodedBuffer() == mine", "True"},
        {"M.setEncodedBuffer('see \\x03\\x07\\x03there \\x01\\xc8\\x64\\x32\\x01'"
         ".encode('utf-32-le')), M.getString()",
         "(None, 'see \xE2\x90\x83\\x07\xE2\x90\x83there ')"},
    });
    // Id 7 was not made by insertLink on this control, so both 3s around it become the visible
    // character 0x2403 and the 7 stays as a plain unit. The colour code 1, 200, 100, 50, 1 is not
    // a link and passes unchanged. getString shows the replaced characters but drops the colour
    // code.
    EXPECT_EQ(edit->GetCodedBuffer(), (std::wstring{L's', L'e', L'e', L' ', 0x2403, 7, 0x2403} +
                                       L"there " + std::wstring{1, 200, 100, 50, 1}));
    EXPECT_EQ(Run("M = None\n"), "");
}

// A dialog handler that counts what the menu's items report.
class CountingDialogProc : public vfGUIDialogProc {
public:
    // Ignores which control reported and only counts, so one chosen notify item must raise fCalls
    // to exactly 1.
    void DoSomething(vfGUIControlMod*) override { ++fCalls; }
    int fCalls = 0;
};

TEST_F(GUIScriptTest, PopUpMenusBuildAtRunTimeAndTheirItemsAct) {
    std::vector<ST::string> commands;
    // Console messages are broadcast by type, so the asker has to register before it sees any. Its
    // callback holds a reference to the local vector, so the registration must be undone before
    // this test returns.
    crgResMgr::Dispatch()->RegisterForType(voConsoleMsg::Index(), fAsker->GetKey());
    fAsker->fOnReceive = [&commands](voMessage* msg) {
        if (auto* cmd = voConsoleMsg::ConvertNoRef(msg))
            commands.push_back(cmd->GetString());
    };
    const std::string formFive = "TypeError: __init__ expects one of three argument lists:\n1 - "
                                 "vtKey\n2 - string, float, float\n3 - string, vtGUIPopUpMenu, "
                                 "float, float";
    // Arguments are matched by exact type: the ints 0, 0 are not taken as floats, and d, a dialog
    // wrapper, is not taken as a parent menu.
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
    // Separate wrappers on one key compare equal, so equality follows the key and not the Python
    // object. A colour component of -1 leaves the old value: red and green still read 1.0 and only
    // alpha becomes 0.5.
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
    // The key name carries a running number that the dialog name lacks. The menu takes 0, and its
    // other objects take 1 to 4, which the loop at the end uses to find them.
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

    // The raw pointer is kept so that fCalls can be read after an item is chosen.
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
    // Four add calls leave three items, because a sub-menu that has not loaded is skipped without
    // an error. The indices used below are therefore 0 for the command, 1 for the notify item and
    // 2 for the sub-menu.
    ASSERT_EQ(popup->GetNumItems(), 3u);
    EXPECT_EQ(popup->GetItem(2)->fSubMenu, child);
    EXPECT_EQ(child->GetParentMenu(), popup);
    EXPECT_TRUE(popup->NeedsRebuilding());

    // Choosing each item.
    popup->IHandleMenuSomething(0, nullptr, -1);
    // The command travels as a queued message, so the vector stays empty until the queue is
    // processed. The notify item below calls the handler directly and needs no such step.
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
    // The position in classes is also the number in the key name, so the array must keep the order
    // in which the objects were numbered: "Popup-0" is the menu and "Popup-3" its scene object.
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
    // No default style may be loaded yet, or the later check could not show that making a book
    // loads it.
    ASSERT_EQ(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    Check({
        {"vtBook('<pb>x', None)", initError},
        {"vtBook('<pb>x', key_Asker, key_Asker)", initError},
        {"vtBook('<pb>x', callbackKey=5)", initError},
        {"vtBook(b'<pb>x')", initError},
        {"vtBook('<pb>x', guiName=1)", initError},
    });
    ASSERT_EQ(Run("B = vtBook('<pb>one', key_Asker)\nB2 = vtBook('<pb>two', guiName='')\n"), "");
    const auto bookKey = [this](int n) {
        return fMgr->FindKey(voUoid(voLocation::kGlobalFixedLoc, vfJournalBook::Index(),
                                    ST::format("pyJournalBook-{}", n)));
    };
    // Books are numbered for the whole process; this test's manager holds
    // only its own, and the two books follow each other: a refused book
    // took no key.
    int number = 0;
    // The bound ends the search when no book key exists; the lookup then gives an empty key and
    // the assertion below fails instead of looping on.
    while (number < 100000 && !bookKey(number))
        ++number;
    const voKey firstKey = bookKey(number), secondKey = bookKey(number + 1);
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
    // setSize takes the amount to shrink by, not the scale: 0.25 becomes 1 - 0.25 = 0.75, and 0.5
    // becomes 0.5.
    EXPECT_FLOAT_EQ(first->GetWidthScale(), 0.75f);
    EXPECT_FLOAT_EQ(first->GetHeightScale(), 0.5f);
    // setGUI named a style that was not loaded, so the book keeps the one it had.
    EXPECT_EQ(first->GetCurBookGUI(), "BkBook");
    EXPECT_FALSE(first->AllowTurning());
    // Unloading the default style by name has no effect; the same object is still there. Names are
    // case-sensitive, so 'bkbook' is a style of its own that can be unloaded.
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), style);
    ASSERT_NE(vfJournalBook::GetBookGUI("Other"), nullptr);
    ASSERT_NE(vfJournalBook::GetBookGUI("bkbook"), nullptr);
    // The keys are collected while the styles can still be looked up by name. After the unload
    // calls below, two of the three lookups would return null.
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
    // The key outlives its book, so it can still be asked. The replacement book took the next
    // number, which makes three book keys to hand over at the end.
    EXPECT_EQ(secondKey->ObjectIsLoaded(), nullptr);
    EXPECT_TRUE(bookKey(number + 2));
    EXPECT_EQ(Run("B = B2 = None\n"), "");
    EXPECT_EQ(firstKey->ObjectIsLoaded(), nullptr);
    // Runs after both wrappers have let go of their books, so no book of this test is left when
    // the shared style state is taken down.
    vfJournalBook::SingletonShutdown();
    for (const voKey& key : styleKeys)
        fOwnKeys.push_back(key);
    for (int n = number; n < number + 3; ++n)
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
        // The check on each key skips an object that is already gone, so nothing is unloaded
        // twice.
        if (key->ObjectIsLoaded())
            fMgr->Unload(key);
    }
    // The list box goes, with the branch the wrapper has open.
    const voKey listKey = Find("List", vfGUIListBoxMod::Index());
    fMgr->Unload(listKey);
    // Lets messages queued by the unloading arrive before the wrappers are questioned.
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({
        {"P.getName(), P.isEnabled(), P.addNotifyItem('x'), P.getForeColor()",
         "('', False, None, None)"},
        {"L.addString('late'), L.getNumElements(), L.closeBranch()", "(-1, 0, None)"},
    });
    EXPECT_EQ(Run("P = None\n"), "");
    // Loaded again, the list starts empty and the old branch is forgotten.
    if (auto* list = vfGUIListBoxMod::ConvertNoRef(Load("List", vfGUIListBoxMod::Index()))) {
        // L was made before the unload and finds the reloaded list again, so it works through its
        // key and not through a stored object pointer. Index 0 and an empty branch list show that
        // 'Open' is gone from both the list and the wrapper.
        Check({{"L.addString('again'), L.getBranchList()", "(0, [])"}});
        EXPECT_EQ(list->GetElement(0)->GetIndentLevel(), 0);
    }
    EXPECT_EQ(Run("L = None\n"), "");
    for (const voKey& key : built)
        fOwnKeys.push_back(key);
}

} // namespace
