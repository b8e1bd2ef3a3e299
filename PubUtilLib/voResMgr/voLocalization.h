// voLocalization: the ten languages the engine supports and the current one.
//
// Three fixed tables, indexed by Language: display names ("French"), the
// suffixes that mark a language's variant of an object name ("_fre"), and
// the standard codes of each language ("fre", "fra", "fr"). Note that the
// Dutch and Czech suffixes ("_dch", "_czk") are not codes. The resource
// manager uses the suffixes to find an object's localized variant, GUI text
// boxes and movies pick their part of multi-language texts, and the console
// sets the language from a settings file.
//
// The current language is process-wide, starts as kEnglish and is not
// locked: it is set during start-up, before anything reads it.
#pragma once

#include "CoreLib/stString.h"

#include <set>
#include <vector>

class voLocalization {
public:
    enum Language {
        kEnglish,
        kFrench,
        kGerman,
        kSpanish,
        kItalian,
        kJapanese,
        kDutch,
        kRussian,
        kPolish,
        kCzech,
        kNumLanguages,
    };

    // The current language.
    static Language GetLanguage() { return fLanguage; }
    static void SetLanguage(Language lang) { fLanguage = lang; }
    // True when the current language is not kEnglish.
    static bool IsLocalized() { return fLanguage != kEnglish; }
    // Makes current the first language whose name equals `name` with A-Z
    // folded; false (nothing changed) when none does.
    static bool SetLanguageByName(const ST::string& name);

    // Tables. An index outside the enumeration gives an empty name, suffix
    // or code set.
    static std::vector<Language> GetAllLanguages();
    static ST::string GetLanguageName(Language lang);
    static ST::string GetLanguageTag(Language lang); // the object-name suffix, "_eng"
    static std::set<ST::string> GetLanguageCodes(Language lang);
    // The languages the game ships texts for: English, French, German,
    // Spanish, Italian and Russian.
    static bool IsLanguageUsable(Language lang) {
        return (lang >= kEnglish && lang <= kItalian) || lang == kRussian;
    }

    // Splits a multi-language text into one text per language, indexed by
    // Language. Each language's part follows its tag "$En$", "$Fr$", ... (a
    // dollar sign, the first two letters of the name, a dollar sign) and runs
    // to the next tag found or the end; a text without any tag is all
    // English.
    static std::vector<ST::string> StringToLocal(const ST::string& localizedText);

private:
    inline static Language fLanguage = kEnglish;
};
