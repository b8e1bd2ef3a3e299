// The creators of this directory's player, network and state messages. Kept
// apart from vnMessageCreatable.h because the shared-state and net-group
// messages need the vnNetCommon library: a program that includes this list
// links vnNetCommon. Include it once per program.
#pragma once

#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnMessage/voSatisfiedMsg.h"
#include "vnMessage/voServerReplyMsg.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnMessage/voSharedStateMsg.h"

VO_REGISTER_CREATABLE(voPlayerPageMsg);
VO_REGISTER_CREATABLE(voRemoteAvatarInfoMsg);
VO_REGISTER_CREATABLE(voServerReplyMsg);
VO_REGISTER_CREATABLE(voSharedStateMsg);
VO_REGISTER_CREATABLE(voSatisfiedMsg);
VO_REGISTER_CREATABLE(voSetNetGroupIDMsg);
VO_REGISTER_CREATABLE(voSDLModifierMsg);
VO_REGISTER_CREATABLE(voSDLNotificationMsg);
