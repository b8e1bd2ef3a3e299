/*
 * Runs the client's connections to the gatekeeper, auth, file and game servers through free
 * functions over process-wide state. NetCommStartup comes first, then the account data,
 * NetCommConnect and NetCommAuthenticate, whose outcome is polled with NetCommIsLoginComplete
 * while NetCommUpdate pumps the network. Completions run in that pump, change the account, player
 * and age records and mostly end in a message posted inside this process. Network errors at first
 * just end the log-in wait; once NetCommActivatePostInitErrorHandler or
 * NetCommActivateMsgDispatchers has run, they take the network down. Incoming game buffers become
 * net messages for the one installed handler.
 */
#include "voNetClientComm/voNetComm.h"

#include "voNetClientComm/voNetMsgHandler.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voProduct.h"
#include "crResMgr.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnFactory/voFactory.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetProtocol.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voFile/voStreamSource.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voNetApp.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voSpawnPointInfo.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthVault.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetGameLib/voNetCliGateKeeper.h"
#include "voNetMessage/voNetMessage.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultInbox.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNotices.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const ST::string gStartupAgeName = "StartUp";
const voUUID gStartupAgeInst;
ST::string gAccountName;
ShaDigest gAccountHash{};
std::u16string gAuthToken;
std::u16string gOs;
// Log-in state as a pair: gAuthResult speaks for the current log-in only once gLoginComplete is
// true. Both the log-in completion and the start-up error handler set them.
bool gLoginComplete = false;
ENetError gAuthResult = kNetErrAuthenticationFailed;
// Ends the address waits of NetCommConnect. It stays set until the next NetCommStartup.
bool gNetError = false;
ST::string gAuthAddr, gFileAddr;
bool gAuthAddrReceived = false, gFileAddrReceived = false;
bool gNeedAvatarLoad = true;
voNetMsgHandler* gHandler = nullptr;
// True while NetCommUpdate is inside the pump, so that a callback calling it again returns at
// once.
std::atomic<bool> gUpdating{false};
// Set when the gatekeeper's lookup or connection failed: its address
// requests may then never complete, and the connect must not wait for them.
std::atomic<bool> gGateKeeperFailed{false};

// The net core counts its starts: an error that already destroyed it must
// not make the shutdown destroy it a second time, or the next start-up
// would be swallowed by the count.
bool gCoreUp = false;

void DestroyNetCore(bool wait) {
    if (!gCoreUp)
        return;
    gCoreUp = false;
    NetClientDestroy(wait);
}

// A missing vault node counts as success, so callers go on with their success path when the server
// merely had no such node.
bool Succeeded(ENetError result) {
    return result <= kNetSuccess || result == kNetErrVaultNodeNotFound;
}

ST::string ErrorText(ENetError error) {
    return ST::string::from_wchar(NetErrorToString(error));
}

void DebugLine(const ST::string& text) {
    voNetApp::StaticDebugMsg(text);
}

// Needs an app instance; without one the text is dropped.
void ErrorLine(const ST::string& text) {
    if (voNetApp* app = voNetApp::GetInstance())
        app->ErrorMsg(text);
}

// Broadcast to the receivers of exactly the message's class, in this
// process only.
void Post(voMessage* msg) {
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    msg->Send();
}

void PostAccountUpdate(uint32_t type, ENetError result, uint32_t playerInt) {
    auto* msg = new voAccountUpdateMsg;
    msg->SetUpdateType(type);
    msg->SetResult(static_cast<uint32_t>(result));
    msg->SetPlayerInt(playerInt);
    Post(msg);
}

// The text must not be null, which callers check first. Text of at most max units passes
// unchanged: with max 8, a 5-unit name is kept whole and a 12-unit one is cut.
std::u16string Cut(const char16_t* text, size_t max) {
    std::u16string out(text);
    if (out.size() > max)
        out.resize(ST::utf16_cut_length(out, max));
    return out;
}

// In force from NetCommStartup until the post-init handler replaces it. It turns a connection
// error into a finished, failed log-in, so that code polling NetCommIsLoginComplete does not wait
// forever. The core stays up.
void IPreInitNetErrorCallback(ENetProtocol protocol, ENetError error) {
    if (protocol == kNetProtocolCli2GateKeeper)
        gGateKeeperFailed = true;
    gAuthResult = error;
    gLoginComplete = true;
}

// Handler for a running session: destroys the core, logs the reason and sends the app a message
// with the text for the player.
void INetErrorCallback(ENetProtocol protocol, ENetError error) {
    if (protocol == kNetProtocolCli2GateKeeper)
        gGateKeeperFailed = true;
    // Done without waiting, so transactions may be left over; NetCommShutdown drains them.
    // Clearing gCoreUp on the way keeps that shutdown from destroying the core twice.
    DestroyNetCore(false);
    ST::string text;
    if (error == kNetErrKickedByQSA) {
        text = "You have been kicked by a QSA.";
    } else {
        text = ST::format("Network error {}, {}.\nprotocol: {}\n", static_cast<uint32_t>(error),
                          ErrorText(error), NetProtocolToString(protocol));
        gNetError = true;
    }
    // The text is the game's dialog; the log says in one line which
    // connection went and why.
    ErrorLine(
        ST::format("{}: {}; the network is off", NetProtocolToString(protocol), ErrorText(error)));
    auto* msg = new voNetClientMgrMsg(voNetClientMgrMsg::kCmdDisableNet, true, text.c_str());
    // This message goes to the app's key alone, so the broadcast flag is cleared instead of being
    // set as Post does.
    msg->SetBCastFlag(voMessage::kBCastByExactType, false);
    voKey receiver;
    if (voNetApp* app = voNetApp::GetInstance())
        receiver = app->GetKey();
    msg->Send(receiver);
}

// Shows a chat line only when there is somewhere to show it: a resource manager, an active player
// and an age instance must all exist, otherwise the notice is dropped.
void INotifyNewBuildCallback() {
    if (!crgResMgr::ResMgr() || NetCommGetPlayer().playerInt == 0 ||
        NetCommGetAge().ageInstId.IsNull())
        return;
    auto* msg = new vfTakMsg(vfTakMsg::kHACKChatMsg);
    msg->fUser = "Updater Service";
    msg->fString = "Zel has been updated. Please quit the game and log back in.";
    if (auto* app = voNetClientApp::ConvertNoRef(voNetApp::GetInstance()))
        msg->fPlayerID = app->GetPlayerID();
    msg->fFlags = vfTakMsg::kAdminMsg;
    // Both network flags are cleared so that the line stays with this client and is not passed on
    // to other players.
    msg->SetBCastFlag(voMessage::kNetPropagate, false);
    msg->SetBCastFlag(voMessage::kNetForce, false);
    Post(msg);
}

void INotifyAuthConnectedCallback() {
    if (crgResMgr::ResMgr())
        Post(new voNetCommAuthConnectedMsg);
}

// Pumps until the flag is set, or a network error or the gatekeeper's
// failure ends the wait.
void WaitFor(const bool& received) {
    while (!received && !gNetError && !gGateKeeperFailed) {
        // The completion that sets the flag runs inside this pump, so sleeping alone would never
        // end the wait. It calls the core directly because NetCommUpdate would do nothing if the
        // wait had begun inside an update.
        NetClientUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Last step of NetCommSetActivePlayer, reached on success and on failure alike. Listeners get the
// outcome twice: as an active-player message carrying the caller's param, and as an account update
// carrying the player id.
void PlayerInitCallback(ENetError result, void* param) {
    if (Succeeded(result)) {
        voAgeInfoStruct info;
        info.SetAgeFilename("city");
        // A player who owns no link to this age is left as is; the inbox is processed either way.
        if (crRef<RelVaultNode> link = VaultGetOwnedAgeLink(&info))
            VaultAgeLinkNode(link.Get())
                .AddSpawnPoint(voSpawnPointInfo("Ferry Terminal", "LinkInPointFerry"));
        VaultProcessPlayerInbox();
    } else {
        // Reset before the messages go out, so the account update for a failed switch reports
        // player 0.
        NetCommSetActivePlayerRecord(0);
    }
    auto* msg = new voNetCommActivePlayerMsg;
    msg->result = result;
    msg->param = param;
    Post(msg);
    PostAccountUpdate(voAccountUpdateMsg::kActivePlayer, result, NetCommGetPlayer().playerInt);
}

void INetCliGameJoinAgeRequestCallback(ENetError result, void* param) {
    auto* msg = new voNetCommLinkToAgeMsg;
    msg->result = result;
    msg->param = param;
    Post(msg);
}

std::vector<NetCommPlayer> WithPlayer(NetCommPlayer player) {
    std::vector<NetCommPlayer> list = NetCommGetPlayerList();
    list.push_back(std::move(player));
    return list;
}

// Replaces the list, keeping the active player by id.
void ReplacePlayers(std::vector<NetCommPlayer> list) {
    // Taken before the new list goes in, because this id is what makes the same player active
    // again afterwards.
    const uint32_t active = NetCommGetPlayer().playerInt;
    NetCommSetPlayerList(std::move(list));
    NetCommSetActivePlayerRecord(active);
}

} // namespace

// Brings up the async core, installs the four protocol clients, then initializes the net core.
// NetCommShutdown takes the two cores down in the opposite order.
void NetCommStartup() {
    AsyncCoreInitialize();
    DebugLine(ST::format("Client: {}", voProduct::ProductString()));
    NetCliAuthInstall();
    NetCliFileInstall();
    NetCliGameInstall();
    NetCliGateKeeperInstall();
    NetClientInitialize();
    // Set only here, which lets DestroyNetCore match one destroy to each start.
    gCoreUp = true;
    // An error of the last session must not end this one's waits.
    gNetError = false;
    NetClientSetErrorHandler(IPreInitNetErrorCallback);
    NetCommAge& age = NetCommGetStartupAge();
    age.ageDatasetName = gStartupAgeName;
    age.ageInstId = gStartupAgeInst;
    age.SetSpawnPtName("LinkInPointDefault");
}

// Disconnects the servers first, then destroys the net core, and the async core beneath it last.
// If an error or NetCommEnableNet already destroyed the net core, that step does nothing.
void NetCommShutdown() {
    NetCliGameDisconnect();
    NetCliAuthDisconnect();
    NetCliFileDisconnect();
    DestroyNetCore(true);
    AsyncCoreDestroy(30000);
    // A core already destroyed without waiting (the net disabled before
    // shutdown) left its last transactions, and those its closing sockets
    // reported since, undelivered: they are completed and freed here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Pumps the transaction list directly, since the net core is gone by now. Completion callbacks
    // can still run here, so whatever they touch must outlive this call. The deadline keeps a
    // stuck transaction from hanging the exit.
    while (Ngl::NetTransLiveCount() != 0 && std::chrono::steady_clock::now() < deadline) {
        Ngl::NetTransUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Only switches off: passing true does nothing, and a destroyed core comes back through
// NetCommStartup.
void NetCommEnableNet(bool enabled, bool wait) {
    if (!enabled)
        DestroyNetCore(wait);
}

// Only stores the values; NetCommAuthenticate sends them, so this has to be called before it.
void NetCommSetAccountUsernamePassword(const ST::string& accountName,
                                       const ShaDigest namePassHash) {
    gAccountName = accountName;
    // The size is taken from the global because an array parameter is really a pointer, whose
    // sizeof would be the pointer's size.
    std::memcpy(gAccountHash, namePassHash, sizeof(gAccountHash));
}

void NetCommSetAuthTokenAndOS(const char16_t* authToken, const char16_t* os) {
    if (authToken)
        gAuthToken = Cut(authToken, 64);
    if (os)
        gOs = Cut(os, 8);
}

namespace {

// The configured addresses; an empty setting configures none.
std::vector<ST::string> Configured(std::vector<ST::string> addrs) {
    // A list holding one empty entry and "a" becomes just "a"; a list of empty entries alone
    // becomes empty, which sends NetCommConnect to the gatekeeper.
    std::erase_if(addrs, [](const ST::string& addr) { return addr.empty(); });
    return addrs;
}

} // namespace

// Starts the auth connection, then the file connection. Each uses its configured addresses or,
// lacking those, blocks while the gatekeeper is asked for one. With both configured the gatekeeper
// is not contacted.
void NetCommConnect() {
    // Cleared once for both lookups: a failure during the auth wait also ends the file wait at
    // once, while one from an earlier connect does not count.
    gGateKeeperFailed = false;
    bool gateKeeper = false;
    auto connectGateKeeper = [&gateKeeper] {
        // Both branches may ask for the gatekeeper; the second request reuses the first
        // connection.
        if (gateKeeper)
            return;
        const std::vector<ST::string> addrs = GetGateKeeperSrvHostnames();
        NetCliGateKeeperStartConnect(addrs.data(), static_cast<uint32_t>(addrs.size()));
        gateKeeper = true;
    };

    const std::vector<ST::string> auth = Configured(GetAuthSrvHostnames());
    if (!auth.empty()) {
        NetCliAuthStartConnect(auth.data(), static_cast<uint32_t>(auth.size()));
    } else {
        connectGateKeeper();
        // A wait that ends with the gatekeeper's failure must not connect
        // to the address an earlier log-in was given.
        gAuthAddr = ST::string();
        gAuthAddrReceived = false;
        // The answer goes into globals, not locals: a wait cut short by a failure leaves the
        // request open, and it may complete after this function has returned. Any completion ends
        // the wait, whatever its error code.
        NetCliGateKeeperAuthSrvIpAddressRequest([](ENetError, const ST::string& address) {
            gAuthAddr = address;
            gAuthAddrReceived = true;
        });
        WaitFor(gAuthAddrReceived);
        NetCliAuthStartConnect(&gAuthAddr, 1);
    }

    const std::vector<ST::string> file = Configured(GetFileSrvHostnames());
    if (!file.empty()) {
        NetCliFileStartConnect(file.data(), static_cast<uint32_t>(file.size()), false);
    } else {
        connectGateKeeper();
        gFileAddr = ST::string();
        gFileAddrReceived = false;
        NetCliGateKeeperFileSrvIpAddressRequest(false, [](ENetError, const ST::string& address) {
            gFileAddr = address;
            gFileAddrReceived = true;
        });
        WaitFor(gFileAddrReceived);
        NetCliFileStartConnect(&gFileAddr, 1, false);
    }

    // It is needed for the address lookups alone, so it is dropped once both are over.
    if (gateKeeper)
        NetCliGateKeeperDisconnect();
}

// Sends the log-in with the stored name, hash, token and OS. The result arrives in the callback
// during a later pump.
void NetCommAuthenticate(void*) {
    // Cleared before the request, so a poller cannot take an earlier log-in's completion for this
    // one.
    gLoginComplete = false;
    NetCommAccount& account = NetCommGetAccount();
    account.accountName = gAccountName;
    std::memcpy(account.accountNamePassHash, gAccountHash, sizeof(gAccountHash));
    NetCliAuthLoginRequest(
        gAccountName, gAccountHash, gAuthToken, gOs,
        [](ENetError result, const voUUID& accountId, uint32_t accountFlags, uint32_t billingType,
           const NetCliAuthPlayerInfo players[], uint32_t playerCount) {
            gAuthResult = result;
            // Emptied before the result is examined, so a failed log-in leaves no players of an
            // earlier account behind.
            NetCommSetPlayerList({});
            // Raised before the records are filled. A poller on the pumping thread still sees them
            // complete, since it runs only after this callback has returned.
            gLoginComplete = true;
            NetCommAccount& acct = NetCommGetAccount();
            if (!Succeeded(result)) {
                acct.accountUuid = voUUID();
                return;
            }
            acct.accountUuid = accountId;
            acct.accountFlags = accountFlags;
            acct.billingType = billingType;
            std::vector<NetCommPlayer> list;
            for (uint32_t i = 0; i < playerCount; ++i) {
                NetCommPlayer player;
                player.playerInt = players[i].playerInt;
                player.playerName = players[i].playerName;
                player.avatarDatasetName = players[i].avatarShape;
                player.explorer = players[i].explorer;
                DebugLine(ST::format("Player {}: {} explorer: {}", player.playerInt,
                                     player.playerName, player.explorer));
                list.push_back(std::move(player));
            }
            NetCommSetPlayerList(std::move(list));
            // The key is requested only after a successful log-in, and only if a stream source
            // exists to hold it.
            if (voStreamSource* source = voStreamSource::GetInstance())
                NetCliAuthGetEncryptionKey(source->GetEncryptionKey(), 4);
        });
}

bool NetCommIsLoginComplete() {
    return gLoginComplete;
}

// Before the first log-in ends this is kNetErrAuthenticationFailed. NetCommAuthenticate does not
// reset it, so check NetCommIsLoginComplete first.
ENetError NetCommGetAuthResult() {
    return gAuthResult;
}

void NetCommUpdate() {
    // The exchange sets the flag and returns its old value in one step: the first caller gets
    // false and pumps, a nested or concurrent one gets true and leaves.
    if (gUpdating.exchange(true))
        return;
    NetClientUpdate();
    gUpdating = false;
}

void NetCommActivatePostInitErrorHandler() {
    NetClientSetErrorHandler(INetErrorCallback);
}

// Until this runs, game buffers, new-build notices and auth connects do not reach the functions
// here. It also installs the session error handler, so calling NetCommActivatePostInitErrorHandler
// first is harmless.
void NetCommActivateMsgDispatchers() {
    NetClientSetErrorHandler(INetErrorCallback);
    NetCliGameSetRecvBufferHandler(NetCommRecvPropagatedBuffer);
    NetCliAuthSetNotifyNewBuildHandler(INotifyNewBuildCallback);
    NetCliAuthSetConnectCallback(INotifyAuthConnectedCallback);
}

void voNetClientComm::SetMsgHandler(voNetMsgHandler* handler) {
    gHandler = handler;
}

bool NetCommNeedToLoadAvatar() {
    return gNeedAvatarLoad;
}

void NetCommSetAvatarLoaded(bool loaded) {
    gNeedAvatarLoad = !loaded;
}

// Takes the previous player offline, then switches in stages: record, auth request, vault
// download, PlayerInitCallback. Player 0 means none and skips the download.
void NetCommSetActivePlayer(uint32_t playerInt, void* param) {
    if (const uint32_t previous = NetCommGetPlayer().playerInt) {
        if (crRef<RelVaultNode> info = VaultGetPlayerInfoNode()) {
            VaultPlayerInfoNode access(info.Get());
            access.SetAgeInstUuid(voUUID());
            access.SetOnline(0);
            // The offline state is saved before VaultCull, while the info node is still at hand.
            // Its result is ignored, and the switch does not wait for it.
            NetCliAuthVaultNodeSave(info.Get(), [](ENetError) {});
        }
        VaultCull(previous);
    }
    NetCommSetActivePlayerRecord(playerInt);
    NetCliAuthSetPlayerRequest(NetCommGetPlayer().playerInt, [param](ENetError result) {
        // Read again at completion, since another call may have changed the active player while
        // the request was under way.
        const uint32_t active = NetCommGetPlayer().playerInt;
        if (active == 0) {
            PlayerInitCallback(result, param);
        } else if (Succeeded(result)) {
            // The new player has an avatar of its own, so the loaded state of the previous one no
            // longer holds.
            gNeedAvatarLoad = true;
            VaultDownloadNoCallbacks(
                "SetActivePlayer", active,
                [param](ENetError downloaded) { PlayerInitCallback(downloaded, param); }, nullptr);
        } else {
            NetCommSetActivePlayerRecord(0);
            PlayerInitCallback(result, param);
        }
    });
}

// Works byte by byte, which suits UTF-8 because the four blanks are ASCII and do not occur inside
// a multi-byte character. For "  Al \t Bo " the result is "Al Bo" with 4 non-blank bytes and 5
// characters, which passes; "A b" has 2 such bytes and fails. The cleaned name is written to out
// in either case.
bool NetCommNormalizePlayerName(const ST::string& name, ST::string* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::string text;
    bool pendingSpace = false;
    size_t nonSpaceBytes = 0;
    for (const char c : std::string_view(name.c_str(), name.size())) {
        if (blank(c)) {
            // A blank is only remembered here and written when a later byte follows. Leading
            // blanks find the text empty and trailing ones have no successor, so both vanish, and
            // a run becomes one space.
            pendingSpace = !text.empty();
            continue;
        }
        if (pendingSpace)
            text.push_back(' ');
        pendingSpace = false;
        text.push_back(c);
        ++nonSpaceBytes;
    }
    *out = ST::string::from_utf8(text.c_str(), text.size(), ST::substitute_invalid);
    // Length is counted in code points, not bytes, so accented or non-Latin names get the same 39
    // characters. The minimum does count bytes: a single three-byte character meets it.
    const size_t chars = out->to_utf32().size();
    return nonSpaceBytes > 2 && chars <= 39;
}

void NetCommCreatePlayer(const ST::string& playerName, const ST::string& avatarShape,
                         const ST::string& friendInvite, void*) {
    // Shared by the server's answer and the local refusal below, so listeners get a kCreatePlayer
    // update in both cases.
    auto completion = [](ENetError result, const NetCliAuthPlayerInfo& info) {
        if (Succeeded(result)) {
            DebugLine(ST::format("Created player {}: {}", info.playerName, info.playerInt));
            NetCommPlayer player;
            player.playerInt = info.playerInt;
            player.playerName = info.playerName;
            player.avatarDatasetName = info.avatarShape;
            player.explorer = info.explorer;
            // The new player joins the list without becoming active.
            ReplacePlayers(WithPlayer(std::move(player)));
        } else {
            ErrorLine(ST::format("Create player failed: {}", ErrorText(result)));
        }
        PostAccountUpdate(voAccountUpdateMsg::kCreatePlayer, result, info.playerInt);
    };
    ST::string name;
    if (!NetCommNormalizePlayerName(playerName, &name)) {
        // A bad name is refused without asking the server; the update is then posted before this
        // function returns.
        completion(kNetErrPlayerNameInvalid, NetCliAuthPlayerInfo());
        return;
    }
    NetCliAuthPlayerCreateRequest(name, avatarShape, friendInvite, completion);
}

void NetCommDeletePlayer(uint32_t playerInt, void*) {
    // The local list changes only after the server has confirmed the deletion.
    NetCliAuthPlayerDeleteRequest(playerInt, [playerInt](ENetError result) {
        if (Succeeded(result)) {
            DebugLine(ST::format("Player deleted: {}", playerInt));
            std::vector<NetCommPlayer> list = NetCommGetPlayerList();
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->playerInt == playerInt) {
                    list.erase(it);
                    // Erasing invalidates the iterator, so the loop has to stop here.
                    break;
                }
            }
            ReplacePlayers(std::move(list));
        } else {
            ErrorLine(ST::format("Delete player failed: {} {}", ErrorText(result), playerInt));
        }
        PostAccountUpdate(voAccountUpdateMsg::kDeletePlayer, result, playerInt);
    });
}

void NetCommChangeMyPassword(const ST::string& password) {
    // The auth client hashes the new password in the account's log-in form.
    NetCliAuthAccountChangePasswordRequest(
        NetCommGetAccount().accountName, password, [](ENetError result) {
            if (Succeeded(result))
                DebugLine("Password changed!");
            else
                ErrorLine(ST::format("Change password failed: {}", ErrorText(result)));
            PostAccountUpdate(voAccountUpdateMsg::kChangePassword, result, 0);
        });
}

void NetCommGetPublicAgeList(const ST::string& ageName, void* param) {
    NetCliAuthGetPublicAgeList(ageName,
                               [param](ENetError result, const std::vector<NetAgeInfo>& ages) {
                                   auto* msg = new voNetCommPublicAgeListMsg;
                                   msg->result = result;
                                   msg->param = param;
                                   msg->SetAges(ages);
                                   Post(msg);
                               });
}

void NetCommSendFriendInvite(const ST::string& emailAddress, const ST::string& toName,
                             const voUUID& inviteUuid) {
    NetCliAuthSendFriendInvite(emailAddress, toName, inviteUuid, [](ENetError result) {
        auto* msg = new vfTakMsg(vfTakMsg::kFriendInviteSent);
        // The outcome travels as the value of a chat message; no caller param comes back with it.
        msg->fValue = result;
        Post(msg);
    });
}

// Copies the target into the current age record, asks the auth server for the instance, then
// connects to the game server it names and joins. A failure at the age request or the join ends in
// the same link message as success, with its result code.
void NetCommLinkToAge(const NetCommAge& age, void* param) {
    NetCommAge& current = NetCommGetAge();
    current.ageInstId = age.ageInstId;
    current.ageVaultId = age.ageVaultId;
    current.ageDatasetName = age.ageDatasetName;
    std::memcpy(current.spawnPtName, age.spawnPtName, sizeof(current.spawnPtName));
    // Guarantees a terminated name even if the source filled its whole buffer.
    current.spawnPtName[NetCommAge::kSpawnPtNameSize - 1] = '\0';

    voNetApp* app = voNetApp::GetInstance();
    // An offline age has no server to ask, so success is posted at once.
    if (app && app->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge)) {
        auto* msg = new voNetCommLinkToAgeMsg;
        msg->result = kNetSuccess;
        Post(msg);
        return;
    }
    NetCliAuthAgeRequest(
        current.ageDatasetName, current.ageInstId,
        [param](ENetError result, uint32_t ageMcpId, uint32_t ageVaultId, const voUUID& ageInstId,
                const voNetAddress& gameAddr) {
            if (!Succeeded(result)) {
                INetCliGameJoinAgeRequestCallback(result, param);
                return;
            }
            NetCommAge& joined = NetCommGetAge();
            // The server's ids replace those the caller gave, since it decides which instance is
            // joined.
            joined.ageVaultId = ageVaultId;
            joined.ageInstId = ageInstId;
            const uint32_t host = gameAddr.fHost;
            // The lowest byte is the first part of the address: 0x0100007F prints as 127.0.0.1.
            DebugLine(ST::format("Connecting to game server {}.{}.{}.{}, ageInstId {}", host & 0xff,
                                 (host >> 8) & 0xff, (host >> 16) & 0xff, (host >> 24) & 0xff,
                                 ageInstId.AsString()));
            // The connection is started before the join request, which travels over it.
            NetCliGameStartConnect(host);
            NetCliGameJoinAgeRequest(ageMcpId, NetCommGetAccount().accountUuid,
                                     NetCommGetPlayer().playerInt, [param](ENetError joinResult) {
                                         INetCliGameJoinAgeRequestCallback(joinResult, param);
                                     });
        });
}

// Splits long text into several log calls. With 2050 units, 1018 go out with the marker (1023 in
// all), 1032 remain and give another such piece, and the last 14 go without a marker, which tells
// the reader that the text ends there. Empty text still makes one call.
void NetCommLogPythonTraceback(const ST::string& text) {
    static constexpr size_t kWhole = 1022;
    static constexpr size_t kPiece = 1018;
    const std::u16string units = text.to_utf16();
    size_t pos = 0;
    // The subtraction cannot wrap: pos advances by 1018 only when more than 1022 units remain.
    while (units.size() - pos > kWhole) {
        NetCliAuthLogPythonTraceback(units.substr(pos, kPiece) + u"[...]");
        pos += kPiece;
    }
    NetCliAuthLogPythonTraceback(units.substr(pos));
}

void NetCommSendMsg(voNetMessage* msg) {
    // The sender's id is stamped before the message is written out, replacing whatever the caller
    // had set.
    msg->SetPlayerID(NetCommGetPlayer().playerInt);
    crRAMStream stream;
    msg->PokeBuffer(&stream);
    // The class index travels beside the body; the receiving side needs it to create the right
    // class before reading.
    NetCliGamePropagateBuffer(msg->ClassIndex(), static_cast<uint32_t>(stream.GetEOF()),
                              stream.GetData());
}

void NetCommRecvMsg(voNetMessage* msg) {
    // With no handler installed the message is dropped.
    if (gHandler)
        gHandler->ReceiveMsg(msg);
}

void NetCommRecvPropagatedBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]) {
    // The index comes from the server: only a class the factory knows to be
    // a net message is made, and a half-read one never reaches the handler.
    if (type >= voFactory::GetNumClasses()) {
        ErrorLine("NetComm: received junk propagated buffer");
        voStatusLog::RefuseRecord("voNetMessage", ST::format("class index {} out of range", type));
        return;
    }
    // Narrowed only after the range check at full width: 65541 cut to 16 bits would otherwise pass
    // as class 5.
    const uint16_t hClass = static_cast<uint16_t>(type);
    voNetMessage* msg = nullptr;
    // Tested before creation, so an index naming some other class does not even get its
    // constructor run.
    if (voFactory::DerivesFrom(voNetMessage::Index(), hClass)) {
        voCreatable* obj = voFactory::Create(hClass);
        msg = obj ? voNetMessage::ConvertNoRef(obj) : nullptr;
        if (obj && !msg)
            obj->UnRef();
    }
    if (!msg) {
        ErrorLine(ST::format("NetComm: could not convert voNetMessage to class {}", type));
        voStatusLog::RefuseRecord("voNetMessage", ST::format("class {} is no net message", type));
        return;
    }
    crReadOnlyStream stream(static_cast<int>(bytes), data);
    // Remembered so that a refusal recorded by the reader itself can be told from none.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    if (msg->PeekBuffer(&stream) == 0) {
        ErrorLine(ST::format("NetComm: voNetMessage {} failed to peek buffer", type));
        // The reader may have refused the record already: one line only.
        if (voStatusLog::RefusalsOnThisThread() == refusals)
            voStatusLog::RefuseRecord(voFactory::GetNameOfClass(hClass),
                                      ST::format("unreadable buffer of {} bytes", bytes));
    } else {
        NetCommRecvMsg(msg);
    }
    // Releases the reference from Create on both outcomes. A handler that keeps the message beyond
    // ReceiveMsg must take its own.
    msg->UnRef();
}
