// Reading and writing a buffer group of 30,000 vertices through the vertex
// coder, the cost a page pays for every drawable it loads or saves. Each is
// timed against its floor in the same iterations, so the figure holds on a
// busy machine: "ratio" is the group's time over the floor's.
//
// The floors do the work the stored form asks for in plain loops over the
// same bytes (Benchmarks/support/PlainVertexCodec.h): decoding every run
// header, step, normal byte and colour run into fresh vertex, index and cell
// arrays; and choosing and writing the same runs into a byte array, then
// into a memory stream. The fixture checks that the plain forms give the
// same vertices and the same bytes as the group.
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Benchmarks/support/PlainVertexCodec.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "voDrawable/voGBufferGroup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
        plainGroup.format = group.GetVertexFormat();
        plainGroup.stride = group.GetVertexSize();
        for (uint32_t i = 0; i < group.GetNumVertexBuffers(); ++i) {
            plainGroup.vertices.emplace_back(group.GetVertBufferData(i),
                                             group.GetVertBufferData(i) +
                                                 group.GetVertBufferSize(i));
            plainGroup.cells.emplace_back();
            for (uint32_t c = 0; c < group.GetNumCells(i); ++c) {
                const voGBufferCell& cell = group.GetCell(i, c);
                plainGroup.cells.back().push_back({cell.fVtxStart, cell.fColorStart, cell.fLength});
            }
        }
        for (uint32_t i = 0; i < group.GetNumIndexBuffers(); ++i)
            plainGroup.indices.emplace_back(group.GetIndexBufferData(i),
                                            group.GetIndexBufferData(i) +
                                                group.GetIndexBufferCount(i));
        // The floors must do the group's work: the same bytes out, the same
        // vertices back.
        std::vector<uint8_t> bytes;
        plain::WriteGroup(bytes, plainGroup);
        plain::Group back;
        const uint8_t* begin = encoded.GetData();
        const uint8_t* end = begin + encoded.GetEOF();
        same = bytes.size() == encoded.GetEOF() && std::equal(bytes.begin(), bytes.end(), begin) &&
               plain::ReadGroup(begin, end, back) == end &&
               back.vertices.size() == plainGroup.vertices.size();
        voGBufferGroup read(0, false, false);
        encoded.Rewind();
        same = same && read.Read(&encoded);
        for (size_t i = 0; same && i < back.vertices.size(); ++i)
            same = back.vertices[i].size() == read.GetVertBufferSize(uint32_t(i)) &&
                   std::equal(back.vertices[i].begin(), back.vertices[i].end(),
                              read.GetVertBufferData(uint32_t(i)));
    }
    voGBufferGroup group;
    crRAMStream encoded;
    plain::Group plainGroup;
    bool same = false; // the plain forms agree with the group
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The floor of a read: the stored group decoded in plain loops into fresh
// arrays.
double PlainRead(Fixture& f) {
    const auto t0 = Clock::now();
    plain::Group g;
    const uint8_t* begin = f.encoded.GetData();
    const uint8_t* end = plain::ReadGroup(begin, begin + f.encoded.GetEOF(), g);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(g.vertices.data());
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

// The floor of a write: the same runs chosen and written into a byte array,
// then into a memory stream.
double PlainWrite(Fixture& f, std::vector<uint8_t>& bytes, crRAMStream& out) {
    const auto t0 = Clock::now();
    bytes.clear();
    plain::WriteGroup(bytes, f.plainGroup);
    out.Rewind();
    out.Truncate();
    out.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

void BM_DecodeGroup(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.same) {
        state.SkipWithError("the plain coder does not agree with the group");
        return;
    }
    double coder = 0.0, floor = 0.0;
    for (auto _ : state) {
        voGBufferGroup group(0, false, false);
        const auto t0 = Clock::now();
        f.encoded.Rewind();
        const bool ok = group.Read(&f.encoded);
        benchmark::DoNotOptimize(ok);
        const double t = Seconds(t0, Clock::now());
        coder += t;
        floor += PlainRead(f);
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = coder / floor;
    state.counters["encoded_bytes"] = f.encoded.GetEOF();
    state.SetItemsProcessed(int64_t(state.iterations()) * kVerts);
}
BENCHMARK(BM_DecodeGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EncodeGroup(benchmark::State& state) {
    Fixture& f = Get();
    if (!f.same) {
        state.SkipWithError("the plain coder does not agree with the group");
        return;
    }
    crRAMStream out, plainOut;
    std::vector<uint8_t> bytes;
    double coder = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        out.Rewind();
        out.Truncate();
        f.group.Write(&out);
        benchmark::ClobberMemory();
        const double t = Seconds(t0, Clock::now());
        coder += t;
        floor += PlainWrite(f, bytes, plainOut);
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = coder / floor;
    state.SetItemsProcessed(int64_t(state.iterations()) * kVerts);
}
BENCHMARK(BM_EncodeGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"span decode group", "plain decode", "BM_DecodeGroup", ""},
                                 {"span encode group", "plain encode", "BM_EncodeGroup", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
