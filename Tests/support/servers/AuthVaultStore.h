// A small vault for the loopback auth server.
//
// Attached to an AuthPeer, it answers the vault requests from its own
// nodes (kept as NetVaultNodes) and references: fetch-refs gives every
// reference of the tree below a node (each once, however the tree loops),
// fetch a node's buffer form, find the ids of the nodes that match the
// template (NetVaultNode::Matches, at most 512, ascending), create stores a
// new node under the next id, save copies the sent fields over the stored
// node, add and remove change the references, init-age makes (or finds) an
// age node and its age-info node by instance id, set-seen marks a
// reference. Send-node is only recorded (the peer's record holds every
// message).
//
// Tests fill it, may make a request kind answer with a failure, make one
// node's fetch fail or answer with bytes of their own. Detached (and its
// handlers removed) when destroyed; destroy it before the peer.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "support/servers/AuthPeer.h"
#include "vnNetProtocol/voNetVaultNode.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace test {

class AuthVaultStore {
public:
    explicit AuthVaultStore(AuthPeer& peer);
    ~AuthVaultStore();
    AuthVaultStore(const AuthVaultStore&) = delete;
    AuthVaultStore& operator=(const AuthVaultStore&) = delete;

    // Filling (any thread). AddNode stores a copy; a node without an id gets
    // the next free one. The result is the id.
    uint32_t AddNode(const NetVaultNode& node);
    void AddRef(uint32_t parentId, uint32_t childId, uint32_t ownerId = 0, bool seen = false);

    // What it holds
    // A copy of the stored node, or null.
    crRef<NetVaultNode> Node(uint32_t nodeId) const;
    std::vector<NetVaultNodeRef> Refs() const;
    size_t NodeCount() const;

    // Failures. A request id (kCli2Auth_...) answered with this result from
    // now on (0 restores the normal answer); a node whose fetch fails; a
    // node whose fetch answers success with these bytes as its data.
    void FailRequests(uint16_t requestId, uint32_t result);
    void FailFetch(uint32_t nodeId, uint32_t result);
    void SetFetchBytes(uint32_t nodeId, std::string bytes);

    // Player-info lists of these kinds (Int32_1: the owners, the visitors)
    // made below the age info of every age created from now on, as a full
    // auth server makes them; none by default.
    void SetAgeListsOnInit(std::vector<int32_t> kinds);

private:
    using Map = std::map<uint32_t, crRef<NetVaultNode>>;

    struct Ref {
        uint32_t parentId, childId, ownerId;
        bool seen;
    };

    void Handle(LoopbackServer::ConnId conn, const ChannelMsg& msg);
    void Answer(LoopbackServer::ConnId conn, const ChannelMsg& msg);
    std::string RefsBelow(uint32_t nodeId, uint32_t* count) const;

    AuthPeer& fPeer;
    mutable std::mutex fMutex;
    // Under fMutex
    Map fNodes;
    std::vector<Ref> fRefs;
    uint32_t fNextId = 1000;
    std::map<uint16_t, uint32_t> fFailures;
    std::map<uint32_t, uint32_t> fFetchFailures;
    std::map<uint32_t, std::string> fFetchBytes;
    std::map<std::string, std::pair<uint32_t, uint32_t>> fAges; // instance bytes -> ids
    std::vector<int32_t> fAgeListsOnInit;
};

} // namespace test
