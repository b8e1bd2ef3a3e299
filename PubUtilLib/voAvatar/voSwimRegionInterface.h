// voSwimRegionInterface: the generic interface that marks a body of water.
//
// The swim strategy asks the region it swims in for the current at the
// swimmer's place once a step, and never lets buoyancy and current together
// lift the swimmer faster than fMaxUpwardVel. The plain region has no
// current; regions with a current derive from it. Its record is the
// object-interface record.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voObjInterface.h"

class voPhysicalControllerCore;

class voSwimRegionInterface : public voObjInterface {
    VO_CREATABLE(voSwimRegionInterface, voObjInterface)
public:
    enum { kDisable = 0, kNumProps = 1 };

    voSwimRegionInterface() = default;

    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}

    // The current at the controller's place, in the frame of its world:
    // linear in feet per second, angular in radians per second (positive
    // turns left). The plain region has none.
    virtual void GetCurrent(voPhysicalControllerCore* controller, crVector3& linearResult,
                            float& angularResult, float elapsed);

    float fDownBuoyancy = 1.f;
    float fUpBuoyancy = 1.f;
    float fMaxUpwardVel = 1.f; // feet per second
};
