// Shared by the status-log tests: log files read line by line, and a look at
// a log's display lines. The log folder itself is the program's temporary
// user data directory (support/UserData.h).
#pragma once

#include "support/UserData.h"
#include "voStatusLog/voStatusLog.h"

#include <string>
#include <vector>

namespace logtest {

using test::LogDir;
using test::LogFile;
using test::ReadLog;

// Whether a file of the log folder exists.
bool LogExists(const std::string& name);

// The log's lines as the file holds them (without their line feeds).
std::vector<std::string> FileLines(const std::string& name);

// Read access to what a log keeps for the on-screen display.
class Peek : public voStatusLogDrawerStub {
public:
    void Draw(voStatusLog* current, voStatusLog* list) override {
        fCurrent = current;
        fList = list;
        ++fDraws;
    }

    static std::vector<std::string> Lines(const voStatusLog* log);
    // The lines that contain part; none for a null log.
    static std::vector<std::string> LinesWith(const voStatusLog* log, const std::string& part);
    static std::vector<uint32_t> Colors(const voStatusLog* log) { return IGetColors(log); }
    static uint32_t Flags(const voStatusLog* log) { return IGetFlags(log); }
    static uint32_t MaxNumLines(const voStatusLog* log) { return IGetMaxNumLines(log); }
    // The names of the manager's list from `head` on, in list order.
    static std::vector<std::string> Names(const voStatusLog* head);

    voStatusLog* fCurrent = nullptr;
    voStatusLog* fList = nullptr;
    int fDraws = 0;
};

} // namespace logtest
