// The creators of the reference message classes. A program includes this
// list once (any file will do) to make these classes known to the factory.
#pragma once

#include "vnMessage/voRefMsg.h"

VO_REGISTER_CREATABLE(voRefMsg);
VO_REGISTER_CREATABLE(voGenRefMsg);
VO_REGISTER_CREATABLE(voIntRefMsg);
VO_REGISTER_CREATABLE(voObjRefMsg);
VO_REGISTER_CREATABLE(voNodeRefMsg);
