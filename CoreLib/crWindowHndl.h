// The engine's platform handles. The window code fills them and hands them to
// the input devices, the pipeline and the device enumeration, which pass them
// on to the platform without looking inside.
#pragma once

#include <cstdint>

// The window the client draws into (the X window id).
using crWindowHndl = uintptr_t;

// The display connection (the X display).
using crDisplayHndl = void*;
