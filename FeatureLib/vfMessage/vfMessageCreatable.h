// The creators of the feature layer's message classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
//
// The linking, armature-effect and clothing messages belong to the avatar
// below this layer and register with its list, which this one includes so
// that a program of the feature layer still knows them.
#pragma once

#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vfMessage/vfBackdoorMsg.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfMessage/vfMovieEventMsg.h"
#include "voMessage/voAvatarMsgCreatable.h"

VO_REGISTER_CREATABLE(vfGameGUIMsg);
VO_REGISTER_CREATABLE(vfGUINotifyMsg);
VO_REGISTER_CREATABLE(vfBackdoorMsg);
VO_REGISTER_CREATABLE(vfMarkerMsg);
VO_REGISTER_CREATABLE(vfMovieEventMsg);
VO_REGISTER_CREATABLE(vfGameScoreMsg);
VO_REGISTER_CREATABLE(vfGameScoreListMsg);
VO_REGISTER_CREATABLE(vfGameScoreTransferMsg);
VO_REGISTER_CREATABLE(vfGameScoreUpdateMsg);
