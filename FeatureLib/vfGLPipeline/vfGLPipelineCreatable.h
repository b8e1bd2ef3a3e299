// The registrations of the OpenGL pipeline directory: the pipeline class and,
// through its static member, the device enumerator. A static library keeps a
// static object only when the program names it, so a program that
// enumerates devices or makes pipelines includes this list once.
#pragma once

#include "vfGLPipeline/voGLPipeline.h"

VO_REGISTER_ABSTRACT(voGLPipeline);
