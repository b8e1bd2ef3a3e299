// The audio system's ranking pass over 1,000 registered sounds, of which 24
// may hold a device source, on OpenAL Soft's null back-end. The floor, timed
// in the same iterations so that the figure holds on a busy machine, does
// what the pass must for the same sounds over a plain array: each one's
// update (a call to its device, which the pass must make for every sound),
// squared distance, range test, distance attenuation and rank, the ranked
// ones sorted best first (kept in the last pass's order, as the engine keeps
// its lists, so that a pass whose ranks have not crossed sorts nothing),
// each one's volume handed to its device, and the
// debug display's last 32 lines formatted (the lines it keeps). The device
// calls go through a pointer the compiler cannot see through, as a sound's
// do. "ratio" is pass time over floor time.
//
// Growth: the pass over 1,000 and 10,000 sounds with the listener still, and
// with the listener jumping out of every sound's range and back (a link or
// a teleport), each pass of the jump timed whole: every ranked sound goes
// back to the candidates, then every candidate is ranked again.
#include "vnMessage/voAudioSysMsg.h"
#include "voAudio/voAudioCreatable.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voSound.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voResMgr/voResManager.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

        fMgr = new voResManager(fDir.c_str());
        crgResMgr::Init(fMgr);
        fMgr->UnRef();
        vogAudioSys::SetActive(true);
        vogAudioSys::Init();
        vogAudioSys::Activate(true);
        fSys = vogAudioSys::Sys();
        fSys->MsgReceive(new voAgeLoadedMsg);
    }

    // Registers sounds until there are count; false when there are more
    // (the larger size ran first: sounds are never taken away).
    bool EnsureSounds(int count) {
        if (fCount > count)
            return false;
        for (; fCount < count; ++fCount) {
            const int i = fCount;
            auto* sound = new BenchSound;
            fMgr->NewKey(ST::format("sound{}", i), sound, kLoc);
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
        return true;
    }

    crPoint3 fListener{50.f, 20.f, 0.f};
    voResManager* fMgr = nullptr;
    voAudioSystem* fSys = nullptr;
    int fCount = 0;
    std::filesystem::path fDir;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The floor's sounds: what the pass reads of each, in plain fields.
struct PlainSound {
    crPoint3 pos;
    int32_t min = 5, max = 200;
    uint8_t priority = 0;
    float desired = 1.f;
    float dist2 = 0.f, attenuation = 0.f, soft = 0.f;
    bool enabled = false;
    ST::string name;
};
struct PlainRanked {
    PlainSound* sound;
    float rank;
};

// The floor's device: each sound's update and volume go to it through a
// virtual call, as a sound's do.
class VolumeSink {
public:
    virtual ~VolumeSink() = default;
    virtual void Update(PlainSound& sound) { benchmark::DoNotOptimize(sound.soft); }
    virtual void SetVolume(float volume) { benchmark::DoNotOptimize(volume); }
};

// The last profile (callgrind, 1,000 sounds, all ranked): the pass takes
// about 300 instructions a sound, the floor 160; by time the ratio is 1.73
// on a quiet machine (2.12 to 2.24 before each entry kept its sound and
// the pass's fields of a sound lay together). The arithmetic both share,
// the rank's double-precision divides the most, is the same on both sides.
// What the engine does that the floor does not: it reads each sound's key
// to see that it still names the sound the entry keeps (one line of its
// own a sound, no call), reaches the sound's fields in a 520-byte object,
// of which the pass reads three lines (the one of its table pointer, two
// of fields), and hands each volume through
// UpdateSoftVolume (38 instructions a sound, RefreshVolume and the device
// behind two virtual calls where the floor makes one); the display's lines
// go through the status log, about 900 instructions each for the 32 it
// keeps, where the floor keeps the strings in a vector. The floor's sounds
// are 64-byte records in one array.
void BM_RankingPass(benchmark::State& state) {
    Fixture& f = Get();
    const int count = kSounds;
    if (!f.EnsureSounds(count)) {
        state.SkipWithError("the larger size ran first");
        return;
    }
    std::vector<PlainSound> sounds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PlainSound& s = sounds[size_t(i)];
        s.pos = crPoint3(float(i % 37) * 3.f, float(i % 11) * 5.f, 0.f);
        s.priority = uint8_t(i % 4);
        s.desired = 0.2f + 0.8f * float((i * 7919) % kSounds) / kSounds;
        s.name = ST::format("sound{}", i);
    }
    std::unique_ptr<VolumeSink> sink = std::make_unique<VolumeSink>();
    benchmark::DoNotOptimize(sink.get());
    const int32_t allowed = voAudioSystem::GetMaxNumSounds();
    const int32_t slop = voAudioSystem::GetNumSoundsSlop();
    std::vector<PlainRanked> ranked;
    std::vector<ST::string> lines;
    // The sounds in the last pass's order, the ranked ones first and best
    // first: like the engine's lists, a pass whose ranks have not crossed
    // finds them in order and sorts nothing.
    std::vector<PlainSound*> order;
    for (PlainSound& s : sounds)
        order.push_back(&s);
    std::vector<PlainSound*> unranked;

    double pass = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f.fSys->IUpdateSoftSounds(f.fListener);
        const double t = Seconds(t0, Clock::now());
        pass += t;
        state.SetIterationTime(t);

        const auto s0 = Clock::now();
        ranked.clear();
        unranked.clear();
        for (PlainSound* sound : order) {
            PlainSound& s = *sound;
            sink->Update(s);
            const double dx = double(s.pos.fX) - f.fListener.fX;
            const double dy = double(s.pos.fY) - f.fListener.fY;
            const double dz = double(s.pos.fZ) - f.fListener.fZ;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double m2 = double(s.max) * s.max, n2 = double(s.min) * s.min;
            if (m2 < d2) {
                unranked.push_back(&s);
                continue;
            }
            s.dist2 = float(d2);
            const double s2 = m2 * 0.5;
            s.attenuation = d2 > m2 ? 0.f : d2 > s2 ? float((m2 - d2) / (m2 - s2)) : 1.f;
            s.soft = 1.f;
            float rank = s.soft * s.desired;
            if (d2 > n2 && m2 > n2)
                rank = float(std::fabs(d2 - m2) / (m2 - n2) * rank);
            if (rank > 0.f)
                ranked.push_back({&s, float(10 - s.priority) * rank});
            else
                unranked.push_back(&s);
        }
        const auto better = [](const PlainRanked& a, const PlainRanked& b) {
            return a.rank > b.rank;
        };
        if (!std::is_sorted(ranked.begin(), ranked.end(), better))
            std::sort(ranked.begin(), ranked.end(), better);
        order.clear();
        for (const PlainRanked& r : ranked)
            order.push_back(r.sound);
        order.insert(order.end(), unranked.begin(), unranked.end());
        lines.clear();
        const size_t first = ranked.size() + 6 > 32 ? ranked.size() + 6 - 32 : 0;
        for (size_t i = 0; i < ranked.size(); ++i) {
            PlainSound& s = *ranked[i].sound;
            const bool best = int32_t(i) < allowed;
            s.enabled = best || int32_t(i) < allowed + slop;
            sink->SetVolume(best ? s.desired * s.soft * s.attenuation : 0.f);
            if (i + 6 < first)
                continue;
            if (best)
                lines.push_back(ST::format("{} {1.2f} {1.2f} {}", s.priority, ranked[i].rank,
                                           s.desired, s.name));
            else
                lines.push_back(ST::format("{} {1.2f} {}", s.priority, s.desired, s.name));
        }
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
        floor += Seconds(s0, Clock::now());
    }
    state.counters["ratio"] = pass / floor;
    state.counters["ranked"] = double(f.fSys->GetActiveSofts().size());
    state.counters["floor_ranked"] = double(ranked.size());
    state.counters["allowed"] = allowed;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The pass alone, the listener still.
void BM_ListenerStill(benchmark::State& state) {
    Fixture& f = Get();
    const int count = int(state.range(0));
    if (!f.EnsureSounds(count)) {
        state.SkipWithError("the smaller size must run first");
        return;
    }
    for (auto _ : state)
        f.fSys->IUpdateSoftSounds(f.fListener);
    state.counters["ranked"] = double(f.fSys->GetActiveSofts().size());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The listener out of every sound's range for one pass, then back for the
// next; both passes timed.
void BM_ListenerJump(benchmark::State& state) {
    Fixture& f = Get();
    const int count = int(state.range(0));
    if (!f.EnsureSounds(count)) {
        state.SkipWithError("the smaller size must run first");
        return;
    }
    const crPoint3 away(1.0e5f, 0.f, 0.f);
    for (auto _ : state) {
        f.fSys->IUpdateSoftSounds(away);
        f.fSys->IUpdateSoftSounds(f.fListener);
    }
    state.counters["ranked"] = double(f.fSys->GetActiveSofts().size());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// Sounds are only ever added, so each size runs all its measurements before
// the larger size.
BENCHMARK(BM_RankingPass)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListenerStill)->Arg(kSounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListenerJump)->Arg(kSounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListenerStill)->Arg(10 * kSounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListenerJump)->Arg(10 * kSounds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"audio ranking pass", "plain ranking", "BM_RankingPass", ""}},
                                {{"audio pass, listener still", kSounds, "BM_ListenerStill/1000",
                                  10 * kSounds, "BM_ListenerStill/10000"},
                                 {"audio pass, listener out of range and back", kSounds,
                                  "BM_ListenerJump/1000", 10 * kSounds, "BM_ListenerJump/10000"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
