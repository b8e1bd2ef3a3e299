/*
 * Writes and reads the bodies of the object messages in two forms: the plain wire form
 * (IPokeBuffer, IPeekBuffer) and, for some of them, a versioned form in which content bits
 * announce the fields that follow. These overrides run their base's step first and then handle
 * their own fields, so a record runs from the message header through the object to the most
 * derived field, and a reader must keep the writer's order. A refusal at one level ends the read,
 * and the levels above pass it on. Fields read before the refusal keep their new values, so a
 * refused message may be partly changed.
 */
#include "voNetMessage/voNetMsgObject.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// A peek's result is also its success flag: 0 means refused. A body that was read has moved the
// stream by at least a byte, so its position cannot be taken for a refusal.
int Position(crStream* stream) {
    return static_cast<int>(stream->GetPosition());
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

} // namespace

// ===========================================================================
// voNetMsgObject

int voNetMsgObject::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    return fObjectHelper.Poke(stream, peekOptions);
}

int voNetMsgObject::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    // The object record begins where the header ends, so after a refused header there is no
    // position to read it from.
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    return fObjectHelper.Peek(stream, peekOptions);
}

void voNetMsgObject::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMessage::IWriteVer(stream, mgr);
    // The bits go out before the record they announce, because the reader decides from them
    // whether to read the record at all.
    IWriteContentBits(stream, {kNetMsgObjectHelper});
    fObjectHelper.WriteVersion(stream, mgr);
}

bool voNetMsgObject::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMessage::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    // A clear bit is not an error: nothing is read and the object helper keeps what it held. Only
    // a record that is announced and then refused gives false.
    return !bits.IsBitSet(kNetMsgObjectHelper) || fObjectHelper.IReadVersion(stream);
}

ST::string voNetMsgObject::AsString() const {
    return ST::format("object={}, {}", fObjectHelper.GetUoid().StringIze(),
                      voNetMessage::AsString());
}

// ===========================================================================
// voNetMsgStreamedObject

int voNetMsgStreamedObject::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgObject::IPokeBuffer(stream, peekOptions);
    return fStreamHelper.Poke(stream, peekOptions);
}

int voNetMsgStreamedObject::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgObject::IPeekBuffer(stream, peekOptions))
        return 0;
    return fStreamHelper.Peek(stream, peekOptions);
}

void voNetMsgStreamedObject::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMsgObject::IWriteVer(stream, mgr);
    // A second set of content bits, separate from the object's. Each class numbers its bits from
    // 0, so kStreamHelper and kNetMsgObjectHelper are both bit 0 and only the order of the sets
    // tells them apart.
    IWriteContentBits(stream, {kStreamHelper});
    fStreamHelper.WriteVersion(stream, mgr);
}

bool voNetMsgStreamedObject::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMsgObject::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    return !bits.IsBitSet(kStreamHelper) || fStreamHelper.IReadVersion(stream);
}

// ===========================================================================
// voNetMsgSharedState

int voNetMsgSharedState::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgStreamedObject::IPokeBuffer(stream, peekOptions);
    stream->WriteBool(fLockRequest);
    return Position(stream);
}

int voNetMsgSharedState::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgStreamedObject::IPeekBuffer(stream, peekOptions))
        return 0;
    // Read into a local, so a record cut here leaves fLockRequest alone, although the object and
    // stream have already been read.
    uint8_t lock = 0;
    if (!crCheckedReader(stream).Byte(&lock))
        return IRefuse("the lock request is cut short");
    // Any nonzero byte counts as a request: 2 reads as true just as 1 does.
    fLockRequest = lock != 0;
    return Position(stream);
}

void voNetMsgSharedState::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMsgStreamedObject::IWriteVer(stream, mgr);
    IWriteContentBits(stream, {kLockRequest});
    stream->WriteBool(fLockRequest);
}

bool voNetMsgSharedState::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMsgStreamedObject::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    // Without its bit the lock byte is absent from the record and fLockRequest keeps its earlier
    // value, false in a new message.
    if (bits.IsBitSet(kLockRequest)) {
        uint8_t lock = 0;
        if (!crCheckedReader(stream).Byte(&lock))
            return IRefuseVer("the lock request is cut short");
        fLockRequest = lock != 0;
    }
    return true;
}

ST::string voNetMsgSharedState::AsString() const {
    return ST::format("lockReq={}, {}", Bool(fLockRequest), voNetMsgObject::AsString());
}

// ===========================================================================
// voNetMsgSDLState

int voNetMsgSDLState::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgStreamedObject::IPokeBuffer(stream, peekOptions);
    // The three flags have no tags, so their order here is all that identifies them to
    // IPeekBuffer.
    stream->WriteBool(fIsInitialState);
    stream->WriteBool(fPersistOnServer);
    stream->WriteBool(fIsAvatarState);
    return Position(stream);
}

int voNetMsgSDLState::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgStreamedObject::IPeekBuffer(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    uint8_t initial = 0, persist = 0, avatar = 0;
    // All three bytes are read before any flag is set. A record that ends after two of them
    // therefore changes none of the flags.
    if (!in.Byte(&initial) || !in.Byte(&persist) || !in.Byte(&avatar))
        return IRefuse("the state flags are cut short");
    fIsInitialState = initial != 0;
    fPersistOnServer = persist != 0;
    fIsAvatarState = avatar != 0;
    return Position(stream);
}

void voNetMsgSDLState::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMsgStreamedObject::IWriteVer(stream, mgr);
    IWriteContentBits(stream, {kSDLStateStream, kSDLIsInitialState, kSDLPersist, kSDLAvatarState});
    // A second copy of the state bytes; readers take this one.
    const voNetMsgStreamHelper* helper = StreamInfo();
    // An empty buffer gives a null pointer, so the length written is then 0 whatever GetStreamLen
    // says, and no bytes follow it.
    const uint32_t len = helper->GetStreamBuf() ? helper->GetStreamLen() : 0;
    stream->WriteLE32(len);
    if (len)
        stream->Write(len, helper->GetStreamBuf());
    stream->WriteBool(fIsInitialState);
    stream->WriteBool(fPersistOnServer);
    stream->WriteBool(fIsAvatarState);
}

bool voNetMsgSDLState::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMsgStreamedObject::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    crCheckedReader in(stream);
    if (bits.IsBitSet(kSDLStateStream)) {
        uint32_t len = 0;
        if (!in.LE32(&len))
            return IRefuseVer("the state stream is cut short");
        // Checked before the vector is sized: a length of 0xFFFFFFFF in a short record is refused
        // here instead of being allocated.
        if (!in.Fits(len, 1))
            return IRefuseVer("the state stream is longer than the record");
        std::vector<uint8_t> bytes(len);
        if (len)
            in.Bytes(len, bytes.data());
        // The base has already filled the helper from its own stream record, so this copy replaces
        // those bytes and must come after the base's read. A length of 0 replaces them too.
        StreamInfo()->SetStreamBuf(bytes.data(), len);
    }
    // The entries stand in the order in which IWriteVer writes the flag bytes; keep the two in
    // step.
    return IReadContentFlags(stream, bits,
                             {{kSDLIsInitialState, &fIsInitialState},
                              {kSDLPersist, &fPersistOnServer},
                              {kSDLAvatarState, &fIsAvatarState}},
                             "the state flags are cut short");
}

ST::string voNetMsgSDLState::AsString() const {
    return ST::format("object:{}, initial:{}, {}", ObjectInfo()->GetObjectName(),
                      Bool(fIsInitialState), voNetMsgObject::AsString());
}

// ===========================================================================
// voNetMsgGetSharedState

ST::string voNetMsgGetSharedState::GetSharedStateName() const {
    // A peeked name may fill the whole field with no zero byte, so the search stops at kMaxNameLen
    // where a plain strlen would run on.
    const size_t len = strnlen(fSharedStateName, kMaxNameLen);
    return ST::string(fSharedStateName, len, ST::substitute_invalid);
}

void voNetMsgGetSharedState::SetSharedStateName(const ST::string& name) {
    // One byte stays for the terminating zero when the name fills the field.
    const size_t len = ST::utf8_cut_length(name.view(), kMaxNameLen - 1);
    // At most kMaxNameLen - 1 bytes are copied, which keeps the index of the terminator below
    // inside the field. A two-byte character starting at the last of those bytes is dropped whole.
    std::memcpy(fSharedStateName, name.c_str(), len);
    // Later bytes stay: setting "ab" over "door" leaves a, b, 0, r, which reads back as "ab".
    fSharedStateName[len] = 0;
}

int voNetMsgGetSharedState::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgObject::IPokeBuffer(stream, peekOptions);
    // The field has a fixed width and no length before it, so changing kMaxNameLen changes the
    // wire form.
    stream->Write(kMaxNameLen, fSharedStateName);
    return Position(stream);
}

int voNetMsgGetSharedState::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgObject::IPeekBuffer(stream, peekOptions))
        return 0;
    char name[kMaxNameLen];
    // The bytes go to a local first, so neither a short record nor a name that is not text
    // disturbs the stored name.
    if (!crCheckedReader(stream).Bytes(kMaxNameLen, name))
        return IRefuse("the shared-state name is cut short");
    // The name (up to its first zero byte) is text; the bytes after it are
    // kept as they came.
    try {
        (void)ST::string(name, strnlen(name, kMaxNameLen), ST::check_validity);
    } catch (const std::exception&) {
        // The validity check reports bad text by throwing; it is turned into an ordinary refusal
        // here so that no exception leaves the peek.
        return IRefuse("the shared-state name is not text");
    }
    // Copies the full field, not just the name, so poking the message again writes the same name
    // bytes.
    std::memcpy(fSharedStateName, name, kMaxNameLen);
    return Position(stream);
}

// ===========================================================================
// voNetMsgObjectUpdateFilter

int voNetMsgObjectUpdateFilter::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    // A list with more than 0x7FFF objects is refused by its helper. The 0 is passed on before the
    // frequency is written, but the header's bytes are already in the stream.
    if (!fObjectListHelper.Poke(stream, peekOptions))
        return 0;
    stream->WriteLEFloat(fMaxUpdateFreq);
    return Position(stream);
}

int voNetMsgObjectUpdateFilter::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions) ||
        !fObjectListHelper.Peek(stream, peekOptions))
        return 0;
    // By now the list has been replaced, so a refusal here leaves the new list in the message.
    if (!crCheckedReader(stream).Float(&fMaxUpdateFreq))
        return IRefuse("the update frequency is cut short");
    return Position(stream);
}
