/*
 * Decides whether two overlapping bodies form a pair, from their trigger attributes and filter
 * words. Bullet's broadphase calls the overlap filter, which finds the two actor records and
 * passes their words to the table. A pair with a trigger is judged by what that trigger reports
 * on; any other pair by the groups in word 0, with word 3 able to switch an avatar off. The table
 * keeps no state, so a pair gets the same answer whenever the words are the same.
 */
#include "voPhysX/voPXFilter.h"

#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voSimDefs.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

using namespace voSimDefs;
using namespace voPXFilter;

namespace {

constexpr uint32_t kStatic = GroupBit(kGroupStatic);
constexpr uint32_t kAvatarBlocker = GroupBit(kGroupAvatarBlocker);
constexpr uint32_t kDynamicBlocker = GroupBit(kGroupDynamicBlocker);
constexpr uint32_t kAvatar = GroupBit(kGroupAvatar);
constexpr uint32_t kDynamic = GroupBit(kGroupDynamic);
constexpr uint32_t kExcludeRegion = GroupBit(kGroupExcludeRegion);

// Word 3 bit 0 of an avatar: its collision is switched off.
constexpr uint32_t kAvatarCollisionDisabled = 0x1;

// True if any one of the bits matches, so a word of 0 belongs to no group and matches nothing.
bool Is(uint32_t word0, uint32_t groupBits) {
    return (word0 & groupBits) != 0;
}

// The avatar rule for one order of the pair: a (an avatar with collision on)
// against b (not an avatar).
bool AvatarCollides(const voPXFilterData& a, const voPXFilterData& b) {
    return Is(a.fWord0, kAvatar) && !Is(b.fWord0, kAvatar) &&
           Is(b.fWord0, kStatic | kAvatarBlocker | kDynamic | kExcludeRegion);
}

} // namespace

uint32_t ISimulationFilterShader(bool trigger0, const voPXFilterData& filterData0, bool trigger1,
                                 const voPXFilterData& filterData1, uint32_t& pairFlags) {
    if (trigger0 || trigger1) {
        // The first counts as the trigger when both are. An avatar's word 3
        // is not consulted: one with collision off still enters regions.
        const voPXFilterData& t = trigger0 ? filterData0 : filterData1;
        const voPXFilterData& o = trigger0 ? filterData1 : filterData0;
        // Word 1 of the trigger names the groups it reports, word 0 of the other its own group. A
        // region that reports avatars alone is suppressed against a dynamic body.
        const bool reports = (Is(t.fWord1, kDynamic) && Is(o.fWord0, kDynamic)) ||
                             (Is(t.fWord1, kAvatar) && Is(o.fWord0, kAvatar));
        if (!reports)
            return kFilterSuppress;
        pairFlags = kTriggerDefault;
        return kFilterDefault;
    }

    const uint32_t g0 = filterData0.fWord0;
    const uint32_t g1 = filterData1.fWord0;
    // The table must answer alike for both orders of a pair, so each rule is written out for both.
    bool collides =
        (Is(g0, kStatic) && Is(g1, kDynamic)) || (Is(g0, kDynamic) && Is(g1, kStatic)) ||
        (Is(g0, kDynamic) && Is(g1, kStatic | kDynamic | kDynamicBlocker | kExcludeRegion)) ||
        (Is(g0, kDynamicBlocker | kExcludeRegion) && Is(g1, kDynamic));

    const bool disabled0 = Is(g0, kAvatar) && (filterData0.fWord3 & kAvatarCollisionDisabled);
    const bool disabled1 = Is(g1, kAvatar) && (filterData1.fWord3 & kAvatarCollisionDisabled);
    // One switched-off avatar drops the avatar rule for the pair. Otherwise both orders are tried:
    // dynamic against avatar fails the first call and passes the second.
    if (!disabled0 && !disabled1)
        collides = collides || AvatarCollides(filterData0, filterData1) ||
                   AvatarCollides(filterData1, filterData0);

    if (!collides)
        return kFilterSuppress;
    pairFlags = kContactDefault;
    return kFilterDefault;
}

bool voPXOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                                btBroadphaseProxy* proxy1) const {
    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const voPXRigidActor* actor0 = voPXRigidActor::FromCollisionObject(object0);
    const voPXRigidActor* actor1 = voPXRigidActor::FromCollisionObject(object1);
    if (!actor0 || !actor1) {
        // Not both ours: Bullet's own group and mask test.
        return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
               (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    }
    // The answer here is yes or no, so the pair flags are discarded.
    uint32_t pairFlags = 0;
    return ISimulationFilterShader(actor0->IsTrigger(), actor0->GetFilterData(),
                                   actor1->IsTrigger(), actor1->GetFilterData(),
                                   pairFlags) == kFilterDefault;
}
