// End to end in a real physics world: an avatar's capsule moves into a
// detector region, the simulation's collide message reaches the region's
// volume detector, its activator message a logic modifier's region sensor,
// and the logic modifier (with local triggers) notifies its receiver; the
// capsule moving out un-triggers it.

#include "PubUtilLib/voAvatar/SwimTestSupport.h"
#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "vfConditional/vfConditionalCreatable.h"
#include "voPhysical/voPhysicalCreatable.h"

#include <gtest/gtest.h>

namespace {

using Seen = std::vector<std::string>;

class RegionWorldTest : public swimtest::SwimFixture {
protected:
    void SetUp() override {
        SwimFixture::SetUp();
        voNetApp::SetInstance(fApp.Get());
        fApp->SetFlagsBit(voNetClientApp::kLocalTriggers, true);
        fRecorder = new logictest::LogicRecorder;
        fRecorder->SetKey(fMgr->AddKey("Responder", crKeyedObjectIDX));
        fLogic = fMgr->AddLoaded<logictest::TestLogicModifier>("Logic");
        fLogic->AddReceiver(fRecorder->GetKey());
    }
    void TearDown() override {
        voNetApp::SetInstance(nullptr);
        fApp = nullptr; // its keys go before the manager's records
        SwimFixture::TearDown();
    }

    // A trigger box that reports avatars, standing for the object so.
    void Trigger(voSceneObject* so, const crPoint3& center, const crPoint3& half) {
        voPXSimulation& sim = *voSimulationMgr::GetInstance()->GetPhysX();
        auto actor = phystest::MakeBody(
            sim, voPXGeometry::Box(btVector3(half.fX, half.fY, half.fZ)),
            phystest::At(center.fX, center.fY, center.fZ), kStaticActor, voSimDefs::kGroupDetector);
        ASSERT_NE(actor, nullptr);
        actor->SetFilterData(
            phystest::Filter(voSimDefs::kGroupDetector, 1u << voSimDefs::kGroupAvatar));
        actor->SetTrigger(true);
        fData.push_back(std::make_unique<voPXActorData>(
            so->GetKey(), static_cast<voPXPhysical*>(nullptr), ST::string("region")));
        actor->SetUserData(fData.back().get());
        sim.AddToWorld(actor.get(), voKey());
        fBodies.push_back(std::move(actor));
    }
    // One frame as the client runs it: the evaluation broadcast, then the
    // physics step, whose collide messages go out after it.
    void Frame() {
        auto* eval = new voEvalMsg(voKey(), voKey(), nullptr, nullptr);
        eval->SetBCastFlag(voMessage::kBCastByExactType);
        eval->Send();
        voSimulationMgr::GetInstance()->Advance(1.f / 60.f);
    }

    crRef<test::NetAppDouble> fApp{new test::NetAppDouble, crStealRef};
    logictest::LogicRecorder* fRecorder = nullptr;  // its key holds it
    logictest::TestLogicModifier* fLogic = nullptr; // its key holds it
};

TEST_F(RegionWorldTest, CapsuleEnteringARegionTriggersItsLogic) {
    voSceneObject* region = MakeObject("Region");
    Trigger(region, crPoint3(20, 0, 3), crPoint3(4, 4, 4));
    auto* det = fMgr->AddLoaded<voObjectInVolumeDetector>("Volume");
    det->AddLogicObj(fLogic->GetKey());
    LinkModifier(region, det);
    auto* sensor = fMgr->AddLoaded<voVolumeSensorConditionalObject>("Sensor");
    sensor->SetType(voVolumeSensorConditionalObject::kTypeEnter);
    fMgr->AddViaNotify(sensor->GetKey(), new voCondRefMsg(fLogic->GetKey(), 0),
                       voRefFlags::kActiveRef);

    voSceneObject* walker = MakeObject("Walker");
    fApp->fLocalPlayer = walker->GetKey();
    // Carried by its object, as a capsule is while physics is off for it.
    Capsule(walker)->Enable(false);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(fRecorder->Take().empty()) << "outside the region";

    Place(walker, 20, 0, 0);
    Seen seen;
    for (int i = 0; i < 5 && seen.empty(); ++i) {
        Frame();
        seen = fRecorder->Take();
    }
    EXPECT_EQ(seen, Seen{"on[enter]"});
    EXPECT_TRUE(det->IsResident(walker->GetKey()));
    EXPECT_TRUE(sensor->IsInside(walker->GetKey()));

    Place(walker, -20, 0, 0);
    seen.clear();
    for (int i = 0; i < 5 && seen.empty(); ++i) {
        Frame();
        seen = fRecorder->Take();
    }
    EXPECT_EQ(seen, Seen{"off[enter]"});
    EXPECT_EQ(det->GetNumResidents(), 0u);
}

} // namespace
