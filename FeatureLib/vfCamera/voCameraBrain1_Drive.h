// voCameraBrain1_Drive: the brain of the free-flying drive camera.
//
// Only the virtual camera makes one, for the drive camera it owns. The stack
// treats a camera with this brain apart: it takes and gives control without
// any transition. The held movement controls fly the camera along its own
// axes; mouse movement turns it about the world's up axis and its own
// sideways axis. Main thread only.
#pragma once

#include "vfCamera/voCameraBrain1.h"

class voCameraBrain1_Drive : public voCameraBrain1 {
    VO_CREATABLE(voCameraBrain1_Drive, voCameraBrain1)
public:
    // Movement settings of every drive camera (process-wide); the speed
    // controls change them while held.
    inline static float fAcceleration = 200.f;
    inline static float fDeceleration = 200.f;
    inline static float fMaxVelocity = 100.f;
    inline static float fTurnRate = 100.f;

    voCameraBrain1_Drive() = default;
    explicit voCameraBrain1_Drive(voCameraModifier1* camera) : voCameraBrain1(camera) {}

    // One step of flight: at most 0.01 s of movement, whatever the frame.
    void Update(bool forced = false) override;
    bool MsgReceive(voMessage* msg) override;
    // Taking control asks for the mouse to be kept centred; giving it up
    // releases that request.
    void Push(bool recenter) override;
    void Pop() override;

    const crVector3& GetUp() const { return fUp; }

private:
    float deltaX = 0.f;
    float deltaY = 0.f;
    bool bDisregardY = false;
    bool bDisregardX = false;
    crVector3 fUp{0.f, 0.f, 1.f};
};
