// The creators of the client, input-interface, camera and input-event
// message classes. Included through voMessageCreatable.h.
#pragma once

#include "voMessage/voCameraMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"

// Client and input-interface messages
VO_REGISTER_CREATABLE(voClientMsg);
VO_REGISTER_CREATABLE(voClientRefMsg);
VO_REGISTER_CREATABLE(voCursorChangeMsg);
VO_REGISTER_CREATABLE(voCmdIfaceModMsg);
VO_REGISTER_CREATABLE(voFakeOutMsg);

// Camera messages
VO_REGISTER_CREATABLE(voCameraMsg);
VO_REGISTER_CREATABLE(voCameraTargetFadeMsg);
VO_REGISTER_CREATABLE(voIfaceFadeAvatarMsg);

// Input events and the input-interface manager message
VO_REGISTER_CREATABLE(voInputEventMsg);
VO_REGISTER_CREATABLE(voControlEventMsg);
VO_REGISTER_CREATABLE(voKeyEventMsg);
VO_REGISTER_CREATABLE(voDebugKeyEventMsg);
VO_REGISTER_CREATABLE(voIMouseXEventMsg);
VO_REGISTER_CREATABLE(voIMouseYEventMsg);
VO_REGISTER_CREATABLE(voIMouseBEventMsg);
VO_REGISTER_CREATABLE(voMouseEventMsg);
VO_REGISTER_CREATABLE(voAvatarInputStateMsg);
VO_REGISTER_CREATABLE(voInputIfaceMgrMsg);
