/*
 * Holds the base state of a message, hands it to the dispatcher, and reads and writes the base
 * record that precedes a subclass's own fields. The plain and the versioned record share one field
 * order; the versioned one puts a content bit vector in front. A record that is refused ends in
 * IMakeInert, and the false result tells the subclass to stop reading. The string helper at the
 * end moves length-prefixed text in and out of such records.
 */
#include "vnMessage/voMessage.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnTimer/crTimer.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

voMessage::voMessage() = default;

voMessage::voMessage(const voKey& sender, const voKey& receiver, const double* timeStamp)
    : fSender(sender), fTimeStamp(timeStamp ? *timeStamp : crTimer::GetSysSeconds()) {
    // A null receiver is left out, so the message then starts with an empty receiver list instead
    // of one null key.
    if (receiver)
        fReceivers.push_back(receiver);
}

voMessage::~voMessage() = default;

void voMessage::AddReceivers(const std::vector<voKey>& keys) {
    fReceivers.insert(fReceivers.end(), keys.begin(), keys.end());
}

void voMessage::RemoveReceiver(size_t i) {
    // An index past the end is ignored. Later receivers move down one place, so a loop that
    // removes several should run from the highest index to the lowest.
    if (i < fReceivers.size())
        fReceivers.erase(fReceivers.begin() + static_cast<ptrdiff_t>(i));
}

void voMessage::AddNetReceiver(uint32_t playerID) {
    if (!fNetRcvrPlayerIDs)
        fNetRcvrPlayerIDs = std::make_unique<std::vector<uint32_t>>();
    fNetRcvrPlayerIDs->push_back(playerID);
}

void voMessage::AddNetReceivers(const std::vector<uint32_t>& playerIDs) {
    // An empty playerIDs never reaches AddNetReceiver, so it creates no list and GetNetReceivers
    // still gives null.
    for (uint32_t id : playerIDs)
        AddNetReceiver(id);
}

bool voMessage::Send(const voKey& receiver, bool async) {
    if (receiver)
        AddReceiver(receiver);
    return vogDispatch::MsgSend(this, async);
}

bool voMessage::SendAndKeep(const voKey& receiver, bool async) {
    // Must come before Send: the dispatcher releases the reference it is handed, and without a
    // second one the message could be gone when Send returns.
    Ref();
    return Send(receiver, async);
}

void voMessage::IMakeInert() {
    fSender = nullptr;
    fReceivers.clear();
    fTimeStamp = 0.0;
    // This also takes away kLocalPropagate, which a new message starts with. Only base fields are
    // reset here, so a subclass that holds lists has to clear those itself.
    fBCastFlags = kBCastNone;
}

bool voMessage::IReadBitVector(crStream* stream, crBitVector& bits, const char* reason) {
    if (bits.Read(stream))
        return true;
    voStatusLog::RefuseRecord(ClassName(), reason);
    IMakeInert();
    return false;
}

// Base record: sender key, u32 receiver count and the receiver keys, f64 time
// stamp, u32 broadcast flags.
bool voMessage::IMsgRead(crStream* stream, crResMgr* mgr) {
    fSender = mgr->ReadKey(stream);
    const uint32_t count = stream->ReadLE32();
    // Each key reference takes at least its presence byte.
    if (!crCheckedReader(stream).Fits(count, 1)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("receiver count {} exceeds the {} bytes left", count,
                                             crCheckedReader(stream).Left()));
        IMakeInert();
        return false;
    }
    // Reached only after the count check, so a count of 500 with 20 bytes left is refused before
    // it can cause an allocation. Resizing also drops surplus receivers when the message object is
    // read into again.
    fReceivers.resize(count);
    for (voKey& receiver : fReceivers)
        receiver = mgr->ReadKey(stream);
    fTimeStamp = stream->ReadLEDouble();
    fBCastFlags = stream->ReadLE32();
    return true;
}

// The record carries no field tags, so the order here must stay the one IMsgRead uses; a swapped
// field would be read as another field's bytes.
void voMessage::IMsgWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fSender);
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& receiver : fReceivers)
        mgr->WriteKey(stream, receiver);
    stream->WriteLEDouble(fTimeStamp);
    stream->WriteLE32(fBCastFlags);
}

// Versioned base record: a content bit vector, then only the fields whose
// bits are set; the others keep their values.
bool voMessage::IMsgReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return false;
    // The fields present follow in this fixed order. With only the sender and time stamp bits set,
    // the record is the vector, a key and a double, and the receivers and flags stay as they were.
    if (contents.IsBitSet(kMsgSender))
        fSender = mgr->ReadKey(stream);
    if (contents.IsBitSet(kMsgReceivers)) {
        const uint32_t count = stream->ReadLE32();
        if (!crCheckedReader(stream).Fits(count, 1)) {
            voStatusLog::RefuseRecord(ClassName(),
                                      ST::format("receiver count {} exceeds the {} bytes left",
                                                 count, crCheckedReader(stream).Left()));
            IMakeInert();
            return false;
        }
        fReceivers.resize(count);
        for (voKey& receiver : fReceivers)
            receiver = mgr->ReadKey(stream);
    }
    if (contents.IsBitSet(kMsgTimeStamp))
        fTimeStamp = stream->ReadLEDouble();
    if (contents.IsBitSet(kMsgBCastFlags))
        fBCastFlags = stream->ReadLE32();
    return true;
}

void voMessage::IMsgWriteVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    // All four bits are set because all four fields are written below. A bit without its field, or
    // a field without its bit, would shift everything the reader takes afterwards.
    contents.SetBit(kMsgSender);
    contents.SetBit(kMsgReceivers);
    contents.SetBit(kMsgTimeStamp);
    contents.SetBit(kMsgBCastFlags);
    contents.Write(stream);

    mgr->WriteKey(stream, fSender);
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& receiver : fReceivers)
        mgr->WriteKey(stream, receiver);
    stream->WriteLEDouble(fTimeStamp);
    stream->WriteLE32(fBCastFlags);
}

uint32_t voMsgStringHelper::Poke(const ST::string& text, crStream* stream, uint32_t options) {
    // Converted before measuring, because the length word counts Latin-1 bytes: an accented letter
    // that takes two bytes in UTF-8 counts as one here.
    const std::string latin1 = text.to_latin_1();
    return Poke(latin1.data(), static_cast<uint32_t>(latin1.size()), stream, options);
}

uint32_t voMsgStringHelper::Poke(const char* bytes, uint32_t length, crStream* stream,
                                 uint32_t options) {
    (void)options;
    // The length word counts at most 0xFFFF bytes; writing more would leave
    // bytes that a reader takes for the next field.
    const uint16_t count = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
    // For a length of 70000 this writes 65535; a bare cast to 16 bits would have given 4464.
    stream->WriteLE16(count);
    if (count)
        stream->Write(count, bytes);
    return stream->GetPosition();
}

uint32_t voMsgStringHelper::Peek(std::string& text, crStream* stream, uint32_t options) {
    (void)options;
    const uint16_t count = stream->ReadLE16();
    if (count == 0 || !crCheckedReader(stream).Fits(count, 1)) {
        // Drops whatever a reused string held before. The position returned is then the one just
        // after the length word.
        text.clear();
        return stream->GetPosition();
    }
    text.resize(count);
    stream->Read(count, text.data());
    return stream->GetPosition();
}

uint32_t voMsgStringHelper::Peek(ST::string& text, crStream* stream, uint32_t options) {
    std::string bytes;
    const uint32_t position = Peek(bytes, stream, options);
    // The size is passed explicitly, so zero bytes inside the text do not cut it short.
    text = ST::string::from_latin_1(bytes.data(), bytes.size());
    return position;
}
