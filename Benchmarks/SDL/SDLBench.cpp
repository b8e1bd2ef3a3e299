// Growth of the state-description manager's costs with the size of what the
// file server sends, each at two sizes ten times apart, printed as the cost
// per item at the larger size over the cost per item at the smaller (1 is
// linear, 10 quadratic; the goal is at most 2):
//
// - One description of many variables parsed (every variable is indexed
//   and measured as it is added).
// - A record of many variables read under an older version of its
//   description and carried over to the newest (every variable of the new
//   version is looked up by name in the old record).
// - Many descriptions parsed, then one record of each written and read back
//   (every record finds its description by name and version).
//
// The description texts are made once per size; each iteration puts the
// text into the in-memory file table, parses it and drops it again, as the
// client does with the files it downloads.
#include "Benchmarks/support/MedianTimeReporter.h"
#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Records of 10,000 variables stay within the bound of what one record may
// take in memory (voSDL::kMaxRecordBytes); a description past it is dropped.
constexpr long kFewVars = 1000, kManyVars = 10000;
constexpr long kFewConverted = 1000, kManyConverted = 10000;
constexpr long kFewDescs = 3000, kManyDescs = 30000;

// Puts the text into the file table as the manager's only file and parses
// it.
void Load(const std::string& text) {
    voStreamSource* source = voStreamSource::GetInstance();
    source->Cleanup();
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(text.size()), text.data());
    stream->Rewind();
    source->InsertFile(voFileName("BenchSDL/bench.sdl"), std::move(stream));
    voSDLMgr::GetInstance()->Init();
}

void Unload() {
    voSDLMgr::GetInstance()->DeInit();
    voStreamSource::GetInstance()->Cleanup();
}

// A description of n variables of the type, named v0, v1, ...
std::string ManyVars(const char* name, int version, const char* type, long n) {
    std::string text =
        std::string("STATEDESC ") + name + "\n{\n    VERSION " + std::to_string(version) + "\n";
    for (long i = 0; i < n; ++i)
        text += std::string("    VAR ") + type + " v" + std::to_string(i) + "[1] DEFAULT=1\n";
    return text + "}\n";
}

const std::string& Cached(std::map<long, std::string>& texts, long n, std::string (*make)(long)) {
    auto it = texts.find(n);
    if (it == texts.end())
        it = texts.emplace(n, make(n)).first;
    return it->second;
}

void Abort(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void BM_ParseManyVars(benchmark::State& state) {
    static std::map<long, std::string> texts;
    const std::string& text =
        Cached(texts, state.range(0), [](long n) { return ManyVars("Big", 1, "int", n); });
    for (auto _ : state) {
        Load(text);
        const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor("Big", 1);
        if (!desc || desc->GetNumVars() != state.range(0))
            Abort("the description of many variables was not kept whole");
        Unload();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseManyVars)
    ->Arg(kFewVars)
    ->Arg(kManyVars)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_ConvertManyVars(benchmark::State& state) {
    static std::map<long, std::string> texts;
    const std::string& text = Cached(texts, state.range(0), [](long n) {
        return ManyVars("Big", 1, "int", n) + ManyVars("Big", 2, "float", n);
    });
    Load(text);
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const voStateDescriptor* older = mgr->FindDescriptor("Big", 1);
    if (!older || !mgr->FindDescriptor("Big", 2))
        Abort("the two versions were not kept");
    voStateDataRecord written(older);
    written.SetFromDefaults(false);
    crRAMStream bytes;
    written.WriteStreamHeader(&bytes);
    written.Write(&bytes);
    for (auto _ : state) {
        bytes.Rewind();
        ST::string name;
        int version = 0;
        voStateDataRecord::ReadStreamHeader(&bytes, &name, &version);
        voStateDataRecord back(mgr->FindDescriptor(name, version));
        if (!back.Read(&bytes) || back.GetDescriptor()->GetVersion() != 2)
            Abort("the older record was not carried over");
    }
    Unload();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertManyVars)
    ->Arg(kFewConverted)
    ->Arg(kManyConverted)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_ManyDescriptions(benchmark::State& state) {
    static std::map<long, std::string> texts;
    const std::string& text = Cached(texts, state.range(0), [](long n) {
        std::string all;
        for (long i = 0; i < n; ++i)
            all += "STATEDESC D" + std::to_string(i) +
                   "\n{\n    VERSION 1\n    VAR int v[1] "
                   "DEFAULT=1\n}\n";
        return all;
    });
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    for (auto _ : state) {
        Load(text);
        long read = 0;
        for (long i = 0; i < state.range(0); ++i) {
            voStateDataRecord record(mgr->FindDescriptor(ST::format("D{}", i), 1));
            record.SetFromDefaults(false);
            crRAMStream bytes;
            record.WriteStreamHeader(&bytes);
            record.Write(&bytes);
            bytes.Rewind();
            ST::string name;
            int version = 0;
            voStateDataRecord::ReadStreamHeader(&bytes, &name, &version);
            voStateDataRecord back(mgr->FindDescriptor(name, version));
            read += back.Read(&bytes);
        }
        if (read != state.range(0))
            Abort("a record of one of the descriptions did not read back");
        Unload();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyDescriptions)
    ->Arg(kFewDescs)
    ->Arg(kManyDescs)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    voSDLMgr::GetInstance()->SetSDLDir("BenchSDL");
    FloorRatioReporter reporter(
        {},
        {{"description of many variables parsed", kFewVars, SizedName("BM_ParseManyVars", kFewVars),
          kManyVars, SizedName("BM_ParseManyVars", kManyVars)},
         {"record of many variables converted", kFewConverted,
          SizedName("BM_ConvertManyVars", kFewConverted), kManyConverted,
          SizedName("BM_ConvertManyVars", kManyConverted)},
         {"many descriptions loaded and their records read", kFewDescs,
          SizedName("BM_ManyDescriptions", kFewDescs), kManyDescs,
          SizedName("BM_ManyDescriptions", kManyDescs)}});
    return RunBenchmarksInterleaved(argc, argv, reporter);
}
