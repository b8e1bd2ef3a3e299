// The creators of this directory's message classes. A program includes this
// list once (any file will do) to make them known to the factory.
//
// Each group of message families keeps its own list header beside this one;
// a new group adds its list here.
#pragma once

#include "voMessage/voAgeMsgCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voMessage/voInputMsgCreatable.h"
#include "voMessage/voLinkNetMsgCreatable.h"
#include "voMessage/voLogicMsgCreatable.h"
#include "voMessage/voPhysicsMsgCreatable.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voMessage/voSceneMsgCreatable.h"
