// Small pieces shared by the GUI records' readers.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voUoid.h"

// Whether a whole key reference (the presence byte, and for a set key its
// identity record with a UTF-8 name) lies at the stream's position; the
// position is left where it was. The resource manager's key reader gives a
// null key for a reference cut short, which a record must not take for an
// absent key, so the GUI readers look first.
inline bool vfGUIKeyRefFits(crStream* stream) {
    const uint32_t start = stream->GetPosition();
    crCheckedReader in(stream);
    uint8_t present = 0;
    bool ok = in.Byte(&present);
    if (ok && present != 0) {
        voUoid uoid;
        ok = uoid.Read(&in);
    }
    stream->SetPosition(start);
    return ok;
}
