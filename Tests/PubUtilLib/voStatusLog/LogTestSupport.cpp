#include "LogTestSupport.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace logtest {

namespace {

// Points the user data directory at a temporary folder before the first test:
// the engine works the path out once per process.
class UserDataEnvironment : public testing::Environment {
public:
    void SetUp() override {
        fDir = std::make_unique<test::TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
        gLogDir = (fDir->Path() / "Zel Live" / "Log").string();
    }
    void TearDown() override {} // the directory goes with the environment

    static std::string gLogDir;

private:
    std::unique_ptr<test::TempDir> fDir;
};

std::string UserDataEnvironment::gLogDir;

[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new UserDataEnvironment);

} // namespace

std::string LogDir() {
    return UserDataEnvironment::gLogDir;
}

std::string LogFile(const std::string& name) {
    return LogDir() + "/" + name;
}

std::string ReadLog(const std::string& name) {
    return test::TempDir::ReadFile(LogFile(name));
}

bool LogExists(const std::string& name) {
    return std::filesystem::exists(LogFile(name));
}

std::vector<std::string> FileLines(const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(ReadLog(name));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Peek::Lines(const voStatusLog* log) {
    std::vector<std::string> lines;
    for (const ST::string& line : IGetLines(log))
        lines.emplace_back(line.c_str(), line.size());
    return lines;
}

std::vector<std::string> Peek::Names(const voStatusLog* head) {
    std::vector<std::string> names;
    for (const voStatusLog* log = head; log; log = IGetNext(log))
        names.emplace_back(IGetFilename(log).AsString().c_str());
    return names;
}

} // namespace logtest
