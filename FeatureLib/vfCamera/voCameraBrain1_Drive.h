// voCameraBrain1_Drive: the brain of the free-flying drive camera.
//
// Only the virtual camera makes one, for the drive camera it owns. The stack
// treats a camera with this brain apart: it takes and gives control without
// any transition. Main thread only.
#pragma once

#include "vfCamera/voCameraBrain1.h"

class voCameraBrain1_Drive : public voCameraBrain1 {
    VO_CREATABLE(voCameraBrain1_Drive, voCameraBrain1)
public:
    voCameraBrain1_Drive() = default;
    explicit voCameraBrain1_Drive(voCameraModifier1* camera) : voCameraBrain1(camera) {}
};
