// The table of supported languages: names, object-name suffixes, codes,
// multi-language texts and choosing a language by name.
#include "voResMgr/voLocalization.h"

#include <gtest/gtest.h>

namespace {

using L = voLocalization;

// The current language is global state shared by the tests, so TearDown puts English back even
// after a failed assertion; CurrentLanguage relies on starting from English.
class LocalizationTest : public testing::Test {
protected:
    void TearDown() override { L::SetLanguage(L::kEnglish); }
};

TEST_F(LocalizationTest, TablesInEnumerationOrder) {
    struct Row {
        L::Language lang;
        const char* name;
        // Not derivable from the codes: Dutch has "_dch" beside "dut", and Czech "_czk" beside
        // "cze".
        const char* tag;
        // A set, so the order in which the codes are listed doesn't matter to the comparison.
        std::set<ST::string> codes;
    };
    // Rows are looked up by position, so a new language needs its row at the place of its
    // enumeration value.
    const Row rows[] = {
        {L::kEnglish, "English", "_eng", {"eng", "en"}},
        {L::kFrench, "French", "_fre", {"fre", "fra", "fr"}},
        {L::kGerman, "German", "_ger", {"ger", "deu", "de"}},
        {L::kSpanish, "Spanish", "_spa", {"spa", "es"}},
        {L::kItalian, "Italian", "_ita", {"ita", "it"}},
        {L::kJapanese, "Japanese", "_jpn", {"jpn", "ja"}},
        {L::kDutch, "Dutch", "_dch", {"dut", "nld", "nl"}},
        {L::kRussian, "Russian", "_rus", {"rus", "ru"}},
        {L::kPolish, "Polish", "_pol", {"pol", "pl"}},
        {L::kCzech, "Czech", "_czk", {"cze", "ces", "cs"}},
    };
    const std::vector<L::Language> all = L::GetAllLanguages();
    // Fatal on a mismatch, because the loop below indexes rows by the size of this list.
    ASSERT_EQ(all.size(), size_t(L::kNumLanguages));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(all[i], rows[i].lang);
        EXPECT_EQ(L::GetLanguageName(rows[i].lang), rows[i].name);
        EXPECT_EQ(L::GetLanguageTag(rows[i].lang), rows[i].tag);
        EXPECT_EQ(L::GetLanguageCodes(rows[i].lang), rows[i].codes);
    }
    // Values just outside the range, one past the last language and one below the first, give
    // empty results.
    EXPECT_TRUE(L::GetLanguageName(L::kNumLanguages).empty());
    EXPECT_TRUE(L::GetLanguageCodes(static_cast<L::Language>(-1)).empty());
}

TEST_F(LocalizationTest, CurrentLanguage) {
    EXPECT_EQ(L::GetLanguage(), L::kEnglish);
    EXPECT_FALSE(L::IsLocalized());
    L::SetLanguage(L::kDutch);
    EXPECT_TRUE(L::IsLocalized());
    EXPECT_EQ(L::GetLanguageTag(L::GetLanguage()), "_dch");
}

TEST_F(LocalizationTest, SetLanguageByNameFoldsCaseButNeedsTheWholeName) {
    EXPECT_TRUE(L::SetLanguageByName("FRENCH"));
    EXPECT_EQ(L::GetLanguage(), L::kFrench);
    EXPECT_FALSE(L::SetLanguageByName("Fr"));
    EXPECT_FALSE(L::SetLanguageByName("Frenchy"));
    EXPECT_FALSE(L::SetLanguageByName(""));
    // The three refused names left the earlier choice, French, in place.
    EXPECT_EQ(L::GetLanguage(), L::kFrench);
    EXPECT_TRUE(L::SetLanguageByName("czech"));
    EXPECT_EQ(L::GetLanguage(), L::kCzech);
}

TEST_F(LocalizationTest, StringToLocal) {
    struct Case {
        const char* text;
        std::vector<std::pair<L::Language, const char*>> expected; // others empty
    };
    // Untagged text counts as English, but text before a first tag is dropped: "lead" turns up in
    // no language. A tag directly followed by another, as "$Ru$" by "$Po$", yields an empty text.
    const Case cases[] = {
        {"$En$Hello$Fr$Bonjour", {{L::kEnglish, "Hello"}, {L::kFrench, "Bonjour"}}},
        {"$Fr$Bonjour$En$Hello", {{L::kEnglish, "Hello"}, {L::kFrench, "Bonjour"}}},
        {"Hello", {{L::kEnglish, "Hello"}}},
        {"", {}},
        {"$Ge$Hallo", {{L::kGerman, "Hallo"}}},
        {"lead$Cz$Ahoj$Ja$Konnichiwa$Du$Hallo",
         {{L::kCzech, "Ahoj"}, {L::kJapanese, "Konnichiwa"}, {L::kDutch, "Hallo"}}},
        // Only a tag's first appearance counts; a later one is text.
        {"$Sp$Hola$Sp$again", {{L::kSpanish, "Hola$Sp$again"}}},
        {"$Ru$$Po$Czesc", {{L::kRussian, ""}, {L::kPolish, "Czesc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects Italian text, so falling back to the current language would show up as a
        // filled Italian slot.
        L::SetLanguage(L::kItalian); // the current language plays no part
        const std::vector<ST::string> texts = L::StringToLocal(c.text);
        ASSERT_EQ(texts.size(), size_t(L::kNumLanguages));
        // One slot per language, indexed by its enumeration value; comparing whole vectors also
        // catches text landing in a wrong slot.
        std::vector<ST::string> expected(L::kNumLanguages);
        for (const auto& [lang, text] : c.expected)
            expected[lang] = text;
        if (ST::string(c.text).empty())
            expected[L::kEnglish] = "";
        EXPECT_EQ(texts, expected);
    }
}

} // namespace
