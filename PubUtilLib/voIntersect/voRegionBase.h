// voRegionBase: what soft volumes and hard regions share. A region is an
// object interface of a scene object: it answers whether a world point lies
// inside it, is placed by its owner's transform (SetTransform), and can be
// switched off through its one property, kDisable (bit 0).
//
// It adds nothing to the object interface but the inside test, so its
// record is the object-interface record, and the kinds below it continue
// from there.
//
// Created by the resource manager and owned through its key, like every
// keyed object. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voObjInterface.h"

#include <unordered_set>
#include <vector>

class voRegionBase : public voObjInterface {
    VO_CREATABLE(voRegionBase, voObjInterface)

public:
    // Inside test of a world point.
    virtual bool IsInside(const crPoint3& pos) const = 0;
};

// True when target is start or lies among the members of start's members,
// at any depth. Complex soft volumes and hard regions take their members by
// reference, so a page can name a region among its own members (or close a
// longer loop); such a member is refused when it arrives, since every test
// recurses through the members. The walk keeps a set of what it visited, so
// it ends on any graph. subsOf gives a region's member list (empty for a
// region that is not complex).
template <class Region, class SubsOf>
bool voRegionReaches(const Region* start, const Region* target, SubsOf subsOf) {
    std::vector<const Region*> pending{start};
    std::unordered_set<const Region*> seen;
    while (!pending.empty()) {
        const Region* region = pending.back();
        pending.pop_back();
        if (region == target)
            return true;
        if (!region || !seen.insert(region).second)
            continue;
        for (const Region* sub : subsOf(region))
            pending.push_back(sub);
    }
    return false;
}
