#include "CoreLib/crException.h"

#include <cinttypes>
#include <cstdio>

namespace {

const char* ErrorName(crErrorEnum error) {
    switch (error) {
    case kNo_crError:
        return "kNo_crError";
    case kNilParam_crError:
        return "kNilParam_crError";
    case kBadParam_crError:
        return "kBadParam_crError";
    case kInternal_crError:
        return "kInternal_crError";
    case kOS_crError:
        return "kOS_crError";
    case crErrorEnum_MAX:
        break;
    }
    return "crErrorEnum_MAX";
}

} // namespace

crException::crException(crErrorEnum error, int64_t param) noexcept : fError(error), fParam(param) {
    // snprintf cuts to the buffer and always terminates it.
    std::snprintf(fWhat, sizeof(fWhat), "%s (%" PRId64 ")", ErrorName(error), param);
}

crException::~crException() = default;
