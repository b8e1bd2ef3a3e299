// The creators of this directory's classes. A program includes this list
// once (any file will do) to make them known to the factory; it also links
// vnModifier, whose modifiers the scene objects drive.
#pragma once

#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voObjInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"

VO_REGISTER_CREATABLE(voSceneObject);
VO_REGISTER_ABSTRACT(voObjInterface);
VO_REGISTER_CREATABLE(voAudioInterface);
VO_REGISTER_CREATABLE(voCoordinateInterface);
VO_REGISTER_CREATABLE(voDrawInterface);
VO_REGISTER_CREATABLE(voSimulationInterface);
