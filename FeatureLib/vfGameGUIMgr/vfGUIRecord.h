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
        // The identity reader takes a name whose text is cut short for an
        // empty name, so the sizes are checked here first: contents,
        // location, load mask, class, object id, the name (its length word
        // counts in the low 12 bits), the clone ids.
        uint8_t contents = 0;
        uint16_t nameWord = 0;
        ok = in.Byte(&contents) &&
             in.Skip(6 + ((contents & voUoid::kHasLoadMask) ? 1u : 0u) + 2 + 4) &&
             in.LE16(&nameWord) && in.Skip(nameWord & 0x0FFF) &&
             ((contents & voUoid::kHasCloneIDs) == 0 || in.Skip(8));
        stream->SetPosition(start + 1);
        voUoid uoid;
        ok = ok && uoid.Read(&in);
    }
    stream->SetPosition(start);
    return ok;
}
