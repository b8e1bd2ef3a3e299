// The registrations of the OpenGL pipeline directory: its device enumerator.
// A static library keeps a static object only when the program names it, so
// a program that enumerates devices includes this list once.
#pragma once

#include "vfGLPipeline/voGLEnumerate.h"

inline voGLEnumerate staticvoGLEnumerate;
