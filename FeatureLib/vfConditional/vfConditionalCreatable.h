// The creators of the activator, composite, picked, input, animation-event,
// region, box, facing and plane conditions. A program includes this list
// once.
#pragma once

#include "vfConditional/voActivatorConditionalObject.h"
#include "vfConditional/voAnimationEventConditionalObject.h"
#include "vfConditional/voBooleanConditionalObject.h"
#include "vfConditional/voFacingConditionalObject.h"
#include "vfConditional/voInputConditionalObject.h"
#include "vfConditional/voObjectInBoxConditionalObject.h"
#include "vfConditional/voPickedConditionalObject.h"
#include "vfConditional/voVolumeSensorConditionalObject.h"

VO_REGISTER_CREATABLE(voActivatorConditionalObject);
VO_REGISTER_CREATABLE(voActivatorActivatorConditionalObject);
VO_REGISTER_CREATABLE(voVolActivatorConditionalObject);
// voBooleanConditionalObject, the shared base of this class and the next, carries no VO_CREATABLE
// and has no line of its own.
VO_REGISTER_CREATABLE(voANDConditionalObject);
VO_REGISTER_CREATABLE(voORConditionalObject);
VO_REGISTER_CREATABLE(voPickedConditionalObject);
VO_REGISTER_CREATABLE(voKeyPressConditionalObject);
VO_REGISTER_CREATABLE(voControlEventConditionalObject);
VO_REGISTER_CREATABLE(voAnimationEventConditionalObject);
VO_REGISTER_CREATABLE(voVolumeSensorConditionalObject);
VO_REGISTER_CREATABLE(voVolumeSensorConditionalObjectNoArbitration);
VO_REGISTER_CREATABLE(voObjectInBoxConditionalObject);
VO_REGISTER_CREATABLE(voFacingConditionalObject);
VO_REGISTER_CREATABLE(voLocalPlayerInBoxConditionalObject);
VO_REGISTER_CREATABLE(voLocalPlayerIntersectPlaneConditionalObject);
VO_REGISTER_CREATABLE(voObjectIntersectPlaneConditionalObject);
