// The data manager's editing operations, linked by the localization editor
// only: the client reads the tree and never changes it.
//
// Every element is made with an English text and a new language starts as
// a copy of it, because the reader drops an element without English when
// the files are read again.
#include "CoreLib/stFormat.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voResMgr/voLocalization.h"

namespace {

ST::string DefaultLanguage() {
    return voLocalization::GetLanguageName(voLocalization::kEnglish);
}

} // namespace

ST::string vfLocalizationDataMgr::GetElementPlainTextData(const ST::string& name,
                                                          const ST::string& language) const {
    if (!fLocalizedElements.exists(name))
        return ST::string();
    const localizedElement& element = fLocalizedElements[name];
    auto found = element.find(language);
    return found == element.end() ? ST::string() : found->second.GetPlainText();
}

bool vfLocalizationDataMgr::SetElementPlainTextData(const ST::string& name,
                                                    const ST::string& language,
                                                    const ST::string& text) {
    if (!fLocalizedElements.exists(name))
        return false;
    fLocalizedElements[name][language].IConvertFromPlainText(text);
    return true;
}

bool vfLocalizationDataMgr::AddElement(const ST::string& name) {
    if (fLocalizedElements.exists(name))
        return false;
    fLocalizedElements[name][DefaultLanguage()] = vfLocalizedString();
    return true;
}

bool vfLocalizationDataMgr::AddLocalization(const ST::string& name, const ST::string& language) {
    if (!fLocalizedElements.exists(name))
        return false;
    localizedElement& element = fLocalizedElements[name];
    // The English entry is made (empty) when missing; the new language takes
    // all of it, parameters included, ready to be translated.
    const vfLocalizedString english = element[DefaultLanguage()];
    element[language] = english;
    return true;
}

bool vfLocalizationDataMgr::DeleteElement(const ST::string& name) {
    if (!fLocalizedElements.exists(name))
        return false;
    fLocalizedElements.erase(name);
    return true;
}

bool vfLocalizationDataMgr::DeleteLocalization(const ST::string& name, const ST::string& language) {
    if (!fLocalizedElements.exists(name))
        return false;
    return fLocalizedElements[name].erase(language) != 0;
}
