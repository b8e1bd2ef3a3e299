// The creators of the audibles; a program includes this once so that the
// linker keeps them.
#pragma once

#include "voAudible/vo2WayWinAudible.h"
#include "voAudible/voAudibleNull.h"
#include "voAudible/voWinAudible.h"

VO_REGISTER_CREATABLE(voAudibleNull);
VO_REGISTER_CREATABLE(voWinAudible);
VO_REGISTER_CREATABLE(vo2WayWinAudible);
