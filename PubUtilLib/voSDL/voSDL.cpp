/*
 * Forwards the game-time offset to voClientUnifiedTime, so no second copy can drift from it, and
 * keeps the debug log pointer, null until set.
 */
#include "voSDL/voSDL.h"

#include "voUnifiedTime/voClientUnifiedTime.h"

namespace {

voSDL::ObjectDebugLog* gObjectDebugLog = nullptr;

} // namespace

double voSDL::GetGameTimeOffset() {
    return voClientUnifiedTime::GetSysTimeOffset();
}

void voSDL::SetGameTimeOffset(double seconds) {
    voClientUnifiedTime::SetSysTimeOffset(seconds);
}

voSDL::ObjectDebugLog* voSDL::GetObjectDebugLog() {
    return gObjectDebugLog;
}

void voSDL::SetObjectDebugLog(ObjectDebugLog* log) {
    gObjectDebugLog = log;
}
