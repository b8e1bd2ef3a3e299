// The creators of the console library's classes. A program includes this
// list once (any file will do) to make these classes known to the factory.
#pragma once

#include "vfConsole/vfConsole.h"
#include "vnFactory/voCreator.h"

VO_REGISTER_CREATABLE(vfConsole);
