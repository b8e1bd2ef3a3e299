// The creators of the character library's classes. A program includes this
// list once (any file will do) to make these classes known to the factory.
#pragma once

#include "vfCharacter/vfConfirmationMgr.h"

// Registered, but the factory makes none: the one manager comes from Init.
VO_REGISTER_ABSTRACT(vfConfirmationMgr);

#include "vfCharacter/vfMarkerMgr.h"

// Registered, but the factory makes none: the one manager comes from
// Instance.
VO_REGISTER_ABSTRACT(vfMarkerMgr);
