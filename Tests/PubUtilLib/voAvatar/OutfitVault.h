// OutfitVault: the player's store as the outfit tests see it, one outfit
// folder of state-record nodes, whose server answers at once; installed by
// the test that uses it.
#pragma once

#include "voVault/voVaultInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace avtest {

// The store: one outfit folder of state-record nodes; the server answers at
// once.
class OutfitVault : public voVaultInterface {
public:
    static constexpr uint32_t kFolder = 200;
    uint32_t GetAvatarClosetFolder() override { return 0; }
    uint32_t GetAvatarOutfitFolder() override { return fHasFolder ? kFolder : 0; }
    std::vector<voVaultSDLNode> GetChildSDLNodes(uint32_t folderId) override {
        std::vector<voVaultSDLNode> out;
        if (folderId == kFolder) {
            for (uint32_t id : fChildren)
                out.push_back({id, fNodes[id]});
        }
        return out;
    }
    uint32_t CreateSDLNodeAndWait(const std::vector<uint8_t>& blob) override {
        fNodes[fNextId] = blob;
        ++fCreated;
        return fNextId++;
    }
    bool SetSDLNodeBlob(uint32_t nodeId, const std::vector<uint8_t>& blob) override {
        if (!fNodes.count(nodeId))
            return false;
        fNodes[nodeId] = blob;
        return true;
    }
    bool AddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) override {
        EXPECT_EQ(parentId, kFolder);
        EXPECT_EQ(ownerId, 42u);
        fChildren.push_back(childId);
        return true;
    }
    uint32_t GetLocalPlayerId() override { return 42; }

    std::vector<std::vector<uint8_t>> Blobs() {
        std::vector<std::vector<uint8_t>> out;
        for (uint32_t id : fChildren)
            out.push_back(fNodes[id]);
        return out;
    }

    bool fHasFolder = true;
    uint32_t fNextId = 1;
    int fCreated = 0;
    std::map<uint32_t, std::vector<uint8_t>> fNodes;
    std::vector<uint32_t> fChildren;
};

} // namespace avtest
