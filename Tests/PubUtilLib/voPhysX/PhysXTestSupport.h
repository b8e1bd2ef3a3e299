// Shared pieces of the physics tests: poses, bodies with filter words of
// their own, and a fixture with a test resource manager, a temporary user
// data folder for "Simulation.log" and the physics creators.
#pragma once

#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimDefs.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <memory>
#include <string>

namespace phystest {

inline btTransform At(float x, float y, float z) {
    return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
}

inline voPXFilterData Filter(uint32_t group, uint32_t reportsOn = 0) {
    voPXFilterData d;
    d.fWord0 = voSimDefs::GroupBit(group);
    d.fWord1 = reportsOn;
    return d;
}

// A body of one group, with no friction or bounce to speak of unless asked.
inline std::unique_ptr<voPXRigidActor> MakeBody(voPXSimulation& sim, const voPXGeometry& geometry,
                                                const btTransform& pose, voPXActorType type,
                                                uint32_t group, uint32_t reportsOn = 0) {
    auto actor =
        sim.CreateRigidActor(geometry, pose, btTransform::getIdentity(), 0.5f, 0.5f, 0.f, type);
    if (actor)
        actor->SetFilterData(Filter(group, reportsOn));
    return actor;
}

// Frames of a given length until the total time has passed.
inline void RunFor(voPXSimulation& sim, float seconds, float frame = 0.05f) {
    for (float t = 0; t < seconds; t += frame)
        sim.Advance(frame);
}

class PhysXFixture : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        ASSERT_TRUE(fSim.Init());
    }
    void TearDown() override {
        fSim.Shutdown();
        test::TestResMgrFixture::TearDown();
    }

    voPXSimulation fSim;
};

} // namespace phystest
