// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voGLight/voLightApplicators.h"
#include "voGLight/voLightInfo.h"
#include "voGLight/voLightSpace.h"

VO_REGISTER_ABSTRACT(voLightInfo);
VO_REGISTER_CREATABLE(voDirectionalLightInfo);
VO_REGISTER_CREATABLE(voOmniLightInfo);
VO_REGISTER_CREATABLE(voSpotLightInfo);
VO_REGISTER_CREATABLE(voLimitedDirLightInfo);
VO_REGISTER_CREATABLE(voLightSpace);
VO_REGISTER_CREATABLE(voLightDiffuseApplicator);
VO_REGISTER_CREATABLE(voLightAmbientApplicator);
VO_REGISTER_CREATABLE(voLightSpecularApplicator);
VO_REGISTER_CREATABLE(voSpotInnerApplicator);
VO_REGISTER_CREATABLE(voSpotOuterApplicator);
VO_REGISTER_CREATABLE(voOmniApplicator);
VO_REGISTER_CREATABLE(voOmniSqApplicator);
VO_REGISTER_CREATABLE(voOmniCutoffApplicator);
