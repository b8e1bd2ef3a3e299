// A user data directory of the test program's own.
//
// The engine works the user data path out once per process, from
// XDG_CONFIG_HOME, and writes its status logs below it. A test program that
// reads those logs, or must keep them out of the user's own, registers the
// environment once, from a namespace-scope initialiser of one of its files:
//
//     [[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();
//
// Before the first test it points XDG_CONFIG_HOME at a fresh temporary
// folder, which goes when the program ends (however often --gtest_repeat
// runs the tests). The functions below read the logs written there.
//
// The status logs are the process's: they go on growing from test to test.
// ReadLog gives only what the running test wrote (what was added to a log
// since the test started, or the whole of a log made new or truncated in
// place meanwhile), so a test counts its own lines however many ran before
// it in the process. Each call reads on from where the last one stopped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Registers the environment (once, however often it is called).
testing::Environment* UseTemporaryUserData();

// The folder "Log" of the temporary user data directory.
std::string LogDir();
// The path of a file in the log folder, and what the running test wrote
// to it ("" when missing).
std::string LogFile(const std::string& name);
std::string ReadLog(const std::string& name);

// What the running test wrote to "resources.log", where readers report the
// records they refused, and the lines of it that report a dropped record.
std::string ResourcesLog();
std::vector<std::string> RefusalLines();

} // namespace test
