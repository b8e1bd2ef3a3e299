#include "vfDisplayHelpers/voX11Calls.h"

namespace voX11Calls {

const crOptionalCall<Display*(const char*)> XOpenDisplay("libX11.so", "XOpenDisplay");
const crOptionalCall<int(Display*)> XCloseDisplay("libX11.so", "XCloseDisplay");
const crOptionalCall<int(void*)> XFree("libX11.so", "XFree");
const crOptionalCall<int(Display*)> XDefaultScreen("libX11.so", "XDefaultScreen");
const crOptionalCall<int(Display*, int)> XDefaultDepth("libX11.so", "XDefaultDepth");
const crOptionalCall<int(Display*, int)> XDisplayWidth("libX11.so", "XDisplayWidth");
const crOptionalCall<int(Display*, int)> XDisplayHeight("libX11.so", "XDisplayHeight");
const crOptionalCall<voX11::XRRScreenSize*(Display*, int, int*)> XRRSizes("libXrandr.so",
                                                                          "XRRSizes");

} // namespace voX11Calls
