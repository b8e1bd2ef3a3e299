// voNetMessage: the base of every message the client exchanges with the
// game server of its age.
//
// A net message travels as the payload of the game connection's propagate
// buffer: a 16-bit class index, a 32-bit flag word, the optional header
// fields the flags announce, then the subclass's own fields. Writing that
// form is "poking" the message, reading it back "peeking" it. A second,
// self-describing form marks each group of fields with content bits and is
// reached through ReadVersion / WriteVersion; AsString gives a one-line text
// for the logs.
//
// Messages are reference counted creatables; the sender keeps its message
// (sending copies the bytes), the receiving path holds the one reference the
// factory gave it. A message is used by one thread at a time.
//
// Peeking is the reading of network bytes: every reader checks that its
// bytes are there before it takes them and gives 0 for a record it cannot
// take (a header of another protocol version, a record cut short, a count
// larger than the bytes that follow); malformed records leave one line in
// "resources.log". Nothing a record holds ends the program.
#pragma once

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"
#include "voCreatable.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <cstdint>
#include <exception>
#include <initializer_list>

class crBitVector;
class crStream;
class crResMgr;

// Like VO_CREATABLE, but the interface lookup also answers the indices of
// the records a message embeds: each class may define
//     const voCreatable* IEmbeddedRecord(uint16_t index) const;
// (the nearest definition up the class tree is the one used), which gives
// the embedded record for that record's index and null otherwise.
#define VO_NETMSG_CREATABLE(Class, Base) VO_CREATABLE_LOOKUP(Class, Base, IEmbeddedRecord(index))

// Inside the body of a class whose versioned form adds groups of its own:
// routes the creatable's ReadVersion / WriteVersion to the class's own
// IReadVer / IWriteVer (each of which runs its parent's first).
#define VO_NETMSG_VERSIONED                                                                        \
public:                                                                                            \
    void ReadVersion(crStream* stream, crResMgr* mgr) override {                                   \
        IGuardedRead([&] { return IReadVer(stream, mgr) ? 1 : 0; });                               \
    }                                                                                              \
    void WriteVersion(crStream* stream, crResMgr* mgr) override {                                  \
        IWriteVer(stream, mgr);                                                                    \
    }

class voNetMessage : public voCreatable {
    VO_NETMSG_CREATABLE(voNetMessage, voCreatable)
public:
    // Header flags.
    enum BitVectorFlags : uint32_t {
        kHasTimeSent = 0x1,
        kHasGameMsgRcvrs = 0x2,
        kEchoBackToSender = 0x4,
        kRequestP2P = 0x8,
        kAllowTimeOut = 0x10,
        kIndirectMember = 0x20,
        kPublicIPClient = 0x40,
        kHasContext = 0x80,
        kAskVaultForGameState = 0x100,
        kHasTransactionID = 0x200,
        kNewSDLState = 0x400,
        kInitialAgeStateRequest = 0x800,
        kHasPlayerID = 0x1000,
        kUseRelevanceRegions = 0x2000,
        kHasAcctUUID = 0x4000,
        kInterAgeRouting = 0x8000,
        kHasVersion = 0x10000,
        kIsSystemMessage = 0x20000,
        kNeedsReliableSend = 0x40000,
        kRouteToAllPlayers = 0x80000,
    };

    // Options handed unchanged from a message's reader or writer to its
    // parent's and to the records it embeds.
    enum PeekOptions : uint32_t {
        kSkipStream = 0x1,      // the stream record keeps only its type
        kBaseClassOnly = 0x2,   // no effect
        kPartialPeekMask = 0x3, // the two above
        kJustRoutingInfo = 0x4, // no effect
        kDontClearBuffer = 0x8, // no effect
        kDEAD_NoBaseClass = 0x10,
        kDontCompress = 0x20, // the stream record is neither deflated nor inflated
        kWantVersion = 0x40,  // reading fails unless the header carries a version
        kFullyPeeked = 0xFFFFFFFF,
    };

    // Content bits of the header's versioned form.
    enum ContentFlags {
        kNetMsgFlags = 0,
        kNetMsgTimeSent,
        kNetMsgContext,
        kNetMsgTransactionID,
        kNetMsgPlayerID,
        kNetMsgVersion,
    };

    // Compression state of a stream record.
    enum CompressionType : uint8_t {
        kCompressionNone = 0,
        kCompressionFailed = 1,
        kCompressionZlib = 2,
        kCompressionDont = 3,
    };

    // The only protocol version a reader takes.
    static constexpr uint8_t kVerMajor = 12;
    static constexpr uint8_t kVerMinor = 6;
    // Width of the shared-state name field.
    static constexpr uint32_t kMaxNameLen = 32;

    voNetMessage() = default;

    // Poke and peek. Both give the stream's position afterwards; peeking
    // gives 0 for a message that cannot be taken. PeekBuffer never throws:
    // a record whose reading fails deeper down is refused like any other.
    int PokeBuffer(crStream* stream, uint32_t peekOptions = 0);
    int PeekBuffer(crStream* stream, uint32_t peekOptions = 0);
    virtual int IPokeBuffer(crStream* stream, uint32_t peekOptions);
    virtual int IPeekBuffer(crStream* stream, uint32_t peekOptions);

    // What the message asks of its routing.
    virtual bool NeedsBroadcast() const { return false; }
    virtual int ValidationSchemeID() const { return 1; }
    // One line for the logs.
    virtual ST::string AsString() const;

    // The creatable forms: Read / Write are the poke form, the versioned
    // pair the content-bit form.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

    bool NeedsReliableSend() const { return IsBitSet(kNeedsReliableSend); }
    bool IsSystemMessage() const { return IsBitSet(kIsSystemMessage); }

    // Flags
    uint32_t GetFlags() const { return fFlags; }
    void SetBit(uint32_t flag, bool on = true) { fFlags = on ? (fFlags | flag) : (fFlags & ~flag); }
    bool IsBitSet(uint32_t flag) const { return (fFlags & flag) != 0; }
    bool GetHasTimeSent() const { return IsBitSet(kHasTimeSent); }
    void SetHasTimeSent(bool on) { SetBit(kHasTimeSent, on); }
    bool GetHasContext() const { return IsBitSet(kHasContext); }
    void SetHasContext(bool on) { SetBit(kHasContext, on); }
    bool GetHasTransactionID() const { return IsBitSet(kHasTransactionID); }
    void SetHasTransactionID(bool on) { SetBit(kHasTransactionID, on); }
    bool GetHasPlayerID() const { return IsBitSet(kHasPlayerID); }
    void SetHasPlayerID(bool on) { SetBit(kHasPlayerID, on); }
    bool GetHasAcctUUID() const { return IsBitSet(kHasAcctUUID); }
    void SetHasAcctUUID(bool on) { SetBit(kHasAcctUUID, on); }

    // Header values. SetTimeSent and SetPlayerID also set their presence
    // flag; the others leave the flags to the caller.
    const voUnifiedTime& GetTimeSent() const { return fTimeSent; }
    void SetTimeSent(const voUnifiedTime& time) {
        fTimeSent = time;
        SetHasTimeSent(true);
    }
    double GetTimeReceived() const { return fTimeRecvd; }
    void SetTimeReceived(double secs) { fTimeRecvd = secs; }
    uint32_t GetContext() const { return fContext; }
    void SetContext(uint32_t context) { fContext = context; }
    uint32_t GetTransactionID() const { return fTransactionID; }
    void SetTransactionID(uint32_t id) { fTransactionID = id; }
    uint32_t GetPlayerID() const { return fPlayerID; }
    void SetPlayerID(uint32_t id) {
        fPlayerID = id;
        SetHasPlayerID(true);
    }
    const voUUID& GetAcctUUID() const { return fAcctUUID; }
    void SetAcctUUID(const voUUID& uuid) { fAcctUUID = uuid; }
    uint8_t GetVersionMajor() const { return fProtocolVerMajor; }
    uint8_t GetVersionMinor() const { return fProtocolVerMinor; }
    // Sets the version bytes only; kHasVersion stays as it is (nothing this
    // client sends carries a version).
    void SetVersion(uint8_t major, uint8_t minor) {
        fProtocolVerMajor = major;
        fProtocolVerMinor = minor;
    }
    uint32_t GetBytesRead() const { return fBytesRead; }
    uint32_t GetPeekStatus() const { return fPeekStatus; }

protected:
    // No embedded record answers an index at this level.
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        (void)index;
        return nullptr;
    }

    // The versioned form, class by class: each class defines the pair for
    // its own groups, calling its parent's first. The reader gives false for
    // a record it refused (already logged) and then reads nothing more.
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);
    // The header's flags and the optional fields they announce, up to the
    // player id, as both the wire form and the versioned form write them.
    void IWriteHeaderFields(crStream* stream) const;

    // A malformed record: one line in "resources.log", and 0 for the reader.
    int IRefuse(const char* reason) const;
    bool IRefuseVer(const char* reason) const;

    // Writes a content bit vector holding exactly these bits.
    static void IWriteContentBits(crStream* stream, std::initializer_list<int> bits);
    // Reads a content bit vector; false (logged) when it is cut short.
    bool IReadContentBits(crStream* stream, crBitVector* bits) const;
    // One flag of the versioned form: its content bit and where it goes.
    struct ContentFlag {
        int bit;
        bool* value;
    };
    // Reads one byte for each flag whose content bit is set, in the order
    // given (any byte but 0 is true); false, logged with reason, when the
    // record ends first.
    bool IReadContentFlags(crStream* stream, const crBitVector& bits,
                           std::initializer_list<ContentFlag> flags, const char* reason) const;

    // Runs a read that may throw deep inside (an engine message's reader,
    // the string library, a read-only view that runs out) and turns any
    // failure into a refusal: one malformed record, never the end of the
    // program.
    template <class Fn>
    int IGuardedRead(Fn&& read) {
        try {
            return read();
        } catch (const std::exception& e) {
            return IRefuse(e.what());
        } catch (const char* what) {
            return IRefuse(what);
        } catch (...) {
            return IRefuse("the record could not be read");
        }
    }

private:
    uint32_t fFlags = 0;           // BitVectorFlags
    voUnifiedTime fTimeSent;       // when the sender sent it
    double fTimeRecvd = 0.0;       // when it arrived; never on the wire
    uint32_t fBytesRead = 0;       // bytes the last peek took; never on the wire
    uint32_t fContext = 0;         // chosen by the sender
    uint32_t fTransactionID = 0;   // pairs a request with its reply
    uint32_t fPlayerID = 0;        // sender, or the player it concerns
    voUUID fAcctUUID;              // account of the sender
    uint32_t fPeekStatus = 0;      // 0, or kFullyPeeked after PeekBuffer
    uint8_t fProtocolVerMajor = 0; // version carried in the header
    uint8_t fProtocolVerMinor = 0;
};
