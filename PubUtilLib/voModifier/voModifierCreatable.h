// The creators of this directory's classes. The state glue bases and the
// simple modifier are abstract: the factory knows their names and bases but
// makes none. A program includes this list once.
#pragma once

#include "voModifier/voAnimEventModifier.h"
#include "voModifier/voAnimTimeConvertSDLModifier.h"
#include "voModifier/voSDLModifier.h"
#include "voModifier/voSimpleModifier.h"

VO_REGISTER_ABSTRACT(voSDLModifier);
VO_REGISTER_ABSTRACT(voAnimTimeConvertSDLModifier);
VO_REGISTER_ABSTRACT(voSimpleModifier);
VO_REGISTER_CREATABLE(voAnimEventModifier);
