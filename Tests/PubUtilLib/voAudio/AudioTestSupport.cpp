#include "AudioTestSupport.h"

#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voAudio/vogAudioSys.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace audiotest {

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class LogPeek : public voStatusLogDrawerStub {
public:
    static std::string Find(const std::string& text) {
        std::ostringstream out;
        voStatusLog* log = voStatusLog::IFindLog("audio.log");
        const auto& lines = IGetLines(log);
        const auto& colors = IGetColors(log);
        for (size_t i = 0; i < lines.size(); ++i)
            if (std::string(lines[i].c_str()).find(text) != std::string::npos)
                out << lines[i].c_str() << "@" << std::hex << colors[i] << ";";
        return out.str();
    }
    static std::vector<std::string> Lines(const std::string& logName) {
        std::vector<std::string> out;
        voStatusLog* log = voStatusLog::IFindLog(logName.c_str());
        const auto& lines = IGetLines(log);
        const auto& colors = IGetColors(log);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty())
                continue;
            std::ostringstream line;
            line << lines[i].c_str() << "@" << std::hex << colors[i];
            out.push_back(line.str());
        }
        return out;
    }
};

} // namespace

std::string AudioLog::Find(const std::string& text) {
    return LogPeek::Find(text);
}

std::vector<std::string> AudioLog::Lines(const std::string& logName) {
    return LogPeek::Lines(logName);
}

std::string InChild(int sources, const std::function<void(std::ostream&)>& body) {
    test::TempDir dir;
    const std::string conf =
        dir.WriteFile("alsoft.conf", "[general]\nsources = " + std::to_string(sources) + "\n");
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        std::ostringstream out;
        {
            test::TestResMgrScope mgr;
            body(out);
            if (vogAudioSys::Sys())
                vogAudioSys::Shutdown();
        }
        // The child leaves by _exit, past the leak check at exit: run it
        // here, so that what the audio system leaves behind still fails.
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0)
            out << " [leaked]";
#endif
        const std::string text = out.str();
        (void)!write(fds[1], text.data(), text.size());
        close(fds[1]);
        // No exit handlers: they belong to the parent's test program.
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child failed: " << text;
    return text;
}

void StartAudio() {
    vogAudioSys::SetActive(true);
    vogAudioSys::Init();
    vogAudioSys::Activate(true);
}

} // namespace audiotest
