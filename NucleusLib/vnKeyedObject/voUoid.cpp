#include "vnKeyedObject/voUoid.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"

// ---- voLocation ----

void voLocation::Read(crStream* stream) {
    fSequenceNumber = stream->ReadLE32();
    fFlags = stream->ReadLE16();
}

void voLocation::Write(crStream* stream) const {
    stream->WriteLE32(fSequenceNumber);
    stream->WriteLE16(fFlags);
}

namespace {

// Hexadecimal with "0x" in front, but a zero as a plain "0".
ST::string LocationNumber(uint32_t value) {
    return value == 0 ? ST::string("0") : ST::format("{#x}", value);
}

} // namespace

ST::string voLocation::StringIze() const {
    return ST::format("S{}F{}", LocationNumber(fSequenceNumber), LocationNumber(fFlags));
}

// ---- voUoid ----

voUoid::voUoid(const voLocation& location, uint16_t classType, const ST::string& objectName,
               const voLoadMask& loadMask)
    : fClassType(classType), fObjectName(objectName), fLocation(location), fLoadMask(loadMask) {}

voUoid::voUoid(voFixedKeyId fixedKey) {
    const voKeySeed& seed = voFixedKeySeeds[fixedKey];
    fClassType = seed.fType;
    fObjectName = ST::string(seed.fObj);
    fLocation = voLocation::kGlobalFixedLoc;
}

void voUoid::Invalidate() {
    *this = voUoid();
}

// Record, little-endian:
//   u8 contents (kHasCloneIDs, kHasLoadMask)
//   u32 location sequence number, u16 location flags
//   [u8 load mask: low nibbles of both quality bytes]   with kHasLoadMask
//   u16 class index, u32 object id
//   safe string name
//   [u16 clone id, u16 0, u32 clone player id]          with kHasCloneIDs
// Only the low nibble of each quality byte is stored; the high nibbles read
// back as all ones.
bool voUoid::Read(crStream* stream) {
    const crCheckedReader in(stream);
    const auto has = [&in](uint32_t bytes) { return in.Left() >= bytes; };

    if (!has(1 + 6))
        return false;
    const uint8_t contents = stream->ReadByte();
    fLocation.Read(stream);

    if (contents & kHasLoadMask) {
        if (!has(1))
            return false;
        const uint8_t mask = stream->ReadByte();
        fLoadMask.SetQuality(static_cast<uint8_t>((mask >> 4) | 0xF0),
                             static_cast<uint8_t>((mask & 0x0F) | 0xF0));
    } else {
        fLoadMask.SetAlways();
    }

    // Class, object id and the name's length word; a name whose text is cut
    // short then reads as empty (the safe-string rule). A name that is not
    // UTF-8 cannot be held: the record is unreadable, and so is whatever
    // holds it.
    if (!has(2 + 4 + 2))
        return false;
    fClassType = stream->ReadLE16();
    fObjectID = stream->ReadLE32();
    try {
        fObjectName = stream->ReadSafeString();
    } catch (const ST::unicode_error&) {
        stream->SetReadFailed();
        return false;
    }

    if (contents & kHasCloneIDs) {
        if (!has(2 + 2 + 4))
            return false;
        fCloneID = stream->ReadLE16();
        (void)stream->ReadLE16(); // written as 0, carries nothing
        fClonePlayerID = stream->ReadLE32();
    } else {
        fCloneID = 0;
        fClonePlayerID = 0;
    }
    return true;
}

bool voUoid::Read(crCheckedReader* reader) {
    // The same record, every part checked before it is taken: from outside,
    // a record cut short anywhere (its name too) or a name that is not
    // UTF-8 is a malformed record, no more.
    uint8_t contents = 0;
    uint32_t sequence = 0;
    uint16_t flags = 0;
    if (!reader->Byte(&contents) || !reader->LE32(&sequence) || !reader->LE16(&flags))
        return false;
    fLocation = voLocation(sequence, flags);

    if (contents & kHasLoadMask) {
        uint8_t mask = 0;
        if (!reader->Byte(&mask))
            return false;
        fLoadMask.SetQuality(static_cast<uint8_t>((mask >> 4) | 0xF0),
                             static_cast<uint8_t>((mask & 0x0F) | 0xF0));
    } else {
        fLoadMask.SetAlways();
    }

    if (!reader->LE16(&fClassType) || !reader->LE32(&fObjectID) ||
        !reader->SafeString(&fObjectName, ST::check_validity))
        return false;

    if (contents & kHasCloneIDs) {
        uint16_t cloneID = 0, unused = 0;
        uint32_t playerID = 0;
        if (!reader->LE16(&cloneID) || !reader->LE16(&unused) || !reader->LE32(&playerID))
            return false;
        fCloneID = cloneID;
        fClonePlayerID = playerID;
    } else {
        fCloneID = 0;
        fClonePlayerID = 0;
    }
    return true;
}

voUoid::RefState voUoid::ReadReference(crStream* stream) {
    crCheckedReader reader(stream);
    uint8_t present = 0;
    if (reader.Byte(&present)) {
        if (present == 0)
            return kRefNull;
        if (Read(&reader))
            return kRefSet;
    }
    stream->SetReadFailed();
    return kRefUnreadable;
}

void voUoid::Write(crStream* stream) const {
    uint8_t contents = 0;
    if (IsClone())
        contents |= kHasCloneIDs;
    if (fLoadMask.IsUsed())
        contents |= kHasLoadMask;
    stream->WriteByte(contents);

    fLocation.Write(stream);
    if (contents & kHasLoadMask) {
        stream->WriteByte(static_cast<uint8_t>((fLoadMask.GetQuality(0) << 4) |
                                               (fLoadMask.GetQuality(1) & 0x0F)));
    }
    stream->WriteLE16(fClassType);
    stream->WriteLE32(fObjectID);
    stream->WriteSafeString(fObjectName);

    if (contents & kHasCloneIDs) {
        stream->WriteLE16(fCloneID);
        stream->WriteLE16(0);
        stream->WriteLE32(fClonePlayerID);
    }
}

bool voUoid::operator==(const voUoid& other) const {
    return fLocation == other.fLocation && fLoadMask == other.fLoadMask &&
           fClassType == other.fClassType && fObjectName == other.fObjectName &&
           fObjectID == other.fObjectID && fCloneID == other.fCloneID &&
           fClonePlayerID == other.fClonePlayerID;
}

ST::string voUoid::StringIze() const {
    return ST::format("(S:{#x} F:{#x} I:{} N:{} C:[{},{}])", fLocation.GetSequenceNumber(),
                      fLocation.GetFlags(), fObjectID, fObjectName, fClonePlayerID, fCloneID);
}
