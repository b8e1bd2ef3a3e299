/*
 * Builds hex text from expected and written records so that tests can compare them, and gives the
 * run a temporary configuration folder. The environment creates that folder before the first test
 * and removes it after the last one, so RefusalLog can be called only in between.
 */
#include "NetCommonTestSupport.h"

#include "CoreLib/stFormat.h"
#include "support/TempDir.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetCommon/voNetCommonCreatable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace nctest {

namespace {

// Keeps the logs of refused records in a private folder for the run.
class LogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        fHome = std::make_unique<test::TempDir>();
        setenv("XDG_CONFIG_HOME", fHome->Path().c_str(), 1);
    }
    void TearDown() override { fHome.reset(); }

    static inline std::unique_ptr<test::TempDir> fHome;
};

// Initialising this global registers the environment before the tests run; googletest takes
// ownership of the object, so nothing here deletes it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

} // namespace

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += ST::format("{02x}", b).c_str();
    }
    return out;
}

std::vector<uint8_t> Contents(crRAMStream& stream) {
    const uint8_t* data = stream.GetData();
    return std::vector<uint8_t>(data, data + stream.GetEOF());
}

std::string Hex(crRAMStream& stream) {
    return Hex(Contents(stream));
}

crRAMStream& Fill(crRAMStream& stream, const Bytes& bytes) {
    stream.Write(static_cast<uint32_t>(bytes.Get().size()), bytes.Get().data());
    // Without the rewind, a read would start just past the bytes written.
    stream.Rewind();
    return stream;
}

std::string RefusalLog() {
    return test::TempDir::ReadFile(*LogEnvironment::fHome / "Zel Live/Log/resources.0.log");
}

} // namespace nctest
