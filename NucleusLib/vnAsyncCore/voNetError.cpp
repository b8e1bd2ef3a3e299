/*
 * Turns a result code into text by using it as an index into a constant table. Both lookups share
 * one range test before they index, and each has its own fallback for a code that fails it. The
 * strings are literals, so the returned pointers stay valid for the whole run and callers must not
 * free them.
 */
#include "vnAsyncCore/voNetError.h"

namespace {

// Rows match codes by position alone. Leaving out a row still compiles: later codes shift to their
// neighbour's text and the last one gets null pointers.
struct NetErrorText {
    const wchar_t* fName;
    const wchar_t* fDisplay;
};

// Indexed by the code; the table must keep one entry per value 0 to 48.
constexpr NetErrorText kNetErrorTexts[kNumNetErrors] = {
    {L"kNetSuccess", L"Success"},
    {L"kNetErrInternalError", L"Internal Error"},
    {L"kNetErrTimeout", L"No Response From Server"},
    {L"kNetErrBadServerData", L"Invalid Server Data"},
    {L"kNetErrAgeNotFound", L"Age Not Found"},
    {L"kNetErrConnectFailed", L"Network Connection Failed"},
    {L"kNetErrDisconnected", L"Disconnected From Server"},
    {L"kNetErrFileNotFound", L"File Not Found"},
    {L"kNetErrOldBuildId", L"Old Build"},
    {L"kNetErrRemoteShutdown", L"Remote Shutdown"},
    {L"kNetErrTimeoutOdbc", L"Database Timeout"},
    {L"kNetErrAccountAlreadyExists", L"Account Already Exists"},
    {L"kNetErrPlayerAlreadyExists", L"Player Already Exists"},
    {L"kNetErrAccountNotFound", L"Account Not Found"},
    {L"kNetErrPlayerNotFound", L"Player Not Found"},
    {L"kNetErrInvalidParameter", L"Invalid Parameter"},
    {L"kNetErrNameLookupFailed", L"Name Lookup Failed"},
    {L"kNetErrLoggedInElsewhere", L"Logged In Elsewhere"},
    {L"kNetErrVaultNodeNotFound", L"Vault Node Not Found"},
    {L"kNetErrMaxPlayersOnAcct", L"Max Players On Account"},
    {L"kNetErrAuthenticationFailed", L"Authentication Failed"},
    {L"kNetErrStateObjectNotFound", L"State Object Not Found"},
    {L"kNetErrLoginDenied", L"Login Denied"},
    {L"kNetErrCircularReference", L"Circular Reference"},
    {L"kNetErrReserved24", L"Unknown Error"},
    {L"kNetErrReserved25", L"Unknown Error"},
    {L"kNetErrReserved26", L"Unknown Error"},
    {L"kNetErrReserved27", L"Unknown Error"},
    {L"kNetErrPlayerNameInvalid", L"Player Name Invalid"},
    {L"kNetErrNotSupported", L"Not Supported"},
    {L"kNetErrServiceForbidden", L"Service Forbidden"},
    {L"kNetErrAuthTokenTooOld", L"Auth Token Too Old"},
    {L"kNetErrMustUseKoValinClient", L"Must Use KoValin Client"},
    {L"kNetErrTooManyFailedLogins", L"Too Many Failed Logins"},
    {L"kNetErrKoValinConnectionFailed", L"KoValin: Connection Failed"},
    {L"kNetErrKVTooManyAuthOptions", L"KoValin: Too Many Auth Options"},
    {L"kNetErrKVMissingParameter", L"KoValin: Missing Parameter"},
    {L"kNetErrKVServerError", L"KoValin: Server Error"},
    {L"kNetErrAccountBanned", L"Account has been banned"},
    {L"kNetErrKickedByQSA", L"Account kicked by QSA"},
    {L"kNetErrScoreWrongType", L"Wrong score type for operation"},
    {L"kNetErrScoreNotEnoughPoints", L"Not enough points"},
    {L"kNetErrScoreAlreadyExists", L"Non-fixed score already exists"},
    {L"kNetErrScoreNoDataFound", L"No score data found"},
    {L"kNetErrInviteNoMatchingPlayer", L"Invite: Couldn't find player"},
    {L"kNetErrInviteTooManyHoods", L"Invite: Too many hoods"},
    {L"kNetErrReserved46", L"Unknown Error"},
    {L"kNetErrServerBusy", L"Server Busy"},
    {L"kNetErrVaultNodeAccessViolation", L"Vault Node Access Violation"},
};

// The enum has a fixed 32-bit type, so a number cast to it may hold a value with no enumerator.
// The type is signed, hence both bounds: -1 and 49 fail, 0 and 48 pass.
bool IsInTable(ENetError code) {
    return code >= 0 && code < kNumNetErrors;
}

} // namespace

const wchar_t* NetErrorToString(ENetError code) {
    if (IsInTable(code))
        return kNetErrorTexts[code].fDisplay;
    // kNetPending is -1 and has no row, so it is told apart here. Code 49 gives the same text as
    // the reserved code 24, so this text does not identify a code.
    return code == kNetPending ? L"Pending" : L"Unknown Error";
}

// Unlike the display text, the name keeps reserved codes apart: 24 gives "kNetErrReserved24".
// kNetPending has no case of its own here and yields "ErrUnknown".
const wchar_t* NetErrorAsString(ENetError code) {
    return IsInTable(code) ? kNetErrorTexts[code].fName : L"ErrUnknown";
}
