// The creators of the age-loading, account, vault-connection, QSA,
// room-load, updater-result, state and load (age, clone, avatar, clothing)
// message classes. Included through voMessageCreatable.h. The resource
// manager's helper message lives with the resource manager, which owns the
// key list it carries, and registers there.
#pragma once

#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voMessage/voSynchStateMsg.h"

// Age loading, account, vault connection and QSA
VO_REGISTER_CREATABLE(voAgeBeginLoadingMsg);
VO_REGISTER_CREATABLE(voAgeLoadedMsg);
VO_REGISTER_CREATABLE(voAgeLoaded2Msg);
VO_REGISTER_CREATABLE(voInitialAgeStateLoadedMsg);
VO_REGISTER_CREATABLE(voConnectedToVaultMsg);
VO_REGISTER_CREATABLE(voAccountUpdateMsg);
VO_REGISTER_ABSTRACT(voQSAMessage);
VO_REGISTER_CREATABLE(voQSAPetitionMsg);
VO_REGISTER_CREATABLE(voQSAInvisibleMsg);
VO_REGISTER_CREATABLE(voQSACommunicationMsg);
VO_REGISTER_CREATABLE(voQSABanLinkingMsg);
VO_REGISTER_CREATABLE(voQSASilencePlayerMsg);

// Room loads, updater result and state
VO_REGISTER_CREATABLE(voRoomLoadNotifyMsg);
VO_REGISTER_CREATABLE(voResPatcherMsg);
VO_REGISTER_CREATABLE(voSDLModifierStateMsg);
VO_REGISTER_CREATABLE(voSynchEnableMsg);

// Age, clone, avatar and clothing loads
VO_REGISTER_CREATABLE(voLoadCloneMsg);
VO_REGISTER_CREATABLE(voLoadAvatarMsg);
VO_REGISTER_CREATABLE(voLoadAgeMsg);
VO_REGISTER_CREATABLE(voLinkOutUnloadMsg);
VO_REGISTER_CREATABLE(voLinkInDoneMsg);
VO_REGISTER_CREATABLE(voLoadClothingMsg);
