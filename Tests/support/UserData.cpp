#include "support/UserData.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace test {

namespace {

class UserDataEnvironment : public testing::Environment {
public:
    // Once: the engine keeps the path it worked out for the whole process,
    // also when --gtest_repeat sets the environment up again.
    void SetUp() override {
        if (fDir)
            return;
        fDir = std::make_unique<TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
        sLogDir = (fDir->Path() / "Zel Live" / "Log").string();
    }

    inline static std::string sLogDir;

private:
    std::unique_ptr<TempDir> fDir; // goes with the environment, after the last test
};

// Where each log stood when the running test started: its file and its
// size. The file is held open until the next test starts, so that its inode
// number cannot pass to a log made new meanwhile (a rotation unlinks the
// old file and creates another).
struct LogStart {
    int fd = -1;
    ino_t file = 0;
    off_t size = 0;
};

class LogStarts : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        for (auto& [name, start] : fStarts)
            close(start.fd);
        fStarts.clear();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(LogDir(), ec)) {
            const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
                fStarts[entry.path().filename().string()] = {fd, info.st_ino, info.st_size};
            else if (fd >= 0)
                close(fd);
        }
    }

    // The running test's part of a log's text: all of it when the log was
    // made new (another file) or truncated (shorter) since the test began.
    static std::string Since(const std::string& name, std::string text) {
        auto start = fStarts.find(name);
        struct stat info;
        if (start == fStarts.end() || stat(LogFile(name).c_str(), &info) != 0 ||
            info.st_ino != start->second.file || info.st_size < start->second.size)
            return text;
        return text.substr(std::min(text.size(), static_cast<size_t>(start->second.size)));
    }

private:
    inline static std::map<std::string, LogStart> fStarts; // the test program's main thread only
};

} // namespace

testing::Environment* UseTemporaryUserData() {
    static testing::Environment* const environment = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new LogStarts);
        return testing::AddGlobalTestEnvironment(new UserDataEnvironment);
    }();
    return environment;
}

std::string LogDir() {
    return UserDataEnvironment::sLogDir;
}

std::string LogFile(const std::string& name) {
    return LogDir() + "/" + name;
}

std::string ReadLog(const std::string& name) {
    return LogStarts::Since(name, TempDir::ReadFile(LogFile(name)));
}

std::string ResourcesLog() {
    return ReadLog("resources.0.log");
}

std::vector<std::string> RefusalLines() {
    std::vector<std::string> lines;
    std::istringstream in(ResourcesLog());
    for (std::string line; std::getline(in, line);) {
        if (line.find("record dropped") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

} // namespace test
