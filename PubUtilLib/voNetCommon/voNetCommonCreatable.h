// The creators of the session layer's record classes (age info, age link,
// creatable list, client identity). A program that links voNetCommon
// includes this list once (any file will do).
#pragma once

#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voClientGuid.h"
#include "voNetCommon/voCreatableListHelper.h"

VO_REGISTER_CREATABLE(voAgeInfoStruct);
VO_REGISTER_CREATABLE(voAgeLinkStruct);
VO_REGISTER_CREATABLE(voCreatableListHelper);
VO_REGISTER_CREATABLE(voClientGuid);
