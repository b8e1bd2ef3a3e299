/*
 * Keeps, compares and streams the optional parts that identify an age instance. Setters store a
 * value and raise its bit in the shared flag byte. Write and IsEqualTo call UpdateFlags first, so
 * the stored values decide what they see, while Read parses by the byte from the stream and
 * recomputes afterwards. Read and Write must test the same bits in the same order, because nothing
 * but that leading byte tells which part comes next.
 */
#include "voNetCommon/voAgeInfoStruct.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnMessage/voMessage.h"

// Const works here because fFlags is mutable, which lets IsEqualTo refresh a const record. The
// operators widen to int, hence the casts back to eight bits: clearing 0x10 in 0x13 gives 0x03.
void voAgeInfoStruct::SetFlag(uint8_t bit, bool on) const {
    fFlags = on ? static_cast<uint8_t>(fFlags | bit) : static_cast<uint8_t>(fFlags & ~bit);
}

void voAgeInfoStruct::SetAgeFilename(const ST::string& name) {
    if (name.empty()) {
        ClearFlag(kHasAgeFilename);
        return;
    }
    fAgeFilename = name;
    SetFlag(kHasAgeFilename);
}

void voAgeInfoStruct::SetAgeInstanceName(const ST::string& name) {
    if (name.empty()) {
        ClearFlag(kHasAgeInstanceName);
        return;
    }
    fAgeInstanceName = name;
    SetFlag(kHasAgeInstanceName);
}

// A nil UUID is flagged here, but the next UpdateFlags drops the flag again because it asks
// IsSet(), so a nil UUID is not written.
void voAgeInfoStruct::SetAgeInstanceGuid(const voUUID& guid) {
    fAgeInstanceGuid = guid;
    SetFlag(kHasAgeInstanceGuid);
}

void voAgeInfoStruct::SetAgeUserDefinedName(const ST::string& name) {
    if (name.empty()) {
        ClearFlag(kHasAgeUserDefinedName);
        return;
    }
    fAgeUserDefinedName = name;
    SetFlag(kHasAgeUserDefinedName);
}

void voAgeInfoStruct::SetAgeDescription(const ST::string& description) {
    if (description.empty()) {
        ClearFlag(kHasAgeDescription);
        return;
    }
    fAgeDescription = description;
    SetFlag(kHasAgeDescription);
}

void voAgeInfoStruct::SetAgeSequenceNumber(uint32_t number) {
    if (number == 0) {
        ClearFlag(kHasAgeSequenceNumber);
        return;
    }
    // Numbers from 0x80000000 up are stored as negative values. They still count as present, since
    // UpdateFlags tests for non-zero, and Write casts them back to the same 32 bits.
    fAgeSequenceNumber = static_cast<int32_t>(number);
    SetFlag(kHasAgeSequenceNumber);
}

void voAgeInfoStruct::SetAgeLanguage(uint32_t language) {
    // "None" arrives as 0xFFFFFFFF, which is -1 once cast. Language 0 is a real value and gets its
    // flag.
    if (static_cast<int32_t>(language) == -1) {
        ClearFlag(kHasAgeLanguage);
        return;
    }
    fAgeLanguage = static_cast<int32_t>(language);
    SetFlag(kHasAgeLanguage);
}

void voAgeInfoStruct::UpdateFlags() const {
    SetFlag(kHasAgeFilename, !fAgeFilename.empty());
    SetFlag(kHasAgeInstanceName, !fAgeInstanceName.empty());
    SetFlag(kHasAgeInstanceGuid, fAgeInstanceGuid.IsSet());
    SetFlag(kHasAgeUserDefinedName, !fAgeUserDefinedName.empty());
    SetFlag(kHasAgeSequenceNumber, fAgeSequenceNumber != 0);
    SetFlag(kHasAgeDescription, !fAgeDescription.empty());
    // Any negative language counts as absent here, not just -1: a stored -2 is flagged by its
    // setter and loses the flag at this line.
    SetFlag(kHasAgeLanguage, fAgeLanguage >= 0);
}

void voAgeInfoStruct::Clear() {
    fFlags = 0;
    fAgeFilename = ST::string();
    fAgeInstanceName = ST::string();
    fAgeInstanceGuid.Clear();
    fAgeUserDefinedName = ST::string();
    fAgeDescription = ST::string();
    fAgeSequenceNumber = 0;
    fAgeLanguage = -1;
}

// A null source leaves this record untouched, whereas voAgeLinkStruct::CopyFrom clears on null.
// The flags are copied as they stand, so a part whose flag was cleared arrives with its value and
// still unflagged.
void voAgeInfoStruct::CopyFrom(const voAgeInfoStruct* other) {
    if (!other || other == this)
        return;
    fFlags = other->fFlags;
    fAgeFilename = other->fAgeFilename;
    fAgeInstanceName = other->fAgeInstanceName;
    fAgeInstanceGuid = other->fAgeInstanceGuid;
    fAgeUserDefinedName = other->fAgeUserDefinedName;
    fAgeDescription = other->fAgeDescription;
    fAgeSequenceNumber = other->fAgeSequenceNumber;
    fAgeLanguage = other->fAgeLanguage;
}

bool voAgeInfoStruct::IsEqualTo(const voAgeInfoStruct* other) const {
    if (!other)
        return false;
    // Both sides are refreshed before any bit is tested, so this comparison can change the flags
    // of either record, though not their parts.
    UpdateFlags();
    other->UpdateFlags();

    // An instance identifier on both sides settles it.
    if (HasAgeInstanceGuid() && other->HasAgeInstanceGuid() && fAgeInstanceGuid.IsSet() &&
        other->fAgeInstanceGuid.IsSet())
        return fAgeInstanceGuid == other->fAgeInstanceGuid;

    // Otherwise every part both carry must agree; names ignore A-Z case.
    const auto both = [&](uint8_t bit) { return IsFlagSet(bit) && other->IsFlagSet(bit); };
    // A part that only one side carries is passed over. "Garden" with sequence number 2 therefore
    // equals "garden" without a number, but differs from "garden" with number 3.
    if (both(kHasAgeFilename) && fAgeFilename.compare_i(other->fAgeFilename) != 0)
        return false;
    if (both(kHasAgeInstanceName) && fAgeInstanceName.compare_i(other->fAgeInstanceName) != 0)
        return false;
    if (both(kHasAgeUserDefinedName) &&
        fAgeUserDefinedName.compare_i(other->fAgeUserDefinedName) != 0)
        return false;
    if (both(kHasAgeSequenceNumber) && fAgeSequenceNumber != other->fAgeSequenceNumber)
        return false;
    if (both(kHasAgeLanguage) && fAgeLanguage != other->fAgeLanguage)
        return false;
    return true;
}

void voAgeInfoStruct::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // The local copy keeps the stream's own flags for the whole parse. They alone say which parts
    // follow, whatever the record held before.
    const uint8_t flags = stream->ReadByte();
    fFlags = flags;
    if (flags & kHasAgeFilename)
        voMsgStringHelper::Peek(fAgeFilename, stream);
    if (flags & kHasAgeInstanceName)
        voMsgStringHelper::Peek(fAgeInstanceName, stream);
    if (flags & kHasAgeInstanceGuid)
        fAgeInstanceGuid.Read(stream);
    if (flags & kHasAgeUserDefinedName)
        voMsgStringHelper::Peek(fAgeUserDefinedName, stream);
    if (flags & kHasAgeSequenceNumber)
        fAgeSequenceNumber = static_cast<int32_t>(stream->ReadLE32());
    if (flags & kHasAgeDescription)
        voMsgStringHelper::Peek(fAgeDescription, stream);
    if (flags & kHasAgeLanguage)
        fAgeLanguage = static_cast<int32_t>(stream->ReadLE32());
    // Parts kept from earlier use are flagged again here: a record that already had language 3 and
    // reads flags 0x01 with a filename ends with 0x41. Call Clear first when only the stream's
    // parts should remain.
    UpdateFlags();
}

void voAgeInfoStruct::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // This must come before the flag byte goes out, so that the byte matches the parts after it.
    // With just a filename and sequence number 5 the flags are 0x11, followed by the name and then
    // 5 as a u32.
    UpdateFlags();
    stream->WriteByte(fFlags);
    if (fFlags & kHasAgeFilename)
        voMsgStringHelper::Poke(fAgeFilename, stream);
    if (fFlags & kHasAgeInstanceName)
        voMsgStringHelper::Poke(fAgeInstanceName, stream);
    if (fFlags & kHasAgeInstanceGuid)
        fAgeInstanceGuid.Write(stream);
    if (fFlags & kHasAgeUserDefinedName)
        voMsgStringHelper::Poke(fAgeUserDefinedName, stream);
    if (fFlags & kHasAgeSequenceNumber)
        stream->WriteLE32(static_cast<uint32_t>(fAgeSequenceNumber));
    if (fFlags & kHasAgeDescription)
        voMsgStringHelper::Poke(fAgeDescription, stream);
    if (fFlags & kHasAgeLanguage)
        stream->WriteLE32(static_cast<uint32_t>(fAgeLanguage));
}

// The test for the final letter ignores case: "Atlas" gives "Atlas'" and "Robin" gives "Robin's".
// An empty name gives "'s".
ST::string voAgeInfoStruct::OwnerUserDefinedName(const ST::string& player) {
    return player.ends_with("s", ST::case_insensitive) ? ST::format("{}'", player)
                                                       : ST::format("{}'s", player);
}

ST::string voAgeInfoStruct::OwnerDescription(const ST::string& player,
                                             const ST::string& instanceName) {
    return ST::format("{} {}", OwnerUserDefinedName(player), instanceName);
}
