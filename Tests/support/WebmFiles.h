// WebM movies for tests and fuzz seeds: a small EBML writer that lays out
// the header, segment info, tracks and clusters of simple blocks, fed with
// frames from libvpx's VP9 encoder (each frame one flat colour) and libopus
// (a quiet tone). Header-only; a program that includes it links vpx and opus.
#pragma once

#include <opus/opus.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// ---- EBML ----
inline std::string EbmlId(uint32_t id) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0 || !out.empty())
            out.push_back(char((id >> shift) & 0xFF));
    return out;
}
// Sizes are always written in eight bytes: simple, and valid EBML.
inline std::string EbmlElement(uint32_t id, const std::string& body) {
    std::string out = EbmlId(id);
    out.push_back(char(0x01));
    const uint64_t size = body.size();
    for (int shift = 48; shift >= 0; shift -= 8)
        out.push_back(char((size >> shift) & 0xFF));
    return out + body;
}
inline std::string EbmlUint(uint32_t id, uint64_t value) {
    std::string body;
    for (int shift = 56; shift >= 0; shift -= 8)
        body.push_back(char((value >> shift) & 0xFF));
    return EbmlElement(id, body);
}
inline std::string EbmlFloat(uint32_t id, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string body;
    for (int shift = 56; shift >= 0; shift -= 8)
        body.push_back(char((bits >> shift) & 0xFF));
    return EbmlElement(id, body);
}

// ---- Codecs ----
struct Yuv {
    uint8_t y, u, v;
};

// One VP9 frame per colour, each a key frame, at near-lossless quality.
inline std::vector<std::string> EncodeVp9(uint32_t w, uint32_t h, const std::vector<Yuv>& colours) {
    std::vector<std::string> frames;
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK)
        return frames;
    cfg.g_w = w;
    cfg.g_h = h;
    cfg.g_timebase = {1, 1000};
    cfg.g_lag_in_frames = 0;
    cfg.rc_min_quantizer = 0;
    cfg.rc_max_quantizer = 4;
    cfg.rc_target_bitrate = 2000;
    cfg.g_threads = 1;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK)
        return frames;
    vpx_codec_control(&codec, VP8E_SET_CPUUSED, 8);
    vpx_image_t image;
    vpx_img_alloc(&image, VPX_IMG_FMT_I420, w, h, 16);
    auto collect = [&] {
        vpx_codec_iter_t iter = nullptr;
        while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec, &iter))
            if (pkt->kind == VPX_CODEC_CX_FRAME_PKT)
                frames.emplace_back(static_cast<const char*>(pkt->data.frame.buf),
                                    pkt->data.frame.sz);
    };
    for (size_t i = 0; i < colours.size(); ++i) {
        for (uint32_t row = 0; row < h; ++row)
            std::memset(image.planes[0] + row * image.stride[0], colours[i].y, w);
        for (uint32_t row = 0; row < (h + 1) / 2; ++row) {
            std::memset(image.planes[1] + row * image.stride[1], colours[i].u, (w + 1) / 2);
            std::memset(image.planes[2] + row * image.stride[2], colours[i].v, (w + 1) / 2);
        }
        vpx_codec_encode(&codec, &image, vpx_codec_pts_t(i), 1, VPX_EFLAG_FORCE_KF,
                         VPX_DL_REALTIME);
        collect();
    }
    vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_REALTIME);
    collect();
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);
    return frames;
}

// ---- VP9 frames of other sizes ----
// MSB-first bits, as a VP9 frame header is written.
struct Vp9Bits {
    std::string bytes;
    int used = 8; // bits used in the last byte
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back('\0');
                used = 0;
            }
            if ((value >> i) & 1)
                bytes.back() = char(uint8_t(bytes.back()) | (0x80 >> used));
            ++used;
        }
    }
};

// A profile-0 key frame with the size in its header changed: the header of
// such a frame puts the width and height less one at bits 36 and 52.
inline std::string Vp9WithStatedSize(std::string keyFrame, uint32_t w, uint32_t h) {
    const uint64_t size = (uint64_t(w - 1) << 16) | (h - 1);
    for (int bit = 0; bit < 32; ++bit) {
        const size_t at = size_t(36 + bit);
        const uint8_t mask = uint8_t(0x80 >> (at % 8));
        if ((size >> (31 - bit)) & 1)
            keyFrame[at / 8] = char(uint8_t(keyFrame[at / 8]) | mask);
        else
            keyFrame[at / 8] = char(uint8_t(keyFrame[at / 8]) & ~mask);
    }
    return keyFrame;
}

// A profile-0 frame that is not a key frame and states its size: a hidden
// intra-only frame, or a shown inter frame that names no reference's size;
// `rest` follows the header (the decoder is refused before it reads it).
inline std::string Vp9NonKeyFrame(bool intraOnly, uint32_t w, uint32_t h, const std::string& rest) {
    Vp9Bits bits;
    bits.Put(2, 2);                 // frame marker
    bits.Put(0, 2);                 // profile 0
    bits.Put(0, 1);                 // not a shown existing frame
    bits.Put(1, 1);                 // not a key frame
    bits.Put(intraOnly ? 0 : 1, 1); // shown
    bits.Put(0, 1);                 // not error resilient
    if (intraOnly)
        bits.Put(1, 1);
    bits.Put(0, 2); // frame context kept
    if (intraOnly)
        bits.Put(0x498342, 24);
    bits.Put(intraOnly ? 0xFF : 0x01, 8); // references refreshed
    if (!intraOnly) {
        bits.Put(0, 12); // three references, index 0, no sign bias
        bits.Put(0, 3);  // no reference gives the size
    }
    bits.Put(w - 1, 16);
    bits.Put(h - 1, 16);
    return bits.bytes + rest;
}

// Frames packed as one superframe: the frames, then an index of their sizes
// in four bytes each between two marker bytes.
inline std::string Vp9Superframe(const std::vector<std::string>& frames) {
    const char marker = char(0xC0 | (3 << 3) | (frames.size() - 1));
    std::string out;
    for (const std::string& f : frames)
        out += f;
    out += marker;
    for (const std::string& f : frames)
        for (int i = 0; i < 4; ++i)
            out.push_back(char((f.size() >> (8 * i)) & 0xFF));
    out += marker;
    return out;
}

// 20 ms Opus packets of a 440 Hz tone at 48 kHz.
inline std::vector<std::string> EncodeOpus(int channels, uint32_t packets) {
    std::vector<std::string> out;
    int error = 0;
    OpusEncoder* enc = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &error);
    if (!enc)
        return out;
    std::vector<int16_t> pcm(960 * size_t(channels));
    unsigned char packet[4000];
    for (uint32_t p = 0; p < packets; ++p) {
        for (size_t i = 0; i < 960; ++i)
            for (int c = 0; c < channels; ++c)
                pcm[i * size_t(channels) + size_t(c)] =
                    int16_t(3000 * std::sin(2 * 3.14159265 * 440 * double(p * 960 + i) / 48000));
        const int n = opus_encode(enc, pcm.data(), 960, packet, sizeof(packet));
        if (n > 0)
            out.emplace_back(reinterpret_cast<char*>(packet), size_t(n));
    }
    opus_encoder_destroy(enc);
    return out;
}

// A stereo Opus packet of two bytes that decodes to 120 ms: six 20 ms CELT
// frames of no bytes each, which the decoder fills as lost frames.
inline const std::string kLongOpusPacket("\xFF\x06", 2);

// ---- Movies ----
struct WebmAudioTrack {
    std::string language; // empty: no language element
    int channels = 2;
    uint32_t packets = 10; // 20 ms each
    std::string codec = "A_OPUS";
    std::string packet{}; // when given, every packet is these bytes instead of the tone's
};

struct WebmMovie {
    uint32_t width = 64, height = 48;         // as the track states them
    uint32_t codedWidth = 0, codedHeight = 0; // the encoded size; 0: as stated
    std::vector<Yuv> colours{{81, 90, 240}};  // one video frame each
    std::vector<std::string> rawFrames;       // VP9 blocks as they are, after those
    uint32_t frameMs = 40;
    bool video = true;
    std::string videoCodec = "V_VP9";
    std::vector<WebmAudioTrack> audio{WebmAudioTrack{}};
    bool duration = true;
};

inline std::string SimpleBlock(uint64_t track, int16_t time, const std::string& frame) {
    std::string body;
    body.push_back(char(0x80 | track));
    body.push_back(char((uint16_t(time) >> 8) & 0xFF));
    body.push_back(char(uint16_t(time) & 0xFF));
    body.push_back(char(0x80)); // key frame
    return EbmlElement(0xA3, body + frame);
}

// A simple block of `count` (2 to 256) one-byte frames in Xiph lacing, all
// at one time: about two bytes of file a frame.
inline std::string LacedBlock(uint64_t track, int16_t time, int count, char byte) {
    std::string body;
    body.push_back(char(0x80 | track));
    body.push_back(char((uint16_t(time) >> 8) & 0xFF));
    body.push_back(char(uint16_t(time) & 0xFF));
    body.push_back(char(0x80 | 0x02)); // key frame, Xiph lacing
    body.push_back(char(count - 1));
    body += std::string(size_t(count - 1), '\x01'); // every frame but the last: one byte
    body += std::string(size_t(count), byte);
    return EbmlElement(0xA3, body);
}

// A movie (64 x 48, with a stereo Opus track of two packets) whose one
// cluster holds `blocks` laced blocks of 256 one-byte video frames, every
// one at time 0.
inline std::string SameTimeFramesMovie(int blocks) {
    std::string header = EbmlUint(0x4286, 1) + EbmlUint(0x42F7, 1) + EbmlUint(0x42F2, 4) +
                         EbmlUint(0x42F3, 8) + EbmlElement(0x4282, "webm") + EbmlUint(0x4287, 4) +
                         EbmlUint(0x4285, 2);
    const std::string info =
        EbmlElement(0x1549A966, EbmlUint(0x2AD7B1, 1000000) + EbmlFloat(0x4489, 40.0));
    std::string opusHead = "OpusHead";
    opusHead += char(1);
    opusHead += char(2);
    opusHead += std::string("\x38\x01\x80\xBB\0\0\0\0\0", 9);
    const std::string tracks = EbmlElement(
        0x1654AE6B,
        EbmlElement(0xAE, EbmlUint(0xD7, 1) + EbmlUint(0x73C5, 1) + EbmlUint(0x83, 1) +
                              EbmlElement(0x86, "V_VP9") +
                              EbmlElement(0xE0, EbmlUint(0xB0, 64) + EbmlUint(0xBA, 48))) +
            EbmlElement(0xAE, EbmlUint(0xD7, 2) + EbmlUint(0x73C5, 2) + EbmlUint(0x83, 2) +
                                  EbmlElement(0x86, "A_OPUS") + EbmlElement(0x63A2, opusHead) +
                                  EbmlElement(0xE1, EbmlFloat(0xB5, 48000.0) + EbmlUint(0x9F, 2))));
    std::string cluster = EbmlUint(0xE7, 0);
    for (const std::string& packet : EncodeOpus(2, 2))
        cluster += SimpleBlock(2, 0, packet);
    for (int i = 0; i < blocks; ++i)
        cluster += LacedBlock(1, 0, 256, char(0x11));
    return EbmlElement(0x1A45DFA3, header) +
           EbmlElement(0x18538067, info + tracks + EbmlElement(0x1F43B675, cluster));
}

inline std::string WriteWebm(const WebmMovie& m) {
    std::string header = EbmlUint(0x4286, 1) + EbmlUint(0x42F7, 1) + EbmlUint(0x42F2, 4) +
                         EbmlUint(0x42F3, 8) + EbmlElement(0x4282, "webm") + EbmlUint(0x4287, 4) +
                         EbmlUint(0x4285, 2);
    std::vector<std::string> video;
    if (m.video)
        video = EncodeVp9(m.codedWidth ? m.codedWidth : m.width,
                          m.codedHeight ? m.codedHeight : m.height, m.colours);
    video.insert(video.end(), m.rawFrames.begin(), m.rawFrames.end());
    std::vector<std::vector<std::string>> audio;
    uint32_t totalMs = uint32_t(video.size()) * m.frameMs;
    for (const auto& a : m.audio) {
        audio.push_back(a.packet.empty() ? EncodeOpus(a.channels, a.packets)
                                         : std::vector<std::string>(a.packets, a.packet));
        totalMs = std::max(totalMs, a.packets * 20);
    }

    std::string info =
        EbmlUint(0x2AD7B1, 1000000) + EbmlElement(0x4D80, "test") + EbmlElement(0x5741, "test");
    if (m.duration)
        info += EbmlFloat(0x4489, double(totalMs));

    std::string tracks;
    uint64_t number = 1;
    if (m.video) {
        tracks += EbmlElement(
            0xAE, EbmlUint(0xD7, number) + EbmlUint(0x73C5, number) + EbmlUint(0x83, 1) +
                      EbmlElement(0x86, m.videoCodec) +
                      EbmlElement(0xE0, EbmlUint(0xB0, m.width) + EbmlUint(0xBA, m.height)));
        ++number;
    }
    for (const auto& a : m.audio) {
        std::string opusHead = "OpusHead";
        opusHead += char(1);
        opusHead += char(a.channels);
        opusHead += std::string("\x38\x01\x80\xBB\0\0\0\0\0", 9);
        std::string entry =
            EbmlUint(0xD7, number) + EbmlUint(0x73C5, number) + EbmlUint(0x83, 2) +
            EbmlElement(0x86, a.codec) + EbmlElement(0x63A2, opusHead) + EbmlUint(0x56AA, 6500000) +
            EbmlElement(0xE1, EbmlFloat(0xB5, 48000.0) + EbmlUint(0x9F, uint64_t(a.channels)));
        if (!a.language.empty())
            entry += EbmlElement(0x22B59C, a.language);
        tracks += EbmlElement(0xAE, entry);
        ++number;
    }

    // One cluster per 40 ms: the video frame of that time, then the audio
    // packets that start in it.
    std::string clusters;
    const uint32_t step = m.frameMs ? m.frameMs : 40;
    std::vector<size_t> next(audio.size(), 0);
    for (uint32_t t = 0; t <= totalMs; t += step) {
        std::string body = EbmlUint(0xE7, t);
        const size_t frame = t / step;
        if (m.video && frame < video.size())
            body += SimpleBlock(1, 0, video[frame]);
        // Packets in time order: each cluster takes up those that start in it.
        for (size_t a = 0; a < audio.size(); ++a)
            for (; next[a] < audio[a].size() && uint32_t(next[a]) * 20 < t + step; ++next[a]) {
                const uint32_t at = uint32_t(next[a]) * 20;
                body += SimpleBlock((m.video ? 2 : 1) + a, int16_t(at - t), audio[a][next[a]]);
            }
        clusters += EbmlElement(0x1F43B675, body);
    }

    return EbmlElement(0x1A45DFA3, header) +
           EbmlElement(0x18538067,
                       EbmlElement(0x1549A966, info) + EbmlElement(0x1654AE6B, tracks) + clusters);
}

} // namespace test
