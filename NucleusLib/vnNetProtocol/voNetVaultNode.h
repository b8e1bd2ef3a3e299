// NetVaultNode: one node of the server-kept vault, as it travels in the auth
// protocol and as the client keeps it.
//
// A node is up to 32 optional typed fields, chosen by a 64-bit mask of used
// fields, plus a mask of the fields changed since the node was last read or
// saved, and a revision that is not a field. A field whose used bit is clear
// holds its empty value (0, the nil identifier, "", no bytes). Setting a
// field marks it used and dirty; the one exception is the id-only setter of
// place-holder nodes. Mask bits 32 to 63 name no field: they are kept, sent
// and compared by presence alone.
//
// Write appends the buffer form (the mask, then each present field in bit
// order); Read replaces the fields from such a buffer and refuses anything
// that does not parse exactly to its end, without logging and without
// throwing (it runs on the network threads): text that is not well-formed
// UTF-16 reads with replacement characters. Nodes are shared by counted
// handles; a node is used by one thread at a time.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class NetVaultNode : public crRefCnt {
public:
    // One bit per field, in the order of the buffer form.
    enum NodeFields : uint64_t {
        kNodeId = 1ull << 0,
        kCreateTime = 1ull << 1,
        kModifyTime = 1ull << 2,
        kCreateAgeName = 1ull << 3,
        kCreateAgeUuid = 1ull << 4,
        kCreatorAcct = 1ull << 5,
        kCreatorId = 1ull << 6,
        kNodeType = 1ull << 7,
        kInt32_1 = 1ull << 8,
        kInt32_2 = 1ull << 9,
        kInt32_3 = 1ull << 10,
        kInt32_4 = 1ull << 11,
        kUInt32_1 = 1ull << 12,
        kUInt32_2 = 1ull << 13,
        kUInt32_3 = 1ull << 14,
        kUInt32_4 = 1ull << 15,
        kUuid_1 = 1ull << 16,
        kUuid_2 = 1ull << 17,
        kUuid_3 = 1ull << 18,
        kUuid_4 = 1ull << 19,
        kString64_1 = 1ull << 20,
        kString64_2 = 1ull << 21,
        kString64_3 = 1ull << 22,
        kString64_4 = 1ull << 23,
        kString64_5 = 1ull << 24,
        kString64_6 = 1ull << 25,
        kIString64_1 = 1ull << 26,
        kIString64_2 = 1ull << 27,
        kText_1 = 1ull << 28,
        kText_2 = 1ull << 29,
        kBlob_1 = 1ull << 30,
        kBlob_2 = 1ull << 31,
        kValidFields = 0xFFFFFFFFull,
    };
    static constexpr unsigned kNumFields = 32;

    // Options of Write.
    enum IOFlags : uint32_t {
        kDirtyOnly = 1,       // only fields that are also dirty
        kClearDirty = 2,      // the dirty mask is 0 afterwards
        kDirtyNodeType = 4,   // the node type counts as dirty
        kDirtyString64_1 = 8, // the first 64-character string counts as dirty
    };

    // How a field is kept, compared and printed.
    enum FieldKind : uint8_t {
        kFieldUInt32,  // unsigned 32-bit
        kFieldInt32,   // signed 32-bit
        kFieldUuid,    // 16 bytes
        kFieldAgeName, // text compared without ASCII case, printed as it is
        kFieldString,  // text compared exactly, printed with quotes escaped
        kFieldIString, // text compared without ASCII case, printed with quotes escaped
        kFieldText,    // long text compared exactly, printed by name only
        kFieldBlob,    // bytes
    };
    // The field of bit index 0 to 31: its kind and its name ("NodeId").
    static FieldKind GetFieldKind(unsigned bitIndex);
    static const char* GetFieldName(unsigned bitIndex);

    NetVaultNode() = default;
    ~NetVaultNode() override;

    // Masks and revision
    uint64_t GetFieldFlags() const { return fUsedFields; }
    uint64_t GetDirtyFlags() const { return fDirtyFields; }
    void SetDirtyFlags(uint64_t flags) { fDirtyFields = flags; }
    const voUUID& GetRevision() const { return fRevision; }
    void SetRevision(const voUUID& revision) { fRevision = revision; }

    // Fields by bit. Each setter marks the field used and dirty; a getter
    // asked for a field of another kind gives the empty value.
    uint32_t GetUInt32Field(uint64_t field) const;
    void SetUInt32Field(uint64_t field, uint32_t value);
    const voUUID& GetUuidField(uint64_t field) const;
    void SetUuidField(uint64_t field, const voUUID& value);
    const ST::string& GetStringField(uint64_t field) const;
    void SetStringField(uint64_t field, const ST::string& value);
    const std::vector<uint8_t>& GetBlobField(uint64_t field) const;
    // Copies the bytes.
    void ISetVaultBlob(uint64_t field, const uint8_t* bytes, size_t length);

    // Named fields.
    uint32_t GetNodeId() const { return GetUInt32Field(kNodeId); }
    void SetNodeId(uint32_t id) { SetUInt32Field(kNodeId, id); }
    // The id of a place-holder: marks NodeId used, not dirty.
    void SetNodeId_NoDirty(uint32_t id);
    uint32_t GetCreateTime() const { return GetUInt32Field(kCreateTime); }
    uint32_t GetModifyTime() const { return GetUInt32Field(kModifyTime); }
    const ST::string& GetCreateAgeName() const { return GetStringField(kCreateAgeName); }
    void SetCreateAgeName(const ST::string& value) { SetStringField(kCreateAgeName, value); }
    const voUUID& GetCreateAgeUuid() const { return GetUuidField(kCreateAgeUuid); }
    void SetCreateAgeUuid(const voUUID& value) { SetUuidField(kCreateAgeUuid, value); }
    uint32_t GetCreatorId() const { return GetUInt32Field(kCreatorId); }
    void SetCreatorId(uint32_t value) { SetUInt32Field(kCreatorId, value); }
    uint32_t GetNodeType() const { return GetUInt32Field(kNodeType); }
    void SetNodeType(uint32_t value) { SetUInt32Field(kNodeType, value); }
    // index 1 to 4 (Int32, UInt32, Uuid), 1 to 6 (String64), 1 to 2 (the rest)
    int32_t GetInt32(unsigned index) const;
    void SetInt32(unsigned index, int32_t value);
    uint32_t GetUInt32(unsigned index) const { return GetUInt32Field(kUInt32_1 << (index - 1)); }
    void SetUInt32(unsigned index, uint32_t value) {
        SetUInt32Field(kUInt32_1 << (index - 1), value);
    }
    const voUUID& GetUuid(unsigned index) const { return GetUuidField(kUuid_1 << (index - 1)); }
    void SetUuid(unsigned index, const voUUID& v) { SetUuidField(kUuid_1 << (index - 1), v); }
    const ST::string& GetString64(unsigned index) const {
        return GetStringField(kString64_1 << (index - 1));
    }
    void SetString64(unsigned index, const ST::string& v) {
        SetStringField(kString64_1 << (index - 1), v);
    }
    const ST::string& GetIString64(unsigned index) const {
        return GetStringField(kIString64_1 << (index - 1));
    }
    void SetIString64(unsigned index, const ST::string& v) {
        SetStringField(kIString64_1 << (index - 1), v);
    }
    const ST::string& GetText(unsigned index) const {
        return GetStringField(kText_1 << (index - 1));
    }
    void SetText(unsigned index, const ST::string& v) { SetStringField(kText_1 << (index - 1), v); }
    const std::vector<uint8_t>& GetBlob(unsigned index) const {
        return GetBlobField(kBlob_1 << (index - 1));
    }
    void SetBlob(unsigned index, const uint8_t* bytes, size_t length) {
        ISetVaultBlob(kBlob_1 << (index - 1), bytes, length);
    }

    // Copying: both masks, the revision and every field (fields whose bit is
    // clear become empty). The counted state of either node is untouched.
    void CopyFrom(const NetVaultNode& other);

    // Templates: true when every field present in the template is present
    // here with an equal value.
    bool Matches(const NetVaultNode& templateNode) const;

    // Buffer form. Write appends to `out`; Read replaces the fields and is
    // true only when the buffer is exactly one well-formed node. A failed
    // read keeps the fields read before the fault; the dirty mask is 0
    // either way.
    void Write(std::vector<uint8_t>& out, uint32_t ioFlags = 0);
    bool Read(const uint8_t* buffer, size_t length);

private:
    void IClearFields();
    void IMark(uint64_t field) {
        fUsedFields |= field;
        fDirtyFields |= field;
    }

    // The masks and the numbers (node id and type among them) come first,
    // beside the reference count: the vault's walks over its tree read
    // these of each node they pass, and nothing else.
    uint64_t fUsedFields = 0;  // NodeFields present
    uint64_t fDirtyFields = 0; // NodeFields changed since the last read or save

    // The fields by kind; each field bit has one slot in the array of its
    // kind (see the table in the source).
    uint32_t fNumbers[13] = {};
    voUUID fRevision; // not part of the buffer form
    voUUID fUuids[6];
    ST::string fStrings[11];
    std::vector<uint8_t> fBlobs[2];
};

// One parent-child link of the server's tree, as fetch-refs replies carry
// it: parent, child and owner id (the player who made the link, 0 for none)
// and a seen flag, 13 bytes in all.
struct NetVaultNodeRef {
    uint32_t parentId = 0;
    uint32_t childId = 0;
    uint32_t ownerId = 0;
    bool seen = false;
};
