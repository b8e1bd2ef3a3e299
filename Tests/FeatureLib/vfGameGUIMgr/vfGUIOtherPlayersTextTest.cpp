// Other players' words in a multi-line edit control. A script shows a chat
// line or a note by handing its text to the control (setString, SetBuffer
// with text); whoever wrote it may have put code characters in it. Its
// colours and styles act; its links do not: their code characters show as
// text, and a click on the words reaches no link. The control's own links,
// put in as codes (InsertLink, the coded text), still act. A script's coded
// text (setEncodedBuffer) is such a text too: of its links only those of ids
// the control made act.
#include "GUIEditTestSupport.h"

#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include <algorithm>

namespace {

using guitest::NotingCtrlProc;

constexpr wchar_t kShownLink = 0x2403;

class OtherPlayersTextTest : public guitest::GUIEditFixture {
protected:
    void SetUp() override {
        GUIEditFixture::SetUp();
        fEdit = Square<vfGUIMultiLineEditCtrl>("Chat", 0.f, 0.f, 10.f, 5.f);
        GiveMap(fEdit, 64, 20);
        fEdit->SetHandler(new NotingCtrlProc(&fLog));
        Adopt({fEdit});
        ShowDialog();
    }
    void TearDown() override {
        fEdit->SetHandler(nullptr);
        GUIEditFixture::TearDown();
    }
    // A click with ctrl held (links act then, focused or not) on the fourth
    // character cell of the first line (the map's 64 x 20 pixels span
    // 0.25 .. 0.75 both ways, four pixels a cell); how many link clicks the
    // handler was told of.
    size_t LinksClickedAtFourthCell() {
        fLog.clear();
        KeyDown(KEY_CTRL);
        Click(0.25f + 14.f / 128.f, 0.25f + 1.f / 40.f);
        KeyUp(KEY_CTRL);
        return static_cast<size_t>(std::count(fLog.begin(), fLog.end(), "Ext(Chat,3)"));
    }

    vfGUIMultiLineEditCtrl* fEdit = nullptr;
    std::vector<std::string> fLog;
};

TEST_F(OtherPlayersTextTest, TheirColoursAndStylesActTheirLinksShowAsText) {
    const std::wstring colour{1, 200, 100, 50, 1};
    const std::wstring style{2, 1, 2};
    const std::wstring link{3, 7, 3};
    const std::wstring shownLink{kShownLink, 7, kShownLink};
    struct Case {
        const char* what;
        std::wstring text;  // as the other player wrote it
        std::wstring coded; // what the control holds
        std::wstring plain; // the text without its codes
    };
    const Case cases[] = {
        {"a colour", L"hi " + colour + L"there", L"hi " + colour + L"there", L"hi there"},
        {"a style", L"hi " + style + L"there", L"hi " + style + L"there", L"hi there"},
        {"a link", L"go " + link + L"here", L"go " + shownLink + L"here",
         L"go " + shownLink + L"here"},
        {"a link closed by another", L"go " + link + L"here" + link,
         L"go " + shownLink + L"here" + shownLink, L"go " + shownLink + L"here" + shownLink},
        {"a code cut short", L"hi " + std::wstring{1, 200} + L"x", L"hi \u00C8x", L"hi \u00C8x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fEdit->SetBuffer(ST::string::from_wchar(c.text));
        EXPECT_EQ(fEdit->GetCodedBuffer(), c.coded);
        EXPECT_EQ(fEdit->GetNonCodedBuffer(), c.plain);
        EXPECT_EQ(LinksClickedAtFourthCell(), 0u);
        EXPECT_EQ(fEdit->GetCurrentLink(), -1);
    }

    // The same link in the control's own coded text, and one it puts in
    // itself, act.
    fEdit->SetBuffer(L"go " + link + L"here");
    EXPECT_EQ(LinksClickedAtFourthCell(), 1u);
    fEdit->ClearBuffer();
    fEdit->InsertString("go ");
    fEdit->InsertLink(9);
    fEdit->InsertString("here");
    EXPECT_EQ(LinksClickedAtFourthCell(), 1u);
    EXPECT_EQ(fEdit->GetCurrentLink(), 9);
}

TEST_F(OtherPlayersTextTest, AScriptsCodedTextKeepsOnlyTheLinksTheControlMade) {
    const std::wstring colour{1, 200, 100, 50, 1};
    const std::wstring link7{3, 7, 3};
    const std::wstring link9{3, 9, 3};
    const std::wstring end{3, 0xFFFF, 3};

    // The control's own link, read out and handed back, still acts.
    fEdit->InsertString("go ");
    fEdit->InsertLink(9);
    fEdit->InsertString("here");
    fEdit->ClearLink();
    const std::wstring own = fEdit->GetCodedBuffer();
    ASSERT_EQ(own, L"go " + link9 + L"here" + end);
    fEdit->ClearBuffer();
    fEdit->SetScriptCodedBuffer(own);
    EXPECT_EQ(fEdit->GetCodedBuffer(), own);
    EXPECT_EQ(LinksClickedAtFourthCell(), 1u);

    struct Case {
        const char* what;
        std::wstring text;  // as the script hands it in
        std::wstring coded; // what the control holds
        size_t clicked;     // link clicks at the fourth cell
    };
    const Case cases[] = {
        {"a link of an id the control never made", L"go " + link7 + L"here",
         L"go \u2403\u0007\u2403here", 0},
        {"its colour acts", L"go " + colour + link7 + L"here",
         L"go " + colour + L"\u2403\u0007\u2403here", 0},
        // A unit of the shown link that would open a code is left out, so
        // that nothing it shows becomes one.
        {"a link whose id is a code character", L"go " + std::wstring{3, 3, 3} + L"x" + link7,
         L"go \u2403\u2403x\u2403\u0007\u2403", 0},
        {"a link of the id the control made", L"go " + link9 + L"there", L"go " + link9 + L"there",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fEdit->SetScriptCodedBuffer(c.text);
        EXPECT_EQ(fEdit->GetCodedBuffer(), c.coded);
        EXPECT_EQ(fEdit->GetCursor(), 0);
        EXPECT_EQ(LinksClickedAtFourthCell(), c.clicked);
    }
}

} // namespace
