/*
 * Addresses line-of-sight requests to their dispatcher and streams the hits that answer them. Both
 * request constructors look the dispatcher up at the moment of construction, so a request built
 * before it is registered gets no dispatcher key from here. Hits are read back in the order they
 * are written.
 */
#include "voMessage/voLOSRequestMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"

namespace {

// The line-of-sight dispatcher registers under a fixed key.
voKey ILOSDispatchKey() {
    crResMgr* mgr = crgResMgr::ResMgr();
    // A null key also covers the time when there is no resource manager.
    return mgr ? mgr->FindKey(voUoid(kLOSObject_KEY)) : voKey();
}

} // namespace

// ---- voLOSRequestMsg ----

voLOSRequestMsg::voLOSRequestMsg() {
    SetBCastFlag(kPropagateToModifiers);
    if (voKey dispatch = ILOSDispatchKey())
        AddReceiver(dispatch);
}

// The cull set, world key and request id keep their defaults, so a caller needing others sets them
// before sending.
voLOSRequestMsg::voLOSRequestMsg(const voKey& requester, const crPoint3& from, const crPoint3& to,
                                 uint32_t requestType, TestType testType, ReportType reportType)
    : voMessage(requester, ILOSDispatchKey(), nullptr), fFrom(from), fTo(to),
      fRequestType(requestType), fTestType(testType), fReportType(reportType) {
    SetBCastFlag(kPropagateToModifiers);
}

// ---- voLOSHitMsg ----

void voLOSHitMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fObj = mgr->ReadKey(stream);
    fHitPoint.Read(stream);
    fNoHit = stream->ReadBool();
    stream->ReadLE32(&fRequestID);
    stream->ReadLE32(&fHitFlags);
}

void voLOSHitMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fObj);
    fHitPoint.Write(stream);
    stream->WriteBool(fNoHit);
    stream->WriteLE32(fRequestID);
    stream->WriteLE32(fHitFlags);
}
