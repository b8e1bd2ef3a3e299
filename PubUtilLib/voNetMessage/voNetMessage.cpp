#include "voNetMessage/voNetMessage.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

// ===========================================================================
// Poke and peek

int voNetMessage::PokeBuffer(crStream* stream, uint32_t peekOptions) {
    fPeekStatus = 0;
    return IPokeBuffer(stream, peekOptions);
}

int voNetMessage::PeekBuffer(crStream* stream, uint32_t peekOptions) {
    fPeekStatus = kFullyPeeked;
    const uint32_t start = stream->GetPosition();
    const int result = IGuardedRead([&] { return IPeekBuffer(stream, peekOptions); });
    fBytesRead = result ? static_cast<uint32_t>(result) - start : 0;
    return result;
}

int voNetMessage::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    stream->WriteLE16(ClassIndex());
    IWriteHeaderFields(stream);
    if (IsBitSet(kHasAcctUUID))
        fAcctUUID.Write(stream);
    return static_cast<int>(stream->GetPosition());
}

int voNetMessage::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    crCheckedReader in(stream);
    // The class is the one the receiver made, whatever these two bytes say.
    uint16_t classIndex = 0;
    if (!in.LE16(&classIndex) || !in.LE32(&fFlags))
        return IRefuse("the header is cut short");
    if (IsBitSet(kHasVersion)) {
        if (!in.Byte(&fProtocolVerMajor) || !in.Byte(&fProtocolVerMinor))
            return IRefuse("the header is cut short");
        // Another protocol version is not an error of the record: the
        // receiving path drops it with its own line.
        if (fProtocolVerMajor != kVerMajor || fProtocolVerMinor != kVerMinor)
            return 0;
    } else if (peekOptions & kWantVersion) {
        return 0;
    }
    if (IsBitSet(kHasTimeSent)) {
        uint32_t secs = 0, micros = 0;
        if (!in.LE32(&secs) || !in.LE32(&micros))
            return IRefuse("the header is cut short");
        fTimeSent.SetSecs(secs);
        fTimeSent.SetMicros(micros);
    }
    if ((IsBitSet(kHasContext) && !in.LE32(&fContext)) ||
        (IsBitSet(kHasTransactionID) && !in.LE32(&fTransactionID)) ||
        (IsBitSet(kHasPlayerID) && !in.LE32(&fPlayerID)))
        return IRefuse("the header is cut short");
    if (IsBitSet(kHasAcctUUID) && !in.Bytes(sizeof(fAcctUUID.fData), fAcctUUID.fData))
        return IRefuse("the header is cut short");
    return static_cast<int>(stream->GetPosition());
}

// ===========================================================================
// Creatable forms

void voNetMessage::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IGuardedRead([&] { return IPeekBuffer(stream, 0); });
}

void voNetMessage::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IPokeBuffer(stream, 0);
}

// Classes with versioned groups of their own repeat these two overrides
// (VO_NETMSG_VERSIONED) so that their own IReadVer / IWriteVer run.
void voNetMessage::ReadVersion(crStream* stream, crResMgr* mgr) {
    IGuardedRead([&] { return IReadVer(stream, mgr) ? 1 : 0; });
}

void voNetMessage::WriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteVer(stream, mgr);
}

void voNetMessage::IWriteContentBits(crStream* stream, std::initializer_list<int> bits) {
    crBitVector vector;
    for (int bit : bits)
        vector.SetBit(static_cast<uint32_t>(bit));
    vector.Write(stream);
}

bool voNetMessage::IReadContentBits(crStream* stream, crBitVector* bits) const {
    if (!bits->Read(stream))
        return IRefuseVer("content bit vector longer than the record");
    return true;
}

bool voNetMessage::IReadContentFlags(crStream* stream, const crBitVector& bits,
                                     std::initializer_list<ContentFlag> flags,
                                     const char* reason) const {
    crCheckedReader in(stream);
    for (const ContentFlag& flag : flags) {
        if (!bits.IsBitSet(static_cast<uint32_t>(flag.bit)))
            continue;
        uint8_t value = 0;
        if (!in.Byte(&value))
            return IRefuseVer(reason);
        *flag.value = value != 0;
    }
    return true;
}

void voNetMessage::IWriteVer(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IWriteContentBits(stream, {kNetMsgFlags, kNetMsgTimeSent, kNetMsgContext, kNetMsgTransactionID,
                               kNetMsgPlayerID, kNetMsgVersion});
    // The account identifier never travels in this form.
    IWriteHeaderFields(stream);
}

void voNetMessage::IWriteHeaderFields(crStream* stream) const {
    stream->WriteLE32(fFlags);
    if (IsBitSet(kHasVersion)) {
        stream->WriteByte(fProtocolVerMajor);
        stream->WriteByte(fProtocolVerMinor);
    }
    if (IsBitSet(kHasTimeSent)) {
        stream->WriteLE32(static_cast<uint32_t>(fTimeSent.GetSecs()));
        stream->WriteLE32(fTimeSent.GetMicros());
    }
    if (IsBitSet(kHasContext))
        stream->WriteLE32(fContext);
    if (IsBitSet(kHasTransactionID))
        stream->WriteLE32(fTransactionID);
    if (IsBitSet(kHasPlayerID))
        stream->WriteLE32(fPlayerID);
}

bool voNetMessage::IReadVer(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crBitVector bits;
    if (!IReadContentBits(stream, &bits))
        return false;
    crCheckedReader in(stream);
    if (bits.IsBitSet(kNetMsgFlags) && !in.LE32(&fFlags))
        return IRefuseVer("the header is cut short");
    if (bits.IsBitSet(kNetMsgVersion) && IsBitSet(kHasVersion) &&
        (!in.Byte(&fProtocolVerMajor) || !in.Byte(&fProtocolVerMinor)))
        return IRefuseVer("the header is cut short");
    if (bits.IsBitSet(kNetMsgTimeSent) && IsBitSet(kHasTimeSent)) {
        uint32_t secs = 0, micros = 0;
        if (!in.LE32(&secs) || !in.LE32(&micros))
            return IRefuseVer("the header is cut short");
        fTimeSent.SetSecs(secs);
        fTimeSent.SetMicros(micros);
    }
    if ((bits.IsBitSet(kNetMsgContext) && IsBitSet(kHasContext) && !in.LE32(&fContext)) ||
        (bits.IsBitSet(kNetMsgTransactionID) && IsBitSet(kHasTransactionID) &&
         !in.LE32(&fTransactionID)) ||
        (bits.IsBitSet(kNetMsgPlayerID) && IsBitSet(kHasPlayerID) && !in.LE32(&fPlayerID)))
        return IRefuseVer("the header is cut short");
    return true;
}

// ===========================================================================
// Text and refusals

ST::string voNetMessage::AsString() const {
    ST::string text;
    const auto part = [&text](const ST::string& item) {
        text = text.empty() ? item : text + "," + item;
    };
    if (IsBitSet(kHasPlayerID))
        part(ST::format("p:{}", fPlayerID));
    if (IsBitSet(kHasTransactionID))
        part(ST::format("x:{}", fTransactionID));
    if (IsBitSet(kHasAcctUUID))
        part(ST::format("a:{}", fAcctUUID.AsString()));
    if (IsBitSet(kHasVersion))
        part(ST::format("v:{}.{}", unsigned(fProtocolVerMajor), unsigned(fProtocolVerMinor)));
    return text;
}

int voNetMessage::IRefuse(const char* reason) const {
    voStatusLog::RefuseRecord(ClassName(), reason);
    return 0;
}

bool voNetMessage::IRefuseVer(const char* reason) const {
    IRefuse(reason);
    return false;
}
