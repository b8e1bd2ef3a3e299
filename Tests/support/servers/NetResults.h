// The result codes the servers send, as the protocol numbers them (a code
// travels as an unsigned 32-bit little-endian number).
#pragma once

#include <cstdint>

namespace test {

enum NetResult : uint32_t {
    kNetSuccess = 0,
    kNetErrInternalError = 1,
    kNetErrAgeNotFound = 4,
    kNetErrFileNotFound = 7,
    kNetErrPlayerAlreadyExists = 12,
    kNetErrAccountNotFound = 13,
    kNetErrPlayerNotFound = 14,
    kNetErrInvalidParameter = 15,
    kNetErrLoggedInElsewhere = 17,
    kNetErrMaxPlayersOnAcct = 19,
    kNetErrAuthenticationFailed = 20,
    kNetErrPlayerNameInvalid = 28,
    kNetErrNotSupported = 29,
    kNetErrScoreNotEnoughPoints = 41,
    kNetErrScoreNoDataFound = 43,
};

} // namespace test
