// The creator of the timer callback manager. A program includes this list
// once (any file will do) to make the manager known to the factory; such a
// program also links the keyed-object, message and dispatcher libraries that
// the manager uses.
#pragma once

#include "vnDispatch/voTimerCallbackManager.h"

VO_REGISTER_CREATABLE(voTimerCallbackManager);
