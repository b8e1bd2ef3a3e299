// Bytes from the auth server after the handshake, fed to the auth
// connection's dispatch while one transaction of each request kind waits
// for its reply (ids 1 to 12 in the order below, the vault requests 101 to
// 108), in reads whose size the first byte chooses (1 to 64 bytes), so
// every reply handler reads fuzzed fields; the vault notices reach
// handlers that are installed.
#include "FuzzSupport.h"

#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthTest.h"
#include "voNetGameLib/voNetCliAuthVault.h"

#include <algorithm>

namespace {

bool Started() {
    NetCliAuthInstall();
    NetClientInitialize();
    return true;
}

void InstallVaultHandlers() {
    NetCliAuthVaultSetRecvNodeChangedHandler([](uint32_t, const voUUID&) {});
    NetCliAuthVaultSetRecvNodeAddedHandler([](uint32_t, uint32_t, uint32_t) {});
    NetCliAuthVaultSetRecvNodeRemovedHandler([](uint32_t, uint32_t) {});
    NetCliAuthVaultSetRecvNodeDeletedHandler([](uint32_t) {});
}

// The vault requests, ids 101 to 108 whatever was queued before them.
void QueueVaultRequests() {
    Ngl::NetTransSetLastId(100);
    NetCliAuthVaultFetchNodeRefs(1, [](ENetError, const NetVaultNodeRef[], uint32_t) {});
    NetCliAuthVaultNodeFetch(2, [](ENetError result, NetVaultNode* node) {
        // What a fetch hands over is a node that read.
        if (result == kNetSuccess && !node)
            __builtin_trap();
    });
    crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
    node->SetNodeId(3);
    node->SetNodeType(27);
    node->SetString64(1, "fuzz");
    NetCliAuthVaultNodeFind(node.Get(), [](ENetError, uint32_t, const uint32_t[]) {});
    NetCliAuthVaultNodeCreate(node.Get(), [](ENetError, uint32_t) {});
    NetCliAuthVaultNodeSave(node.Get(), [](ENetError) {});
    NetCliAuthVaultNodeAdd(1, 2, 3, [](ENetError) {});
    NetCliAuthVaultNodeRemove(1, 2, [](ENetError) {});
    NetCliAuthVaultInitAge(voUUID(), voUUID(), "Fuzz", "Fuzz", "", "", 0, 0,
                           [](ENetError, uint32_t, uint32_t) {});
}

void QueueRequests() {
    const ShaDigest hash{};
    NetCliAuthLoginRequest("fuzz@example.com", hash, u"", u"linux",
                           [](ENetError, const voUUID&, uint32_t, uint32_t,
                              const NetCliAuthPlayerInfo[], uint32_t) {});
    NetCliAuthSetPlayerRequest(1, [](ENetError) {});
    NetCliAuthPlayerCreateRequest("Fuzz", "male", "",
                                  [](ENetError, const NetCliAuthPlayerInfo&) {});
    NetCliAuthPlayerDeleteRequest(1, [](ENetError) {});
    NetCliAuthAccountChangePasswordRequest("fuzz", "pw", [](ENetError) {});
}

// Ids 6 to 12: the file, age and score requests, whose replies carry lists
// and chunks of their own.
void QueueFileAgeScoreRequests(crStream* download) {
    NetCliAuthFileListRequest(u"Python", u"pak",
                              [](ENetError, const std::vector<NetCliAuthFileInfo>&) {});
    NetCliAuthFileRequest("Python/game.pak", download, [](ENetError) {});
    NetCliAuthAgeRequest("Neighborhood", voUUID(),
                         [](ENetError, uint32_t, uint32_t, const voUUID&, const voNetAddress&) {});
    NetCliAuthGetPublicAgeList("Neighborhood", [](ENetError, const std::vector<NetAgeInfo>&) {});
    NetCliAuthScoreGetScores(1000, "Race", [](ENetError, const std::vector<NetGameScore>&) {});
    NetCliAuthScoreGetHighScores(5, 10, "Race", [](ENetError, const std::vector<NetGameScore>&) {});
    NetCliAuthScoreCreate(1000, "Race", 2, 1, [](ENetError, uint32_t, uint32_t) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Started();
    (void)started;
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    Ngl::NetTransSetLastId(0);
    crRAMStream download; // outlives the chunk writes of the last pump
    {
        Ngl::Auth::OfflineAuthConnection conn(0x1234);
        QueueRequests();
        QueueFileAgeScoreRequests(&download);
        QueueVaultRequests();
        InstallVaultHandlers();
        NetClientUpdate();               // the requests start on the connection
        const uint8_t answer[] = {1, 2}; // the server's Encrypt answer, no key
        bool reading = conn.Dispatch(answer, sizeof(answer));
        for (size_t pos = 1; reading && pos < size; pos += chunk) {
            const size_t bytes = std::min(chunk, size - pos);
            reading = conn.Dispatch(data + pos, static_cast<uint32_t>(bytes));
        }
    }
    Ngl::NetTransCancelByProtocol(kNetProtocolCli2Auth, kNetErrTimeout);
    NetClientUpdate();
    return 0;
}
