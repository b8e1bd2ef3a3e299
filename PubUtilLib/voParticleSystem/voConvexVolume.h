// voConvexVolume: a set of planes whose common inner side is the volume,
// kept in the owning object's local space as stored and in world space as
// recomputed on every Update. Points are inside when n . p + d < 0 for every
// world plane. Owned by its bound interface.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class voConvexVolume : public voCreatable {
    VO_CREATABLE(voConvexVolume, voCreatable)
public:
    // Most planes a record may hold; real volumes have a handful.
    static constexpr uint32_t kMaxPlanes = 4096;

    void SetLocalPlanes(const std::vector<crPlane3>& planes);
    void Update(const crMatrix44& l2w);

    uint32_t GetNumPlanes() const { return fNumPlanes; }
    const crPlane3& GetWorldPlane(uint32_t i) const { return fWorldPlanes[i]; }

    // Point queries, by the collision rules of the particle effects.
    bool IsInside(const crPoint3& p) const;
    // Moves an inner point onto its nearest face; false when outside.
    bool ResolvePoint(crPoint3& p) const;
    // As ResolvePoint, and reflects v: the normal part reversed and scaled by
    // bounce, the tangential part scaled by 1 - friction.
    bool BouncePoint(crPoint3& p, crVector3& v, float bounce, float friction) const;

    // Record: u32 count, then n.x, n.y, n.z, d of each local plane.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // The nearest face of an inner point (-1 when outside or without planes)
    // and its distance.
    int INearest(const crPoint3& p, float* dist) const;

    std::vector<crPlane3> fLocalPlanes;
    std::vector<crPlane3> fWorldPlanes;
    uint32_t fNumPlanes = 0;
};
