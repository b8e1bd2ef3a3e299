#include "voResMgr/voLocalization.h"

#include "CoreLib/stFormat.h"

#include <algorithm>
#include <utility>

namespace {

struct LanguageRow {
    const char* fName;
    const char* fTag;
    std::vector<const char*> fCodes;
};

const LanguageRow& IRow(int lang) {
    static const LanguageRow kRows[voLocalization::kNumLanguages] = {
        {"English", "_eng", {"eng", "en"}},       {"French", "_fre", {"fre", "fra", "fr"}},
        {"German", "_ger", {"ger", "deu", "de"}}, {"Spanish", "_spa", {"spa", "es"}},
        {"Italian", "_ita", {"ita", "it"}},       {"Japanese", "_jpn", {"jpn", "ja"}},
        {"Dutch", "_dch", {"dut", "nld", "nl"}},  {"Russian", "_rus", {"rus", "ru"}},
        {"Polish", "_pol", {"pol", "pl"}},        {"Czech", "_czk", {"cze", "ces", "cs"}},
    };
    return kRows[lang];
}

bool IValid(int lang) {
    return lang >= 0 && lang < voLocalization::kNumLanguages;
}

} // namespace

bool voLocalization::SetLanguageByName(const ST::string& name) {
    for (int i = 0; i < kNumLanguages; ++i) {
        if (name.compare_i(IRow(i).fName) == 0) {
            fLanguage = static_cast<Language>(i);
            return true;
        }
    }
    return false;
}

std::vector<voLocalization::Language> voLocalization::GetAllLanguages() {
    std::vector<Language> all;
    for (int i = 0; i < kNumLanguages; ++i)
        all.push_back(static_cast<Language>(i));
    return all;
}

ST::string voLocalization::GetLanguageName(Language lang) {
    return IValid(lang) ? ST::string(IRow(lang).fName) : ST::string();
}

ST::string voLocalization::GetLanguageTag(Language lang) {
    return IValid(lang) ? ST::string(IRow(lang).fTag) : ST::string();
}

std::set<ST::string> voLocalization::GetLanguageCodes(Language lang) {
    std::set<ST::string> codes;
    if (IValid(lang)) {
        for (const char* code : IRow(lang).fCodes)
            codes.insert(ST::string(code));
    }
    return codes;
}

std::vector<ST::string> voLocalization::StringToLocal(const ST::string& localizedText) {
    std::vector<ST::string> texts(kNumLanguages);

    // Where each language's tag first appears; tags are ASCII, so byte
    // offsets stay on character boundaries.
    std::vector<std::pair<size_t, int>> found;
    for (int i = 0; i < kNumLanguages; ++i) {
        const ST::string tag = ST::format("${}$", ST::string(IRow(i).fName).left(2));
        const ptrdiff_t at = localizedText.find(tag);
        if (at >= 0)
            found.emplace_back(static_cast<size_t>(at), i);
    }
    if (found.empty()) {
        texts[kEnglish] = localizedText;
        return texts;
    }

    std::sort(found.begin(), found.end());
    constexpr size_t kTagLength = 4; // "$En$"
    for (size_t i = 0; i < found.size(); ++i) {
        const size_t start = found[i].first + kTagLength;
        const size_t end = i + 1 < found.size() ? found[i + 1].first : localizedText.size();
        // Tags that overlap (a "$Fr$" inside "$En$Fr$") leave nothing between them.
        texts[found[i].second] =
            end > start ? localizedText.substr(static_cast<ptrdiff_t>(start), end - start)
                        : ST::string();
    }
    return texts;
}
