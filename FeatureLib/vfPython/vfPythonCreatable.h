// The creators of this directory's classes. A program includes this list once.
#pragma once

#include "vfPython/voPythonFileMod.h"
#include "vfPython/voPythonSDLModifier.h"

VO_REGISTER_CREATABLE(voPythonFileMod);
VO_REGISTER_CREATABLE(voPythonSDLModifier);
