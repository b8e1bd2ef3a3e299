// The creators of this directory's classes. The state glue bases are
// abstract: the factory knows their names and bases but makes none. A
// program includes this list once.
#pragma once

#include "voModifier/voAnimTimeConvertSDLModifier.h"
#include "voModifier/voSDLModifier.h"

VO_REGISTER_ABSTRACT(voSDLModifier);
VO_REGISTER_ABSTRACT(voAnimTimeConvertSDLModifier);
