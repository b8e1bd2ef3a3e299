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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>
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

namespace {

std::string IRunChild(const char* drivers, const std::string& confText,
                      const std::function<void(std::ostream&)>& body) {
    test::TempDir dir;
    const std::string conf = dir.WriteFile("alsoft.conf", confText);
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("ALSOFT_DRIVERS", drivers, 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        std::ostringstream out;
        // The refusal log keeps its last 40 lines, and the child inherits
        // the parent's: once earlier children of a long or repeated run have
        // filled it, a new line no longer makes it longer, so a child counts
        // its own refusals from an empty one. It is the log refusals are
        // written to by name, so finding it here makes it as they would.
        voStatusLog::IFindLog("resources.log")->Clear();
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

} // namespace

std::string InChild(int sources, const std::function<void(std::ostream&)>& body) {
    return IRunChild("null", "[general]\nsources = " + std::to_string(sources) + "\n", body);
}

std::string InWaveChild(const std::string& wavePath,
                        const std::function<void(std::ostream&)>& body) {
    return IRunChild(
        "wave",
        "[general]\nchannels = stereo\nsample-type = float32\n[wave]\nfile = " + wavePath + "\n",
        body);
}

std::vector<float> WaveSamples(const std::string& wavePath) {
    // One block read: the output grows by about 350 KB a second, and
    // reading it a character at a time made each poll slower than the last.
    std::ifstream in(wavePath, std::ios::binary | std::ios::ate);
    std::string bytes;
    if (in) {
        bytes.resize(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    std::vector<float> samples;
    // The chunks after "RIFF" size "WAVE"; the data chunk's stated size is
    // only written when the device closes, so it runs to the end of the file.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t count = (bytes.size() - at - 8) / sizeof(float);
            samples.resize(count);
            std::memcpy(samples.data(), bytes.data() + at + 8, count * sizeof(float));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

std::vector<float> WaitForWave(const std::string& wavePath,
                               const std::function<bool(const std::vector<float>&)>& ready,
                               double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    std::vector<float> samples = WaveSamples(wavePath);
    while (!ready(samples) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        samples = WaveSamples(wavePath);
    }
    return samples;
}

void StartAudio() {
    vogAudioSys::SetActive(true);
    vogAudioSys::Init();
    vogAudioSys::Activate(true);
}

} // namespace audiotest
