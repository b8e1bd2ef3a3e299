// voRegistryPageNode: one registered resource page.
//
// The resource manager keeps one record per page file it registered (and one
// for each page made at run time, such as the page of fixed keys) and owns
// them all. A record knows its file, its header (voPageInfo) and the page's
// condition, which is settled once, when the record is made from the file;
// it holds the page's keys in one list per class once the key index has been
// read (LoadKeys) or keys were added at run time, and it opens the file on
// demand: nested users share one open stream, which closes when the last one
// is done.
//
// fLoadedTypes counts the classes whose keys count as loaded: LoadKeys sets
// it to the number of lists, a first run-time key of a class adds one, and
// the last use of a list's keys going away takes one off.
//
// Page file layout (little-endian): the header (voPageInfo.h); the object
// records, each a u16 class index followed by that class's record, at the
// offsets their keys give; the key index at the index start:
//   u32 class count, then per class:
//     u16 class index, u32 entry length (the bytes after this field),
//     u8 flags (copied, not interpreted), u32 key count,
//     per key: the unique-id record, u32 record offset, u32 record length
#pragma once

#include "CoreLib/voFileName.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voRegistryKeyList.h"

#include <cstdint>
#include <map>
#include <memory>

class crBufferedStream;
class crCheckedReader;
class crStream;
class voKeyImp;

class voRegistryPageNode {
public:
    enum PageCond { kPageOk, kPageOutOfDate, kPageTooNew, kPageCorrupt };

    // A page read from a file: reads and checks the header, leaves the file
    // closed. A file that cannot be opened or parsed gives kPageCorrupt.
    explicit voRegistryPageNode(const voFileName& path);
    // A page that exists only in memory, named "{age}_District_{page}.vrp" in
    // the data folder; nothing is read.
    voRegistryPageNode(const voLocation& location, const ST::string& age, const ST::string& page,
                       const voFileName& dataPath);
    ~voRegistryPageNode();
    voRegistryPageNode(const voRegistryPageNode&) = delete;
    voRegistryPageNode& operator=(const voRegistryPageNode&) = delete;

    // State
    const voPageInfo& GetPageInfo() const { return fPageInfo; }
    const voFileName& GetPagePath() const { return fPath; }
    PageCond GetPageCondition() const { return fValid; }
    bool IsValid() const { return fValid == kPageOk; }
    bool IsNewPage() const { return fIsNewPage; }
    bool IsLoaded() const { return fLoadedTypes != 0; }
    bool IsFullyLoaded() const { return fLoadedTypes != 0 && fLoadedTypes == fKeyLists.size(); }
    uint32_t GetLoadedTypes() const { return fLoadedTypes; }
    size_t GetNumKeyLists() const { return fKeyLists.size(); }
    // Entries of all key lists together, empty ones included.
    uint64_t GetNumKeyEntries() const { return fNumEntries; }
    // Length of the page file when the record was made (0 for a new page).
    uint32_t GetFileLength() const { return fFileLength; }
    // Why the page was not read whole, in words for a person ("the file
    // ends before its key index"): the file cannot be opened, its header is
    // cut short, damaged or names no page, or LoadKeys had to drop keys
    // (the first time it did); empty while all that was read was whole.
    // Tools that show a page show this beside what was read.
    ST::string GetReadFault() const;

    // The shared read stream. OpenStream gives null when the file cannot be
    // opened; each successful call must be matched by one CloseStream.
    crStream* OpenStream();
    void CloseStream();

    // Keys. LoadKeys reads the key index into the lists (classes whose list
    // already holds keys are skipped). A key record with no object record
    // (start and length 0xFFFFFFFF) is a key like any other, whose object is
    // never read. A damaged key record drops that key, a damaged class entry
    // the rest of that entry, and only an entry that runs past the file ends
    // the walk; LoadKeys then gives false (one line in "resources.log"),
    // keeping every key it could read. UnloadKeys drops every list.
    bool LoadKeys();
    void UnloadKeys();
    voRegistryKeyList* IGetKeyList(uint16_t classType) const;
    // Registers a key made at run time. A name its class already has gets
    // the first free numbered variant ("name0" ... "name499"); false when
    // none is free or the class's list is being iterated.
    bool AddKey(voKeyImp* key);

    // Use counting, for the resource manager: only a key that is one of this
    // page's keys counts. SetKeyUnused gives true when the key counted.
    bool SetKeyUsed(voKeyImp* key);
    bool SetKeyUnused(voKeyImp* key);

    // Visits the lists in ascending class order; false when the iterator
    // stopped.
    bool IterateKeys(voRegistryKeyIterator* iterator);

private:
    void IValidate();
    voRegistryKeyList* IGetOrMakeKeyList(uint16_t classType);
    // What reading the key index had to refuse, for its one log line.
    struct IndexFaults {
        uint32_t fDroppedKeys = 0;   // records read whole but refused
        uint32_t fBrokenEntries = 0; // class entries left part way
        bool fAbandoned = false;     // an entry that does not fit ended the walk
        ST::string fFirstReason;     // why the first record was refused
    };
    // One key record of the index. False when the record cannot be read
    // within its class entry (the rest of the entry is lost); a record read
    // whole but refused is counted in faults and gives true.
    bool IReadKeyRecord(crCheckedReader& reader, voRegistryKeyList* list, uint64_t maxEntries,
                        IndexFaults* faults);
    // The entries list may have once it holds numKeys keys: the list's own
    // bound, and for a page read from a file no more than the file has room
    // for in all lists together.
    uint64_t IMaxEntries(const voRegistryKeyList* list, uint64_t numKeys) const;
    // Counts the entries list gained since it had entriesBefore.
    void IPlaced(size_t entriesBefore, const voRegistryKeyList* list);

    std::map<uint16_t, std::unique_ptr<voRegistryKeyList>> fKeyLists; // by class index
    uint32_t fLoadedTypes = 0;
    PageCond fValid = kPageCorrupt;
    voFileName fPath;
    voPageInfo fPageInfo;
    std::unique_ptr<crBufferedStream> fStream; // open while fOpenRequests > 0
    uint32_t fOpenRequests = 0;                // users of fStream
    bool fIsNewPage = false;
    uint32_t fFileLength = 0; // bounds offsets and object ids read from the index
    ST::string fHeaderFault;  // what IValidate found, empty when nothing
    ST::string fIndexFault;   // what LoadKeys first dropped, empty when nothing
    // Entries of all key lists together (empty ones included). For a page
    // from a file it stays within the number of key records the file could
    // hold (plus a small fixed slack), so a small page cannot make its lists
    // huge.
    uint64_t fNumEntries = 0;
};
