// The command tree the console tests run against, and what its handlers saw.
//
// Every handler of the test command files records one call as text:
// the command's full name and its values, "Net.Voice.Echo(b:true)".
#pragma once

#include "vfConsoleCore/vfConsoleCmd.h"

#include <string>
#include <vector>

namespace test {

// Calls recorded since the last ClearConsoleCalls, oldest first.
std::vector<std::string>& ConsoleCalls();
void ClearConsoleCalls();
void RecordConsoleCall(const char* fullName, int32_t numParams, const vfConsoleCmdParam* params);

// Lines printed through CapturePrint since the last ClearConsoleCalls.
std::vector<std::string>& PrintedLines();
void CapturePrint(const ST::string& line);

} // namespace test
