#include "CoreLib/crSystemInfo.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    std::string out;
    int status = -1; // exit status, -1 when the program did not exit normally
};

// Runs the built program in `cwd` with exactly the given environment and
// extra arguments, and collects its standard output.
ToolRun RunTool(const fs::path& cwd, const std::vector<std::string>& env,
                const std::vector<std::string>& args = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(VOSYSTEMINFO_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(VOSYSTEMINFO_PATH, argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ToolRun run;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n > 0)
            run.out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

std::string Expected(const std::string& userDataPath) {
    return std::string(crSystemInfo::AsString().c_str()) + "\n\nUser Data Path: " + userDataPath +
           "\n";
}

bool IsEmptyDir(const fs::path& dir) {
    return fs::is_directory(dir) && fs::is_empty(dir);
}

TEST(voSystemInfoTest, PrintsTheReportAndCreatesTheUserDataDirectory) {
    test::TempDir dir;
    const fs::path xdg = dir.Path() / "xdg";
    const fs::path home = dir.Path() / "home";
    const fs::path cwd = dir.Path() / "cwd";
    fs::create_directories(xdg);
    fs::create_directories(home / ".config");
    fs::create_directories(cwd);

    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string path;             // printed user data path
        std::optional<fs::path> made; // the directory that must now exist
    } cases[] = {
        {"both set: XDG wins",
         {"XDG_CONFIG_HOME=" + xdg.string(), "HOME=" + home.string()},
         (xdg / "Zel Live").string(),
         xdg / "Zel Live"},
        {"HOME only",
         {"HOME=" + home.string()},
         (home / ".config" / "Zel Live").string(),
         home / ".config" / "Zel Live"},
        {"directory already there",
         {"XDG_CONFIG_HOME=" + xdg.string()},
         (xdg / "Zel Live").string(),
         xdg / "Zel Live"},
        {"neither set", {"PATH=/usr/bin:/bin"}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = RunTool(cwd, c.env);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, Expected(c.path));
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(*c.made));
            EXPECT_TRUE(IsEmptyDir(*c.made)); // nothing is made inside it
        }
        EXPECT_TRUE(IsEmptyDir(cwd)); // never anything in the working directory
    }
    // Only the chosen directory was made.
    EXPECT_FALSE(fs::exists(home / "Zel Live"));
    EXPECT_EQ(std::distance(fs::directory_iterator(home / ".config"), fs::directory_iterator()), 1);
}

TEST(voSystemInfoTest, LayoutAndIgnoredArguments) {
    test::TempDir dir;
    ToolRun run =
        RunTool(dir.Path(), {"XDG_CONFIG_HOME=" + dir.Path().string()}, {"--help", "-x", ""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Expected((dir.Path() / "Zel Live").string()));

    // Three report lines, an empty line, then the path.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("OS: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("CPU: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("RAM: ", 0), 0u);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), " MiB");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].rfind("User Data Path: ", 0), 0u);
}

TEST(voSystemInfoTest, UnusableUserDataDirectoryStillReports) {
    test::TempDir dir;
    // A file where the configuration folder should be: the directory cannot
    // be made, and the report is printed all the same.
    std::string blocker = dir.WriteFile("notadir", "x");
    ToolRun run = RunTool(dir.Path(), {"XDG_CONFIG_HOME=" + blocker});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Expected(blocker + "/Zel Live"));

    // A variable that is not UTF-8 names no usable path: shown empty.
    run = RunTool(dir.Path(), {"XDG_CONFIG_HOME=" + dir.Path().string() + "/\xFF"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Expected(""));
    EXPECT_FALSE(fs::exists(dir.Path() / "\xFF"));
}

} // namespace

// A report that cannot be written (standard output on a full device) is a
// failed run: one line on standard error and status 1.
TEST(voSystemInfoTest, OutputThatCannotBeWrittenFails) {
    test::TempDir dir;
    const ToolResult run = RunTool("/bin/sh", {"-c", "exec \"$0\" > /dev/full", VOSYSTEMINFO_PATH},
                                   dir.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "voSystemInfo: cannot write the output (No space left on device)\n");
}
