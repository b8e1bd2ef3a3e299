// The gatekeeper server on loopback: answers the client's questions for the
// file and auth servers' addresses ("127.0.0.1:port", the texts the test
// sets) and its pings.
#pragma once

#include "support/servers/ChannelPeer.h"

namespace test {

// Message ids, client to server and server to client.
enum GateKeeperMsg : uint16_t {
    kCli2GateKeeper_PingRequest = 0,
    kCli2GateKeeper_FileSrvIpAddressRequest = 1,
    kCli2GateKeeper_AuthSrvIpAddressRequest = 2,
    kGateKeeper2Cli_PingReply = 0,
    kGateKeeper2Cli_FileSrvIpAddressReply = 1,
    kGateKeeper2Cli_AuthSrvIpAddressReply = 2,
};

const MsgTable& GateKeeperCli2Srv();
const MsgTable& GateKeeperSrv2Cli();

class GateKeeperPeer : public ChannelPeer {
public:
    // The address replies hold at most this many characters, so that the
    // client's 24-unit field keeps room for its terminator; longer texts are
    // cut.
    static constexpr size_t kMaxAddressChars = 23;

    GateKeeperPeer(); // listening once constructed
    ~GateKeeperPeer() override;

    void SetFileServer(std::string address);
    void SetAuthServer(std::string address);

private:
    void OnMessage(ConnId conn, const ChannelMsg& msg) override;

    std::string fFileAddress, fAuthAddress; // under fMutex
};

} // namespace test
