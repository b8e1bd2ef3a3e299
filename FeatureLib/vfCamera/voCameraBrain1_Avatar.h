// voCameraBrain1_Avatar and voCameraBrain1_FirstPerson: brains of cameras
// that follow an avatar.
//
// The avatar brain keeps the camera at fOffset from its subject (x sideways,
// y forward along the subject's horizontal axes, z up), aims near the
// subject, asks the physics for a line of sight from there to the camera and
// pulls the camera in front of whatever blocks it, fading the avatar out when
// the camera comes too close. It rises above a falling avatar. The
// first-person brain, a kind of avatar brain, puts the camera at the avatar's
// eyes and hides the avatar while in control. The virtual camera asks for
// these kinds when it chooses how a transition moves and when it leaves or
// enters first person, and makes both for its built-in cameras. Owned like
// any brain (see voCameraBrain1). Main thread only.
#pragma once

#include "vfCamera/voCameraBrain1.h"

class voCameraBrain1_Avatar : public voCameraBrain1 {
    VO_CREATABLE(voCameraBrain1_Avatar, voCameraBrain1)
public:
    voCameraBrain1_Avatar() = default;
    explicit voCameraBrain1_Avatar(voCameraModifier1* camera) : voCameraBrain1(camera) {}
    ~voCameraBrain1_Avatar() override;

    // ---- Placement ----
    const crVector3& GetOffset() const { return fOffset; }
    void SetOffset(const crVector3& offset) { fOffset = offset; }
    // The goals from the subject's frame; called by Update.
    virtual void CalculatePosition();

    void Update(bool forced = false) override;
    void Push(bool recenter) override;
    void Pop() override;
    bool GetFaded() override { return fFaded; }
    bool SetFaded(bool faded) override {
        fFaded = faded;
        return true;
    }

    bool MsgReceive(voMessage* msg) override;
    // The camera brain's record, then fOffset as three f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Fades the subject out (true) or in, only while the viewer sees this
    // brain's camera.
    void ISendFadeMsg(bool fade);
    // The steps after the position goal: point of attention, panic speed,
    // line of sight and the obstruction.
    void IFinishGoals(const crPoint3& p, const crVector3& x, const crVector3& y);
    // Adds this brain to the local avatar's notify keys when the subject is
    // the local player.
    void IWatchLocalAvatar();

    crPoint3 fHitPoint;
    crVector3 fOffset; // from the subject, in the subject's horizontal frame
    crVector3 fHitNormal;
    bool bObscured = false;
    bool fFaded = false;
};

class voCameraBrain1_FirstPerson : public voCameraBrain1_Avatar {
    VO_CREATABLE(voCameraBrain1_FirstPerson, voCameraBrain1_Avatar)
public:
    voCameraBrain1_FirstPerson() = default;
    explicit voCameraBrain1_FirstPerson(voCameraModifier1* camera)
        : voCameraBrain1_Avatar(camera) {}

    void CalculatePosition() override;
    void Push(bool recenter) override;
    void Pop() override;
    bool MsgReceive(voMessage* msg) override;

    voSceneObject* GetPosNode() const;

private:
    voKey fPosNode; // the avatar's eyes ("FPCameraOrigin"), or none
};
