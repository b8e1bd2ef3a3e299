// The creators of this directory's classes. A program includes this list
// once (any file will do) to make them known to the factory.
#pragma once

#include "voStatGather/voAutoProfile.h"

VO_REGISTER_ABSTRACT(voAutoProfile);
