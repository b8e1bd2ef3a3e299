// The audio system's ranking pass over 1,000 registered sounds, of which 24
// may hold a device source, on OpenAL Soft's null back-end. The floor is
// sorting the same 1,000 ranks with std::sort, timed in the same iterations,
// so the figure holds on a busy machine: "ratio" is pass time over sort time.
#include "vnMessage/voAudioSysMsg.h"
#include "voAudio/voAudioCreatable.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voSound.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voResMgr/voResManager.h"

#include "Benchmarks/support/LeastTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSounds = 1000;
const voLocation kLoc(0x100);
using Clock = std::chrono::steady_clock;

// A sound whose device always plays and costs nothing, so the pass itself is
// what is measured.
class BenchSound : public voSound {
public:
    bool LoadSound(bool) override { return true; }
    float GetActualTimeSec() override { return 0.f; }
    void AddCallbacks(voSoundMsg*) override {}
    void RemoveCallbacks(voSoundMsg*) override {}

protected:
    void ISetActualVolume(float volume) override { benchmark::DoNotOptimize(volume); }
    bool IActuallyPlaying() override { return true; }
    void IActuallyPlay() override {}
    void IFreeBuffers() override {}
    void ISetActualTime(double) override {}
    bool IActuallyLoaded() override { return true; }
    void IRefreshEAXSettings(bool) override {}
};

struct Fixture {
    Fixture() {
        fDir =
            std::filesystem::temp_directory_path() / ("AudioBench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(fDir);
        // The device gives the library's default (more than 24) sources.
        std::ofstream(fDir / "alsoft.conf") << "[general]\nsources = 0\n";
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_CONF", (fDir / "alsoft.conf").c_str(), 1);

        auto* mgr = new voResManager(fDir.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        vogAudioSys::SetActive(true);
        vogAudioSys::Init();
        vogAudioSys::Activate(true);
        fSys = vogAudioSys::Sys();
        fSys->MsgReceive(new voAgeLoadedMsg);

        for (int i = 0; i < kSounds; ++i) {
            auto* sound = new BenchSound;
            mgr->NewKey(ST::format("sound{}", i), sound, kLoc);
            sound->SetProperty(voSound::kPropIs3DSound, true);
            sound->SetMin(5);
            sound->SetMax(200);
            sound->SetPriority(uint8_t(i % 4));
            sound->SetPosition(crPoint3(float(i % 37) * 3.f, float(i % 11) * 5.f, 0.f));
            sound->Activate(false);
            sound->SetMuted(false);
            sound->SetVolume(0.2f + 0.8f * float((i * 7919) % kSounds) / kSounds);
            sound->CalcSoftVolume(true, 0.f);
            sound->Play();
        }
        fSys->IUpdateSoftSounds(fListener);
    }

    crPoint3 fListener{50.f, 20.f, 0.f};
    voAudioSystem* fSys = nullptr;
    std::filesystem::path fDir;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_RankingPass(benchmark::State& state) {
    Fixture& f = Get();
    std::vector<float> ranks;
    double pass = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f.fSys->IUpdateSoftSounds(f.fListener);
        const double t = Seconds(t0, Clock::now());
        pass += t;
        state.SetIterationTime(t);

        // The floor: the same ranks, sorted best first.
        ranks.clear();
        for (const auto& entry : f.fSys->GetActiveSofts())
            ranks.push_back(entry.fRank);
        const auto s0 = Clock::now();
        std::sort(ranks.begin(), ranks.end(), std::greater<float>());
        benchmark::DoNotOptimize(ranks.data());
        floor += Seconds(s0, Clock::now());
    }
    state.counters["ratio"] = pass / floor;
    state.counters["ranked"] = double(f.fSys->GetActiveSofts().size());
    state.counters["allowed"] = voAudioSystem::GetMaxNumSounds();
    state.SetItemsProcessed(int64_t(state.iterations()) * kSounds);
}
BENCHMARK(BM_RankingPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"audio ranking pass", "sort of the ranks", "BM_RankingPass", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
