// The creators of this directory's message classes. A program includes this
// list once (any file will do) to make these classes known to the factory.
#pragma once

#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voMessageWithCallbacks.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnMessage/voTimeMsg.h"

// The directory's other groups register through their own lists.
#include "vnMessage/vnMessageNetCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnMessage/voNotifyMsgCreatable.h"

VO_REGISTER_ABSTRACT(voMessage);
VO_REGISTER_CREATABLE(voMessageWithCallbacks);
VO_REGISTER_CREATABLE(voEventCallbackMsg);
VO_REGISTER_CREATABLE(voEventCallbackInterceptMsg);
VO_REGISTER_CREATABLE(voTimeMsg);
VO_REGISTER_CREATABLE(voEvalMsg);
VO_REGISTER_CREATABLE(voTransformMsg);
VO_REGISTER_CREATABLE(voDelayedTransformMsg);
VO_REGISTER_CREATABLE(voSelfDestructMsg);
