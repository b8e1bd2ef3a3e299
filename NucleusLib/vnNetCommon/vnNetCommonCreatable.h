// The creators of this directory's creatable classes, and the abstract
// network application classes whose interface lives in voNetApp.h. A program
// includes this list once (any file will do) to make these classes known to
// the factory.
#pragma once

#include "vnMessage/voGenericVar.h"
#include "vnNetCommon/voCreatableStream.h"
#include "vnNetCommon/voCreatableUuid.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voNetApp.h"

VO_REGISTER_CREATABLE(voSynchedObject);
VO_REGISTER_CREATABLE(voCreatableGenericValue);
VO_REGISTER_CREATABLE(voCreatableStream);
VO_REGISTER_CREATABLE(voCreatableUuid);
VO_REGISTER_ABSTRACT(voNetApp);
VO_REGISTER_ABSTRACT(voNetClientApp);
VO_REGISTER_ABSTRACT(voNetServerApp);
