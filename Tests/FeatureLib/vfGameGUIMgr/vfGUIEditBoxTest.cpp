// The one-line edit box, driven through the real input chain (keyboard and
// mouse devices, the input interface manager, the GUI input layer, the
// dialog's focus) and read back from its text map: typing into a full
// buffer, the two halves of Enter, Escape, the handler's requests, the
// sideways scroll that keeps the cursor inside, clicks, key capture with
// the key names of two languages, and the record.
#include "GUIEditTestSupport.h"

#include "support/RecordBytes.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "voInputCore/voKeyMap.h"

namespace {

using guitest::NotingCtrlProc;

class GUIEditBoxTest : public guitest::GUIEditFixture {
protected:
    void SetUp() override {
        GUIEditFixture::SetUp();
        // 0.25 .. 0.75 of the screen both ways.
        fBox = Square<vfGUIEditBoxMod>("Edit", 0.f, 0.f, 10.f, 5.f);
        Adopt({fBox});
        fMap = GiveMap(fBox, kWidth, 12);
        fBox->SetHandler(new NotingCtrlProc(&fLog));
        ShowDialog();
        fDlg->SetFocus(fBox);
        fLog.clear();
    }
    // The text row (y 5) of the map, from the left margin.
    std::string Row(uint32_t x0 = 4, uint32_t count = kWidth - 8) const {
        return fonttest::AlphaRow(fMap, 5, x0, count);
    }
    size_t Count(const std::string& what) const {
        return static_cast<size_t>(std::count(fLog.begin(), fLog.end(), what));
    }

    static constexpr uint32_t kWidth = 40;
    vfGUIEditBoxMod* fBox = nullptr;
    voDynamicTextMap* fMap = nullptr;
    std::vector<std::string> fLog;
};

TEST_F(GUIEditBoxTest, TypingStopsAtTheBufferSize) {
    EXPECT_TRUE(fBox->HasFlag(vfGUIControlMod::kWantsInterest));
    EXPECT_TRUE(fBox->HasFlag(vfGUIControlMod::kTakesSpecialKeys));
    for (int i = 0; i < 129; ++i)
        Type(std::string(1, char('a' + i % 26)));
    EXPECT_EQ(fBox->GetWBuffer().size(), 128u);
    EXPECT_EQ(fBox->GetBuffer().c_str()[127], char('a' + 127 % 26));
    EXPECT_EQ(Count("Ext(Edit,0)"), 128u) << "no kValueChanging for the refused one";
    EXPECT_EQ(fBox->GetCursorPos(), 128u);

    // Editing in the middle: Home, Right, Delete, Backspace.
    fBox->SetText("abcd");
    Tap(KEY_HOME);
    Tap(KEY_RIGHT);
    Tap(KEY_RIGHT);
    Tap(KEY_DELETE);
    EXPECT_EQ(fBox->GetBuffer(), "abd");
    Tap(KEY_BACKSPACE);
    EXPECT_EQ(fBox->GetBuffer(), "ad");
    Type("x");
    EXPECT_EQ(fBox->GetBuffer(), "axd");
    Tap(KEY_END);
    Tap(KEY_DELETE); // at the end: nothing
    EXPECT_EQ(fBox->GetBuffer(), "axd");
    EXPECT_EQ(fBox->GetCursorPos(), 3u);
}

TEST_F(GUIEditBoxTest, EnterFiresAtItsReleaseAndOnlyAsOneGesture) {
    KeyDown(KEY_ENTER, U'\r');
    EXPECT_TRUE(fLog.empty()) << "nothing at the press";
    KeyUp(KEY_ENTER);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Edit)"}));
    EXPECT_FALSE(fBox->WasEscaped());

    // Another key between the press and the release disarms it.
    fLog.clear();
    KeyDown(KEY_ENTER, U'\r');
    Tap(KEY_LEFT);
    KeyUp(KEY_ENTER);
    EXPECT_TRUE(fLog.empty());
    // So does a release of another key.
    KeyDown(KEY_ENTER, U'\r');
    KeyUp(KEY_LEFT);
    KeyUp(KEY_ENTER);
    EXPECT_TRUE(fLog.empty());
    // A repeat of Enter keeps it armed.
    KeyDown(KEY_ENTER, U'\r');
    KeyDown(KEY_ENTER, U'\r', true);
    KeyUp(KEY_ENTER);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Edit)"}));
}

TEST_F(GUIEditBoxTest, EscapeFiresAtOnceAndIsToldOnce) {
    KeyDown(KEY_ESCAPE, 0x1B);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Edit)"}));
    EXPECT_TRUE(fBox->WasEscaped());
    EXPECT_FALSE(fBox->WasEscaped());
    KeyUp(KEY_ESCAPE);
    EXPECT_EQ(fLog.size(), 1u);
}

TEST_F(GUIEditBoxTest, TabAndTheArrowsAskTheHandler) {
    Tap(KEY_TAB, U'\t');
    Tap(KEY_UP);
    Tap(KEY_DOWN);
    EXPECT_EQ(fLog, (std::vector<std::string>{"Ext(Edit,1)", "Ext(Edit,2)", "Ext(Edit,3)"}));
    // Caps Lock is not the box's; the layer passes it on.
    EXPECT_FALSE(fBox->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_CAPSLOCK, 0));
    // Disabled, the box still edits but tells nobody.
    fLog.clear();
    fBox->SetEnabled(false);
    EXPECT_TRUE(fBox->HandleKeyPress(L'q', 0));
    EXPECT_TRUE(fBox->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_TAB, 0));
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(fBox->GetBuffer(), "q");
}

TEST_F(GUIEditBoxTest, TheTextScrollsToKeepTheCursorInside) {
    // 40 pixels wide: text at x 4 - scroll, the cursor a 2-pixel frame.
    Type("abc");
    EXPECT_EQ(Row(0, 20), "....aaaabbbbcccc||..");
    EXPECT_EQ(fBox->GetScrollPos(), 0);
    // The eighth character would put the cursor at 32 + 3 >= 40 - 6: the
    // text moves so that the cursor stands 10 pixels inside the edge.
    Type("defgh");
    EXPECT_EQ(fBox->GetScrollPos(), 2);
    EXPECT_EQ(Row(0, kWidth), "....aabbbbccccddddeeeeffffgggghhhh||....")
        << "the cursor at 40 - 6, the text clipped at 4 on the left";
    Type("ij");
    EXPECT_EQ(fBox->GetScrollPos(), 10);
    EXPECT_EQ(Row(kWidth - 10, 6), "jjjj||") << "the cursor stays where it was";
    // Back to the start: the scroll follows the cursor back to 0.
    Tap(KEY_HOME);
    EXPECT_EQ(fBox->GetScrollPos(), 0);
    EXPECT_EQ(Row(0, 12), "....||aabbbb");
    // Without the focus no cursor is drawn.
    fDlg->SetFocus(nullptr);
    EXPECT_EQ(Row(0, 12), "....aaaabbbb");
}

TEST_F(GUIEditBoxTest, AClickPutsTheCursorBetweenCharacters) {
    fBox->SetText("abcd");
    // The map's 40 pixels span 0.25 .. 0.75; pixel column p is at
    // 0.25 + p / 80.
    const auto column = [](float p) { return 0.25f + p / 80.f; };
    Click(column(5.f), 0.5f);
    EXPECT_EQ(fBox->GetCursorPos(), 0u) << "left of the first character's right edge";
    Click(column(9.f), 0.5f);
    EXPECT_EQ(fBox->GetCursorPos(), 1u);
    Click(column(38.f), 0.5f);
    EXPECT_EQ(fBox->GetCursorPos(), 4u) << "beyond the end";
    // Outside the box nothing moves.
    fBox->SetCursorToHome();
    crPoint3 outside(0.9f, 0.5f, 0.f);
    fBox->HandleMouseDown(outside, 0);
    EXPECT_EQ(fBox->GetCursorPos(), 0u);
}

TEST_F(GUIEditBoxTest, CaptureModeShowsTheKeysNameWithItsModifiers) {
    fBox->SetSpecialCaptureKeyMode(true);
    // A key without a name that is not a letter or digit.
    voKeyDef unnamed = KEY_UNMAPPED;
    for (uint32_t k = 1; k < 128; ++k) {
        if (voKeyMap::ConvertVKeyToChar(k).empty() && !(k >= KEY_A && k <= KEY_0)) {
            unnamed = static_cast<voKeyDef>(k);
            break;
        }
    }
    ASSERT_NE(unnamed, KEY_UNMAPPED);
    struct Case {
        voLocalization::Language lang;
        const char* shown;
    };
    for (const Case& c : {Case{voLocalization::kEnglish, "Shift+Ctrl+(unmapped)"},
                          Case{voLocalization::kGerman, "Umschalt+Strg+(NichtZugewiesen)"}}) {
        SCOPED_TRACE(c.shown);
        voLocalization::SetLanguage(c.lang);
        fLog.clear();
        KeyDown(KEY_SHIFT);
        KeyDown(KEY_CTRL);
        KeyDown(unnamed);
        KeyUp(unnamed);
        KeyUp(KEY_CTRL);
        KeyUp(KEY_SHIFT);
        EXPECT_EQ(fBox->GetBuffer(), c.shown);
        EXPECT_EQ(fBox->GetLastKeyCaptured(), unnamed);
        EXPECT_EQ(fBox->GetLastModifiersCaptured(),
                  vfGUIEditBoxMod::kShift | vfGUIEditBoxMod::kCtrl);
        EXPECT_EQ(fLog, (std::vector<std::string>{"Do(Edit)"}))
            << "the input layer keeps Shift and Ctrl as modifiers";
        EXPECT_EQ(fBox->GetCursorPos(), fBox->GetWBuffer().size());
    }
    // German has no key names of its own: a letter or digit key shows its
    // letter or digit, never the character of its key code.
    for (auto [key, shown] :
         {std::pair<voKeyDef, const char*>{KEY_A, "A"}, {KEY_Z, "Z"}, {KEY_1, "1"}, {KEY_0, "0"}}) {
        Tap(key);
        EXPECT_EQ(fBox->GetBuffer(), shown);
    }
    // Named keys in English, with the slash's name mended; Caps Lock is
    // captured like any key.
    voLocalization::SetLanguage(voLocalization::kEnglish);
    Tap(KEY_SLASH);
    EXPECT_EQ(fBox->GetBuffer(), "ForwardSlash");
    fBox->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_CAPSLOCK, 0);
    EXPECT_EQ(fBox->GetLastKeyCaptured(), KEY_CAPSLOCK);
    // A typed character still goes in as text.
    fBox->SetText("");
    EXPECT_TRUE(fBox->HandleKeyPress(L'k', 0));
    EXPECT_EQ(fBox->GetBuffer(), "k");
}

TEST_F(GUIEditBoxTest, TheBufferSizeAndTextCalls) {
    fBox->SetBufferSize(3);
    EXPECT_EQ(fBox->GetBuffer(), "");
    fBox->SetText("abcdef");
    EXPECT_EQ(fBox->GetBuffer(), "abc");
    EXPECT_EQ(fBox->GetCursorPos(), 0u);
    fBox->SetCursorToEnd();
    Type("x");
    EXPECT_EQ(fBox->GetBuffer(), "abc");
    fBox->ClearBuffer();
    EXPECT_EQ(fBox->GetBuffer(), "");
    // Characters of any value but 0, and text beyond the Basic Plane.
    fBox->SetBufferSize(8);
    fBox->SetText("\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(fBox->GetWBuffer().size(), 2u);
    EXPECT_EQ(fBox->GetBuffer(), "\xC3\xA9\xF0\x9F\x98\x80");
    fBox->SetCursorToEnd();
    EXPECT_TRUE(fBox->HandleKeyPress(L'\0', 0));
    EXPECT_TRUE(fBox->HandleKeyPress(wchar_t(1), 0));
    EXPECT_EQ(fBox->GetWBuffer().size(), 3u);
    // Nothing in the clipboard on this platform: a paste changes nothing.
    fLog.clear();
    KeyDown(KEY_CTRL);
    Tap(KEY_V);
    Tap(KEY_C);
    KeyUp(KEY_CTRL);
    EXPECT_EQ(fBox->GetWBuffer().size(), 3u);
    EXPECT_TRUE(fLog.empty());
}

TEST_F(GUIEditBoxTest, TheRecordIsTheControlRecord) {
    // Records are written and read by objects without a key, as the page
    // reader's are.
    crRef<vfGUIEditBoxMod> box(new vfGUIEditBoxMod, crStealRef);
    box->SetTagID(77);
    box->SetText("not stored");
    crRAMStream out;
    box->Write(&out, fMgr);
    crRAMStream plain;
    box->vfGUIControlMod::Write(&plain, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    EXPECT_EQ(bytes, test::StreamBytes(plain));
    crRef<vfGUIEditBoxMod> read(new vfGUIEditBoxMod, crStealRef);
    crRAMStream in;
    test::Fill(in, bytes);
    read->Read(&in, fMgr);
    EXPECT_EQ(read->GetTagID(), 77u);
    EXPECT_EQ(read->GetBuffer(), "");
    crRAMStream again;
    read->Write(&again, fMgr);
    EXPECT_EQ(test::StreamBytes(again), bytes);
    // Cut short: one refusal line.
    const size_t before = test::RefusalLines().size();
    crRAMStream cut;
    test::Fill(cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3));
    crRef<vfGUIEditBoxMod> refused(new vfGUIEditBoxMod, crStealRef);
    refused->Read(&cut, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

} // namespace
