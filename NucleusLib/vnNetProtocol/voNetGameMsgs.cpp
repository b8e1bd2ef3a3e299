/*
 * Defines the game protocol's messages as constant tables: each NetMsg joins a name, a message id,
 * an array of field descriptors and the length of that array. The arrays are private to this file
 * and are shared where two messages have the same layout, so a change to a shared array alters
 * both directions at once. Ids are numbered separately for each direction, so id 0 is the ping
 * request one way and the ping reply the other.
 */
#include "vnNetProtocol/voNetGameMsgs.h"

#include "vnNetProtocol/voNetFields.h"

namespace {

constexpr NetMsgField kU32 = NetMsgFieldInteger(4);
// Elements of one byte, so the maximum count is also the maximum in bytes.
constexpr NetMsgField kVarBytes = NetMsgFieldVarCount(1, kNetGameMaxBufferBytes);
constexpr NetMsgField kVarPtr = NetMsgFieldVarPtr();

const NetMsgField kPingFields[] = {kNetMsgFieldTimeMs};
// The transaction id leads both the join request and its reply.
const NetMsgField kJoinAgeRequestFields[] = {kNetMsgFieldTransId, kU32, kNetMsgFieldUuid, kU32};
const NetMsgField kJoinAgeReplyFields[] = {kNetMsgFieldTransId, kNetMsgFieldENetError};
const NetMsgField kPropagateBufferFields[] = {kU32, kVarBytes, kVarPtr};
const NetMsgField kGameMgrMsgFields[] = {kVarBytes, kVarPtr};

} // namespace

// The closing number must equal the length of the field array; nothing here derives it, so adding
// a field means changing both. These const objects have external linkage only because the included
// header declares them extern.
const NetMsg kNetMsg_Cli2Game_PingRequest = {"kCli2Game_PingRequest", kCli2Game_PingRequest,
                                             kPingFields, 1};
const NetMsg kNetMsg_Cli2Game_JoinAgeRequest = {"kCli2Game_JoinAgeRequest",
                                                kCli2Game_JoinAgeRequest, kJoinAgeRequestFields, 4};
const NetMsg kNetMsg_Cli2Game_PropagateBuffer = {
    "kCli2Game_PropagateBuffer", kCli2Game_PropagateBuffer, kPropagateBufferFields, 3};
const NetMsg kNetMsg_Cli2Game_GameMgrMsg = {"kCli2Game_GameMgrMsg", kCli2Game_GameMgrMsg,
                                            kGameMgrMsgFields, 2};
const NetMsg kNetMsg_Game2Cli_PingReply = {"kGame2Cli_PingReply", kGame2Cli_PingReply, kPingFields,
                                           1};
const NetMsg kNetMsg_Game2Cli_JoinAgeReply = {"kGame2Cli_JoinAgeReply", kGame2Cli_JoinAgeReply,
                                              kJoinAgeReplyFields, 2};
const NetMsg kNetMsg_Game2Cli_PropagateBuffer = {
    "kGame2Cli_PropagateBuffer", kGame2Cli_PropagateBuffer, kPropagateBufferFields, 3};
const NetMsg kNetMsg_Game2Cli_GameMgrMsg = {"kGame2Cli_GameMgrMsg", kGame2Cli_GameMgrMsg,
                                            kGameMgrMsgFields, 2};
