// Building the client's node tree: 10,000 server references linked into the
// vault's node table (place-holders made, both sides linked, every link
// checked for a loop), then the tree printed to the vault log, as a
// download does.
//
// The floor, in the same run: the same parent-child pairs put into a plain
// hash multimap and the same number of log lines formatted. The ratio is
// what the table, the links and the log add.
//
// And one background-save pass (VaultUpdate, which the network client
// manager runs every frame) over a table of 1,000 dirty nodes: it saves
// nodes in table order until the pass's byte budget is spent, queueing one
// save request and one "Saving" log line each. Its floor writes the dirty
// fields of the same nodes with NetVaultNode::Write in a plain loop.
#include "Benchmarks/support/LeastTimeReporter.h"

#include "CoreLib/stFormat.h"
#include "vnNetBase/voNetTrans.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultOps.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kRefs = 10000;
constexpr uint32_t kFanOut = 8;

// A tree of kRefs + 1 nodes below node 1, each with up to kFanOut children,
// listed breadth first as a server sends them.
std::vector<NetVaultNodeRef> TreeRefs() {
    std::vector<NetVaultNodeRef> refs;
    refs.reserve(kRefs);
    for (uint32_t child = 2; child < kRefs + 2; ++child)
        refs.push_back({1 + (child - 2) / kFanOut, child, 0, false});
    return refs;
}

void BM_LinkAndPrint(benchmark::State& state) {
    const std::vector<NetVaultNodeRef> refs = TreeRefs();
    std::vector<uint32_t> added, held;
    for (auto _ : state) {
        added.clear();
        held.clear();
        VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
        VaultGetNode(1)->PrintTree(0);
        state.PauseTiming();
        VaultDestroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRefs);
}
BENCHMARK(BM_LinkAndPrint)->Unit(benchmark::kMillisecond);

void BM_MultimapAndFormatFloor(benchmark::State& state) {
    const std::vector<NetVaultNodeRef> refs = TreeRefs();
    for (auto _ : state) {
        std::unordered_multimap<uint32_t, uint32_t> children;
        for (const NetVaultNodeRef& ref : refs)
            children.emplace(ref.parentId, ref.childId);
        size_t bytes = 0;
        for (const auto& [parent, child] : children) {
            const ST::string line = ST::format("  {} ???, NodeId=\"{}\"", child, child);
            bytes += line.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRefs);
}
BENCHMARK(BM_MultimapAndFormatFloor)->Unit(benchmark::kMillisecond);

constexpr uint32_t kDirtyNodes = 1000;

// Nodes 1..kDirtyNodes in the table, each with a few changed fields.
void FillDirtyTable() {
    for (uint32_t id = 1; id <= kDirtyNodes; ++id) {
        crRef<RelVaultNode> node = VaultGetOrAddNode(id);
        node->SetNodeType(voVault::kNodeType_Chronicle);
        node->SetString64(1, ST::format("Entry{}", id));
        node->SetText(1, "a value of a few bytes");
        node->SetInt32(1, static_cast<int32_t>(id));
    }
}

void Redirty() {
    for (const auto& [id, node] : VaultGetNodeTable())
        node->SetDirtyFlags(node->GetFieldFlags());
}

// The nodes one pass saves: table order, up to the budget.
std::vector<crRef<RelVaultNode>> NodesOfOnePass() {
    std::vector<crRef<RelVaultNode>> nodes;
    uint32_t bytes = 0;
    for (const auto& [id, node] : VaultGetNodeTable()) {
        std::vector<uint8_t> buffer;
        node->Write(buffer, NetVaultNode::kDirtyOnly | NetVaultNode::kDirtyNodeType);
        nodes.push_back(node);
        bytes += static_cast<uint32_t>(buffer.size());
        if (bytes >= kVaultSaveBudgetBytes)
            break;
    }
    return nodes;
}

void BM_BackgroundSavePass(benchmark::State& state) {
    FillDirtyTable();
    size_t saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Redirty();
        saved = NodesOfOnePass().size();
        VaultResetSavePacing();
        state.ResumeTiming();
        VaultUpdate();
        state.PauseTiming();
        Ngl::NetTransUpdate(); // the queued saves end (no connection)
        state.ResumeTiming();
    }
    state.counters["nodes_saved"] = static_cast<double>(saved);
    VaultDestroy();
}
BENCHMARK(BM_BackgroundSavePass)->Unit(benchmark::kMicrosecond);

void BM_DirtyWriteFloor(benchmark::State& state) {
    FillDirtyTable();
    Redirty(); // the pass's fields
    const std::vector<crRef<RelVaultNode>> nodes = NodesOfOnePass();
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        size_t bytes = 0;
        for (const crRef<RelVaultNode>& node : nodes) {
            buffer.clear();
            node->Write(buffer, NetVaultNode::kDirtyOnly | NetVaultNode::kDirtyNodeType);
            bytes += buffer.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["nodes_saved"] = static_cast<double>(nodes.size());
    VaultDestroy();
}
BENCHMARK(BM_DirtyWriteFloor)->Unit(benchmark::kMicrosecond);

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        std::printf("\nRatio to the floor (same run):\n");
        const double m = Least("BM_LinkAndPrint"), f = Least("BM_MultimapAndFormatFloor");
        if (m > 0. && f > 0.)
            std::printf("  link and print / multimap and format %8.3f\n", m / f);
        const double p = Least("BM_BackgroundSavePass"), w = Least("BM_DirtyWriteFloor");
        if (p > 0. && w > 0.)
            std::printf("  background save pass / dirty-field writes %8.3f\n", p / w);
    }
};

} // namespace

int main(int argc, char** argv) {
    // The vault log goes to a user data folder of the run's own.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("VaultBench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    VaultInitialize();
    FloorReporter reporter;
    const int result = RunBenchmarksWith(argc, argv, reporter);
    VaultDestroy();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}
