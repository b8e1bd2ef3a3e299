// The collision groups of the simulation. Every shape carries the bit of
// its one group in word 0 of its filter data; the filter of voPXFilter.h
// decides from these bits which pairs collide, which report as triggers and
// which never meet. The line-of-sight databases share the namespace (they
// travel with the line-of-sight messages).
#pragma once

#include "voMessage/voLOSRequestMsg.h"

namespace voSimDefs {

enum Group : uint32_t {
    kGroupStatic = 0,         // never moves: floors, walls
    kGroupAvatarBlocker = 1,  // stops avatars, lets dynamic bodies through
    kGroupDynamicBlocker = 2, // stops dynamic bodies, lets avatars through
    kGroupAvatar = 3,         // the avatar capsules
    kGroupDynamic = 4,        // simulated bodies
    kGroupDetector = 5,       // trigger regions
    kGroupLOSOnly = 6,        // seen by rays only
    kGroupExcludeRegion = 7,  // closes round dynamic bodies and avatars on demand
    kGroupMax = 8,
};

// The word-0 bit of a group.
constexpr uint32_t GroupBit(uint32_t group) {
    return 1u << group;
}

} // namespace voSimDefs
