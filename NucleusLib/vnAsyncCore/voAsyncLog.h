// The network log: one status log, "OLD_ASYNC_LOG.log", that every layer of
// the server connections writes to from any of its threads.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"

// Accepted for the callers' sake; every line is written the same way.
enum ELogSeverity {
    kLogDebug,
    kLogPerf,
    kLogError,
    kLogFatal,
    kNumLogSeverity,
};

// Adds one line to the network log, found among the open logs or opened.
// When no log can be written the line is lost and nobody is told.
void LogMsg(ELogSeverity severity, const ST::string& text);

// The same with "{}" placeholders filled from the values first.
template <typename... Args>
void LogMsg(ELogSeverity severity, const char* format, const Args&... args) {
    LogMsg(severity, ST::format(format, args...));
}
