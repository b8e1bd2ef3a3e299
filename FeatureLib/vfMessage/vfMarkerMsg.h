// vfMarkerMsg: an event of the marker game (a marker was captured). It is
// broadcast by exact type to the marker game's listeners.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class vfMarkerMsg : public voMessage {
    VO_CREATABLE(vfMarkerMsg, voMessage)
public:
    enum Type : uint8_t {
        kMarkerCaptured = 0,
    };

    vfMarkerMsg();

    uint8_t fType = kMarkerCaptured; // Type; one byte on the stream
    uint32_t fMarkerID = 0;          // meaningful for kMarkerCaptured only

    // Record: base record, u8 type, then the u32 marker id only for
    // kMarkerCaptured (a record of another type leaves the id as it was).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
