// The auth protocol's message tables: the 44 messages the client may send
// and the 43 the server may answer with, as the channel encodes them.
//
// Constant descriptors, one per message at its own id; the auth client
// pairs the receive ones with its handlers when it makes the channel. The
// ids of either direction that have no descriptor are not part of this
// client's protocol (a server message of such an id has no handler).
#pragma once

#include "vnNetCli/voNetMsg.h"

#include <cstdint>

enum {
    kCli2Auth_PingRequest = 0,
    kCli2Auth_ClientRegisterRequest = 1,
    kCli2Auth_ClientSetQSALevel = 2,
    kCli2Auth_AcctLoginRequest = 3,
    kCli2Auth_AcctSetEulaVersion = 4,
    kCli2Auth_AcctSetDataRequest = 5,
    kCli2Auth_AcctSetPlayerRequest = 6,
    kCli2Auth_AcctCreateRequest = 7,
    kCli2Auth_AcctChangePasswordRequest = 8,
    kCli2Auth_AcctSetRolesRequest = 9,
    kCli2Auth_AcctSetBillingTypeRequest = 10,
    kCli2Auth_PlayerDeleteRequest = 13,
    kCli2Auth_PlayerUndeleteRequest = 14,
    kCli2Auth_PlayerSelectRequest = 15,
    kCli2Auth_PlayerRenameRequest = 16,
    kCli2Auth_PlayerCreateRequest = 17,
    kCli2Auth_PlayerSetStatus = 18,
    kCli2Auth_PlayerChat = 19,
    kCli2Auth_SetPlayerBanStatusRequest = 21,
    kCli2Auth_KickPlayer = 22,
    kCli2Auth_ChangePlayerNameRequest = 23,
    kCli2Auth_SendFriendInviteRequest = 24,
    kCli2Auth_VaultNodeCreate = 25,
    kCli2Auth_VaultNodeFetch = 26,
    kCli2Auth_VaultNodeSave = 27,
    kCli2Auth_VaultNodeDelete = 28,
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
    kCli2Auth_LogClientDebuggerConnect = 45, // the bare id: a debugger traces the client
    kCli2Auth_ScoreCreate = 46,
    kCli2Auth_ScoreDelete = 47,
    kCli2Auth_ScoreGetScores = 48,
    kCli2Auth_ScoreAddPoints = 49,
    kCli2Auth_ScoreTransferPoints = 50,
    kCli2Auth_ScoreSetPoints = 51,
    kCli2Auth_ScoreGetRanks = 52,
    kCli2Auth_AccountExistsRequest = 53,
    kCli2Auth_AgeRequestEx = 4096,
    kCli2Auth_ScoreGetHighScores = 4097,
    kNumCli2AuthMessages = 4098,
};

enum {
    kAuth2Cli_PingReply = 0,
    kAuth2Cli_ServerAddr = 1,
    kAuth2Cli_NotifyNewBuild = 2,
    kAuth2Cli_ClientRegisterReply = 3,
    kAuth2Cli_AcctLoginReply = 4,
    kAuth2Cli_AcctData = 5,
    kAuth2Cli_AcctPlayerInfo = 6,
    kAuth2Cli_AcctSetPlayerReply = 7,
    kAuth2Cli_AcctCreateReply = 8,
    kAuth2Cli_AcctChangePasswordReply = 9,
    kAuth2Cli_AcctSetRolesReply = 10,
    kAuth2Cli_AcctSetBillingTypeReply = 11,
    kAuth2Cli_PlayerList = 14,
    kAuth2Cli_PlayerChat = 15,
    kAuth2Cli_PlayerCreateReply = 16,
    kAuth2Cli_PlayerDeleteReply = 17,
    kAuth2Cli_SetPlayerBanStatusReply = 19,
    kAuth2Cli_ChangePlayerNameReply = 20,
    kAuth2Cli_SendFriendInviteReply = 21,
    kAuth2Cli_FriendNotify = 22,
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
    kAuth2Cli_PropagateBuffer = 38,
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
    kAuth2Cli_AgeReplyEx = 4096,
    kAuth2Cli_ScoreGetHighScoresReply = 4097,
    kAuth2Cli_ServerCaps = 4098,
    kNumAuth2CliMessages = 4099,
};

constexpr uint32_t kAuthSendMessageCount = 44;
constexpr uint32_t kAuthRecvMessageCount = 43;

// The tables, in ascending id order.
extern const NetMsg* const kAuthSendMsgs[kAuthSendMessageCount];
extern const NetMsg* const kAuthRecvMsgs[kAuthRecvMessageCount];

// A message's descriptor by id, or null when the table has none.
const NetMsg* AuthSendMsg(uint32_t messageId);
const NetMsg* AuthRecvMsg(uint32_t messageId);

// A vault node reference as it travels in kAuth2Cli_VaultNodeRefsFetched.
constexpr uint32_t kNetVaultNodeRefBytes = 13;
// A public age entry as it travels in kAuth2Cli_PublicAgeList.
constexpr uint32_t kNetAgeInfoBytes = 2464;
