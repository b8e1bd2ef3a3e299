// Bytes from a channel server: the connect-phase answer, then messages of
// the gatekeeper's receive table, fed to the channel state in reads whose
// size the first byte chooses (1 to 64 bytes), as TCP may split them. The
// same bytes then go through the game protocol's receive table.
#include "FuzzSupport.h"

#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetGameMsgs.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"

namespace {

// Takes every record, except that each seventh is refused once, so that a
// record offered again is exercised too.
bool Recv(const uint8_t[], uint32_t bytes, void* param) {
    auto* calls = static_cast<uint32_t*>(param);
    return ++*calls % 7 != 0 || bytes == 0;
}

vnNetCli::NetMsgChannel* Channel() {
    static vnNetCli::NetMsgChannel* channel = [] {
        const NetMsgInitSend send[] = {{&kNetMsg_Cli2GateKeeper_PingRequest},
                                       {&kNetMsg_Cli2GateKeeper_FileSrvIpAddressRequest},
                                       {&kNetMsg_Cli2GateKeeper_AuthSrvIpAddressRequest}};
        const NetMsgInitRecv recv[] = {{&kNetMsg_GateKeeper2Cli_PingReply, &Recv},
                                       {&kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, &Recv},
                                       {&kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, &Recv}};
        return NetMsgChannelCreate(2, send, 3, recv, 3, NetDhConstants{});
    }();
    return channel;
}

vnNetCli::NetMsgChannel* GameChannel() {
    static vnNetCli::NetMsgChannel* channel = [] {
        const NetMsgInitSend send[] = {{&kNetMsg_Cli2Game_PingRequest},
                                       {&kNetMsg_Cli2Game_JoinAgeRequest},
                                       {&kNetMsg_Cli2Game_PropagateBuffer},
                                       {&kNetMsg_Cli2Game_GameMgrMsg}};
        const NetMsgInitRecv recv[] = {{&kNetMsg_Game2Cli_PingReply, &Recv},
                                       {&kNetMsg_Game2Cli_JoinAgeReply, &Recv},
                                       {&kNetMsg_Game2Cli_PropagateBuffer, &Recv},
                                       {&kNetMsg_Game2Cli_GameMgrMsg, &Recv}};
        return NetMsgChannelCreate(5, send, 4, recv, 4, NetDhConstants{});
    }();
    return channel;
}

void Feed(vnNetCli::NetMsgChannel* channel, const uint8_t* data, size_t size) {
    const size_t chunk = 1 + data[0] % 64;
    NetCli* cli = NetCliConnectAccept(nullptr, channel, false, [](ENetError) { return true; });
    uint32_t calls = 0;
    for (size_t pos = 1; pos < size; pos += chunk) {
        const size_t bytes = std::min(chunk, size - pos);
        if (!NetCliDispatch(cli, data + pos, static_cast<uint32_t>(bytes), &calls))
            break;
    }
    NetCliDelete(cli, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Feed(Channel(), data, size);
    Feed(GameChannel(), data, size);
    return 0;
}
