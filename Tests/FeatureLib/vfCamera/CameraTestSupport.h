// Test support for the cameras: a scene of loaded objects on the test
// resource manager (SceneTestSupport.h), one virtual camera held by its key,
// the game clock, a network application double that names the local player,
// and small builders for cameras, brains and placed scene objects.
#pragma once

#include "../../NucleusLib/vnSceneObject/SceneTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "vfCamera/vfCameraCreatable.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputMsgCreatable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace camtest {

using namespace scenetest;

// A camera that counts its updates.
class CountingCamera : public voCameraModifier1 {
public:
    void Update() override {
        ++fUpdates;
        voCameraModifier1::Update();
    }
    int fUpdates = 0;
};

using test::TestAvatar;
using test::TestAvatarMgr;

inline crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

inline float Dist(const crPoint3& a, const crPoint3& b) {
    return (a - b).Magnitude();
}

class CameraFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        fVCam = fMgr->AddLoaded<voVirtualCam1>("VirtualCam");
        fVCam->SetFlag(voVirtualCam1::kRender);
        fSavedOverride = voVirtualCam1::fUseAccelOverride;
        voVirtualCam1::fAspectRatio = 4.f / 3.f;
        voVirtualCam1::fFOVw = 45.f;
        voVirtualCam1::fFOVh = 33.75f;
    }
    void TearDown() override {
        fNet->fLocalPlayer = voKey(); // its records go with the manager
        voVirtualCam1::fUseAccelOverride = fSavedOverride;
        voVirtualCam1::fAspectRatio = 4.f / 3.f;
        // The mouse-recentre requests are one count for the process, paired
        // by the cameras that push and pop; a camera a test leaves pushed
        // would carry its request into the next test.
        while (voInputManager::RecenterMouse())
            voInputManager::SetRecenterMouse(false);
        SceneFixture::TearDown();
    }

    // A loaded scene object with a coordinate interface, at a world point.
    voSceneObject* Place(const std::string& name, float x, float y, float z) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        LinkInterface(so, ci);
        MoveTo(so, x, y, z);
        return so;
    }
    static void MoveTo(voSceneObject* so, float x, float y, float z) {
        crMatrix44 m = Translate(x, y, z), inv;
        m.GetInverse(&inv);
        voCoordinateInterface* ci = so->GetVolatileCoordinateInterface();
        ci->SetTransform(m, inv);
        ci->FlushTransform(); // as the frame's transform pass would
    }

    // A keyed camera with a keyed brain linked to it.
    template <class Cam = CountingCamera>
    Cam* MakeCamera(const std::string& name, voCameraBrain1** brainOut = nullptr) {
        auto* cam = fMgr->AddLoaded<Cam>(name);
        auto* brain = fMgr->AddLoaded<voCameraBrain1>(name + "Brain");
        cam->SetBrain(brain);
        if (brainOut)
            *brainOut = brain;
        return cam;
    }

    // One frame: the clock moves by dt, then the client's camera message.
    void Frame(double dt = 0.16) {
        fClock.Advance(dt);
        auto* msg = new voCameraMsg;
        msg->SetCmd(voCameraMsg::kUpdateCameras);
        msg->Send(fVCam->GetKey());
    }

    voVirtualCam1* fVCam = nullptr; // held by its key
    test::GameClock fClock;
    test::NetAppScope fNet;
    bool fSavedOverride = true;
};

} // namespace camtest
