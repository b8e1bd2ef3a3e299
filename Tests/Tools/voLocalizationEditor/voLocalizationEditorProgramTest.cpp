// The built program: under the test's Xvfb it shows its window and ends
// with the event loop's status once the window is closed as a window
// manager would close it; without a display it ends with Qt's message and a
// status that is not success.
#include "EditorTestSupport.h"

#include "support/ToolProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>

namespace editortest {
namespace {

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
            // Qt makes hidden helper windows too: only the shown one counts.
            XWindowAttributes attributes;
            if (title == name && XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable)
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

TEST(EditorProgram, ShowsItsWindowAndExitsWithTheLoopStatusWhenClosed) {
    test::TempDir work;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(work.Path().c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(VOLOCALIZATIONEDITOR_PATH, VOLOCALIZATIONEDITOR_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }

    Display* x = XOpenDisplay(Server()->DisplayName().c_str());
    ASSERT_NE(x, nullptr);
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < deadline) {
        window = FindWindow(x, DefaultRootWindow(x), "voLocalizationEditor");
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(window, 0u) << "no window titled voLocalizationEditor";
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

TEST(EditorProgram, WithoutADisplayEndsWithQtsMessage) {
    test::TempDir work;
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const ToolResult result = RunTool(VOLOCALIZATIONEDITOR_PATH, {}, work.Path().string());
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("could not connect to display"), std::string::npos) << result.err;
}

} // namespace
} // namespace editortest
