// Voice codecs: the encoders and decoders that voice chat packs captured
// microphone samples with before they travel in a voice net message, and
// unpacks received ones with.
//
// Two codecs exist. Speex (narrowband, 8000 samples per second, 160-sample
// frames) is one process-wide object that both encodes and decodes; its
// payload is, for each frame, one length byte and that many bytes of bit
// stream. Opus (20 ms frames) has one process-wide encoder at 16000 samples
// per second and one decoder per voice player at 48000; its payload is four
// zero bytes and one Opus packet that holds every frame. Raw voice (flags 0)
// needs no codec.
//
// Decoders read received data: every count in it is checked against the
// bytes given, and a frame that does not fit is refused, never read past.
// Main thread only; the codec states are not shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SpeexBits;
struct OpusEncoder;
struct OpusDecoder;

// The codec byte of a voice message.
enum voVoiceFlags : uint8_t {
    kEncoded = 1,
    kEncodedSpeex = 2,
    kEncodedOpus = 4,
    kLastVoiceFlag = 8,
};

class voVoiceCodec {
public:
    virtual ~voVoiceCodec() = default;

    // Samples per second, and samples per frame (-1 when unknown).
    virtual int GetSampleRate() = 0;
    virtual int GetFrameSize() = 0;
};

class voVoiceDecoder : public virtual voVoiceCodec {
public:
    // Decodes numFrames frames of data (size bytes) into out, which holds
    // numFrames x GetFrameSize() samples. numOutputBytes gets the bytes of
    // samples written. False when the data is refused or the codec fails.
    virtual bool Decode(const void* data, int size, int numFrames, int& numOutputBytes,
                        int16_t* out) = 0;

    // A new Opus decoder, owned by the caller (null when the library fails).
    static std::unique_ptr<voVoiceDecoder> CreateOpus();
    // The one Speex codec.
    static voVoiceDecoder* GetSpeex();
};

class voVoiceEncoder : public virtual voVoiceCodec {
public:
    // Encodes numFrames frames of GetFrameSize() samples into out (room for
    // outSize bytes); packedLength gets the bytes written to out.
    virtual bool Encode(const int16_t* data, int numFrames, int& packedLength, void* out,
                        int outSize) = 0;
    // The codec byte the encoded data travels with.
    virtual uint8_t GetVoiceFlag() = 0;

    // ---- Settings ----
    virtual void VBR(bool on) = 0;
    virtual void SetABR(uint32_t bitsPerSecond) = 0;
    virtual void SetQuality(uint32_t quality) = 0;
    virtual bool IsUsingVBR() = 0;
    virtual int GetQuality() = 0;
    virtual void SetComplexity(uint8_t complexity) = 0;
    // False when the codec cannot run at that rate.
    virtual bool SetSampleRate(uint32_t rate) = 0;

    // The one Opus encoder, made on first use (null when the library
    // fails), and the one Speex codec.
    static voVoiceEncoder* GetOpus();
    static voVoiceEncoder* GetSpeex();
};

// Speex narrowband: one object for the whole process serves as encoder and
// decoder. Its bit packer is shared by both directions, which is safe only
// because both run on the main thread.
class voSpeex : public voVoiceDecoder, public voVoiceEncoder {
public:
    voSpeex();
    ~voSpeex() override;
    voSpeex(const voSpeex&) = delete;
    voSpeex& operator=(const voSpeex&) = delete;

    // The process's instance, made on first use and destroyed at exit.
    static voSpeex* Instance();

    int GetSampleRate() override { return fSampleRate; }
    int GetFrameSize() override { return fFrameSize; }

    bool Decode(const void* data, int size, int numFrames, int& numOutputBytes,
                int16_t* out) override;
    bool Encode(const int16_t* data, int numFrames, int& packedLength, void* out,
                int outSize) override;
    uint8_t GetVoiceFlag() override { return kEncoded | kEncodedSpeex; }

    void VBR(bool on) override;
    void SetABR(uint32_t bitsPerSecond) override;
    void SetQuality(uint32_t quality) override;
    bool IsUsingVBR() override { return fVBR; }
    int GetQuality() override { return fQuality; }
    void SetComplexity(uint8_t complexity) override;
    // The narrowband codec runs at 8000 samples per second only.
    bool SetSampleRate(uint32_t) override { return false; }

    int GetAverageBitrate() const { return fAverageBitrate; }
    bool IsInitialized() const { return fInitialized; }

private:
    void IEncoderCtl(int request, int value);

    std::unique_ptr<SpeexBits> fBits; // the bit packer both directions use
    bool fBitsInit = false;
    void* fEncoderState = nullptr;
    void* fDecoderState = nullptr;
    int fSampleRate = 8000;
    int fFrameSize = -1; // from the encoder
    int fQuality = 7;
    bool fVBR = true;
    int fAverageBitrate = 8000;
    uint8_t fComplexity = 3;
    bool fENH = false; // perceptual enhancement of the decoder
    bool fInitialized = false;
};

class voOpusEncoder : public voVoiceEncoder {
public:
    // A packet holds at most 120 ms: six 20 ms frames.
    static constexpr int kMaxFramesPerPacket = 6;

    voOpusEncoder();
    ~voOpusEncoder() override;
    voOpusEncoder(const voOpusEncoder&) = delete;
    voOpusEncoder& operator=(const voOpusEncoder&) = delete;

    bool IsValid() const { return fOpus != nullptr; }

    int GetSampleRate() override;
    int GetFrameSize() override { return GetSampleRate() / 50; }

    bool Encode(const int16_t* data, int numFrames, int& packedLength, void* out,
                int outSize) override;
    uint8_t GetVoiceFlag() override { return kEncoded | kEncodedOpus; }

    void VBR(bool on) override;
    void SetABR(uint32_t bitsPerSecond) override;
    void SetQuality(uint32_t) override {}
    bool IsUsingVBR() override;
    int GetQuality() override { return 10; }
    void SetComplexity(uint8_t complexity) override;
    bool SetSampleRate(uint32_t rate) override;

    // The encoder's bit rate, for tests and the console.
    int GetBitrate();

private:
    OpusEncoder* fOpus = nullptr;
};

class voOpusDecoder : public voVoiceDecoder {
public:
    voOpusDecoder();
    ~voOpusDecoder() override;
    voOpusDecoder(const voOpusDecoder&) = delete;
    voOpusDecoder& operator=(const voOpusDecoder&) = delete;

    bool IsValid() const { return fOpus != nullptr; }

    int GetSampleRate() override;
    int GetFrameSize() override { return GetSampleRate() / 50; }

    bool Decode(const void* data, int size, int numFrames, int& numOutputBytes,
                int16_t* out) override;

private:
    OpusDecoder* fOpus = nullptr;
};
