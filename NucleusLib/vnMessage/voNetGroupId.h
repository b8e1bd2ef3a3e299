// voNetGroupId: the identity of a network group, the set of objects whose
// ownership the game session hands out together.
//
// A group is named by a page location; the flag byte says whether the group
// is constant (its membership never moves) and the description is only for
// display. Two groups are the same when their locations are the same page;
// flags and description play no part. A plain value type.
//
// Five fixed groups live at reserved locations for the whole process. They
// are defined inline here, not in a source file, so that headers which only
// answer "unknown group" (the network application's defaults) need no
// library behind them.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>

class crStream;

class voNetGroupId {
public:
    enum NetGroupConstants : uint8_t {
        kNetGroupConstant = 0x01, // the group is constant
    };

    // A default group has the invalid location, flags 0 and no description.
    voNetGroupId() = default;
    voNetGroupId(const voLocation& id, uint8_t flags) : fId(id), fFlags(flags) {}
    explicit voNetGroupId(const voLocation& id) : fId(id) {}

    // Fields
    const voLocation& Room() const { return fId; }
    bool IsConstant() const { return (fFlags & kNetGroupConstant) != 0; }
    void SetConstant(bool constant) {
        fFlags = constant ? (fFlags | kNetGroupConstant) : (fFlags & ~kNetGroupConstant);
    }
    uint8_t GetFlags() const { return fFlags; }
    const ST::string& GetDesc() const { return fDesc; }
    void SetDesc(const ST::string& desc) { fDesc = desc; }

    // Same group: the locations are the same page.
    bool operator==(const voNetGroupId& other) const { return fId == other.fId; }
    bool operator!=(const voNetGroupId& other) const { return !(fId == other.fId); }

    // Stream form, 7 bytes: u32 sequence number, u16 location flags, u8
    // flags. The description is not carried. Read refuses (false, a log
    // line, the group unchanged) when fewer than 7 bytes are left.
    bool Read(crStream* stream);
    void Write(crStream* stream) const;

private:
    voLocation fId;     // the group's page location
    uint8_t fFlags = 0; // NetGroupConstants bits
    ST::string fDesc;   // for display only
};

// The fixed groups, all on reserved locations.
namespace voNetGroup {
inline const voNetGroupId kNetGroupUnknown{voLocation(0xFF000001, voLocation::kReserved), 0};
inline const voNetGroupId kNetGroupLocalPlayer{voLocation(0xFF000002, voLocation::kReserved),
                                               voNetGroupId::kNetGroupConstant};
inline const voNetGroupId kNetGroupRemotePlayer{voLocation(0xFF000003, voLocation::kReserved),
                                                voNetGroupId::kNetGroupConstant};
inline const voNetGroupId kNetGroupLocalPhysicals{voLocation(0xFF000004, voLocation::kReserved),
                                                  voNetGroupId::kNetGroupConstant};
inline const voNetGroupId kNetGroupRemotePhysicals{voLocation(0xFF000005, voLocation::kReserved),
                                                   voNetGroupId::kNetGroupConstant};
} // namespace voNetGroup
