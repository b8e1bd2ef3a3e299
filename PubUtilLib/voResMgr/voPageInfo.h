// voPageInfo: the header of one resource page, in memory.
//
// A page file starts with it (version 6 is written; versions 5 and 6 are
// read), little-endian:
//   u32 version
//   u32 location sequence number, u16 location flags
//   safe string age name
//   [safe string, ignored]                          version 5 only
//   safe string page name
//   u16 major version
//   [u16, u32, u32, ignored]                        version 5 only
//   u32 checksum      file length minus the data start
//   u32 data start    offset of the first object record
//   u32 index start   offset of the key index
//   u16 class version count, then (u16 class, u16 version) pairs   version 6 only
// A header of any other version carries nothing beyond its version word and
// leaves every field at its default.
//
// Owned by its page record (voRegistryPageNode) or by a page writer.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <vector>

class crCheckedReader;
class crStream;

class voPageInfo {
public:
    // Header versions.
    enum : uint32_t { kOldVersion = 5, kCurrentVersion = 6 };

    struct ClassVersion {
        uint16_t Class;
        uint16_t Version;
    };

    voPageInfo() { IInit(); }
    voPageInfo(const voLocation& location, const ST::string& age, const ST::string& page);
    virtual ~voPageInfo() = default;

    // Back to the defaults: invalid location, no names, major version 70, no
    // class versions, offsets and checksum 0.
    void IInit();

    // Reads the header from the reader's position. False when the header is
    // cut short or a name is not valid text; the fields read so far stay.
    bool Read(crCheckedReader& reader);
    // Writes a version 6 header.
    void Write(crStream* stream) const;

    // Fields
    const voLocation& GetLocation() const { return fLocation; }
    void SetLocation(const voLocation& location) { fLocation = location; }
    const ST::string& GetAge() const { return fAge; }
    void SetAge(const ST::string& age) { fAge = age; }
    const ST::string& GetPage() const { return fPage; }
    void SetPage(const ST::string& page) { fPage = page; }
    uint16_t GetMajorVersion() const { return fMajorVersion; }
    void SetMajorVersion(uint16_t version) { fMajorVersion = version; }
    const std::vector<ClassVersion>& GetClassVersions() const { return fClassVersions; }
    void AddClassVersion(uint16_t classIndex, uint16_t version) {
        fClassVersions.push_back({classIndex, version});
    }
    uint32_t GetChecksum() const { return fChecksum; }
    void SetChecksum(uint32_t checksum) { fChecksum = checksum; }
    uint32_t GetDataStart() const { return fDataStart; }
    void SetDataStart(uint32_t offset) { fDataStart = offset; }
    uint32_t GetIndexStart() const { return fIndexStart; }
    void SetIndexStart(uint32_t offset) { fIndexStart = offset; }

private:
    voLocation fLocation;
    ST::string fAge;
    ST::string fPage;
    uint16_t fMajorVersion;
    std::vector<ClassVersion> fClassVersions; // in file order
    uint32_t fChecksum;
    uint32_t fDataStart;
    uint32_t fIndexStart;
};
