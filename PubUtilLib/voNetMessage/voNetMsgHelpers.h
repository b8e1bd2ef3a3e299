// The records net messages are built from: a stream of bytes with optional
// zlib compression, one object identity, a list of them, one session
// member, a list of them, a list of receiving player ids, and a holder of
// one creatable.
//
// A message writes its records with Poke and reads them with Peek inside its
// own body; both give the stream's position afterwards, and Peek gives 0 for
// a record it refused (cut short, a count larger than the bytes that follow,
// a stated size no real record has), after one line in "resources.log".
// The peek options are voNetMessage::PeekOptions; the records look at
// kSkipStream and kDontCompress only. Every record is owned by the message
// that embeds it; lists own their elements.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voCreatable.h"
#include "voNetCommon/voClientGuid.h"
#include "voNetMessage/voNetMessage.h"

#include <cstdint>
#include <vector>

class voKey;

// ---------------------------------------------------------------------------
// voNetMsgStreamHelper: a block of bytes (in practice one streamed creatable,
// so its first two bytes are a class index: the stream type). Blocks longer
// than the compression threshold are deflated when poked, all but those two
// bytes, and the helper stays compressed afterwards, so poking it again
// writes the same bytes.
class voNetMsgStreamHelper : public voCreatable {
    VO_CREATABLE(voNetMsgStreamHelper, voCreatable)
public:
    // Content bits of the versioned form.
    enum ContentsFlags { kUncompressedSize = 0, kStreamBuf, kStreamLen, kCompressionType };
    static constexpr uint32_t kDefaultCompressionThreshold = 255;
    // Deflate expands at most about 1032 to 1; a stated size beyond that
    // cannot come from a real block and is refused before inflating.
    static constexpr uint64_t kMaxInflateRatio = 1032;
    static constexpr uint64_t kInflateSlack = 1024;
    // The ratio alone lets a peer's 1 MB stream ask for a gigabyte. No
    // message's stream needs more than this many bytes (sixteen times the
    // largest buffer the game server relays), so a stated size above it is
    // refused whatever the block could inflate to.
    static constexpr uint32_t kMaxInflatedSize = 16 * 1024 * 1024;

    voNetMsgStreamHelper() = default;

    // Wire form: u32 uncompressed size, u8 compression type, u32 length,
    // the bytes.
    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned form: the same fields behind content bits, never
    // compressed or inflated.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;
    // As above, false (logged) for a refused record.
    bool IReadVersion(crStream* stream);

    // The bytes: a copy of everything the memory stream holds, whatever its
    // position; the stream type becomes their first two bytes.
    void CopyStream(crRAMStream* stream);
    // A copy of len bytes, taken as they are (not compressed).
    void SetStreamBuf(const void* data, uint32_t len);
    const uint8_t* GetStreamBuf() const { return fStreamBuf.empty() ? nullptr : fStreamBuf.data(); }
    uint32_t GetStreamLen() const { return fStreamLen; }
    // The bytes actually held, which a skipping peek or a versioned record
    // without its bytes leaves short of GetStreamLen.
    uint32_t GetStreamBufLen() const { return static_cast<uint32_t>(fStreamBuf.size()); }
    int16_t GetStreamType() const { return fStreamType; }
    void SetStreamType(int16_t type) { fStreamType = type; }
    uint32_t GetUncompressedSize() const { return fUncompressedSize; }
    uint8_t GetCompressionType() const { return fCompressionType; }
    void SetCompressionType(uint8_t type) { fCompressionType = type; }
    bool IsCompressed() const { return fCompressionType == voNetMessage::kCompressionZlib; }
    bool IsCompressable() const { return fCompressionType == voNetMessage::kCompressionNone; }
    uint32_t GetCompressionThreshold() const { return fCompressionThreshold; }
    void SetCompressionThreshold(uint32_t threshold) { fCompressionThreshold = threshold; }

private:
    void ICompress();
    int IRefuse(const char* reason) const;
    void ISetTypeFromBuffer();

    uint32_t fUncompressedSize = 0;
    int16_t fStreamType = -1;        // first two bytes of the stream
    std::vector<uint8_t> fStreamBuf; // empty: no buffer
    uint32_t fStreamLen = 0;         // may exceed the buffer after a skipping peek
    uint8_t fCompressionType = voNetMessage::kCompressionNone;
    uint32_t fCompressionThreshold = kDefaultCompressionThreshold; // never on the wire
};

// ---------------------------------------------------------------------------
// voNetMsgObjectHelper: the unique id of one object.
class voNetMsgObjectHelper : public voCreatable {
    VO_CREATABLE(voNetMsgObjectHelper, voCreatable)
public:
    enum ContentFlags { kObjHelperUoid = 0 };
    // Smallest stream form of a unique id: contents byte, location, class,
    // object id and an empty name.
    static constexpr uint32_t kMinUoidBytes = 1 + 6 + 2 + 4 + 2;

    voNetMsgObjectHelper() = default;

    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;
    bool IReadVersion(crStream* stream);

    // Reads a unique id from a network record: false (the id partly read)
    // when the record ends inside it, its name included, or the name is not
    // text. (The id's own reader takes a cut name as empty, which inside a
    // message would hide a record cut short.)
    static bool ReadUoid(crStream* stream, voUoid* uoid);

    // False, helper unchanged, for a null key or one without a name.
    bool SetFromKey(const voKey& key);
    void SetUoid(const voUoid& uoid) { fUoid = uoid; }
    const voUoid& GetUoid() const { return fUoid; }
    const ST::string& GetObjectName() const { return fUoid.GetObjectName(); }
    const voLocation& GetPageID() const { return fUoid.GetLocation(); }

private:
    voUoid fUoid;
};

// ---------------------------------------------------------------------------
// voNetMsgObjectListHelper: a list of object records.
class voNetMsgObjectListHelper : public voCreatable {
    VO_CREATABLE(voNetMsgObjectListHelper, voCreatable)
public:
    // The count travels as a signed 16-bit number.
    static constexpr uint32_t kMaxObjects = 0x7FFF;

    voNetMsgObjectListHelper() = default;
    ~voNetMsgObjectListHelper() override { Reset(); }
    voNetMsgObjectListHelper(const voNetMsgObjectListHelper&) = delete;
    voNetMsgObjectListHelper& operator=(const voNetMsgObjectListHelper&) = delete;

    // Wire form: u16 count, then each element's record. A list longer than
    // the count can say is refused when written (logged, nothing written,
    // 0 given).
    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);

    void Reset();
    size_t GetNumObjects() const { return fObjects.size(); }
    voNetMsgObjectHelper* GetObject(size_t i) const { return fObjects[i]; }
    // Takes over the caller's reference.
    void AddObject(voNetMsgObjectHelper* helper) { fObjects.push_back(helper); }

private:
    std::vector<voNetMsgObjectHelper*> fObjects; // one reference each
};

// ---------------------------------------------------------------------------
// voNetMsgMemberInfoHelper: one member of the session: flags, the client's
// identity and its avatar.
class voNetMsgMemberInfoHelper : public voCreatable {
    VO_CREATABLE(voNetMsgMemberInfoHelper, voCreatable)
public:
    // Flags, the identity's flag word and the avatar's smallest id.
    static constexpr uint32_t kMinBytes = 4 + 2 + voNetMsgObjectHelper::kMinUoidBytes;

    voNetMsgMemberInfoHelper() = default;

    // Wire form: u32 flags, the client identity, the avatar's unique id.
    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);

    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }
    const voUoid& GetAvatarUoid() const { return fAvatarUoid; }
    void SetAvatarUoid(const voUoid& uoid) { fAvatarUoid = uoid; }
    voClientGuid* GetClientGuid() { return &fClientGuid; }
    const voClientGuid* GetClientGuid() const { return &fClientGuid; }

private:
    uint32_t fFlags = 0;
    voUoid fAvatarUoid;
    voClientGuid fClientGuid;
};

// ---------------------------------------------------------------------------
// voNetMsgMemberListHelper: the members of the session.
class voNetMsgMemberListHelper : public voCreatable {
    VO_CREATABLE(voNetMsgMemberListHelper, voCreatable)
public:
    static constexpr uint32_t kMaxMembers = 0x7FFF;

    voNetMsgMemberListHelper() = default;
    ~voNetMsgMemberListHelper() override { Reset(); }
    voNetMsgMemberListHelper(const voNetMsgMemberListHelper&) = delete;
    voNetMsgMemberListHelper& operator=(const voNetMsgMemberListHelper&) = delete;

    // Wire form: u16 count, then each member. Writing first strips every
    // member's client key and account id (in place): neither ever leaves
    // the client inside a member list.
    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);

    void Reset();
    size_t GetNumMembers() const { return fMembers.size(); }
    voNetMsgMemberInfoHelper* GetMember(size_t i) const { return fMembers[i]; }
    // Takes over the caller's reference.
    void AddMember(voNetMsgMemberInfoHelper* member) { fMembers.push_back(member); }
    const std::vector<voNetMsgMemberInfoHelper*>& GetMembers() const { return fMembers; }

private:
    std::vector<voNetMsgMemberInfoHelper*> fMembers; // one reference each
};

// ---------------------------------------------------------------------------
// voNetMsgReceiversListHelper: the player ids a message is for.
class voNetMsgReceiversListHelper : public voCreatable {
    VO_CREATABLE(voNetMsgReceiversListHelper, voCreatable)
public:
    // The count is one byte.
    static constexpr size_t kMaxReceivers = 255;

    voNetMsgReceiversListHelper() = default;

    // Wire form: u8 count, then each id as u32. A list of more ids than the
    // count byte can say is refused when written (logged, nothing written,
    // 0 given), never wrapped.
    virtual int Poke(crStream* stream, uint32_t peekOptions);
    virtual int Peek(crStream* stream, uint32_t peekOptions);

    void Clear() { fPlayerIDList.clear(); }
    size_t GetNumReceivers() const { return fPlayerIDList.size(); }
    uint32_t GetReceiverPlayerID(size_t i) const { return fPlayerIDList[i]; }
    void AddReceiverPlayerID(uint32_t id) { fPlayerIDList.push_back(id); }
    // Removes the first entry of the id; false when there is none.
    bool RemoveReceiverPlayerID(uint32_t id);

private:
    std::vector<uint32_t> fPlayerIDList;
};

// ---------------------------------------------------------------------------
// voNetMsgCreatableHelper: holds one creatable; it has no wire form. It
// releases the creatable when it goes only when it was told it made it.
class voNetMsgCreatableHelper : public voCreatable {
    VO_CREATABLE(voNetMsgCreatableHelper, voCreatable)
public:
    explicit voNetMsgCreatableHelper(voCreatable* object = nullptr) : fCreatable(object) {}
    ~voNetMsgCreatableHelper() override;
    voNetMsgCreatableHelper(const voNetMsgCreatableHelper&) = delete;
    voNetMsgCreatableHelper& operator=(const voNetMsgCreatableHelper&) = delete;

    // weCreatedIt: the helper takes over one reference of object.
    void SetObject(voCreatable* object, bool weCreatedIt = false);
    voCreatable* GetObject() const { return fCreatable; }
    operator voCreatable*() const { return fCreatable; }

private:
    voCreatable* fCreatable = nullptr; // owned only when fWeCreatedIt
    bool fWeCreatedIt = false;
};
