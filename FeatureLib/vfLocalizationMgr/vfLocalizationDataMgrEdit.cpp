// The data manager's editing operations, linked by the localization editor
// only: the client reads the tree and never changes it.
//
// Every element is made with an English text and a new language starts as
// a copy of it, because the reader drops an element without English when
// the files are read again.
#include "CoreLib/stFormat.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voResMgr/voLocalization.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <string>

namespace {

ST::string DefaultLanguage() {
    return voLocalization::GetLanguageName(voLocalization::kEnglish);
}

// The character data of a translation's file form, as the file reader
// hands it over: entities and CDATA sections resolved. Text that holds a
// tag of its own, or is not well-formed, is refused.
struct XMLContent {
    std::string text;
    int depth = 0;
    bool refused = false;
    XML_Parser parser = nullptr;
};

void ContentStart(void* data, const char*, const char**) {
    auto* content = static_cast<XMLContent*>(data);
    if (++content->depth > 1) {
        content->refused = true;
        XML_StopParser(content->parser, XML_FALSE);
    }
}

void ContentEnd(void* data, const char*) {
    --static_cast<XMLContent*>(data)->depth;
}

void ContentText(void* data, const char* text, int length) {
    static_cast<XMLContent*>(data)->text.append(text, static_cast<size_t>(length));
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

bool DecodeXMLContent(const ST::string& xml, ST::string& out) {
    const std::string document = "<t>" + std::string(xml.view()) + "</t>";
    if (document.size() > size_t(INT_MAX))
        return false;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return false;
    XMLContent content;
    content.parser = parser.get();
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), ContentStart, ContentEnd);
    XML_SetCharacterDataHandler(parser.get(), ContentText);
    XML_SetUserData(parser.get(), &content);
    if (XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) !=
            XML_STATUS_OK ||
        content.refused)
        return false;
    // Expat has checked the bytes it handed over.
    out = ST::string(content.text, ST::assume_valid);
    return true;
}

} // namespace

vfLocalizedString vfLocalizationDataMgr::GetSpecificElement(const ST::string& name,
                                                            const ST::string& language) const {
    if (!fLocalizedElements.exists(name))
        return vfLocalizedString();
    const localizedElement& element = fLocalizedElements[name];
    auto found = element.find(language);
    return found == element.end() ? vfLocalizedString() : found->second;
}

ST::string vfLocalizationDataMgr::GetElementXMLData(const ST::string& name,
                                                    const ST::string& language) const {
    return GetSpecificElement(name, language).ToXML();
}

bool vfLocalizationDataMgr::SetElementXMLData(const ST::string& name, const ST::string& language,
                                              const ST::string& xml) {
    if (!fLocalizedElements.exists(name))
        return false;
    ST::string text;
    if (!DecodeXMLContent(xml, text))
        return false;
    fLocalizedElements[name][language].FromXML(text);
    return true;
}

ST::string vfLocalizationDataMgr::GetElementPlainTextData(const ST::string& name,
                                                          const ST::string& language) const {
    return GetSpecificElement(name, language).GetPlainText();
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
