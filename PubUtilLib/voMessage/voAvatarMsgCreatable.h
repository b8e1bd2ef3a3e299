// The creators of the animation-command, avatar, co-operation, creature-AI,
// climbing, linking, armature-effect and clothing message classes. Included
// through voMessageCreatable.h.
#pragma once

#include "voMessage/vfTakMsg.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"

// Animation commands and callbacks
VO_REGISTER_CREATABLE(voAnimCmdMsg);
VO_REGISTER_CREATABLE(voAGCmdMsg);
VO_REGISTER_CREATABLE(voAGDetachCallbackMsg);
VO_REGISTER_CREATABLE(voAGInstanceCallbackMsg);

// Avatar messages
VO_REGISTER_CREATABLE(voAvatarMsg);
// Its Read takes no bytes, so one read back has a null armature and false flags, and only the
// broadcast flag set in its constructor is in place.
VO_REGISTER_CREATABLE(voArmatureUpdateMsg);
VO_REGISTER_CREATABLE(voAvatarSetTypeMsg);
VO_REGISTER_CREATABLE(voAvTaskMsg);
VO_REGISTER_CREATABLE(voAvSeekMsg);
VO_REGISTER_CREATABLE(voAvOneShotMsg);
VO_REGISTER_CREATABLE(voAvPushBrainMsg);
// Declares no Read or Write of its own, so a pop streams as a task message, including the byte
// that tells whether a task follows.
VO_REGISTER_CREATABLE(voAvPopBrainMsg);
VO_REGISTER_CREATABLE(voAvTaskSeekDoneMsg);
VO_REGISTER_CREATABLE(voAvBrainGenericMsg);
VO_REGISTER_CREATABLE(voAvatarStealthModeMsg);
VO_REGISTER_CREATABLE(voAvatarBehaviorNotifyMsg);
VO_REGISTER_CREATABLE(voAvatarSpawnNotifyMsg);
// Both declared constructors run IInit, since Read restores neither the time event nor the
// exact-type broadcast flag.
VO_REGISTER_CREATABLE(voAvatarFootMsg);
// This class and the next inherit their base constructors through a using declaration, which does
// not bring in a default constructor, so each declares one.
VO_REGISTER_CREATABLE(voAvatarOpacityCallbackMsg);
VO_REGISTER_CREATABLE(voAvatarPhysicsEnableCallbackMsg);

// Co-operation, creature-AI and climbing messages
VO_REGISTER_CREATABLE(voAvCoopMsg);
VO_REGISTER_CREATABLE(voAIMsg);
VO_REGISTER_CREATABLE(voAIBrainCreatedMsg);
VO_REGISTER_CREATABLE(voAIBrainDestroyedMsg);
VO_REGISTER_CREATABLE(voAIArrivedAtGoalMsg);
VO_REGISTER_CREATABLE(voAIGoToGoalMsg);
VO_REGISTER_CREATABLE(voClimbMsg);
VO_REGISTER_CREATABLE(voClimbEventMsg);

// Linking, armature-effect and clothing messages
VO_REGISTER_CREATABLE(vfTakMsg);
VO_REGISTER_CREATABLE(voArmatureEffectMsg);
VO_REGISTER_CREATABLE(voArmatureEffectStateMsg);
VO_REGISTER_CREATABLE(voClothingMsg);
VO_REGISTER_CREATABLE(voClothingUpdateBCMsg);
VO_REGISTER_CREATABLE(voElementRefMsg);
