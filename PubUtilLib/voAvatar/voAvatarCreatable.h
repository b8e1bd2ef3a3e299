// The creators of this directory's classes. The avatar manager is abstract
// here: the factory knows its name and bases but makes none. A program
// includes this list once.
#pragma once

#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"

VO_REGISTER_ABSTRACT(voAvatarMgr);
