// voDISpansMsg: tells a drawable that a draw interface adds or gives up one
// of its span sets (the drawable index). A releasing draw interface sends one
// with kRemovingSpan for each span set it held. It never leaves the process:
// its record is empty, not even the base record.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voDISpansMsg : public voMessage {
    VO_CREATABLE(voDISpansMsg, voMessage)
public:
    enum : uint8_t {
        kAddingSpan = 0,
        kRemovingSpan = 1,
    };
    // fFlags
    enum : uint8_t {
        kLeaveEmptyDrawable = 0x1, // remove the spans even from a drawable left empty
    };

    // Time stamp 0, kLocalPropagate, no receivers, adding, index -1.
    voDISpansMsg() = default;
    voDISpansMsg(const voKey& receiver, uint8_t type, int32_t index, uint8_t flags)
        : fType(type), fFlags(flags), fIndex(index) {
        AddReceiver(receiver);
    }

    // Record: nothing at all.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

    uint8_t fType = kAddingSpan;
    uint8_t fFlags = 0;
    int32_t fIndex = -1; // the drawable index (span set)
};
