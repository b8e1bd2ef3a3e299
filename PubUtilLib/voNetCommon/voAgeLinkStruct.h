// voAgeLinkStruct: a way into an age: the age instance, the linking rule
// that decides how the link is resolved, the spawn point to enter at, the
// QSA flag and the parent age's file name.
//
// A value record owned by whoever holds it; it owns its age info and spawn
// point. Has-flags say which parts are present and only those are streamed;
// unlike the age info, the link keeps its flags exactly as they were set
// (the constructor starts with age info, linking rule and spawn point).
// Older records may carry the spawn point in one of two retired forms; the
// reader converts them to the current one, which is all the writer knows.
// Copies go through CopyFrom; copy construction is not allowed.
#pragma once

#include "CoreLib/stString.h"
#include "voCreatable.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetCommon/voSpawnPointInfo.h"

#include <cstdint>

class voAgeLinkStruct : public voCreatable {
    VO_CREATABLE(voAgeLinkStruct, voCreatable)
public:
    // Has-flags, one per optional part.
    enum {
        kHasAgeInfo = 0x01,
        kHasLinkingRules = 0x02,
        kHasSpawnPt_DEAD = 0x04,  // oldest spawn-point form, read only
        kHasSpawnPt_DEAD2 = 0x08, // second spawn-point form, read only
        kHasAmQSA = 0x10,
        kHasSpawnPt = 0x20,
        kHasParentAgeFilename = 0x40,
    };

    voAgeLinkStruct();
    voAgeLinkStruct(const voAgeLinkStruct&) = delete;
    voAgeLinkStruct& operator=(const voAgeLinkStruct&) = delete;

    // Parts
    voAgeInfoStruct* GetAgeInfo() { return &fAgeInfo; }
    const voAgeInfoStruct* GetAgeInfo() const { return &fAgeInfo; }
    voSpawnPointInfo& SpawnPoint() { return fSpawnPoint; }
    const voSpawnPointInfo& SpawnPoint() const { return fSpawnPoint; }
    int GetLinkingRules() const { return fLinkingRules; }
    const ST::string& GetParentAgeFilename() const { return fParentAgeFilename; }
    // Carried only: read, written and copied, never interpreted.
    uint8_t GetAmQSA() const { return fAmQSA; }

    // Setters. The linking rule sets its flag; an empty parent name only
    // clears its flag; the spawn point leaves the flags alone.
    void SetLinkingRules(int rules);
    void SetParentAgeFilename(const ST::string& name);
    void SetSpawnPoint(const voSpawnPointInfo& point) { fSpawnPoint = point; }

    // Has-flags
    bool HasAgeInfo() const { return IsFlagSet(kHasAgeInfo); }
    bool HasLinkingRules() const { return IsFlagSet(kHasLinkingRules); }
    bool HasSpawnPt() const { return IsFlagSet(kHasSpawnPt); }
    bool HasAmQSA() const { return IsFlagSet(kHasAmQSA); }
    bool HasParentAgeFilename() const { return IsFlagSet(kHasParentAgeFilename); }
    void SetFlag(uint16_t bit, bool on = true);
    void ClearFlag(uint16_t bit) { SetFlag(bit, false); }
    bool IsFlagSet(uint16_t bit) const { return (fFlags & bit) != 0; }
    uint16_t GetFlags() const { return fFlags; }

    // Copies every part and the flags; a null record clears.
    void CopyFrom(const voAgeLinkStruct* other);
    // Flags 0, age info cleared, kBasicLink, the default spawn point, QSA 0;
    // the parent age file name stays.
    void Clear();

    // Record: u16 has-flags, then the age info record (0x01), u8 linking
    // rule (0x02), the spawn point (0x20), u8 QSA flag (0x10) and the parent
    // file name as a message string (0x40). The reader also takes the two
    // retired spawn-point forms and turns their flags into 0x20.
    void Read(crStream* stream, crResMgr* mgr) override { ReadChecked(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override;
    // Read, telling whether the record was taken whole: false (with a line
    // in the log) when the spawn point's content vector was refused, in
    // which case nothing after it was read.
    bool ReadChecked(crStream* stream, crResMgr* mgr);

private:
    uint16_t fFlags = kHasAgeInfo | kHasLinkingRules | kHasSpawnPt;
    voAgeInfoStruct fAgeInfo;
    int8_t fLinkingRules = voNetCommon::LinkingRules::kBasicLink;
    voSpawnPointInfo fSpawnPoint;
    uint8_t fAmQSA = 0; // 0 or 1
    ST::string fParentAgeFilename;
};
