#include "support/UserData.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <memory>
#include <sstream>

namespace test {

namespace {

class UserDataEnvironment : public testing::Environment {
public:
    void SetUp() override {
        fDir = std::make_unique<TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
        sLogDir = (fDir->Path() / "Zel Live" / "Log").string();
    }

    inline static std::string sLogDir;

private:
    std::unique_ptr<TempDir> fDir; // goes with the environment, after the last test
};

} // namespace

testing::Environment* UseTemporaryUserData() {
    static testing::Environment* const environment =
        testing::AddGlobalTestEnvironment(new UserDataEnvironment);
    return environment;
}

std::string LogDir() {
    return UserDataEnvironment::sLogDir;
}

std::string LogFile(const std::string& name) {
    return LogDir() + "/" + name;
}

std::string ReadLog(const std::string& name) {
    return TempDir::ReadFile(LogFile(name));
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
