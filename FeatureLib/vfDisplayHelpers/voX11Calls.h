// voX11Calls: the X library functions that the display-mode helper and the
// OpenGL device enumeration call, bound at run time.
//
// They work where no client window exists (the device dumper, tests), so
// they are kept apart from the window's own bindings. Each is a static
// optional call: calling one whose library or function is missing gives an
// empty result and the caller skips that step. The versioned library names
// are tried first (see crOptionalCall). The default-screen queries are the
// function forms of what the X headers offer as macros.
#pragma once

#include "CoreLib/crOptionalCall.h"
#include "vfDisplayHelpers/voX11Types.h"

namespace voX11Calls {

using voX11::Display;

extern const crOptionalCall<Display*(const char*)> XOpenDisplay;
extern const crOptionalCall<int(Display*)> XCloseDisplay;
extern const crOptionalCall<int(void*)> XFree;
extern const crOptionalCall<int(Display*)> XDefaultScreen;
extern const crOptionalCall<int(Display*, int)> XDefaultDepth;
extern const crOptionalCall<int(Display*, int)> XDisplayWidth;
extern const crOptionalCall<int(Display*, int)> XDisplayHeight;
extern const crOptionalCall<voX11::XRRScreenSize*(Display*, int, int*)> XRRSizes;

} // namespace voX11Calls
