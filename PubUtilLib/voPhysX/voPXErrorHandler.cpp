#include "voPhysX/voPXErrorHandler.h"

#include "voStatusLog/voStatusLog.h"

void voPXErrorHandler::reportError(int32_t code, const char* message, const char* file, int line) {
    const char* prefix = nullptr;
    uint32_t color = voStatusLog::kRed;
    switch (code) {
    case kDebugInfo:
        prefix = "Bullet INFO";
        color = voStatusLog::kYellow;
        break;
    case kDebugWarning:
        prefix = "Bullet WARNING";
        color = voStatusLog::kYellow;
        break;
    case kInvalidParameter:
        prefix = "Bullet INVALID PARAMETER";
        break;
    case kInvalidOperation:
        prefix = "Bullet INVALID OPERATION";
        break;
    case kInternalError:
        prefix = "Bullet INTERNAL ERROR";
        break;
    case kAbort:
        prefix = "Bullet ABORT";
        break;
    default:
        return;
    }
    // The log is found by name, or made with the manager's default settings
    // when the error comes before the simulation manager made its own.
    voStatusLog::AddLineS("Simulation.log", color,
                          ST::format("{}: '{}' File: {} Line: {}", prefix, message ? message : "",
                                     file ? file : "", line));
}
