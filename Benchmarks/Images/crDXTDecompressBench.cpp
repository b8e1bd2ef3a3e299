// Speed of the software DXT5 decoder on a 1024x1024 texture with its full
// chain of levels, the size of the largest textures the client loads.
#include "voGImage/crDXTSoftwareCodec.h"
#include "voGImage/voMipmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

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

void BM_DXT5Decompress1024(benchmark::State& state) {
    crRef<voMipmap> compressed = MakeCompressed();
    if (!compressed) {
        state.SkipWithError("compression failed");
        return;
    }
    for (auto _ : state) {
        crRef<voMipmap> plain(crDXTSoftwareCodec::Instance().CreateUncompressedMipmap(
                                  compressed.Get(), crCodec::k32BitDepth),
                              crStealRef);
        benchmark::DoNotOptimize(plain->GetImage());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * compressed->GetTotalSize());
}
BENCHMARK(BM_DXT5Decompress1024)->Unit(benchmark::kMillisecond);

} // namespace
