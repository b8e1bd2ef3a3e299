// Seeds of the network layer: the bytes servers send to the client's
// channels, written by the channel's own encoder, and server settings files.
#include "FuzzSeeds.h"

#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"

#include <cstdint>
#include <string>
#include <vector>

// Channel server bytes: a read size byte, the Encrypt answer, then
// gatekeeper replies as the channel's encoder writes them.
void NetChannelSeeds() {
    const std::u16string address = u"127.0.0.1:14617";
    const std::string payload = "ping";
    std::vector<uint8_t> bytes{5, 1, 2};
    const uintptr_t ping[] = {kGateKeeper2Cli_PingReply, 7, 1000, payload.size(),
                              reinterpret_cast<uintptr_t>(payload.data())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_PingReply, ping, 5, &bytes);
    const uintptr_t file[] = {kGateKeeper2Cli_FileSrvIpAddressReply, 8,
                              reinterpret_cast<uintptr_t>(address.c_str())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, file, 3, &bytes);
    const uintptr_t auth[] = {kGateKeeper2Cli_AuthSrvIpAddressReply, 9,
                              reinterpret_cast<uintptr_t>(u"")};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, auth, 3, &bytes);
    Save("netchannel", "gatekeeper_replies", bytes.data(), bytes.size());
    const std::vector<uint8_t> error{0, 2, 6, 20, 0, 0, 0};
    Save("netchannel", "error_answer", error.data(), error.size());
}

// Auth server bytes after the handshake: a read size byte, then replies to
// the five waiting requests (ids 1 to 5) and the connection notices, as the
// channel's encoder writes them.
void AuthReplySeeds() {
    auto put = [](std::vector<uint8_t>* out, uint32_t id, std::vector<uintptr_t> values) {
        values.insert(values.begin(), id);
        NetMsgEncode(*AuthRecvMsg(id), values.data(), static_cast<uint32_t>(values.size()), out);
    };
    auto text = [](const char16_t* value) { return reinterpret_cast<uintptr_t>(value); };
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint32_t key[4] = {1, 2, 3, 4};
    const uint8_t caps[] = {1, 0, 0, 0, 0x7A, 0, 0, 0};
    std::vector<uint8_t> replies{7};
    put(&replies, kAuth2Cli_ClientRegisterReply, {0x5678});
    put(&replies, kAuth2Cli_ServerCaps, {sizeof(caps), reinterpret_cast<uintptr_t>(caps)});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1001, text(u"First"), text(u"female"), 1});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1002, text(u"Second"), text(u"male"), 0});
    put(&replies, kAuth2Cli_AcctLoginReply,
        {1, 0, reinterpret_cast<uintptr_t>(uuid), 8, 1, reinterpret_cast<uintptr_t>(key)});
    put(&replies, kAuth2Cli_AcctSetPlayerReply, {2, 0});
    put(&replies, kAuth2Cli_PlayerCreateReply, {3, 0, 1003, 1, text(u"Fuzz"), text(u"male")});
    put(&replies, kAuth2Cli_PlayerDeleteReply, {4, 0});
    put(&replies, kAuth2Cli_AcctChangePasswordReply, {5, 0});
    put(&replies, kAuth2Cli_PingReply, {1000, 0, 0, 0});
    put(&replies, kAuth2Cli_ServerAddr, {0x7F000001, reinterpret_cast<uintptr_t>(uuid)});
    put(&replies, kAuth2Cli_NotifyNewBuild, {0});
    put(&replies, kAuth2Cli_VaultNodeChanged, {9, reinterpret_cast<uintptr_t>(uuid)});
    Save("authreply", "replies", replies.data(), replies.size());
    std::vector<uint8_t> refused{64};
    put(&refused, kAuth2Cli_PlayerCreateReply, {3, 20, 0, 0, text(u""), text(u"")});
    put(&refused, kAuth2Cli_AcctLoginReply,
        {1, 8, reinterpret_cast<uintptr_t>(uuid), 0, 0, reinterpret_cast<uintptr_t>(key)});
    put(&refused, kAuth2Cli_KickedOff, {11});
    Save("authreply", "refusals", refused.data(), refused.size());
}

void ServerIniSeeds() {
    Save("serverini", "server.ini",
         "# the servers\nServer.Gate.Host \"127.0.0.1:14617\"\nServer.Auth.Host auth.example\n"
         "server.port=14618\nSERVER_DISPNAME 'Tarn'\nServer.Status = x\n"
         "Server.SinglePlayerMode 0x10\nServer.VoiceCodec opus\nServer.Gate.G 4\n"
         "Server.Gate.N \"" + std::string(86, 'A') + "==\"\n");
    Save("serverini", "unclosed.ini", "# c\n\nServer.Port 1\nServer.Port 2\nServer.Status \"x\n");
}
