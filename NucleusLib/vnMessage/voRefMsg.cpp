#include "vnMessage/voRefMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/crKeyedObject.h"

namespace {

// The object of a key read back, only when it is already loaded.
crKeyedObject* ILoadedObject(const voKey& key) {
    return key ? key->ObjectIsLoaded() : nullptr;
}

voKey IKeyOf(const crKeyedObject* object) {
    return object ? object->GetKey() : voKey();
}

} // namespace

// ---- voRefMsg ----

voRefMsg::voRefMsg() = default;

voRefMsg::voRefMsg(const voKey& receiver, uint8_t context)
    : voMessage(voKey(), receiver, nullptr),
      fContext(context ? context : static_cast<uint8_t>(kOnCreate)) {}

voRefMsg::~voRefMsg() {
    ReleaseRef();
}

void voRefMsg::SetRef(crKeyedObject* ref) {
    if (ref != fRef)
        ReleaseRef();
    fRef = ref;
}

void voRefMsg::HoldRef() {
    if (fRefHeld || !fRef)
        return;
    fRef->Ref();
    fRefHeld = true;
}

void voRefMsg::ReleaseRef() {
    if (!fRefHeld)
        return;
    fRefHeld = false;
    fRef->UnRef(); // may delete the object
}

bool voRefMsg::IRefRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    fContext = stream->ReadByte();
    SetRef(ILoadedObject(mgr->ReadKey(stream)));
    fOldRef = ILoadedObject(mgr->ReadKey(stream));
    return true;
}

void voRefMsg::IRefWrite(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fContext);
    mgr->WriteKey(stream, IKeyOf(fRef));
    mgr->WriteKey(stream, IKeyOf(fOldRef));
}

void voRefMsg::Read(crStream* stream, crResMgr* mgr) {
    IRefRead(stream, mgr);
}

void voRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
}

// ---- voGenRefMsg ----

void voGenRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadLE32(&fWhich);
}

void voGenRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteLE32(static_cast<uint32_t>(fWhich));
}

// ---- voIntRefMsg ----

void voIntRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadLE16(&fWhich);
    stream->ReadByte(&fIdx);
}

void voIntRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteLE16(static_cast<uint16_t>(fWhich));
    stream->WriteByte(static_cast<uint8_t>(fIdx));
}

// ---- voObjRefMsg ----

void voObjRefMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IRefRead(stream, mgr))
        return;
    stream->ReadByte(&fType);
    stream->ReadByte(&fWhich);
}

void voObjRefMsg::Write(crStream* stream, crResMgr* mgr) {
    IRefWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteByte(static_cast<uint8_t>(fWhich));
}
