// voCameraBrain1_Avatar and voCameraBrain1_FirstPerson: brains of cameras
// that follow an avatar.
//
// The avatar brain keeps the camera at fOffset from its subject (x sideways,
// y forward along the subject's horizontal axes, z up); the first-person
// brain, a kind of avatar brain, puts the camera at the avatar's eyes. The
// virtual camera asks for these kinds when it chooses how a transition moves
// and when it leaves or enters first person, and makes both for its built-in
// cameras. Owned like any brain (see voCameraBrain1). Main thread only.
#pragma once

#include "vfCamera/voCameraBrain1.h"

class voCameraBrain1_Avatar : public voCameraBrain1 {
    VO_CREATABLE(voCameraBrain1_Avatar, voCameraBrain1)
public:
    voCameraBrain1_Avatar() = default;
    explicit voCameraBrain1_Avatar(voCameraModifier1* camera) : voCameraBrain1(camera) {}

    // ---- Placement ----
    const crVector3& GetOffset() const { return fOffset; }
    void SetOffset(const crVector3& offset) { fOffset = offset; }

protected:
    crVector3 fOffset; // from the subject, in the subject's horizontal frame
};

class voCameraBrain1_FirstPerson : public voCameraBrain1_Avatar {
    VO_CREATABLE(voCameraBrain1_FirstPerson, voCameraBrain1_Avatar)
public:
    voCameraBrain1_FirstPerson() = default;
    explicit voCameraBrain1_FirstPerson(voCameraModifier1* camera)
        : voCameraBrain1_Avatar(camera) {}
};
