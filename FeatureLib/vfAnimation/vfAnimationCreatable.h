// The creators of this directory's classes. A program includes this list
// once, so the linker keeps the static creators.
#pragma once

#include "vfAnimation/vfObjectFlocker.h"
#include "vfAnimation/voFollowMod.h"
#include "vfAnimation/voLightModifier.h"
#include "vfAnimation/voRandomCommandMod.h"
#include "vfAnimation/voViewFaceModifier.h"

VO_REGISTER_CREATABLE(voLightModifier);
VO_REGISTER_CREATABLE(voOmniModifier);
VO_REGISTER_CREATABLE(voSpotModifier);
VO_REGISTER_CREATABLE(voLtdDirModifier);
VO_REGISTER_ABSTRACT(voRandomCommandMod);
VO_REGISTER_CREATABLE(voFollowMod);
VO_REGISTER_CREATABLE(voFilterCoordInterface);
VO_REGISTER_CREATABLE(vfObjectFlocker);
VO_REGISTER_CREATABLE(voViewFaceModifier);
