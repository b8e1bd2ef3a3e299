// The logging commands of the base group: DisableLogging, EnableLogging and
// DumpLogs. A program names the file with VF_CONSOLE_USE_FILE(Logging).
//
// DumpLogs copies into a folder below the log folder; the status log
// manager takes only a plain folder name there (no path separator, no "."
// or ".."), so a console line cannot copy the logs anywhere else.
#include "vfConsoleCore/vfConsoleCmd.h"
#include "voStatusLog/voStatusLog.h"

VF_CONSOLE_FILE(Logging, kConsoleOrderLogging)

VF_CONSOLE_BASE_CMD(DisableLogging, "", "Turns off logging") {
    voStatusLog::fLoggingOff = 1;
}

VF_CONSOLE_BASE_CMD(EnableLogging, "", "Turns on logging") {
    voStatusLog::fLoggingOff = 0;
}

VF_CONSOLE_BASE_CMD(DumpLogs, "string folderName",
                    "Dumps all current logs to the folder specified, relative to the log folder") {
    voStatusLogMgr::GetInstance().DumpLogs(params[0].AsFileName());
}
