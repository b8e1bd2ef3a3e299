// voPageOptimizer: rewrites one resource page so that its object records lie
// in the order the engine reads them when the page's scene node loads.
//
// The page is registered with the process's resource manager (which the
// caller installs), its scene node is loaded while the manager's load
// callback records which of the page's objects are read and in what order,
// and the page is written again: the header bytes unchanged, the records
// read in load order, then the records never read in key-list order, then
// the key index with only the record offsets changed.
//
// The header is never re-encoded, so the copy is right only when the page is
// laid out as the page writer lays it out: header, records one after another
// filling the data area with no gap or overlap, then the index, which ends
// the file. A page that is laid out otherwise, or whose index does not match
// the keys the manager read from it, is left alone. The new page goes to a
// temporary file beside the page (voFileReplacer::WriteFileReplacing) and
// replaces it only when every byte was read and written and the copy has
// the page's size; on any failure the page stays as it was.
//
// One optimizer at a time (fInstance is the load callback's way back to it);
// main thread only. It borrows the process's resource manager.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

class crStream;
class voKeyImp;
class voRegistryPageNode;
class voResManager;

class voPageOptimizer {
public:
    enum Outcome {
        kComplete,         // the page was replaced by its rewritten copy
        kAlreadyOptimized, // every record already lay at its place; page untouched
        kNoSceneNode,      // no page, or no single scene node in it
        kBadLayout,        // the records do not fill the data area exactly
        kBadIndex,         // the key index does not match the page's keys
        kSizesDiffer,      // the copy would not have the page's size
        kReadFailed,       // the page could not be read again
        kWriteFailed,      // the copy could not be written or put in place
    };

    // Reports go to out ("loaded more than once" lines); null keeps quiet.
    explicit voPageOptimizer(const voFileName& pagePath, FILE* out = stdout);
    ~voPageOptimizer();
    voPageOptimizer(const voPageOptimizer&) = delete;
    voPageOptimizer& operator=(const voPageOptimizer&) = delete;

    // The whole run on the page.
    Outcome Optimize();
    // For a success, the text that ends the "Optimizing ..." line; for a
    // failure, why the page was left as it was.
    static const char* OutcomeText(Outcome outcome);
    static bool Succeeded(Outcome outcome);

    // The resource manager's load callback: records the keys of this page's
    // objects in the order they were read.
    static void KeyedObjectProc(const voKey& key);

private:
    // One object record of the page: its key and where it lies.
    struct Record {
        voKeyImp* fKey;
        uint32_t fStart;
        uint32_t fLength;
    };

    void IFindLoc();
    // The page's records in their new order with their new offsets; false
    // when the old records do not fill the data area exactly.
    bool IPlanRecords(uint32_t dataStart, uint32_t indexStart);
    // The key index read back, each record offset replaced by its new one;
    // false when an entry does not match the page's keys.
    bool IPatchIndex(std::vector<uint8_t>& index) const;
    Outcome IRewritePage();
    // Copies one record to the new page; false when a read (readFailed set)
    // or the write fell short.
    bool IWriteKeyData(crStream* oldPage, crStream* newPage, const Record& record,
                       bool* readFailed);

    std::vector<voKey> fKeyLoadOrder; // this page's keys in reading order
    std::set<voKey> fLoadedKeys;      // the same, for membership tests
    std::vector<voKey> fAllKeys;      // every key of the page, in key-list order
    std::vector<Record> fNewOrder;    // records to write, with their old places
    std::vector<uint32_t> fNewStarts; // new offset of each record of fNewOrder
    std::vector<uint8_t> fBuf;        // copy buffer, only ever grown
    bool fOptimized = true;           // no record has to move
    voFileName fPagePath;
    voLocation fLoc; // the page's location; invalid until found
    voRegistryPageNode* fPageNode = nullptr;
    voResManager* fResMgr; // the process's manager (borrowed)
    FILE* fOut;

    static voPageOptimizer* fInstance;
};
