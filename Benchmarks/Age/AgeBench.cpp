// Growth of an age's cost with its number of pages, at two sizes ten times
// apart, printed as the cost per page at the larger size over the cost per
// page at the smaller (1 is linear, 10 quadratic; the goal is at most 2):
// the age's description read from its text, then the location of every
// page worked out, as the age loader does for each page it loads.
#include "Benchmarks/support/MedianTimeReporter.h"
#include "CoreLib/crStream.h"
#include "voAgeDescription/voAgeDescription.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long kFewPages = 10000, kManyPages = 100000;

// The work is linear: one read of each page line, one insert into the
// description's index of page names and one look-up per page (instruction
// counts grow 10.5 times for 10 times the pages). What grows beyond that
// is memory: at 100,000 pages the index and the pages no longer stay in
// the caches of a shared machine. The index is a flat table of (hash, page)
// pairs for that reason; a node-based map, with a bucket, then a node and
// its own copy of the name to reach on every look-up, grew 2.4 to 2.6.
// Every iteration reads a new description from the same text, as loading
// an age does, and the names are distinct, so no size repeats a look-up
// that the caches or the branch predictor could learn.
void BM_AgePageLocations(benchmark::State& state) {
    const long pages = state.range(0);
    std::string text = "SequencePrefix=7\n";
    for (long i = 0; i < pages; ++i)
        text += "Page=Room" + std::to_string(i) + "," + std::to_string(i) + "\n";
    for (auto _ : state) {
        crRAMStream stream;
        stream.Write(static_cast<uint32_t>(text.size()), text.data());
        stream.Rewind();
        voAgeDescription age;
        age.Read(&stream);
        uint64_t sum = 0;
        for (const voAgePage& page : age.GetPages())
            sum += age.CalcPageLocation(page.GetName()).GetSequenceNumber();
        if (age.GetNumPages() != size_t(pages)) {
            std::fprintf(stderr, "the age did not keep its pages\n");
            std::abort();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_AgePageLocations)
    ->Arg(kFewPages)
    ->Arg(kManyPages)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {}, {{"age pages located", kFewPages, SizedName("BM_AgePageLocations", kFewPages),
              kManyPages, SizedName("BM_AgePageLocations", kManyPages)}});
    return RunBenchmarksInterleaved(argc, argv, reporter);
}
