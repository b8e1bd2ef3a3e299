/*
 * Turns one localization document into the nested map fData by driving expat. Parse creates the
 * parser, opens the stream and pushes it through in pieces; expat calls the static handlers, which
 * recover the reader from the user data and pass on to IStartTag, IEndTag and IHandleData. Start
 * tags set the current age, set, element and language, end tags clear them, and character data is
 * filed under those four names. Structural errors go through AddError, which starts a skip
 * measured by the depth of fTagStack.
 */
#include "vfLocalizationMgr/vfLocalizationXMLFile.h"

#include "CoreLib/stFormat.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voFile/voEncryptedStream.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdlib>
#include <exception>
#include <expat.h>
#include <memory>

namespace {

void* XmlMalloc(size_t size) {
    return std::malloc(size);
}
void* XmlRealloc(void* ptr, size_t size) {
    return std::realloc(ptr, size);
}
void XmlFree(void* ptr) {
    std::free(ptr);
}

const XML_Memory_Handling_Suite kMemorySuite = {XmlMalloc, XmlRealloc, XmlFree};

// The line is dropped when the data manager has no log.
void Log(const ST::string& line) {
    if (voStatusLog* log = vfLocalizationDataMgr::GetLog())
        log->AddLine(line);
}

// Expat hands over UTF-8 it has checked; the substitution only keeps a
// string that is not from ever throwing inside a callback.
ST::string Text(const char* text) {
    return ST::string(text, ST::substitute_invalid);
}

// Lets the unique_ptr in Parse free the parser on every way out.
struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

bool LocalizationXMLFile::Parse(const voFileName& fileName) {
    fFilename = fileName;
    fTagStack.clear();
    // The empty bottom entry stands for the document itself: the root tag finds an empty parent
    // name there, and back() is valid for every start tag.
    fTagStack.emplace_back();
    fCurrentAge = fCurrentSet = fCurrentElement = fCurrentTranslation = ST::string();
    fIgnoreContents = true;
    fSkipDepth = -1;
    fOpened = fParseFailed = false;

    // The null encoding leaves the choice to the document; the null separator turns namespace
    // processing off, so tag names arrive as written and can be compared directly.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreate_MM(nullptr, &kMemorySuite, nullptr));
    if (!parser) {
        AddError("ERROR: Couldn't allocate memory for parser");
        return false;
    }
    // The callbacks need this pointer for line numbers and for stopping the parser. It is borrowed
    // from the local owner, so it is set back to null before each later return.
    fParser = parser.get();
    // External entities and parameter entities are never loaded; expat's
    // own guard against entity amplification stays at its default.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), StartTag, EndTag);
    XML_SetCharacterDataHandler(parser.get(), HandleData);
    XML_SetUserData(parser.get(), this);

    std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(fileName);
    if (!stream) {
        Log(ST::format("ERROR: Can't open file stream for {}", fileName.AsString()));
        fParser = nullptr;
        return false;
    }
    fOpened = true;

    char buffer[kReadSize];
    for (;;) {
        const uint32_t got = stream->Read(kReadSize, buffer);
        // A read that brings nothing ends the document as well, so a stream
        // that fails without reaching its end cannot loop forever.
        const bool atEnd = stream->AtEnd() || got == 0;
        // The final flag makes expat check that the document is complete: an empty file, or one
        // cut off inside a tag, fails here rather than passing as a short document.
        if (XML_Parse(parser.get(), buffer, static_cast<int>(got), atEnd) == XML_STATUS_ERROR) {
            fParseFailed = true;
            // An abort comes from a handler that caught an exception and has already logged it
            // through AddError, so a second message is left out.
            if (XML_GetErrorCode(parser.get()) != XML_ERROR_ABORTED) {
                Log(ST::format("ERROR: Parse error at line {}: {}",
                               static_cast<uint64_t>(XML_GetCurrentLineNumber(parser.get())),
                               Text(XML_ErrorString(XML_GetErrorCode(parser.get())))));
            }
            break;
        }
        // A misplaced tag does not make XML_Parse fail, so the flag set by AddError has to be
        // tested separately to stop the reading.
        if (fWeExploded || atEnd)
            break;
    }
    fParser = nullptr;
    return true;
}

// Gives 0 while no parser is attached, as when AddError reports that the parser could not be
// allocated.
uint64_t LocalizationXMLFile::ICurrentLine() const {
    if (!fParser)
        return 0;
    return static_cast<uint64_t>(XML_GetCurrentLineNumber(static_cast<XML_Parser>(fParser)));
}

void LocalizationXMLFile::AddError(const ST::string& errorText) {
    Log(ST::format("ERROR (line {}): {}", ICurrentLine(), errorText));
    fWeExploded = true;
    // The tag at fault is already on the stack when IStartTag reports it. An unknown tag directly
    // inside localizations makes the size 3 (bottom entry, localizations, the tag), and the skip
    // lasts until the end tag met at size 3.
    fSkipDepth = static_cast<int32_t>(fTagStack.size());
}

// The callbacks run inside expat's C frames, which an exception must not
// cross: one that the reader's own work throws (out of memory) ends the
// document like a parse failure.
void LocalizationXMLFile::StartTag(void* userData, const char* element, const char** attributes) {
    auto* file = static_cast<LocalizationXMLFile*>(userData);
    try {
        file->IStartTag(element, attributes);
    } catch (const std::exception& error) {
        file->AddError(Text(error.what()));
        XML_StopParser(static_cast<XML_Parser>(file->fParser), XML_FALSE);
    }
}

void LocalizationXMLFile::EndTag(void* userData, const char* element) {
    auto* file = static_cast<LocalizationXMLFile*>(userData);
    try {
        file->IEndTag(element);
    } catch (const std::exception& error) {
        file->AddError(Text(error.what()));
        XML_StopParser(static_cast<XML_Parser>(file->fParser), XML_FALSE);
    }
}

void LocalizationXMLFile::HandleData(void* userData, const char* data, int length) {
    auto* file = static_cast<LocalizationXMLFile*>(userData);
    try {
        file->IHandleData(data, length);
    } catch (const std::exception& error) {
        file->AddError(Text(error.what()));
        XML_StopParser(static_cast<XML_Parser>(file->fParser), XML_FALSE);
    }
}

void LocalizationXMLFile::IStartTag(const char* element, const char** attributes) {
    // Taken as a copy before the push, since push_back may move the entries and afterwards back()
    // is the new tag.
    const ST::string parent = fTagStack.back().fTag;
    tagInfo info;
    info.fTag = Text(element);
    // Expat passes names and values alternately in one array closed by a null pointer.
    for (size_t i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
        info.fAttributes[Text(attributes[i])] = Text(attributes[i + 1]);
    fTagStack.push_back(std::move(info));
    // Skipped tags are pushed too, because IEndTag pops one entry for each end tag and compares
    // the depth with fSkipDepth.
    if (fSkipDepth != -1)
        return;

    const tagInfo& tag = fTagStack.back();
    auto attribute = [&tag](const char* name) -> const ST::string* {
        auto it = tag.fAttributes.find(ST::string(name));
        return it == tag.fAttributes.end() ? nullptr : &it->second;
    };
    if (tag.fTag == "localizations") {
        if (!parent.empty())
            AddError("localizations tag only allowed at root level");
    } else if (tag.fTag == "age") {
        if (parent != "localizations")
            AddError("age tag can only be directly inside a localizations tag");
        else if (const ST::string* name = attribute("name"))
            fCurrentAge = *name;
        else
            AddError("age tag is missing the name attribute");
    } else if (tag.fTag == "set") {
        if (parent != "age")
            AddError("set tag can only be directly inside a age tag");
        else if (const ST::string* name = attribute("name"))
            fCurrentSet = *name;
        else
            AddError("set tag is missing the name attribute");
    } else if (tag.fTag == "element") {
        if (parent != "set")
            AddError("element tag can only be directly inside a set tag");
        else if (const ST::string* name = attribute("name"))
            fCurrentElement = *name;
        else
            AddError("element tag is missing the name attribute");
    } else if (tag.fTag == "translation") {
        if (parent != "element") {
            AddError("translation tag can only be directly inside a element tag");
        } else if (const ST::string* language = attribute("language")) {
            // From here IHandleData accepts text. Elsewhere, such as in the line breaks and
            // indentation between tags, character data is ignored.
            fIgnoreContents = false;
            fCurrentTranslation = *language;
        } else {
            AddError("translation tag is missing the language attribute");
        }
    } else {
        AddError(ST::format("Unknown tag {} found", tag.fTag));
    }
}

void LocalizationXMLFile::IEndTag(const char* element) {
    // Tested before the pop, while the closing tag still counts in the size. Tags nested in the
    // skipped one close at a greater depth and leave the skip running.
    if (fSkipDepth != -1 && fTagStack.size() == static_cast<size_t>(fSkipDepth))
        fSkipDepth = -1;
    const std::string_view tag(element);
    if (tag == "age") {
        fCurrentAge = ST::string();
    } else if (tag == "set") {
        fCurrentSet = ST::string();
    } else if (tag == "element") {
        fCurrentElement = ST::string();
    } else if (tag == "translation") {
        fIgnoreContents = true;
        fCurrentTranslation = ST::string();
    }
    // Expat pairs every end with its start, so the bottom entry stays.
    if (fTagStack.size() > 1)
        fTagStack.pop_back();
}

void LocalizationXMLFile::IHandleData(const char* data, int length) {
    if (fIgnoreContents || fSkipDepth != -1 || length <= 0)
        return;
    // The index operators create any missing level, so a translation without character data gets
    // no entry at all. Expat may deliver one text in several calls, for instance around an entity
    // or at the end of a piece, hence the appending; a repeated translation with the same four
    // names is joined to the earlier one in the same way.
    ST::string& text = fData[fCurrentAge][fCurrentSet][fCurrentElement][fCurrentTranslation];
    text += ST::string(data, static_cast<size_t>(length), ST::substitute_invalid);
}
