// Shared pieces of the swim tests: the simulation manager running under the
// armature fixture, bodies of water that only rays see (each standing for a
// scene object with a swim region), and capsules of avatar size.
#pragma once

#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "voAvatar/voPhysicalControllerCore.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace swimtest {

class SwimFixture : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }
    void TearDown() override {
        fControllers.clear();
        fMgr->UnloadAll(); // avatars and their capsules before the simulation
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }

    // A region of class T on a new scene object at the origin.
    template <class T = voSwimRegionInterface>
    T* Region(const std::string& name, voSceneObject** objOut = nullptr) {
        voSceneObject* so = MakeObject(name);
        auto* region = fMgr->AddLoaded<T>(name + "Region");
        LinkInterface(so, region);
        if (objOut)
            *objOut = so;
        return region;
    }

    // A body of water whose surface is at z = top, 20 feet deep and 200
    // wide, seen by swim-region rays only; it stands for the object so.
    void Water(voSceneObject* so, float top) {
        Body(crPoint3(0, 0, top - 10.f), crPoint3(100, 100, 10), voSimDefs::kGroupLOSOnly,
             voSimDefs::kLOSDBSwimRegion, so->GetKey());
    }
    // The floor: a static box whose top is at z = top.
    void Floor(float top) {
        Body(crPoint3(0, 0, top - 1.f), crPoint3(100, 100, 1), voSimDefs::kGroupStatic, 0, voKey());
    }
    void Body(const crPoint3& center, const crPoint3& half, uint32_t group, uint32_t los,
              const voKey& key) {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor =
            phystest::MakeBody(sim, voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
                               phystest::At(center.fX, center.fY, center.fZ), kStaticActor, group);
        ASSERT_NE(actor, nullptr);
        voPXFilterData filter = actor->GetFilterData();
        filter.fWord2 = los;
        actor->SetFilterData(filter);
        fData.push_back(std::make_unique<voPXActorData>(key, static_cast<voPXPhysical*>(nullptr),
                                                        ST::string("body")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
    }

    // A capsule of avatar size for the object so, at its place.
    voPhysicalControllerCore* Capsule(voSceneObject* so) {
        auto c = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        EXPECT_NE(c, nullptr);
        c->SetGlobalLoc(so->GetLocalToWorld(), false);
        fControllers.push_back(std::move(c));
        return fControllers.back().get();
    }

    std::vector<std::unique_ptr<voPhysicalControllerCore>> fControllers;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
};

} // namespace swimtest
