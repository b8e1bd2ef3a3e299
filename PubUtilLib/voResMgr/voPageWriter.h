// voPageWriter: writes a resource page from loaded objects.
//
// The one writer of the page format (voRegistryNode.h has the layout): the
// header, then each object's record (u16 class index and the object's own
// Write, through the resource manager) in the order the objects were added,
// then the key index (classes ascending, keys by object id, each with the
// offset and length its record got), and finally the checksum and offsets
// patched into the header. Tools that rewrite pages and tests that need
// pages use it.
//
// The writer holds a handle on every key given to it until it is destroyed.
// When the header given has no class versions, the writer lists every class
// of the page with its current record version; a list given is written as it
// is (a tool copying a page keeps the original's).
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/voKey.h"
#include "voResMgr/voPageInfo.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class crResMgr;
class crStream;

class voPageWriter {
public:
    voPageWriter(crResMgr* mgr, const voPageInfo& info) : fMgr(mgr), fInfo(info) {}

    // Queues the object of key for writing. False when the key has no loaded
    // object, lies in another page, has object id 0, or shares class and id
    // with a key already queued.
    bool AddObject(const voKey& key);
    size_t GetNumObjects() const { return fKeys.size(); }

    // The whole page, written to the stream's position on; false when the
    // stream took fewer bytes than the page has.
    bool Write(crStream* out);
    // The page as a new file (replaced when it exists).
    bool WriteFile(const voFileName& path);

    // The header as last written (offsets, checksum and class versions
    // filled in).
    const voPageInfo& GetPageInfo() const { return fInfo; }

private:
    crResMgr* fMgr;                                  // writes the records; not owned
    voPageInfo fInfo;                                // the header
    std::vector<voKey> fKeys;                        // objects in writing order
    std::set<std::pair<uint16_t, uint32_t>> fQueued; // class and object id of each
};
