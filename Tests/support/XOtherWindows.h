// The X connection of a test that looks at windows other code owns.
//
// Such a window can go at any moment between the test listing it and asking
// about it. The error that then comes back is not the test's, yet Xlib's
// default handler ends the whole test program on it, in the middle of what
// its servers' threads are doing. Errors about a window or drawable that no
// longer exists are dropped (the call that met one fails, as the callers
// expect); every other error still goes to the handler installed before.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace test {

namespace detail {

inline XErrorHandler& XHandlerBeforeOurs() {
    static XErrorHandler before = nullptr;
    return before;
}

inline int DropGoneWindowErrors(Display* x, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    const XErrorHandler before = XHandlerBeforeOurs();
    return before ? before(x, error) : 0;
}

} // namespace detail

// XOpenDisplay, with the handler above installed for the process first.
inline Display* OpenDisplayForOtherWindows(const std::string& name) {
    static const bool installed = [] {
        detail::XHandlerBeforeOurs() = XSetErrorHandler(detail::DropGoneWindowErrors);
        return true;
    }();
    (void)installed;
    return XOpenDisplay(name.c_str());
}

} // namespace test
