// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory; such a program also links the keyed-object, message and
// dispatcher libraries that the timer callback manager uses.
#pragma once

#include "vnTimer/voTimerCallbackManager.h"

VO_REGISTER_CREATABLE(voTimerCallbackManager);
