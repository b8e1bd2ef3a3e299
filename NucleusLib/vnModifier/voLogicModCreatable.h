// The creators of the condition and logic-modifier bases, both abstract.
// Included through vnModifierCreatable.h.
#pragma once

#include "vnModifier/voConditionalObject.h"
#include "vnModifier/voLogicModBase.h"

VO_REGISTER_ABSTRACT(voConditionalObject);
VO_REGISTER_ABSTRACT(voLogicModBase);
