// The creators of the camera library's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Drive.h"
#include "vfCamera/voCameraBrain1_Fixed.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vfCamera/voInterestingModifier.h"
#include "vfCamera/voVirtualCam1.h"

VO_REGISTER_CREATABLE(voCameraBrain1);
VO_REGISTER_CREATABLE(voCameraBrain1_Fixed);
VO_REGISTER_CREATABLE(voCameraBrain1_Circle);
VO_REGISTER_CREATABLE(voCameraBrain1_Drive);
VO_REGISTER_CREATABLE(voCameraBrain1_Avatar);
VO_REGISTER_CREATABLE(voCameraBrain1_FirstPerson);
VO_REGISTER_CREATABLE(voVirtualCam1);
VO_REGISTER_CREATABLE(voCameraModifier1);
VO_REGISTER_CREATABLE(voDynamicCamMap);
VO_REGISTER_CREATABLE(voInterestingModifier);
