#include "SceneTestSupport.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>

namespace scenetest {

namespace {

// Points the user data directory at a temporary folder before the first
// test, so that the lines of refused records land there.
class UserDataEnvironment : public testing::Environment {
public:
    void SetUp() override {
        fDir = std::make_unique<test::TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
        gLogDir = (fDir->Path() / "Zel Live" / "Log").string();
    }

    inline static std::string gLogDir;

private:
    std::unique_ptr<test::TempDir> fDir;
};

[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new UserDataEnvironment);

} // namespace

std::vector<std::string> RefusalLines() {
    std::vector<std::string> lines;
    std::ifstream in(UserDataEnvironment::gLogDir + "/resources.0.log");
    for (std::string line; std::getline(in, line);) {
        if (line.find("record dropped") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

} // namespace scenetest
