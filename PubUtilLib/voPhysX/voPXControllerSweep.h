// What the avatar controller's moves, sweeps and push tests share: the
// query filter that decides which bodies a sweep tests, the collector of one
// convex sweep, the skin kept between the capsule and what it stops at, and
// the physical behind a body. Internal to the simulation's sources.
#pragma once

#include "vnSceneObject/voSimulationInterface.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXRigidActor.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Space kept between the grown capsule and what it stops at, so that the
// next sweep does not start touching.
inline constexpr float kControllerSkin = 0.01f;

// The physical behind a body, or null.
inline voPXPhysical* PhysicalOf(const voPXRigidActor* actor) {
    const voPXActorData* data = actor ? actor->GetUserData() : nullptr;
    return data ? data->fPhysical : nullptr;
}

// The query filter of the controller's sweeps and of the push test: which
// bodies Bullet tests at all. The group mask comes first (word 0), then the
// pre-filter of the query kind; every hit that passes blocks, and the
// post-filter ignores nothing more.
class voPXControllerFilterCallback {
public:
    enum Kind {
        kMove,  // a move: everything with actor data but other controllers and disabled physicals
        kQuery, // a probe or a push test: physicals only, not disabled ones
    };

    voPXControllerFilterCallback(uint32_t groups, Kind kind) : fGroups(groups), fKind(kind) {}

    // True to test the body (blocking), false to ignore it.
    bool preFilter(const voPXRigidActor* actor) const {
        if (!actor || !(actor->GetFilterData().fWord0 & fGroups))
            return false;
        const voPXActorData* data = actor->GetUserData();
        if (!data)
            return false;
        if (data->fPhysical && data->fPhysical->GetProperty(voSimulationInterface::kDisable))
            return false;
        if (fKind == kQuery)
            return data->fPhysical != nullptr;
        return data->fController == nullptr;
    }
    bool postFilter() const { return true; }

private:
    uint32_t fGroups;
    Kind fKind;
};

// Collects the hits of one convex sweep. Bullet reports them unordered
// (and a mesh once per triangle), so they are sorted by the caller. A shape
// the sweep moves away from is not a hit: the sweep assumes it starts clear
// of everything, as the controller keeps it.
struct voPXSweepCollector : public btCollisionWorld::ConvexResultCallback {
    struct Entry {
        const btCollisionObject* fObject;
        btScalar fFraction;
        btVector3 fPoint;
        btVector3 fNormal;
    };

    voPXSweepCollector(const btCollisionObject* self, const voPXControllerFilterCallback& filter,
                       const btVector3& dir, bool closestOnly)
        : fSelf(self), fFilter(filter), fDir(dir), fClosestOnly(closestOnly) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == fSelf)
            return false;
        return fFilter.preFilter(voPXRigidActor::FromCollisionObject(object));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        btVector3 normal = result.m_hitNormalLocal;
        if (!normalInWorldSpace)
            normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
        if (normal.dot(fDir) >= 0.f)
            return m_closestHitFraction;
        fHits.push_back(
            {result.m_hitCollisionObject, result.m_hitFraction, result.m_hitPointLocal, normal});
        if (fClosestOnly && result.m_hitFraction < m_closestHitFraction)
            m_closestHitFraction = result.m_hitFraction;
        return fClosestOnly ? m_closestHitFraction : btScalar(1);
    }

    void Sort() {
        std::stable_sort(fHits.begin(), fHits.end(),
                         [](const Entry& a, const Entry& b) { return a.fFraction < b.fFraction; });
    }

    const btCollisionObject* fSelf;
    voPXControllerFilterCallback fFilter;
    btVector3 fDir;
    bool fClosestOnly;
    std::vector<Entry> fHits;
};
