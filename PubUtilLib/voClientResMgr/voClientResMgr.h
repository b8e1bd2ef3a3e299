// voClientResMgr: the images the client needs before any age is loaded.
//
// Mouse cursors, the loading animation with its captions and the voice-chat
// indicators come from one packed file, "resource.dat" in the working
// directory. The loader thread reads it once (ILoadResources), before the
// client object exists; afterwards the main thread only looks images up, so
// nothing locks. Images are kept by their exact name ("cursor_up.png"); the
// mouse device, the plate manager and the progress display borrow them.
//
// "resource.dat", little-endian:
//   u32 header (not used), u32 version (must be 1), u32 entry count,
//   per entry: u32 name length, the name (UTF-8, no terminator),
//              u32 data size, the data.
// The name's extension (after its last ".", letter case counts) says what
// the data is: "png" is a PNG image, read from the file up to the end of its
// own data; "jpg" is a JPEG image read by the JPEG reader from the size field
// on; anything else is skipped by its size and listed without an image, as
// is an image that does not decode.
//
// The file comes from outside: every length is checked against the bytes
// left before anything is read or allocated (crCheckedReader), and loading
// stops at the first entry that does not fit (the entries before it stay),
// with one "record dropped" line in "resources.log".
//
// The process has one instance (Instance), made on first use; it releases
// its images when the process ends.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <unordered_map>
#include <vector>

class voMipmap;

class voClientResMgr {
public:
    static voClientResMgr& Instance();

    voClientResMgr() = default;
    ~voClientResMgr() = default;
    voClientResMgr(const voClientResMgr&) = delete;
    voClientResMgr& operator=(const voClientResMgr&) = delete;

    // Reads the file, a later entry replacing an earlier one of the same
    // name. False when the file cannot be opened, is not of version 1 (then
    // nothing is loaded), or ends inside an entry or holds a name that is not
    // valid UTF-8 (then the entries before that one are kept).
    bool ILoadResources(const voFileName& fileName);

    // The image stored under exactly this name, or null for an unknown name
    // or an entry without image. Borrowed: the manager keeps its reference.
    voMipmap* getResource(const ST::string& resname) const;
    // Every name loaded, in no particular order.
    std::vector<ST::string> getResourceNames() const;

private:
    std::unordered_map<ST::string, crRef<voMipmap>> ClientResources; // image or null
};
