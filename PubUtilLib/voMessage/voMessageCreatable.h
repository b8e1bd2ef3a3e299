// The creators of this directory's message classes. A program includes this
// list once (any file will do) to make them known to the factory.
//
// Each group of message families keeps its own list header beside this one;
// a new group adds its list here.
#pragma once

#include "voMessage/voAvatarMsgCreatable.h"
#include "voMessage/voInputMsgCreatable.h"
