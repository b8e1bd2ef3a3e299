// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make them known to the factory.
#pragma once

#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"

VO_REGISTER_CREATABLE(voInputManager);
VO_REGISTER_CREATABLE(voInputInterfaceMgr);
