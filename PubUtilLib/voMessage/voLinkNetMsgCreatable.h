// The creators of the linking and link-effect messages, the net-comm result
// messages and the network-client, ownership, voice-list, member-update and
// vault-notify messages. Included through voMessageCreatable.h.
#pragma once

#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voVaultNotifyMsg.h"

// Linking and link effects
VO_REGISTER_CREATABLE(voLinkToAgeMsg);
VO_REGISTER_CREATABLE(voLinkingMgrMsg);
VO_REGISTER_CREATABLE(voLinkEffectsTriggerMsg);
VO_REGISTER_CREATABLE(voLinkEffectsTriggerPrepMsg);
VO_REGISTER_CREATABLE(voLinkEffectBCMsg);
VO_REGISTER_CREATABLE(voLinkEffectPrepBCMsg);
VO_REGISTER_CREATABLE(voLinkCallbackMsg);
VO_REGISTER_CREATABLE(voPseudoLinkEffectMsg);
VO_REGISTER_CREATABLE(voPseudoLinkAnimTriggerMsg);
VO_REGISTER_CREATABLE(voPseudoLinkAnimCallbackMsg);

// Net-comm results
VO_REGISTER_CREATABLE(voNetCommAuthMsg);
VO_REGISTER_CREATABLE(voNetCommFileListMsg);
VO_REGISTER_CREATABLE(voNetCommLinkToAgeMsg);
VO_REGISTER_CREATABLE(voNetCommPlayerListMsg);
VO_REGISTER_CREATABLE(voNetCommActivePlayerMsg);
VO_REGISTER_CREATABLE(voNetCommCreatePlayerMsg);
VO_REGISTER_CREATABLE(voNetCommDeletePlayerMsg);
VO_REGISTER_CREATABLE(voNetCommPublicAgeListMsg);
VO_REGISTER_CREATABLE(voNetCommPublicAgeMsg);
VO_REGISTER_CREATABLE(voNetCommRegisterAgeMsg);
VO_REGISTER_CREATABLE(voNetCommAuthConnectedMsg);

// Network client, ownership, voice list, members and vault notifications
VO_REGISTER_CREATABLE(voNetClientMgrMsg);
VO_REGISTER_CREATABLE(voNetOwnershipMsg);
VO_REGISTER_CREATABLE(voNetVoiceListMsg);
VO_REGISTER_CREATABLE(voMemberUpdateMsg);
VO_REGISTER_CREATABLE(voVaultNotifyMsg);
