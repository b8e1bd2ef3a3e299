// The client's creator: the factory knows class 91 "voClient" from before
// main but never makes one (the loader constructs the one client). The
// program includes this list once.
#pragma once

#include "Apps/voClient/voClient.h"

VO_REGISTER_ABSTRACT(voClient);
