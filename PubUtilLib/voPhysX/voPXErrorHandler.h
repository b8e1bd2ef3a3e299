// voPXErrorHandler: where the physics layer's errors go.
//
// Bullet reports nothing through a callback, so the handler carries the
// layer's own refusals (a non-finite pose, a degenerate shape, a body in no
// world) with the engine's source file and line, in the codes and colours
// the log readers know. Every line goes to "Simulation.log". Nothing here
// ends the process: bad data in a page must not end the client, so even an
// internal error or abort is a log line and the caller goes on without the
// refused object.
#pragma once

#include <cstdint>

class voPXErrorHandler {
public:
    enum ErrorCode : int32_t {
        kNoError = 0,
        kDebugInfo = 1,
        kDebugWarning = 2,
        kInvalidParameter = 4,
        kInvalidOperation = 8,
        kOutOfMemory = 16,
        kInternalError = 32,
        kAbort = 64,
        kPerfWarning = 128,
    };

    // One line for the codes above that have one; other codes write nothing.
    static void reportError(int32_t code, const char* message, const char* file, int line);
};
