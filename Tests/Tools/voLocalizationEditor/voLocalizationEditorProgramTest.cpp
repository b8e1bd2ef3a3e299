// The built program: under the test's Xvfb it shows its window and ends
// with the event loop's status once the window is closed as a window
// manager would close it; without a display it, like the other windowed
// tools, ends with one line and status 1.
#include "EditorTestSupport.h"

#include "support/ToolProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// The three windowed tools without a display (none named, or none
// answering): one line that names the tool and why, status 1, instead of
// Qt's lines and its abort.
TEST(EditorProgram, WithoutADisplayEachWindowedToolEndsWithOneLine) {
    struct Tool {
        const char* fName;
        const char* fPath;
    };
    const Tool tools[] = {{"voLocalizationEditor", VOLOCALIZATIONEDITOR_PATH},
                          {"voResBrowser", VORESBROWSER_PATH},
                          {"voFontConverter", VOFONTCONVERTER_PATH}};
    const char* before = std::getenv("DISPLAY");
    const std::optional<std::string> display =
        before ? std::optional<std::string>(before) : std::nullopt;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    struct Case {
        std::optional<std::string> fDisplay;
        std::string fWhy;
    };
    // No X server takes a number this high: Xvfb picks the lowest free.
    const Case cases[] = {{std::nullopt, "could not connect to display (DISPLAY is not set)"},
                          {":65000", "could not connect to display :65000"}};
    for (const Case& c : cases) {
        if (c.fDisplay)
            setenv("DISPLAY", c.fDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
        for (const Tool& tool : tools) {
            SCOPED_TRACE(std::string(tool.fName) + " " + c.fDisplay.value_or("unset"));
            test::TempDir work;
            const ToolResult result = RunTool(tool.fPath, {}, work.Path().string());
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err,
                      std::string(tool.fName) + ": cannot open a window: " + c.fWhy + "\n");
            EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
        }
    }
    if (display)
        setenv("DISPLAY", display->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
} // namespace editortest
