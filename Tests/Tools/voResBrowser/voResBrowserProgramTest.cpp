// The built program under the test's Xvfb: started with a page, it shows its
// window with the page's title and ends with the event loop's status once
// the window is closed as a window manager would close it.
#include "BrowserTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace browsertest {
namespace {

// The top-level window whose title is exactly title, or 0.
Window FindWindow(Display* x, Window parent, const std::string& title) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindWindow(x, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

TEST_F(BrowserTest, ProgramShowsThePageAndExitsWithTheLoopStatusWhenClosed) {
    WriteStandardPages();
    StartBrowser(); // only to stop the writer the same way; unused

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(VORESBROWSER_PATH, VORESBROWSER_PATH, fPageAB.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    Display* x = XOpenDisplay(Server()->DisplayName().c_str());
    ASSERT_NE(x, nullptr);
    const std::string title = "voResBrowser - " + fPageAB;
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < deadline) {
        window = FindWindow(x, DefaultRootWindow(x), title);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(window, 0u) << "no window titled " << title;
    if (window) {
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
        EXPECT_EQ(attributes.map_state, IsViewable);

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
    XCloseDisplay(x);

    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after its window was closed";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace browsertest
