/*
 * Turns key names into combos and decides which rows of a map a key drives. AddCode or
 * AddConsoleCommand must create a row before BindKey or BindKeyToConsoleCmd can put a combo in it.
 * Binding compares combos exactly, key and flags, while IFindAllBindingsByKey matches an event
 * loosely, so that extra held modifiers do not stop a row. The look-ups scan fBindings in the
 * order the rows were added and hand out pointers into it, which ClearAll makes invalid.
 */
#include "voInputCore/voKeyMap.h"

#include "CoreLib/crAscii.h"

namespace {

constexpr uint32_t kConsoleCommandFlags =
    kControlFlagNoRepeat | kControlFlagDownEvent | kControlFlagNoDeactivate;

// The key of a one-character name that is an ASCII letter or digit, or
// KEY_UNMAPPED for anything else.
voKeyDef IKeyOfCharacter(char c) {
    // Folding the case first makes "q" and "Q" the same key: 'Q' - 'A' is 16, so both give KEY_A +
    // 16. This needs the letter codes to be consecutive in voKeyDef.
    c = crAscii::ToUpper(c);
    if (crAscii::IsUpper(c))
        return static_cast<voKeyDef>(KEY_A + (c - 'A'));
    // Zero is tested apart because the digit arithmetic below counts from KEY_1: '7' gives KEY_1 +
    // 6.
    if (c == '0')
        return KEY_0;
    if (c >= '1' && c <= '9')
        return static_cast<voKeyDef>(KEY_1 + (c - '1'));
    return KEY_UNMAPPED;
}

// The comparison ignores case, so "esc" finds "Esc". An empty table yields KEY_UNMAPPED, which
// lets the caller go on to its next fallback.
voKeyDef IFindKeyName(std::span<const voKeyMap::KeyName> table, const ST::string& name) {
    for (const voKeyMap::KeyName& row : table) {
        if (name.compare_i(row.fName) == 0)
            return row.fKey;
    }
    return KEY_UNMAPPED;
}

// Whether an underscore followed by `lower` or its upper-case form occurs.
// The search ends at an underscore that closes the string.
bool IHasModifierMark(const ST::string& text, char lower) {
    const char upper = static_cast<char>(lower - 'a' + 'A');
    // Only the character right after an underscore counts. In "A_S_C" the search for 'c' passes
    // the underscore at index 1, which is followed by S, and succeeds at the one at index 3.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_')
            continue;
        if (i + 1 == text.size())
            return false;
        if (text[i + 1] == lower || text[i + 1] == upper)
            return true;
    }
    return false;
}

} // namespace

// ---- Key-name tables ---------------------------------------------------

const voKeyMap::KeyName voKeyMap::fKeyConversionEnglish[kNumEnglishKeyNames] = {
    {KEY_A, "A"},
    {KEY_B, "B"},
    {KEY_C, "C"},
    {KEY_D, "D"},
    {KEY_E, "E"},
    {KEY_F, "F"},
    {KEY_G, "G"},
    {KEY_H, "H"},
    {KEY_I, "I"},
    {KEY_J, "J"},
    {KEY_K, "K"},
    {KEY_L, "L"},
    {KEY_M, "M"},
    {KEY_N, "N"},
    {KEY_O, "O"},
    {KEY_P, "P"},
    {KEY_Q, "Q"},
    {KEY_R, "R"},
    {KEY_S, "S"},
    {KEY_T, "T"},
    {KEY_U, "U"},
    {KEY_V, "V"},
    {KEY_W, "W"},
    {KEY_X, "X"},
    {KEY_Y, "Y"},
    {KEY_Z, "Z"},
    {KEY_1, "1"},
    {KEY_2, "2"},
    {KEY_3, "3"},
    {KEY_4, "4"},
    {KEY_5, "5"},
    {KEY_6, "6"},
    {KEY_7, "7"},
    {KEY_8, "8"},
    {KEY_9, "9"},
    {KEY_0, "0"},
    {KEY_ESCAPE, "Esc"},
    {KEY_BACKSPACE, "Backspace"},
    {KEY_TAB, "Tab"},
    {KEY_SPACE, "SpaceBar"},
    {KEY_DASH, "Minus"},
    {KEY_EQUAL, "Plus"},
    {KEY_LBRACKET, "LeftBracket"},
    {KEY_RBRACKET, "RightBracket"},
    {KEY_BACKSLASH, "Backslash"},
    {KEY_SEMICOLON, "Semicolon"},
    {KEY_QUOTE, "Quote"},
    {KEY_TILDE, "Tilde"},
    {KEY_COMMA, "Comma"},
    {KEY_PERIOD, "Period"},
    // Spelled so in every stored binding.
    {KEY_SLASH, "ForewardSlash"},
    {KEY_CAPSLOCK, "CapsLock"},
    {KEY_F1, "F1"},
    {KEY_F2, "F2"},
    {KEY_F3, "F3"},
    {KEY_F4, "F4"},
    {KEY_F5, "F5"},
    {KEY_F6, "F6"},
    {KEY_F7, "F7"},
    {KEY_F8, "F8"},
    {KEY_F9, "F9"},
    {KEY_F10, "F10"},
    {KEY_F11, "F11"},
    {KEY_F12, "F12"},
    {KEY_PRINTSCREEN, "PrintScrn"},
    {KEY_PAUSE, "Pause"},
    {KEY_INSERT, "Insert"},
    {KEY_HOME, "Home"},
    {KEY_PAGEUP, "PageUp"},
    {KEY_DELETE, "Delete"},
    {KEY_END, "End"},
    {KEY_PAGEDOWN, "PageDn"},
    {KEY_RIGHT, "RightArrow"},
    {KEY_LEFT, "LeftArrow"},
    {KEY_DOWN, "DownArrow"},
    {KEY_UP, "UpArrow"},
    {KEY_NUMPAD_DIVIDE, "NumPad/"},
    {KEY_NUMPAD_MULTIPLY, "NumPad*"},
    {KEY_NUMPAD_SUBTRACT, "NumPad-"},
    {KEY_NUMPAD_ADD, "NumPad+"},
    {KEY_NUMPAD1, "NumPad1"},
    {KEY_NUMPAD2, "NumPad2"},
    {KEY_NUMPAD3, "NumPad3"},
    {KEY_NUMPAD4, "NumPad4"},
    {KEY_NUMPAD5, "NumPad5"},
    {KEY_NUMPAD6, "NumPad6"},
    {KEY_NUMPAD7, "NumPad7"},
    {KEY_NUMPAD8, "NumPad8"},
    {KEY_NUMPAD9, "NumPad9"},
    {KEY_NUMPAD0, "NumPad0"},
    {KEY_NUMPAD_PERIOD, "NumPad."},
    {KEY_ENTER, "Enter"},
    {KEY_SHIFT, "Shift"},
};

constinit const voKeyMap::LanguageTable voKeyMap::fLangMap[kNumLanguageTables] = {
    {voLocalization::kEnglish, fKeyConversionEnglish},
    {voLocalization::kFrench, fKeyConversionFrench},
    {voLocalization::kGerman, fKeyConversionGerman},
    {voLocalization::kSpanish, fKeyConversionSpanish},
    {voLocalization::kItalian, fKeyConversionItalian},
};

// The English fallback serves only a language with no entry in fLangMap; a listed language gets
// its own span, even an empty one.
std::span<const voKeyMap::KeyName> voKeyMap::GetKeyConversion() {
    const voLocalization::Language lang = voLocalization::GetLanguage();
    for (const LanguageTable& entry : fLangMap) {
        if (entry.fLanguage == lang)
            return entry.fTable;
    }
    return fKeyConversionEnglish;
}

ST::string voKeyMap::ConvertVKeyToChar(uint32_t key) {
    for (const KeyName& row : GetKeyConversion()) {
        if (row.fKey == key)
            return ST::string(row.fName);
    }
    return ST::string();
}

voKeyCombo voKeyMap::StringToKeyCombo(const ST::string& keyStr) {
    uint8_t flags = 0;
    if (IHasModifierMark(keyStr, 's'))
        flags |= voKeyCombo::kShift;
    if (IHasModifierMark(keyStr, 'c'))
        flags |= voKeyCombo::kCtrl;

    // The name ends at the first underscore, so the order of the modifier marks does not matter:
    // "A_C_S" and "A_S_C" both give the name "A" with flags 3. A negative result means there is no
    // underscore and the whole string is the name.
    const ptrdiff_t underscore = keyStr.find('_');
    const ST::string name = underscore < 0 ? keyStr : keyStr.left(static_cast<size_t>(underscore));

    voKeyDef key = IFindKeyName(GetKeyConversion(), name);
    // A single letter or digit names its key in every language, also in
    // those whose tables are empty: its character code would be another
    // key's usage id ("Q" is 81, the down arrow).
    if (key == KEY_UNMAPPED && name.size() == 1)
        key = IKeyOfCharacter(name[0]);
    // The last resort is the other languages' tables, so a binding written with English names
    // still parses elsewhere. With French current, "Esc" misses the empty French table, is too
    // long for the one-character rule, and is found in the English one. The current language is
    // skipped because it was searched above.
    if (key == KEY_UNMAPPED) {
        const voLocalization::Language current = voLocalization::GetLanguage();
        for (const LanguageTable& entry : fLangMap) {
            if (entry.fLanguage == current)
                continue;
            key = IFindKeyName(entry.fTable, name);
            if (key != KEY_UNMAPPED)
                break;
        }
    }
    // The flags are dropped with the unknown key: a combo of KEY_UNMAPPED with Shift would not
    // equal kUnmapped, and a slot holding it would not count as free.
    if (key == KEY_UNMAPPED)
        return voKeyCombo::kUnmapped;
    return voKeyCombo(key, flags);
}

// ---- Rows ---------------------------------------------------------------

void voKeyMap::AddCode(ControlEventCode code, uint32_t codeFlags) {
    // A repeated code leaves the existing row as it is, with its flags and its bound keys.
    if (IFindBinding(code))
        return;
    fBindings.push_back(std::make_unique<voKeyBinding>(code, codeFlags, voKeyCombo::kUnmapped,
                                                       voKeyCombo::kUnmapped));
}

void voKeyMap::AddConsoleCommand(const ST::string& command) {
    // Console rows all share one control code, so the command text is what tells them apart.
    if (IFindConsoleBinding(command))
        return;
    fBindings.push_back(std::make_unique<voKeyBinding>(B_CONTROL_CONSOLE_COMMAND,
                                                       kConsoleCommandFlags, voKeyCombo::kUnmapped,
                                                       voKeyCombo::kUnmapped, command));
}

voKeyBinding* voKeyMap::IFindBinding(ControlEventCode code) const {
    for (const auto& row : fBindings) {
        if (row->GetCode() == code)
            return row.get();
    }
    return nullptr;
}

// Equality is exact here, so A and Shift+A are different combos. kUnmapped would match the first
// row with a free slot, which is why the binding methods test for KEY_UNMAPPED before they call
// this.
voKeyBinding* voKeyMap::IFindBindingByKey(const voKeyCombo& combo) const {
    for (const auto& row : fBindings) {
        if (row->HasKey(combo))
            return row.get();
    }
    return nullptr;
}

void voKeyMap::IFindAllBindingsByKey(const voKeyCombo& event,
                                     std::vector<voKeyBinding*>& list) const {
    // A free slot holds no key: an event of a key the window could not name
    // (code 0) must not drive every row that has a free slot.
    if (event.fKey == KEY_UNMAPPED)
        return;
    // An event of A with Shift held satisfies both a slot for A and one for Shift+A, while a plain
    // A satisfies only the first. A row is put in once even when both its slots match, and entries
    // already in the list move back behind the new ones.
    for (const auto& row : fBindings) {
        if (row->GetKey1().IsSatisfiedBy(event) || row->GetKey2().IsSatisfiedBy(event))
            list.insert(list.begin(), row.get());
    }
}

voKeyBinding* voKeyMap::IFindConsoleBinding(const ST::string& command) const {
    for (const auto& row : fBindings) {
        if (row->GetCode() == B_CONTROL_CONSOLE_COMMAND &&
            row->GetExtendedString().compare_i(command) == 0)
            return row.get();
    }
    return nullptr;
}

// ---- Binding ------------------------------------------------------------

bool voKeyMap::BindKey(const voKeyCombo& combo, ControlEventCode code, BindPref pref) {
    if (combo.fKey == KEY_CTRL)
        return false;
    // The combo is refused even when the row being bound already holds it; call EnsureKeysClear
    // first to move a key. An unmapped key skips the test, because free slots may occur in many
    // rows.
    if (combo.fKey != KEY_UNMAPPED && IFindBindingByKey(combo))
        return false;
    voKeyBinding* row = IFindBinding(code);
    if (!row)
        return false;

    bool first;
    switch (pref) {
    case kFirstAlways:
        first = true;
        break;
    case kSecondAlways:
        first = false;
        break;
    default:
        // The first free slot; with both taken the first is overwritten.
        first =
            row->GetKey1() == voKeyCombo::kUnmapped || !(row->GetKey2() == voKeyCombo::kUnmapped);
        break;
    }
    if (first)
        row->SetKey1(combo);
    else
        row->SetKey2(combo);
    return true;
}

bool voKeyMap::BindKeyToConsoleCmd(const voKeyCombo& combo, const ST::string& command,
                                   BindPref pref) {
    if (combo.fKey == KEY_CTRL)
        return false;
    if (combo.fKey != KEY_UNMAPPED && IFindBindingByKey(combo))
        return false;
    voKeyBinding* row = IFindConsoleBinding(command);
    if (!row)
        return false;

    // Slot two is chosen only when slot one is taken and slot two is free. With both taken, slot
    // one is overwritten and its old key no longer drives the command.
    if (pref != kFirstAlways && !(row->GetKey1() == voKeyCombo::kUnmapped) &&
        row->GetKey2() == voKeyCombo::kUnmapped)
        row->SetKey2(combo);
    else
        row->SetKey1(combo);
    return true;
}

void voKeyMap::EnsureKeysClear(const voKeyCombo& key1, const voKeyCombo& key2) {
    if (!(key1 == voKeyCombo::kUnmapped))
        UnmapKey(key1);
    if (!(key2 == voKeyCombo::kUnmapped))
        UnmapKey(key2);
}

// Both slots of every row are checked without stopping at the first hit. The match is exact, so
// unmapping A leaves Shift+A bound.
void voKeyMap::UnmapKey(const voKeyCombo& combo) {
    for (const auto& row : fBindings) {
        if (row->GetKey1() == combo)
            row->SetKey1(voKeyCombo::kUnmapped);
        if (row->GetKey2() == combo)
            row->SetKey2(voKeyCombo::kUnmapped);
    }
}

// For a row holding only the up arrow and a number-pad 8 twin, the free slot receives the
// number-pad key and either key then drives the row.
void voKeyMap::ICheckAndBindDupe(voKeyDef source, voKeyDef twin) {
    std::vector<voKeyBinding*> rows;
    IFindAllBindingsByKey(voKeyCombo(source, 0), rows);
    for (voKeyBinding* row : rows) {
        const bool firstFree = row->GetKey1() == voKeyCombo::kUnmapped;
        const bool secondFree = row->GetKey2() == voKeyCombo::kUnmapped;
        // A full row is left alone, so a twin never displaces a key that was already bound.
        if (!firstFree && !secondFree)
            continue;
        // The one taken slot holds the source key (only unmodified slots
        // match), so the twin takes its flags.
        const voKeyCombo& taken = firstFree ? row->GetKey2() : row->GetKey1();
        const uint8_t flags = taken.fKey == source ? taken.fFlags : 0;
        const voKeyCombo twinCombo(twin, flags);
        // A twin that already drives some row stays there, which keeps each combo on at most one
        // row.
        if (IFindBindingByKey(twinCombo))
            continue;
        if (!firstFree && secondFree)
            row->SetKey2(twinCombo);
        else
            row->SetKey1(twinCombo);
    }
}
