// Cost of showing one 1280 x 720 movie picture: the 4:2:0 planes converted
// into packed 32-bit pixels, as each new frame is written into the plate's
// texture.
//
// The floor, in the same run, is the plainest fast form of the same pixels:
// the same integer weights worked on sixteen pixels at once with the
// processor's 16-bit vector arithmetic (SSE2, which every x86-64 has), the
// same bytes out. The ratio is printed after the table.
//
// And a movie of tiny blocks (two bytes of frame each, the smallest a file
// can give), loaded from its file and played to its end through its track,
// at two sizes ten times apart: the cost per byte of the larger over the
// cost per byte of the smaller is printed as its growth (1 is linear, the
// goal at most 2), and the heap the segment and its track hold halfway
// through, over the file's size (a movie's index or read state must stay a
// small fraction of the file, however small its blocks).
//
// And three movies of 10 MB whose frames cost far more than their bytes, each
// with the most heap seen while it plays over its file's size, within the
// same goal: superframes whose second key frame states 16384 x 16384 for a
// 64 x 48 track (through the decoder), one-byte laced frames that all share
// time 0 (through the track), and a sound of two-byte Opus packets that each
// decode to 120 ms (its reader filling a streaming queue, as Start does).
#include "vfMoviePlayer/voMovieFrame.h"
#include "vfMoviePlayer/voMovieSoundReader.h"
#include "vfMoviePlayer/voPlanarImage.h"
#include "vfMoviePlayer/voWebmSegment.h"
#include "voAudio/voDSoundBuffer.h"

#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/WebmFiles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

constexpr long kSmallMovieMB = 2, kLargeMovieMB = 20;
constexpr int kBlocksPerCluster = 4096;
// The heap a movie may hold while it plays, as a part of its file.
constexpr double kMovieMemoryGoal = 0.05;

// A video movie of about that many megabytes in clusters of 4,096 simple
// blocks of one millisecond each, written to a file of its own; the file's
// path, and the milliseconds it lasts.
std::string TinyBlocksMovie(long megabytes, uint64_t* lastMs) {
    const std::string header = test::EbmlUint(0x4286, 1) + test::EbmlUint(0x42F7, 1) +
                               test::EbmlUint(0x42F2, 4) + test::EbmlUint(0x42F3, 8) +
                               test::EbmlElement(0x4282, "webm") + test::EbmlUint(0x4287, 4) +
                               test::EbmlUint(0x4285, 2);
    const std::string info = test::EbmlElement(0x1549A966, test::EbmlUint(0x2AD7B1, 1000000));
    const std::string tracks = test::EbmlElement(
        0x1654AE6B,
        test::EbmlElement(0xAE, test::EbmlUint(0xD7, 1) + test::EbmlUint(0x73C5, 1) +
                                    test::EbmlUint(0x83, 1) + test::EbmlElement(0x86, "V_VP9") +
                                    test::EbmlElement(0xE0, test::EbmlUint(0xB0, 64) +
                                                                test::EbmlUint(0xBA, 48))));
    std::string clusters;
    uint64_t ms = 0;
    while (clusters.size() < uint64_t(megabytes) * 1000000) {
        std::string body = test::EbmlUint(0xE7, ms);
        for (int i = 0; i < kBlocksPerCluster; ++i)
            body += test::SimpleBlock(1, int16_t(i), std::string("\x11\x22", 2));
        clusters += test::EbmlElement(0x1F43B675, body);
        ms += kBlocksPerCluster;
    }
    *lastMs = ms;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("MovieBench." + std::to_string(getpid()) + "." + std::to_string(megabytes) + ".webm");
    std::ofstream out(path, std::ios::binary);
    out << test::EbmlElement(0x1A45DFA3, header)
        << test::EbmlElement(0x18538067, info + tracks + clusters);
    return path.string();
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap held halfway through the play of the larger movie, over its
// file's size; the largest of the runs. (A movie holds a read buffer and
// its parser's state whatever its size, so the smaller file says less.)
double gMovieMemoryRatio = 0.;

void BM_TinyBlocksMoviePlayed(benchmark::State& state) {
    uint64_t lastMs = 0;
    const std::string path = TinyBlocksMovie(long(state.range(0)), &lastMs);
    const double fileBytes = double(std::filesystem::file_size(path));
    size_t frames = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        voWebmSegment segment;
        if (segment.Load(voFileName(path)) != voWebmSegment::kOk || segment.GetTracks().empty()) {
            std::fprintf(stderr, "the movie of tiny blocks did not load\n");
            std::abort();
        }
        TrackMgr track(&segment, &segment.GetTracks()[0]);
        std::vector<uint8_t> frame;
        frames = 0;
        for (uint64_t ms = 0; ms <= lastMs; ms += 40) {
            while (track.NextFrame(int64_t(ms) * 1000000, frame) == TrackMgr::kFrameDue)
                ++frames;
            if (state.range(0) == kLargeMovieMB && ms == lastMs / 2 / 40 * 40) {
                const double held = double(HeapInUse() - std::min(HeapInUse(), before));
                gMovieMemoryRatio = std::max(gMovieMemoryRatio, held / fileBytes);
            }
        }
    }
    std::filesystem::remove(path);
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes));
}
BENCHMARK(BM_TinyBlocksMoviePlayed)
    ->Arg(kSmallMovieMB)
    ->Arg(kLargeMovieMB)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// A movie of about 10 MB made of one kind of costly frame, written once.
constexpr long kCostlyMovieMB = 10;
enum CostlyMovie { kSuperframes = 0, kSameTimeFrames = 1, kLongSound = 2 };

std::string CostlyMovieFile(CostlyMovie kind) {
    std::string bytes;
    const size_t target = size_t(kCostlyMovieMB) * 1000000;
    if (kind == kSameTimeFrames) {
        bytes = test::SameTimeFramesMovie(int(target / 520));
    } else if (kind == kSuperframes) {
        const std::vector<std::string> keys = test::EncodeVp9(64, 48, {{81, 90, 240}});
        test::WebmMovie movie;
        movie.audio.clear();
        movie.frameMs = 1;
        const std::string block =
            test::Vp9Superframe({keys[0], test::Vp9WithStatedSize(keys[0], 16384, 16384)});
        movie.rawFrames.assign(target / (block.size() + 40), block);
        bytes = test::WriteWebm(movie);
    } else {
        test::WebmMovie movie;
        movie.video = false;
        movie.audio[0].packets = uint32_t(target / 28); // with their blocks and clusters
        movie.audio[0].packet = test::kLongOpusPacket;
        bytes = test::WriteWebm(movie);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("MovieBench." + std::to_string(getpid()) +
                                                  ".costly" + std::to_string(int(kind)) + ".webm");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The most heap held while each costly movie played, over its file's size.
double gCostlyRatio[3] = {0., 0., 0.};

void BM_CostlyMoviePlayed(benchmark::State& state) {
    const auto kind = CostlyMovie(state.range(0));
    const std::string path = CostlyMovieFile(kind);
    const double fileBytes = double(std::filesystem::file_size(path));
    for (auto _ : state) {
        const size_t before = HeapInUse();
        size_t most = 0;
        auto sample = [&] { most = std::max(most, HeapInUse() - std::min(HeapInUse(), before)); };
        voWebmSegment segment;
        if (segment.Load(voFileName(path)) != voWebmSegment::kOk || segment.GetTracks().empty()) {
            std::fprintf(stderr, "the costly movie did not load\n");
            std::abort();
        }
        const voWebmTrack& track = segment.GetTracks()[0];
        std::vector<uint8_t> frame;
        if (kind == kLongSound) {
            const voWAVHeader format = voMovieSoundReader::PcmFormat(2);
            voMovieSoundReader reader(&segment, &track, format);
            // The queue's blocks at Start, then as many refills again.
            frame.resize(voDSoundBuffer::kStreamingBlockSize);
            for (int i = 0; i < 2 * voDSoundBuffer::kNumStreamingBuffers; ++i) {
                reader.Read(std::min<uint32_t>(reader.NumBytesLeft(), uint32_t(frame.size())),
                            frame.data());
                sample();
            }
        } else {
            TrackMgr frames(&segment, &track);
            auto vpx = VPX::Create(track.fWidth, track.fHeight);
            size_t n = 0;
            while (frames.NextFrame(INT64_MAX, frame) == TrackMgr::kFrameDue) {
                if (kind == kSuperframes && vpx) {
                    uint32_t w = 0, h = 0;
                    if (!VPX::StatesOtherSize(frame.data(), frame.size(), track.fWidth,
                                              track.fHeight, w, h))
                        benchmark::DoNotOptimize(vpx->Decode(frame.data(), frame.size()));
                }
                if (++n % 4096 == 0 || kind == kSuperframes)
                    sample();
            }
            sample();
        }
        gCostlyRatio[kind] = std::max(gCostlyRatio[kind], double(most) / fileBytes);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes));
}
BENCHMARK(BM_CostlyMoviePlayed)
    ->Arg(kSuperframes)
    ->Arg(kSameTimeFrames)
    ->Arg(kLongSound)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

class MovieReporter : public FloorRatioReporter {
public:
    MovieReporter()
        : FloorRatioReporter({{"YUV 4:2:0 to RGBA", "16 pixels a step in SSE2", "BM_Yuv420ToRgba",
                               "BM_PlainConvert"}},
                             {{"movie of tiny blocks played", kSmallMovieMB,
                               SizedName("BM_TinyBlocksMoviePlayed", kSmallMovieMB), kLargeMovieMB,
                               SizedName("BM_TinyBlocksMoviePlayed", kLargeMovieMB)}}) {}

protected:
    void PrintRatios() override {
        FloorRatioReporter::PrintRatios();
        PrintFloorRatio("heap of a 20 MB movie of tiny blocks while it plays", "its file size",
                        gMovieMemoryRatio, kMovieMemoryGoal);
        const char* costly[] = {"superframes of a larger key frame", "frames of one time",
                                "a sound of 120 ms packets"};
        for (int kind = 0; kind < 3; ++kind)
            PrintFloorRatio(std::string("most heap of a 10 MB movie of ") + costly[kind] +
                                " while it plays",
                            "its file size", gCostlyRatio[kind], kMovieMemoryGoal);
    }
};

} // namespace

int main(int argc, char** argv) {
    MovieReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
