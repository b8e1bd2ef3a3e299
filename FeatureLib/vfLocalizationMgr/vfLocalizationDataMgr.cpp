/*
 * Loads the localization files of a directory and answers lookups of texts by path. The database
 * parses the files, merges them into one tree of age, set, element and language, and then prunes
 * it. SetupData converts what remains into localized strings, from which GetElement serves the
 * current language or English. Initialize must run first, since it creates the single instance and
 * the log that the other steps write to. Most faults in the data are logged and worked around
 * instead of stopping the load.
 */
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

vfLocalizationDataMgr* vfLocalizationDataMgr::fInstance = nullptr;
// Null outside the span from Initialize to Shutdown; the Log helper then drops its lines.
voStatusLog* vfLocalizationDataMgr::fLog = nullptr;

namespace {

void Log(const ST::string& line) {
    if (voStatusLog* log = vfLocalizationDataMgr::GetLog())
        log->AddLine(line);
}

// Plays two parts: IVerifyData deletes elements that lack this language, and GetElement falls back
// to it.
ST::string DefaultLanguage() {
    return voLocalization::GetLanguageName(voLocalization::kEnglish);
}

// The names must match exactly, so a different spelling or case counts as unknown.
bool IsKnownLanguage(const ST::string& name) {
    for (voLocalization::Language lang : voLocalization::GetAllLanguages()) {
        if (voLocalization::GetLanguageName(lang) == name)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// LocalizationDatabase

void LocalizationDatabase::Parse(const voFileName& directory) {
    fDirectory = directory;
    // Both containers are emptied so that a second Parse does not mix old files with new.
    fFiles.clear();
    fData.clear();
    for (const voFileName& file : voFileSystem::ListDir(directory, "*.loc")) {
        LocalizationXMLFile reader;
        const bool opened = reader.Parse(file);
        if (!opened || reader.ParseFailed())
            Log(ST::format("WARNING: Errors in file {}", file.GetFileName()));
        // A document that is not well-formed is refused whole: what came
        // before the fault would pass for the whole file. The reader stays,
        // with what it read, for the editor to show and to protect.
        if (reader.ParseFailed())
            Log(ST::format("File {} does not parse and was refused", file.GetFileName()));
        else
            Log(ST::format("File {} parsed and added to database", file.GetFileName()));
        fFiles.push_back(std::move(reader));
    }
    // Merging must come before verifying, because one element's languages may be spread over
    // several files. With English in one file and French in another, checking before the merge
    // would delete the French part for lacking English.
    IMergeData();
    IVerifyData();
}

// The first text found for a language wins, so the order of the files decides between duplicates.
void LocalizationDatabase::IMergeData() {
    for (const LocalizationXMLFile& file : fFiles) {
        if (file.ParseFailed())
            continue; // refused
        for (const auto& [ageName, age] : file.GetData()) {
            auto& mergedAge = fData[ageName];
            for (const auto& [setName, set] : age) {
                auto& mergedSet = mergedAge[setName];
                for (const auto& [elementName, element] : set) {
                    auto found = mergedSet.find(elementName);
                    if (found == mergedSet.end()) {
                        mergedSet.emplace(elementName, element);
                        continue;
                    }
                    for (const auto& [language, text] : element) {
                        // emplace leaves an existing text alone and reports false. If the tree has
                        // English "Door" and a later file brings English "Gate" and French
                        // "Porte", "Door" stays, "Porte" is added and "Gate" is logged.
                        if (found->second.emplace(language, text).second)
                            continue;
                        Log(ST::format("Duplicate {} translation for {}.{}.{} found in file {}. "
                                       "Ignoring second translation.",
                                       language, ageName, setName, elementName,
                                       file.GetFilename().AsString()));
                    }
                }
            }
        }
    }
}

void LocalizationDatabase::IVerifyData() {
    const ST::string defaultLanguage = DefaultLanguage();
    for (auto& [ageName, age] : fData) {
        for (auto& [setName, set] : age) {
            for (auto it = set.begin(); it != set.end();) {
                // An element without the default language goes as a whole, even when other
                // translations exist, since GetElement would have nothing to fall back on.
                if (it->second.count(defaultLanguage) == 0) {
                    Log(ST::format("ERROR: Default language {} is missing from the translations "
                                   "in element {}.{}.{}. Deleting element.",
                                   defaultLanguage, ageName, setName, it->first));
                    // erase returns the next element, so the loop must not advance again. The log
                    // line above reads the key while the iterator is still valid.
                    it = set.erase(it);
                    continue;
                }
                IVerifyElement(ageName, setName, it->first, it->second);
                ++it;
            }
        }
    }
}

void LocalizationDatabase::IVerifyElement(const ST::string& ageName, const ST::string& setName,
                                          const ST::string& elementName,
                                          LocalizationXMLFile::element& theElement) {
    // Unsupported languages are removed first; the second loop then merely warns of usable
    // languages with no text, for which GetElement gives the default.
    for (auto it = theElement.begin(); it != theElement.end();) {
        if (IsKnownLanguage(it->first)) {
            ++it;
            continue;
        }
        Log(ST::format("ERROR: The language {} used by {}.{}.{} is not supported. Discarding "
                       "translation.",
                       it->first, ageName, setName, elementName));
        it = theElement.erase(it);
    }
    for (voLocalization::Language lang : voLocalization::GetAllLanguages()) {
        const ST::string name = voLocalization::GetLanguageName(lang);
        if (!voLocalization::IsLanguageUsable(lang) || theElement.count(name) != 0)
            continue;
        Log(ST::format("WARNING: Language {} is missing from the translations in element "
                       "{}.{}.{}. You'll want to get translations for that!",
                       name, ageName, setName, elementName));
    }
}

// ---------------------------------------------------------------------------
// vfLocalizationDataMgr

vfLocalizationDataMgr::~vfLocalizationDataMgr() {
    // The check keeps the destruction of some other instance from clearing the shared pointer.
    if (fInstance == this)
        fInstance = nullptr;
}

void vfLocalizationDataMgr::Initialize(const voFileName& path) {
    // A second call changes nothing, and its path is ignored until Shutdown has run.
    if (fInstance)
        return;
    fInstance = new vfLocalizationDataMgr(path);
    fLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        30, "LocalizationDataMgr.log",
        voStatusLog::kFilledBackground | voStatusLog::kAlignToTop | voStatusLog::kTimestamp);
    // Comes after the log is created, or the messages about the files would be lost.
    fInstance->SetupData();
}

// The log pointer is cleared before the instance goes, so a line logged during destruction is
// dropped instead of reaching a deleted log. Deleting null does nothing, so calling this without
// Initialize is harmless.
void vfLocalizationDataMgr::Shutdown() {
    delete fLog;
    fLog = nullptr;
    delete fInstance; // clears fInstance
    fInstance = nullptr;
}

void vfLocalizationDataMgr::SetupData() {
    fDatabase = std::make_unique<LocalizationDatabase>();
    fDatabase->Parse(fDataPath);
    Log("File reading complete, converting to native data format");

    // Starts from empty so that elements gone from the files do not survive a reload.
    fLocalizedElements.clear();
    for (const auto& [ageName, age] : fDatabase->GetData()) {
        for (const auto& [setName, set] : age) {
            for (const auto& [elementName, element] : set) {
                const ST::string path = ST::format("{}.{}.{}", ageName, setName, elementName);
                localizedElement converted;
                bool first = true;
                // Argument count of the first language in iteration order, which need not be
                // English. With counts 2, 2 and 1 the third language is reported; its text is kept
                // all the same.
                uint16_t reference = 0;
                for (const auto& [language, text] : element) {
                    vfLocalizedString& entry = converted[language];
                    entry.FromXML(text);
                    if (first) {
                        reference = entry.GetArgumentCount();
                        first = false;
                    } else if (entry.GetArgumentCount() != reference) {
                        Log(ST::format("WARNING: Argument number mismatch in element {} for {}",
                                       path, language));
                    }
                }
                // Lookups use this same "age.set.element" path as their key.
                fLocalizedElements[path] = std::move(converted);
            }
        }
    }
    OutputTreeToLog();
}

vfLocalizedString vfLocalizationDataMgr::GetElement(const ST::string& path) const {
    // Tested first, so that an unknown path gives an empty string and the indexing below meets an
    // existing element.
    if (!fLocalizedElements.exists(path))
        return vfLocalizedString();
    const localizedElement& element = fLocalizedElements[path];
    // With French as the current language, the French text is returned if present, otherwise the
    // English one, otherwise an empty string.
    auto found = element.find(voLocalization::GetLanguageName(voLocalization::GetLanguage()));
    if (found == element.end())
        found = element.find(DefaultLanguage());
    return found == element.end() ? vfLocalizedString() : found->second;
}

// Lists names down to the elements, without languages or texts, so the log shows which paths
// survived the checks.
void vfLocalizationDataMgr::OutputTreeToLog() {
    Log("\n");
    Log("Localization tree:\n");
    for (const auto& [ageName, age] : fLocalizedElements.GetData()) {
        Log(ST::format("\t{}", ageName));
        for (const auto& [setName, set] : age) {
            Log(ST::format("\t\t{}", setName));
            for (const auto& entry : set)
                Log(ST::format("\t\t\t{}", entry.first));
        }
    }
}
