// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "vnKeyedObject/voReceiver.h"

VO_REGISTER_ABSTRACT(voReceiver);
VO_REGISTER_CREATABLE(crKeyedObject);
VO_REGISTER_CREATABLE(voMsgForwarder);
