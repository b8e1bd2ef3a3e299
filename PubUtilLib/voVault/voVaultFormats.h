// The text and binary formats that vault node fields hold.
//
// Visit information (Text_1 of visit and unvisit notes): seven texts joined
// by "|" with nothing escaped; VaultTextNoteNode::GetVisitInfo reads it into
// an age info record. Spawn-point lists (Blob_1 of age links): UTF-8
// "title:name:camera;" per spawn point. Marker lists (Blob_1 of marker
// games): a little-endian count, then per marker its id, age (safe string),
// position (three floats) and text (safe string). The readers take what the
// server stored and never throw; a reader that returns false has refused
// the field, which its caller logs (the marker reader keeps the markers read
// before the fault).
#pragma once

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"
#include "voNetCommon/voSpawnPointInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The age a visit note invites to or uninvites from.
struct VaultVisitInfo {
    ST::string ageFilename;
    ST::string ageInstanceName;
    ST::string ageUserDefinedName;
    ST::string ageDescription;
    voUUID ageInstanceUuid;
    uint32_t ageLanguage = 0; // -1 travels as 4294967295
    uint32_t ageSequenceNumber = 0;

    bool operator==(const VaultVisitInfo& other) const = default;
};

// The fields of a visit text; a text with any other count is not one.
constexpr size_t kVaultVisitFields = 7;
// Every field is written, empty texts and the nil identifier included; the
// numbers as unsigned decimal.
ST::string VaultWriteVisitInfo(const VaultVisitInfo& info);

// The ";" follows every entry, the last one included.
std::vector<uint8_t> VaultWriteSpawnPoints(const std::vector<voSpawnPointInfo>& points);
// Empty pieces are dropped at both splits, so the pieces fill title, name
// and camera stack in order; pieces past the third are ignored. Never fails.
std::vector<voSpawnPointInfo> VaultReadSpawnPoints(const uint8_t* bytes, size_t length);

struct VaultMarker {
    uint32_t id = 0;
    ST::string age;
    float x = 0.f, y = 0.f, z = 0.f;
    ST::string description;

    bool operator==(const VaultMarker& other) const = default;
};

std::vector<uint8_t> VaultWriteMarkers(const std::vector<VaultMarker>& markers);
// A blob of fewer than 4 bytes holds no markers (true, empty list). False
// when the count promises more than the bytes hold or a marker is cut
// short; the markers before the cut are given all the same.
bool VaultReadMarkers(const uint8_t* bytes, size_t length, std::vector<VaultMarker>* markers);
