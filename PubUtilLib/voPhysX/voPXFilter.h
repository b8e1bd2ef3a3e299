// The pair filter of every physics world: which pairs of shapes collide,
// which report as a trigger (a detector region and what enters it), and which
// never meet.
//
// ISimulationFilterShader is the table itself, a plain function of the two
// shapes' filter words and trigger attributes; voPXOverlapFilter installs it
// in a world's broadphase, so that a suppressed pair never reaches the
// narrow phase. Bullet's own default filter keeps static and kinematic bodies
// apart, which would hide avatars (kinematic capsules) from detector regions
// (static bodies); this filter decides by group alone.
//
// The pair flags name what the world does with a pair that passes: the
// colliding set solves and reports contacts, the trigger set reports touch
// found and touch lost only. Detector shapes carry no contact response, so
// the trigger set never pushes anything.
#pragma once

#include "voPhysX/voPXActorData.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstdint>

namespace voPXFilter {

// What the filter answers.
enum FilterFlags : uint32_t {
    kFilterDefault = 0,     // the pair goes on, with the pair flags set
    kFilterSuppress = 0x08, // the pair is ignored while it overlaps
};

// What happens to a pair that goes on (bits).
enum PairFlags : uint32_t {
    kSolveContact = 0x0001,
    kModifyContacts = 0x0002,
    kNotifyTouchFound = 0x0004,
    kNotifyTouchPersists = 0x0008,
    kNotifyTouchLost = 0x0010,
    kNotifyContactPoints = 0x0200,
    kDetectDiscreteContact = 0x0400,

    // A colliding pair: solved, its contacts reported on every step.
    kContactDefault = kSolveContact | kNotifyTouchFound | kNotifyTouchPersists |
                      kNotifyContactPoints | kDetectDiscreteContact,
    // A reported trigger pair: entering and leaving only.
    kTriggerDefault = kNotifyTouchFound | kNotifyTouchLost | kDetectDiscreteContact,
};

} // namespace voPXFilter

// The table. trigger0/1 are the shapes' trigger attributes; pairFlags is set
// for a pair that goes on and left alone otherwise.
uint32_t ISimulationFilterShader(bool trigger0, const voPXFilterData& filterData0, bool trigger1,
                                 const voPXFilterData& filterData1, uint32_t& pairFlags);

// The broadphase side: asks the table for every new overlapping pair of two
// bodies of this layer. A body that is not the layer's (no actor record)
// falls back to Bullet's group and mask test. Bullet asks only when a pair
// starts to overlap, so a body whose filter words change is taken out of its
// world and put back (voPXRigidActor::SetFilterData does it).
class voPXOverlapFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override;
};
