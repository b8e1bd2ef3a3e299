/*
 * Checks how text becomes a key combo and how keys get their names, how a key map stores, binds
 * and finds its rows, and how a mouse map holds its mappings. A combo is a key plus modifier
 * flags, and a row joins a control code or a console command to two combo slots. The tests add
 * rows first, since binding without a row fails, then fill slots and read them back. Maps are
 * local to a test or case, while the current language is shared by the whole process, so tests
 * that change it do so through a scope object.
 */
#include "voInputCore/voKeyMap.h"
#include "voInputCore/voMouseMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Lang = voLocalization::Language;

// Sets the current language for one test and restores English afterwards.
class LanguageScope {
public:
    // The scope has to be a named local: an unnamed temporary would restore English at once.
    // Scopes do not nest, because the inner one leaves English behind and not the language of the
    // outer one.
    explicit LanguageScope(Lang lang) { voLocalization::SetLanguage(lang); }
    ~LanguageScope() { voLocalization::SetLanguage(voLocalization::kEnglish); }
};

constexpr voKeyCombo Combo(voKeyDef key, uint8_t flags = 0) {
    return voKeyCombo(key, flags);
}
constexpr uint8_t kS = voKeyCombo::kShift;
constexpr uint8_t kC = voKeyCombo::kCtrl;

// Turns a combo into "key/flags" in decimal, so a failed comparison prints both parts. A free slot
// reads "0/0", which the twin key test below compares against literally.
std::string Show(const voKeyCombo& combo) {
    return std::to_string(combo.fKey) + "/" + std::to_string(combo.fFlags);
}

// ---- Key names -------------------------------------------------------------

TEST(KeyNames, EnglishTableIsAscendingAndComplete) {
    std::set<std::string> names;
    uint32_t previous = 0;
    for (const voKeyMap::KeyName& row : voKeyMap::fKeyConversionEnglish) {
        // Starting from 0 with a strict comparison rejects key 0, a key listed twice and a row out
        // of order.
        EXPECT_GT(row.fKey, previous) << row.fName;
        previous = row.fKey;
        // insert reports false for a name already seen. Two keys sharing a name could not be told
        // apart when the name is parsed.
        EXPECT_TRUE(names.insert(row.fName).second) << row.fName;
    }
    // The count is fixed on purpose: adding or removing a named key means changing this number
    // too.
    EXPECT_EQ(names.size(), 93u);
    for (voKeyDef unnamed : {KEY_SCROLLLOCK, KEY_CTRL, KEY_ALT, KEY_UNMAPPED})
        EXPECT_EQ(voKeyMap::ConvertVKeyToChar(unnamed), "") << unnamed;
    // The spelling matters to parsing as well: "ForewardSlash" is accepted below and
    // "ForwardSlash" is not, so changing the name would change which texts can be read.
    EXPECT_EQ(voKeyMap::ConvertVKeyToChar(KEY_SLASH), "ForewardSlash");
    EXPECT_EQ(voKeyMap::ConvertVKeyToChar(KEY_PAGEDOWN), "PageDn");
}

TEST(KeyNames, ParsingInEnglish) {
    struct Case {
        const char* fText;
        voKeyCombo fCombo;
    };
    // Case is ignored, and the text before the first underscore names the key. The pieces after it
    // add Shift for S and Ctrl for C in either order, while unknown or empty pieces are skipped:
    // "A__S" splits into A, nothing and S, giving Shift+A. Without a known key the result is
    // kUnmapped and the modifiers are lost too, as in "_S".
    const Case cases[] = {
        {"Esc", Combo(KEY_ESCAPE)},
        {"esc", Combo(KEY_ESCAPE)},
        {"ESC", Combo(KEY_ESCAPE)},
        {"Escape", voKeyCombo::kUnmapped},
        {"A_C", Combo(KEY_A, kC)},
        {"A_S_C", Combo(KEY_A, kS | kC)},
        {"A_C_S", Combo(KEY_A, kS | kC)},
        {"a_s_c", Combo(KEY_A, kS | kC)},
        {"A_X", Combo(KEY_A)},
        {"A_", Combo(KEY_A)},
        {"A__S", Combo(KEY_A, kS)},
        {"_S", voKeyCombo::kUnmapped},
        {"", voKeyCombo::kUnmapped},
        {"ForewardSlash", Combo(KEY_SLASH)},
        {"ForwardSlash", voKeyCombo::kUnmapped},
        {"numpad+", Combo(KEY_NUMPAD_ADD)},
        {"NumPad0", Combo(KEY_NUMPAD0)},
        {"F12_S", Combo(KEY_F12, kS)},
        {"0", Combo(KEY_0)},
        {"q", Combo(KEY_Q)},
        {"Shift", Combo(KEY_SHIFT)},
        {"Ctrl", voKeyCombo::kUnmapped},
        {"Enter_C", Combo(KEY_ENTER, kC)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(voKeyMap::StringToKeyCombo(c.fText)), Show(c.fCombo)) << c.fText;
    }
}

// Every supported language parses the same names; a single letter or digit
// is always its own key, never the key whose usage id equals the character
// code ("Q" is 81, the down arrow; "1" is 49, the backslash).
TEST(KeyNames, ParsingInEveryLanguage) {
    struct Case {
        const char* fText;
        voKeyCombo fCombo;
    };
    // The single-character rule covers letters and digits only, so "?" names no key. Suffixes and
    // case work as in English.
    const Case cases[] = {
        {"Q", Combo(KEY_Q)},          {"q_S", Combo(KEY_Q, kS)},
        {"z", Combo(KEY_Z)},          {"1", Combo(KEY_1)},
        {"0_C", Combo(KEY_0, kC)},    {"9", Combo(KEY_9)},
        {"Esc", Combo(KEY_ESCAPE)},   {"UpArrow", Combo(KEY_UP)},
        {"f1", Combo(KEY_F1)},        {"Escape", voKeyCombo::kUnmapped},
        {"?", voKeyCombo::kUnmapped},
    };
    for (Lang lang : voLocalization::GetAllLanguages()) {
        // Declared inside the loop, so English is back before the next language is set and after
        // the last one.
        LanguageScope scope(lang);
        for (const Case& c : cases) {
            EXPECT_EQ(Show(voKeyMap::StringToKeyCombo(c.fText)), Show(c.fCombo))
                << c.fText << " in language " << lang;
        }
    }
}

TEST(KeyNames, DisplayNamesFollowTheLanguageTable) {
    struct Case {
        Lang fLang;
        const char* fEsc; // name of the escape key
    };
    const Case cases[] = {
        {voLocalization::kEnglish, "Esc"}, {voLocalization::kFrench, ""},
        {voLocalization::kGerman, ""},     {voLocalization::kSpanish, ""},
        {voLocalization::kItalian, ""},    {voLocalization::kJapanese, "Esc"},
        {voLocalization::kDutch, "Esc"},   {voLocalization::kCzech, "Esc"},
    };
    for (const Case& c : cases) {
        // The name comes from the table of the current language, so the language has to be set
        // before the look-up.
        LanguageScope scope(c.fLang);
        EXPECT_EQ(voKeyMap::ConvertVKeyToChar(KEY_ESCAPE), c.fEsc) << c.fLang;
    }
}

// ---- Rows and look-ups -----------------------------------------------------

TEST(KeyMap, RowsAreAddedOnce) {
    voKeyMap map;
    map.AddCode(B_CONTROL_JUMP, kControlFlagNormal);
    // A second add of the same code is ignored, and its toggle flag with it: the row keeps the
    // flags of the first add. Console names are compared without case but in full, so "GAME.CHAT"
    // is a duplicate and "Game.Chat2" a new row. Five adds leave three rows.
    map.AddCode(B_CONTROL_JUMP, kControlFlagToggle);
    map.AddConsoleCommand("Game.Chat");
    map.AddConsoleCommand("GAME.CHAT");
    map.AddConsoleCommand("Game.Chat2");
    ASSERT_EQ(map.GetNumBindings(), 3u);
    EXPECT_EQ(map.GetBinding(0)->GetCodeFlags(), kControlFlagNormal);
    const voKeyBinding* console = map.FindConsoleBinding("game.chat");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetCodeFlags(), 0x1000006u);
    // The look-up ignores case, but the row keeps the spelling it was first added with.
    EXPECT_EQ(console->GetExtendedString(), "Game.Chat");
    EXPECT_EQ(map.FindConsoleBinding("Game.Cha"), nullptr);
}

TEST(KeyMap, FindAllBindingsByKeyHonoursModifiersAndOrder) {
    voKeyMap map;
    map.AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal);
    map.AddCode(B_CONTROL_JUMP, kControlFlagNormal);
    ASSERT_TRUE(map.BindKey(Combo(KEY_W), B_CONTROL_MOVE_FORWARD));
    // W is already taken by Move Forward, yet this bind succeeds because the check for a used
    // combo compares the modifiers too.
    ASSERT_TRUE(map.BindKey(Combo(KEY_W, kS), B_CONTROL_JUMP));

    // Lists the codes in the order the rows are found, since the order is part of what is checked.
    auto codes = [&](const voKeyCombo& event) {
        std::vector<voKeyBinding*> rows;
        map.IFindAllBindingsByKey(event, rows);
        std::vector<int32_t> out;
        for (voKeyBinding* row : rows)
            out.push_back(row->GetCode());
        return out;
    };
    // A row fits when the event has at least the modifiers of its combo; extra ones do not matter.
    // Shift+W fits both rows, with Jump in front.
    EXPECT_EQ(codes(Combo(KEY_W, kS)),
              (std::vector<int32_t>{B_CONTROL_JUMP, B_CONTROL_MOVE_FORWARD}));
    EXPECT_EQ(codes(Combo(KEY_W, kS | kC)),
              (std::vector<int32_t>{B_CONTROL_JUMP, B_CONTROL_MOVE_FORWARD}));
    EXPECT_EQ(codes(Combo(KEY_W)), (std::vector<int32_t>{B_CONTROL_MOVE_FORWARD}));
    // Ctrl does not stand in for Shift, so Jump drops out, while the plain W row accepts the extra
    // Ctrl.
    EXPECT_EQ(codes(Combo(KEY_W, kC)), (std::vector<int32_t>{B_CONTROL_MOVE_FORWARD}));
    // A key the window could not name drives no row, although the free
    // slots hold key 0.
    EXPECT_TRUE(codes(Combo(KEY_UNMAPPED)).empty());
    EXPECT_TRUE(codes(Combo(KEY_UNMAPPED, kS)).empty());
}

// ---- Binding rules ---------------------------------------------------------

TEST(KeyMap, BindKeyRules) {
    // Each case starts from: Jump bound to (Space, -), Forward to (W, Up),
    // Backward free.
    struct Case {
        const char* fWhat;
        voKeyCombo fCombo;
        ControlEventCode fCode;
        voKeyMap::BindPref fPref;
        bool fResult;
        voKeyCombo fKey1, fKey2; // of the row for fCode afterwards
    };
    const Case cases[] = {
        {"free first slot", Combo(KEY_S), B_CONTROL_MOVE_BACKWARD, voKeyMap::kNoPreference, true,
         Combo(KEY_S), voKeyCombo::kUnmapped},
        {"second slot when first taken", Combo(KEY_J), B_CONTROL_JUMP, voKeyMap::kNoPreference,
         true, Combo(KEY_SPACE), Combo(KEY_J)},
        {"2nd preference alike", Combo(KEY_J), B_CONTROL_JUMP, voKeyMap::kNoPreference2nd, true,
         Combo(KEY_SPACE), Combo(KEY_J)},
        {"both taken overwrites first", Combo(KEY_I), B_CONTROL_MOVE_FORWARD,
         voKeyMap::kNoPreference, true, Combo(KEY_I), Combo(KEY_UP)},
        {"first always", Combo(KEY_J), B_CONTROL_JUMP, voKeyMap::kFirstAlways, true, Combo(KEY_J),
         voKeyCombo::kUnmapped},
        {"second always", Combo(KEY_J), B_CONTROL_MOVE_BACKWARD, voKeyMap::kSecondAlways, true,
         voKeyCombo::kUnmapped, Combo(KEY_J)},
        {"key used elsewhere", Combo(KEY_W), B_CONTROL_JUMP, voKeyMap::kNoPreference, false,
         Combo(KEY_SPACE), voKeyCombo::kUnmapped},
        {"same key other flags", Combo(KEY_W, kS), B_CONTROL_JUMP, voKeyMap::kNoPreference, true,
         Combo(KEY_SPACE), Combo(KEY_W, kS)},
        {"ctrl alone", Combo(KEY_CTRL), B_CONTROL_MOVE_BACKWARD, voKeyMap::kNoPreference, false,
         voKeyCombo::kUnmapped, voKeyCombo::kUnmapped},
        {"ctrl alone with shift", Combo(KEY_CTRL, kS), B_CONTROL_MOVE_BACKWARD,
         voKeyMap::kNoPreference, false, voKeyCombo::kUnmapped, voKeyCombo::kUnmapped},
        {"unmapped frees first", voKeyCombo::kUnmapped, B_CONTROL_MOVE_FORWARD,
         voKeyMap::kFirstAlways, true, voKeyCombo::kUnmapped, Combo(KEY_UP)},
        {"no row", Combo(KEY_K), B_CONTROL_DIVE, voKeyMap::kNoPreference, false,
         voKeyCombo::kUnmapped, voKeyCombo::kUnmapped},
    };
    for (const Case& c : cases) {
        voKeyMap map;
        map.AddCode(B_CONTROL_JUMP, kControlFlagNormal);
        map.AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal);
        map.AddCode(B_CONTROL_MOVE_BACKWARD, kControlFlagNormal);
        // The starting keys are set directly on the rows, so the setup does not depend on BindKey,
        // which is under test.
        map.FindBinding(B_CONTROL_JUMP)->SetKey1(Combo(KEY_SPACE));
        map.FindBinding(B_CONTROL_MOVE_FORWARD)->SetKey1(Combo(KEY_W));
        map.FindBinding(B_CONTROL_MOVE_FORWARD)->SetKey2(Combo(KEY_UP));

        EXPECT_EQ(map.BindKey(c.fCombo, c.fCode, c.fPref), c.fResult) << c.fWhat;
        // Dive has no row, so for that case the result of BindKey is the only thing checked.
        if (const voKeyBinding* row = map.FindBinding(c.fCode)) {
            EXPECT_EQ(Show(row->GetKey1()), Show(c.fKey1)) << c.fWhat;
            EXPECT_EQ(Show(row->GetKey2()), Show(c.fKey2)) << c.fWhat;
        }
    }
}

TEST(KeyMap, ConsoleCommandBindingAndClearing) {
    voKeyMap map;
    map.AddCode(B_CONTROL_JUMP, kControlFlagNormal);
    map.AddConsoleCommand("Game.Chat");
    ASSERT_TRUE(map.BindKey(Combo(KEY_SPACE), B_CONTROL_JUMP));

    // Space belongs to a control code, so the check for used combos spans code rows and console
    // rows alike.
    EXPECT_FALSE(map.BindKeyToConsoleCmd(Combo(KEY_SPACE), "Game.Chat")); // used
    EXPECT_FALSE(map.BindKeyToConsoleCmd(Combo(KEY_CTRL), "Game.Chat"));
    EXPECT_FALSE(map.BindKeyToConsoleCmd(Combo(KEY_T), "Game.Other")); // no row
    ASSERT_TRUE(map.BindKeyToConsoleCmd(Combo(KEY_T), "game.chat"));
    ASSERT_TRUE(map.BindKeyToConsoleCmd(Combo(KEY_Y), "Game.Chat")); // second slot
    const voKeyBinding* row = map.FindConsoleBinding("Game.Chat");
    EXPECT_EQ(Show(row->GetKey1()), Show(Combo(KEY_T)));
    EXPECT_EQ(Show(row->GetKey2()), Show(Combo(KEY_Y)));
    // Both taken: even the second preference overwrites the first slot.
    ASSERT_TRUE(map.BindKeyToConsoleCmd(Combo(KEY_U), "Game.Chat", voKeyMap::kSecondAlways));
    // The row goes from (T, Y) to (U, Y). Y stays in the second slot and is cleared further down.
    EXPECT_EQ(Show(row->GetKey1()), Show(Combo(KEY_U)));

    map.FindBinding(B_CONTROL_JUMP)->SetKey2(Combo(KEY_Y, kS));
    // Frees the slots that hold exactly one of the two combos, in code rows and console rows. Y
    // leaves the chat row and Space leaves Jump, but Shift+Y stays because its modifiers differ.
    map.EnsureKeysClear(Combo(KEY_Y), Combo(KEY_SPACE));
    EXPECT_EQ(Show(row->GetKey2()), Show(voKeyCombo::kUnmapped));
    EXPECT_EQ(Show(map.FindBinding(B_CONTROL_JUMP)->GetKey1()), Show(voKeyCombo::kUnmapped));
    EXPECT_EQ(Show(map.FindBinding(B_CONTROL_JUMP)->GetKey2()), Show(Combo(KEY_Y, kS)));
}

TEST(KeyMap, CheckAndBindDupe) {
    voKeyMap map;
    map.AddCode(B_CONTROL_MOVE_FORWARD, kControlFlagNormal); // (Up, -): gets NumPad8
    map.AddCode(B_CONTROL_JUMP, kControlFlagNormal);         // (Up_S, -): modifiers do not match
    map.AddCode(B_CONTROL_DIVE, kControlFlagNormal);         // (X, Up): full
    map.AddCode(B_CONTROL_DROP, kControlFlagNormal);         // (-, Left): twin to the first slot
    map.AddCode(B_CONTROL_EQUIP, kControlFlagNormal);        // (Down, -): twin already bound
    map.AddCode(B_CONTROL_EMOTE, kControlFlagNormal);        // holds NumPad2
    // Set directly because Up sits in two rows at once, Move Forward and Dive, which BindKey would
    // refuse.
    map.FindBinding(B_CONTROL_MOVE_FORWARD)->SetKey1(Combo(KEY_UP));
    map.FindBinding(B_CONTROL_JUMP)->SetKey1(Combo(KEY_UP, kS));
    map.FindBinding(B_CONTROL_DIVE)->SetKey1(Combo(KEY_X));
    map.FindBinding(B_CONTROL_DIVE)->SetKey2(Combo(KEY_UP));
    map.FindBinding(B_CONTROL_DROP)->SetKey2(Combo(KEY_LEFT));
    map.FindBinding(B_CONTROL_EQUIP)->SetKey1(Combo(KEY_DOWN));
    map.FindBinding(B_CONTROL_EMOTE)->SetKey1(Combo(KEY_NUMPAD2));

    // A row that holds the first key without modifiers gets the second key in its free slot,
    // whichever of the two that is. Nothing happens when both slots are full or the second key is
    // already in use: NumPad2 belongs to Emote, so the row with Down keeps its free slot.
    map.ICheckAndBindDupe(KEY_UP, KEY_NUMPAD8);
    map.ICheckAndBindDupe(KEY_LEFT, KEY_NUMPAD4);
    map.ICheckAndBindDupe(KEY_DOWN, KEY_NUMPAD2);

    auto slots = [&](ControlEventCode code) {
        const voKeyBinding* row = map.FindBinding(code);
        return Show(row->GetKey1()) + " " + Show(row->GetKey2());
    };
    EXPECT_EQ(slots(B_CONTROL_MOVE_FORWARD), Show(Combo(KEY_UP)) + " " + Show(Combo(KEY_NUMPAD8)));
    EXPECT_EQ(slots(B_CONTROL_JUMP), Show(Combo(KEY_UP, kS)) + " 0/0");
    EXPECT_EQ(slots(B_CONTROL_DIVE), Show(Combo(KEY_X)) + " " + Show(Combo(KEY_UP)));
    EXPECT_EQ(slots(B_CONTROL_DROP), Show(Combo(KEY_NUMPAD4)) + " " + Show(Combo(KEY_LEFT)));
    EXPECT_EQ(slots(B_CONTROL_EQUIP), Show(Combo(KEY_DOWN)) + " 0/0");
}

// ---- Mouse maps ------------------------------------------------------------

TEST(MouseMap, MappingsAreOwnedOnce) {
    voMouseMap map;
    auto* walk =
        new voMouseInfo(B_CONTROL_MOVE_FORWARD, kControlFlagLeftButton, 0.2f, 0.8f, 0.f, 0.5f);
    map.AddMapping(walk);
    // Adding the same pointer again must not create a second entry. The test deletes none of these
    // objects itself, as they are handed over to the map.
    map.AddMapping(walk);
    map.AddMapping(new voMouseInfo(A_CONTROL_TURN, kControlFlagXAxisEvent));
    ASSERT_EQ(map.GetNumMappings(), 2u);
    // This mapping was made without a box and gets the full range, 0 to 1 in both directions. The
    // fields hold low and high pairs, not a corner and a size: the 0.8 passed second for the first
    // mapping ends up in fY.
    const crPoint4& whole = map.GetMapping(1)->fBox;
    EXPECT_EQ(whole.fX, 0.f);
    EXPECT_EQ(whole.fY, 1.f);
    EXPECT_EQ(whole.fZ, 0.f);
    EXPECT_EQ(whole.fW, 1.f);
    EXPECT_EQ(map.GetMapping(0)->fBox.fY, 0.8f);
}

} // namespace
