// ENetError: the result code of every network request, as the servers send
// it in their replies and in the connect-phase error packet (on the wire an
// unsigned 32-bit little-endian number), with its enumerator name and the
// text shown to the player.
//
// Other layers may declare the type opaquely (enum ENetError : int32_t;) and
// include this header only where they need the values.
#pragma once

#include <cstdint>

enum ENetError : int32_t {
    kNetPending = -1,
    kNetSuccess = 0,
    kNetErrInternalError = 1,
    kNetErrTimeout = 2,
    kNetErrBadServerData = 3,
    kNetErrAgeNotFound = 4,
    kNetErrConnectFailed = 5,
    kNetErrDisconnected = 6,
    kNetErrFileNotFound = 7,
    kNetErrOldBuildId = 8,
    kNetErrRemoteShutdown = 9,
    kNetErrTimeoutOdbc = 10,
    kNetErrAccountAlreadyExists = 11,
    kNetErrPlayerAlreadyExists = 12,
    kNetErrAccountNotFound = 13,
    kNetErrPlayerNotFound = 14,
    kNetErrInvalidParameter = 15,
    kNetErrNameLookupFailed = 16,
    kNetErrLoggedInElsewhere = 17,
    kNetErrVaultNodeNotFound = 18,
    kNetErrMaxPlayersOnAcct = 19,
    kNetErrAuthenticationFailed = 20,
    kNetErrStateObjectNotFound = 21,
    kNetErrLoginDenied = 22,
    kNetErrCircularReference = 23,
    // 24 to 27 and 46 are results the servers may send; the client gives
    // them no meaning of its own.
    kNetErrReserved24 = 24,
    kNetErrReserved25 = 25,
    kNetErrReserved26 = 26,
    kNetErrReserved27 = 27,
    kNetErrPlayerNameInvalid = 28,
    kNetErrNotSupported = 29,
    kNetErrServiceForbidden = 30,
    kNetErrAuthTokenTooOld = 31,
    kNetErrMustUseKoValinClient = 32,
    kNetErrTooManyFailedLogins = 33,
    kNetErrKoValinConnectionFailed = 34,
    kNetErrKVTooManyAuthOptions = 35,
    kNetErrKVMissingParameter = 36,
    kNetErrKVServerError = 37,
    kNetErrAccountBanned = 38,
    kNetErrKickedByQSA = 39,
    kNetErrScoreWrongType = 40,
    kNetErrScoreNotEnoughPoints = 41,
    kNetErrScoreAlreadyExists = 42,
    kNetErrScoreNoDataFound = 43,
    kNetErrInviteNoMatchingPlayer = 44,
    kNetErrInviteTooManyHoods = 45,
    kNetErrReserved46 = 46,
    kNetErrServerBusy = 47,
    kNetErrVaultNodeAccessViolation = 48,
    kNumNetErrors = 49,
};

// The display text: "Pending" for kNetPending, "Unknown Error" outside the
// table. Pure lookups, callable from any thread.
const wchar_t* NetErrorToString(ENetError code);

// The enumerator name: "ErrUnknown" outside 0 to 48.
const wchar_t* NetErrorAsString(ENetError code);
