// voAgeInfoStruct: which age, and which instance of it, a link or a vault
// operation talks about.
//
// A small value record owned by whoever holds it (age links own theirs).
// Every part is optional; one has-flag per part says whether it is present,
// and only present parts are streamed. The flags follow the contents: they
// are recomputed from the parts (UpdateFlags) before every write and every
// comparison, so a setter given an empty value merely clears its flag and a
// later write or comparison sets it again when the old value is still there.
// Texts are UTF-8 in memory and Latin-1 message strings on streams. Copies go
// through CopyFrom; copy construction is not allowed.
#pragma once

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"
#include "voCreatable.h"

#include <cstdint>

class voAgeInfoStruct : public voCreatable {
    VO_CREATABLE(voAgeInfoStruct, voCreatable)
public:
    // Has-flags, one per optional part.
    enum {
        kHasAgeFilename = 0x01,
        kHasAgeInstanceName = 0x02,
        kHasAgeInstanceGuid = 0x04,
        kHasAgeUserDefinedName = 0x08,
        kHasAgeSequenceNumber = 0x10,
        kHasAgeDescription = 0x20,
        kHasAgeLanguage = 0x40,
    };

    voAgeInfoStruct() = default;
    voAgeInfoStruct(const voAgeInfoStruct&) = delete;
    voAgeInfoStruct& operator=(const voAgeInfoStruct&) = delete;

    // The stored parts.
    const ST::string& GetAgeFilename() const { return fAgeFilename; }
    const ST::string& GetAgeInstanceName() const { return fAgeInstanceName; }
    const voUUID& GetAgeInstanceGuid() const { return fAgeInstanceGuid; }
    const ST::string& GetAgeUserDefinedName() const { return fAgeUserDefinedName; }
    const ST::string& GetAgeDescription() const { return fAgeDescription; }
    int32_t GetAgeSequenceNumber() const { return fAgeSequenceNumber; }
    int32_t GetAgeLanguage() const { return fAgeLanguage; }

    // Whether a part's flag is set at this moment.
    bool HasAgeFilename() const { return IsFlagSet(kHasAgeFilename); }
    bool HasAgeInstanceName() const { return IsFlagSet(kHasAgeInstanceName); }
    bool HasAgeInstanceGuid() const { return IsFlagSet(kHasAgeInstanceGuid); }
    bool HasAgeUserDefinedName() const { return IsFlagSet(kHasAgeUserDefinedName); }
    bool HasAgeDescription() const { return IsFlagSet(kHasAgeDescription); }
    bool HasAgeSequenceNumber() const { return IsFlagSet(kHasAgeSequenceNumber); }
    bool HasAgeLanguage() const { return IsFlagSet(kHasAgeLanguage); }

    // Setters. A text, sequence number or language that means "none" (empty,
    // 0, -1) only clears the part's flag and leaves the stored value; the
    // UUID is stored and flagged even when it is nil.
    void SetAgeFilename(const ST::string& name);
    void SetAgeInstanceName(const ST::string& name);
    void SetAgeInstanceGuid(const voUUID& guid);
    void SetAgeUserDefinedName(const ST::string& name);
    void SetAgeDescription(const ST::string& description);
    void SetAgeSequenceNumber(uint32_t number);
    void SetAgeLanguage(uint32_t language);

    // Direct access to the has-flags.
    void SetFlag(uint8_t bit, bool on = true) const;
    void ClearFlag(uint8_t bit) const { SetFlag(bit, false); }
    bool IsFlagSet(uint8_t bit) const { return (fFlags & bit) != 0; }
    uint8_t GetFlags() const { return fFlags; }

    // Recomputes the seven has-flags from the parts (bit 0x80 is kept).
    void UpdateFlags() const;
    // Back to a fresh record: no flags, empty texts, nil UUID, sequence
    // number 0, language -1.
    void Clear();
    void CopyFrom(const voAgeInfoStruct* other);

    // Same age instance: equal UUIDs when both have one, otherwise the
    // names both carry (A-Z folded), sequence number and language; the
    // description never counts.
    bool IsEqualTo(const voAgeInfoStruct* other) const;

    // The names a new instance gets when a player registers it as owned:
    // the player's possessive as the user-defined name ("{}'" after a final
    // "s" or "S", else "{}'s") and, with the instance name after a blank,
    // as the description.
    static ST::string OwnerUserDefinedName(const ST::string& player);
    static ST::string OwnerDescription(const ST::string& player, const ST::string& instanceName);

    // Record: u8 has-flags, then the flagged parts in flag order (texts as
    // message strings, the UUID as its 16 bytes, numbers as u32). Reading
    // leaves unflagged parts as they were and recomputes the flags at the
    // end. The resource manager is not used.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    mutable uint8_t fFlags = 0; // recomputed by const UpdateFlags
    ST::string fAgeFilename;    // stem of the age's ".age" description
    ST::string fAgeInstanceName;
    voUUID fAgeInstanceGuid;
    ST::string fAgeUserDefinedName; // the owner's name for the instance
    ST::string fAgeDescription;
    int32_t fAgeSequenceNumber = 0;
    int32_t fAgeLanguage = -1; // -1: none
};
