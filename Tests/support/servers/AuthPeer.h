// The auth server on loopback.
//
// It registers clients (a fresh challenge each), logs accounts in against
// its account table (an account that another open connection has logged in
// is refused with "Logged In Elsewhere"), keeps their players (set, create, delete), changes
// passwords, lists and serves files in acknowledged chunks, answers age
// requests with the game server's host, lists public ages, keeps scores,
// answers friend invitations and pings, and takes the traceback, age-public
// and debugger reports without reply. Vault requests are recorded and go to
// the handlers a test installs (an AuthVaultStore installs a small vault). The
// connection notices (server address, capabilities, kick-off, new build and
// the four vault notices) are sent when a test asks.
#pragma once

#include "support/servers/ChannelPeer.h"

#include <array>
#include <optional>

namespace test {

// Message ids, client to server.
enum Cli2AuthMsg : uint16_t {
    kCli2Auth_PingRequest = 0,
    kCli2Auth_ClientRegisterRequest = 1,
    kCli2Auth_ClientSetQSALevel = 2,
    kCli2Auth_AcctLoginRequest = 3,
    kCli2Auth_AcctSetPlayerRequest = 6,
    kCli2Auth_AcctCreateRequest = 7,
    kCli2Auth_AcctChangePasswordRequest = 8,
    kCli2Auth_AcctSetRolesRequest = 9,
    kCli2Auth_AcctSetBillingTypeRequest = 10,
    kCli2Auth_PlayerDeleteRequest = 13,
    kCli2Auth_PlayerCreateRequest = 17,
    kCli2Auth_SetPlayerBanStatusRequest = 21,
    kCli2Auth_KickPlayer = 22,
    kCli2Auth_ChangePlayerNameRequest = 23,
    kCli2Auth_SendFriendInviteRequest = 24,
    kCli2Auth_VaultNodeCreate = 25,
    kCli2Auth_VaultNodeFetch = 26,
    kCli2Auth_VaultNodeSave = 27,
    kCli2Auth_VaultNodeAdd = 29,
    kCli2Auth_VaultNodeRemove = 30,
    kCli2Auth_VaultFetchNodeRefs = 31,
    kCli2Auth_VaultInitAgeRequest = 32,
    kCli2Auth_VaultNodeFind = 33,
    kCli2Auth_VaultSetSeen = 34,
    kCli2Auth_VaultSendNode = 35,
    kCli2Auth_AgeRequest = 36,
    kCli2Auth_FileListRequest = 37,
    kCli2Auth_FileDownloadRequest = 38,
    kCli2Auth_FileDownloadChunkAck = 39,
    kCli2Auth_PropagateBuffer = 40,
    kCli2Auth_GetPublicAgeList = 41,
    kCli2Auth_SetAgePublic = 42,
    kCli2Auth_LogPythonTraceback = 43,
    kCli2Auth_LogStackDump = 44,
    kCli2Auth_DebuggerReport = 45, // a bare message: the id alone
    kCli2Auth_ScoreCreate = 46,
    kCli2Auth_ScoreDelete = 47,
    kCli2Auth_ScoreGetScores = 48,
    kCli2Auth_ScoreAddPoints = 49,
    kCli2Auth_ScoreTransferPoints = 50,
    kCli2Auth_ScoreSetPoints = 51,
    kCli2Auth_ScoreGetRanks = 52,
    kCli2Auth_AccountExistsRequest = 53,
    kCli2Auth_ScoreGetHighScores = 4097,
};

// Message ids, server to client.
enum Auth2CliMsg : uint16_t {
    kAuth2Cli_PingReply = 0,
    kAuth2Cli_ServerAddr = 1,
    kAuth2Cli_NotifyNewBuild = 2,
    kAuth2Cli_ClientRegisterReply = 3,
    kAuth2Cli_AcctLoginReply = 4,
    kAuth2Cli_AcctPlayerInfo = 6,
    kAuth2Cli_AcctSetPlayerReply = 7,
    kAuth2Cli_AcctCreateReply = 8,
    kAuth2Cli_AcctChangePasswordReply = 9,
    kAuth2Cli_AcctSetRolesReply = 10,
    kAuth2Cli_AcctSetBillingTypeReply = 11,
    kAuth2Cli_PlayerCreateReply = 16,
    kAuth2Cli_PlayerDeleteReply = 17,
    kAuth2Cli_SetPlayerBanStatusReply = 19,
    kAuth2Cli_ChangePlayerNameReply = 20,
    kAuth2Cli_SendFriendInviteReply = 21,
    kAuth2Cli_VaultNodeCreated = 23,
    kAuth2Cli_VaultNodeFetched = 24,
    kAuth2Cli_VaultNodeChanged = 25,
    kAuth2Cli_VaultNodeDeleted = 26,
    kAuth2Cli_VaultNodeAdded = 27,
    kAuth2Cli_VaultNodeRemoved = 28,
    kAuth2Cli_VaultNodeRefsFetched = 29,
    kAuth2Cli_VaultInitAgeReply = 30,
    kAuth2Cli_VaultNodeFindReply = 31,
    kAuth2Cli_VaultSaveNodeReply = 32,
    kAuth2Cli_VaultAddNodeReply = 33,
    kAuth2Cli_VaultRemoveNodeReply = 34,
    kAuth2Cli_AgeReply = 35,
    kAuth2Cli_FileListReply = 36,
    kAuth2Cli_FileDownloadChunk = 37,
    kAuth2Cli_KickedOff = 39,
    kAuth2Cli_PublicAgeList = 40,
    kAuth2Cli_ScoreCreateReply = 41,
    kAuth2Cli_ScoreDeleteReply = 42,
    kAuth2Cli_ScoreGetScoresReply = 43,
    kAuth2Cli_ScoreAddPointsReply = 44,
    kAuth2Cli_ScoreTransferPointsReply = 45,
    kAuth2Cli_ScoreSetPointsReply = 46,
    kAuth2Cli_ScoreGetRanksReply = 47,
    kAuth2Cli_AccountExistsReply = 48,
    kAuth2Cli_ScoreGetHighScoresReply = 4097,
    kAuth2Cli_ServerCaps = 4098,
};

const MsgTable& AuthCli2Srv();
const MsgTable& AuthSrv2Cli();

// The account hash a client sends for a name and password: the e-mail form
// (the legacy name-and-password hash) for a name that holds an e-mail
// address outside the "kovalin" domain, else the plain form (SHA-1 of the
// password with each 32-bit word's bytes reversed).
bool AuthUsesEmailForm(const std::string& accountName);
std::array<uint8_t, 20> AuthAccountHash(const std::string& accountName,
                                        const std::string& password);

// The file list data of a file list reply, in UTF-16 units as bytes.
struct AuthFileEntry {
    std::u16string name;
    uint32_t size = 0;
};
std::string AuthFileListData(const std::vector<AuthFileEntry>& entries);

struct AuthPlayer {
    uint32_t id = 0;
    std::string name;
    std::string shape;
    uint32_t explorer = 1;
};

struct AuthAccount {
    std::string name;
    std::array<uint8_t, 20> hash{}; // the hash the account logs in with
    Uuid id{};
    uint32_t flags = 0x8; // a user
    uint32_t billing = 1; // a paid subscriber
    std::vector<AuthPlayer> players;
};

struct AuthPublicAge {
    Uuid instance{};
    std::string fileName, instanceName, userName, description;
    uint32_t sequence = 0, language = 0, population = 0, currentPopulation = 0;
};

struct AuthScore {
    uint32_t id = 0, owner = 0, created = 0, type = 0;
    std::string gameName;
    int32_t value = 0;
};

class AuthPeer : public ChannelPeer {
public:
    static constexpr size_t kMaxPlayers = 6;
    static constexpr uint32_t kMaxChunkBytes = 1460;
    static constexpr uint32_t kLoopbackHost = 0x7F000001; // 127.0.0.1, first octet highest

    AuthPeer(); // listening once constructed
    ~AuthPeer() override;

    // Accounts. AddAccount hashes the password in the form the name asks for.
    void AddAccount(const std::string& name, const std::string& password,
                    std::vector<AuthPlayer> players = {});
    std::optional<AuthAccount> Account(const std::string& name) const;
    void SetEncryptionKey(std::array<uint32_t, 4> key);

    // Files served over the auth connection: listed by directory and
    // extension under the name given, downloaded by that name.
    void AddFile(const std::string& directory, const std::string& name, std::string bytes);
    // Bytes per download chunk, at most 1460.
    void SetChunkBytes(uint32_t bytes);

    // Ages and the rest.
    void AddAge(const std::string& name, uint32_t mcpId, uint32_t vaultId);
    void SetGameServerHost(uint32_t host);
    void AddPublicAge(AuthPublicAge age);
    std::vector<AuthScore> Scores() const;
    void SetFriendInviteResult(uint32_t result);

    // Notices on demand (any thread).
    void SendServerAddr(ConnId conn, uint32_t host, const Uuid& token);
    void SendServerCaps(ConnId conn, const std::vector<uint32_t>& words);
    void SendKickedOff(ConnId conn, uint32_t reason);
    void SendNotifyNewBuild(ConnId conn);
    void SendVaultNodeChanged(ConnId conn, uint32_t nodeId, const Uuid& revision);
    void SendVaultNodeDeleted(ConnId conn, uint32_t nodeId);
    void SendVaultNodeAdded(ConnId conn, uint32_t parentId, uint32_t childId, uint32_t ownerId);
    void SendVaultNodeRemoved(ConnId conn, uint32_t parentId, uint32_t childId);

    // The player a connection chose (0 before a set-player request).
    uint32_t ActivePlayer(ConnId conn) const;

private:
    struct Download {
        std::string bytes;
        uint32_t offset = 0; // of the next chunk
    };
    struct Session {
        uint32_t challenge = 0;
        std::string account;                    // logged in, or empty
        std::map<uint32_t, Download> downloads; // by transaction id
    };

    void OnMessage(ConnId conn, const ChannelMsg& msg) override;
    void OnChannelClosed(ConnId conn) override;
    void Login(ConnId conn, const ChannelMsg& msg);
    void PlayerCreate(ConnId conn, const ChannelMsg& msg);
    uint32_t PlayerDelete(ConnId conn, uint32_t playerId);
    uint32_t SetPlayer(ConnId conn, uint32_t playerId);
    void FileList(ConnId conn, const ChannelMsg& msg);
    void NextChunk(ConnId conn, uint32_t transId);
    void Scores(ConnId conn, const ChannelMsg& msg);
    std::string ScoreList(const std::vector<AuthScore>& scores) const;

    std::map<ConnId, Session> fSessions; // server thread only

    // Under fMutex
    std::vector<AuthAccount> fAccounts;
    std::array<uint32_t, 4> fEncryptionKey{};
    struct File {
        std::string directory, name, bytes;
    };
    std::vector<File> fFiles;
    uint32_t fChunkBytes = kMaxChunkBytes;
    struct Age {
        std::string name;
        uint32_t mcpId, vaultId;
    };
    std::vector<Age> fAges;
    uint32_t fGameHost = kLoopbackHost;
    std::vector<AuthPublicAge> fPublicAges;
    std::vector<AuthScore> fScores;
    uint32_t fNextScoreId = 1;
    uint32_t fNextPlayerId = 1001;
    uint32_t fInviteResult = 0;
    std::map<ConnId, uint32_t> fActivePlayers;
};

} // namespace test
