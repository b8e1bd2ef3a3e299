// Building the client's node tree: 10,000 server references linked into the
// vault's node table (place-holders made, both sides linked, every link
// checked for a loop), then the tree printed to the vault log, as a
// download does.
//
// The floor, in the same run: the same parent-child pairs put into a plain
// hash multimap and the same number of log lines formatted. The ratio is
// what the table, the links and the log add.
#include "Benchmarks/support/LeastTimeReporter.h"

#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"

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

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double m = Least("BM_LinkAndPrint"), f = Least("BM_MultimapAndFormatFloor");
        if (m <= 0. || f <= 0.)
            return;
        std::printf("\nRatio to the floor (same run):\n  link and print / multimap and format "
                    "%8.3f\n",
                    m / f);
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
