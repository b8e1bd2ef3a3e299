// voResExport: the raw stored record of one object of a registered page.
//
// The resource browser saves an object exactly as its page stores it, from
// the key's start position for its data length, without loading or decoding
// the object. Start and length come from the page's key index, which is
// outside data: they are checked against the page file before any byte is
// read or any storage is reserved, and a record that does not lie whole in
// the file is refused. The target file is written through voFileReplacer, so
// a failed export leaves no partial file and an existing file unchanged.
//
// Plain functions over the resource manager; no Qt, so the fuzz target runs
// them as the browser does.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <vector>

class voResManager;

class voResExport {
public:
    enum Result {
        kWritten,     // the record is in the target file
        kEmpty,       // a data length of 0: nothing to write, no file made
        kNoPage,      // the key's page is not registered or cannot be opened
        kBadRecord,   // start and length do not lie within the page file
        kReadFailed,  // the page file gave fewer bytes than its length promised
        kWriteFailed, // the target file could not be written whole
    };

    // The record's bytes, read from the key's page.
    static Result ReadRecord(voResManager* mgr, const voKey& key, std::vector<uint8_t>* bytes);
    // The record written to target as a new file (replacing one that exists).
    static Result SaveRecord(voResManager* mgr, const voKey& key, const voFileName& target);
};
