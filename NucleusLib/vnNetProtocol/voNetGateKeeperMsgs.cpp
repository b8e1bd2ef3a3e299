/*
 * Defines the gatekeeper protocol's messages: a ping that carries a variable block of bytes, and
 * requests for the file and auth server addresses with their replies. Each NetMsg refers to a
 * field array private to this file and states its length by hand, so array and number have to
 * change together.
 */
#include "vnNetProtocol/voNetGateKeeperMsgs.h"

#include "vnNetProtocol/voNetFields.h"

namespace {

// Time comes before the transaction id here, but after it in the reply. The two are both 4-byte
// integers, so a swap would keep the size and only mix up the values; the arrays cannot be merged.
const NetMsgField kPingRequestFields[] = {kNetMsgFieldTimeMs, kNetMsgFieldTransId,
                                          NetMsgFieldVarCount(1, 65536), NetMsgFieldVarPtr()};
// The file server request has a one-byte integer after the transaction id, which the auth server
// request lacks.
const NetMsgField kFileSrvIpAddressRequestFields[] = {kNetMsgFieldTransId, NetMsgFieldInteger(1)};
const NetMsgField kAuthSrvIpAddressRequestFields[] = {kNetMsgFieldTransId};

const NetMsgField kPingReplyFields[] = {kNetMsgFieldTransId, kNetMsgFieldTimeMs,
                                        NetMsgFieldVarCount(1, 65536), NetMsgFieldVarPtr()};
// Serves both address replies, so a change made for one alters the other.
const NetMsgField kAddressReplyFields[] = {kNetMsgFieldTransId, NetMsgFieldString(24)};

} // namespace

const NetMsg kNetMsg_Cli2GateKeeper_PingRequest = {
    "kCli2GateKeeper_PingRequest", kCli2GateKeeper_PingRequest, kPingRequestFields, 4};
const NetMsg kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest = {
    "kCli2GateKeeper_FileSrvIpAddressRequest", kCli2GateKeeper_FileSrvIpAddressRequest,
    kFileSrvIpAddressRequestFields, 2};
const NetMsg kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest = {
    "kCli2GateKeeper_AuthSrvIpAddressRequest", kCli2GateKeeper_AuthSrvIpAddressRequest,
    kAuthSrvIpAddressRequestFields, 1};
// The count of 4 takes in the VarCount and VarPtr entries separately, though they describe one
// block.
const NetMsg kNetMsg_GateKeeper2Cli_PingReply = {"kGateKeeper2Cli_PingReply",
                                                 kGateKeeper2Cli_PingReply, kPingReplyFields, 4};
const NetMsg kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply = {
    "kGateKeeper2Cli_FileSrvIpAddressReply", kGateKeeper2Cli_FileSrvIpAddressReply,
    kAddressReplyFields, 2};
const NetMsg kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply = {
    "kGateKeeper2Cli_AuthSrvIpAddressReply", kGateKeeper2Cli_AuthSrvIpAddressReply,
    kAddressReplyFields, 2};
