// Cost of showing one 1280 x 720 movie picture: the 4:2:0 planes converted
// into packed 32-bit pixels, as each new frame is written into the plate's
// texture.
//
// The floor, in the same run, does the conversion's arithmetic in the
// plainest loop: every pixel reads its Y, U and V bytes, computes the three
// channels with the integer weights, clips each to a byte and writes four
// bytes. The ratio is printed after the table.
#include "vfMoviePlayer/voPlanarImage.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kW = 1280, kH = 720;

struct Frame {
    std::vector<uint8_t> y, u, v;
    int32_t strides[3] = {int32_t(kW), int32_t(kW / 2), int32_t(kW / 2)};
    uint8_t* planes[3];
    Frame() : y(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size()) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 7);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 3);
            v[i] = uint8_t(i * 5 + 1);
        }
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
    }
};

void BM_Yuv420ToRgba(benchmark::State& state) {
    Frame frame;
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    for (auto _ : state) {
        voPlanarImage::Yuv420ToRgba(kW, kH, frame.strides, frame.planes, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_Yuv420ToRgba)->Unit(benchmark::kMicrosecond)->Repetitions(3);

inline uint8_t ClipByte(int32_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The floor: the same reads, arithmetic and writes, pixel by pixel.
void BM_PlainConvert(benchmark::State& state) {
    Frame frame;
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    for (auto _ : state) {
        uint8_t* dst = out.data();
        for (uint32_t y = 0; y < kH; ++y) {
            const uint8_t* yRow = frame.planes[0] + size_t(y) * frame.strides[0];
            const uint8_t* uRow = frame.planes[1] + size_t(y / 2) * frame.strides[1];
            const uint8_t* vRow = frame.planes[2] + size_t(y / 2) * frame.strides[2];
            for (uint32_t x = 0; x < kW; ++x) {
                const int32_t c = 74 * (int32_t(yRow[x]) - 16);
                const int32_t u = int32_t(uRow[x / 2]) - 128;
                const int32_t v = int32_t(vRow[x / 2]) - 128;
                dst[0] = ClipByte((c + 127 * u) >> 6);
                dst[1] = ClipByte((c - 25 * u - 52 * v) >> 6);
                dst[2] = ClipByte((c + 102 * v) >> 6);
                dst[3] = 255;
                dst += 4;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_PlainConvert)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"YUV 4:2:0 to RGBA", "plain per-pixel conversion",
                                  "BM_Yuv420ToRgba", "BM_PlainConvert"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
