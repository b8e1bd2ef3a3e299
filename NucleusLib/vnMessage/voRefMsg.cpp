/*
 * Handles holding, matching and streaming for the reference messages. HoldRef and ReleaseRef pair
 * up through fRefHeld, and both SetRef and the destructor go through ReleaseRef, so a hold is
 * given back once. Each IsSameRequest lets ISameKind settle the exact class before slot fields are
 * compared. The subclass records start with the IRefRead or IRefWrite part and add their own
 * fields in matching order.
 */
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
    // Setting the same object again keeps the hold; releasing it here could delete the very object
    // about to be stored.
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
    // Cleared before UnRef, so that a ReleaseRef reached while the object is being deleted does
    // not give the reference back twice.
    fRefHeld = false;
    fRef->UnRef(); // may delete the object
}

bool voRefMsg::ISameKind(const voRefMsg& other, uint16_t classIdx) const {
    // Both sides are tested against the caller's class: a voNodeRefMsg checked with voGenRefMsg's
    // index fails, so a derived message does not match its base.
    return ClassIndex() == classIdx && other.ClassIndex() == classIdx &&
           GetReceivers() == other.GetReceivers();
}

bool voRefMsg::IsSameRequest(const voRefMsg& other) const {
    return ISameKind(other, Index());
}

bool voRefMsg::IRefRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    fContext = stream->ReadByte();
    // SetRef gives back a hold left from before the read; fOldRef is never held, so it is simply
    // assigned.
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

bool voGenRefMsg::ISameSlot(const voRefMsg& other) const {
    // The cast is unchecked, so ISameKind must have succeeded first; the && in both callers
    // ensures that order.
    const auto& gen = static_cast<const voGenRefMsg&>(other);
    return fType == gen.fType && fWhich == gen.fWhich;
}

bool voGenRefMsg::IsSameRequest(const voRefMsg& other) const {
    return ISameKind(other, Index()) && ISameSlot(other);
}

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

bool voIntRefMsg::IsSameRequest(const voRefMsg& other) const {
    if (!ISameKind(other, Index()))
        return false;
    const auto& ref = static_cast<const voIntRefMsg&>(other);
    // With type kAudible and which 0, idx 0 and idx 1 are still two separate requests.
    return fType == ref.fType && fIdx == ref.fIdx && fWhich == ref.fWhich;
}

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

bool voObjRefMsg::IsSameRequest(const voRefMsg& other) const {
    if (!ISameKind(other, Index()))
        return false;
    const auto& ref = static_cast<const voObjRefMsg&>(other);
    return fType == ref.fType && fWhich == ref.fWhich;
}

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

// ---- voNodeRefMsg ----

bool voNodeRefMsg::IsSameRequest(const voRefMsg& other) const {
    // Same test as in voGenRefMsg, but Index() here names this class; the inherited version would
    // refuse every voNodeRefMsg.
    return ISameKind(other, Index()) && ISameSlot(other);
}
