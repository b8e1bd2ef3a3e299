// The game clients' classes, known to the factory by name and index only:
// the factory never makes them. A program includes this list once.
#pragma once

#include "vfGameMgr/vfGmBlueSpiral.h"
#include "vfGameMgr/vfGmMarker.h"
#include "vfGameMgr/vfGmVarSync.h"
#include "vnFactory/voCreator.h"

VO_REGISTER_ABSTRACT(vfGameCli);
VO_REGISTER_ABSTRACT(vfGmBlueSpiral);
VO_REGISTER_ABSTRACT(vfGmMarker);
VO_REGISTER_ABSTRACT(vfGmVarSync);
