// A ladder of diamonds, the vault tree shape that makes walks over paths
// explode: below one top node, `levels` levels of two nodes each, every
// node linked to both nodes of the next level. There is no cycle, but
// 2^levels paths lead from the top to each node of the last level, while
// the ladder has only 2 * levels + 1 nodes and 4 * levels - 2 references.
//
// The top is node `top`; level l (1 to levels) holds top + 2l - 1 and
// top + 2l. The references come level by level, as a server lists a tree.
// Header only, for the vault tests and the vault benchmark.
#pragma once

#include "vnNetProtocol/voNetVaultNode.h"

#include <cstdint>
#include <vector>

namespace test {

struct VaultLadder {
    uint32_t top = 1;
    uint32_t levels = 0;

    uint32_t NodeCount() const { return 2 * levels + 1; }
    uint32_t Left(uint32_t level) const { return top + 2 * level - 1; }
    uint32_t Right(uint32_t level) const { return top + 2 * level; }
    // Every node id, the top first, then level by level.
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids{top};
        for (uint32_t level = 1; level <= levels; ++level) {
            ids.push_back(Left(level));
            ids.push_back(Right(level));
        }
        return ids;
    }
    std::vector<NetVaultNodeRef> Refs() const {
        std::vector<NetVaultNodeRef> refs;
        if (levels == 0)
            return refs;
        refs.push_back({top, Left(1), 0, false});
        refs.push_back({top, Right(1), 0, false});
        for (uint32_t level = 1; level < levels; ++level) {
            for (uint32_t parent : {Left(level), Right(level)}) {
                refs.push_back({parent, Left(level + 1), 0, false});
                refs.push_back({parent, Right(level + 1), 0, false});
            }
        }
        return refs;
    }
};

} // namespace test
