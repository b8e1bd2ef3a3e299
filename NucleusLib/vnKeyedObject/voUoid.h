// Object identity: the page an object lives in (voLocation), the machines
// that load it (voLoadMask) and the unique id that names it (voUoid).
//
// These are plain values; keys (voKey.h) carry one voUoid each and the
// resource manager finds keys by it. The stream forms here are part of every
// page and every record that holds a key, so they never change.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voFixedKey.h"

#include <cstdint>

class crCheckedReader;
class crStream;

// voLocation: one resource page, named by its sequence number, plus flags
// that say how the page behaves. Two locations are the same page when the
// numbers and the flags match, whether or not the page is itinerant.
class voLocation {
public:
    enum LocFlags : uint16_t {
        kLocalOnly = 0x1, // never synchronised over the network
        kVolatile = 0x2,  // kept out of saved state
        kReserved = 0x4,  // one of the engine's reserved pages
        kBuiltIn = 0x8,   // made by the engine, not read from a file
        kItinerant = 0x10 // may move between ages; ignored by equality
    };

    enum : uint32_t {
        kGlobalFixedLocIdx = 0,
        kSceneViewerLocIdx = 1,
        kLocalLocStartIdx = 3,
        kLocalLocEndIdx = 32,
        kNormalLocStartIdx = 33,
        kReservedLocStart = 0xFF000000,
        kGlobalServerLocIdx = 0xFF000000,
        kReservedLocAvailableStart = 0xFF000001,
        kReservedLocEnd = 0xFFFFFFFE,
        kInvalidLocIdx = 0xFFFFFFFF
    };

    // The fixed pages (defined below the class).
    static const voLocation kGlobalFixedLoc;
    static const voLocation kLocalStartLoc;
    static const voLocation kLocalEndLoc;
    static const voLocation kNormalStartLoc;
    static const voLocation kGlobalServerLoc;
    static const voLocation kInvalidLoc;

    // A default location is kInvalidLoc.
    constexpr voLocation() = default;
    constexpr voLocation(uint32_t seqNum, uint16_t flags = 0)
        : fSequenceNumber(seqNum), fFlags(flags) {}

    // Fields
    constexpr uint32_t GetSequenceNumber() const { return fSequenceNumber; }
    constexpr uint16_t GetFlags() const { return fFlags; }
    void SetFlags(uint16_t flags) { fFlags = flags; }

    // Stream form: u32 sequence number, u16 flags.
    void Read(crStream* stream);
    void Write(crStream* stream) const;

    // Same page: numbers equal and flags equal apart from kItinerant.
    bool operator==(const voLocation& other) const {
        return fSequenceNumber == other.fSequenceNumber &&
               (fFlags & ~kItinerant) == (other.fFlags & ~kItinerant);
    }
    bool operator!=(const voLocation& other) const { return !(*this == other); }

    // "S0x21F0x8", "S0x10021F0": sequence number and flags in hexadecimal
    // with "0x", a zero written as "0".
    ST::string StringIze() const;

private:
    uint32_t fSequenceNumber = kInvalidLocIdx; // page sequence number
    uint16_t fFlags = 0;                       // LocFlags bits
};

inline constexpr voLocation voLocation::kGlobalFixedLoc{voLocation::kGlobalFixedLocIdx, 0};
inline constexpr voLocation voLocation::kLocalStartLoc{voLocation::kLocalLocStartIdx, 0};
inline constexpr voLocation voLocation::kLocalEndLoc{voLocation::kLocalLocEndIdx, 0};
inline constexpr voLocation voLocation::kNormalStartLoc{voLocation::kNormalLocStartIdx, 0};
inline constexpr voLocation voLocation::kGlobalServerLoc{voLocation::kGlobalServerLocIdx,
                                                         voLocation::kReserved};
inline constexpr voLocation voLocation::kInvalidLoc{voLocation::kInvalidLocIdx, 0};

// voLoadMask: which machines load an object. Byte c is a set of graphics
// quality levels for capability level c; a machine loads the object when the
// byte of its capability has the bit of its quality level. Both bytes 0xFF
// (kAlways) means every machine.
class voLoadMask {
public:
    enum { kMaxCap = 1 }; // capability levels are 0 and 1

    static const voLoadMask kAlways;

    constexpr voLoadMask() = default;
    constexpr voLoadMask(uint8_t quality0, uint8_t quality1) : fQuality{quality0, quality1} {}

    // Quality bytes, also seen together as one word (byte 0 low).
    constexpr uint8_t GetQuality(int cap) const { return fQuality[cap ? 1 : 0]; }
    void SetQuality(uint8_t quality0, uint8_t quality1) {
        fQuality[0] = quality0;
        fQuality[1] = quality1;
    }
    constexpr uint16_t GetMask() const {
        return static_cast<uint16_t>(fQuality[0] | (fQuality[1] << 8));
    }

    void SetAlways() { fQuality[0] = fQuality[1] = 0xFF; }
    // In use when it is not kAlways, so it has to be stored.
    constexpr bool IsUsed() const { return fQuality[0] != 0xFF || fQuality[1] != 0xFF; }
    // Whether this machine (fGlobalQuality, fGlobalCapability) loads it.
    bool MatchesCurrent() const { return (fQuality[fGlobalCapability] & fGlobalQuality) != 0; }

    bool operator==(const voLoadMask& other) const {
        return fQuality[0] == other.fQuality[0] && fQuality[1] == other.fQuality[1];
    }
    bool operator!=(const voLoadMask& other) const { return !(*this == other); }

    // The machine's settings; the client sets them from its graphics
    // settings. The quality is kept as the one bit of its level, the
    // capability clamped to kMaxCap.
    static void SetGlobalQuality(int level) { fGlobalQuality = static_cast<uint8_t>(1u << level); }
    static void SetGlobalCapability(int cap) {
        fGlobalCapability = static_cast<uint8_t>(cap < 0 ? 0 : (cap > kMaxCap ? kMaxCap : cap));
    }
    static uint8_t GetGlobalQuality() { return fGlobalQuality; }
    static uint8_t GetGlobalCapability() { return fGlobalCapability; }

private:
    uint8_t fQuality[kMaxCap + 1] = {0xFF, 0xFF}; // per capability level, a set of quality bits

    inline static uint8_t fGlobalQuality = 1;    // 1 << quality level of this machine
    inline static uint8_t fGlobalCapability = 0; // capability level of this machine
};

inline constexpr voLoadMask voLoadMask::kAlways{0xFF, 0xFF};

// voUoid: the unique id of one persistent object: its page, load mask,
// class, position among the page's keys of that class, name, and for a clone
// the clone's number and owning player. Equality compares every field (the
// page as voLocation does), never identity.
class voUoid {
public:
    // First byte of the stream form.
    enum ContentsFlags : uint8_t { kHasCloneIDs = 0x1, kHasLoadMask = 0x2 };

    voUoid() = default;
    voUoid(const voLocation& location, uint16_t classType, const ST::string& objectName,
           const voLoadMask& loadMask = voLoadMask::kAlways);
    // The unique id of a fixed key: the global fixed page, the table's class
    // and name.
    explicit voUoid(voFixedKeyId fixedKey);
    voUoid(const voUoid&) = default;
    voUoid(voUoid&&) noexcept = default;
    voUoid& operator=(const voUoid&) = default;
    voUoid& operator=(voUoid&&) noexcept = default;

    // Stream form (see the .cpp). Read replaces every field; it returns false
    // when the stream ended inside the record (the fields read so far stay).
    // A name that is not UTF-8 also gives false, and marks the stream failed
    // (crStream::SetReadFailed) so that whoever reads the record holding the
    // id refuses it; neither form throws. The checked form, for records from
    // outside, also refuses a name cut short.
    bool Read(crStream* stream);
    bool Read(crCheckedReader* reader);
    void Write(crStream* stream) const;

    // A key reference as every resource manager stores it (crResMgr.h): u8
    // presence, then for a set key the record above, read in the checked
    // form. A reference that cannot be read (presence byte or record cut
    // short, a name that is not UTF-8) is no null key: it answers
    // kRefUnreadable and marks the stream failed (crStream::SetReadFailed),
    // so that whoever reads the record holding it refuses that record.
    enum RefState { kRefNull, kRefSet, kRefUnreadable };
    RefState ReadReference(crStream* stream);

    // Back to the default: invalid page, kAlways, class 0, no name, no ids.
    void Invalidate();

    bool operator==(const voUoid& other) const;
    bool operator!=(const voUoid& other) const { return !(*this == other); }

    // Clone identity: clone id 0 means not a clone.
    bool IsClone() const { return fCloneID != 0; }
    uint16_t GetCloneID() const { return fCloneID; }
    uint32_t GetClonePlayerID() const { return fClonePlayerID; }
    void SetClone(uint32_t playerID, uint16_t cloneID) {
        fClonePlayerID = playerID;
        fCloneID = cloneID;
    }

    // The other fields
    uint32_t GetObjectID() const { return fObjectID; }
    void SetObjectID(uint32_t id) { fObjectID = id; }
    uint16_t GetClassType() const { return fClassType; }
    void SetClassType(uint16_t classType) { fClassType = classType; }
    const ST::string& GetObjectName() const { return fObjectName; }
    void SetObjectName(const ST::string& name) { fObjectName = name; }
    const voLocation& GetLocation() const { return fLocation; }
    void SetLocation(const voLocation& location) { fLocation = location; }
    const voLoadMask& GetLoadMask() const { return fLoadMask; }
    void SetLoadMask(const voLoadMask& mask) { fLoadMask = mask; }

    // "(S:0x21 F:0x0 I:4 N:name C:[7,5])" for logs and tools.
    ST::string StringIze() const;

private:
    uint32_t fObjectID = 0;      // position among the page's keys of the class, from 1; 0 none
    uint32_t fClonePlayerID = 0; // owning player of a clone, 0 when not a clone
    uint16_t fCloneID = 0;       // clone number, 0 when not a clone
    uint16_t fClassType = 0;     // creatable class index
    ST::string fObjectName;
    voLocation fLocation;
    voLoadMask fLoadMask;
};
