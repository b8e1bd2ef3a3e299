// Set-up shared by the whole test program: registers the real classes the
// tests use with the factory, and points the user data directory (where
// status logs are written) at a temporary folder before any test runs.
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voSDL/voSDLCreatable.h"

#include "support/TempDir.h"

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

[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new UserDataEnvironment);

} // namespace
