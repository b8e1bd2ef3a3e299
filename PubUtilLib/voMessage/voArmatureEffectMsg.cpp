/*
 * Gives the effect callback empty stream methods and streams the surface state as two bytes after
 * the base record.
 */
#include "voMessage/voArmatureEffectMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

// ---- voArmatureEffectMsg ----

// The callback is made by an animation of this client for this client.
void voArmatureEffectMsg::Read(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

void voArmatureEffectMsg::Write(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

// ---- voArmatureEffectStateMsg ----

void voArmatureEffectStateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // Both bytes go into locals first, so a record that ends after the surface byte changes
    // neither member.
    uint8_t surface = 0;
    uint8_t add = 0;
    if (!in.Byte(&surface) || !in.Byte(&add)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        IMakeInert();
        return;
    }
    // The byte is taken as signed, undoing the cast in Write: 19 stays 19 and 0xFF becomes -1.
    fSurface = static_cast<int8_t>(surface);
    fAddSurface = add != 0;
}

void voArmatureEffectStateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fSurface));
    stream->WriteBool(fAddSurface);
}
