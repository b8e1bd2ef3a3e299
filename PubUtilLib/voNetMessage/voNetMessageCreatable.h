// The creators of the net message classes and their records. A program
// includes this list once (any file will do) to make these classes known to
// the factory.
#pragma once

#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgHelpers.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"

// Enters the net message classes and the records they carry into the class factory, with abstract
// entries for bases such as voNetMsgStream and creatable entries for the concrete types. With its
// class registered, a message can be looked up by its class index, as
// voNetMsgGameMessage::AsString does to name what it carries. The list holds no logic of its own.
VO_REGISTER_ABSTRACT(voNetMessage);
VO_REGISTER_CREATABLE(voNetMsgServerToClient);
VO_REGISTER_CREATABLE(voNetMsgGroupOwner);
VO_REGISTER_CREATABLE(voNetMsgInitialAgeStateSent);
VO_REGISTER_CREATABLE(voNetMsgMembersList);
VO_REGISTER_CREATABLE(voNetMsgMemberUpdate);
VO_REGISTER_ABSTRACT(voNetMsgRoomsList);
VO_REGISTER_CREATABLE(voNetMsgPagingRoom);
VO_REGISTER_CREATABLE(voNetMsgGameStateRequest);
VO_REGISTER_ABSTRACT(voNetMsgObject);
VO_REGISTER_ABSTRACT(voNetMsgStreamedObject);
VO_REGISTER_ABSTRACT(voNetMsgSharedState);
VO_REGISTER_CREATABLE(voNetMsgTestAndSet);
VO_REGISTER_CREATABLE(voNetMsgSDLState);
VO_REGISTER_CREATABLE(voNetMsgSDLStateBCast);
VO_REGISTER_CREATABLE(voNetMsgGetSharedState);
VO_REGISTER_CREATABLE(voNetMsgObjStateRequest);
VO_REGISTER_ABSTRACT(voNetMsgStream);
VO_REGISTER_CREATABLE(voNetMsgGameMessage);
VO_REGISTER_CREATABLE(voNetMsgGameMessageDirected);
VO_REGISTER_CREATABLE(voNetMsgLoadClone);
VO_REGISTER_CREATABLE(voNetMsgVoice);
VO_REGISTER_CREATABLE(voNetMsgRelevanceRegions);
VO_REGISTER_CREATABLE(voNetMsgPlayerPage);
VO_REGISTER_CREATABLE(voNetMsgListenListUpdate);
VO_REGISTER_CREATABLE(voNetMsgObjectUpdateFilter);
VO_REGISTER_CREATABLE(voNetMsgMembersListReq);

// These records are parts of messages, not messages themselves: a voNetMsgStream embeds a stream
// record, voNetMsgLoadClone adds an object record and voNetMsgGameMessageDirected a receivers
// list. They are creatables in their own right, so each has a class index, which IEmbeddedRecord
// compares to find the part asked for.
VO_REGISTER_CREATABLE(voNetMsgStreamHelper);
VO_REGISTER_CREATABLE(voNetMsgObjectHelper);
VO_REGISTER_CREATABLE(voNetMsgObjectListHelper);
VO_REGISTER_CREATABLE(voNetMsgMemberInfoHelper);
VO_REGISTER_CREATABLE(voNetMsgMemberListHelper);
VO_REGISTER_CREATABLE(voNetMsgReceiversListHelper);
VO_REGISTER_CREATABLE(voNetMsgCreatableHelper);
