// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voResMgr/voResManagerHelper.h"

// Only the resource manager makes its helper.
VO_REGISTER_ABSTRACT(voResManagerHelper);
VO_REGISTER_CREATABLE(voResMgrHelperMsg);
