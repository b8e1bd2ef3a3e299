// The creators of this directory's classes. The avatar manager is abstract
// here: the factory knows its name and bases but makes none. A program
// includes this list once.
#pragma once

#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voSwimRegionInterface.h"

VO_REGISTER_ABSTRACT(voAvatarMgr);
// Known by name and bases; its record comes with the current regions.
VO_REGISTER_ABSTRACT(voSwimRegionInterface);
