// The creators of the activator, condition-reference, exclude-region and
// interest messages and of the confirmation and console messages. Included
// through voMessageCreatable.h.
#pragma once

#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voConfirmationMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voMessage/voInterestingModMsg.h"

// Detectors, conditions, exclude regions and camera interest
VO_REGISTER_CREATABLE(voActivatorMsg);
VO_REGISTER_CREATABLE(voCondRefMsg);
VO_REGISTER_CREATABLE(voExcludeRegionMsg);
VO_REGISTER_CREATABLE(voInterestingModMsg);
VO_REGISTER_CREATABLE(voInterestingPing);

// Confirmations never come from a stream: known to the factory, never made.
VO_REGISTER_ABSTRACT(voConfirmationMsg);
VO_REGISTER_ABSTRACT(voLocalizedConfirmationMsg);
VO_REGISTER_CREATABLE(voConsoleMsg);
