// Helpers shared by the localization tests: a readable picture of a
// localized string's blocks, the lines of the localization log, and ".loc"
// documents written around a few translations.
#pragma once

#include "vfLocalizationMgr/vfLocalizedString.h"

#include <string>
#include <vector>

namespace loctest {

// "[text]" for a text block and "[#n]" for a parameter of index n.
std::string Blocks(const vfLocalizedString& str);

// The lines of the newest "LocalizationDataMgr.log" without their time stamps.
std::vector<std::string> LogLines();
// Whether a line equals the text.
bool HasLine(const std::vector<std::string>& lines, const std::string& text);
// The index of the first line equal to the text, or -1.
int LineIndex(const std::vector<std::string>& lines, const std::string& text);

// A document holding one age with one set and the given elements, each
// given as raw inner XML ("<translation language=\"English\">Hi</translation>").
struct ElementXML {
    std::string name;
    std::string inner;
};
// Writes the text to the path in the encrypted-stream format.
bool WriteEnciphered(const std::string& path, const std::string& text);

std::string Document(const std::string& age, const std::string& set,
                     const std::vector<ElementXML>& elements);

} // namespace loctest
