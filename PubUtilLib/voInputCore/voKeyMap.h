// Key maps: the key bindings of one input layer.
//
// voKeyCombo is a key with the Shift and Ctrl modifiers it needs (there is no
// Alt modifier). voKeyBinding is one row of a map: a control code with its
// control flags and up to two key combos that drive it, or, for a console
// command row (B_CONTROL_CONSOLE_COMMAND), the command it runs. voKeyMap owns
// its rows, in the order they were added, and holds the binding rules: a key
// combo drives at most one row of a map, Ctrl alone is never bound, and a new
// binding goes to the free slot unless told otherwise.
//
// The map also keeps the display names of keys per language and parses key
// names ("Esc", "A_S" for Shift+A) for the console and the scripts. The name
// tables are constant data; only English has rows, and every other language
// finds its names there.
//
// Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnInputCore/voInputMap.h"
#include "vnInputCore/voKeyDef.h"
#include "voResMgr/voLocalization.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A key and the modifiers that must be held with it.
struct voKeyCombo {
    enum Flags : uint8_t {
        kShift = 0x1,
        kCtrl = 0x2,
    };

    constexpr voKeyCombo() = default;
    constexpr voKeyCombo(voKeyDef key, uint8_t flags) : fKey(key), fFlags(flags) {}

    // Same key and same flags.
    constexpr bool operator==(const voKeyCombo& other) const {
        return fKey == other.fKey && fFlags == other.fFlags;
    }
    // Whether an event's combo (its key with the modifiers held) drives this
    // one: same key, and every modifier this combo needs is held; extra held
    // modifiers do not matter.
    constexpr bool IsSatisfiedBy(const voKeyCombo& event) const {
        return fKey == event.fKey && (fFlags & event.fFlags) == fFlags;
    }

    // (KEY_UNMAPPED, no flags): no key. A slot holding it is free.
    static const voKeyCombo kUnmapped;

    voKeyDef fKey = KEY_UNMAPPED;
    uint8_t fFlags = 0; // Flags bits
};

inline constexpr voKeyCombo voKeyCombo::kUnmapped{};

// One row of a key map.
class voKeyBinding {
public:
    voKeyBinding(ControlEventCode code, uint32_t codeFlags, const voKeyCombo& key1,
                 const voKeyCombo& key2, const ST::string& string = ST::string())
        : fCode(code), fCodeFlags(codeFlags), fKey1(key1), fKey2(key2), fString(string) {}

    ControlEventCode GetCode() const { return fCode; }
    uint32_t GetCodeFlags() const { return fCodeFlags; }
    const voKeyCombo& GetKey1() const { return fKey1; }
    const voKeyCombo& GetKey2() const { return fKey2; }
    // The console command of a console-command row; empty for other rows.
    const ST::string& GetExtendedString() const { return fString; }

    void SetKey1(const voKeyCombo& key) { fKey1 = key; }
    void SetKey2(const voKeyCombo& key) { fKey2 = key; }
    void ClearKeys() { fKey1 = fKey2 = voKeyCombo::kUnmapped; }

    // Whether either slot equals the combo (key and flags).
    bool HasKey(const voKeyCombo& combo) const { return fKey1 == combo || fKey2 == combo; }

private:
    ControlEventCode fCode;
    uint32_t fCodeFlags; // voControlFlags bits
    voKeyCombo fKey1;    // first slot
    voKeyCombo fKey2;    // second slot
    ST::string fString;
};

class voKeyMap : public voInputMap {
public:
    // Which slot a binding goes to. The two "no preference" kinds behave
    // alike.
    enum BindPref {
        kNoPreference = 0,
        kNoPreference2nd = 1,
        kFirstAlways = 2,
        kSecondAlways = 3,
    };

    // One row of a key-name table.
    struct KeyName {
        voKeyDef fKey;
        const char* fName;
    };

    voKeyMap() = default;
    ~voKeyMap() override = default;
    voKeyMap(const voKeyMap&) = delete;
    voKeyMap& operator=(const voKeyMap&) = delete;

    // Rows
    // Appends a row with both slots free, unless a row with the code exists.
    void AddCode(ControlEventCode code, uint32_t codeFlags);
    // Appends a console-command row (no repeat, down event, no deactivate),
    // unless a row for the same command (ASCII case folded) exists.
    void AddConsoleCommand(const ST::string& command);
    size_t GetNumBindings() const { return fBindings.size(); }
    voKeyBinding* GetBinding(size_t i) const { return fBindings[i].get(); }
    // Deletes every row.
    void ClearAll() { fBindings.clear(); }

    // Look-ups. The rows returned belong to the map.
    voKeyBinding* FindBinding(ControlEventCode code) const { return IFindBinding(code); }
    voKeyBinding* FindBindingByKey(const voKeyCombo& combo) const {
        return IFindBindingByKey(combo);
    }
    voKeyBinding* FindConsoleBinding(const ST::string& command) const {
        return IFindConsoleBinding(command);
    }
    voKeyBinding* IFindBinding(ControlEventCode code) const;
    // The first row with a slot equal to the combo.
    voKeyBinding* IFindBindingByKey(const voKeyCombo& combo) const;
    // Every row with a slot that the event's combo satisfies, each put at the
    // front of list, so the row added last comes first.
    void IFindAllBindingsByKey(const voKeyCombo& event, std::vector<voKeyBinding*>& list) const;
    voKeyBinding* IFindConsoleBinding(const ST::string& command) const;

    // Binding. Both refuse (false) a Ctrl-alone combo, a combo that another
    // slot of the map already holds, and a row that does not exist. Binding
    // kUnmapped frees the chosen slot.
    bool BindKey(const voKeyCombo& combo, ControlEventCode code, BindPref pref = kNoPreference);
    bool BindKeyToConsoleCmd(const voKeyCombo& combo, const ST::string& command,
                             BindPref pref = kNoPreference);
    // Frees every slot holding either combo (kUnmapped is skipped).
    void EnsureKeysClear(const voKeyCombo& key1, const voKeyCombo& key2);
    void UnmapKey(const voKeyCombo& combo);
    // Gives each row bound to source (without modifiers) the twin key too,
    // in the row's free slot, with the flags of the slot holding source.
    void ICheckAndBindDupe(voKeyDef source, voKeyDef twin);

    // Key names
    // The key-name table of the current language (English when the language
    // has no table of its own).
    static std::span<const KeyName> GetKeyConversion();
    // The key's name in the current language's table, or an empty string.
    static ST::string ConvertVKeyToChar(uint32_t key);
    // Parses a key name optionally followed by "_S" (Shift) and "_C" (Ctrl)
    // in either order; kUnmapped when the name names no key.
    static voKeyCombo StringToKeyCombo(const ST::string& keyStr);

    // The key-name tables. Only English has rows; the language map gives
    // English, French, German, Spanish and Italian their tables.
    static constexpr size_t kNumEnglishKeyNames = 93;
    static const KeyName fKeyConversionEnglish[kNumEnglishKeyNames];
    static constexpr std::span<const KeyName> fKeyConversionFrench{};
    static constexpr std::span<const KeyName> fKeyConversionGerman{};
    static constexpr std::span<const KeyName> fKeyConversionSpanish{};
    static constexpr std::span<const KeyName> fKeyConversionItalian{};

    // The language map: a language and its table.
    struct LanguageTable {
        voLocalization::Language fLanguage;
        std::span<const KeyName> fTable;
    };
    static constexpr size_t kNumLanguageTables = 5;
    static const LanguageTable fLangMap[kNumLanguageTables]; // ascending by language

private:
    std::vector<std::unique_ptr<voKeyBinding>> fBindings; // owned, in the order added
};
