// The multi-line edit control: its coded text and codes, the wrapping of
// the text into lines, cursor movement, the buffer limit, scrolling with an
// attached value control, a chain of two controls sharing one text, links
// and the wheel through the real input chain, the record, and text that
// would make a careless walk run off the buffer. What is drawn is read back
// from the text map: the block font's 4 x 4 glyphs are 4 pixels high, so
// line i is drawn from y 4i and read on row 4i + 1, one cell per character.
#include "GUIEditTestSupport.h"

#include "support/RecordBytes.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

namespace {

using guitest::NotingCtrlProc;
using guitest::NotingDialogProc;

std::wstring Lines(int from, int to) {
    std::wstring text;
    for (int i = from; i < to; ++i) {
        if (i > from)
            text += L'\n';
        text += L"line" + std::to_wstring(i);
    }
    return text;
}

class GUIMultiLineTest : public guitest::GUIEditFixture {
protected:
    // An edit control on a square of the screen (0.25 .. 0.75 both ways
    // for the first), with a map of kWidth x kHeight: 16 cells across and
    // 5 lines.
    vfGUIMultiLineEditCtrl* Edit(const std::string& name, float cx = 0.f) {
        auto* edit = Square<vfGUIMultiLineEditCtrl>(name, cx, 0.f, 10.f, 5.f);
        fEdits.push_back(edit);
        return edit;
    }
    voDynamicTextMap* Map(vfGUIMultiLineEditCtrl* edit) { return GiveMap(edit, kWidth, kHeight); }
    // Line `row` of the view as drawn.
    static std::string Shown(voDynamicTextMap* map, int row) {
        return fonttest::CellLine(map, uint32_t(row) * 4 + 1);
    }
    static std::vector<std::string> View(voDynamicTextMap* map) {
        std::vector<std::string> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back(Shown(map, i));
        return rows;
    }
    vfGUIKnobCtrl* Scroller(vfGUIMultiLineEditCtrl* edit) {
        auto* knob = fMgr->AddLoaded<vfGUIKnobCtrl>("Knob");
        fMgr->AddViaNotify(knob->GetKey(),
                           new voGenRefMsg(edit->GetKey(), voRefMsg::kOnCreate, -1,
                                           vfGUIMultiLineEditCtrl::kRefScrollCtrl),
                           voRefFlags::kActiveRef);
        return knob;
    }

    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 20;
    std::vector<vfGUIMultiLineEditCtrl*> fEdits;
    std::vector<std::string> fDlgLog; // outlives the dialog's handler
};

TEST_F(GUIMultiLineTest, CodesAreEmbeddedAndSkipped) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    EXPECT_TRUE(edit->HasFlag(vfGUIControlMod::kWantsInterest));
    EXPECT_TRUE(edit->HasFlag(vfGUIControlMod::kTakesSpecialKeys));
    EXPECT_EQ(edit->GetNonCodedBuffer(), L"");
    edit->InsertChar(L'a');
    edit->InsertColor(crColorRGBA(1.f, 0.f, 0.f, 1.f));
    edit->InsertChar(L'b');
    EXPECT_EQ(edit->GetCodedBuffer(), (std::wstring{L'a', 1, 255, 0, 0, 1, L'b'}));
    EXPECT_EQ(edit->GetNonCodedBuffer(), L"ab");
    EXPECT_EQ(edit->GetBufferSize(), 7);
    // Style and link codes; components are the low 8 bits.
    edit->ClearBuffer();
    edit->InsertStyle(0x105 & 0xFF);
    edit->InsertLink(-2);
    edit->InsertColor(crColorRGBA(0.5f, 2.f, -1.f, 1.f));
    edit->ClearLink();
    EXPECT_EQ(edit->GetCodedBuffer(), (std::wstring{2, 5, 2, 3, 0xFFFE, 3, 1, 127, 510 & 0xFF,
                                                    wchar_t(-255 & 0xFF), 1, 3, 0xFFFF, 3}));
    EXPECT_EQ(edit->GetNonCodedBuffer(), L"");
    EXPECT_EQ(edit->GetCursor(), 14);
}

TEST_F(GUIMultiLineTest, TheTextIsWrappedIntoLines) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    voDynamicTextMap* map = Map(edit);
    EXPECT_EQ(edit->GetLineHeight(), 4);
    EXPECT_EQ(edit->ICalcNumVisibleLines(), 5);
    struct Case {
        std::wstring text;
        std::vector<int32_t> starts;
    };
    const std::vector<Case> cases = {
        {L"ab\ncd", {0, 3}},
        {L"ab\n", {0, 3}},
        {L"", {0}},
        // 16 cells: a line fits while its width is below 64 pixels, so 15
        // characters; words move whole, trailing spaces stay with them.
        {L"aaaa bbbb cccc dddd", {0, 15}},
        {L"aaaa bbbb ccccc dddd", {0, 10}},
        // A word wider than the line is cut where it still fits.
        {L"abcdefghijklmnopqrstuvwxyz", {0, 15}},
        // Codes are units and measure nothing.
        {std::wstring{L'a', 1, 9, 9, 9, 1, L'b'} + L" cc", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        edit->SetBuffer(c.text);
        EXPECT_EQ(edit->GetLineStarts(), c.starts);
    }
    edit->SetBuffer(L"ab\ncd");
    EXPECT_EQ(View(map), (std::vector<std::string>{"ab", "cd", "", "", ""}));
    // A tab is 16 pixels wherever it stands.
    edit->SetBuffer(L"\ta\tb");
    EXPECT_EQ(edit->IRenderLine(0, 0, 0, 1, true), 16);
    EXPECT_EQ(edit->IRenderLine(0, 0, 1, 3, true), 20);
    EXPECT_EQ(edit->IRenderLine(10, 0, 0, 4, true), 10 + 16 + 4 + 16 + 4);
    EXPECT_EQ(fonttest::AlphaRow(map, 1, 0, 40),
              std::string(16, '.') + "aaaa" + std::string(16, '.') + "bbbb");
    // Margins move the text and narrow the lines.
    edit->SetBuffer(L"aaaa bbbb");
    edit->SetMargins(4, 8, 0, 20);
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(fonttest::CellLine(map, 5, 8), "aaaa");
    EXPECT_EQ(fonttest::CellLine(map, 9, 8), "bbbb");
}

// Line starts every `every` units from 0 over a text of n units.
std::vector<int32_t> Every(int32_t every, int32_t n) {
    std::vector<int32_t> starts;
    for (int32_t s = 0; s < n; s += every)
        starts.push_back(s);
    return starts;
}

TEST_F(GUIMultiLineTest, AWordFarWiderThanTheLineIsCutIntoFullLines) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    // 16 cells: 15 characters fit on a line.
    std::wstring coded; // 'x', a colour code, 'x', ... 300 times
    for (int i = 0; i < 300; ++i)
        coded += std::wstring{L'x', 1, 9, 9, 9, 1};
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<int32_t> starts;
    };
    const std::vector<Case> cases = {
        {"one long word", std::wstring(3000, L'x'), Every(15, 3000)},
        {"after a short word", L"ab " + std::wstring(40, L'x'), {0, 3, 18, 33}},
        // A code after the last character that fits stays on its line.
        {"codes inside the word", coded, Every(15 * 6, 300 * 6)},
        // Characters the font has no glyph for measure nothing.
        {"no glyphs", std::wstring(3000, wchar_t(0xE9)), {0}},
        // The tab does not fit after 14 characters; alone it does.
        {"a tab in between",
         std::wstring(14, L'x') + L"\t" + std::wstring(20, L'x'),
         {0, 14, 15, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetBuffer(c.text);
        EXPECT_EQ(edit->GetLineStarts(), c.starts);
    }
    // Typing inside the word lays the lines out again as a fresh layout of
    // the new text would.
    edit->SetBuffer(std::wstring(3000, L'x'));
    edit->SetFocused(true);
    edit->ISetCursor(1500);
    for (wchar_t ch : std::wstring(L"a b")) {
        edit->InsertChar(ch);
        const std::vector<int32_t> typed = edit->GetLineStarts();
        const std::wstring text = edit->GetCodedBuffer();
        edit->SetBuffer(text);
        EXPECT_EQ(typed, edit->GetLineStarts());
        edit->ISetCursor(1500);
    }
    // A point on a line of the word falls on the character under it.
    edit->SetBuffer(std::wstring(3000, L'x'));
    edit->SetScrollPosition(100);
    EXPECT_EQ(edit->IPointToPosition(4 * 7 + 1, 4 * 2 + 1), 102 * 15 + 7);
}

TEST_F(GUIMultiLineTest, ALimitedBufferRefusesWholeInsertions) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    edit->SetBuffer(L"abcdef");
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    edit->SetBufferLimit(10);
    edit->InsertChar(L'g');
    EXPECT_EQ(edit->GetCodedBuffer(), L"abcdefg") << "7 = 10 - 3";
    edit->InsertChar(L'h');
    edit->InsertStyle(1);
    edit->InsertLink(4);
    edit->InsertColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
    edit->InsertString("x");
    EXPECT_EQ(edit->GetCodedBuffer(), L"abcdefg");
    EXPECT_EQ(edit->GetCursor(), 7);
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<int32_t>{0}));
    // A shorter limit does not cut the text.
    edit->SetBufferLimit(2);
    EXPECT_EQ(edit->GetBufferSize(), 7);
}

TEST_F(GUIMultiLineTest, TheCursorStepsOverCodes) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    edit->SetBuffer(std::wstring{L'x', 1, 10, 20, 30, 1} + L"ab cd;ef\nsecond");
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    EXPECT_EQ(edit->GetCursor(), 6) << "past the code after 'x'";
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneBack);
    EXPECT_EQ(edit->GetCursor(), 0) << "before 'x', not between 'x' and the code";
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneBack);
    EXPECT_EQ(edit->GetCursor(), 0);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordForward);
    EXPECT_EQ(edit->GetCursor(), 9) << "'x', the code, 'ab' and the space";
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordForward);
    EXPECT_EQ(edit->GetCursor(), 12);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordBack);
    EXPECT_EQ(edit->GetCursor(), 9);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kLineEnd);
    EXPECT_EQ(edit->GetCursor(), 14);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kLineStart);
    EXPECT_EQ(edit->GetCursor(), 15);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    EXPECT_EQ(edit->GetCursor(), 21);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    EXPECT_EQ(edit->GetCursor(), 21);
    // Up and down by the drawn cursor's place: the cursor needs the focus
    // to be drawn.
    edit->SetFocused(true);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kLineStart);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneLineUp);
    EXPECT_EQ(edit->GetCursor(), 6) << "under the cursor's column: 'a', after the code";
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneLineDown);
    EXPECT_EQ(edit->GetCursor(), 16);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kPageUp);
    EXPECT_EQ(edit->GetCursor(), 1);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kPageDown);
    EXPECT_EQ(edit->GetCursor(), 16);
}

TEST_F(GUIMultiLineTest, TypingEditsThroughTheInputLayer) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    voDynamicTextMap* map = Map(edit);
    std::vector<std::string> log;
    edit->SetHandler(new NotingCtrlProc(&log));
    Adopt({edit});
    ShowDialog();
    fDlg->SetFocus(edit);
    Type("ab");
    Tap(KEY_ENTER, U'\r');
    Type("cd");
    EXPECT_EQ(edit->GetCodedBuffer(), L"ab\ncd");
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(fonttest::AlphaRow(map, 5, 0, 12), "ccccdddd||..") << "the cursor after 'cd'";
    EXPECT_EQ(log, (std::vector<std::string>(4, "Ext(Edit,2)")))
        << "kKeyPressedEvent per character";
    wchar_t last = 0;
    uint8_t mods = 0xFF;
    edit->GetThisKeyPressed(last, mods);
    EXPECT_EQ(last, L'd');
    EXPECT_EQ(mods, 0);

    // Backspace after a code behind 'x' deletes 'x'.
    edit->SetBuffer(std::wstring{L'x', 1, 255, 0, 0, 1});
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    Tap(KEY_BACKSPACE);
    EXPECT_EQ(edit->GetCodedBuffer(), (std::wstring{1, 255, 0, 0, 1}));
    Tap(KEY_BACKSPACE); // at 0: nothing
    EXPECT_EQ(edit->GetBufferSize(), 5);
    Tap(KEY_DELETE); // the whole code
    EXPECT_EQ(edit->GetBufferSize(), 0);

    // Locked: no typing, no cursor; code may still edit.
    edit->SetBuffer(L"ab");
    edit->Lock();
    Type("z");
    Tap(KEY_ENTER, U'\r');
    EXPECT_EQ(edit->GetCodedBuffer(), L"ab");
    EXPECT_EQ(fonttest::AlphaRow(map, 1, 0, 12), "aaaabbbb....");
    edit->InsertString("q");
    EXPECT_EQ(edit->GetCodedBuffer(), L"qab");
    edit->Unlock();
    EXPECT_TRUE(edit->HandleKeyEvent(vfGUIEvents::kKeyUp, KEY_A, 0));
    EXPECT_FALSE(edit->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_CAPSLOCK, 0));
    // Escape is the control's own action.
    log.clear();
    Tap(KEY_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"Do(Edit)"}));
}

TEST_F(GUIMultiLineTest, FontSettingsAndBatchedUpdates) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    // Set before the map exists: kept by the set-up, the rest from the scheme.
    edit->SetFontSize(30);
    voDynamicTextMap* map = Map(edit);
    EXPECT_EQ(edit->GetFontSize(), 30);
    EXPECT_EQ(edit->GetFontFace(), "Block");
    EXPECT_EQ(edit->GetLineHeight(), 4) << "the nearest size of the face";
    // A new scheme takes every setting again.
    edit->UpdateColorScheme();
    EXPECT_EQ(edit->GetFontSize(), 12);

    // A batch lays out without drawing until it ends.
    edit->SetBuffer(L"zzz");
    edit->BeginUpdate();
    EXPECT_TRUE(edit->IsUpdating());
    edit->SetBuffer(L"one\ntwo");
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(Shown(map, 0), "zzz");
    edit->EndUpdate();
    EXPECT_EQ(View(map), (std::vector<std::string>{"one", "two", "", "", ""}));
}

TEST_F(GUIMultiLineTest, DeleteLinesFromTop) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    struct Case {
        std::wstring text;
        int count;
        std::wstring left;
    };
    const std::vector<Case> cases = {
        {L"one\ntwo", 1, L"two"},
        {L"one\r\ntwo\nthree", 2, L"two\nthree"},
        {L"no break", 1, L""},
        {L"", 3, L""},
        // A newline inside a colour code is no line break.
        {std::wstring{1, 10, 10, 10, 1} + L"a\nb", 1, L"b"},
    };
    for (const Case& c : cases) {
        edit->SetBuffer(c.text);
        edit->DeleteLinesFromTop(c.count);
        EXPECT_EQ(edit->GetCodedBuffer(), c.left);
        EXPECT_EQ(edit->GetCursor(), 0);
    }
}

TEST_F(GUIMultiLineTest, AScrollControlFollowsTheTopLine) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    voDynamicTextMap* map = Map(edit);
    vfGUIKnobCtrl* knob = Scroller(edit);
    ASSERT_EQ(edit->GetScrollControl(), knob);
    EXPECT_EQ(knob->GetStep(), 1.f);
    EXPECT_FALSE(knob->IsEnabled()) << "an empty text fits";

    edit->SetBuffer(Lines(0, 10));
    EXPECT_EQ(knob->GetMin(), 0.f);
    EXPECT_EQ(knob->GetMax(), 6.f);
    EXPECT_TRUE(knob->IsEnabled());
    EXPECT_EQ(knob->GetCurrValue(), 6.f) << "the maximum shows the start";
    edit->SetScrollPosition(9);
    EXPECT_EQ(edit->GetScrollPosition(), 6);
    EXPECT_EQ(knob->GetCurrValue(), 0.f);
    EXPECT_EQ(View(map), (std::vector<std::string>{"line6", "line7", "line8", "line9", ""}));
    EXPECT_TRUE(edit->ShowingEndOfBuffer());
    // The knob moved by the player scrolls the text.
    knob->SetCurrValue(4.f);
    knob->DoSomething();
    EXPECT_EQ(edit->GetScrollPosition(), 2);
    EXPECT_EQ(Shown(map, 0), "line2");

    // A text that fits disables the scroll control; growing enables it.
    edit->SetBuffer(L"short");
    EXPECT_EQ(knob->GetMax(), 0.f);
    EXPECT_FALSE(knob->IsEnabled());
    EXPECT_EQ(edit->GetScrollPosition(), 0);
    edit->SetBuffer(Lines(0, 6));
    EXPECT_EQ(knob->GetMax(), 2.f);
    EXPECT_TRUE(knob->IsEnabled());
    edit->SetScrollEnable(false);
    EXPECT_FALSE(knob->IsEnabled());
    edit->SetScrollEnable(true);
    EXPECT_TRUE(knob->IsEnabled());

    // The scroll control going first is forgotten.
    test::Imp(knob->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(edit->GetScrollControl(), nullptr);
    edit->SetBuffer(Lines(0, 20));
    edit->SetScrollPosition(3);
    EXPECT_EQ(edit->GetScrollPosition(), 3);
}

TEST_F(GUIMultiLineTest, TheEditControlGoingFirstLeavesItsScrollHandlerHarmless) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    vfGUIKnobCtrl* knob = Scroller(edit);
    Adopt({edit, knob}); // the dialog keeps the knob
    edit->SetBuffer(Lines(0, 10));
    test::Imp(edit->GetKey())->UnRegister();
    Process();
    ASSERT_NE(knob->GetHandler(), nullptr);
    knob->SetCurrValue(1.f);
    knob->DoSomething(); // tells nobody
}

// Edits redraw only the lines they change (gathered into one redraw per
// edit); what they leave in the text map is what a full redraw of the same
// text, view and cursor draws.
TEST_F(GUIMultiLineTest, EditsLeaveTheMapAsAFullRedrawWould) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    voDynamicTextMap* map = Map(edit);
    const auto pixels = [&] {
        std::vector<std::string> rows;
        for (uint32_t y = 0; y < kHeight; ++y)
            rows.push_back(fonttest::AlphaRow(map, y, 0, kWidth));
        return rows;
    };
    edit->SetBuffer(Lines(0, 3));
    edit->SetFocused(true);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<std::string> edited = pixels();
        edit->IUpdate();
        EXPECT_EQ(pixels(), edited);
    };
    for (wchar_t c : std::wstring(L" and more words that wrap"))
        edit->InsertChar(c);
    check("typed to the next lines, scrolling");
    edit->InsertChar(L'\n');
    check("a new line");
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferStart);
    edit->InsertString("front ");
    check("a string at the start");
    edit->DeleteChar();
    edit->DeleteChar();
    check("deleted");
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kLineEnd);
    edit->DeleteChar(); // joins two lines
    check("joined");
}

TEST_F(GUIMultiLineTest, TheCursorScrollsAnUnchainedControl) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    voDynamicTextMap* map = Map(edit);
    std::vector<std::string> log;
    edit->SetHandler(new NotingCtrlProc(&log));
    Adopt({edit});
    fDlg->SetHandler(new NotingDialogProc(&fDlgLog));
    edit->SetBuffer(Lines(0, 4));
    ShowDialog();
    fDlg->SetFocus(edit);
    // Lines 0 .. 3 are fully visible; the fifth is cut by the edge.
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    EXPECT_EQ(edit->GetScrollPosition(), 0);
    Tap(KEY_ENTER, U'\r');
    EXPECT_EQ(edit->GetScrollPosition(), 1) << "the new line is the last fully visible one";
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(Edit,1)"})) << "kScrollPosChanged";
    EXPECT_EQ(std::count(fDlgLog.begin(), fDlgLog.end(), "Do(Edit)"), 1)
        << "the dialog's handler hears the scroll too";
    EXPECT_EQ(Shown(map, 0), "line1");
    EXPECT_EQ(fonttest::AlphaRow(map, 13, 0, 4), "||..") << "the cursor on the empty line";
    Tap(KEY_UP);
    Tap(KEY_UP);
    Tap(KEY_UP);
    Tap(KEY_UP);
    EXPECT_EQ(edit->GetScrollPosition(), 0) << "up past the top scrolls back";
}

TEST_F(GUIMultiLineTest, TwoChainedControlsShareOneText) {
    vfGUIMultiLineEditCtrl* first = Edit("First", -3.f);
    vfGUIMultiLineEditCtrl* second = Edit("Second", 3.f);
    voDynamicTextMap* map1 = Map(first);
    voDynamicTextMap* map2 = Map(second);
    Adopt({first, second});
    std::vector<std::string> ends;
    struct Receiver : vfGUIMultiLineEditProc {
        std::vector<std::string>* log;
        void OnEndOfControlList(int32_t p) override { log->push_back("End" + std::to_string(p)); }
        void OnBeginningOfControlList(int32_t p) override {
            log->push_back("Begin" + std::to_string(p));
        }
    };
    auto receiver = std::make_unique<Receiver>();
    receiver->log = &ends;
    first->SetNext(second);
    second->SetEventProc(std::move(receiver)); // the chain's first control takes it
    first->SetBuffer(Lines(0, 12));
    EXPECT_EQ(second->GetScrollPosition(), 4);
    EXPECT_EQ(second->GetCodedBuffer(), Lines(0, 12));
    EXPECT_EQ(second->GetLineStarts(), first->GetLineStarts());
    EXPECT_EQ(View(map1), (std::vector<std::string>{"line0", "line1", "line2", "line3", ""}));
    EXPECT_EQ(View(map2), (std::vector<std::string>{"line4", "line5", "line6", "line7", ""}));

    ShowDialog();
    fDlg->SetFocus(first);
    for (int i = 0; i < 4; ++i)
        Tap(KEY_DOWN);
    EXPECT_EQ(fDlg->GetFocus(), second) << "the cursor passed into the second";
    EXPECT_EQ(second->GetCursor(), first->GetLineStarts()[4]);
    for (int i = 0; i < 3; ++i)
        Tap(KEY_DOWN);
    EXPECT_TRUE(ends.empty());
    Tap(KEY_DOWN);
    const int32_t line8 = first->GetLineStarts()[8];
    EXPECT_EQ(ends, (std::vector<std::string>{"End" + std::to_string(line8)}));

    // Typing into the second edits the one text; both show it.
    second->ISetCursor(first->GetLineStarts()[5]);
    Type("x");
    EXPECT_EQ(first->GetCodedBuffer().substr(first->GetLineStarts()[5], 6), L"xline5");
    EXPECT_EQ(Shown(map2, 1), "x|ine5") << "with the cursor after 'x'";
    EXPECT_EQ(Shown(map1, 0), "line0");
    // Up past its top goes back to the first.
    for (int i = 0; i < 2; ++i)
        Tap(KEY_UP);
    EXPECT_EQ(fDlg->GetFocus(), first);
    // The chain's start moves from code.
    first->SetGlobalStartLine(2);
    EXPECT_EQ(Shown(map1, 0), "line2");
    EXPECT_EQ(Shown(map2, 0), "line6");

    // A chain never loops; the second going first unlinks it.
    second->SetNext(first);
    EXPECT_EQ(second->GetNext(), nullptr);
    test::Imp(second->GetKey())->UnRegister();
    Process();
    EXPECT_EQ(first->GetNext(), nullptr);
    first->SetBuffer(L"alone");
    first->SetGlobalStartLine(0);
    EXPECT_EQ(Shown(map1, 0), "|lone") << "focused, with the cursor at 0";
}

TEST_F(GUIMultiLineTest, LinksAndTheWheelThroughTheInputChain) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    std::vector<std::string> log;
    edit->SetHandler(new NotingCtrlProc(&log));
    Adopt({edit});
    // "go " and a link of id 7 over "here", then plain text.
    std::wstring text = L"go ";
    text += std::wstring{3, 7, 3};
    text += L"here";
    text += std::wstring{3, 0xFFFF, 3};
    text += L" end";
    edit->SetBuffer(text);
    ShowDialog();
    // The map's 64 x 20 pixels span 0.25 .. 0.75: pixel (px, py) is at
    // 0.25 + px / 128, 0.25 + py / 40.
    const auto at = [](float px, float py) {
        return std::pair<float, float>(0.25f + px / 128.f, 0.25f + py / 40.f);
    };
    const auto [hx, hy] = at(26.f, 1.f); // on 'e' of "here"
    MouseTo(hx, hy);
    EXPECT_EQ(edit->GetCurrentLink(), 7);
    EXPECT_EQ(edit->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorPoised));
    Button(kLeftButtonDown);
    EXPECT_EQ(edit->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorClicked));
    EXPECT_NE(fDlg->GetFocus(), edit) << "a pressed link takes no focus";
    Button(kLeftButtonUp);
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(Edit,3)"})) << "kLinkClicked once";
    // Released elsewhere: the cursor moves there instead.
    log.clear();
    Button(kLeftButtonDown);
    const auto [ex, ey] = at(38.f, 1.f); // on 'n' of "end"
    MouseTo(ex, ey);
    Button(kLeftButtonUp);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(edit->GetCursor(), 15);
    EXPECT_EQ(edit->GetCurrentLink(), -1) << "past the link's end";
    // Focused, a plain click on the link moves the cursor; ctrl presses it.
    fDlg->SetFocus(edit);
    Click(hx, hy);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(edit->GetCursor(), 9);
    KeyDown(KEY_CTRL);
    Click(hx, hy);
    KeyUp(KEY_CTRL);
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(Edit,3)"}));

    // The wheel: 240 up two lines, -120 down one.
    edit->SetBuffer(Lines(0, 12));
    edit->SetScrollPosition(5);
    log.clear();
    Wheel(hx, hy, 240.f);
    EXPECT_EQ(edit->GetScrollPosition(), 3);
    Wheel(hx, hy, -120.f);
    EXPECT_EQ(edit->GetScrollPosition(), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"Ext(Edit,1)", "Ext(Edit,1)"}));
    // Outside the control the wheel does nothing to it.
    edit->HandleMouseWheel(crPoint3(0.9f, 0.9f, 120.f), 0);
    EXPECT_EQ(edit->GetScrollPosition(), 4);
}

TEST_F(GUIMultiLineTest, StrayCodeCharactersAndNoWidthEndCleanly) {
    vfGUIMultiLineEditCtrl* edit = Edit("Edit");
    Map(edit);
    // Typed code characters are dropped.
    for (wchar_t c : {wchar_t(1), wchar_t(2), wchar_t(3)})
        EXPECT_TRUE(edit->HandleKeyPress(c, 0));
    EXPECT_EQ(edit->GetBufferSize(), 0);
    edit->InsertString(std::string{'a', 1, 'b', 2, 3});
    EXPECT_EQ(edit->GetCodedBuffer(), L"ab");
    // A buffer ending in a lone or cut code keeps only complete codes; the
    // walks over what is left stay inside it.
    const std::wstring code{1, 5, 5, 5, 1};
    const std::vector<std::pair<std::wstring, std::wstring>> stray = {
        {{L'a', 1}, L"a"},
        {{L'a', 1, 9, 9}, {L'a', 9, 9}},
        {{L'a', 3, 4}, {L'a', 4}},
        {{2}, L""},
        {std::wstring{L'a'} + code + std::wstring{2, 7}, std::wstring{L'a'} + code + L'\a'},
    };
    for (const auto& [text, kept] : stray) {
        edit->SetBuffer(text);
        EXPECT_EQ(edit->GetCodedBuffer(), kept);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneBack);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordForward);
        edit->DeleteChar();
        edit->IPointToPosition(100, 1);
        edit->HandleMouseHover(crPoint3(0.5f, 0.26f, 0.f), vfGUIEvents::kCtrlDown);
    }
    // A control of no width puts one unit on each line and ends.
    crRef<voDynamicTextMap> none(new voDynamicTextMap, crStealRef);
    none->Create(0, 20, true);
    edit->SetDynTextMap(nullptr, none.Get());
    edit->IPostSetUpDynTextMap();
    edit->SetBuffer(std::wstring{L'a', L'b', 1, 5, 5, 5, 1, L'c'});
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<int32_t>{0, 1, 2, 7}));
    edit->SetDynTextMap(nullptr, nullptr);
}

TEST_F(GUIMultiLineTest, TheRecordNamesTheScrollControl) {
    fMgr->fLoadOnRequest = false;
    const voKey scroll = fMgr->AddKey("Scroll", vfGUIKnobCtrl::Index());
    // Written by an edit control without a key, as pages hold them.
    crRef<vfGUIMultiLineEditCtrl> writer(new vfGUIMultiLineEditCtrl, crStealRef);
    crRAMStream none;
    writer->Write(&none, fMgr);
    const std::vector<uint8_t> plain = test::StreamBytes(none);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back(), 0) << "no scroll control";
    std::vector<uint8_t> withKey(plain.begin(), plain.end() - 1);
    withKey.push_back(1);
    {
        crRAMStream keyBytes;
        fMgr->WriteKey(&keyBytes, scroll);
        const std::vector<uint8_t> k = test::StreamBytes(keyBytes);
        withKey.insert(withKey.end(), k.begin(), k.end());
    }
    // Read back with the key not loaded: written back the same.
    crRef<vfGUIMultiLineEditCtrl> read(new vfGUIMultiLineEditCtrl, crStealRef);
    crRAMStream in;
    test::Fill(in, withKey);
    read->Read(&in, fMgr);
    EXPECT_EQ(read->GetScrollControl(), nullptr);
    crRAMStream out;
    read->Write(&out, fMgr);
    EXPECT_EQ(test::StreamBytes(out), withKey);
    // Cut short, at the flag or inside the key: one refusal each.
    const std::vector<std::vector<uint8_t>> cuts = {
        std::vector<uint8_t>(plain.begin(), plain.end() - 1),
        std::vector<uint8_t>(withKey.begin(), withKey.end() - 2),
    };
    for (const std::vector<uint8_t>& bytes : cuts) {
        const size_t before = test::RefusalLines().size();
        crRef<vfGUIMultiLineEditCtrl> refused(new vfGUIMultiLineEditCtrl, crStealRef);
        crRAMStream s;
        test::Fill(s, bytes);
        refused->Read(&s, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1) << bytes.size();
        EXPECT_EQ(refused->GetScrollControl(), nullptr);
    }
}

} // namespace
