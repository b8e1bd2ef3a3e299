#include "voNetGameLib/voNetCliAuthMsgs.h"

#include "vnNetProtocol/voNetFields.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr NetMsgField kU8 = NetMsgFieldInteger(1);
constexpr NetMsgField kU32 = NetMsgFieldInteger(4);
constexpr NetMsgField kTransId = kNetMsgFieldTransId;
constexpr NetMsgField kResult = kNetMsgFieldENetError;
constexpr NetMsgField kUuid = kNetMsgFieldUuid;
constexpr NetMsgField kSha = kNetMsgFieldShaDigest;
constexpr NetMsgField kName = kNetMsgFieldAccountName;
constexpr NetMsgField kPlayerName = kNetMsgFieldPlayerName;
constexpr NetMsgField kPath = NetMsgFieldString(260);
constexpr NetMsgField kLongText = NetMsgFieldString(1024);
constexpr NetMsgField kVarPtr = NetMsgFieldVarPtr();
constexpr NetMsgField kVarBytes = NetMsgFieldVarCount(1, 1048576);

// One descriptor per message: its name, id and fields.
#define AUTH_MSG(name, ...)                                                                        \
    const NetMsgField name##_Fields[] = {__VA_ARGS__};                                             \
    const NetMsg name##_Msg = {#name, name, name##_Fields,                                         \
                               static_cast<uint32_t>(std::size(name##_Fields))};

// Client to server.
AUTH_MSG(kCli2Auth_PingRequest, kNetMsgFieldTimeMs, kTransId, NetMsgFieldVarCount(1, 65536),
         kVarPtr)
AUTH_MSG(kCli2Auth_ClientRegisterRequest, kNetMsgFieldBuildId)
AUTH_MSG(kCli2Auth_ClientSetQSALevel, kU32)
AUTH_MSG(kCli2Auth_AcctLoginRequest, kTransId, kU32, kName, kSha, NetMsgFieldString(64),
         NetMsgFieldString(8))
AUTH_MSG(kCli2Auth_AcctSetPlayerRequest, kTransId, kU32)
AUTH_MSG(kCli2Auth_AcctCreateRequest, kTransId, kName, kSha, kU32, kU32)
AUTH_MSG(kCli2Auth_AcctChangePasswordRequest, kTransId, kName, kSha)
AUTH_MSG(kCli2Auth_AcctSetRolesRequest, kTransId, kName, kU32)
AUTH_MSG(kCli2Auth_AcctSetBillingTypeRequest, kTransId, kName, kU32)
AUTH_MSG(kCli2Auth_PlayerDeleteRequest, kTransId, kU32)
AUTH_MSG(kCli2Auth_PlayerCreateRequest, kTransId, kPlayerName, kPath, kPath)
AUTH_MSG(kCli2Auth_SetPlayerBanStatusRequest, kTransId, kU32, kU32)
AUTH_MSG(kCli2Auth_KickPlayer, kU32)
AUTH_MSG(kCli2Auth_ChangePlayerNameRequest, kTransId, kU32, kPlayerName)
AUTH_MSG(kCli2Auth_SendFriendInviteRequest, kTransId, kUuid, kName, kPlayerName)
AUTH_MSG(kCli2Auth_VaultNodeCreate, kTransId, kVarBytes, kVarPtr)
AUTH_MSG(kCli2Auth_VaultNodeFetch, kTransId, kU32)
AUTH_MSG(kCli2Auth_VaultNodeSave, kTransId, kU32, kUuid, kVarBytes, kVarPtr)
AUTH_MSG(kCli2Auth_VaultNodeAdd, kTransId, kU32, kU32, kU32)
AUTH_MSG(kCli2Auth_VaultNodeRemove, kTransId, kU32, kU32)
AUTH_MSG(kCli2Auth_VaultFetchNodeRefs, kTransId, kU32)
AUTH_MSG(kCli2Auth_VaultInitAgeRequest, kTransId, kUuid, kUuid, kPath, kPath, kPath, kLongText,
         kU32, kU32)
AUTH_MSG(kCli2Auth_VaultNodeFind, kTransId, kVarBytes, kVarPtr)
AUTH_MSG(kCli2Auth_VaultSetSeen, kU32, kU32, kU8)
AUTH_MSG(kCli2Auth_VaultSendNode, kU32, kU32)
AUTH_MSG(kCli2Auth_AgeRequest, kTransId, kName, kUuid)
AUTH_MSG(kCli2Auth_FileListRequest, kTransId, kPath, NetMsgFieldString(256))
AUTH_MSG(kCli2Auth_FileDownloadRequest, kTransId, kPath)
AUTH_MSG(kCli2Auth_FileDownloadChunkAck, kTransId)
AUTH_MSG(kCli2Auth_PropagateBuffer, kU32, kVarBytes, kVarPtr)
AUTH_MSG(kCli2Auth_GetPublicAgeList, kTransId, kName)
AUTH_MSG(kCli2Auth_SetAgePublic, kU32, kU8)
AUTH_MSG(kCli2Auth_LogPythonTraceback, kLongText)
AUTH_MSG(kCli2Auth_LogStackDump, kLongText)
// The debugger report has no fields: the message is its id alone.
const NetMsg kCli2Auth_LogClientDebuggerConnect_Msg = {
    "kCli2Auth_LogClientDebuggerConnect", kCli2Auth_LogClientDebuggerConnect, nullptr, 0};
AUTH_MSG(kCli2Auth_ScoreCreate, kTransId, kU32, kName, kU32, kU32)
AUTH_MSG(kCli2Auth_ScoreDelete, kTransId, kU32)
AUTH_MSG(kCli2Auth_ScoreGetScores, kTransId, kU32, kName)
AUTH_MSG(kCli2Auth_ScoreAddPoints, kTransId, kU32, kU32)
AUTH_MSG(kCli2Auth_ScoreTransferPoints, kTransId, kU32, kU32, kU32)
AUTH_MSG(kCli2Auth_ScoreSetPoints, kTransId, kU32, kU32)
AUTH_MSG(kCli2Auth_ScoreGetRanks, kTransId, kU32, kU32, kU32, kName, kU32, kU32, kU32, kU32)
AUTH_MSG(kCli2Auth_AccountExistsRequest, kTransId, kName)
AUTH_MSG(kCli2Auth_ScoreGetHighScores, kTransId, kU32, kU32, kName)

// Server to client.
AUTH_MSG(kAuth2Cli_PingReply, kNetMsgFieldTimeMs, kTransId, NetMsgFieldVarCount(1, 65536), kVarPtr)
AUTH_MSG(kAuth2Cli_ServerAddr, kU32, kUuid)
AUTH_MSG(kAuth2Cli_NotifyNewBuild, kU32)
AUTH_MSG(kAuth2Cli_ClientRegisterReply, kU32)
AUTH_MSG(kAuth2Cli_AcctLoginReply, kTransId, kResult, kUuid, kU32, kU32, NetMsgFieldInteger(4, 4))
AUTH_MSG(kAuth2Cli_AcctPlayerInfo, kTransId, kU32, kPlayerName, kName, kU32)
AUTH_MSG(kAuth2Cli_AcctSetPlayerReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_AcctCreateReply, kTransId, kResult, kUuid)
AUTH_MSG(kAuth2Cli_AcctChangePasswordReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_AcctSetRolesReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_AcctSetBillingTypeReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_PlayerCreateReply, kTransId, kResult, kU32, kU32, kPlayerName, kName)
AUTH_MSG(kAuth2Cli_PlayerDeleteReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_SetPlayerBanStatusReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_ChangePlayerNameReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_SendFriendInviteReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_VaultNodeCreated, kTransId, kResult, kU32)
AUTH_MSG(kAuth2Cli_VaultNodeFetched, kTransId, kResult, kVarBytes, kVarPtr)
AUTH_MSG(kAuth2Cli_VaultNodeChanged, kU32, kUuid)
AUTH_MSG(kAuth2Cli_VaultNodeDeleted, kU32)
AUTH_MSG(kAuth2Cli_VaultNodeAdded, kU32, kU32, kU32)
AUTH_MSG(kAuth2Cli_VaultNodeRemoved, kU32, kU32)
AUTH_MSG(kAuth2Cli_VaultNodeRefsFetched, kTransId, kResult,
         NetMsgFieldVarCount(kNetVaultNodeRefBytes, 1048576), kVarPtr)
AUTH_MSG(kAuth2Cli_VaultInitAgeReply, kTransId, kResult, kU32, kU32)
AUTH_MSG(kAuth2Cli_VaultNodeFindReply, kTransId, kResult, NetMsgFieldVarCount(4, 512), kVarPtr)
AUTH_MSG(kAuth2Cli_VaultSaveNodeReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_VaultAddNodeReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_VaultRemoveNodeReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_AgeReply, kTransId, kResult, kU32, kUuid, kU32, kU32)
AUTH_MSG(kAuth2Cli_FileListReply, kTransId, kResult, NetMsgFieldVarCount(2, 1048576), kVarPtr)
AUTH_MSG(kAuth2Cli_FileDownloadChunk, kTransId, kResult, kU32, kU32, NetMsgFieldVarCount(1, 1460),
         kVarPtr)
AUTH_MSG(kAuth2Cli_KickedOff, kResult)
AUTH_MSG(kAuth2Cli_PublicAgeList, kTransId, kResult, NetMsgFieldVarCount(kNetAgeInfoBytes, 512),
         kVarPtr)
AUTH_MSG(kAuth2Cli_ScoreCreateReply, kTransId, kResult, kU32, kU32)
AUTH_MSG(kAuth2Cli_ScoreDeleteReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_ScoreGetScoresReply, kTransId, kResult, kU32, kVarBytes, kVarPtr)
AUTH_MSG(kAuth2Cli_ScoreAddPointsReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_ScoreTransferPointsReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_ScoreSetPointsReply, kTransId, kResult)
AUTH_MSG(kAuth2Cli_ScoreGetRanksReply, kTransId, kResult, kU32, kVarBytes, kVarPtr)
AUTH_MSG(kAuth2Cli_AccountExistsReply, kTransId, kResult, kU8)
AUTH_MSG(kAuth2Cli_ScoreGetHighScoresReply, kTransId, kResult, kU32, kVarBytes, kVarPtr)
AUTH_MSG(kAuth2Cli_ServerCaps, kVarBytes, kVarPtr)

#undef AUTH_MSG

const NetMsg* Find(const NetMsg* const* table, uint32_t count, uint32_t messageId) {
    const NetMsg* const* end = table + count;
    const NetMsg* const* it = std::lower_bound(
        table, end, messageId, [](const NetMsg* msg, uint32_t id) { return msg->messageId < id; });
    return it != end && (*it)->messageId == messageId ? *it : nullptr;
}

} // namespace

const NetMsg* const kAuthSendMsgs[kAuthSendMessageCount] = {
    &kCli2Auth_PingRequest_Msg,
    &kCli2Auth_ClientRegisterRequest_Msg,
    &kCli2Auth_ClientSetQSALevel_Msg,
    &kCli2Auth_AcctLoginRequest_Msg,
    &kCli2Auth_AcctSetPlayerRequest_Msg,
    &kCli2Auth_AcctCreateRequest_Msg,
    &kCli2Auth_AcctChangePasswordRequest_Msg,
    &kCli2Auth_AcctSetRolesRequest_Msg,
    &kCli2Auth_AcctSetBillingTypeRequest_Msg,
    &kCli2Auth_PlayerDeleteRequest_Msg,
    &kCli2Auth_PlayerCreateRequest_Msg,
    &kCli2Auth_SetPlayerBanStatusRequest_Msg,
    &kCli2Auth_KickPlayer_Msg,
    &kCli2Auth_ChangePlayerNameRequest_Msg,
    &kCli2Auth_SendFriendInviteRequest_Msg,
    &kCli2Auth_VaultNodeCreate_Msg,
    &kCli2Auth_VaultNodeFetch_Msg,
    &kCli2Auth_VaultNodeSave_Msg,
    &kCli2Auth_VaultNodeAdd_Msg,
    &kCli2Auth_VaultNodeRemove_Msg,
    &kCli2Auth_VaultFetchNodeRefs_Msg,
    &kCli2Auth_VaultInitAgeRequest_Msg,
    &kCli2Auth_VaultNodeFind_Msg,
    &kCli2Auth_VaultSetSeen_Msg,
    &kCli2Auth_VaultSendNode_Msg,
    &kCli2Auth_AgeRequest_Msg,
    &kCli2Auth_FileListRequest_Msg,
    &kCli2Auth_FileDownloadRequest_Msg,
    &kCli2Auth_FileDownloadChunkAck_Msg,
    &kCli2Auth_PropagateBuffer_Msg,
    &kCli2Auth_GetPublicAgeList_Msg,
    &kCli2Auth_SetAgePublic_Msg,
    &kCli2Auth_LogPythonTraceback_Msg,
    &kCli2Auth_LogStackDump_Msg,
    &kCli2Auth_LogClientDebuggerConnect_Msg,
    &kCli2Auth_ScoreCreate_Msg,
    &kCli2Auth_ScoreDelete_Msg,
    &kCli2Auth_ScoreGetScores_Msg,
    &kCli2Auth_ScoreAddPoints_Msg,
    &kCli2Auth_ScoreTransferPoints_Msg,
    &kCli2Auth_ScoreSetPoints_Msg,
    &kCli2Auth_ScoreGetRanks_Msg,
    &kCli2Auth_AccountExistsRequest_Msg,
    &kCli2Auth_ScoreGetHighScores_Msg,
};

const NetMsg* const kAuthRecvMsgs[kAuthRecvMessageCount] = {
    &kAuth2Cli_PingReply_Msg,
    &kAuth2Cli_ServerAddr_Msg,
    &kAuth2Cli_NotifyNewBuild_Msg,
    &kAuth2Cli_ClientRegisterReply_Msg,
    &kAuth2Cli_AcctLoginReply_Msg,
    &kAuth2Cli_AcctPlayerInfo_Msg,
    &kAuth2Cli_AcctSetPlayerReply_Msg,
    &kAuth2Cli_AcctCreateReply_Msg,
    &kAuth2Cli_AcctChangePasswordReply_Msg,
    &kAuth2Cli_AcctSetRolesReply_Msg,
    &kAuth2Cli_AcctSetBillingTypeReply_Msg,
    &kAuth2Cli_PlayerCreateReply_Msg,
    &kAuth2Cli_PlayerDeleteReply_Msg,
    &kAuth2Cli_SetPlayerBanStatusReply_Msg,
    &kAuth2Cli_ChangePlayerNameReply_Msg,
    &kAuth2Cli_SendFriendInviteReply_Msg,
    &kAuth2Cli_VaultNodeCreated_Msg,
    &kAuth2Cli_VaultNodeFetched_Msg,
    &kAuth2Cli_VaultNodeChanged_Msg,
    &kAuth2Cli_VaultNodeDeleted_Msg,
    &kAuth2Cli_VaultNodeAdded_Msg,
    &kAuth2Cli_VaultNodeRemoved_Msg,
    &kAuth2Cli_VaultNodeRefsFetched_Msg,
    &kAuth2Cli_VaultInitAgeReply_Msg,
    &kAuth2Cli_VaultNodeFindReply_Msg,
    &kAuth2Cli_VaultSaveNodeReply_Msg,
    &kAuth2Cli_VaultAddNodeReply_Msg,
    &kAuth2Cli_VaultRemoveNodeReply_Msg,
    &kAuth2Cli_AgeReply_Msg,
    &kAuth2Cli_FileListReply_Msg,
    &kAuth2Cli_FileDownloadChunk_Msg,
    &kAuth2Cli_KickedOff_Msg,
    &kAuth2Cli_PublicAgeList_Msg,
    &kAuth2Cli_ScoreCreateReply_Msg,
    &kAuth2Cli_ScoreDeleteReply_Msg,
    &kAuth2Cli_ScoreGetScoresReply_Msg,
    &kAuth2Cli_ScoreAddPointsReply_Msg,
    &kAuth2Cli_ScoreTransferPointsReply_Msg,
    &kAuth2Cli_ScoreSetPointsReply_Msg,
    &kAuth2Cli_ScoreGetRanksReply_Msg,
    &kAuth2Cli_AccountExistsReply_Msg,
    &kAuth2Cli_ScoreGetHighScoresReply_Msg,
    &kAuth2Cli_ServerCaps_Msg,
};

const NetMsg* AuthSendMsg(uint32_t messageId) {
    return Find(kAuthSendMsgs, kAuthSendMessageCount, messageId);
}

const NetMsg* AuthRecvMsg(uint32_t messageId) {
    return Find(kAuthRecvMsgs, kAuthRecvMessageCount, messageId);
}
