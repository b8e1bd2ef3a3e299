/*
 * Checks system information text built from three sources: an os-release style file, uname, and
 * the machine itself. The parsing tests write small files into a temporary directory, pass their
 * path to IGetOperatingSystem and compare the result with a literal or with UnameForm, the
 * expected fallback. The memory and layout tests feed fixed numbers and strings to IGetRAM and
 * IAsString, so their results don't depend on the host. Only the final checks read real host
 * values.
 */
#include "CoreLib/crSystemInfo.h"
#include "CoreLib/stFormat.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/utsname.h>

namespace {

// Builds the fallback text at run time, in a form like "Linux 6.1.0 (x86_64)", so the tests hold
// on any kernel. EXPECT_EQ is used because ASSERT_EQ can't appear in a function that returns a
// value.
ST::string UnameForm() {
    struct utsname name;
    EXPECT_EQ(uname(&name), 0);
    return ST::format("{} {} ({})", name.sysname, name.release, name.machine);
}

TEST(crSystemInfoTest, OperatingSystemFromOsRelease) {
    // An entry with an empty value still counts as found and gives "". This text is expected only
    // when no line has the exact key.
    const ST::string uname = UnameForm();
    const struct {
        const char* what;
        std::string content;
        ST::string expected;
    } cases[] = {
        {"quoted",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"empty quotes", "PRETTY_NAME=\"\"\nNAME=x\n", ""},
        {"single quotes", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"unquoted", "PRETTY_NAME=Alpine\n", "Alpine"},
        {"one quote only", "PRETTY_NAME=\"Broken\n", "\"Broken"},
        {"empty value stays on its line", "PRETTY_NAME=\nNAME=\"Next\"\n", ""},
        {"crlf", "PRETTY_NAME=\"Windows line\"\r\nID=x\r\n", "Windows line"},
        {"no final line feed", "ID=x\nPRETTY_NAME=\"Last\"", "Last"},
        {"comment skipped", "# PRETTY_NAME=\"Commented\"\nPRETTY_NAME=\"Real\"\n", "Real"},
        {"no entry", "NAME=\"Debian\"\nID=debian\n", uname},
        {"empty file", "", uname},
        {"similar key", "PRETTY_NAMES=\"No\"\n", uname},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.WriteFile("os-release", c.content);
        EXPECT_EQ(crSystemInfo::IGetOperatingSystem(path.c_str()), c.expected);
    }
}

TEST(crSystemInfoTest, OperatingSystemFallsBackToUname) {
    test::TempDir dir;
    // Missing, and present but not a regular file.
    EXPECT_EQ(crSystemInfo::IGetOperatingSystem((dir / "missing").c_str()), UnameForm());
    EXPECT_EQ(crSystemInfo::IGetOperatingSystem(dir.Path().c_str()), UnameForm());
}

TEST(crSystemInfoTest, LongValueIsCut) {
    test::TempDir dir;
    std::string name(200, 'x');
    std::string path = dir.WriteFile("os-release", "PRETTY_NAME=\"" + name + "\"\n");
    // 128 characters are kept: the opening quote and 127 letters, so the
    // value is taken as unquoted.
    EXPECT_EQ(crSystemInfo::IGetOperatingSystem(path.c_str()),
              ST::string("\"" + std::string(127, 'x')));
}

// The result is total times unit in whole MiB, rounded down: 4194304 x 4096 is 17179869184 bytes,
// or 16384 MiB, while 1048575 x 1 is one byte short of a MiB and gives 0.
TEST(crSystemInfoTest, MemoryInMiB) {
    const struct {
        uint64_t total;
        uint32_t unit;
        uint64_t expected;
    } cases[] = {
        {4194304, 4096, 16384},
        {16384, 1024 * 1024, 16384},
        {1048575, 1, 0},
        {3 * 1048576 + 5, 1, 3},
        {uint64_t(1) << 50, 4096, uint64_t(1) << 42}, // the product needs more than 64 bits
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crSystemInfo::IGetRAM(c.total, c.unit), c.expected) << c.total << " x " << c.unit;
}

TEST(crSystemInfoTest, AsStringLayout) {
    EXPECT_EQ(crSystemInfo::IAsString("Debian", "Some CPU", crSystemInfo::IGetRAM(4194304, 4096)),
              "OS: Debian\nCPU: Some CPU\nRAM: 16384 MiB");
    // An empty CPU name is replaced by "Unknown", but an empty system name stays empty.
    EXPECT_EQ(crSystemInfo::IAsString("", "", 0), "OS: \nCPU: Unknown\nRAM: 0 MiB");

    // The public text is built from the public parts.
    EXPECT_EQ(crSystemInfo::AsString(),
              crSystemInfo::IAsString(crSystemInfo::GetOperatingSystem(),
                                      crSystemInfo::GetCPUBrand(), crSystemInfo::GetRAM()));
    EXPECT_FALSE(crSystemInfo::GetCPUBrand().empty());
    EXPECT_GT(crSystemInfo::GetRAM(), 0u);
}

} // namespace
