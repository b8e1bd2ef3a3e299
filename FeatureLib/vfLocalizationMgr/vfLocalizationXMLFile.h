// LocalizationXMLFile: reads one localization file (".loc") into a tree of
// age, set, element and language.
//
// A ".loc" file is an XML document, plain or in the encrypted-stream format:
//
//     <localizations>
//       <age name="..."><set name="..."><element name="...">
//         <translation language="English">file form of the text</translation>
//
// The reader feeds the file to expat in pieces of 8192 bytes and keeps the
// open tags on a stack of its own (expat calls back, nothing recurses), so
// a deeply nested document costs memory in proportion to its size only.
// The first misplaced tag or missing attribute is logged, the tag is skipped
// with everything inside it and reading ends after the current piece; what
// was read before stays. A document that is not well-formed XML ends the
// reading at once and is marked as such (ParseFailed): the localization
// database refuses it whole. Messages go to the localization log of the data
// manager, when there is one.
//
// One reader reads one file; it is a movable value that the localization
// database keeps, one per file read.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <map>
#include <vector>

class LocalizationXMLFile {
public:
    // language name -> translation text, still in file form
    using element = std::map<ST::string, ST::string>;
    using set = std::map<ST::string, element>; // element name -> element
    using age = std::map<ST::string, set>;     // set name -> set
    using ageMap = std::map<ST::string, age>;  // age name -> age

    struct tagInfo {
        ST::string fTag;
        std::map<ST::string, ST::string> fAttributes;
    };

    // The size of the pieces handed to the XML parser.
    static constexpr uint32_t kReadSize = 8192;

    LocalizationXMLFile() = default;
    LocalizationXMLFile(LocalizationXMLFile&&) = default;
    LocalizationXMLFile& operator=(LocalizationXMLFile&&) = default;

    // Reading. False when no parser could be made or the file could not be
    // opened; true otherwise, also when the file held errors (logged).
    bool Parse(const voFileName& fileName);

    // Results.
    const ageMap& GetData() const { return fData; }
    const voFileName& GetFilename() const { return fFilename; }
    // True when the document is not well-formed XML (or its reading was
    // stopped): the data holds only what came before the fault.
    bool ParseFailed() const { return fParseFailed; }
    // True when the file was opened and read to its end without a fault:
    // only such a file may be written over with what was read from it.
    bool ReadWhole() const { return fOpened && !fParseFailed && !fWeExploded; }

    // Expat's callbacks; the user data is the reader.
    static void StartTag(void* userData, const char* element, const char** attributes);
    static void EndTag(void* userData, const char* element);
    static void HandleData(void* userData, const char* data, int length);

    // Records an error with the parser's current line and starts skipping
    // the tag on top of the stack.
    void AddError(const ST::string& errorText);

private:
    void IStartTag(const char* element, const char** attributes);
    void IEndTag(const char* element);
    void IHandleData(const char* data, int length);
    uint64_t ICurrentLine() const;

    bool fWeExploded = false;
    bool fOpened = false;      // the file could be opened
    bool fParseFailed = false; // expat refused the document
    voFileName fFilename;
    void* fParser = nullptr; // the expat parser, only during Parse
    std::vector<tagInfo> fTagStack;
    int32_t fSkipDepth = -1; // stack depth of the tag being skipped, or -1
    bool fIgnoreContents = true;
    ST::string fCurrentAge, fCurrentSet, fCurrentElement, fCurrentTranslation;
    ageMap fData;
};
