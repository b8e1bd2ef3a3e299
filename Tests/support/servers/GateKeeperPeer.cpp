/*
 * Answers a client's pings and address requests, using two tables that give each message's id and
 * field layout. Construction starts the peer, and OnMessage then picks the reply by message id,
 * reading request fields by their position in the client table. The setters and OnMessage share
 * the two address texts, so both take fMutex. An address never set goes out as an empty string.
 */
#include "support/servers/GateKeeperPeer.h"

namespace test {

using namespace fields;

const MsgTable& GateKeeperCli2Srv() {
    static const MsgTable table{
        {"kCli2GateKeeper_PingRequest", 0, {U32, U32, VarCount(65536, 1), VarPtr}},
        {"kCli2GateKeeper_FileSrvIpAddressRequest", 1, {U32, U8}},
        {"kCli2GateKeeper_AuthSrvIpAddressRequest", 2, {U32}},
    };
    return table;
}

const MsgTable& GateKeeperSrv2Cli() {
    static const MsgTable table{
        {"kGateKeeper2Cli_PingReply", 0, {U32, U32, VarCount(65536, 1), VarPtr}},
        {"kGateKeeper2Cli_FileSrvIpAddressReply", 1, {U32, Str(24)}},
        {"kGateKeeper2Cli_AuthSrvIpAddressReply", 2, {U32, Str(24)}},
    };
    return table;
}

GateKeeperPeer::GateKeeperPeer()
    : ChannelPeer("gatekeeper", kConnTypeCliToGateKeeper, 20, GateKeeperCli2Srv(),
                  GateKeeperSrv2Cli()) {
    Start();
}

GateKeeperPeer::~GateKeeperPeer() {
    // Stops here and not later, because OnMessage reads the address strings, which are destroyed
    // right after this body.
    Stop();
}

void GateKeeperPeer::SetFileServer(std::string address) {
    std::lock_guard lock(fMutex);
    fFileAddress = std::move(address);
}

void GateKeeperPeer::SetAuthServer(std::string address) {
    std::lock_guard lock(fMutex);
    fAuthAddress = std::move(address);
}

void GateKeeperPeer::OnMessage(ConnId conn, const ChannelMsg& msg) {
    switch (msg.id) {
    case kCli2GateKeeper_PingRequest:
        // The reply puts the transaction id first.
        Reply(conn, kGateKeeper2Cli_PingReply, {msg.U32(1), msg.U32(0), msg.U32(2), msg.Bytes(3)});
        break;
    case kCli2GateKeeper_FileSrvIpAddressRequest:
    case kCli2GateKeeper_AuthSrvIpAddressRequest: {
        std::string address;
        {
            // The lock covers only the copy, so Reply runs without this lock held.
            std::lock_guard lock(fMutex);
            address =
                msg.id == kCli2GateKeeper_FileSrvIpAddressRequest ? fFileAddress : fAuthAddress;
        }
        // This only ever shortens: 30 characters become 23, while 14 stay 14.
        address.resize(std::min(address.size(), kMaxAddressChars));
        Reply(conn,
              msg.id == kCli2GateKeeper_FileSrvIpAddressRequest
                  ? kGateKeeper2Cli_FileSrvIpAddressReply
                  : kGateKeeper2Cli_AuthSrvIpAddressReply,
              {msg.U32(0), std::u16string(address.begin(), address.end())});
        break;
    }
    }
}

} // namespace test
