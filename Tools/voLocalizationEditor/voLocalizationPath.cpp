#include "Tools/voLocalizationEditor/voLocalizationPath.h"

#include "CoreLib/stFormat.h"

#include <vector>

void SplitLocalizationPath(const ST::string& path, ST::string& ageName, ST::string& setName,
                           ST::string& elementName, ST::string& languageName) {
    ST::string* names[4] = {&ageName, &setName, &elementName, &languageName};
    for (ST::string* name : names)
        *name = ST::string();
    const std::vector<ST::string> pieces = path.tokenize(".");
    for (size_t i = 0; i < pieces.size() && i < 4; ++i)
        *names[i] = pieces[i];
}

ST::string LocalizationElementName(const ST::string& ageName, const ST::string& setName,
                                   const ST::string& elementName) {
    return ST::format("{}.{}.{}", ageName, setName, elementName);
}
