#include "voSDL/voSDL.h"

namespace {

double gGameTimeOffset = 0.0;
voSDL::ObjectDebugLog* gObjectDebugLog = nullptr;

} // namespace

double voSDL::GetGameTimeOffset() {
    return gGameTimeOffset;
}

void voSDL::SetGameTimeOffset(double seconds) {
    gGameTimeOffset = seconds;
}

voSDL::ObjectDebugLog* voSDL::GetObjectDebugLog() {
    return gObjectDebugLog;
}

void voSDL::SetObjectDebugLog(ObjectDebugLog* log) {
    gObjectDebugLog = log;
}
