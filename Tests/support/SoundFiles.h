// Sound files for tests and fuzz seeds: RIFF/WAVE bytes built field by field
// (so a test can bend any one of them) and Ogg Vorbis streams encoded with
// libvorbisenc. Header-only; a program that includes it links vorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {

inline void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The 16 bytes of a format chunk's body.
struct WavFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 22050;
    uint32_t avgBytes = 22050 * 4;
    uint16_t blockAlign = 4;
    uint16_t bits = 16;
};

inline std::string FormatChunk(const WavFormat& f) {
    std::string chunk = "fmt ";
    PutLE(chunk, 16, 4);
    PutLE(chunk, f.formatTag, 2);
    PutLE(chunk, f.channels, 2);
    PutLE(chunk, f.rate, 4);
    PutLE(chunk, f.avgBytes, 4);
    PutLE(chunk, f.blockAlign, 2);
    PutLE(chunk, f.bits, 2);
    return chunk;
}

// A chunk with its header, padded to an even length.
inline std::string Chunk(const char id[4], const std::string& body) {
    std::string chunk(id, 4);
    PutLE(chunk, uint32_t(body.size()), 4);
    chunk += body;
    if (body.size() & 1)
        chunk.push_back('\0');
    return chunk;
}

// "RIFF" size "WAVE" and the given chunks.
inline std::string Riff(const std::string& chunks) {
    std::string file = "RIFF";
    PutLE(file, uint32_t(4 + chunks.size()), 4);
    return file + "WAVE" + chunks;
}

inline std::string Wav(const WavFormat& format, const std::string& data) {
    return Riff(FormatChunk(format) + Chunk("data", data));
}

// Frames of 16-bit stereo where every sample tells its frame and channel:
// left = frame * 2, right = frame * 2 + 1 (little-endian).
inline std::string CountingStereo16(uint32_t frames) {
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        PutLE(data, (i * 2) & 0xFFFF, 2);
        PutLE(data, (i * 2 + 1) & 0xFFFF, 2);
    }
    return data;
}

// An Ogg Vorbis stream of the given frames of a quiet tone, or of silence
// (which Vorbis packs into a few bytes a second).
inline std::string EncodeOgg(uint32_t frames, int channels = 2, long rate = 22050,
                             bool silent = false) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

    std::string out;
    ogg_page page;
    ogg_packet packet;
    auto flushPages = [&](bool force) {
        while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    flushPages(true);

    uint32_t done = 0;
    const uint32_t kChunk = 1024;
    for (;;) {
        uint32_t n = frames - done < kChunk ? frames - done : kChunk;
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = silent ? 0.f : 0.25f * float(((done + i) / 20 + c) % 2) - 0.125f;
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                flushPages(false);
            }
        }
        if (n == 0)
            break;
    }
    flushPages(true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace test
