/*
 * Plays the server side of an authentication connection for tests. Two message tables describe
 * both directions, and OnMessage picks the handler for each request and answers it from accounts,
 * ages, files and scores kept in memory. A test fills and inspects that state through locked
 * methods while the handlers read it, so fMutex guards it, and handlers reply after letting the
 * lock go. What belongs to one connection (challenge, logged-in account, running downloads) sits
 * in its session. A client registers to get a challenge, logs in, and then can pick, create or
 * delete players.
 */
#include "support/servers/AuthPeer.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/stString.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnEncryption/voChecksum.h"
#include "vnEncryption/voCryptHash.h"

#include <algorithm>
#include <ctime>
#include <regex>

namespace test {

using namespace fields;

namespace {

// A count of one-byte elements, at most 1048576 of them. It stands right before the VarPtr field
// that carries those bytes.
constexpr Field kVar1M = VarCount(1048576, 1);

// The length is passed along, so the conversion does not depend on a terminating zero in the
// input.
std::u16string ToUtf16(const std::string& text) {
    return ST::string::from_utf8(text.c_str(), text.size()).to_utf16();
}

// The result is built from a C string, so text after an embedded zero is cut off.
std::string ToUtf8(const std::u16string& text) {
    return ST::string::from_utf16(text).c_str();
}

// Gives the raw bytes of the id, the form in which Data(16) fields are filled.
std::string UuidBytes(const Uuid& id) {
    return std::string(reinterpret_cast<const char*>(id.data()), id.size());
}

} // namespace

// Each row holds a message's name, its id and its fields in wire order. The position in that list
// is the index the handlers use: a log-in is {U32, U32, Str(64), Data(20), ...}, so the account
// name is msg.Text(2) and the hash msg.Bytes(3). Moving a field here means changing those indexes
// too.
const MsgTable& AuthCli2Srv() {
    static const MsgTable table{
        {"kCli2Auth_PingRequest", 0, {U32, U32, VarCount(65536, 1), VarPtr}},
        {"kCli2Auth_ClientRegisterRequest", 1, {U32}},
        {"kCli2Auth_ClientSetQSALevel", 2, {U32}},
        {"kCli2Auth_AcctLoginRequest", 3, {U32, U32, Str(64), Data(20), Str(64), Str(8)}},
        {"kCli2Auth_AcctSetPlayerRequest", 6, {U32, U32}},
        {"kCli2Auth_AcctCreateRequest", 7, {U32, Str(64), Data(20), U32, U32}},
        {"kCli2Auth_AcctChangePasswordRequest", 8, {U32, Str(64), Data(20)}},
        {"kCli2Auth_AcctSetRolesRequest", 9, {U32, Str(64), U32}},
        {"kCli2Auth_AcctSetBillingTypeRequest", 10, {U32, Str(64), U32}},
        {"kCli2Auth_PlayerDeleteRequest", 13, {U32, U32}},
        {"kCli2Auth_PlayerCreateRequest", 17, {U32, Str(40), Str(260), Str(260)}},
        {"kCli2Auth_SetPlayerBanStatusRequest", 21, {U32, U32, U32}},
        {"kCli2Auth_KickPlayer", 22, {U32}},
        {"kCli2Auth_ChangePlayerNameRequest", 23, {U32, U32, Str(40)}},
        {"kCli2Auth_SendFriendInviteRequest", 24, {U32, Data(16), Str(64), Str(40)}},
        {"kCli2Auth_VaultNodeCreate", 25, {U32, kVar1M, VarPtr}},
        {"kCli2Auth_VaultNodeFetch", 26, {U32, U32}},
        {"kCli2Auth_VaultNodeSave", 27, {U32, U32, Data(16), kVar1M, VarPtr}},
        {"kCli2Auth_VaultNodeAdd", 29, {U32, U32, U32, U32}},
        {"kCli2Auth_VaultNodeRemove", 30, {U32, U32, U32}},
        {"kCli2Auth_VaultFetchNodeRefs", 31, {U32, U32}},
        {"kCli2Auth_VaultInitAgeRequest",
         32,
         {U32, Data(16), Data(16), Str(260), Str(260), Str(260), Str(1024), U32, U32}},
        {"kCli2Auth_VaultNodeFind", 33, {U32, kVar1M, VarPtr}},
        {"kCli2Auth_VaultSetSeen", 34, {U32, U32, U8}},
        {"kCli2Auth_VaultSendNode", 35, {U32, U32}},
        {"kCli2Auth_AgeRequest", 36, {U32, Str(64), Data(16)}},
        {"kCli2Auth_FileListRequest", 37, {U32, Str(260), Str(256)}},
        {"kCli2Auth_FileDownloadRequest", 38, {U32, Str(260)}},
        {"kCli2Auth_FileDownloadChunkAck", 39, {U32}},
        {"kCli2Auth_PropagateBuffer", 40, {U32, kVar1M, VarPtr}},
        {"kCli2Auth_GetPublicAgeList", 41, {U32, Str(64)}},
        {"kCli2Auth_SetAgePublic", 42, {U32, U8}},
        {"kCli2Auth_LogPythonTraceback", 43, {Str(1024)}},
        {"kCli2Auth_LogStackDump", 44, {Str(1024)}},
        {"kCli2Auth_DebuggerReport", 45, {}},
        {"kCli2Auth_ScoreCreate", 46, {U32, U32, Str(64), U32, U32}},
        {"kCli2Auth_ScoreDelete", 47, {U32, U32}},
        {"kCli2Auth_ScoreGetScores", 48, {U32, U32, Str(64)}},
        {"kCli2Auth_ScoreAddPoints", 49, {U32, U32, U32}},
        {"kCli2Auth_ScoreTransferPoints", 50, {U32, U32, U32, U32}},
        {"kCli2Auth_ScoreSetPoints", 51, {U32, U32, U32}},
        {"kCli2Auth_ScoreGetRanks", 52, {U32, U32, U32, U32, Str(64), U32, U32, U32, U32}},
        {"kCli2Auth_AccountExistsRequest", 53, {U32, Str(64)}},
        {"kCli2Auth_ScoreGetHighScores", 4097, {U32, U32, U32, Str(64)}},
    };
    return table;
}

// The same for the messages sent to the client: the values given to Reply or SendMessage must
// follow the order of the row's fields. In VarCount the first number limits the count and the
// second is the size in bytes of one element.
const MsgTable& AuthSrv2Cli() {
    // Transaction id and result code, the shape shared by the replies that carry nothing else.
    const std::vector<Field> result{U32, U32};
    static const MsgTable table{
        {"kAuth2Cli_PingReply", 0, {U32, U32, VarCount(65536, 1), VarPtr}},
        {"kAuth2Cli_ServerAddr", 1, {U32, Data(16)}},
        {"kAuth2Cli_NotifyNewBuild", 2, {U32}},
        {"kAuth2Cli_ClientRegisterReply", 3, {U32}},
        {"kAuth2Cli_AcctLoginReply", 4, {U32, U32, Data(16), U32, U32, Ints(4, 4)}},
        {"kAuth2Cli_AcctPlayerInfo", 6, {U32, U32, Str(40), Str(64), U32}},
        {"kAuth2Cli_AcctSetPlayerReply", 7, result},
        {"kAuth2Cli_AcctCreateReply", 8, {U32, U32, Data(16)}},
        {"kAuth2Cli_AcctChangePasswordReply", 9, result},
        {"kAuth2Cli_AcctSetRolesReply", 10, result},
        {"kAuth2Cli_AcctSetBillingTypeReply", 11, result},
        {"kAuth2Cli_PlayerCreateReply", 16, {U32, U32, U32, U32, Str(40), Str(64)}},
        {"kAuth2Cli_PlayerDeleteReply", 17, result},
        {"kAuth2Cli_SetPlayerBanStatusReply", 19, result},
        {"kAuth2Cli_ChangePlayerNameReply", 20, result},
        {"kAuth2Cli_SendFriendInviteReply", 21, result},
        {"kAuth2Cli_VaultNodeCreated", 23, {U32, U32, U32}},
        {"kAuth2Cli_VaultNodeFetched", 24, {U32, U32, kVar1M, VarPtr}},
        {"kAuth2Cli_VaultNodeChanged", 25, {U32, Data(16)}},
        {"kAuth2Cli_VaultNodeDeleted", 26, {U32}},
        {"kAuth2Cli_VaultNodeAdded", 27, {U32, U32, U32}},
        {"kAuth2Cli_VaultNodeRemoved", 28, {U32, U32}},
        {"kAuth2Cli_VaultNodeRefsFetched", 29, {U32, U32, VarCount(1048576, 13), VarPtr}},
        {"kAuth2Cli_VaultInitAgeReply", 30, {U32, U32, U32, U32}},
        {"kAuth2Cli_VaultNodeFindReply", 31, {U32, U32, VarCount(512, 4), VarPtr}},
        {"kAuth2Cli_VaultSaveNodeReply", 32, result},
        {"kAuth2Cli_VaultAddNodeReply", 33, result},
        {"kAuth2Cli_VaultRemoveNodeReply", 34, result},
        {"kAuth2Cli_AgeReply", 35, {U32, U32, U32, Data(16), U32, U32}},
        {"kAuth2Cli_FileListReply", 36, {U32, U32, VarCount(1048576, 2), VarPtr}},
        {"kAuth2Cli_FileDownloadChunk", 37, {U32, U32, U32, U32, VarCount(1460, 1), VarPtr}},
        {"kAuth2Cli_KickedOff", 39, {U32}},
        {"kAuth2Cli_PublicAgeList", 40, {U32, U32, VarCount(512, 2464), VarPtr}},
        {"kAuth2Cli_ScoreCreateReply", 41, {U32, U32, U32, U32}},
        {"kAuth2Cli_ScoreDeleteReply", 42, result},
        {"kAuth2Cli_ScoreGetScoresReply", 43, {U32, U32, U32, kVar1M, VarPtr}},
        {"kAuth2Cli_ScoreAddPointsReply", 44, result},
        {"kAuth2Cli_ScoreTransferPointsReply", 45, result},
        {"kAuth2Cli_ScoreSetPointsReply", 46, result},
        {"kAuth2Cli_ScoreGetRanksReply", 47, {U32, U32, U32, kVar1M, VarPtr}},
        {"kAuth2Cli_AccountExistsReply", 48, {U32, U32, U8}},
        {"kAuth2Cli_ScoreGetHighScoresReply", 4097, {U32, U32, U32, kVar1M, VarPtr}},
        {"kAuth2Cli_ServerCaps", 4098, {kVar1M, VarPtr}},
    };
    return table;
}

bool AuthUsesEmailForm(const std::string& accountName) {
    static const std::regex kEmail("[^@]+@([^.]+\\.)*([^.]+)\\.[^.]+");
    std::smatch match;
    if (!std::regex_search(accountName, match, kEmail))
        return false;
    return !crAscii::EqualFolded(match[2].str(), "kovalin");
}

// Computes the hash stored for an account. In the e-mail form the name goes into it together with
// the password; in the other form it is made of the password alone, so two such accounts with
// equal passwords have equal hashes.
std::array<uint8_t, 20> AuthAccountHash(const std::string& accountName,
                                        const std::string& password) {
    std::array<uint8_t, 20> hash{};
    if (AuthUsesEmailForm(accountName)) {
        CryptHashPassword(ST::string::from_utf8(accountName.c_str(), accountName.size()),
                          ST::string::from_utf8(password.c_str(), password.size()), hash.data());
        return hash;
    }
    voChecksum sha1(voChecksum::kSHA1, password.size(),
                    reinterpret_cast<const uint8_t*>(password.data()));
    std::copy_n(sha1.GetValue(), hash.size(), hash.begin());
    // The digest is five words of four bytes, and the bytes of each word are turned round: 01 02
    // 03 04 becomes 04 03 02 01. The order of the words stays. Login compares this form byte for
    // byte with what the client sends.
    for (size_t word = 0; word < 5; ++word)
        std::reverse(hash.begin() + word * 4, hash.begin() + word * 4 + 4);
    return hash;
}

// Writes the file list as 16-bit units: for each entry the name, a zero, the high and the low half
// of the size, and a zero. A file "ab" of 70000 bytes becomes a, b, 0, 1, 4464, 0, because 70000
// is 1 * 65536 + 4464. With the unit that ends the list that makes 7 units.
std::string AuthFileListData(const std::vector<AuthFileEntry>& entries) {
    std::string out;
    for (const AuthFileEntry& entry : entries) {
        PutUtf16(out, entry.name);
        PutU16(out, 0);
        PutU16(out, static_cast<uint16_t>(entry.size >> 16));
        PutU16(out, static_cast<uint16_t>(entry.size & 0xFFFF));
        PutU16(out, 0);
    }
    // Ends the list. It comes on top of the zero that closes the last entry, so a reader finds a
    // zero where the next name would begin.
    PutU16(out, 0);
    // An empty list is two zero units.
    if (entries.empty())
        PutU16(out, 0);
    return out;
}

// Start is called in the body, when the members that the handlers use have been constructed.
AuthPeer::AuthPeer() : ChannelPeer("auth", kConnTypeCliToAuth, 20, AuthCli2Srv(), AuthSrv2Cli()) {
    Start();
}

// Stop has to run here, before the language destroys the accounts, sessions and mutex that the
// handlers use.
AuthPeer::~AuthPeer() {
    Stop();
}

// Adds an account with a random id and the hash of its password; the password itself is not kept.
// A name that is already there is not refused, and Account() then still finds the earlier entry.
void AuthPeer::AddAccount(const std::string& name, const std::string& password,
                          std::vector<AuthPlayer> players) {
    AuthAccount account;
    account.name = name;
    account.hash = AuthAccountHash(name, password);
    CryptCreateRandomSeed(account.id.size(), account.id.data());
    account.players = std::move(players);
    std::lock_guard lock(fMutex);
    // Keeps the next id above every id handed in, so that players created later cannot clash with
    // them: with ids 5 and 9 the next one is at least 10.
    for (const AuthPlayer& player : account.players)
        fNextPlayerId = std::max(fNextPlayerId, player.id + 1);
    fAccounts.push_back(std::move(account));
}

// Returns a copy, which the caller can read without the lock and which does not follow later
// changes. The name must match exactly, case included; an unknown name gives nullopt.
std::optional<AuthAccount> AuthPeer::Account(const std::string& name) const {
    std::lock_guard lock(fMutex);
    for (const AuthAccount& account : fAccounts)
        if (account.name == name)
            return account;
    return std::nullopt;
}

// The key is read when a log-in succeeds, so a change reaches the log-ins after it and not the
// clients already in.
void AuthPeer::SetEncryptionKey(std::array<uint32_t, 4> key) {
    std::lock_guard lock(fMutex);
    fEncryptionKey = key;
}

void AuthPeer::AddFile(const std::string& directory, const std::string& name, std::string bytes) {
    std::lock_guard lock(fMutex);
    fFiles.push_back({directory, name, std::move(bytes)});
}

// At least 1, because with a chunk of 0 bytes the offset in NextChunk would stand still and the
// download would never end. NextChunk reads the value for each chunk, so a change also affects
// downloads under way.
void AuthPeer::SetChunkBytes(uint32_t bytes) {
    std::lock_guard lock(fMutex);
    fChunkBytes = std::clamp<uint32_t>(bytes, 1, kMaxChunkBytes);
}

void AuthPeer::AddAge(const std::string& name, uint32_t mcpId, uint32_t vaultId) {
    std::lock_guard lock(fMutex);
    fAges.push_back({name, mcpId, vaultId});
}

// One host serves for all ages. It is looked up when an age is requested, so it can be set before
// or after AddAge.
void AuthPeer::SetGameServerHost(uint32_t host) {
    std::lock_guard lock(fMutex);
    fGameHost = host;
}

void AuthPeer::AddPublicAge(AuthPublicAge age) {
    std::lock_guard lock(fMutex);
    fPublicAges.push_back(std::move(age));
}

// A copy of the whole table, taken under the lock, so a test can check it while the peer goes on
// serving.
std::vector<AuthScore> AuthPeer::Scores() const {
    std::lock_guard lock(fMutex);
    return fScores;
}

void AuthPeer::SetFriendInviteResult(uint32_t result) {
    std::lock_guard lock(fMutex);
    fInviteResult = result;
}

// This and the other Send methods push a message the client did not ask for, which is why none of
// them carries a transaction id.
void AuthPeer::SendServerAddr(ConnId conn, uint32_t host, const Uuid& token) {
    SendMessage(conn, kAuth2Cli_ServerAddr, {host, UuidBytes(token)});
}

void AuthPeer::SendServerCaps(ConnId conn, const std::vector<uint32_t>& words) {
    // The capability bits in their bit-vector stream form: a word count,
    // then the words.
    std::string data;
    PutU32(data, static_cast<uint32_t>(words.size()));
    for (uint32_t word : words)
        PutU32(data, word);
    // Two counts travel here: the outer one is in bytes, the inner one in words. Two capability
    // words make 4 + 2 * 4 = 12 bytes of data, sent with an outer count of 12 and an inner count
    // of 2.
    SendMessage(conn, kAuth2Cli_ServerCaps, {static_cast<uint32_t>(data.size()), data});
}

void AuthPeer::SendKickedOff(ConnId conn, uint32_t reason) {
    SendMessage(conn, kAuth2Cli_KickedOff, {reason});
}

void AuthPeer::SendNotifyNewBuild(ConnId conn) {
    SendMessage(conn, kAuth2Cli_NotifyNewBuild, {0u});
}

void AuthPeer::SendVaultNodeChanged(ConnId conn, uint32_t nodeId, const Uuid& revision) {
    SendMessage(conn, kAuth2Cli_VaultNodeChanged, {nodeId, UuidBytes(revision)});
}

void AuthPeer::SendVaultNodeDeleted(ConnId conn, uint32_t nodeId) {
    SendMessage(conn, kAuth2Cli_VaultNodeDeleted, {nodeId});
}

void AuthPeer::SendVaultNodeAdded(ConnId conn, uint32_t parentId, uint32_t childId,
                                  uint32_t ownerId) {
    SendMessage(conn, kAuth2Cli_VaultNodeAdded, {parentId, childId, ownerId});
}

void AuthPeer::SendVaultNodeRemoved(ConnId conn, uint32_t parentId, uint32_t childId) {
    SendMessage(conn, kAuth2Cli_VaultNodeRemoved, {parentId, childId});
}

// 0 means that no player was set on this connection. The entry is not removed when the connection
// closes, so a test can still ask afterwards.
uint32_t AuthPeer::ActivePlayer(ConnId conn) const {
    std::lock_guard lock(fMutex);
    auto it = fActivePlayers.find(conn);
    return it == fActivePlayers.end() ? 0 : it->second;
}

// Dropping the session also frees its account for a log-in from another connection and discards
// its unfinished downloads. This handler, OnMessage and the methods it calls use fSessions without
// taking fMutex; the methods a test calls keep to the state that the lock guards.
void AuthPeer::OnChannelClosed(ConnId conn) {
    fSessions.erase(conn);
}

void AuthPeer::OnMessage(ConnId conn, const ChannelMsg& msg) {
    // The first message of a connection creates its session here, with no account yet.
    Session& session = fSessions[conn];
    const uint32_t transId = msg.U32(0);
    switch (msg.id) {
    case kCli2Auth_PingRequest:
        // The ping comes back as it was sent, with the byte count in front of its payload.
        Reply(conn, kAuth2Cli_PingReply, {msg.U32(0), msg.U32(1), msg.U32(2), msg.Bytes(3)});
        break;
    case kCli2Auth_ClientRegisterRequest:
        // Kept in the session because Login needs the same number to work out the hash it expects
        // in the e-mail form. Registering again replaces it, and answers built on the former one
        // no longer match.
        CryptCreateRandomSeed(sizeof(session.challenge),
                              reinterpret_cast<uint8_t*>(&session.challenge));
        Reply(conn, kAuth2Cli_ClientRegisterReply, {session.challenge});
        break;
    case kCli2Auth_AcctLoginRequest:
        Login(conn, msg);
        break;
    case kCli2Auth_AcctSetPlayerRequest:
        Reply(conn, kAuth2Cli_AcctSetPlayerReply, {transId, SetPlayer(conn, msg.U32(1))});
        break;
    case kCli2Auth_PlayerCreateRequest:
        PlayerCreate(conn, msg);
        break;
    case kCli2Auth_PlayerDeleteRequest:
        Reply(conn, kAuth2Cli_PlayerDeleteReply, {transId, PlayerDelete(conn, msg.U32(1))});
        break;
    case kCli2Auth_AcctChangePasswordRequest: {
        // The client sends the hash in the form its account logs in with;
        // it simply replaces the stored one.
        const std::string name = ToUtf8(msg.Text(1));
        const std::string hash = msg.Bytes(2);
        // Stays in force unless the loop finds the account, so an unknown name changes nothing and
        // is reported as such.
        uint32_t result = kNetErrAccountNotFound;
        {
            std::lock_guard lock(fMutex);
            for (AuthAccount& account : fAccounts)
                if (account.name == name) {
                    // The table declares this field as Data(20), the length of the stored hash, so
                    // the copy fills it exactly.
                    std::copy(hash.begin(), hash.end(), account.hash.begin());
                    result = kNetSuccess;
                }
        }
        Reply(conn, kAuth2Cli_AcctChangePasswordReply, {transId, result});
        break;
    }
    case kCli2Auth_AccountExistsRequest: {
        const bool exists = Account(ToUtf8(msg.Text(1))).has_value();
        // The request itself succeeds either way; whether the account exists is told by the last
        // field, 1 or 0.
        Reply(conn, kAuth2Cli_AccountExistsReply,
              {transId, uint32_t(kNetSuccess), uint32_t(exists ? 1 : 0)});
        break;
    }
    case kCli2Auth_FileListRequest:
        FileList(conn, msg);
        break;
    case kCli2Auth_FileDownloadRequest: {
        const std::string name = ToUtf8(msg.Text(1));
        std::optional<std::string> bytes;
        {
            std::lock_guard lock(fMutex);
            // Only the name is compared, exactly and without the directory. The loop does not stop
            // at a match, so of two files with the same name the one added last is sent.
            for (const File& file : fFiles)
                if (file.name == name)
                    bytes = file.bytes;
        }
        if (!bytes) {
            // A missing file is reported in an ordinary chunk message with size, offset and count
            // all 0, as there is no separate message for it.
            Reply(conn, kAuth2Cli_FileDownloadChunk,
                  {transId, uint32_t(kNetErrFileNotFound), 0u, 0u, 0u, std::string()});
            break;
        }
        // The download holds its own copy of the bytes and is filed under the transaction id, by
        // which the acknowledgements find it. Asking again with the same id starts over at offset
        // 0.
        session.downloads[transId] = {std::move(*bytes), 0};
        // Only the first chunk goes out unprompted. Each further one waits for the client's
        // acknowledgement.
        NextChunk(conn, transId);
        break;
    }
    case kCli2Auth_FileDownloadChunkAck:
        NextChunk(conn, transId);
        break;
    case kCli2Auth_AgeRequest: {
        const std::string name = ToUtf8(msg.Text(1));
        // For an unknown age the ids and the host stay 0 next to the error code.
        uint32_t result = kNetErrAgeNotFound, mcpId = 0, vaultId = 0, host = 0;
        {
            std::lock_guard lock(fMutex);
            for (const Age& age : fAges)
                if (age.name == name) {
                    result = kNetSuccess;
                    mcpId = age.mcpId;
                    vaultId = age.vaultId;
                    host = fGameHost;
                }
        }
        // The 16 bytes the client sent with the request are handed back unchanged.
        Reply(conn, kAuth2Cli_AgeReply, {transId, result, mcpId, msg.Bytes(2), vaultId, host});
        break;
    }
    case kCli2Auth_GetPublicAgeList: {
        const std::string name = ToUtf8(msg.Text(1));
        std::string entries;
        uint32_t count = 0;
        {
            std::lock_guard lock(fMutex);
            for (const AuthPublicAge& age : fPublicAges) {
                // 512 is the largest count the reply's table row allows, so matching ages beyond
                // that are left out.
                if (age.fileName != name || count == 512)
                    continue;
                // One entry has a fixed size: 16 bytes of id, three names of 64 units (3 * 128 =
                // 384), a description of 1024 units (2048) and four numbers (16). That makes 2464,
                // the element size in the table row for this reply, so a change here must be made
                // there as well.
                entries += UuidBytes(age.instance);
                PutFixedUtf16(entries, ToUtf16(age.fileName), 64);
                PutFixedUtf16(entries, ToUtf16(age.instanceName), 64);
                PutFixedUtf16(entries, ToUtf16(age.userName), 64);
                PutFixedUtf16(entries, ToUtf16(age.description), 1024);
                PutU32(entries, age.sequence);
                PutU32(entries, age.language);
                PutU32(entries, age.population);
                PutU32(entries, age.currentPopulation);
                ++count;
            }
        }
        // No matching age is not an error: the reply then reports success with a count of 0.
        Reply(conn, kAuth2Cli_PublicAgeList, {transId, uint32_t(kNetSuccess), count, entries});
        break;
    }
    case kCli2Auth_SendFriendInviteRequest: {
        uint32_t result;
        {
            std::lock_guard lock(fMutex);
            result = fInviteResult;
        }
        Reply(conn, kAuth2Cli_SendFriendInviteReply, {transId, result});
        break;
    }
    case kCli2Auth_ScoreCreate:
    case kCli2Auth_ScoreDelete:
    case kCli2Auth_ScoreGetScores:
    case kCli2Auth_ScoreAddPoints:
    case kCli2Auth_ScoreTransferPoints:
    case kCli2Auth_ScoreSetPoints:
    case kCli2Auth_ScoreGetHighScores:
        Scores(conn, msg);
        break;
    default:
        // The vault requests wait for a handler; the reports (age public,
        // traceback, debugger) and the requests this client never makes are
        // taken without reply. All of them are in the record.
        break;
    }
}

// Checks the account, then the hash, then whether the account is in use elsewhere, and answers
// with the first check that fails. On success it sends one message for each player and the log-in
// reply last, all with the same transaction id.
void AuthPeer::Login(ConnId conn, const ChannelMsg& msg) {
    const uint32_t transId = msg.U32(0);
    const uint32_t clientChallenge = msg.U32(1);
    const std::string name = ToUtf8(msg.Text(2));
    const std::string sent = msg.Bytes(3);
    std::optional<AuthAccount> account = Account(name);
    uint32_t result = kNetSuccess;
    if (!account) {
        result = kNetErrAccountNotFound;
    } else {
        // In the plain form the client sends the stored hash itself. In the e-mail form it sends a
        // hash made from both challenges and the stored hash, which is worked out here in the same
        // way for the comparison.
        std::array<uint8_t, 20> expected = account->hash;
        if (AuthUsesEmailForm(name))
            CryptHashPasswordChallenge(clientChallenge, fSessions[conn].challenge,
                                       account->hash.data(), expected.data());
        // The hash is checked before the sessions are searched, so only a client that knows the
        // password learns that the account is logged in elsewhere. The connection's own session is
        // skipped, which lets it log in again.
        if (sent != std::string(reinterpret_cast<const char*>(expected.data()), expected.size()))
            result = kNetErrAuthenticationFailed;
        // An account is on once: a log-in of an account that another open
        // connection has logged in is refused, and that session goes on as
        // it was.
        else if (std::any_of(fSessions.begin(), fSessions.end(), [&](const auto& other) {
                     return other.first != conn && other.second.account == account->name;
                 }))
            result = kNetErrLoggedInElsewhere;
    }
    if (result != kNetSuccess) {
        AddRecord("auth log-in of \"" + name + "\" refused with " + std::to_string(result));
        // A refusal fills the remaining fields with zeros. The session is left alone, so a
        // connection that was already logged in keeps its account.
        Reply(conn, kAuth2Cli_AcctLoginReply,
              {transId, result, std::string(16, '\0'), 0u, 0u, std::vector<uint32_t>(4, 0)});
        return;
    }
    // From here on the connection counts as logged in: SetPlayer, PlayerCreate and PlayerDelete
    // find their account by this name, and other connections are refused it.
    fSessions[conn].account = account->name;
    // The players go out before the reply, so the client has the full list when it reads the
    // success. Players beyond kMaxPlayers, which AddAccount does not refuse, are not sent.
    for (size_t i = 0; i < account->players.size() && i < kMaxPlayers; ++i) {
        const AuthPlayer& player = account->players[i];
        Reply(conn, kAuth2Cli_AcctPlayerInfo,
              {transId, player.id, ToUtf16(player.name), ToUtf16(player.shape), player.explorer});
    }
    std::array<uint32_t, 4> key;
    {
        std::lock_guard lock(fMutex);
        key = fEncryptionKey;
    }
    Reply(conn, kAuth2Cli_AcctLoginReply,
          {transId, uint32_t(kNetSuccess), UuidBytes(account->id), account->flags, account->billing,
           std::vector<uint32_t>(key.begin(), key.end())});
}

// Makes a player active, provided it belongs to the account logged in on this connection. A
// refused request leaves the earlier choice in place.
uint32_t AuthPeer::SetPlayer(ConnId conn, uint32_t playerId) {
    const std::string& name = fSessions[conn].account;
    std::lock_guard lock(fMutex);
    for (const AuthAccount& account : fAccounts) {
        if (account.name != name)
            continue;
        for (const AuthPlayer& player : account.players)
            if (player.id == playerId) {
                fActivePlayers[conn] = playerId;
                return kNetSuccess;
            }
    }
    // An empty name means that nobody has logged in on this connection, which is told apart from
    // an id the account does not have.
    return name.empty() ? kNetErrAuthenticationFailed : kNetErrPlayerNotFound;
}

void AuthPeer::PlayerCreate(ConnId conn, const ChannelMsg& msg) {
    const uint32_t transId = msg.U32(0);
    AuthPlayer player;
    player.name = ToUtf8(msg.Text(1));
    player.shape = ToUtf8(msg.Text(2));
    const std::string& accountName = fSessions[conn].account;
    uint32_t result = kNetSuccess;
    {
        std::lock_guard lock(fMutex);
        AuthAccount* owner = nullptr;
        // One pass finds the owner and checks the name against the players of all accounts, since
        // a name may be used only once on the server. Case does not count: "Ann" blocks "ann".
        for (AuthAccount& account : fAccounts) {
            if (account.name == accountName)
                owner = &account;
            for (const AuthPlayer& other : account.players)
                if (crAscii::EqualFolded(other.name, player.name))
                    result = kNetErrPlayerAlreadyExists;
        }
        // These checks overwrite a name clash found above. A connection that is not logged in gets
        // the authentication error, and a full account gets kNetErrMaxPlayersOnAcct, even when the
        // name is taken as well.
        if (accountName.empty() || !owner)
            result = kNetErrAuthenticationFailed;
        else if (player.name.empty())
            result = kNetErrPlayerNameInvalid;
        else if (owner->players.size() >= kMaxPlayers)
            result = kNetErrMaxPlayersOnAcct;
        if (result == kNetSuccess) {
            // An id is used up only on success. The owner pointer leads into fAccounts, so it is
            // used under the lock only; the reply below is made from the local copy of the player.
            player.id = fNextPlayerId++;
            owner->players.push_back(player);
        }
    }
    if (result != kNetSuccess) {
        Reply(conn, kAuth2Cli_PlayerCreateReply,
              {transId, result, 0u, 0u, std::u16string(), std::u16string()});
        return;
    }
    Reply(
        conn, kAuth2Cli_PlayerCreateReply,
        {transId, result, player.id, player.explorer, ToUtf16(player.name), ToUtf16(player.shape)});
}

// Removes a player of the connection's own account; an id that belongs to another account gives
// kNetErrPlayerNotFound. The id is not handed out again, as fNextPlayerId only goes up.
uint32_t AuthPeer::PlayerDelete(ConnId conn, uint32_t playerId) {
    const std::string& name = fSessions[conn].account;
    std::lock_guard lock(fMutex);
    for (AuthAccount& account : fAccounts) {
        if (account.name != name)
            continue;
        auto it = std::find_if(account.players.begin(), account.players.end(),
                               [&](const AuthPlayer& p) { return p.id == playerId; });
        if (it != account.players.end()) {
            account.players.erase(it);
            return kNetSuccess;
        }
    }
    return name.empty() ? kNetErrAuthenticationFailed : kNetErrPlayerNotFound;
}

void AuthPeer::FileList(ConnId conn, const ChannelMsg& msg) {
    const std::string directory = ToUtf8(msg.Text(1));
    const std::string extension = ToUtf8(msg.Text(2));
    std::vector<AuthFileEntry> entries;
    {
        std::lock_guard lock(fMutex);
        for (const File& file : fFiles) {
            const auto dot = file.name.rfind('.');
            // The extension is what follows the last dot, so "a.tar.gz" has "gz". A name without a
            // dot has an empty one and is listed when the client asks for an empty extension.
            const std::string ext = dot == std::string::npos ? "" : file.name.substr(dot + 1);
            if (crAscii::EqualFolded(file.directory, directory) &&
                crAscii::EqualFolded(ext, extension))
                entries.push_back({ToUtf16(file.name), static_cast<uint32_t>(file.bytes.size())});
        }
    }
    const std::string data = AuthFileListData(entries);
    // The count is in 16-bit units, not bytes, as the element size of 2 in the table says: 14
    // bytes of data are announced as 7. An empty list counts 2.
    Reply(conn, kAuth2Cli_FileListReply,
          {msg.U32(0), uint32_t(kNetSuccess), static_cast<uint32_t>(data.size() / 2), data});
}

// Sends the next piece of a download. A file of 2500 bytes with chunks of 1000 goes out as 1000
// bytes at offset 0, 1000 at 1000 and 500 at 2000. An empty file still gets one chunk, with size
// and count 0, so the client learns that it is complete.
void AuthPeer::NextChunk(ConnId conn, uint32_t transId) {
    auto& downloads = fSessions[conn].downloads;
    auto it = downloads.find(transId);
    // An unknown id gets no reply. That is the normal case for the acknowledgement of the last
    // chunk.
    if (it == downloads.end())
        return;
    Download& download = it->second;
    uint32_t chunkBytes;
    {
        std::lock_guard lock(fMutex);
        chunkBytes = fChunkBytes;
    }
    const uint32_t size = static_cast<uint32_t>(download.bytes.size());
    // The reply names the offset where this chunk begins, so it is kept before the download moves
    // on.
    const uint32_t offset = download.offset;
    const uint32_t count = std::min(chunkBytes, size - offset);
    download.offset += count;
    // The chunk is copied out first, because erasing the entry below destroys the bytes that
    // download refers to.
    std::string chunk = download.bytes.substr(offset, count);
    // The chunk that reaches the end is the last; an acknowledgement of it
    // then finds nothing more to send.
    if (download.offset >= size)
        downloads.erase(it);
    Reply(conn, kAuth2Cli_FileDownloadChunk,
          {transId, uint32_t(kNetSuccess), size, offset, count, std::move(chunk)});
}

// Writes the scores one after another, each with five numbers, the length of the name in bytes and
// the name itself.
std::string AuthPeer::ScoreList(const std::vector<AuthScore>& scores) const {
    std::string out;
    for (const AuthScore& score : scores) {
        PutU32(out, score.id);
        PutU32(out, score.owner);
        PutU32(out, score.created);
        PutU32(out, score.type);
        PutU32(out, static_cast<uint32_t>(score.value));
        const std::u16string name = ToUtf16(score.gameName);
        // The length is in bytes and includes the closing zero: "ab" gives (2 + 1) * 2 = 6, and
        // the whole entry then takes 24 + 6 = 30 bytes.
        PutU32(out, static_cast<uint32_t>((name.size() + 1) * 2));
        PutUtf16(out, name);
        PutU16(out, 0);
    }
    return out;
}

// Handles the score requests in three steps: work on the table under the lock, store the reply
// through answer, and send it after unlocking.
void AuthPeer::Scores(ConnId conn, const ChannelMsg& msg) {
    const uint32_t transId = msg.U32(0);
    // The reply is sent once the table is let go: sending may record a line.
    uint16_t replyId = 0;
    FieldValues values;
    auto answer = [&](uint16_t id, FieldValues v) {
        replyId = id;
        values = std::move(v);
    };
    std::unique_lock lock(fMutex);
    // The pointer leads into fScores. It holds only while the lock is held and no score is added
    // or removed; an unknown id gives a null pointer.
    auto find = [&](uint32_t id) -> AuthScore* {
        for (AuthScore& score : fScores)
            if (score.id == id)
                return &score;
        return nullptr;
    };
    switch (msg.id) {
    case kCli2Auth_ScoreCreate: {
        AuthScore score;
        score.id = fNextScoreId++;
        score.owner = msg.U32(1);
        score.gameName = ToUtf8(msg.Text(2));
        score.type = msg.U32(3);
        score.value = static_cast<int32_t>(msg.U32(4));
        // The server sets the creation time and tells it to the client together with the new id.
        score.created = static_cast<uint32_t>(std::time(nullptr));
        fScores.push_back(score);
        answer(kAuth2Cli_ScoreCreateReply,
               {transId, uint32_t(kNetSuccess), score.id, score.created});
        break;
    }
    case kCli2Auth_ScoreDelete: {
        auto it = std::find_if(fScores.begin(), fScores.end(),
                               [&](const AuthScore& s) { return s.id == msg.U32(1); });
        uint32_t result = kNetErrScoreNoDataFound;
        if (it != fScores.end()) {
            fScores.erase(it);
            result = kNetSuccess;
        }
        answer(kAuth2Cli_ScoreDeleteReply, {transId, result});
        break;
    }
    case kCli2Auth_ScoreGetScores:
    case kCli2Auth_ScoreGetHighScores: {
        const bool high = msg.id == kCli2Auth_ScoreGetHighScores;
        // The two requests have different layouts. The plain one is {id, owner, name}, while the
        // high score one has the name in field 3 and the largest number of scores wanted in field
        // 2.
        const std::string name = ToUtf8(msg.Text(high ? 3 : 2));
        std::vector<AuthScore> found;
        for (const AuthScore& score : fScores)
            if (score.gameName == name && (high || score.owner == msg.U32(1)))
                found.push_back(score);
        if (high) {
            // Highest value first. The sort is stable, so equal scores stay in the order in which
            // they were created.
            std::stable_sort(
                found.begin(), found.end(),
                [](const AuthScore& a, const AuthScore& b) { return a.value > b.value; });
            // Taking the smaller number keeps resize from adding blank scores: a limit of 10 with
            // 3 found leaves 3, and a limit of 2 leaves the best 2.
            found.resize(std::min<size_t>(found.size(), msg.U32(2)));
        }
        const std::string data = ScoreList(found);
        // Judged after the cut, so a limit of 0 also reports that no data was found.
        const uint32_t result = found.empty() ? kNetErrScoreNoDataFound : kNetSuccess;
        answer(high ? kAuth2Cli_ScoreGetHighScoresReply : kAuth2Cli_ScoreGetScoresReply,
               {transId, result, static_cast<uint32_t>(found.size()),
                static_cast<uint32_t>(data.size()), data});
        break;
    }
    case kCli2Auth_ScoreAddPoints:
    case kCli2Auth_ScoreSetPoints: {
        AuthScore* score = find(msg.U32(1));
        // The field is unsigned on the wire but read as signed, so adding a negative number takes
        // points away.
        const int32_t points = static_cast<int32_t>(msg.U32(2));
        if (score) {
            if (msg.id == kCli2Auth_ScoreAddPoints)
                score->value += points;
            else
                score->value = points;
        }
        answer(msg.id == kCli2Auth_ScoreAddPoints ? kAuth2Cli_ScoreAddPointsReply
                                                  : kAuth2Cli_ScoreSetPointsReply,
               {transId, uint32_t(score ? kNetSuccess : kNetErrScoreNoDataFound)});
        break;
    }
    case kCli2Auth_ScoreTransferPoints: {
        AuthScore* from = find(msg.U32(1));
        AuthScore* to = find(msg.U32(2));
        const int32_t points = static_cast<int32_t>(msg.U32(3));
        uint32_t result = kNetSuccess;
        // Both scores are checked before either one changes, so a refused transfer leaves them as
        // they were. Moving 30 points from 50 to 5 gives 20 and 35; moving 30 from 20 is refused.
        // A score may give away all it has.
        if (!from || !to)
            result = kNetErrScoreNoDataFound;
        else if (from->value < points)
            result = kNetErrScoreNotEnoughPoints;
        else {
            from->value -= points;
            to->value += points;
        }
        answer(kAuth2Cli_ScoreTransferPointsReply, {transId, result});
        break;
    }
    }
    lock.unlock();
    // 0 means that no case stored an answer; the score replies all have other ids.
    if (replyId != 0)
        Reply(conn, replyId, std::move(values));
}

} // namespace test
