// The creators of this directory's classes. The avatar manager is abstract
// here: the factory knows its name and bases but makes none. A program
// includes this list once.
#pragma once

#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voArmatureModBase.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voAvatar/voTevCoordinateInfo.h"

VO_REGISTER_CREATABLE(voArmatureMod);
VO_REGISTER_CREATABLE(voArmatureLODMod);
VO_REGISTER_CREATABLE(voArmatureModBase);
VO_REGISTER_ABSTRACT(voAvatarMgr);
VO_REGISTER_CREATABLE(voClothingItem);
VO_REGISTER_CREATABLE(voClothingBase);
VO_REGISTER_CREATABLE(voClothingMgr);
VO_REGISTER_CREATABLE(voClothingOutfit);
VO_REGISTER_CREATABLE(voClothingSDLModifier);
// Known by name and bases; its record comes with the current regions.
VO_REGISTER_ABSTRACT(voSwimRegionInterface);
// Bases of every brain and task: made only as their subclasses.
VO_REGISTER_ABSTRACT(voArmatureBrain);
VO_REGISTER_ABSTRACT(voAvTask);
VO_REGISTER_CREATABLE(voAvBrainHuman);
VO_REGISTER_CREATABLE(voAvAnimTask);
VO_REGISTER_CREATABLE(voAvTaskBrain);
VO_REGISTER_CREATABLE(voAvSeekTask);
VO_REGISTER_CREATABLE(voAvOneShotTask);
VO_REGISTER_CREATABLE(voTevCoordinateInfo);
