/*
 * Implements the records that net messages embed: a byte stream that can be deflated, an object
 * id, lists of objects, members and receivers, and a holder for a creatable. Poke writes a record
 * and Peek reads it back in the same field order, returning the end position or 0 after logging a
 * refusal. Counts and lengths taken from a stream are checked against the bytes left before memory
 * is sized by them. The object and member lists hold references to their entries, which Reset
 * gives back.
 */
#include "voNetMessage/voNetMsgHelpers.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "vnKeyedObject/voKey.h"
#include "voCompression/voZlibCompress.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// Returns 0 so that a Peek or Poke can log and fail in one statement; the versioned readers
// compare the result with 0 to turn it into false.
int Refuse(const voCreatable* record, const char* reason) {
    voStatusLog::RefuseRecord(record->ClassName(), reason);
    return 0;
}

int Position(crStream* stream) {
    return static_cast<int>(stream->GetPosition());
}

} // namespace

// ===========================================================================
// Stream record

int voNetMsgStreamHelper::IRefuse(const char* reason) const {
    return Refuse(this, reason);
}

// The type is stored low byte first: bytes 0x34 0x12 give 0x1234. This also works on a deflated
// buffer, whose first two bytes stay plain. With fewer than two bytes the earlier type is kept.
void voNetMsgStreamHelper::ISetTypeFromBuffer() {
    if (fStreamBuf.size() >= 2)
        fStreamType = static_cast<int16_t>(fStreamBuf[0] | (fStreamBuf[1] << 8));
}

// Copies the bytes, so the caller's buffer may go away afterwards. The stream type is not derived
// here; CopyStream does that as a second step.
void voNetMsgStreamHelper::SetStreamBuf(const void* data, uint32_t len) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    fStreamBuf.assign(bytes, bytes + len);
    fStreamLen = len;
}

void voNetMsgStreamHelper::CopyStream(crRAMStream* stream) {
    SetStreamBuf(stream->GetData(), stream->GetEOF());
    ISetTypeFromBuffer();
}

// Needs fStreamLen above 2, which Poke checks, or the subtraction below would wrap. For 1000
// bytes, rest is 998 and room 1109; if zlib packs that into 400, the buffer shrinks to 402 bytes
// while fUncompressedSize stays 1000, the two type bytes included.
void voNetMsgStreamHelper::ICompress() {
    fUncompressedSize = fStreamLen;
    // The first two bytes (the stream type) stay readable; the rest is
    // deflated into the room zlib's one-shot form is given.
    const uint32_t rest = fStreamLen - 2;
    auto room = static_cast<uint32_t>(rest * 1.1 + 12);
    std::vector<uint8_t> packed(room);
    // room goes in as the capacity and comes out as the packed length. A block that did not get
    // smaller is dropped and the buffer stays as it was.
    if (voZlibCompress().Compress(packed.data(), &room, fStreamBuf.data() + 2, rest) &&
        room < rest) {
        fStreamBuf.resize(2 + room);
        std::copy(packed.begin(), packed.begin() + room, fStreamBuf.begin() + 2);
        fStreamLen = 2 + room;
        fCompressionType = voNetMessage::kCompressionZlib;
    } else {
        // This mark also keeps later pokes from trying again, since Poke compresses only from
        // kCompressionNone.
        fCompressionType = voNetMessage::kCompressionFailed;
    }
}

int voNetMsgStreamHelper::Poke(crStream* stream, uint32_t peekOptions) {
    // After a peek that skipped the bytes the helper holds none to send.
    if (fStreamBuf.size() != fStreamLen)
        fStreamLen = static_cast<uint32_t>(fStreamBuf.size());
    // A record already deflated by an earlier poke fails the kCompressionNone test and is sent
    // again as it is, not packed twice.
    if (!(peekOptions & voNetMessage::kDontCompress) &&
        fCompressionType == voNetMessage::kCompressionNone && fStreamLen > fCompressionThreshold &&
        fStreamLen > 2)
        ICompress();
    stream->WriteLE32(fUncompressedSize);
    stream->WriteByte(fCompressionType);
    stream->WriteLE32(fStreamLen);
    if (fStreamLen)
        stream->Write(fStreamLen, fStreamBuf.data());
    return Position(stream);
}

int voNetMsgStreamHelper::Peek(crStream* stream, uint32_t peekOptions) {
    crCheckedReader in(stream);
    if (!in.LE32(&fUncompressedSize) || !in.Byte(&fCompressionType) || !in.LE32(&fStreamLen))
        return IRefuse("the stream record is cut short");
    // An empty stream is valid and has no type bytes, so it is accepted before the two-byte
    // minimum is tested.
    if (fStreamLen == 0)
        return Position(stream);
    // The length is a u32 from the stream and could ask for up to 4 GB, so it is held against the
    // bytes left before the buffer is resized.
    if (!in.Fits(fStreamLen, 1))
        return IRefuse("the stream is longer than the record");
    // Without this a length of 1 would wrap in the fStreamLen - 2 used below.
    if (fStreamLen < 2)
        return IRefuse("the stream is shorter than its stream type");

    // Keeps only the stream type and passes over the payload. fStreamLen still gives the stated
    // length while the buffer is empty, and Poke evens that out before writing. The reads need no
    // test, as the length was checked above.
    if (peekOptions & voNetMessage::kSkipStream) {
        uint16_t type = 0;
        in.LE16(&type);
        fStreamType = static_cast<int16_t>(type);
        fStreamBuf.clear();
        in.Skip(fStreamLen - 2);
        return Position(stream);
    }

    fStreamBuf.resize(fStreamLen);
    in.Bytes(fStreamLen, fStreamBuf.data());
    // With kDontCompress a deflated block stays deflated and keeps its zlib mark, so it can be
    // passed on unchanged.
    if (!(peekOptions & voNetMessage::kDontCompress) &&
        fCompressionType == voNetMessage::kCompressionZlib) {
        // The stated size comes from outside: it must be one a real block of
        // this length can inflate to before anything is sized by it.
        const uint64_t rest = fStreamLen - 2;
        // rest is 64 bits wide so that the product cannot wrap at 32 bits and let a large stated
        // size through.
        if (fUncompressedSize > rest * kMaxInflateRatio + kInflateSlack)
            return IRefuse("the stated uncompressed size is larger than the block can hold");
        // The ratio alone still allows a large result for a long block, so a fixed ceiling applies
        // as well.
        if (fUncompressedSize > kMaxInflatedSize)
            return IRefuse(
                "the stated uncompressed size is larger than one message may inflate to");
        // The stated size counts the two plain type bytes, so for a record made by ICompress this
        // buffer is two bytes longer than needed: 1000 stated, 998 inflated. The true length comes
        // back in inflatedLen, and 2 + 998 restores the 1000.
        std::vector<uint8_t> inflated(fUncompressedSize);
        uint32_t inflatedLen = fUncompressedSize;
        if (voZlibCompress().Uncompress(inflated.data(), &inflatedLen, fStreamBuf.data() + 2,
                                        static_cast<uint32_t>(rest))) {
            fStreamBuf.resize(2 + inflatedLen);
            std::copy(inflated.begin(), inflated.begin() + inflatedLen, fStreamBuf.begin() + 2);
            fStreamLen = 2 + inflatedLen;
            // The buffer is plain again, so a later Poke may deflate it anew.
            fCompressionType = voNetMessage::kCompressionNone;
        } else {
            // A block that does not inflate does not refuse the record: the bytes stay as they
            // arrived, marked as failed, and the message is read on from behind them.
            fCompressionType = voNetMessage::kCompressionFailed;
        }
    }
    ISetTypeFromBuffer();
    return Position(stream);
}

void voNetMsgStreamHelper::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // The interface returns nothing, so a refusal shows only in the log here.
    Peek(stream, 0);
}

void voNetMsgStreamHelper::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    Poke(stream, 0);
}

void voNetMsgStreamHelper::WriteVersion(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crBitVector bits;
    for (int bit : {kUncompressedSize, kStreamBuf, kStreamLen, kCompressionType})
        bits.SetBit(static_cast<uint32_t>(bit));
    bits.Write(stream);
    // The length comes from the buffer itself and not from fStreamLen, which can differ after a
    // peek that skipped the bytes. Nothing is deflated or inflated in this form; the bytes go out
    // in their present state beside their compression type.
    const uint32_t len = static_cast<uint32_t>(fStreamBuf.size());
    stream->WriteLE32(fUncompressedSize);
    stream->WriteByte(fCompressionType);
    stream->WriteLE32(len);
    if (len)
        stream->Write(len, fStreamBuf.data());
}

bool voNetMsgStreamHelper::IReadVersion(crStream* stream) {
    crBitVector bits;
    if (!bits.Read(stream))
        return IRefuse("content bit vector longer than the record") != 0;
    crCheckedReader in(stream);
    // The fields are read in the order WriteVersion writes them, with the compression type ahead
    // of the length, whatever the numbers of their bits. A clear bit leaves its member as it was.
    if (bits.IsBitSet(kUncompressedSize) && !in.LE32(&fUncompressedSize))
        return IRefuse("the stream record is cut short") != 0;
    if (bits.IsBitSet(kCompressionType) && !in.Byte(&fCompressionType))
        return IRefuse("the stream record is cut short") != 0;
    if (bits.IsBitSet(kStreamLen) && !in.LE32(&fStreamLen))
        return IRefuse("the stream record is cut short") != 0;
    if (bits.IsBitSet(kStreamBuf)) {
        // The length is checked where it is used, since with kStreamLen clear it is the value the
        // record already held.
        if (!in.Fits(fStreamLen, 1))
            return IRefuse("the stream is longer than the record") != 0;
        fStreamBuf.resize(fStreamLen);
        if (fStreamLen)
            in.Bytes(fStreamLen, fStreamBuf.data());
        ISetTypeFromBuffer();
    }
    return true;
}

void voNetMsgStreamHelper::ReadVersion(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IReadVersion(stream);
}

// ===========================================================================
// Object record

int voNetMsgObjectHelper::Poke(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    fUoid.Write(stream);
    return Position(stream);
}

// Leaves uoid untouched when the id does not fit in the stream, because its own reader is called
// only after the measuring succeeds.
bool voNetMsgObjectHelper::ReadUoid(crStream* stream, voUoid* uoid) {
    // Measure the whole id first: contents byte, location, optional load
    // mask, class, object id, the name's length word (low 12 bits) and
    // bytes, optional clone ids.
    crCheckedReader in(stream);
    const uint32_t start = stream->GetPosition();
    uint8_t contents = 0;
    uint16_t nameWord = 0;
    bool fits = in.Byte(&contents);
    if (fits) {
        // Six bytes of location, an optional mask byte, two of class and four of object id. With
        // no options and a five-letter name the whole id takes 1 + 12 + 2 + 5 = 20 bytes.
        const uint32_t before = 6 + ((contents & voUoid::kHasLoadMask) ? 1u : 0u) + 2 + 4;
        const uint32_t after = (contents & voUoid::kHasCloneIDs) ? 8u : 0u;
        // Only the low 12 bits of the word are length, so 0xF005 means five bytes. The name and
        // any clone ids are measured together, as nothing after them needs to be looked at.
        fits = in.Skip(before) && in.LE16(&nameWord) && in.Left() >= (nameWord & 0x0FFFu) + after;
    }
    // The measuring moved the stream, so it goes back to the contents byte, on failure too.
    stream->SetPosition(start);
    return fits && uoid->Read(&in);
}

int voNetMsgObjectHelper::Peek(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    if (!ReadUoid(stream, &fUoid))
        return Refuse(this, "the object id is cut short or its name is not text");
    return Position(stream);
}

void voNetMsgObjectHelper::WriteVersion(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crBitVector bits;
    bits.SetBit(kObjHelperUoid);
    bits.Write(stream);
    fUoid.Write(stream);
}

bool voNetMsgObjectHelper::IReadVersion(crStream* stream) {
    crBitVector bits;
    if (!bits.Read(stream))
        return Refuse(this, "content bit vector longer than the record") != 0;
    if (bits.IsBitSet(kObjHelperUoid)) {
        if (!ReadUoid(stream, &fUoid))
            return Refuse(this, "the object id is cut short or its name is not text") != 0;
    }
    return true;
}

void voNetMsgObjectHelper::ReadVersion(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    IReadVersion(stream);
}

bool voNetMsgObjectHelper::SetFromKey(const voKey& key) {
    // A null key or one without a name is turned down and the id held so far is kept.
    if (!key || key->GetName().empty())
        return false;
    fUoid = key->GetUoid();
    return true;
}

// ===========================================================================
// Object list

void voNetMsgObjectListHelper::Reset() {
    // The list owns one reference to each helper. Clearing afterwards leaves no pointer to a
    // released one and makes a second Reset harmless.
    for (voNetMsgObjectHelper* helper : fObjects)
        helper->UnRef();
    fObjects.clear();
}

int voNetMsgObjectListHelper::Poke(crStream* stream, uint32_t peekOptions) {
    // Refused before a byte is written, so the stream is not left with a count that does not match
    // its entries.
    if (fObjects.size() > kMaxObjects)
        return Refuse(this, "more objects than the count can say");
    stream->WriteLE16(static_cast<uint16_t>(fObjects.size()));
    for (voNetMsgObjectHelper* helper : fObjects)
        helper->Poke(stream, peekOptions);
    return Position(stream);
}

int voNetMsgObjectListHelper::Peek(crStream* stream, uint32_t peekOptions) {
    // Emptied before anything is read, so a failed peek cannot leave objects of an earlier message
    // in the list.
    Reset();
    crCheckedReader in(stream);
    uint16_t count = 0;
    if (!in.LE16(&count))
        return Refuse(this, "the object list is cut short");
    // A count with its top bit set is negative: an empty list.
    const int16_t signedCount = static_cast<int16_t>(count);
    // 0xFFFF, for example, reads as -1 and ends here, with just the two count bytes consumed.
    if (signedCount <= 0)
        return Position(stream);
    // Each id needs at least kMinUoidBytes, so a count that cannot fit is refused before memory is
    // reserved for it.
    if (!in.Fits(static_cast<uint64_t>(signedCount), voNetMsgObjectHelper::kMinUoidBytes))
        return Refuse(this, "more objects than the record holds");
    fObjects.reserve(static_cast<size_t>(signedCount));
    for (int16_t i = 0; i < signedCount; ++i) {
        auto* helper = new voNetMsgObjectHelper;
        fObjects.push_back(helper); // the list owns it from here
        // The helper has logged its own reason. The entries read so far, this one included, stay
        // in the list until the next Reset releases them.
        if (!helper->Peek(stream, peekOptions))
            return 0;
    }
    return Position(stream);
}

// ===========================================================================
// Member info and member list

int voNetMsgMemberInfoHelper::Poke(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    stream->WriteLE32(fFlags);
    fClientGuid.Write(stream, nullptr);
    fAvatarUoid.Write(stream);
    return Position(stream);
}

int voNetMsgMemberInfoHelper::Peek(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    crCheckedReader in(stream);
    // This asks for the smallest possible record only. A longer avatar name can still run past the
    // end, which is why ReadUoid measures the id again below.
    if (!in.Fits(1, kMinBytes) || !in.LE32(&fFlags))
        return Refuse(this, "the member record is cut short");
    fClientGuid.Read(stream, nullptr);
    if (!voNetMsgObjectHelper::ReadUoid(stream, &fAvatarUoid))
        return Refuse(this, "the member record is cut short");
    return Position(stream);
}

void voNetMsgMemberListHelper::Reset() {
    for (voNetMsgMemberInfoHelper* member : fMembers)
        member->UnRef();
    fMembers.clear();
}

int voNetMsgMemberListHelper::Poke(crStream* stream, uint32_t peekOptions) {
    if (fMembers.size() > kMaxMembers)
        return Refuse(this, "more members than the count can say");
    stream->WriteLE16(static_cast<uint16_t>(fMembers.size()));
    // The blanking is done on the list's own records, not on copies, so after a poke the members
    // held here have lost both values as well.
    for (voNetMsgMemberInfoHelper* member : fMembers) {
        // Another client's key and account never leave this client.
        member->GetClientGuid()->SetClientKey(ST::string());
        member->GetClientGuid()->SetAccountUUID(voUUID());
        member->Poke(stream, peekOptions);
    }
    return Position(stream);
}

int voNetMsgMemberListHelper::Peek(crStream* stream, uint32_t peekOptions) {
    crCheckedReader in(stream);
    uint16_t count = 0;
    if (!in.LE16(&count))
        return Refuse(this, "the member list is cut short");
    // The old members go only once the count has been read; a record too short for its count
    // leaves the list unchanged.
    Reset();
    const int16_t signedCount = static_cast<int16_t>(count);
    if (signedCount <= 0)
        return Position(stream);
    if (!in.Fits(static_cast<uint64_t>(signedCount), voNetMsgMemberInfoHelper::kMinBytes))
        return Refuse(this, "more members than the record holds");
    fMembers.reserve(static_cast<size_t>(signedCount));
    for (int16_t i = 0; i < signedCount; ++i) {
        auto* member = new voNetMsgMemberInfoHelper;
        fMembers.push_back(member);
        if (!member->Peek(stream, peekOptions))
            return 0;
    }
    return Position(stream);
}

// ===========================================================================
// Receivers

int voNetMsgReceiversListHelper::Poke(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    // The count is a single byte, unlike the u16 of the other lists. Three receivers take 1 + 3 *
    // 4 = 13 bytes.
    if (fPlayerIDList.size() > kMaxReceivers)
        return Refuse(this, "more receivers than the count byte can say");
    stream->WriteByte(static_cast<uint8_t>(fPlayerIDList.size()));
    for (uint32_t id : fPlayerIDList)
        stream->WriteLE32(id);
    return Position(stream);
}

int voNetMsgReceiversListHelper::Peek(crStream* stream, uint32_t peekOptions) {
    (void)peekOptions;
    crCheckedReader in(stream);
    uint8_t count = 0;
    if (!in.Byte(&count))
        return Refuse(this, "the receivers list is cut short");
    fPlayerIDList.clear();
    // Once this holds, the reads below cannot run short and their results need no test. On refusal
    // the list is already empty.
    if (!in.Fits(count, 4))
        return Refuse(this, "more receivers than the record holds");
    fPlayerIDList.resize(count);
    for (uint32_t& id : fPlayerIDList)
        in.LE32(&id);
    return Position(stream);
}

// Removes the first match only: taking 5 out of 5, 7, 5 leaves 7, 5. Returns false when the id is
// not in the list.
bool voNetMsgReceiversListHelper::RemoveReceiverPlayerID(uint32_t id) {
    auto it = std::find(fPlayerIDList.begin(), fPlayerIDList.end(), id);
    if (it == fPlayerIDList.end())
        return false;
    fPlayerIDList.erase(it);
    return true;
}

// ===========================================================================
// Creatable holder

voNetMsgCreatableHelper::~voNetMsgCreatableHelper() {
    // Passing null releases an object this holder owns and leaves a borrowed one alone.
    SetObject(nullptr);
}

// The holder gives up a reference only for an object it was told it created. Setting the same
// object again releases nothing and just updates the ownership flag, since releasing first could
// destroy the object about to be kept.
void voNetMsgCreatableHelper::SetObject(voCreatable* object, bool weCreatedIt) {
    if (fCreatable && fWeCreatedIt && fCreatable != object)
        fCreatable->UnRef();
    fCreatable = object;
    // A null object is never marked as owned, whatever the caller passed.
    fWeCreatedIt = weCreatedIt && object;
}
