// Reading and writing a buffer group of 30,000 vertices through the vertex
// coder, the cost a page pays for every drawable it loads or saves. Each is
// reported as a ratio to copying the same raw vertex bytes through a memory
// stream, timed in the same iterations, so the figure holds on a busy
// machine: "ratio" is coder time over raw copy time.
#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "voDrawable/voGBufferGroup.h"

#include "Benchmarks/support/LeastTimeReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kVerts = 30000;
constexpr uint8_t kFormat = 0x01; // one UVW channel, as most static scenery

using Clock = std::chrono::steady_clock;

// A group laid out as exported scenery is: positions on the exporter's
// 1/1024 grid spread over a 200-unit patch, unit normals, texture
// coordinates on the 1/65536 grid, long runs of equal vertex colours.
// Spread over two buffers, as no buffer holds more than 32000 vertices.
void Fill(voGBufferGroup& group) {
    voRandom rand;
    rand.SetSeed(7);
    uint32_t left = kVerts;
    while (left > 0) {
        const uint32_t n = left > 20000 ? 20000 : left;
        uint32_t vb, cell, offset;
        group.ReserveVertStorage(n, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved);
        const uint32_t stride = group.GetVertexSize();
        uint8_t* base = group.GetVertBufferData(vb) + group.GetCell(vb, cell).fVtxStart;
        for (uint32_t i = 0; i < n; ++i) {
            float v[11];
            for (int c = 0; c < 3; ++c)
                v[c] = std::floor(rand.RandMinusOneToOne() * 100.f * 1024.f) / 1024.f;
            const float nx = rand.RandMinusOneToOne(), ny = rand.RandMinusOneToOne();
            const float len = std::sqrt(nx * nx + ny * ny + 1.f);
            v[3] = nx / len;
            v[4] = ny / len;
            v[5] = 1.f / len;
            const uint32_t colors[2] = {(i / 64) % 3 ? 0xFFFFFFFFu : 0xFF808080u, 0};
            v[8] = std::floor(rand.RandZeroToOne() * 65536.f) / 65536.f;
            v[9] = std::floor(rand.RandZeroToOne() * 65536.f) / 65536.f;
            v[10] = 0.f;
            uint8_t* p = base + i * stride;
            std::memcpy(p, v, 24);
            std::memcpy(p + 24, colors, 8);
            std::memcpy(p + 32, v + 8, 12);
        }
        left -= n;
    }
}

struct Fixture {
    Fixture() : group(kFormat, false, false) {
        Fill(group);
        group.Write(&encoded);
        for (uint32_t i = 0; i < group.GetNumVertexBuffers(); ++i)
            raw.insert(raw.end(), group.GetVertBufferData(i),
                       group.GetVertBufferData(i) + group.GetVertBufferSize(i));
        rawStream.Write(static_cast<uint32_t>(raw.size()), raw.data());
    }
    voGBufferGroup group;
    crRAMStream encoded;
    std::vector<uint8_t> raw;
    crRAMStream rawStream;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The floor of a read: the raw vertex bytes out of a memory stream.
double RawRead(Fixture& f, std::vector<uint8_t>& into) {
    const auto t0 = Clock::now();
    f.rawStream.Rewind();
    f.rawStream.Read(static_cast<uint32_t>(into.size()), into.data());
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

// The floor of a write: the raw vertex bytes into a memory stream.
double RawWrite(Fixture& f, crRAMStream& out) {
    const auto t0 = Clock::now();
    out.Rewind();
    out.Truncate();
    out.Write(static_cast<uint32_t>(f.raw.size()), f.raw.data());
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

void BM_DecodeGroup(benchmark::State& state) {
    Fixture& f = Get();
    std::vector<uint8_t> into(f.raw.size());
    double coder = 0.0, floor = 0.0;
    for (auto _ : state) {
        voGBufferGroup group(0, false, false);
        const auto t0 = Clock::now();
        f.encoded.Rewind();
        const bool ok = group.Read(&f.encoded);
        benchmark::DoNotOptimize(ok);
        const double t = Seconds(t0, Clock::now());
        coder += t;
        floor += RawRead(f, into);
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = coder / floor;
    state.counters["encoded_bytes"] = f.encoded.GetEOF();
    state.counters["raw_bytes"] = static_cast<double>(f.raw.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kVerts);
}
BENCHMARK(BM_DecodeGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EncodeGroup(benchmark::State& state) {
    Fixture& f = Get();
    crRAMStream out, rawOut;
    double coder = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        out.Rewind();
        out.Truncate();
        f.group.Write(&out);
        benchmark::ClobberMemory();
        const double t = Seconds(t0, Clock::now());
        coder += t;
        floor += RawWrite(f, rawOut);
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = coder / floor;
    state.SetItemsProcessed(int64_t(state.iterations()) * kVerts);
}
BENCHMARK(BM_EncodeGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"span decode group", "raw bytes", "BM_DecodeGroup", ""},
                                 {"span encode group", "raw bytes", "BM_EncodeGroup", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
