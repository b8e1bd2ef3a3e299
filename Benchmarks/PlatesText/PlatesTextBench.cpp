// Cost of one frame of debug text: 1,000 items submitted through the
// writer (every fourth one in draw-on-top mode) and the queue emptied by the
// manager's frame, without a font, so the queuing alone is measured.
//
// The floor, in the same run, is the plainest form of the same result: the
// same items appended to one plain vector, sorted once so that the on-top
// items come last in call order (a stable sort), and cleared. The ratio is
// printed after the table.
#include "voDebugText.h"
#include "voPipeline/voDebugTextManager.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include "CoreLib/stFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kItems = 1000;

struct Item {
    ST::string text;
    uint16_t x, y;
    bool onTop;
};

const std::vector<Item>& Items() {
    static const std::vector<Item> items = [] {
        std::vector<Item> out;
        for (int i = 0; i < kItems; ++i)
            out.push_back({ST::format("line {} of the frame", i), uint16_t(i % 640),
                           uint16_t(i / 640 * 12), i % 4 == 0});
        return out;
    }();
    return items;
}

void BM_DebugTextFrame(benchmark::State& state) {
    const std::vector<Item>& items = Items();
    voDebugTextManager manager;
    voDebugText text;
    text.SetManager(&manager);
    for (auto _ : state) {
        for (const Item& item : items) {
            text.SetDrawOnTopMode(item.onTop);
            text.DrawString(item.x, item.y, item.text, 0xFFFFFFFF, voDebugText::kStylePlain);
        }
        benchmark::DoNotOptimize(manager.GetDrawOnTopList().data());
        manager.DrawToDevice(nullptr);
    }
}
BENCHMARK(BM_DebugTextFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: one plain vector, sorted once.
void BM_VectorSortOnce(benchmark::State& state) {
    const std::vector<Item>& items = Items();
    std::vector<std::pair<bool, voDebugTextNode>> queue; // keeps its storage, like the manager's
    for (auto _ : state) {
        for (const Item& item : items) {
            voDebugTextNode node;
            node.fText = item.text;
            node.fColor = 0xFFFFFFFF;
            node.fX = item.x;
            node.fY = item.y;
            queue.emplace_back(item.onTop, std::move(node));
        }
        std::stable_sort(queue.begin(), queue.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(queue.data());
        queue.clear();
    }
}
BENCHMARK(BM_VectorSortOnce)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"debug-text frame", "vector sorted once", "BM_DebugTextFrame", "BM_VectorSortOnce"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
