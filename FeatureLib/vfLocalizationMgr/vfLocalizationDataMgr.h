// LocalizationDatabase and vfLocalizationDataMgr: the translated texts of
// the data folder.
//
// LocalizationDatabase reads every ".loc" file of a folder (one reader per
// file, in the order the folder lists them), merges them with the first
// file winning, and checks the tree against the language table: an element
// without English goes, a language the table does not know goes, missing
// usable languages are warned about. A file that is not well-formed XML is
// refused: none of it is merged (its reader is kept with what it read). The data manager, a
// process-wide singleton made by the localization manager front, turns the checked tree into one
// vfLocalizedString per element and language, answers look-ups by the path "age.set.element" in the
// current language (English when that is missing) and owns the log "LocalizationDataMgr.log".
//
// The client builds the data on its loader thread and only reads it
// afterwards; nothing is locked. The localization editor links a further
// source file (vfLocalizationDataMgrWriter.cpp) with the operations only it
// needs: the languages of an element, editing the tree and writing it back
// as files (vfLocalizationDataMgrEdit.cpp holds the editing).
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vfLocalizationMgr/vfLocalizationXMLFile.h"
#include "vfLocalizationMgr/vfLocalizedString.h"

#include <map>
#include <memory>
#include <vector>

class voStatusLog;

class LocalizationDatabase {
public:
    // Reads, merges and checks every "*.loc" file of the folder.
    void Parse(const voFileName& directory);

    const LocalizationXMLFile::ageMap& GetData() const { return fData; }
    const voFileName& GetDirectory() const { return fDirectory; }
    const std::vector<LocalizationXMLFile>& GetFiles() const { return fFiles; }

private:
    void IMergeData();
    void IVerifyData();
    // Drops unsupported languages of one element and warns about missing
    // usable ones.
    void IVerifyElement(const ST::string& ageName, const ST::string& setName,
                        const ST::string& elementName, LocalizationXMLFile::element& theElement);

    voFileName fDirectory;
    std::vector<LocalizationXMLFile> fFiles; // one reader per file, in reading order
    LocalizationXMLFile::ageMap fData;       // the merged and checked tree
};

class vfLocalizationDataMgr {
public:
    using localizedElement = std::map<ST::string, vfLocalizedString>;
    using element = LocalizationXMLFile::element;
    using set = LocalizationXMLFile::set;

    // An ordered map of age, set and element name to a leaf, addressed by
    // the path "age.set.element". Every level orders its names byte-wise.
    template <class mapT>
    class vf3PartMap {
    public:
        using ThreePartMap = std::map<ST::string, std::map<ST::string, std::map<ST::string, mapT>>>;

        // Cuts a path at every full stop, dropping empty pieces; the first
        // three pieces are age, set and element (missing ones empty).
        static void ISplitString(const ST::string& path, ST::string& ageName, ST::string& setName,
                                 ST::string& elementName);

        // True when the path names three non-empty names that exist.
        bool exists(const ST::string& path) const;
        // The leaf of the path, creating missing levels (with empty names
        // for missing pieces: ask exists first).
        mapT& operator[](const ST::string& path);
        // The leaf of an existing path; std::out_of_range otherwise.
        const mapT& operator[](const ST::string& path) const;

        // The names of one level, in order; empty for a missing parent.
        std::vector<ST::string> getAgeList() const;
        std::vector<ST::string> getSetList(const ST::string& ageName) const;
        std::vector<ST::string> getNameList(const ST::string& ageName,
                                            const ST::string& setName) const;

        // Removes the element of the path with all its languages, then its
        // set and its age when they are left empty. Nothing happens for a
        // path with an empty name or a missing age or set.
        void erase(const ST::string& path);

        void clear() { fData.clear(); }
        const ThreePartMap& GetData() const { return fData; }

    private:
        ThreePartMap fData;
    };

    virtual ~vfLocalizationDataMgr();

    // Lifetime. Initialize makes the manager and the log and reads the
    // folder; it does nothing when the manager exists. Shutdown destroys
    // the log, then the manager.
    static void Initialize(const voFileName& path);
    static void Shutdown();
    static vfLocalizationDataMgr* Instance() { return fInstance; }
    static bool InstanceValid() { return fInstance != nullptr; }
    static voStatusLog* GetLog() { return fLog; }

    // (Re)builds the database and the localized strings from fDataPath.
    void SetupData();

    // Look-up: the element's string in the current language, else in
    // English, else an empty string.
    vfLocalizedString GetElement(const ST::string& path) const;

    // Writes the names of the tree to the log.
    void OutputTreeToLog();

    // The tree of localized strings, which the localization editor's
    // operations change before it is written back.
    vf3PartMap<localizedElement>& GetLocalizedElements() { return fLocalizedElements; }
    const vf3PartMap<localizedElement>& GetLocalizedElements() const { return fLocalizedElements; }
    const LocalizationDatabase* GetDatabase() const { return fDatabase.get(); }
    const voFileName& GetDataPath() const { return fDataPath; }

    // Editor operations (vfLocalizationDataMgrWriter.cpp, linked by the
    // localization editor only).
    // The languages of an element in byte order (no empty name); empty when
    // the element does not exist.
    std::vector<ST::string> GetLanguages(const ST::string& ageName, const ST::string& setName,
                                         const ST::string& elementName) const;
    // Writes one "{age}{language}.loc" per age and language that has a
    // translation, each replacing its file only when complete (an
    // enciphered file stays enciphered). Saving into the folder that was
    // read also removes the file of an age and language that were read but
    // have no translation left; a file of that folder that was not read
    // whole (refused, or read in part) is never written over or removed.
    // False when any file could not be written or removed, was not read
    // whole, or an age name would leave the folder (each is logged); the
    // other files are still written.
    // failedFiles, when given, receives the path of every file that could
    // not be written or removed (for an age name that would leave the
    // folder, the pattern "{age}*.loc").
    bool WriteDatabaseToDisk(const voFileName& path,
                             std::vector<ST::string>* failedFiles = nullptr) const;

    // Editing (vfLocalizationDataMgrEdit.cpp, linked by the localization
    // editor only). Element names are "age.set.element"; nothing is logged
    // or written, results are the only report.
    // The names of one level of the tree, in byte order.
    std::vector<ST::string> GetAgeList() const { return fLocalizedElements.getAgeList(); }
    std::vector<ST::string> GetSetList(const ST::string& ageName) const {
        return fLocalizedElements.getSetList(ageName);
    }
    std::vector<ST::string> GetElementList(const ST::string& ageName,
                                           const ST::string& setName) const {
        return fLocalizedElements.getNameList(ageName, setName);
    }
    // The translation of exactly that language (no fall-back to English);
    // an empty string when the element or the language is missing.
    vfLocalizedString GetSpecificElement(const ST::string& name, const ST::string& language) const;
    // The text as it stands between the translation tags of a file; empty
    // when the element or the language is missing.
    ST::string GetElementXMLData(const ST::string& name, const ST::string& language) const;
    // The text as a translator edits it; empty when the element or the
    // language is missing.
    ST::string GetElementPlainTextData(const ST::string& name, const ST::string& language) const;
    // Stores a text in the form GetElementXMLData gives (mark-up escaped or
    // in CDATA sections), creating the language when missing; false when
    // the element does not exist or the text is not well-formed XML
    // content, which changes nothing.
    bool SetElementXMLData(const ST::string& name, const ST::string& language,
                           const ST::string& xml);
    // Stores the text (creating the language when missing) and rebuilds its
    // parameters and file form; false when the element does not exist.
    bool SetElementPlainTextData(const ST::string& name, const ST::string& language,
                                 const ST::string& text);
    // A new element with an empty English text (age and set made as
    // needed); false when it exists.
    bool AddElement(const ST::string& name);
    // The language as a copy of the English text (an empty English is made
    // first when missing); false when the element does not exist.
    bool AddLocalization(const ST::string& name, const ST::string& language);
    // False when the element does not exist.
    bool DeleteElement(const ST::string& name);
    // False when the element or that language does not exist.
    bool DeleteLocalization(const ST::string& name, const ST::string& language);

private:
    explicit vfLocalizationDataMgr(const voFileName& path) : fDataPath(path) {}

    std::unique_ptr<LocalizationDatabase> fDatabase; // the last database built
    vf3PartMap<localizedElement> fLocalizedElements;
    voFileName fDataPath; // the folder of the localization files

    static vfLocalizationDataMgr* fInstance; // owned; deleted by Shutdown
    static voStatusLog* fLog;                // owned; deleted by Shutdown
};

// ---------------------------------------------------------------------------
// vf3PartMap

template <class mapT>
void vfLocalizationDataMgr::vf3PartMap<mapT>::ISplitString(const ST::string& path,
                                                           ST::string& ageName, ST::string& setName,
                                                           ST::string& elementName) {
    ST::string* pieces[3] = {&ageName, &setName, &elementName};
    for (ST::string* piece : pieces)
        *piece = ST::string();
    const std::string_view text = path.view();
    size_t found = 0;
    for (size_t start = 0; start < text.size() && found < 3;) {
        size_t stop = text.find('.', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        if (stop > start)
            *pieces[found++] = ST::string(text.substr(start, stop - start), ST::assume_valid);
        start = stop + 1;
    }
}

template <class mapT>
bool vfLocalizationDataMgr::vf3PartMap<mapT>::exists(const ST::string& path) const {
    ST::string ageName, setName, elementName;
    ISplitString(path, ageName, setName, elementName);
    if (ageName.empty() || setName.empty() || elementName.empty())
        return false;
    auto age = fData.find(ageName);
    if (age == fData.end())
        return false;
    auto set = age->second.find(setName);
    return set != age->second.end() && set->second.count(elementName) != 0;
}

template <class mapT>
mapT& vfLocalizationDataMgr::vf3PartMap<mapT>::operator[](const ST::string& path) {
    ST::string ageName, setName, elementName;
    ISplitString(path, ageName, setName, elementName);
    return fData[ageName][setName][elementName];
}

template <class mapT>
const mapT& vfLocalizationDataMgr::vf3PartMap<mapT>::operator[](const ST::string& path) const {
    ST::string ageName, setName, elementName;
    ISplitString(path, ageName, setName, elementName);
    return fData.at(ageName).at(setName).at(elementName);
}

template <class mapT>
void vfLocalizationDataMgr::vf3PartMap<mapT>::erase(const ST::string& path) {
    ST::string ageName, setName, elementName;
    ISplitString(path, ageName, setName, elementName);
    if (ageName.empty() || setName.empty() || elementName.empty())
        return;
    auto age = fData.find(ageName);
    if (age == fData.end())
        return;
    auto set = age->second.find(setName);
    if (set == age->second.end())
        return;
    set->second.erase(elementName);
    if (!set->second.empty())
        return;
    age->second.erase(set);
    if (age->second.empty())
        fData.erase(age);
}

template <class mapT>
std::vector<ST::string> vfLocalizationDataMgr::vf3PartMap<mapT>::getAgeList() const {
    std::vector<ST::string> out;
    for (const auto& age : fData)
        out.push_back(age.first);
    return out;
}

template <class mapT>
std::vector<ST::string>
vfLocalizationDataMgr::vf3PartMap<mapT>::getSetList(const ST::string& ageName) const {
    std::vector<ST::string> out;
    auto age = fData.find(ageName);
    if (age != fData.end()) {
        for (const auto& set : age->second)
            out.push_back(set.first);
    }
    return out;
}

template <class mapT>
std::vector<ST::string>
vfLocalizationDataMgr::vf3PartMap<mapT>::getNameList(const ST::string& ageName,
                                                     const ST::string& setName) const {
    std::vector<ST::string> out;
    auto age = fData.find(ageName);
    if (age == fData.end())
        return out;
    auto set = age->second.find(setName);
    if (set != age->second.end()) {
        for (const auto& element : set->second)
            out.push_back(element.first);
    }
    return out;
}
