// Cost of one frame of debug text: 1,000 items submitted through the
// writer (every fourth one in draw-on-top mode) and the queue emptied by the
// manager's frame, without a font, so the queuing alone is measured.
//
// It runs with 100 items too, for its growth.
//
// The floor, in the same run, is the plainest fast form of the same result
// (every item's text, place and colour held until the frame is drawn, the
// normal items in call order, then the on-top ones): each item's text
// appended to one character buffer and its place to one of two plain lists,
// all three emptied with their storage kept. The ratio is printed after the
// table.
#include "voDebugText.h"
#include "voPipeline/voDebugTextManager.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include "CoreLib/stFormat.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kItems = 1000;

struct Item {
    ST::string text;
    uint16_t x, y;
    bool onTop;
};

// count items, the same for every run of that size.
const std::vector<Item>& Items(int count = kItems) {
    static std::map<int, std::vector<Item>> sizes;
    std::vector<Item>& items = sizes[count];
    if (items.empty()) {
        for (int i = 0; i < count; ++i)
            items.push_back({ST::format("line {} of the frame", i), uint16_t(i % 640),
                             uint16_t(i / 640 * 12), i % 4 == 0});
    }
    return items;
}

void BM_DebugTextFrame(benchmark::State& state) {
    const std::vector<Item>& items = Items(int(state.range(0)));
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
BENCHMARK(BM_DebugTextFrame)->Arg(kItems / 10)->Arg(kItems)->Unit(benchmark::kMicrosecond);

// The floor. Why it is the bound: the queue must keep a copy of each text
// (the caller's string may be gone when the frame is drawn) and must keep
// the two orders apart; appending the bytes to one buffer and a small
// record to one of two lists is that and nothing more, with no allocation
// once the storage has grown.
void BM_TwoListsOneBuffer(benchmark::State& state) {
    const std::vector<Item>& items = Items();
    struct Queued {
        uint32_t at, size; // the text in the buffer
        uint32_t color;
        uint16_t x, y;
        uint8_t style;
    };
    std::string texts;
    std::vector<Queued> normal, onTop;
    for (auto _ : state) {
        for (const Item& item : items) {
            const std::string_view text = item.text.view();
            (item.onTop ? onTop : normal)
                .push_back({uint32_t(texts.size()), uint32_t(text.size()), 0xFFFFFFFF, item.x,
                            item.y, voDebugText::kStylePlain});
            texts.append(text);
        }
        benchmark::DoNotOptimize(onTop.data());
        benchmark::DoNotOptimize(texts.data());
        normal.clear();
        onTop.clear();
        texts.clear();
    }
}
BENCHMARK(BM_TwoListsOneBuffer)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"debug-text frame", "two lists and one text buffer",
                                  "BM_DebugTextFrame/1000", "BM_TwoListsOneBuffer"}},
                                {{"debug-text frame", kItems / 10, "BM_DebugTextFrame/100", kItems,
                                  "BM_DebugTextFrame/1000"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
