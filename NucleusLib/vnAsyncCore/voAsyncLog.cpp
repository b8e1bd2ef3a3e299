#include "vnAsyncCore/voAsyncLog.h"

#include "voStatusLog/voStatusLog.h"

void LogMsg(ELogSeverity, const ST::string& text) {
    try {
        voStatusLog::AddLineS("OLD_ASYNC_LOG.log", text);
    } catch (...) {
        // A log file that cannot be locked or written loses the line; the
        // network code goes on either way.
    }
}
