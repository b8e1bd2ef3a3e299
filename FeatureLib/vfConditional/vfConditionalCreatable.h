// The creators of the activator, composite, picked, input and
// animation-event conditions. A program includes this list once.
#pragma once

#include "vfConditional/voActivatorConditionalObject.h"
#include "vfConditional/voAnimationEventConditionalObject.h"
#include "vfConditional/voBooleanConditionalObject.h"
#include "vfConditional/voInputConditionalObject.h"
#include "vfConditional/voPickedConditionalObject.h"

VO_REGISTER_CREATABLE(voActivatorConditionalObject);
VO_REGISTER_CREATABLE(voActivatorActivatorConditionalObject);
VO_REGISTER_CREATABLE(voVolActivatorConditionalObject);
VO_REGISTER_CREATABLE(voANDConditionalObject);
VO_REGISTER_CREATABLE(voORConditionalObject);
VO_REGISTER_CREATABLE(voPickedConditionalObject);
VO_REGISTER_CREATABLE(voKeyPressConditionalObject);
VO_REGISTER_CREATABLE(voControlEventConditionalObject);
VO_REGISTER_CREATABLE(voAnimationEventConditionalObject);
