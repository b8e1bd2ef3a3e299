// The data manager's operations that only the localization editor links:
// the languages of an element and writing the tree back as ".loc" files.
//
// Each file is built whole in memory and replaces the old one only once it
// is completely on disk, so a failed save never leaves half a file: a plain
// file goes through a temporary file beside it, an enciphered one through
// the encrypted stream, which commits the same way when it closes.
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace {

void Log(const ST::string& line) {
    if (voStatusLog* log = vfLocalizationDataMgr::GetLog())
        log->AddLine(line);
}

// An age name becomes part of a file name: one that could name another
// folder, or that no file name should hold, is never written.
bool IsSafeFileNamePart(const ST::string& name) {
    const std::string_view text = name.view();
    if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos ||
        text.find("..") != std::string_view::npos)
        return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// Names go into attribute values in double quotes.
void AppendAttribute(std::string& out, const ST::string& value) {
    for (char c : value.view()) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
}

// The same file or folder, by any name.
bool SamePath(const voFileName& a, const voFileName& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a.AsString().to_std_string(), b.AsString().to_std_string(),
                                    error))
        return true;
    return a.AsString() == b.AsString();
}

bool IsOneOf(const voFileName& path, const std::vector<voFileName>& files) {
    for (const voFileName& file : files) {
        if (SamePath(path, file))
            return true;
    }
    return false;
}

// Writes the whole text to the file and replaces the old file only when all
// of it is on disk; false (old file kept) otherwise.
bool WriteWholeFile(const voFileName& path, const std::string& text) {
    const uint32_t size = static_cast<uint32_t>(text.size());
    if (voEncryptedStream::IsEncryptedFile(path)) {
        std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFileWrite(path);
        auto* cipher = dynamic_cast<voBlockCipherStream*>(stream.get());
        if (!cipher) {
            Log(ST::format("ERROR: Can't open file write stream for {}", path.AsString()));
            return false;
        }
        // The stream only collects the bytes; Close enciphers them into a
        // temporary file that replaces the old one when complete.
        const bool written = cipher->Write(size, text.data()) == size;
        if (!cipher->Close() || !written) {
            Log(ST::format("ERROR: Can't write file {}", path.AsString()));
            return false;
        }
        return true;
    }

    voFileReplacer replacer(path);
    FILE* file = replacer.Create() ? voFileSystem::Open(replacer.GetTempName(), "wb") : nullptr;
    if (!file) {
        Log(ST::format("ERROR: Can't open file write stream for {}", path.AsString()));
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fclose(file) == 0 && written;
    if (!written || !replacer.Commit()) {
        Log(ST::format("ERROR: Can't write file {}", path.AsString()));
        return false;
    }
    return true;
}

} // namespace

std::vector<ST::string> vfLocalizationDataMgr::GetLanguages(const ST::string& ageName,
                                                            const ST::string& setName,
                                                            const ST::string& elementName) const {
    std::vector<ST::string> out;
    const ST::string path = ST::format("{}.{}.{}", ageName, setName, elementName);
    if (!fLocalizedElements.exists(path))
        return out;
    for (const auto& entry : fLocalizedElements[path]) {
        if (!entry.first.empty())
            out.push_back(entry.first);
    }
    return out;
}

bool vfLocalizationDataMgr::WriteDatabaseToDisk(const voFileName& path,
                                                std::vector<ST::string>* failedFiles) const {
    auto failed = [failedFiles](const ST::string& name) {
        if (failedFiles)
            failedFiles->push_back(name);
    };
    // Saving into the folder that was read: an age and language that were
    // read but have nothing left lose their file, or the next load would
    // bring the deleted translations back.
    // A file that was not read whole holds more than was read from it: it
    // is neither written over nor removed, and adds nothing to what was
    // loaded.
    std::set<std::pair<ST::string, ST::string>> loaded;
    std::set<ST::string> ageNames;
    std::vector<voFileName> notWhole;
    for (const ST::string& ageName : fLocalizedElements.getAgeList())
        ageNames.insert(ageName);
    if (fDatabase && SamePath(fDatabase->GetDirectory(), path)) {
        for (const LocalizationXMLFile& file : fDatabase->GetFiles()) {
            if (!file.ReadWhole()) {
                notWhole.push_back(file.GetFilename());
                continue;
            }
            for (const auto& [ageName, age] : file.GetData()) {
                ageNames.insert(ageName);
                for (const auto& set : age) {
                    for (const auto& element : set.second) {
                        for (const auto& translation : element.second)
                            loaded.emplace(ageName, translation.first);
                    }
                }
            }
        }
    }

    bool ok = true;
    for (const ST::string& ageName : ageNames) {
        if (!IsSafeFileNamePart(ageName)) {
            Log(ST::format("ERROR: The age name {} would leave the folder; its files are not "
                           "written",
                           ageName));
            failed(voFileName::Join(path, ST::format("{}*.loc", ageName)).AsString());
            ok = false;
            continue;
        }
        for (voLocalization::Language lang : voLocalization::GetAllLanguages()) {
            const ST::string language = voLocalization::GetLanguageName(lang);
            const voFileName filePath =
                voFileName::Join(path, ST::format("{}{}.loc", ageName, language));

            std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n";
            text += "\t<age name=\"";
            AppendAttribute(text, ageName);
            text += "\">\n";
            bool anyTranslation = false;
            for (const ST::string& setName : fLocalizedElements.getSetList(ageName)) {
                std::string setText = "\t\t<set name=\"";
                AppendAttribute(setText, setName);
                setText += "\">\n";
                bool setHasTranslation = false;
                for (const ST::string& elementName :
                     fLocalizedElements.getNameList(ageName, setName)) {
                    setText += "\t\t\t<element name=\"";
                    AppendAttribute(setText, elementName);
                    setText += "\">\n";
                    const localizedElement& element =
                        fLocalizedElements.GetData().at(ageName).at(setName).at(elementName);
                    auto found = element.find(language);
                    if (found != element.end()) {
                        setText += "\t\t\t\t<translation language=\"";
                        AppendAttribute(setText, language);
                        setText += "\">";
                        setText += found->second.ToXML().view();
                        setText += "</translation>\n";
                        setHasTranslation = true;
                    }
                    setText += "\t\t\t</element>\n";
                }
                setText += "\t\t</set>\n";
                if (setHasTranslation) {
                    text += setText;
                    anyTranslation = true;
                }
            }
            text += "\t</age>\n</localizations>\n";

            const bool touched = anyTranslation || (loaded.count({ageName, language}) != 0 &&
                                                    voFileInfo(filePath).Exists());
            if (touched && IsOneOf(filePath, notWhole)) {
                Log(ST::format("ERROR: {} was not read whole; it is not written over",
                               filePath.AsString()));
                failed(filePath.AsString());
                ok = false;
            } else if (anyTranslation) {
                if (!WriteWholeFile(filePath, text)) {
                    failed(filePath.AsString());
                    ok = false;
                }
            } else if (loaded.count({ageName, language}) != 0 && voFileInfo(filePath).Exists()) {
                if (!voFileSystem::Unlink(filePath)) {
                    Log(ST::format("ERROR: Can't remove file {}", filePath.AsString()));
                    failed(filePath.AsString());
                    ok = false;
                }
            }
        }
    }
    return ok;
}
