// Shared pieces of the controller and line-of-sight tests: a fixture with
// scene objects placed in the world, the simulation manager running, bodies
// with actor data and physicals read from records, and a movement strategy
// that moves its capsule at a fixed velocity.
#pragma once

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "PhysXTestSupport.h"
#include "support/PhysicalRecord.h"

#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voMovementStrategy.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXSubWorld.h"
#include "voPhysX/voSimulationMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace ctrltest {

// Moves its capsule at a fixed velocity with a group mask, and counts.
class FixedStrategy : public voMovementStrategy {
public:
    using voMovementStrategy::voMovementStrategy;
    void Apply(float delSecs) override {
        ++fApplies;
        fLastCollisions = fController->Move(fVelocity, delSecs, fGroups);
    }
    void Update(float) override { ++fUpdates; }
    void AddContact(voPhysical* physical, const crPoint3&, const crVector3& normal) override {
        fContacts.push_back({physical, normal});
    }
    bool IsRiding() const override { return fRiding; }
    bool AllowSliding() const override { return fSliding; }

    struct Contact {
        voPhysical* fPhysical;
        crVector3 fNormal;
    };
    crVector3 fVelocity;
    uint32_t fGroups = 0x13;
    bool fRiding = false;
    bool fSliding = true;
    int fApplies = 0;
    int fUpdates = 0;
    uint32_t fLastCollisions = 0;
    std::vector<Contact> fContacts;
};

inline crMatrix44 Translation(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

inline crMatrix44 InverseOf(const crMatrix44& m) {
    crMatrix44 inv;
    m.GetInverse(&inv);
    return inv;
}

// A physical's record fields: a box.
struct PhysRec {
    float mass = 0;
    uint32_t group = voSimDefs::kGroupStatic;
    uint16_t los = 0;
    crPoint3 pos;
    crQuat rot{0, 0, 0, 1};
    crPoint3 half{1, 1, 1};
    voKey object;
    std::vector<uint32_t> props;
};

// A static box, in line-of-sight databases when given.
inline PhysRec StaticBox(const crPoint3& pos, const crPoint3& half = {1, 1, 1}, uint16_t los = 0) {
    PhysRec r;
    r.pos = pos;
    r.half = half;
    r.los = los;
    return r;
}
// A simulated box of mass 1.
inline PhysRec DynamicBox(const crPoint3& pos, const crPoint3& half) {
    PhysRec r = StaticBox(pos, half);
    r.mass = 1;
    r.group = voSimDefs::kGroupDynamic;
    return r;
}

// A physical read from its record, as a page gives it.
inline voPXPhysical* MakePhysical(test::TestResMgr* mgr, const std::string& name,
                                  const PhysRec& r) {
    // Read names its own key: the key takes the physical's reference.
    auto* p = new voPXPhysical;
    const voKey key = mgr->AddKey(ST::string(name), voPXPhysical::Index());
    const phystest::PhysicalRecord record{.mass = r.mass,
                                          .group = uint8_t(r.group),
                                          .los = r.los,
                                          .pos = r.pos,
                                          .rot = r.rot,
                                          .props = r.props,
                                          .shape = {},
                                          .dims = r.half,
                                          .offset = {},
                                          .object = r.object};
    crRAMStream s;
    mgr->WriteKey(&s, key);
    s.WriteLE32(0); // no synchronisation flags
    phystest::WritePhysicalFields(s, record, mgr);
    s.Rewind();
    p->Read(&s, mgr);
    EXPECT_NE(p->GetActor(), nullptr);
    return p;
}

class ControllerFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        scenetest::SceneFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }
    void TearDown() override {
        fStrategies.clear();
        fControllers.clear();
        fBodies.clear();
        fData.clear();
        voSimulationMgr::Shutdown();
        scenetest::SceneFixture::TearDown();
    }

    voPXSimulation& Sim() { return *voSimulationMgr::GetInstance()->GetPhysX(); }

    // A scene object with coordinates, placed.
    voSceneObject* Place(const std::string& name, const crMatrix44& l2w = crMatrix44()) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        LinkInterface(so, ci);
        Move(so, l2w);
        fPlaced.push_back(so);
        return so;
    }
    // One frame of the client: the physics, then the transforms of every
    // placed object brought up to date, as the frame's transform pass does.
    void Frame(float seconds) {
        voSimulationMgr::GetInstance()->Advance(seconds);
        for (voSceneObject* so : fPlaced)
            if (voCoordinateInterface* ci = so->GetVolatileCoordinateInterface())
                ci->FlushTransform();
    }
    void Move(voSceneObject* so, const crMatrix44& l2w) {
        voCoordinateInterface* ci = so->GetVolatileCoordinateInterface();
        ci->SetTransform(l2w, InverseOf(l2w));
        ci->FlushTransform();
    }
    // A scene object that is a physics subworld.
    voSceneObject* Subworld(const std::string& name, const crMatrix44& l2w) {
        voSceneObject* so = Place(name, l2w);
        LinkInterface(so, fMgr->AddLoaded<voPXSubWorld>(name + "Sub"));
        return so;
    }

    // A controller for a new avatar object at a foot position, made as the
    // avatar makes it (physical height 6, width 2).
    voPXPhysicalControllerCore* Controller(const std::string& name, const crPoint3& foot,
                                           voSceneObject** ownerOut = nullptr) {
        voSceneObject* owner = Place(name, Translation(foot.fX, foot.fY, foot.fZ));
        auto c = voPhysicalControllerCore::Create(owner->GetKey(), 6.f, 2.f);
        auto* px = static_cast<voPXPhysicalControllerCore*>(c.get());
        EXPECT_NE(px, nullptr);
        px->SetGlobalLoc(owner->GetLocalToWorld(), false);
        fControllers.push_back(std::move(c));
        if (ownerOut)
            *ownerOut = owner;
        return px;
    }
    FixedStrategy* Strategy(voPhysicalControllerCore* c, const crVector3& velocity) {
        fStrategies.push_back(std::make_unique<FixedStrategy>(c));
        fStrategies.back()->fVelocity = velocity;
        fStrategies.back()->Reset(false);
        return fStrategies.back().get();
    }

    // A body in the main world or a subworld, standing for the object of key.
    voPXRigidActor* Body(const voPXGeometry& geometry, const btTransform& pose, uint32_t group,
                         uint32_t los = 0, const voKey& key = voKey(),
                         const voKey& world = voKey()) {
        auto actor = phystest::MakeBody(Sim(), geometry, pose, kStaticActor, group);
        EXPECT_NE(actor, nullptr);
        voPXFilterData filter = actor->GetFilterData();
        filter.fWord2 = los;
        actor->SetFilterData(filter);
        fData.push_back(std::make_unique<voPXActorData>(key, static_cast<voPXPhysical*>(nullptr),
                                                        ST::string("body")));
        actor->SetUserData(fData.back().get());
        Sim().AddToWorld(actor.get(), world);
        fBodies.push_back(std::move(actor));
        return fBodies.back().get();
    }
    // The floor: a static box whose top is at z = 0.
    voPXRigidActor* Floor() {
        return Body(voPXGeometry::Box(btVector3(100, 100, 1)), phystest::At(0, 0, -1),
                    voSimDefs::kGroupStatic);
    }

    // A physical read from its record, as a page gives it.
    voPXPhysical* Physical(const std::string& name, const PhysRec& r) {
        return MakePhysical(fMgr, name, r);
    }

    std::vector<voSceneObject*> fPlaced; // loaded while the test runs
    std::vector<std::unique_ptr<FixedStrategy>> fStrategies;
    std::vector<std::unique_ptr<voPhysicalControllerCore>> fControllers;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies;
    std::vector<std::unique_ptr<voPXActorData>> fData;
};

} // namespace ctrltest
