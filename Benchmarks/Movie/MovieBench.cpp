// Cost of showing one 1280 x 720 movie picture: the 4:2:0 planes converted
// into packed 32-bit pixels, as each new frame is written into the plate's
// texture.
//
// The floor, in the same run, is the plainest fast form of the same pixels:
// the same integer weights worked on sixteen pixels at once with the
// processor's 16-bit vector arithmetic (SSE2, which every x86-64 has), the
// same bytes out. The ratio is printed after the table.
#include "vfMoviePlayer/voPlanarImage.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <emmintrin.h>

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

// One pixel in plain integers, for the pixels after the last sixteen.
inline void ConvertPixel(uint8_t y, uint8_t u8, uint8_t v8, uint8_t* dst) {
    const int32_t c = 74 * (int32_t(y) - 16);
    const int32_t u = int32_t(u8) - 128;
    const int32_t v = int32_t(v8) - 128;
    dst[0] = ClipByte((c + 127 * u) >> 6);
    dst[1] = ClipByte((c - 25 * u - 52 * v) >> 6);
    dst[2] = ClipByte((c + 102 * v) >> 6);
    dst[3] = 255;
}

// Eight pixels' red, green and blue in 16-bit lanes. Every term fits in 16
// bits; only red's sum may pass 32767, where the saturating add stops it,
// and a red that large clips to 255 either way. The packs clip to bytes.
inline void Channels(__m128i y, __m128i u, __m128i v, __m128i& r, __m128i& g, __m128i& b) {
    const __m128i c = _mm_mullo_epi16(_mm_sub_epi16(y, _mm_set1_epi16(16)), _mm_set1_epi16(74));
    u = _mm_sub_epi16(u, _mm_set1_epi16(128));
    v = _mm_sub_epi16(v, _mm_set1_epi16(128));
    r = _mm_srai_epi16(_mm_adds_epi16(c, _mm_mullo_epi16(u, _mm_set1_epi16(127))), 6);
    g = _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(c, _mm_mullo_epi16(u, _mm_set1_epi16(25))),
                                     _mm_mullo_epi16(v, _mm_set1_epi16(52))),
                       6);
    b = _mm_srai_epi16(_mm_add_epi16(c, _mm_mullo_epi16(v, _mm_set1_epi16(102))), 6);
}

// The floor. Why it is the bound: each output byte is a fixed function of
// three input bytes, so the conversion is as fast as the processor can do
// the arithmetic on the widest lanes every x86-64 has and store the bytes;
// this does sixteen pixels a step with no branch.
void BM_PlainConvert(benchmark::State& state) {
    Frame frame;
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(char(0xFF));
    for (auto _ : state) {
        for (uint32_t y = 0; y < kH; ++y) {
            const uint8_t* yRow = frame.planes[0] + size_t(y) * frame.strides[0];
            const uint8_t* uRow = frame.planes[1] + size_t(y / 2) * frame.strides[1];
            const uint8_t* vRow = frame.planes[2] + size_t(y / 2) * frame.strides[2];
            uint8_t* dst = out.data() + size_t(y) * kW * 4;
            uint32_t x = 0;
            for (; x + 16 <= kW; x += 16, dst += 64) {
                const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x));
                const __m128i us = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow + x / 2));
                const __m128i vs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow + x / 2));
                // Each chroma byte serves two pixels.
                const __m128i u2 = _mm_unpacklo_epi8(us, us), v2 = _mm_unpacklo_epi8(vs, vs);
                __m128i rLo, gLo, bLo, rHi, gHi, bHi;
                Channels(_mm_unpacklo_epi8(ys, zero), _mm_unpacklo_epi8(u2, zero),
                         _mm_unpacklo_epi8(v2, zero), rLo, gLo, bLo);
                Channels(_mm_unpackhi_epi8(ys, zero), _mm_unpackhi_epi8(u2, zero),
                         _mm_unpackhi_epi8(v2, zero), rHi, gHi, bHi);
                const __m128i r = _mm_packus_epi16(rLo, rHi), g = _mm_packus_epi16(gLo, gHi),
                              b = _mm_packus_epi16(bLo, bHi);
                const __m128i rg0 = _mm_unpacklo_epi8(r, g), rg1 = _mm_unpackhi_epi8(r, g);
                const __m128i ba0 = _mm_unpacklo_epi8(b, opaque),
                              ba1 = _mm_unpackhi_epi8(b, opaque);
                auto* o = reinterpret_cast<__m128i*>(dst);
                _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(rg0, ba0));
                _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rg0, ba0));
                _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rg1, ba1));
                _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rg1, ba1));
            }
            for (; x < kW; ++x, dst += 4)
                ConvertPixel(yRow[x], uRow[x / 2], vRow[x / 2], dst);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    // The same bytes as the engine's, or the two are not comparable.
    std::vector<uint8_t> engine(out.size());
    voPlanarImage::Yuv420ToRgba(kW, kH, frame.strides, frame.planes, engine.data());
    if (engine != out)
        state.SkipWithError("the floor's pixels differ from the engine's");
}
BENCHMARK(BM_PlainConvert)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"YUV 4:2:0 to RGBA", "16 pixels a step in SSE2", "BM_Yuv420ToRgba", "BM_PlainConvert"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
