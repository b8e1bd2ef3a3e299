/*
 * Streams three messages that put their own fields behind the base record. Both region messages
 * store the entering flag before the region key, and the subworld message stores a key alone. Each
 * Read stops when the base record is refused, which leaves its fields as they were, and each Write
 * must keep the order its Read expects.
 */
#include "voMessage/voSwimMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

// ---- voSwimMsg ----

void voSwimMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fIsEntering = stream->ReadBool();
    fSwimRegionKey = mgr->ReadKey(stream);
}

void voSwimMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fIsEntering);
    mgr->WriteKey(stream, fSwimRegionKey);
}

// ---- voRideAnimatedPhysMsg ----

void voRideAnimatedPhysMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fEntering = stream->ReadBool();
    fRegion = mgr->ReadKey(stream);
}

void voRideAnimatedPhysMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fEntering);
    mgr->WriteKey(stream, fRegion);
}

// ---- voSubWorldMsg ----

void voSubWorldMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fWorldKey = mgr->ReadKey(stream);
}

void voSubWorldMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fWorldKey);
}
