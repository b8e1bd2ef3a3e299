// The floor that the physics benchmarks stand their capsules on: a static
// actor in the static group, its actor data named "floor", in the world.
// It must go before the simulation shuts down.
#pragma once

#include "voPhysX/voPXActorData.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voSimDefs.h"

#include <memory>

class StaticFloor {
public:
    // The floor's geometry placed at pose.
    StaticFloor(voPXSimulation& sim, const voPXGeometry& geometry, const btTransform& pose) {
        fActor = sim.CreateRigidActor(geometry, pose, btTransform::getIdentity(), 0.5f, 0.5f, 0.f,
                                      kStaticActor);
        voPXFilterData filter;
        filter.fWord0 = voSimDefs::GroupBit(voSimDefs::kGroupStatic);
        fActor->SetFilterData(filter);
        fData = std::make_unique<voPXActorData>(voKey(), static_cast<voPXPhysical*>(nullptr),
                                                ST::string("floor"));
        fActor->SetUserData(fData.get());
        sim.AddToWorld(fActor.get(), voKey());
    }
    // The actor leaves the world before its data goes.
    ~StaticFloor() { fActor.reset(); }
    StaticFloor(const StaticFloor&) = delete;
    StaticFloor& operator=(const StaticFloor&) = delete;

private:
    std::unique_ptr<voPXRigidActor> fActor;
    std::unique_ptr<voPXActorData> fData;
};
