// The pair filter: the group table for every pair in both orders, the
// avatar's collision switch, and the trigger reports.
#include "voPhysX/voPXFilter.h"
#include "voPhysX/voSimDefs.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace voSimDefs;
using namespace voPXFilter;

namespace {

// Builds filter data as the shader reads it: word 0 holds the shape's own group as a single bit,
// word 1 the mask of groups a trigger reports, word 3 the flags. Word 2 keeps its default, since
// no test here depends on it.
voPXFilterData Shape(uint32_t group, uint32_t reportsOn = 0, uint32_t flags = 0) {
    voPXFilterData d;
    d.fWord0 = GroupBit(group);
    d.fWord1 = reportsOn;
    d.fWord3 = flags;
    return d;
}

// The answer for a pair, checked to be the same in both orders.
bool Collides(const voPXFilterData& a, const voPXFilterData& b) {
    // The start value differs from any flags the filter is expected to write, so an untouched
    // output can be told from a written one.
    uint32_t flagsAB = 0xDEAD, flagsBA = 0xDEAD;
    // Both trigger arguments are false, so the group table decides and not the report masks.
    const uint32_t ab = ISimulationFilterShader(false, a, false, b, flagsAB);
    const uint32_t ba = ISimulationFilterShader(false, b, false, a, flagsBA);
    EXPECT_EQ(ab, ba) << "the table must not depend on the order";
    if (ab == kFilterDefault) {
        EXPECT_EQ(flagsAB, 0x060Du);
        EXPECT_EQ(flagsBA, 0x060Du);
    } else {
        EXPECT_EQ(ab, kFilterSuppress);
        EXPECT_EQ(flagsAB, 0xDEADu) << "a suppressed pair leaves the pair flags alone";
    }
    return ab == kFilterDefault;
}

} // namespace

TEST(voPXFilterTest, EveryGroupPairInBothOrders) {
    // The pairs that collide; every other pair of the eight groups does not.
    const std::set<std::pair<uint32_t, uint32_t>> colliding = {
        {kGroupStatic, kGroupDynamic},         {kGroupDynamic, kGroupDynamic},
        {kGroupDynamic, kGroupDynamicBlocker}, {kGroupDynamic, kGroupExcludeRegion},
        {kGroupAvatar, kGroupStatic},          {kGroupAvatar, kGroupAvatarBlocker},
        {kGroupAvatar, kGroupDynamic},         {kGroupAvatar, kGroupExcludeRegion},
    };
    for (uint32_t g0 = 0; g0 < kGroupMax; ++g0) {
        for (uint32_t g1 = 0; g1 < kGroupMax; ++g1) {
            // The set lists each pair in one order only, so both orders are looked up: (dynamic,
            // static) is found through its entry (static, dynamic).
            const bool expected = colliding.count({g0, g1}) || colliding.count({g1, g0});
            EXPECT_EQ(Collides(Shape(g0), Shape(g1)), expected) << "groups " << g0 << ", " << g1;
        }
    }
}

TEST(voPXFilterTest, AvatarWithCollisionOffMeetsNothingButStillTriggers) {
    // Bit 0 of word 3 switches the avatar's collisions off; a controller's Enable(false) leaves
    // the same value in that word.
    const voPXFilterData ghost = Shape(kGroupAvatar, 0, 0x1);
    for (uint32_t g = 0; g < kGroupMax; ++g)
        EXPECT_FALSE(Collides(ghost, Shape(g))) << "group " << g;

    uint32_t flags = 0;
    // The region's mask names the avatar group, so the pair is reported although the avatar's own
    // collisions are off.
    const voPXFilterData region = Shape(kGroupDetector, GroupBit(kGroupAvatar));
    EXPECT_EQ(ISimulationFilterShader(true, region, false, ghost, flags), kFilterDefault);
    EXPECT_EQ(flags, 0x0414u);
}

TEST(voPXFilterTest, TriggerReportsOnlyTheGroupsOfItsMask) {
    // One trigger mask against one other group. A set mask bit is not enough: the mask 0xFFFFFFFF
    // includes the exclude region's bit, yet that pair is suppressed.
    struct Case {
        uint32_t reportsOn;
        uint32_t otherGroup;
        bool reported;
    };
    const Case cases[] = {
        {GroupBit(kGroupAvatar), kGroupAvatar, true},
        {GroupBit(kGroupAvatar), kGroupDynamic, false},
        {GroupBit(kGroupDynamic), kGroupDynamic, true},
        {GroupBit(kGroupDynamic), kGroupAvatar, false},
        {GroupBit(kGroupDynamic) | GroupBit(kGroupAvatar), kGroupAvatar, true},
        // Only avatars and dynamic bodies are ever reported.
        {GroupBit(kGroupStatic), kGroupStatic, false},
        {0xFFFFFFFF, kGroupExcludeRegion, false},
        {0, kGroupAvatar, false},
    };
    for (const Case& c : cases) {
        const voPXFilterData trigger = Shape(kGroupDetector, c.reportsOn);
        const voPXFilterData other = Shape(c.otherGroup);
        // With a single trigger in the pair, its mask must be found whichever side it is on.
        for (bool triggerFirst : {true, false}) {
            // Starts at zero so that a suppressed pair, which must not write the flags, still
            // reads 0 below.
            uint32_t flags = 0;
            const uint32_t result =
                triggerFirst ? ISimulationFilterShader(true, trigger, false, other, flags)
                             : ISimulationFilterShader(false, other, true, trigger, flags);
            EXPECT_EQ(result, c.reported ? kFilterDefault : kFilterSuppress)
                << "mask " << c.reportsOn << " group " << c.otherGroup;
            EXPECT_EQ(flags, c.reported ? 0x0414u : 0u);
        }
    }
}

TEST(voPXFilterTest, WhenBothAreTriggersTheFirstCounts) {
    // Two dynamic-group trigger shapes: only the first's mask is read.
    const voPXFilterData reporting = Shape(kGroupDynamic, GroupBit(kGroupDynamic));
    const voPXFilterData silent = Shape(kGroupDynamic, 0);
    uint32_t flags = 0;
    EXPECT_EQ(ISimulationFilterShader(true, reporting, true, silent, flags), kFilterDefault);
    // Swapped, the first mask is 0, so the pair is suppressed even though the second would report
    // it. Order matters here, unlike for plain pairs, and two dynamic shapes that were not
    // triggers would collide.
    EXPECT_EQ(ISimulationFilterShader(true, silent, true, reporting, flags), kFilterSuppress);
}
