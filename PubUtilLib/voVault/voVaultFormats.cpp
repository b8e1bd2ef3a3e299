/*
 * Turns vault node fields into records and back; visit texts are only written here, while spawn
 * points and markers have both directions. The functions share no state and work only on what the
 * caller passes. Neither blob carries a version, so the order of the writes is the format, and a
 * writer must change together with its reader. Decoded texts are copies, so the field's bytes need
 * not outlive a call.
 */
#include "voVault/voVaultFormats.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"

#include <climits>

namespace {

// id, two empty safe strings and three floats
constexpr uint32_t kMinMarkerBytes = 4 + 2 + 12 + 2;

} // namespace

ST::string VaultWriteVisitInfo(const VaultVisitInfo& info) {
    return ST::format("{}|{}|{}|{}|{}|{}|{}", info.ageFilename, info.ageInstanceName,
                      info.ageUserDefinedName, info.ageDescription, info.ageInstanceUuid.AsString(),
                      info.ageLanguage, info.ageSequenceNumber);
}

std::vector<uint8_t> VaultWriteSpawnPoints(const std::vector<voSpawnPointInfo>& points) {
    std::string text;
    for (const voSpawnPointInfo& point : points) {
        text += point.GetTitle().view();
        text += ':';
        text += point.GetName().view();
        text += ':';
        text += point.GetCameraStack().view();
        text += ';';
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<voSpawnPointInfo> VaultReadSpawnPoints(const uint8_t* bytes, size_t length) {
    std::vector<voSpawnPointInfo> points;
    if (!bytes || length == 0)
        return points;
    const ST::string text(reinterpret_cast<const char*>(bytes), length, ST::substitute_invalid);
    for (const ST::string& entry : text.tokenize(";")) {
        // "Dock:Start:" splits into two pieces, so title and name are filled and the camera stack
        // stays an empty text.
        const std::vector<ST::string> pieces = entry.tokenize(":");
        ST::string parts[3];
        for (size_t i = 0; i < pieces.size() && i < 3; ++i)
            parts[i] = pieces[i];
        points.emplace_back(parts[0], parts[1], parts[2]);
    }
    return points;
}

std::vector<uint8_t> VaultWriteMarkers(const std::vector<VaultMarker>& markers) {
    crRAMStream out;
    out.WriteLE32(static_cast<uint32_t>(markers.size()));
    for (const VaultMarker& marker : markers) {
        out.WriteLE32(marker.id);
        out.WriteSafeString(marker.age);
        out.WriteLEFloat(marker.x);
        out.WriteLEFloat(marker.y);
        out.WriteLEFloat(marker.z);
        out.WriteSafeString(marker.description);
    }
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetEOF());
}

bool VaultReadMarkers(const uint8_t* bytes, size_t length, std::vector<VaultMarker>* markers) {
    markers->clear();
    if (!bytes || length < 4)
        return true;
    // The stream takes its length as an int; a longer blob would turn into a wrong length in the
    // cast.
    if (length > INT_MAX)
        return false;
    crReadOnlyStream stream(static_cast<int>(length), bytes);
    crCheckedReader reader(&stream);
    uint32_t count = 0;
    reader.LE32(&count);
    // The count comes from the server: never sized by it beyond what the
    // bytes can hold, and a marker is kept only once it has read whole.
    const bool fits = reader.Fits(count, kMinMarkerBytes);
    // A 44-byte blob has 40 bytes left after the count. A count of 2 fits (2 * 20); a count of 5
    // does not, so room is made for 40 / 20 = 2 and the loop ends at the first read that runs
    // short.
    markers->reserve(fits ? count : reader.Left() / kMinMarkerBytes);
    for (uint32_t i = 0; i < count; ++i) {
        VaultMarker marker;
        if (!reader.LE32(&marker.id) || !reader.SafeString(&marker.age, ST::substitute_invalid) ||
            !reader.Float(&marker.x) || !reader.Float(&marker.y) || !reader.Float(&marker.z) ||
            !reader.SafeString(&marker.description, ST::substitute_invalid))
            return false;
        markers->push_back(std::move(marker));
    }
    // Bytes behind the last counted marker are not looked at.
    return true;
}
