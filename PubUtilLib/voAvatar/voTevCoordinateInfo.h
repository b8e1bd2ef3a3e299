// voTevCoordinateInfo: one position in the game culture's own coordinates.
//
// The culture counts a horizontal distance, a height and an angle in whole
// units relative to the nearest maintainer marker of the age. The avatar
// manager fills a record from a world point; the scripts' coordinate class
// owns one and shows its values. A plain value record: a new one holds
// zeros, and nothing outside it refers to it.
//
// Its streamed form is 13 bytes, little-endian: a version byte (1) and the
// three fields. A record of another version is skipped after its version
// byte and leaves the fields as they were.
#pragma once

#include "voCreatable.h"

#include <cstdint>

class voTevCoordinateInfo : public voCreatable {
    VO_CREATABLE(voTevCoordinateInfo, voCreatable)
public:
    // The one version this record reads and writes.
    static constexpr uint8_t kVersion = 1;

    voTevCoordinateInfo() = default;

    // Fields
    int32_t GetHSpans() const { return fHSpans; }
    void SetHSpans(int32_t value) { fHSpans = value; }
    int32_t GetVSpans() const { return fVSpans; }
    void SetVSpans(int32_t value) { fVSpans = value; }
    int32_t GetVethis() const { return fVethis; }
    void SetVethis(int32_t value) { fVethis = value; }

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int32_t fHSpans = 0; // horizontal distance
    int32_t fVSpans = 0; // height
    int32_t fVethis = 0; // angle
};
