// The creators of this directory's classes. A program includes this list once.
#pragma once

#include "voAgeLoader/voAgeLoader.h"

VO_REGISTER_CREATABLE(voAgeLoader);
