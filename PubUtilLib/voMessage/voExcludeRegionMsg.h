// voExcludeRegionMsg: tells an exclude region to clear (push avatars out and
// block) or to release. Scripts send it; fSynchFlags are the state-send
// flags the region uses for the state change it then sends (for instance
// kSendImmediately to have it go out at once).
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voExcludeRegionMsg : public voMessage {
    VO_CREATABLE(voExcludeRegionMsg, voMessage)
public:
    enum CmdType : uint8_t {
        kClear = 0,   // clear the region
        kRelease = 1, // release it
    };

    voExcludeRegionMsg() = default;

    void SetCmd(uint8_t cmd) { fCmd = cmd; }
    uint8_t GetCmd() const { return fCmd; }

    uint32_t fSynchFlags = 0; // state-send flags for the region's change

    // Record: base record, u8 command, u32 synch flags.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fCmd = kClear; // CmdType
};
