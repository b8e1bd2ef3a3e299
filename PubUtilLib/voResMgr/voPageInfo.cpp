#include "voResMgr/voPageInfo.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voResMgr/voVersion.h"

voPageInfo::voPageInfo(const voLocation& location, const ST::string& age, const ST::string& page) {
    IInit();
    fLocation = location;
    fAge = age;
    fPage = page;
}

void voPageInfo::IInit() {
    fLocation = voLocation::kInvalidLoc;
    fAge = ST::string();
    fPage = ST::string();
    fMajorVersion = voVersion::kMajorVersion;
    fClassVersions.clear();
    fChecksum = 0;
    fDataStart = 0;
    fIndexStart = 0;
}

bool voPageInfo::Read(crCheckedReader& reader) {
    uint32_t version = 0;
    if (!reader.LE32(&version))
        return false;
    if (version != kOldVersion && version != kCurrentVersion)
        return true; // nothing else of such a header is known

    uint32_t seqNum = 0;
    uint16_t flags = 0;
    if (!reader.LE32(&seqNum) || !reader.LE16(&flags))
        return false;
    fLocation = voLocation(seqNum, flags);

    ST::string ignored;
    if (!reader.SafeString(&fAge, ST::check_validity))
        return false;
    if (version == kOldVersion && !reader.SafeString(&ignored, ST::check_validity))
        return false;
    if (!reader.SafeString(&fPage, ST::check_validity) || !reader.LE16(&fMajorVersion))
        return false;
    if (version == kOldVersion && !reader.Skip(2 + 4 + 4))
        return false;
    if (!reader.LE32(&fChecksum) || !reader.LE32(&fDataStart) || !reader.LE32(&fIndexStart))
        return false;

    if (version == kCurrentVersion) {
        uint16_t count = 0;
        if (!reader.LE16(&count) || !reader.Fits(count, 4))
            return false;
        fClassVersions.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            ClassVersion cv{};
            reader.LE16(&cv.Class);
            reader.LE16(&cv.Version);
            fClassVersions.push_back(cv);
        }
    }
    return true;
}

void voPageInfo::Write(crStream* stream) const {
    stream->WriteLE32(kCurrentVersion);
    fLocation.Write(stream);
    stream->WriteSafeString(fAge);
    stream->WriteSafeString(fPage);
    stream->WriteLE16(fMajorVersion);
    stream->WriteLE32(fChecksum);
    stream->WriteLE32(fDataStart);
    stream->WriteLE32(fIndexStart);
    stream->WriteLE16(static_cast<uint16_t>(fClassVersions.size()));
    for (const ClassVersion& cv : fClassVersions) {
        stream->WriteLE16(cv.Class);
        stream->WriteLE16(cv.Version);
    }
}
