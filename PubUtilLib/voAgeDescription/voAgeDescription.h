// voAgeDescription: what an age is made of, read from its ".age" file.
//
// An age (a world made of rooms, each room one resource page) is described
// by a small text file of "Key=Value" lines: its pages with their numbers
// within the age and their loading flags, the sequence prefix from which the
// pages' locations are computed, and a few values of the age's clock and
// instance policy. Unknown keys, malformed numbers and surplus page tokens
// are ignored, never errors, so a file written by a newer tool still reads.
//
// A description is a plain value (copying it copies the page list); whoever
// reads one owns it. Its name does not come from the file: the reader sets
// it from the file name (SetAgeName).
//
// Age names end up in file names ("{}.age", "{}.fni", "{}.csv" in the data
// folder), so every caller that builds such a path first checks the name
// with IsPlainAgeName: a name that could climb out of the data folder or
// name a subfolder is refused.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <cstdint>
#include <vector>

class crStream;

// One page listed by an age description.
class voAgePage {
public:
    // Loading flags of a page.
    enum Flags : uint8_t {
        kPreventAutoLoad = 0x1,  // never loaded with the age
        kLoadIfSDLPresent = 0x2, // loaded only when the age's initial state says so
        kIsLocalOnly = 0x4,
        kIsVolatile = 0x8,
    };

    voAgePage() = default;
    voAgePage(const ST::string& name, uint32_t seqSuffix, uint8_t flags)
        : fName(name), fSeqSuffix(seqSuffix), fFlags(flags) {}

    const ST::string& GetName() const { return fName; }
    uint32_t GetSeqSuffix() const { return fSeqSuffix; }
    uint8_t GetFlags() const { return fFlags; }
    bool HasFlag(uint8_t flag) const { return (fFlags & flag) != 0; }

private:
    ST::string fName;        // as written in the file
    uint32_t fSeqSuffix = 0; // the page's number within the age
    uint8_t fFlags = 0;      // Flags bits
};

class voAgeDescription {
public:
    // A page appended without a number gets the count of pages listed
    // before it.
    static constexpr uint32_t kNoSuffix = 0xFFFFFFFF;

    voAgeDescription();

    // Reading. Fills the description from the text of an ".age" file and
    // reads the stream to its end; false only for a null stream. Lines that
    // are not valid UTF-8 are skipped like unknown keys.
    bool Read(crStream* stream);

    // True when the name can stand for a file of the data folder: not empty
    // and without "/", "\" or "..".
    static bool IsPlainAgeName(const ST::string& ageName);

    // The age's name, set by whoever read the file.
    void SetAgeName(const ST::string& name) { fName = name; }
    const ST::string& GetAgeName() const { return fName; }

    // Pages, in file order. FindPage gives the first page named exactly
    // pageName (letter case counts), or null; it goes through an index of
    // the names, so looking up every page of an age costs as much as
    // reading them.
    const std::vector<voAgePage>& GetPages() const { return fPages; }
    size_t GetNumPages() const { return fPages.size(); }
    const voAgePage* FindPage(const ST::string& pageName) const;
    void AppendPage(const ST::string& name, uint32_t seqSuffix = kNoSuffix, uint8_t flags = 0);

    // The age's values.
    const voUnifiedTime& GetStart() const { return fStart; }
    float GetDayLength() const { return fDayLength; }
    int16_t GetMaxCapacity() const { return fMaxCapacity; }
    int16_t GetLingerTime() const { return fLingerTime; }
    int32_t GetSequencePrefix() const { return fSeqPrefix; }
    uint32_t GetReleaseVersion() const { return fReleaseVersion; }

    // The location of the first page named exactly pageName (letter case
    // counts), or the invalid location when the age lists no such page.
    // Ordinary ages (prefix 0 or above) number their pages from
    // (prefix << 16) + 33 on, and the page "builtin" (any case) is marked
    // built-in; reserved ages (negative prefix) count down below
    // (prefix << 16) - 0xFFFFFF and are marked reserved.
    voLocation CalcPageLocation(const ST::string& pageName) const;

private:
    // One "Key=Value" line.
    void IParseLine(const ST::string& line);
    void IParsePage(const ST::string& value);
    // The page of that name and hash, or null with slot at the empty slot
    // that ends its probe run; the index must not be empty.
    const voAgePage* IFindSlot(const ST::string& name, uint32_t hash, size_t& slot) const;

    ST::string fName;
    std::vector<voAgePage> fPages;
    // The first page of each name, by its hash; fPage is the page's place
    // in fPages plus one, 0 for an empty slot. The size is 0 or a power of
    // two, at least twice the number of pages.
    struct IPageSlot {
        uint32_t fHash = 0;
        uint32_t fPage = 0;
    };
    std::vector<IPageSlot> fPageIndex;
    voUnifiedTime fStart; // local mode
    float fDayLength = 24.0f;
    int16_t fMaxCapacity = -1;
    int16_t fLingerTime = 180;
    int32_t fSeqPrefix = 0;
    uint32_t fReleaseVersion = 0;
};
