#include "support/UserData.h"

#include "support/TempDir.h"

#include <sys/stat.h>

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

// Where each log stood when the running test started: its file (a log made
// new, rotated or truncated since has another file or is shorter) and its
// size.
struct LogStart {
    ino_t file;
    off_t size;
};

class LogStarts : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        fStarts.clear();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(LogDir(), ec)) {
            struct stat info;
            if (stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                fStarts[entry.path().filename().string()] = {info.st_ino, info.st_size};
        }
    }

    // The running test's part of a log's text.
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
