/*
 * Turns the results of localization code into plain strings and vectors that tests can compare,
 * and builds the .loc input for them. Document makes the XML text, WriteEnciphered puts a text on
 * disk in encrypted form, and LogLines reads back what loading reported. The log comes from the
 * user data folder set up during static initialization, before any test runs.
 */
#include "LocalizationTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/UserData.h"
#include "voFile/voEncryptedStream.h"

#include <sstream>

// Every test of this program reads the localization log from a user data
// folder of its own.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace loctest {

std::string Blocks(const vfLocalizedString& str) {
    std::string out;
    for (const vfLocalizedString::textBlock& block : str.GetBlocks()) {
        if (block.fIsParam)
            out += "[#" + std::to_string(block.fParamIndex) + "]";
        else
            out += "[" + block.fText.to_std_string() + "]";
    }
    return out;
}

std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    std::istringstream in(test::ReadLog("LocalizationDataMgr.0.log"));
    for (std::string line; std::getline(in, line);) {
        // "(2026-12-18 14:09:09) " before every line; the newest generation
        // of the log is ".0".
        if (!line.empty() && line[0] == '(') {
            // "(2026-12-18 14:09:09) File" becomes "File"; a line without ") " is kept as it is.
            const size_t close = line.find(") ");
            if (close != std::string::npos)
                line.erase(0, close + 2);
        }
        out.push_back(line);
    }
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return LineIndex(lines, text) >= 0;
}

int LineIndex(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // The whole line must match, so a text that is only the start of a line gives -1.
        if (lines[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

bool WriteEnciphered(const std::string& path, const std::string& text) {
    crRAMStream plain;
    plain.Write(static_cast<uint32_t>(text.size()), text.data());
    // Writing leaves the position at the end; without the rewind there would be nothing left to
    // read and encrypt.
    plain.Rewind();
    return voEncryptedStream().IWriteEncypted(&plain, path.c_str());
}

std::string Document(const std::string& age, const std::string& set,
                     const std::vector<ElementXML>& elements) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n<age name=\"" +
                      age + "\">\n<set name=\"" + set + "\">\n";
    for (const ElementXML& element : elements)
        out += "<element name=\"" + element.name + "\">" + element.inner + "</element>\n";
    out += "</set>\n</age>\n</localizations>\n";
    return out;
}

} // namespace loctest
