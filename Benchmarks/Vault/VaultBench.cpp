// The vault client's node table, over floors that do the same work in plain
// loops, in the same run. The node table's work is measured with the status
// logs off on both sides (the console's switch, voStatusLog::fLoggingOff):
// each of its lines costs a locked, flushed write that both sides would
// share and that would hide the table; the logging has a line of its own.
//
// Link and print: 10,000 server references linked into the vault's node
// table (place-holders made, both sides linked, every link checked for a
// loop), then the tree printed, as a download does. Its floor makes the same
// nodes in one array, each with small vectors of its relatives and a mark,
// links each reference once and walks them once; its links are checked
// against the table's before the measurements. It runs at 1,000 references too, for its growth.
//
// The vault log: the 20,001 lines a link and print of 10,000 writes, through
// a status log made as the vault's is, against the same lines written to a
// file as the status log must: each line under the file's lock and flushed.
//
// Background save pass: one pass of VaultUpdate (which the network client
// manager runs every frame) over a table of 1,000 dirty nodes: it saves
// nodes in table order until the pass's byte budget is spent, each under a
// fresh revision, queueing one save request each. Its floor does that for
// the same nodes in a plain loop: a revision from the same generator, the
// dirty fields written, the buffer queued on a locked list.
//
// Vault walks: every walk of the tree (roots, lists, searches, the print,
// a cull) over about 1,000 and 10,000 nodes in ladders of diamonds, where
// every level links to all of the next; the time must grow with the nodes
// (at most 12 times for 10 times the nodes), not with the paths.
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/VaultLadder.h"

#include "CoreLib/stFormat.h"
#include "vnNetBase/voNetTrans.h"
#include "vnUUID/voUUID.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultNotices.h"
#include "voVault/voVaultOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kRefs = 10000;
constexpr uint32_t kFanOut = 8;

std::filesystem::path gDir; // the run's own folder

// A tree of count + 1 nodes below node 1, each with up to kFanOut children,
// listed breadth first as a server sends them.
std::vector<NetVaultNodeRef> TreeRefs(uint32_t count = kRefs) {
    std::vector<NetVaultNodeRef> refs;
    refs.reserve(count);
    for (uint32_t child = 2; child < count + 2; ++child)
        refs.push_back({1 + (child - 2) / kFanOut, child, 0, false});
    return refs;
}

// A file written line by line as the status log writes one: the line with
// its line feed, under the file's exclusive lock, flushed.
class FloorLog {
public:
    FloorLog() : fFile(std::fopen((gDir / "floor.log").c_str(), "w")) {}
    ~FloorLog() { std::fclose(fFile); }
    void Write(const ST::string& line) {
        std::string text(line.c_str(), line.size());
        text.push_back('\n');
        flock(fileno(fFile), LOCK_EX);
        std::fwrite(text.data(), 1, text.size(), fFile);
        std::fflush(fFile);
        flock(fileno(fFile), LOCK_UN);
    }
    // Back to an empty file, between iterations.
    void Empty() {
        std::fflush(fFile);
        if (ftruncate(fileno(fFile), 0) == 0)
            std::rewind(fFile);
    }

private:
    std::FILE* fFile;
};

// The status logs off for a scope, as the console's command switches them.
class LogsOff {
public:
    LogsOff() { voStatusLog::fLoggingOff = 1; }
    ~LogsOff() { voStatusLog::fLoggingOff = 0; }
    LogsOff(const LogsOff&) = delete;
    LogsOff& operator=(const LogsOff&) = delete;
};

// Where the walks' growth stays above its goal. The work is linear in the
// nodes: counted by callgrind, one round of the walks (the calls below and
// the cull) runs 0.90 million instructions over 991 nodes and 8.58 million
// over 9,901 (9.5 times for 10 times the nodes). What grows is the time of
// each instruction: a round goes over every node nine times, and at 9,901
// nodes what it reads no longer stays in the processor's 2 MB second-level
// cache. In callgrind's cache simulation with that cache as the last level,
// a round at 991 nodes misses it almost never and one at 9,901 nodes misses
// it 166,000 times, 17 a node (385,000 before each node's relatives were
// packed side by side with their states, and a node's count, id and type
// put in one line). With the 1 MB second-level cache this machine has as
// the last level (and a 48 kB first level), a round at 9,901 nodes missed
// it 228,000 times (23 a node) while a node's relatives lay in a block of
// their own beside its state, and 181,000 (18 a node) once a node's first
// two children and its first parent live in its state, after the walk's
// marks, for the same instructions (7.2 million a round in the calls
// themselves). What the engine must read of each node is what misses:
// its link tables of counted handles, found by id through a hash map; for
// the template searches and the lists of counted handles, the node itself
// (its count, masks and fields); and for the cull, which keeps every node a
// manager roots, the node table's entries (a hash map of handles) and each
// node's type and mark: the cull alone misses 4.5 times a node. A plain
// walk over ids in one array would fit the cache; 10,000 nodes of 640 bytes
// with 128 bytes of link state each, held by counted handles in hash maps,
// do not. On a busy machine (load 45 to 65) a round took
// 152 to 176 us at 991 nodes and 4.1 to 7.4 ms at 9,901, down from 220 to
// 232 us and 8.9 to 9.1 ms.
//
// About that many nodes below a player node (1): ladders of diamonds of 49
// levels (99 nodes, 2^49 paths each) side by side. The walks cover all of
// them; the cull drops nothing.
void BM_VaultWalks(benchmark::State& state) {
    constexpr uint32_t kLevels = 49;
    const uint32_t ladders = static_cast<uint32_t>(state.range(0)) / 100;
    std::vector<NetVaultNodeRef> refs;
    test::VaultLadder ladder{2, kLevels};
    for (uint32_t i = 0; i < ladders; ++i, ladder.top += ladder.NodeCount()) {
        refs.push_back({1, ladder.top, 0, false});
        const std::vector<NetVaultNodeRef> rungs = ladder.Refs();
        refs.insert(refs.end(), rungs.begin(), rungs.end());
    }
    std::vector<uint32_t> added, held;
    VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
    crRef<RelVaultNode> top = VaultGetNode(1);
    top->SetNodeType(voVault::kNodeType_VNodeMgrPlayer);
    crRef<RelVaultNode> bottom = VaultGetNode(refs.back().childId);
    NetVaultNode none;
    none.SetNodeType(voVault::kNodeType_TextNote);
    size_t found = 0;
    LogsOff off;
    for (auto _ : state) {
        std::vector<uint32_t> ids;
        bottom->GetRootIds(&ids);
        top->GetChildNodeIds(&ids, ~0u);
        RelVaultNode::RefList nodes;
        top->GetChildNodes(NetVaultNode(), &nodes);
        top->GetChildNodes(kLevels / 2, &nodes);
        found = ids.size() + nodes.size();
        found += top->IsParentOf(0, ~0u) + bottom->IsChildOf(0, ~0u);
        found += static_cast<bool>(top->GetChildNode(none, ~0u));
        found += static_cast<bool>(bottom->GetParentNode(none, ~0u));
        top->PrintTree(0);
        VaultCull(0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["nodes"] = static_cast<double>(VaultGetNodeTable().size());
    VaultDestroy();
}
BENCHMARK(BM_VaultWalks)
    ->Arg(1000)
    ->Arg(10000)
    ->Repetitions(6)
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

// Where the link and print stays above twice its floor (2.6 on a quiet
// machine, 1.38 ms for 10,000 references; 4.2 while the link formatted its
// "Added relationship" line with logging off, which was 45 % of the link by
// callgrind's count). What remains of the link: each node made as a
// cache-line aligned object (an aligned allocation, dearer than a plain
// one) with its link state beside it, kept in the node table as a counted
// handle in a hash map; every reference checked for a loop and entered in
// the tables of both its nodes; and the print's walk, which marks each node
// it passes. The floor keeps its nodes in one array with small vectors of
// relatives and a mark each.
void BM_LinkAndPrint(benchmark::State& state) {
    const std::vector<NetVaultNodeRef> refs = TreeRefs(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t> added, held;
    LogsOff off;
    for (auto _ : state) {
        added.clear();
        held.clear();
        VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
        VaultGetNode(1)->PrintTree(0);
        state.PauseTiming();
        VaultDestroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinkAndPrint)->Arg(1000)->Arg(kRefs)->Unit(benchmark::kMillisecond);

// The floor's nodes: one array, each node's relatives in small vectors of
// positions in it, found by id through one map, and a mark for the print.
struct PlainTree {
    struct Node {
        uint32_t id;
        std::vector<uint32_t> parents;
        std::vector<uint32_t> children;
        bool printed = false;
    };
    std::vector<Node> nodes;
    std::unordered_map<uint32_t, uint32_t> at; // position by id

    uint32_t Place(uint32_t id) {
        auto [where, added] = at.emplace(id, static_cast<uint32_t>(nodes.size()));
        if (added)
            nodes.push_back({id, {}, {}});
        return where->second;
    }
    // Links each reference once.
    void Link(const std::vector<NetVaultNodeRef>& refs) {
        nodes.reserve(refs.size() + 1);
        at.reserve(refs.size() + 1);
        for (const NetVaultNodeRef& ref : refs) {
            const uint32_t parent = Place(ref.parentId);
            const uint32_t child = Place(ref.childId);
            std::vector<uint32_t>& children = nodes[parent].children;
            if (std::find(children.begin(), children.end(), child) != children.end())
                continue;
            children.push_back(child);
            nodes[child].parents.push_back(parent);
        }
    }
    // The print: each node once, with its level (the lines go nowhere while
    // the logs are off); the sum of the levels.
    size_t Print(uint32_t rootId) {
        size_t levels = 0;
        std::vector<std::pair<uint32_t, unsigned>> todo{{Place(rootId), 0}};
        nodes[todo[0].first].printed = true;
        while (!todo.empty()) {
            const auto [node, level] = todo.back();
            todo.pop_back();
            levels += level;
            for (const uint32_t child : nodes[node].children) {
                if (!nodes[child].printed) {
                    nodes[child].printed = true;
                    todo.emplace_back(child, level + 1);
                }
            }
        }
        return levels;
    }
};

void BM_LinkAndPrintFloor(benchmark::State& state) {
    const std::vector<NetVaultNodeRef> refs = TreeRefs();
    size_t printed = 0;
    for (auto _ : state) {
        PlainTree tree;
        tree.Link(refs);
        printed = tree.Print(1);
        benchmark::DoNotOptimize(printed);
        state.PauseTiming();
        tree = PlainTree();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRefs);
}
BENCHMARK(BM_LinkAndPrintFloor)->Unit(benchmark::kMillisecond);

// The lines a link and print of kRefs writes to the vault log: one per
// link, one per node printed.
const std::vector<ST::string>& VaultLogLines() {
    static const std::vector<ST::string> lines = [] {
        std::vector<ST::string> out;
        for (const NetVaultNodeRef& ref : TreeRefs())
            out.push_back(ST::format("Added relationship: p:{},c:{}", ref.parentId, ref.childId));
        for (uint32_t id = 1; id < kRefs + 2; ++id)
            out.push_back(
                ST::format("{} {} ???, NodeId=\"{}\"", std::string(2 * (id % 6), ' '), id, id));
        return out;
    }();
    return lines;
}

// The logging on its own: the lines through a status log made as the
// vault's is.
void BM_VaultLogLines(benchmark::State& state) {
    const std::vector<ST::string>& lines = VaultLogLines();
    voStatusLog* log = voStatusLogMgr::GetInstance().CreateStatusLog(
        voStatusLogMgr::kDefaultNumLines, "VaultBenchLines.log",
        voStatusLog::kFilledBackground | voStatusLog::kAlignToTop);
    for (auto _ : state) {
        for (const ST::string& line : lines)
            log->AddLine(line);
    }
    delete log;
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_VaultLogLines)->Unit(benchmark::kMillisecond);

// Its floor: the same lines each written under the file's lock and flushed.
void BM_VaultLogLinesFloor(benchmark::State& state) {
    const std::vector<ST::string>& lines = VaultLogLines();
    FloorLog log;
    for (auto _ : state) {
        for (const ST::string& line : lines)
            log.Write(line);
        state.PauseTiming();
        log.Empty();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_VaultLogLinesFloor)->Unit(benchmark::kMillisecond);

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
    LogsOff off;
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

// The floor's save request: the node's id, revision and data.
struct PlainSave {
    uint32_t nodeId;
    voUUID revision;
    std::vector<uint8_t> data;
};

void BM_BackgroundSavePassFloor(benchmark::State& state) {
    FillDirtyTable();
    Redirty();
    const std::vector<crRef<RelVaultNode>> nodes = NodesOfOnePass();
    std::mutex queueLock;
    std::vector<std::unique_ptr<PlainSave>> queue;
    for (auto _ : state) {
        state.PauseTiming();
        Redirty();
        state.ResumeTiming();
        for (const crRef<RelVaultNode>& node : nodes) {
            node->SetRevision(voUUID::Generate());
            auto save = std::make_unique<PlainSave>();
            save->nodeId = node->GetNodeId();
            save->revision = node->GetRevision();
            node->Write(save->data, NetVaultNode::kDirtyOnly | NetVaultNode::kClearDirty |
                                        NetVaultNode::kDirtyNodeType);
            {
                std::lock_guard lock(queueLock);
                queue.push_back(std::move(save));
            }
        }
        state.PauseTiming();
        queue.clear();
        state.ResumeTiming();
    }
    state.counters["nodes_saved"] = static_cast<double>(nodes.size());
    VaultDestroy();
}
BENCHMARK(BM_BackgroundSavePassFloor)->Unit(benchmark::kMicrosecond);

// The floor's links against the table's, from the same references: the
// same nodes, each with the same children and parents. Prints what differs.
bool FloorMatchesTable() {
    const std::vector<NetVaultNodeRef> refs = TreeRefs();
    std::vector<uint32_t> added, held;
    {
        LogsOff off;
        VaultBuildNodeTree(refs.data(), refs.size(), &added, &held, true);
    }
    PlainTree tree;
    tree.Link(refs);
    bool same = VaultGetNodeTable().size() == tree.nodes.size();
    for (const PlainTree::Node& node : tree.nodes) {
        crRef<RelVaultNode> engine = VaultGetNode(node.id);
        if (!engine) {
            same = false;
            break;
        }
        const auto idsOf = [&tree](const std::vector<uint32_t>& positions) {
            std::vector<uint32_t> ids;
            for (const uint32_t position : positions)
                ids.push_back(tree.nodes[position].id);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        std::vector<uint32_t> children;
        engine->GetChildNodeIds(&children, 1);
        std::sort(children.begin(), children.end());
        const std::vector<uint32_t> parents = idsOf(node.parents);
        const bool parentsSame = std::all_of(parents.begin(), parents.end(),
                                             [&](uint32_t id) { return engine->IsChildOf(id, 1); });
        if (children != idsOf(node.children) || !parentsSame) {
            same = false;
            break;
        }
    }
    // Every node printed once.
    const size_t levels = tree.Print(1);
    same = same && std::all_of(tree.nodes.begin(), tree.nodes.end(),
                               [](const PlainTree::Node& node) { return node.printed; });
    benchmark::DoNotOptimize(levels);
    VaultDestroy();
    if (!same)
        std::fprintf(stderr, "the floor's links differ from the vault's node table\n");
    return same;
}

class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        PrintTimeRatio("link and print, logs off", "plain nodes and small vectors",
                       "BM_LinkAndPrint/10000", "BM_LinkAndPrintFloor");
        PrintTimeRatio("vault log lines", "locked and flushed writes", "BM_VaultLogLines",
                       "BM_VaultLogLinesFloor");
        PrintTimeRatio("background save pass, logs off", "the same in a plain loop",
                       "BM_BackgroundSavePass", "BM_BackgroundSavePassFloor");
        PrintGrowth("link and print", 1000, "BM_LinkAndPrint/1000", 10000, "BM_LinkAndPrint/10000");
        // At most 12 times the time for 10 times the nodes.
        PrintGrowth("vault walks", 1000, "BM_VaultWalks/1000", 10000, "BM_VaultWalks/10000", 1.2);
    }
};

} // namespace

int main(int argc, char** argv) {
    // The vault log goes to a user data folder of the run's own, in memory
    // where the machine has it: the logs run to hundreds of megabytes, and
    // what is measured is the work of writing them, not a shared disk.
    std::error_code ignored;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(memory, ignored)
                                           ? memory
                                           : std::filesystem::temp_directory_path();
    gDir = base / ("VaultBench." + std::to_string(getpid()));
    std::filesystem::create_directories(gDir);
    setenv("XDG_CONFIG_HOME", gDir.c_str(), 1);
    VaultInitialize();
    if (!FloorMatchesTable())
        return 1;
    // The repetitions of the walks at both sizes take turns.
    FloorReporter reporter;
    const int result = RunBenchmarksInterleaved(argc, argv, reporter);
    VaultDestroy();
    std::filesystem::remove_all(gDir, ignored);
    return result;
}
