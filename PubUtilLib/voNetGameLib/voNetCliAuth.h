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
