/*
 * Writes and reads the messages that carry one engine message, in a plain form (IPokeBuffer,
 * IPeekBuffer) and a versioned form (IWriteVer, IReadVer). Each override runs its base class first
 * and then handles its own fields, so the fields lie in the stream from base to derived, and a
 * failed base read ends the chain. In memory the engine message exists only as bytes in the stream
 * record; the versioned form turns those bytes into an object and back through the resource
 * manager.
 */
#include "voNetMessage/voNetMsgGameMessage.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voMessage.h"

namespace {

// Pokes and peeks return the stream position they end at, which leaves 0 free to mean failure: a
// peek that succeeded has consumed bytes and stands past 0.
int Position(crStream* stream) {
    return static_cast<int>(stream->GetPosition());
}

// The result can still be null when the process has no manager, so both callers test it again.
crResMgr* ManagerOr(crResMgr* mgr) {
    return mgr ? mgr : crgResMgr::ResMgr();
}

} // namespace

// ===========================================================================
// voNetMsgStream

int voNetMsgStream::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    // The stream record may deflate its payload in place here, so sending can change what the
    // message holds.
    return fStreamHelper.Poke(stream, peekOptions);
}

int voNetMsgStream::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    // Reading on after a failed base would take the record from the wrong offset.
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    return fStreamHelper.Peek(stream, peekOptions);
}

// ===========================================================================
// voNetMsgGameMessage

void voNetMsgGameMessage::IPokeDeliveryTime(crStream* stream) const {
    // Either part being nonzero makes a time, so zero seconds with 500000 microseconds is still
    // written. A zero time costs one byte, any other 1 + 4 + 4 = 9.
    const bool hasTime = fDeliveryTime.GetSecs() != 0 || fDeliveryTime.GetMicros() != 0;
    stream->WriteBool(hasTime);
    if (hasTime) {
        stream->WriteLE32(static_cast<uint32_t>(fDeliveryTime.GetSecs()));
        stream->WriteLE32(fDeliveryTime.GetMicros());
    }
}

bool voNetMsgGameMessage::IPeekDeliveryTime(crStream* stream) {
    crCheckedReader in(stream);
    uint8_t hasTime = 0;
    if (!in.Byte(&hasTime))
        return false;
    if (hasTime) {
        // Both numbers are read into locals before either is stored, so a record cut between them
        // leaves fDeliveryTime whole.
        uint32_t secs = 0, micros = 0;
        if (!in.LE32(&secs) || !in.LE32(&micros))
            return false;
        fDeliveryTime.SetSecs(secs);
        fDeliveryTime.SetMicros(micros);
    }
    return true;
}

int voNetMsgGameMessage::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgStream::IPokeBuffer(stream, peekOptions);
    IPokeDeliveryTime(stream);
    return Position(stream);
}

int voNetMsgGameMessage::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgStream::IPeekBuffer(stream, peekOptions))
        return 0;
    if (!IPeekDeliveryTime(stream))
        return IRefuse("the delivery time is cut short");
    return Position(stream);
}

void voNetMsgGameMessage::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMessage::IWriteVer(stream, mgr);
    // The bits go ahead of the fields they announce, since IReadVer decides from them what to read
    // next.
    IWriteContentBits(stream, {kNetGameMsgDeliveryTime, kNetGameMsgGameMsg});
    IPokeDeliveryTime(stream);

    // The engine message is read back out of the payload and written in its
    // own versioned form. A payload that holds none (empty, still deflated,
    // or not a message) travels as the absent creatable.
    mgr = ManagerOr(mgr);
    // A creatable read from the payload is held by reference here and must be released on the way
    // out, whether or not it proves to be a message.
    voCreatable* carried = nullptr;
    const voNetMsgStreamHelper* helper = StreamInfo();
    if (mgr && helper->GetStreamBuf() && !helper->IsCompressed()) {
        crReadOnlyStream payload(static_cast<int>(helper->GetStreamLen()), helper->GetStreamBuf());
        carried = mgr->ReadCreatable(&payload);
    }
    // The conversion adds no reference and gives null for another class. That is why the release
    // below goes through carried and not msg.
    voMessage* msg = voMessage::ConvertNoRef(carried);
    if (mgr)
        mgr->WriteCreatableVersion(stream, msg);
    else
        stream->WriteLE16(kNullCreatableIndex);
    if (carried)
        carried->UnRef();
}

bool voNetMsgGameMessage::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMessage::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    // The time can be left out at two levels: a clear content bit means not even the flag byte is
    // there, while a set bit with a flag byte of 0 means no numbers follow.
    if (bits.IsBitSet(kNetGameMsgDeliveryTime) && !IPeekDeliveryTime(stream))
        return IRefuseVer("the delivery time is cut short");
    if (!bits.IsBitSet(kNetGameMsgGameMsg))
        return true;

    crCheckedReader in(stream);
    // The class index is read ahead to tell an absent message, which is valid, from one that fails
    // to read. For a real message the stream goes back to this position, because the manager reads
    // the index itself.
    const uint32_t start = stream->GetPosition();
    uint16_t index = 0;
    if (!in.LE16(&index))
        return IRefuseVer("the carried message is cut short");
    if (index == kNullCreatableIndex)
        return true;
    mgr = ManagerOr(mgr);
    if (!mgr)
        return IRefuseVer("no resource manager to read the carried message");
    stream->SetPosition(start);
    // The manager's reader refuses (and logs) a message whose own reader
    // fails; anything that is not a message is refused here. A message with
    // a key reference that cannot be read is refused by that reader with
    // its class named, and this record goes with it: a message from a peer
    // is never delivered with a key it did not mean.
    voCreatable* carried = mgr->ReadCreatableVersion(stream);
    // This test comes before the conversion because a failed read may still have handed back an
    // object, which must be released and not used.
    if (stream->ReadFailed()) {
        if (carried)
            carried->UnRef();
        return false;
    }
    voMessage* msg = voMessage::ConvertNoRef(carried);
    if (!msg) {
        if (carried)
            carried->UnRef();
        return IRefuseVer("the carried record is not a message");
    }
    // The message is written again in the plain creatable form, so the payload looks the same as
    // one that came through IPeekBuffer. CopyStream copies the bytes and takes the stream type
    // from the first two, after which neither the object nor this stream is needed.
    crRAMStream plain;
    mgr->WriteCreatable(&plain, msg);
    StreamInfo()->CopyStream(&plain);
    carried->UnRef();
    return true;
}

ST::string voNetMsgGameMessage::AsString() const {
    // The stream type is stored signed; the cast brings back the unsigned class index, so a stored
    // -32767 is looked up as 0x8001.
    const char* name =
        voFactory::GetNameOfClass(static_cast<uint16_t>(StreamInfo()->GetStreamType()));
    return ST::format("{} {}", voNetMessage::AsString(), name ? name : "?");
}

// ===========================================================================
// voNetMsgGameMessageDirected

int voNetMsgGameMessageDirected::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgGameMessage::IPokeBuffer(stream, peekOptions);
    return fReceivers.Poke(stream, peekOptions);
}

int voNetMsgGameMessageDirected::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgGameMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    return fReceivers.Peek(stream, peekOptions);
}

void voNetMsgGameMessageDirected::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMsgGameMessage::IWriteVer(stream, mgr);
    // Each class writes a bit vector of its own, since the bit numbers start again at 0 in every
    // class. No receivers follow this one; the reader still has to consume it to stay in step with
    // the stream.
    IWriteContentBits(stream, {kRecievers});
}

bool voNetMsgGameMessageDirected::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    return voNetMsgGameMessage::IReadVer(stream, mgr) && IReadContentBits(stream, &bits);
}

// ===========================================================================
// voNetMsgLoadClone

int voNetMsgLoadClone::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgGameMessage::IPokeBuffer(stream, peekOptions);
    // The object id and then the three flags follow the delivery time, and IPeekBuffer relies on
    // this order.
    fObjectHelper.Poke(stream, peekOptions);
    stream->WriteBool(fIsPlayer);
    stream->WriteBool(fIsLoading);
    stream->WriteBool(fIsInitialState);
    return Position(stream);
}

int voNetMsgLoadClone::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgGameMessage::IPeekBuffer(stream, peekOptions) ||
        !fObjectHelper.Peek(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    // The flags go through locals, so a record cut among them changes none of the three members.
    uint8_t player = 0, loading = 0, initial = 0;
    if (!in.Byte(&player) || !in.Byte(&loading) || !in.Byte(&initial))
        return IRefuse("the clone flags are cut short");
    fIsPlayer = player != 0;
    fIsLoading = loading != 0;
    fIsInitialState = initial != 0;
    return Position(stream);
}

void voNetMsgLoadClone::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMsgGameMessage::IWriteVer(stream, mgr);
    IWriteContentBits(stream, {kObjectHelper, kIsPlayer, kIsLoading, kIsInitialState});
    fObjectHelper.WriteVersion(stream, mgr);
    stream->WriteBool(fIsPlayer);
    stream->WriteBool(fIsLoading);
    stream->WriteBool(fIsInitialState);
}

bool voNetMsgLoadClone::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMsgGameMessage::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    if (bits.IsBitSet(kObjectHelper) && !fObjectHelper.IReadVersion(stream))
        return false;
    // The pairs stand in the order in which IWriteVer writes the flags.
    return IReadContentFlags(
        stream, bits,
        {{kIsPlayer, &fIsPlayer}, {kIsLoading, &fIsLoading}, {kIsInitialState, &fIsInitialState}},
        "the clone flags are cut short");
}

ST::string voNetMsgLoadClone::AsString() const {
    return ST::format("object={} initial={}, {}", fObjectHelper.GetUoid().StringIze(),
                      fIsInitialState ? "true" : "false", voNetMsgGameMessage::AsString());
}
