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

// Last: the X headers define plain macros (None, Bool, Status...).
#include "support/ProgramWindow.h"
#include "support/XOtherWindows.h"

namespace editortest {
namespace {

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

    Display* x = test::OpenDisplayForOtherWindows(Server()->DisplayName());
    ASSERT_NE(x, nullptr);
    const std::string title = "voLocalizationEditor";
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
