// Driving a windowed program that a test started under its own X server:
// finding the program's top-level window once it is on screen, closing it
// as a window manager would, and waiting for the program to end.
//
// Include it last: the X headers define plain macros (None, Bool, Status).
#pragma once

#include "support/ChildEnd.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test {

// The window below parent whose title is exactly title, or 0; with
// viewable, only a window on screen counts. Qt names its unmapped group
// leader after the application too: the test's own application has one of
// the started program's name, lower in the stack than the program's window.
inline Window FindWindowTitled(Display* x, Window parent, const std::string& title,
                               bool viewable = false) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            XWindowAttributes attributes;
            if (title == name && (!viewable || (XGetWindowAttributes(x, children[i], &attributes) &&
                                                attributes.map_state == IsViewable)))
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindWindowTitled(x, children[i], title, viewable);
    }
    if (children)
        XFree(children);
    return found;
}

// The window titled title once it is viewable, or 0 at the deadline. A
// program names its window before it maps it, so a window found by its
// title alone may not be on screen yet.
inline Window WaitForViewableWindow(Display* x, const std::string& title,
                                    std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        if (const Window window = FindWindowTitled(x, DefaultRootWindow(x), title, true))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The close request a window manager sends when the user closes window.
inline void SendWindowClose(Display* x, Window window) {
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &close);
    XFlush(x);
}

} // namespace test
