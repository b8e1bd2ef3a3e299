// The creators of this directory's classes, all abstract: the factory knows
// their names and bases but makes none. A program includes this list once.
#pragma once

#include "vnModifier/voLogicModCreatable.h"
#include "vnModifier/voModifier.h"

VO_REGISTER_ABSTRACT(voModifier);
VO_REGISTER_ABSTRACT(voSingleModifier);
VO_REGISTER_ABSTRACT(voMultiModifier);
