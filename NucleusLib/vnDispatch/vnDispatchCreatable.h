// The creator of this directory's class. A program includes this list once
// to make the dispatcher known to the factory.
#pragma once

#include "vnDispatch/voDispatch.h"

VO_REGISTER_CREATABLE(voDispatch);
