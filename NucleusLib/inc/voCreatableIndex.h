// voCreatableIndex: the fixed 16-bit class index of every creatable class.
//
// Each class has one enumerator, its name followed by IDX (voSceneNodeIDX,
// voTimeMsgIDX), generated from voCreatableIndexList.inc so that the index and
// the name the factory prints can never disagree. The markers below split the
// index space; the factory's table has voNumClassIndices slots.
#pragma once

#include <cstdint>

enum voCreatableIndex : uint16_t {
#define VO_CLASS_INDEX(index, name, kind) name##IDX = index,
#include "voCreatableIndexList.inc"
#undef VO_CLASS_INDEX

    kKeyedObjDelineator = 0x01FF,         // end of the keyed range, no class
    kDatabaseStructIndexesStart = 0x03C2, // first index of the reserved block
    kDatabaseStructIndexesEnd = 0x0426,   // last index of the reserved block
    voNumClassIndices = 0x0601,           // slots in the factory's table (1537)
};

// The index written in place of a creatable that is absent. Any index with
// this top bit set names no class.
inline constexpr uint16_t kNullCreatableIndex = 0x8000;
