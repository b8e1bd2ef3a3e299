/*
 * Stores, compares and serializes vault nodes through one table, kFields, which maps each mask bit
 * to a field kind and a slot in the array for that kind. The accessors look up a single-bit mask
 * with Info and give an empty value, or do nothing, when the kind does not fit. Matches, Write and
 * Read walk a mask from its lowest bit upward, so the row order of the table is also the field
 * order of the buffer form. Read takes apart exactly what Write appends, so the two must change
 * together.
 */
#include "vnNetProtocol/voNetVaultNode.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crByteOrder.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crSTStringFromUTF16LE.h"
#include "CoreLib/crStream.h"

#include <bit>
#include <climits>
#include <cstring>

namespace {

// One row per mask bit, with the row number equal to the bit index, so rows must stay in
// NodeFields order. The slot is a separate number: kInt32_1 is bit 8, so row 8 describes it, and
// its value lives in fNumbers[5].
struct FieldInfo {
    NetVaultNode::FieldKind kind;
    uint8_t slot; // index into the array of its kind
    const char* name;
};

// Numbers share fNumbers, identifiers fUuids, every text fStrings, blobs
// fBlobs.
constexpr FieldInfo kFields[NetVaultNode::kNumFields] = {
    {NetVaultNode::kFieldUInt32, 0, "NodeId"},
    {NetVaultNode::kFieldUInt32, 1, "CreateTime"},
    {NetVaultNode::kFieldUInt32, 2, "ModifyTime"},
    {NetVaultNode::kFieldAgeName, 0, "CreateAgeName"},
    {NetVaultNode::kFieldUuid, 0, "CreateAgeUuid"},
    {NetVaultNode::kFieldUuid, 1, "CreatorAcct"},
    {NetVaultNode::kFieldUInt32, 3, "CreatorId"},
    {NetVaultNode::kFieldUInt32, 4, "NodeType"},
    {NetVaultNode::kFieldInt32, 5, "Int32_1"},
    {NetVaultNode::kFieldInt32, 6, "Int32_2"},
    {NetVaultNode::kFieldInt32, 7, "Int32_3"},
    {NetVaultNode::kFieldInt32, 8, "Int32_4"},
    {NetVaultNode::kFieldUInt32, 9, "UInt32_1"},
    {NetVaultNode::kFieldUInt32, 10, "UInt32_2"},
    {NetVaultNode::kFieldUInt32, 11, "UInt32_3"},
    {NetVaultNode::kFieldUInt32, 12, "UInt32_4"},
    {NetVaultNode::kFieldUuid, 2, "Uuid_1"},
    {NetVaultNode::kFieldUuid, 3, "Uuid_2"},
    {NetVaultNode::kFieldUuid, 4, "Uuid_3"},
    {NetVaultNode::kFieldUuid, 5, "Uuid_4"},
    {NetVaultNode::kFieldString, 1, "String64_1"},
    {NetVaultNode::kFieldString, 2, "String64_2"},
    {NetVaultNode::kFieldString, 3, "String64_3"},
    {NetVaultNode::kFieldString, 4, "String64_4"},
    {NetVaultNode::kFieldString, 5, "String64_5"},
    {NetVaultNode::kFieldString, 6, "String64_6"},
    {NetVaultNode::kFieldIString, 7, "IString64_1"},
    {NetVaultNode::kFieldIString, 8, "IString64_2"},
    {NetVaultNode::kFieldText, 9, "Text_1"},
    {NetVaultNode::kFieldText, 10, "Text_2"},
    {NetVaultNode::kFieldBlob, 0, "Blob_1"},
    {NetVaultNode::kFieldBlob, 1, "Blob_2"},
};

// Signed and unsigned numbers are kept as the same 32-bit patterns, so the unsigned accessors
// serve both kinds and GetInt32 only casts.
bool IsNumber(NetVaultNode::FieldKind kind) {
    return kind == NetVaultNode::kFieldUInt32 || kind == NetVaultNode::kFieldInt32;
}
bool IsText(NetVaultNode::FieldKind kind) {
    return kind == NetVaultNode::kFieldAgeName || kind == NetVaultNode::kFieldString ||
           kind == NetVaultNode::kFieldIString || kind == NetVaultNode::kFieldText;
}

// The field of a single-bit mask, or null for bits 32 to 63 and masks of
// several bits.
const FieldInfo* Info(uint64_t field) {
    // Subtracting 1 and masking clears the lowest set bit, so anything left means several bits:
    // 0x300 & 0x2FF leaves 0x200 and is refused, while 0x100 & 0xFF leaves 0 and selects row 8.
    // Zero needs its own test because countr_zero would give 64, past the end of the table.
    if (field == 0 || (field & (field - 1)) != 0 || field > NetVaultNode::kValidFields)
        return nullptr;
    return &kFields[std::countr_zero(field)];
}

// The getters return references, so their fallback values need storage that outlives the call.
const voUUID kNilUuid;
const ST::string kEmptyString;
const std::vector<uint8_t> kEmptyBlob;

} // namespace

NetVaultNode::FieldKind NetVaultNode::GetFieldKind(unsigned bitIndex) {
    return bitIndex < kNumFields ? kFields[bitIndex].kind : kFieldUInt32;
}

const char* NetVaultNode::GetFieldName(unsigned bitIndex) {
    return bitIndex < kNumFields ? kFields[bitIndex].name : "";
}

NetVaultNode::~NetVaultNode() = default;

// The used bit is not consulted, because a field whose bit is clear already holds its empty value.
// A caller that must tell an absent field from a stored 0 has to look at GetFieldFlags.
uint32_t NetVaultNode::GetUInt32Field(uint64_t field) const {
    const FieldInfo* info = Info(field);
    return info && IsNumber(info->kind) ? fNumbers[info->slot] : 0;
}

// The field becomes dirty even when the new value equals the old one. A mask of the wrong kind is
// ignored and leaves both masks alone.
void NetVaultNode::SetUInt32Field(uint64_t field, uint32_t value) {
    const FieldInfo* info = Info(field);
    if (!info || !IsNumber(info->kind))
        return;
    fNumbers[info->slot] = value;
    IMark(field);
}

const voUUID& NetVaultNode::GetUuidField(uint64_t field) const {
    const FieldInfo* info = Info(field);
    return info && info->kind == kFieldUuid ? fUuids[info->slot] : kNilUuid;
}

void NetVaultNode::SetUuidField(uint64_t field, const voUUID& value) {
    const FieldInfo* info = Info(field);
    if (!info || info->kind != kFieldUuid)
        return;
    fUuids[info->slot] = value;
    IMark(field);
}

const ST::string& NetVaultNode::GetStringField(uint64_t field) const {
    const FieldInfo* info = Info(field);
    return info && IsText(info->kind) ? fStrings[info->slot] : kEmptyString;
}

void NetVaultNode::SetStringField(uint64_t field, const ST::string& value) {
    const FieldInfo* info = Info(field);
    if (!info || !IsText(info->kind))
        return;
    fStrings[info->slot] = value;
    IMark(field);
}

const std::vector<uint8_t>& NetVaultNode::GetBlobField(uint64_t field) const {
    const FieldInfo* info = Info(field);
    return info && info->kind == kFieldBlob ? fBlobs[info->slot] : kEmptyBlob;
}

// Null bytes or a zero length store an empty blob that still counts as used and dirty; this does
// not remove the field from the node.
void NetVaultNode::ISetVaultBlob(uint64_t field, const uint8_t* bytes, size_t length) {
    const FieldInfo* info = Info(field);
    if (!info || info->kind != kFieldBlob)
        return;
    if (bytes && length)
        fBlobs[info->slot].assign(bytes, bytes + length);
    else
        fBlobs[info->slot].clear();
    IMark(field);
}

// Bypasses IMark so that a dirty-only Write does not send the id on account of this call. A dirty
// bit that was already set stays set.
void NetVaultNode::SetNodeId_NoDirty(uint32_t id) {
    fNumbers[kFields[0].slot] = id;
    fUsedFields |= kNodeId;
}

// Index 3 shifts bit 8 to bit 10, which is Int32_3 in slot 7. The index must stay within 1 to 4: 5
// would reach bit 12, UInt32_1, which also passes the number test.
int32_t NetVaultNode::GetInt32(unsigned index) const {
    return static_cast<int32_t>(GetUInt32Field(kInt32_1 << (index - 1)));
}

void NetVaultNode::SetInt32(unsigned index, int32_t value) {
    SetUInt32Field(kInt32_1 << (index - 1), static_cast<uint32_t>(value));
}

void NetVaultNode::CopyFrom(const NetVaultNode& other) {
    // Copying a node onto itself would hand memcpy overlapping ranges, so it ends here.
    if (&other == this)
        return;
    fUsedFields = other.fUsedFields;
    fDirtyFields = other.fDirtyFields;
    fRevision = other.fRevision;
    // The source keeps empty values in fields whose bit is clear, so a
    // plain copy of every slot clears them here too.
    std::memcpy(fNumbers, other.fNumbers, sizeof(fNumbers));
    for (size_t i = 0; i < std::size(fUuids); ++i)
        fUuids[i] = other.fUuids[i];
    for (size_t i = 0; i < std::size(fStrings); ++i)
        fStrings[i] = other.fStrings[i];
    for (size_t i = 0; i < std::size(fBlobs); ++i)
        fBlobs[i] = other.fBlobs[i];
}

// Presence is tested first and over all 64 bits, so a template using bits 7 and 20 (mask 0x100080)
// rejects a node without bit 20 before any value is compared. A template with no used fields
// matches every node.
bool NetVaultNode::Matches(const NetVaultNode& templateNode) const {
    const uint64_t wanted = templateNode.fUsedFields;
    if ((wanted & fUsedFields) != wanted)
        return false;
    // Each pass handles the lowest set bit and then drops it: 0x90 visits bit 4, becomes 0x80,
    // visits bit 7, becomes 0. Masking with kValidFields keeps the index inside the 32 rows of the
    // table.
    for (uint64_t bits = wanted & kValidFields; bits != 0; bits &= bits - 1) {
        const FieldInfo& info = kFields[std::countr_zero(bits)];
        switch (info.kind) {
        case kFieldUInt32:
        case kFieldInt32:
            if (fNumbers[info.slot] != templateNode.fNumbers[info.slot])
                return false;
            break;
        case kFieldUuid:
            if (std::memcmp(fUuids[info.slot].fData, templateNode.fUuids[info.slot].fData, 16))
                return false;
            break;
        case kFieldAgeName:
        case kFieldIString:
            if (!crAscii::EqualFolded(fStrings[info.slot].view(),
                                      templateNode.fStrings[info.slot].view()))
                return false;
            break;
        case kFieldString:
        case kFieldText:
            if (fStrings[info.slot].view() != templateNode.fStrings[info.slot].view())
                return false;
            break;
        case kFieldBlob:
            if (fBlobs[info.slot] != templateNode.fBlobs[info.slot])
                return false;
            break;
        }
    }
    return true;
}

void NetVaultNode::Write(std::vector<uint8_t>& out, uint32_t ioFlags) {
    uint64_t mask = fUsedFields;
    // The forced bits must be set before the dirty filter below, and they stay set in the node
    // unless kClearDirty is also given. They cannot add an absent field, since the mask starts
    // from the used bits: used 0x181 and dirty 0x100 with kDirtyOnly and kDirtyNodeType write mask
    // 0x180.
    if (ioFlags & kDirtyNodeType)
        fDirtyFields |= kNodeType;
    if (ioFlags & kDirtyString64_1)
        fDirtyFields |= kString64_1;
    if (ioFlags & kDirtyOnly)
        mask &= fDirtyFields;

    // The filtered mask is what goes out, because a reader relies on it to know which fields
    // follow.
    crByteOrder::AppendLE64(out, mask);
    for (uint64_t bits = mask & kValidFields; bits != 0; bits &= bits - 1) {
        const FieldInfo& info = kFields[std::countr_zero(bits)];
        switch (info.kind) {
        case kFieldUInt32:
        case kFieldInt32:
            crByteOrder::AppendLE32(out, fNumbers[info.slot]);
            break;
        case kFieldUuid:
            out.insert(out.end(), fUuids[info.slot].fData, fUuids[info.slot].fData + 16);
            break;
        case kFieldAgeName:
        case kFieldString:
        case kFieldIString:
        case kFieldText: {
            // UTF-16 units and one zero unit; the count is in bytes.
            const std::u16string units = fStrings[info.slot].to_utf16();
            // The text "Ab" has two units, so the count is 6, followed by four bytes of text and
            // two zero bytes. An empty text still has count 2, the smallest that Read accepts.
            crByteOrder::AppendLE32(out, static_cast<uint32_t>(2 * (units.size() + 1)));
            for (char16_t unit : units)
                crByteOrder::AppendLE16(out, unit);
            crByteOrder::AppendLE16(out, 0);
            break;
        }
        case kFieldBlob:
            crByteOrder::AppendLE32(out, static_cast<uint32_t>(fBlobs[info.slot].size()));
            out.insert(out.end(), fBlobs[info.slot].begin(), fBlobs[info.slot].end());
            break;
        }
    }
    // Clearing comes last, so an exception while the buffer grows leaves the dirty marks for
    // another attempt. Marks of fields that were not written are cleared as well.
    if (ioFlags & kClearDirty)
        fDirtyFields = 0;
}

// Empties the slots only; the masks and the revision are left to the caller.
void NetVaultNode::IClearFields() {
    std::memset(fNumbers, 0, sizeof(fNumbers));
    for (voUUID& uuid : fUuids)
        uuid.Clear();
    for (ST::string& text : fStrings)
        text = ST::string();
    for (std::vector<uint8_t>& blob : fBlobs)
        blob.clear();
}

bool NetVaultNode::Read(const uint8_t* buffer, size_t length) {
    fDirtyFields = 0;
    // The mask alone takes 8 bytes, and the stream takes its length as an int. A refusal here
    // keeps the old fields and used mask, though the dirty mask is already 0.
    if (!buffer || length < 8 || length > INT_MAX)
        return false;
    crReadOnlyStream stream(static_cast<int>(length), buffer);
    crCheckedReader reader(&stream);
    uint32_t low = 0, high = 0;
    reader.LE32(&low);
    reader.LE32(&high);
    // Clearing comes before the new mask is stored, so fields missing from the buffer, or lying
    // after a fault, hold empty values and not those of the previous node.
    IClearFields();
    fUsedFields = (uint64_t{high} << 32) | low;

    for (uint64_t bits = fUsedFields & kValidFields; bits != 0; bits &= bits - 1) {
        const FieldInfo& info = kFields[std::countr_zero(bits)];
        switch (info.kind) {
        case kFieldUInt32:
        case kFieldInt32:
            if (!reader.LE32(&fNumbers[info.slot]))
                return false;
            break;
        case kFieldUuid:
            if (!reader.Bytes(16, fUuids[info.slot].fData))
                return false;
            break;
        case kFieldAgeName:
        case kFieldString:
        case kFieldIString:
        case kFieldText: {
            uint32_t bytes = 0;
            // The count must cover at least the closing zero unit, be a whole number of units and
            // fit in the bytes left. These tests have to precede the look at the last two bytes,
            // which would otherwise index outside the buffer.
            if (!reader.LE32(&bytes) || bytes < 2 || (bytes & 1) || bytes > reader.Left())
                return false;
            const uint8_t* text = buffer + stream.GetPosition();
            if (text[bytes - 2] != 0 || text[bytes - 1] != 0)
                return false;
            // The closing unit is left out of the text, so a count of 6 converts 2 units. The
            // conversion reads straight from the buffer and does not move the stream, which is why
            // the Skip after it is needed.
            fStrings[info.slot] =
                crSTStringFromUTF16LE(text, bytes / 2 - 1, ST::substitute_invalid);
            reader.Skip(bytes);
            break;
        }
        case kFieldBlob: {
            uint32_t bytes = 0;
            // The count is checked before the resize, so the blob is never sized from a count that
            // was refused.
            if (!reader.LE32(&bytes) || !reader.Fits(bytes, 1))
                return false;
            std::vector<uint8_t>& blob = fBlobs[info.slot];
            blob.resize(bytes);
            if (!reader.Bytes(bytes, blob.data()))
                return false;
            break;
        }
        }
    }
    // Leftover bytes make the read fail even though every field has been stored by now, so callers
    // must go by the result and not by the node's contents.
    return reader.Left() == 0;
}
