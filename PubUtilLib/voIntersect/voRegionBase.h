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

class voRegionBase : public voObjInterface {
    VO_CREATABLE(voRegionBase, voObjInterface)

public:
    // Inside test of a world point.
    virtual bool IsInside(const crPoint3& pos) const = 0;
};
