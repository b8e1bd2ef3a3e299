// The image test program's process-wide set-up: the image library's
// creatable classes (registered once for the whole program) and a user data
// directory of its own, so that the log lines written by refused records
// land in a temporary folder.
#include "support/TempDir.h"
#include "voGImage/voGImageCreatable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class UserDataEnvironment : public testing::Environment {
public:
    void SetUp() override {
        fDir = std::make_unique<test::TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
    }

private:
    std::unique_ptr<test::TempDir> fDir;
};

[[maybe_unused]] testing::Environment* const gUserData =
    testing::AddGlobalTestEnvironment(new UserDataEnvironment);

} // namespace
