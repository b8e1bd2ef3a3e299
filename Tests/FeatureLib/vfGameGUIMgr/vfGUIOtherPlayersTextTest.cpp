// Other players' words in a multi-line edit control. A script shows a chat
// line or a note by handing its text to the control (setString, SetBuffer
// with text); whoever wrote it may have put code characters in it. Its
// colours and styles act; its links do not: their code characters show as
// text, and a click on the words reaches no link. The control's own links,
// put in as codes (InsertLink, the coded text), still act.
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

} // namespace
