// The built device dumper as a process: under a private Xvfb with Mesa,
// without any display, and on Mesa's surfaceless EGL platform.
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/XvfbServer.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

// Sets (or, with nullopt, removes) one environment variable for a scope.
class EnvScope {
public:
    // Keeps the name as a pointer without copying it, so it must outlive the object; the tests
    // pass literals.
    EnvScope(const char* name, std::optional<std::string> value) : fName(name) {
        // A variable that was not set leaves fOld empty, which the destructor tells apart from one
        // set to an empty string. The value is copied because a later setenv may invalidate what
        // getenv returned.
        if (const char* old = std::getenv(name))
            fOld = old;
        // Tests whether a value was given, not whether it has characters: an empty string still
        // sets the variable.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (fOld)
            setenv(fName, fOld->c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::optional<std::string> fOld;
};

ToolResult RunDumper() {
    // A working directory of its own, which lasts until the tool has ended.
    test::TempDir cwd;
    return RunTool(CRG3DDEVICEDUMPER_PATH, {}, cwd.Path().string());
}

// The report the dumper must print for these records.
std::string Report(const std::vector<crG3DDeviceRecord>& records) {
    // With no records this line and its blank one are the whole report. Each record adds a line
    // for the driver, one per mode, such as "    800x600 (32-bit color)", and a blank line.
    std::string text =
        "Checking device records... " + std::to_string(records.size()) + " found.\n\n";
    for (const crG3DDeviceRecord& rec : records) {
        text += std::string(rec.GetDriverName().c_str()) + " (" + rec.GetDriverVersion().c_str() +
                ") - " + rec.GetDeviceDesc().c_str() + "\n";
        for (const crG3DDeviceMode& m : rec.GetModes())
            text += "    " + std::to_string(m.GetWidth()) + "x" + std::to_string(m.GetHeight()) +
                    " (" + std::to_string(m.GetColorDepth()) + "-bit color)\n";
        text += "\n";
    }
    return text;
}

TEST(DeviceDumper, UnderXvfbListsTheEGLThenTheGLXRecordWithTheHelpersModes) {
    // Removed so that a platform chosen outside the test can't steer the enumeration.
    EnvScope platform("EGL_PLATFORM", std::nullopt);
    test::XvfbServer xvfb("1280x1024x24");
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();

    // The same enumeration in this process gives the expected text.
    std::vector<crG3DDeviceRecord> expected;
    {
        voX11DisplayHelper helper;
        voDisplayHelper::SetInstance(&helper);
        crRef<crG3DDeviceSelector> sel(new crG3DDeviceSelector, crStealRef);
        sel->Enumerate(helper.DefaultDisplay());
        sel->RemoveUnusableDevModes(true);
        // Stored outside the block, so the records outlast the selector and the helper.
        expected = sel->GetDeviceRecords();
        // The helper lives on the stack, so the global pointer is cleared before it goes out of
        // scope.
        voDisplayHelper::SetInstance(nullptr);
    }
    // Stops the test here if the count is wrong, as the lines below index both records.
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(expected[0].GetDriverName(), ST::string("EGL OpenGL API"));
    ASSERT_EQ(expected[1].GetDriverName(), ST::string("libGL (GLX)"));
    EXPECT_NE(std::string(expected[0].GetDeviceDesc().c_str()).find("llvmpipe"), std::string::npos);

    const ToolResult run = RunDumper();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Report(expected));
    // The expected text comes from the same enumeration as the tool's. This check is independent
    // of it: the mode is the screen the server was started with.
    EXPECT_NE(run.out.find("    1280x1024 (24-bit color)\n"), std::string::npos) << run.out;
}

TEST(DeviceDumper, WithoutADisplayFindsNothing) {
    EnvScope display("DISPLAY", std::nullopt);
    EnvScope platform("EGL_PLATFORM", std::nullopt);
    const ToolResult run = RunDumper();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Checking device records... 0 found.\n\n");
}

TEST(DeviceDumper, AnEmptyDisplayCountsAsSetAndFindsNothing) {
    // An empty string, not nullopt: DISPLAY exists but names no display.
    EnvScope display("DISPLAY", std::string());
    EnvScope platform("EGL_PLATFORM", std::nullopt);
    const ToolResult run = RunDumper();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Checking device records... 0 found.\n\n");
}

TEST(DeviceDumper, SurfacelessEGLGivesOneRecordWithTheDefaultMode) {
    EnvScope display("DISPLAY", std::nullopt);
    EnvScope platform("EGL_PLATFORM", std::string("surfaceless"));
    const ToolResult run = RunDumper();
    EXPECT_EQ(run.status, 0) << run.err;
    // Driver version and device description depend on the installed Mesa, so they are left open.
    // regex_match has to cover the whole output, so a second record or mode would fail.
    const std::regex report("Checking device records\\.\\.\\. 1 found\\.\n\n"
                            "EGL OpenGL API \\([^\n]+\\) - [^\n]+\n"
                            "    800x600 \\(32-bit color\\)\n\n");
    EXPECT_TRUE(std::regex_match(run.out, report)) << run.out;
}

} // namespace

// A list that cannot be written (standard output on a full device) is a
// failed run: one line on standard error and status 1.
TEST(DeviceDumper, OutputThatCannotBeWrittenFails) {
    EnvScope display("DISPLAY", std::nullopt);
    EnvScope platform("EGL_PLATFORM", std::nullopt);
    test::TempDir cwd;
    // The shell takes the argument after the script as $0, so the path needs no quoting inside it.
    // exec replaces the shell, so the status is the dumper's own. Writes to /dev/full fail with
    // "No space left on device".
    const ToolResult run = RunTool(
        "/bin/sh", {"-c", "exec \"$0\" > /dev/full", CRG3DDEVICEDUMPER_PATH}, cwd.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "crG3DDeviceDumper: cannot write the output (No space left on device)\n");
}
