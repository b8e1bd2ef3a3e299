// The creators of the feature layer's message classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "vfMessage/vfBackdoorMsg.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfMessage/vfGameScoreMsg.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfMessage/vfMovieEventMsg.h"
#include "vfMessage/vfTakMsg.h"
#include "vfMessage/voArmatureEffectMsg.h"
#include "vfMessage/voClothingMsg.h"

VO_REGISTER_CREATABLE(vfTakMsg);
VO_REGISTER_CREATABLE(vfGameGUIMsg);
VO_REGISTER_CREATABLE(vfGUINotifyMsg);
VO_REGISTER_CREATABLE(vfBackdoorMsg);
VO_REGISTER_CREATABLE(vfMarkerMsg);
VO_REGISTER_CREATABLE(vfMovieEventMsg);
VO_REGISTER_CREATABLE(vfGameScoreMsg);
VO_REGISTER_CREATABLE(vfGameScoreListMsg);
VO_REGISTER_CREATABLE(vfGameScoreTransferMsg);
VO_REGISTER_CREATABLE(vfGameScoreUpdateMsg);
VO_REGISTER_CREATABLE(voArmatureEffectMsg);
VO_REGISTER_CREATABLE(voArmatureEffectStateMsg);
VO_REGISTER_CREATABLE(voClothingMsg);
VO_REGISTER_CREATABLE(voClothingUpdateBCMsg);
VO_REGISTER_CREATABLE(voElementRefMsg);
