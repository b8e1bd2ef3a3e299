// The whole local chain: a collide message reaches the region's detector,
// its activator message a real logic modifier's activator condition, and
// the logic modifier (with local triggers) notifies its receiver.

#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "vfConditional/vfConditionalCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voPhysical/voPhysicalCreatable.h"

#include <gtest/gtest.h>

namespace {

using namespace logictest;
using Seen = std::vector<std::string>;

class DetectorChainTest : public LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        LocalTriggers(true);
        fRegion = fMgr->AddLoaded<voSceneObject>("Region");
        fWalker = fMgr->AddLoaded<voSceneObject>("Walker");
    }

    template <class T>
    T* AddDetector(const char* name) {
        auto* det = fMgr->AddLoaded<T>(name);
        det->AddLogicObj(fMod->GetKey());
        LinkModifier(fRegion, det);
        auto* cond = fMgr->AddLoaded<voActivatorConditionalObject>(
            (std::string(name) + "Activator").c_str());
        cond->AddActivator(det->GetKey());
        Attach(fMod, cond, 0);
        return det;
    }
    void Collide(bool entering) {
        auto* msg = new voCollideMsg;
        msg->fOtherKey = fWalker->GetKey();
        msg->fEntering = entering;
        msg->Send(fRegion->GetKey());
    }

    // The frame loop's evaluation broadcast.
    void Eval() {
        auto* msg = new voEvalMsg(voKey(), voKey(), nullptr, nullptr);
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->Send();
    }

    voSceneObject* fRegion = nullptr;
    voSceneObject* fWalker = nullptr;
};

TEST_F(DetectorChainTest, RegionEntryTriggersTheLogicModifier) {
    auto* det = AddDetector<voCollisionDetector>("Door");
    det->SetType(voCollisionDetector::kTypeEnter);
    Collide(false);
    EXPECT_TRUE(fRecorder->Take().empty()) << "exits are not reported";
    Collide(true);
    EXPECT_EQ(fRecorder->Take(), (Seen{"on[enter]"}));
    EXPECT_EQ(fRecorder->fSenders.back(), fMod->GetKey());
}

TEST_F(DetectorChainTest, ClickTriggersTheLogicModifier) {
    AddDetector<voPickingDetector>("Button");
    auto* pick = new voPickedMsg;
    pick->fHitPoint = crPoint3(1.f, 0.f, 0.f);
    pick->Send(fRegion->GetKey());
    EXPECT_EQ(fRecorder->Take(), (Seen{"on[pick]"}));
}

// A region sensor behind a volume detector: the entry reaches the logic
// modifier at the next evaluation, the server's lock decides, and the exit
// un-triggers.
TEST_F(DetectorChainTest, VolumeEntryTriggersARegionSensorThroughTheServer) {
    LocalTriggers(false);
    fApp->fOwned = voSynchedObject::kYes; // the walker is ours
    auto* det = fMgr->AddLoaded<voObjectInVolumeDetector>("Volume");
    det->AddLogicObj(fMod->GetKey());
    LinkModifier(fRegion, det);
    auto* sensor = fMgr->AddLoaded<voVolumeSensorConditionalObject>("Sensor");
    sensor->SetType(voVolumeSensorConditionalObject::kTypeEnter);
    Attach(fMod, sensor, 0);

    Collide(true);
    EXPECT_TRUE(fApp->fNetSent.empty());
    Eval();
    EXPECT_EQ(fApp->fNetSent.size(), 1u) << "the lock request";
    EXPECT_TRUE(fRecorder->Take().empty());
    Reply(voServerReplyMsg::kAffirm);
    EXPECT_EQ(fRecorder->Take(), (Seen{"on[enter]"}));
    EXPECT_TRUE(sensor->IsInside(fWalker->GetKey()));

    Collide(false);
    Eval();
    EXPECT_EQ(fRecorder->Take(), (Seen{"off[enter]"}));
    EXPECT_EQ(sensor->GetNumInside(), 0u);
}

} // namespace
