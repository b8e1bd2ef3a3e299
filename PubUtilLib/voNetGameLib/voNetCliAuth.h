// The auth client: the one connection to the auth server and the account's
// requests that ride on it (log-in, player choice, creation and deletion,
// password change).
//
// The connection is made from a name lookup, registered with the server,
// kept alive by pings and reconnected after a short pause when it drops
// while the server was recently heard from. Requests are transactions of
// the net core: they wait for an active connection (one the server has
// answered the register request on), and every callback runs on the thread
// that pumps the transaction list, never inside the request call.
//
// The module starts and stops with the net core (NetClientInitialize,
// NetClientDestroy); NetCliAuthInstall, which every entry below calls,
// hooks it in. Requests and setters may be called from any thread.
#pragma once

#include "CoreLib/stString.h"
#include "vnAsyncCore/voNetError.h"
#include "vnEncryption/voCryptHash.h"
#include "vnUUID/voUUID.h"

#include <cstdint>
#include <functional>

// The server's capability bits.
enum EServerCaps {
    kCapsScoreLeaderBoards = 0,
    kCapsGameMgrBlueSpiral = 1,
    kCapsGameMgrClimbingWall = 2,
    kCapsGameMgrTavo = 3,
    kCapsGameMgrMarker = 4,
    kCapsGameMgrTTT = 5,
    kCapsGameMgrVarSync = 6,
};

enum EBillingType {
    kBillingTypeFree = 0,
    kBillingTypePaidSubscriber = 1,
    kBillingTypeKoValin = 2,
};

enum EAccountRoles : uint32_t {
    kAccountRoleDisabled = 0,
    kAccountRoleAdmin = 0x1,
    kAccountRoleDeveloper = 0x2,
    kAccountRoleBetaTester = 0x4,
    kAccountRoleUser = 0x8,
    kAccountRoleSpecialEvent = 0x10,
    kAccountRoleBanned = 0x10000,
};

constexpr uint32_t kMaxPlayersPerAccount = 6;

struct NetCliAuthPlayerInfo {
    uint32_t playerInt = 0;
    ST::string playerName;
    ST::string avatarShape;
    uint32_t playerFlags = 0;
    uint32_t explorer = 0; // non-zero for an explorer, 0 for a visitor
};

using FNetCliAuthConnectCallback = std::function<void()>;
using FNotifyNewBuildHandler = std::function<void()>;
using FNetCliAuthLoginRequestCallback = std::function<void(
    ENetError result, const voUUID& accountId, uint32_t accountFlags, uint32_t billingType,
    const NetCliAuthPlayerInfo players[], uint32_t playerCount)>;
using FNetCliAuthSetPlayerRequestCallback = std::function<void(ENetError result)>;
using FNetCliAuthPlayerCreateRequestCallback =
    std::function<void(ENetError result, const NetCliAuthPlayerInfo& playerInfo)>;
using FNetCliAuthPlayerDeleteRequestCallback = std::function<void(ENetError result)>;
using FNetCliAuthAccountChangePasswordRequestCallback = std::function<void(ENetError result)>;

// Hooks the module into the net core's start and shutdown; once is enough,
// more calls do nothing.
void NetCliAuthInstall();

// Connection
// Looks up the first address (a port in the text wins over the client port)
// and connects to what it finds; an empty list does nothing.
void NetCliAuthStartConnect(const ST::string addrList[], uint32_t addrCount);
void NetCliAuthDisconnect();
void NetCliAuthAutoReconnectEnable(bool enable);
// True once the server has answered the register request on the current
// connection (requests go out from then on).
bool NetCliAuthQueryConnected();
bool NetCliAuthCheckCap(uint32_t cap);
void NetCliAuthSetConnectCallback(FNetCliAuthConnectCallback callback);
void NetCliAuthSetNotifyNewBuildHandler(FNotifyNewBuildHandler handler);
// The key received with the last log-in reply.
void NetCliAuthGetEncryptionKey(uint32_t key[], size_t size);

// The report that a debugger traces the client: sent at most once per
// connection, and only when the check says so. The frame loop calls it
// every frame. The check is crIsDebuggerAttached unless a test replaces it
// (null restores it).
void NetCliAuthLogClientDebuggerConnect();
void NetCliAuthSetDebuggerCheck(bool (*check)());

// Account
// The 20-byte hash an account logs in with: the name-and-password hash for
// an e-mail name outside the "kovalin" domain, else the SHA-1 of the
// password with the bytes of each 32-bit word reversed.
bool NetCliAuthUsesEmailForm(const ST::string& accountName);
void NetCliAuthHashAccountPassword(const ST::string& accountName, const ST::string& password,
                                   ShaDigest hash);

void NetCliAuthLoginRequest(const ST::string& accountName, const ShaDigest accountHash,
                            const std::u16string& authToken, const std::u16string& os,
                            FNetCliAuthLoginRequestCallback callback);
void NetCliAuthSetPlayerRequest(uint32_t playerInt, FNetCliAuthSetPlayerRequestCallback callback);
void NetCliAuthPlayerCreateRequest(const ST::string& playerName, const ST::string& avatarShape,
                                   const ST::string& friendInvite,
                                   FNetCliAuthPlayerCreateRequestCallback callback);
void NetCliAuthPlayerDeleteRequest(uint32_t playerId,
                                   FNetCliAuthPlayerDeleteRequestCallback callback);
void NetCliAuthAccountChangePasswordRequest(
    const ST::string& accountName, const ST::string& password,
    FNetCliAuthAccountChangePasswordRequestCallback callback);

// Files, ages, scores and the other requests of the auth connection.
//
// Replies are read against what they announce: a file list, score list or
// download chunk that does not hold together is refused with one line, the
// connection is dropped and the request completes with
// kNetErrInternalError; nothing is written from it. The reports without a
// reply (traceback, age made public) go out only on an active connection
// and are lost otherwise.

#include <string>
#include <vector>

struct NetCliAuthFileInfo {
    char16_t filename[260] = {}; // zero-terminated
    uint32_t filesize = 0;
};

struct NetGameScore {
    uint32_t scoreId = 0;
    uint32_t ownerId = 0;
    uint32_t createdTime = 0;
    ST::string gameName;
    uint32_t gameType = 0;
    int32_t value = 0;
};

// A public age instance as the server lists it.
struct NetAgeInfo {
    voUUID ageInstId;
    ST::string ageFilename;
    ST::string ageInstName;
    ST::string ageUserName;
    ST::string ageDesc;
    uint32_t ageSequenceNumber = 0;
    uint32_t ageLanguage = 0;
    uint32_t population = 0;
    uint32_t currentPopulation = 0;
};

class crStream;
class voFileName;
struct voNetAddress;

using FNetCliAuthFileListRequestCallback =
    std::function<void(ENetError result, const std::vector<NetCliAuthFileInfo>& files)>;
using FNetCliAuthFileRequestCallback = std::function<void(ENetError result)>;
// The game server's address has port 0: the caller connects on its own port.
using FNetCliAuthAgeRequestCallback =
    std::function<void(ENetError result, uint32_t ageMcpId, uint32_t ageVaultId,
                       const voUUID& ageInstId, const voNetAddress& gameAddr)>;
using FNetCliAuthGetPublicAgeListCallback =
    std::function<void(ENetError result, const std::vector<NetAgeInfo>& ages)>;
using FNetCliAuthCreateScoreCallback =
    std::function<void(ENetError result, uint32_t scoreId, uint32_t createdTime)>;
using FNetCliAuthScoreUpdateCallback = std::function<void(ENetError result)>;
using FNetCliAuthGetScoresCallback =
    std::function<void(ENetError result, const std::vector<NetGameScore>& scores)>;
using FNetCliAuthSendFriendInviteCallback = std::function<void(ENetError result)>;

// Files. The directory is cut to 259 units, the extension to 255. The
// downloaded chunks go into writer at their offsets, in the order they
// arrive, before the callback runs; the writer must live until then.
void NetCliAuthFileListRequest(const std::u16string& directory, const std::u16string& ext,
                               FNetCliAuthFileListRequestCallback callback);
void NetCliAuthFileRequest(const voFileName& filename, crStream* writer,
                           FNetCliAuthFileRequestCallback callback);

// Ages. Age names travel as at most 63 characters.
void NetCliAuthAgeRequest(const ST::string& ageName, const voUUID& ageInstId,
                          FNetCliAuthAgeRequestCallback callback);
void NetCliAuthGetPublicAgeList(const ST::string& ageName,
                                FNetCliAuthGetPublicAgeListCallback callback);
void NetCliAuthSetAgePublic(uint32_t ageInfoId, bool makePublic);

// Scores.
void NetCliAuthScoreCreate(uint32_t ownerId, const ST::string& gameName, uint32_t gameType,
                           int32_t value, FNetCliAuthCreateScoreCallback callback);
void NetCliAuthScoreDelete(uint32_t scoreId, FNetCliAuthScoreUpdateCallback callback);
void NetCliAuthScoreGetScores(uint32_t ownerId, const ST::string& gameName,
                              FNetCliAuthGetScoresCallback callback);
void NetCliAuthScoreAddPoints(uint32_t scoreId, int32_t numPoints,
                              FNetCliAuthScoreUpdateCallback callback);
void NetCliAuthScoreTransferPoints(uint32_t srcScoreId, uint32_t destScoreId, int32_t numPoints,
                                   FNetCliAuthScoreUpdateCallback callback);
void NetCliAuthScoreSetPoints(uint32_t scoreId, int32_t numPoints,
                              FNetCliAuthScoreUpdateCallback callback);
void NetCliAuthScoreGetHighScores(uint32_t ageId, uint32_t maxScores, const ST::string& gameName,
                                  FNetCliAuthGetScoresCallback callback);

// The rest.
void NetCliAuthSendFriendInvite(const ST::string& emailAddress, const ST::string& toName,
                                const voUUID& inviteUuid,
                                FNetCliAuthSendFriendInviteCallback callback);
// A script's traceback; at most 1023 units of it travel.
void NetCliAuthLogPythonTraceback(const std::u16string& traceback);
