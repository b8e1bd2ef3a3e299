// What a key types into the text controls, through the real input chain: a
// control character that comes with a key (the Delete key's DEL, a layout's
// C1 control) is no character of the text, while every printable one is.
#include "GUIEditTestSupport.h"

#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

namespace {

class GUITypedCharactersTest : public guitest::GUIEditFixture {
protected:
    void SetUp() override {
        GUIEditFixture::SetUp();
        fEdit = Square<vfGUIMultiLineEditCtrl>("Lines", -0.2f, 0.f, 10.f, 0.1f);
        fBox = Square<vfGUIEditBoxMod>("Box", 0.2f, 0.f, 10.f, 0.1f);
        Adopt({fEdit, fBox});
        GiveMap(fEdit, 64, 20);
        GiveMap(fBox, 40, 12);
        ShowDialog();
    }

    vfGUIMultiLineEditCtrl* fEdit = nullptr;
    vfGUIEditBoxMod* fBox = nullptr;
};

TEST_F(GUITypedCharactersTest, ControlCharactersAreNotTypedPrintableOnesAre) {
    struct Case {
        const char* fWhat;
        voKeyDef fKey;
        char32_t fChar;
        std::wstring fAfter; // the text "ab" after the key, the cursor at its end
    };
    const Case cases[] = {
        {"Delete with DEL (127)", KEY_DELETE, 0x7F, L"ab"},
        {"a key with DEL", KEY_A, 0x7F, L"ab"},
        {"a key with NEL (U+0085)", KEY_A, 0x85, L"ab"},
        {"a key with U+009F", KEY_A, 0x9F, L"ab"},
        {"a key with the unit separator (U+001F)", KEY_A, 0x1F, L"ab"},
        {"a no-break space (U+00A0)", KEY_SPACE, 0xA0, L"ab\u00A0"},
        {"e with an acute accent", KEY_E, 0xE9, L"ab\u00E9"},
        {"a tilde", KEY_A, U'~', L"ab~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        fDlg->SetFocus(fEdit);
        fEdit->SetBuffer(L"ab");
        fEdit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
        Tap(c.fKey, c.fChar);
        EXPECT_EQ(fEdit->GetCodedBuffer(), c.fAfter) << "multi-line edit";

        fDlg->SetFocus(fBox);
        fBox->SetText("ab");
        Tap(KEY_END);
        Tap(c.fKey, c.fChar);
        EXPECT_EQ(fBox->GetWBuffer(), c.fAfter) << "edit box";
    }
}

} // namespace
