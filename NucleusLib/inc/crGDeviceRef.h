// crGDeviceRef: the renderer's copy of something that lives on the device.
//
// Images, materials, buffer groups and spans hold one counted reference on
// the device object the pipeline made for them and release it when they go.
// The owner of the source data sets kDirty when that data changes, and the
// pipeline uploads it again and clears the flag. The pipeline keeps fUseTime
// as it likes. This system's renderer makes no device objects, so the
// references stay null there; the base is all that the other layers see.
#pragma once

#include "CoreLib/crRefCnt.h"

#include <cstdint>

class crGDeviceRef : public crRefCnt {
public:
    enum : uint32_t {
        kNone = 0x0,
        kDirty = 0x1, // the source changed: upload again
    };

    // Dirty flag
    bool IsDirty() const { return (fFlags & kDirty) != 0; }
    void SetDirty(bool on) {
        if (on)
            fFlags |= kDirty;
        else
            fFlags &= ~kDirty;
    }

    uint32_t fFlags = kNone; // kDirty and the renderer's own bits
    uint32_t fUseTime = 0;   // use stamp kept by the renderer
};
