// The localization path of the editor: one to four names joined by ".",
// Age, Age.Set, Age.Set.Element or Age.Set.Element.Language. The first three
// name an element of the localization database, the fourth a language.
#pragma once

#include "CoreLib/stString.h"

// Cuts the path at every "." (empty pieces dropped: "Age..Element" gives
// the age Age and the set Element) and gives the first four pieces, missing
// ones empty; further pieces are ignored.
void SplitLocalizationPath(const ST::string& path, ST::string& ageName, ST::string& setName,
                           ST::string& elementName, ST::string& languageName);

// The database key of an element, "age.set.element".
ST::string LocalizationElementName(const ST::string& ageName, const ST::string& setName,
                                   const ST::string& elementName);
