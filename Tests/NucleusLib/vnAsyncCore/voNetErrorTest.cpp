/*
 * Checks the two text lookups for network error codes, one giving an identifier and one giving
 * display text, against a table of expected pairs. The table holds raw integers, so the first test
 * says nothing about which number belongs to which enumerator. The second test covers that by
 * pinning a few enumerators to their numbers.
 */
#include "vnAsyncCore/voNetError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ErrorCase {
    // A plain integer, so that a row can also hold values outside the run of codes from -1 to 48,
    // such as -2 and 49.
    int32_t fCode;
    // Reserved codes still have a name of their own: 24 gives kNetErrReserved24 here but "Unknown
    // Error" as display text.
    const wchar_t* fName;
    // The two fallbacks are independent: -1 has the display text "Pending" although its name falls
    // back to ErrUnknown.
    const wchar_t* fDisplay;
};

// Every value the table gives a text, and the values around it.
const ErrorCase kCases[] = {
    {-2, L"ErrUnknown", L"Unknown Error"},
    {-1, L"ErrUnknown", L"Pending"},
    {0, L"kNetSuccess", L"Success"},
    {1, L"kNetErrInternalError", L"Internal Error"},
    {2, L"kNetErrTimeout", L"No Response From Server"},
    {3, L"kNetErrBadServerData", L"Invalid Server Data"},
    {4, L"kNetErrAgeNotFound", L"Age Not Found"},
    {5, L"kNetErrConnectFailed", L"Network Connection Failed"},
    {6, L"kNetErrDisconnected", L"Disconnected From Server"},
    {7, L"kNetErrFileNotFound", L"File Not Found"},
    {8, L"kNetErrOldBuildId", L"Old Build"},
    {9, L"kNetErrRemoteShutdown", L"Remote Shutdown"},
    {10, L"kNetErrTimeoutOdbc", L"Database Timeout"},
    {11, L"kNetErrAccountAlreadyExists", L"Account Already Exists"},
    {12, L"kNetErrPlayerAlreadyExists", L"Player Already Exists"},
    {13, L"kNetErrAccountNotFound", L"Account Not Found"},
    {14, L"kNetErrPlayerNotFound", L"Player Not Found"},
    {15, L"kNetErrInvalidParameter", L"Invalid Parameter"},
    {16, L"kNetErrNameLookupFailed", L"Name Lookup Failed"},
    {17, L"kNetErrLoggedInElsewhere", L"Logged In Elsewhere"},
    {18, L"kNetErrVaultNodeNotFound", L"Vault Node Not Found"},
    {19, L"kNetErrMaxPlayersOnAcct", L"Max Players On Account"},
    {20, L"kNetErrAuthenticationFailed", L"Authentication Failed"},
    {21, L"kNetErrStateObjectNotFound", L"State Object Not Found"},
    {22, L"kNetErrLoginDenied", L"Login Denied"},
    {23, L"kNetErrCircularReference", L"Circular Reference"},
    {24, L"kNetErrReserved24", L"Unknown Error"},
    {25, L"kNetErrReserved25", L"Unknown Error"},
    {26, L"kNetErrReserved26", L"Unknown Error"},
    {27, L"kNetErrReserved27", L"Unknown Error"},
    {28, L"kNetErrPlayerNameInvalid", L"Player Name Invalid"},
    {29, L"kNetErrNotSupported", L"Not Supported"},
    {30, L"kNetErrServiceForbidden", L"Service Forbidden"},
    {31, L"kNetErrAuthTokenTooOld", L"Auth Token Too Old"},
    {32, L"kNetErrMustUseKoValinClient", L"Must Use KoValin Client"},
    {33, L"kNetErrTooManyFailedLogins", L"Too Many Failed Logins"},
    {34, L"kNetErrKoValinConnectionFailed", L"KoValin: Connection Failed"},
    {35, L"kNetErrKVTooManyAuthOptions", L"KoValin: Too Many Auth Options"},
    {36, L"kNetErrKVMissingParameter", L"KoValin: Missing Parameter"},
    {37, L"kNetErrKVServerError", L"KoValin: Server Error"},
    {38, L"kNetErrAccountBanned", L"Account has been banned"},
    {39, L"kNetErrKickedByQSA", L"Account kicked by QSA"},
    {40, L"kNetErrScoreWrongType", L"Wrong score type for operation"},
    {41, L"kNetErrScoreNotEnoughPoints", L"Not enough points"},
    {42, L"kNetErrScoreAlreadyExists", L"Non-fixed score already exists"},
    {43, L"kNetErrScoreNoDataFound", L"No score data found"},
    {44, L"kNetErrInviteNoMatchingPlayer", L"Invite: Couldn't find player"},
    {45, L"kNetErrInviteTooManyHoods", L"Invite: Too many hoods"},
    {46, L"kNetErrReserved46", L"Unknown Error"},
    {47, L"kNetErrServerBusy", L"Server Busy"},
    {48, L"kNetErrVaultNodeAccessViolation", L"Vault Node Access Violation"},
    {49, L"ErrUnknown", L"Unknown Error"},
};

TEST(NetError, NamesAndDisplayTextsFollowTheTable) {
    for (const ErrorCase& c : kCases) {
        // A failed EXPECT doesn't end the loop, so the trace tells which code each failure belongs
        // to.
        SCOPED_TRACE(c.fCode);
        const auto code = static_cast<ENetError>(c.fCode);
        // Wrapping the result compares characters; two bare wide pointers would be compared by
        // address. It also means the lookup must return a non-null string even for -2 and 49.
        EXPECT_EQ(std::wstring(NetErrorAsString(code)), c.fName);
        EXPECT_EQ(std::wstring(NetErrorToString(code)), c.fDisplay);
    }
}

TEST(NetError, EnumeratorsKeepTheirWireValues) {
    EXPECT_EQ(kNetPending, -1);
    EXPECT_EQ(kNetErrVaultNodeNotFound, 18);
    EXPECT_EQ(kNetErrServerBusy, 47);
    // One past the last code, 48, with -1 not counted. Appending a code changes this number and
    // also the table's row for 49, which expects the fallback texts.
    EXPECT_EQ(kNumNetErrors, 49);
}

} // namespace
