// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voScene/voOccluder.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voRelevanceRegion.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"

VO_REGISTER_CREATABLE(voSceneNode);
VO_REGISTER_CREATABLE(voOccluder);
VO_REGISTER_CREATABLE(voMobileOccluder);
VO_REGISTER_CREATABLE(voVisMgr);
VO_REGISTER_CREATABLE(voVisRegion);
VO_REGISTER_CREATABLE(voRelevanceRegion);
VO_REGISTER_CREATABLE(voRelevanceMgr);
