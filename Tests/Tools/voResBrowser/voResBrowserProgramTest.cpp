// The built program under the test's Xvfb: started with a page, it shows its
// window with the page's title and ends with the event loop's status once
// the window is closed as a window manager would close it.
#include "BrowserTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

// Last: the X headers define plain macros (None, Bool, Status...).
#include "support/ProgramWindow.h"
#include "support/XOtherWindows.h"

namespace browsertest {
namespace {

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

    Display* x = test::OpenDisplayForOtherWindows(Server()->DisplayName());
    ASSERT_NE(x, nullptr);
    const std::string title = "voResBrowser - " + fPageAB;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const Window window = test::WaitForViewableWindow(x, title, deadline);
    EXPECT_NE(window, 0u) << "no window titled " << title << " on screen";
    if (window)
        test::SendWindowClose(x, window);
    XCloseDisplay(x);

    int status = 0;
    ASSERT_TRUE(test::WaitForProgramEnd(pid, deadline + std::chrono::seconds(30), &status))
        << "the program did not end after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace browsertest
