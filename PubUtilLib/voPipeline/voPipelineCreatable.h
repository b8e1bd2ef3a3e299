// The creators of the pipeline directory: the fog environment. A program
// includes this list once.
#pragma once

#include "voPipeline/voFogEnvironment.h"

VO_REGISTER_CREATABLE(voFogEnvironment);
