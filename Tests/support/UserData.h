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
// folder, which goes when the program ends. The functions below read the
// logs written there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Registers the environment (once, however often it is called).
testing::Environment* UseTemporaryUserData();

// The folder "Log" of the temporary user data directory.
std::string LogDir();
// The path of a file in the log folder, and its content ("" when missing).
std::string LogFile(const std::string& name);
std::string ReadLog(const std::string& name);

// Everything written so far to "resources.log", where readers report the
// records they refused, and the lines of it that report a dropped record.
std::string ResourcesLog();
std::vector<std::string> RefusalLines();

} // namespace test
