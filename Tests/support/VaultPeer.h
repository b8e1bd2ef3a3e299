// A vault client connected to the loopback auth peer and its vault store,
// with a recorder of the vault callbacks, for the tests of the vault and of
// what is built on it.
//
// VaultPeerFixture<Base> adds the connection to the test fixture Base (set
// up after it, torn down before it), so that the script tests run it beside
// their pages and interpreter. Header-only: the programs that use it link
// the vault, the auth client and the loopback servers.
#pragma once

#include "support/PumpUntil.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultDownload.h"
#include "voVault/voVaultNodeTypes.h"

#include "support/servers/AuthPeer.h"
#include "support/servers/AuthVaultStore.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {

// Every callback, as "add p c", "remove p c" or "change n".
class VaultRecorder : public VaultCallback {
public:
    void AddedChildNode(const crRef<RelVaultNode>& parent,
                        const crRef<RelVaultNode>& child) override {
        fEvents.push_back("add " + std::to_string(parent->GetNodeId()) + " " +
                          std::to_string(child->GetNodeId()));
    }
    void RemovingChildNode(const crRef<RelVaultNode>& parent,
                           const crRef<RelVaultNode>& child) override {
        fEvents.push_back("remove " + std::to_string(parent->GetNodeId()) + " " +
                          std::to_string(child->GetNodeId()));
    }
    void ChangedNode(const crRef<RelVaultNode>& node) override {
        fEvents.push_back("change " + std::to_string(node->GetNodeId()));
    }
    std::vector<std::string> fEvents;
};

template <class Base>
class VaultPeerFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        AsyncCoreInitialize();
        NetConnectionDelays delays;
        delays.reconnectMs = 150;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        NetSetConnectionDelays(delays);
        NetCliAuthInstall();
        NetClientInitialize();
        VaultInitialize();
        VaultRegisterCallback(&fRecorder);
        const std::string address = fPeer.Address();
        const ST::string addr = ST::string::from_utf8(address.c_str(), address.size());
        NetCliAuthStartConnect(&addr, 1);
        ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
    }
    void TearDown() override {
        VaultUnregisterCallback(&fRecorder);
        VaultDestroy();
        NetClientDestroy(true);
        AsyncCoreDestroy(30000);
        NetSetConnectionDelays({});
        Base::TearDown();
    }

    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return test::PumpUntil(done, NetClientUpdate, timeout);
    }
    // Pumps for a while, so that answers that should not come have had the
    // chance to.
    static void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    // A node in the store: of that type, with folder kind (Int32_1) when
    // not 0.
    uint32_t AddNode(uint32_t id, uint32_t type, int32_t int1 = 0) {
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        node->SetNodeId(id);
        node->SetNodeType(type);
        if (int1 != 0)
            node->SetInt32(1, int1);
        return fStore.AddNode(*node);
    }
    // Downloads the store's tree below the root into the table, quietly.
    void Download(uint32_t root) {
        bool done = false;
        VaultDownloadNoCallbacks(
            "Test", root, [&done](ENetError) { done = true; }, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return done; }));
    }
    size_t Count(uint16_t id) const { return fPeer.Messages(id).size(); }
    // Pumps until the peer has that many messages of the id.
    bool PumpForMessages(uint16_t id, size_t count = 1) const {
        return PumpUntil([&] { return Count(id) >= count; });
    }
    LoopbackServer::ConnId Conn() const { return fPeer.ReadyConnections().at(0); }

    static bool IsFull(uint32_t id) {
        crRef<RelVaultNode> node = VaultGetNode(id);
        return node && !VaultIsPlaceHolder(*node);
    }

    AuthPeer fPeer;
    AuthVaultStore fStore{fPeer};
    VaultRecorder fRecorder;
};

} // namespace test
