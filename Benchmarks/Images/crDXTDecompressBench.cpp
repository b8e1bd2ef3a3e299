// Speed of the software DXT5 decoder on a 1024x1024 texture with its full
// chain of levels, the size of the largest textures the client loads, into
// 32-bit pixels.
//
// The floor, timed in the same iterations, is a plain decoder written
// straight from the block layout (PlainDecodeDXT5 below): the same 32-bit
// pixels of every level from the same blocks into a fresh buffer. "ratio" is
// the codec's time over the floor's. Before anything is timed the program
// checks that the floor gives the codec's bytes, on the benchmark's image
// and on an image of random blocks (which reaches both alpha modes and both
// colour-endpoint orders), and fails otherwise.
#include "voGImage/crDXTSoftwareCodec.h"
#include "voGImage/voMipmap.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// A 1024x1024 DXT5 image made by the codec from a gradient with varying
// alpha, so that every block has real endpoints and indices.
crRef<voMipmap> MakeCompressed() {
    crRef<voMipmap> source(new voMipmap(1024, 1024, voMipmap::kARGB32Config), crStealRef);
    for (uint8_t level = 0; level < source->GetNumLevels(); ++level) {
        uint32_t w, h, rowBytes;
        uint8_t* p = source->GetLevelPtr(level, &w, &h, &rowBytes);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t pixel =
                    ((x ^ y) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
                std::memcpy(p + y * rowBytes + x * 4, &pixel, 4);
            }
        }
    }
    return crRef<voMipmap>(crDXTSoftwareCodec::Instance().CreateCompressedMipmap(source.Get()),
                           crStealRef);
}

// A DXT5 image whose bytes are random: every block is a legal block, and
// together they hold every mode a decoder must handle.
crRef<voMipmap> MakeRandomBlocks() {
    crRef<voMipmap> image(new voMipmap(64, 64, voMipmap::kARGB32Config, 0,
                                       voBitmap::kDirectXCompression, voBitmap::kDXT5),
                          crStealRef);
    std::mt19937 random(5);
    for (uint32_t i = 0; i < image->GetTotalSize(); ++i)
        image->GetImage()[i] = uint8_t(random());
    return image;
}

// ---- The floor ----

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4); // little-endian host, as the block layout
    return v;
}

// One 16-byte DXT5 block into 4x4 pixels (a << 24 | r << 16 | g << 8 | b,
// stored little-endian), rows rowBytes apart.
//
// Why this is the bound: a block's pixels are picks from two tables that
// its endpoints fix (eight alphas, four colours), so the least work is those
// tables once a block, then one pick from each, an OR and a store a pixel.
// This does only that: the index fields in one 64-bit and one 32-bit word,
// the loops unrolled, each pixel stored straight to its place.
inline void PlainDecodeBlock(const uint8_t* block, uint8_t* out, size_t rowBytes) {
    // Alpha: when alpha0 > alpha1, six entries stepping from alpha0 by the
    // difference of the endpoints' sevenths (each rounded down), kept to 8
    // bits by the shift to bit 24; otherwise four entries in fifths between
    // the endpoints, then fully transparent and fully opaque.
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0 << 24, a1 << 24};
    if (a0 > a1) {
        const uint32_t step = a1 / 7 - a0 / 7; // modulo 2^32, as the entries
#pragma GCC unroll 6
        for (uint32_t k = 2; k < 8; ++k)
            alpha[k] = (a0 + (k - 1) * step) << 24;
    } else {
        for (uint32_t k = 2; k < 6; ++k)
            alpha[k] = (((6 - k) * a0 + (k - 1) * a1) / 5) << 24;
        alpha[6] = 0;
        alpha[7] = 0xFFu << 24;
    }

    // Colour: RGB565 endpoints widened by shifting, and the two colours a
    // third of the way from each; always four colours in DXT5.
    const uint32_t c0 = uint32_t(block[8]) | uint32_t(block[9]) << 8;
    const uint32_t c1 = uint32_t(block[10]) | uint32_t(block[11]) << 8;
    const uint32_t r0 = (c0 >> 11) << 3, g0 = (c0 >> 5 & 63) << 2, b0 = (c0 & 31) << 3;
    const uint32_t r1 = (c1 >> 11) << 3, g1 = (c1 >> 5 & 63) << 2, b1 = (c1 & 31) << 3;
    const uint32_t color[4] = {
        r0 << 16 | g0 << 8 | b0,
        r1 << 16 | g1 << 8 | b1,
        (2 * r0 + r1) / 3 << 16 | (2 * g0 + g1) / 3 << 8 | (2 * b0 + b1) / 3,
        (r0 + 2 * r1) / 3 << 16 | (g0 + 2 * g1) / 3 << 8 | (b0 + 2 * b1) / 3,
    };

    // Pixel n (row-major) uses alpha bits 3n..3n+2 of the 48 after the
    // endpoints and colour bits 2n, 2n+1.
    uint64_t alphaBits;
    std::memcpy(&alphaBits, block, 8);
    alphaBits >>= 16;
    uint32_t colorBits = Load32(block + 12);
#pragma GCC unroll 4
    for (int row = 0; row < 4; ++row, out += rowBytes) {
#pragma GCC unroll 4
        for (int col = 0; col < 4; ++col) {
            const uint32_t pixel = color[colorBits & 3] | alpha[alphaBits & 7];
            std::memcpy(out + col * 4, &pixel, 4);
            colorBits >>= 2;
            alphaBits >>= 3;
        }
    }
}

// The bytes of 32-bit pixels of every level of width x height, each level
// halving the one before (rounding down, never below 1).
size_t PlainLevelsSize(uint32_t width, uint32_t height, uint8_t levels) {
    size_t size = 0;
    for (uint32_t w = width, h = height; levels > 0; --levels) {
        size += size_t(w) * h * 4;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return size;
}

// Every level of a DXT5 image of width x height into 32-bit pixels, in one
// fresh buffer of PlainLevelsSize bytes. Levels too small for whole blocks
// are 32-bit rows already and are copied.
std::unique_ptr<uint8_t[]> PlainDecodeDXT5(const uint8_t* src, uint32_t width, uint32_t height,
                                           uint8_t levels) {
    // Every byte is written below, so the buffer is not cleared first.
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(PlainLevelsSize(width, height, levels));
    uint8_t* out = pixels.get();
    uint32_t w = width, h = height;
    for (uint8_t level = 0; level < levels; ++level) {
        const size_t rowBytes = size_t(w) * 4;
        if (w % 4 == 0 && h % 4 == 0) {
            for (uint32_t y = 0; y < h; y += 4) {
                for (uint32_t x = 0; x < w; x += 4, src += 16)
                    PlainDecodeBlock(src, out + y * rowBytes + x * 4, rowBytes);
            }
        } else {
            std::memcpy(out, src, h * rowBytes);
            src += h * rowBytes;
        }
        out += h * rowBytes;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return pixels;
}

// ---- The measurement ----

voMipmap* EngineDecode(voMipmap* compressed) {
    return crDXTSoftwareCodec::Instance().CreateUncompressedMipmap(compressed,
                                                                   crCodec::k32BitDepth);
}

std::unique_ptr<uint8_t[]> FloorDecode(voMipmap* compressed) {
    return PlainDecodeDXT5(compressed->GetImage(), compressed->GetWidth(), compressed->GetHeight(),
                           compressed->GetNumLevels());
}

// True when the floor gives the codec's pixels, byte for byte, on every level.
bool FloorMatchesEngine(voMipmap* compressed) {
    if (!compressed)
        return false;
    crRef<voMipmap> engine(EngineDecode(compressed), crStealRef);
    if (!engine ||
        engine->GetTotalSize() != PlainLevelsSize(compressed->GetWidth(), compressed->GetHeight(),
                                                  compressed->GetNumLevels()))
        return false;
    const std::unique_ptr<uint8_t[]> plain = FloorDecode(compressed);
    return std::memcmp(plain.get(), engine->GetImage(), engine->GetTotalSize()) == 0;
}

crRef<voMipmap>& Compressed() {
    static crRef<voMipmap> image = MakeCompressed();
    return image;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_DXT5Decompress1024(benchmark::State& state) {
    voMipmap* compressed = Compressed().Get();
    double engine = 0., floor = 0.;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            crRef<voMipmap> plain(EngineDecode(compressed), crStealRef);
            benchmark::DoNotOptimize(plain->GetImage());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        {
            const std::unique_ptr<uint8_t[]> plain = FloorDecode(compressed);
            benchmark::DoNotOptimize(plain.get());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        engine += Seconds(t0, t1);
        floor += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["ratio"] = engine / floor;
    state.SetBytesProcessed(int64_t(state.iterations()) * compressed->GetTotalSize());
}
BENCHMARK(BM_DXT5Decompress1024)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The floor must give the codec's pixels, or the ratio compares nothing.
    if (!FloorMatchesEngine(Compressed().Get()) || !FloorMatchesEngine(MakeRandomBlocks().Get())) {
        std::fprintf(stderr, "the plain DXT5 decoder's pixels differ from the codec's\n");
        return 1;
    }
    FloorRatioReporter reporter(
        {{"DXT5 decompress 1024 levels", "plain block decode", "BM_DXT5Decompress1024", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
