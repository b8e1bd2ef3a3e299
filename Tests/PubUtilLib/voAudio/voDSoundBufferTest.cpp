// The device source buffer on OpenAL Soft's null back-end, in child
// processes (see AudioTestSupport.h).
#include "voAudio/voDSoundBuffer.h"
#include "AudioTestSupport.h"
#include "voAudioCore/voAudioFileReader.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using audiotest::AudioLog;
using audiotest::InChild;
using audiotest::StartAudio;

// Keeps the derived fields consistent: 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, and at
// 22,050 Hz that is 88,200 bytes a second.
voWAVHeader Format(uint16_t channels, uint16_t bits, uint32_t rate = 22050) {
    voWAVHeader h;
    h.fFormatTag = voWAVHeader::kPCMFormatTag;
    h.fNumChannels = channels;
    h.fBitsPerSample = bits;
    h.fNumSamplesPerSec = rate;
    h.fBlockAlign = uint16_t(channels * bits / 8);
    h.fAvgBytesPerSec = rate * h.fBlockAlign;
    return h;
}

// Sample bytes in memory that count the rewinds to the start.
class MemoryReader : public voAudioFileReader {
public:
    MemoryReader(uint32_t size, voWAVHeader header) : fData(size, 0x40), fHeader(header) {}
    voWAVHeader GetHeader() override { return fHeader; }
    uint32_t GetDataSize() override { return uint32_t(fData.size()); }
    float GetLengthInSecs() override { return 0.f; }
    // SetPosition and Read both keep fPos within the data, so this subtraction does not wrap.
    uint32_t NumBytesLeft() override { return uint32_t(fData.size()) - fPos; }
    bool IsValid() override { return true; }
    void Close() override {}
    bool SetPosition(uint32_t position) override {
        // A move to 0 counts even when the reader is already there, while a move to another
        // position leaves the count alone.
        if (position == 0)
            ++fRewinds;
        fPos = std::min<uint32_t>(position, uint32_t(fData.size()));
        return true;
    }
    bool Read(uint32_t numBytes, void* buffer) override {
        // A short read still copies what is left and moves on, then reports false: asked for 4,000
        // bytes at 9,000 of 10,000, it copies 1,000.
        uint32_t n = std::min(numBytes, NumBytesLeft());
        std::memcpy(buffer, fData.data() + fPos, n);
        fPos += n;
        return n == numBytes;
    }
    std::vector<uint8_t> fData;
    voWAVHeader fHeader;
    uint32_t fPos = 0;
    int fRewinds = 0;
};

ALint BufferSize(uint32_t name) {
    // OpenAL leaves the result alone when a query fails, so -1 marks a bad name where an empty
    // buffer gives 0.
    ALint size = -1;
    alGetBufferi(name, AL_SIZE, &size);
    return size;
}

std::string QueueSizes(const voDSoundBuffer& buf) {
    std::string out;
    for (int i = 0; i < voDSoundBuffer::kNumStreamingBuffers; ++i)
        out += (i ? " " : "") + std::to_string(BufferSize(buf.GetStreamingBuffer(i)));
    return out;
}

// 4,000 bytes is a whole number of frames in the four formats that succeed, from 4,000 frames of
// 8-bit mono to 1,000 of 16-bit stereo. The 24-bit row checks that a refused format is logged.
TEST(voDSoundBufferTest, StaticBufferTakesTheFormatOfItsOwnCopy) {
    struct Case {
        uint16_t channels, bits;
        std::string expected;
    } cases[] = {
        {1, 8, "ok 1 size 4000 gain 0 rolloff 0.3048 attached 1"},
        {2, 8, "ok 1 size 4000 gain 0 rolloff 0.3048 attached 1"},
        {1, 16, "ok 1 size 4000 gain 0 rolloff 0.3048 attached 1"},
        {2, 16, "ok 1 size 4000 gain 0 rolloff 0.3048 attached 1"},
        {1, 24, "ok 0 logged 1"},
    };
    for (const auto& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            StartAudio();
            voWAVHeader f = Format(c.channels, c.bits);
            std::vector<uint8_t> data(4000, 0x20);
            voDSoundBuffer buf(4000, f, true, false, true, false);
            bool ok = buf.FillBuffer(data.data(), 4000, &f);
            out << "ok " << ok;
            if (!ok) {
                out << " logged " << !AudioLog::Find("Failed to fill sound buffer").empty();
                return;
            }
            // These start at values that no row expects, so a query that fails shows up in the
            // text. The expected gain of 0 is what the source has before SetScalarVolume is
            // called.
            ALfloat gain = -1, rolloff = -1;
            ALint attached = 0;
            alGetSourcef(buf.GetSource(), AL_GAIN, &gain);
            alGetSourcef(buf.GetSource(), AL_ROLLOFF_FACTOR, &rolloff);
            alGetSourcei(buf.GetSource(), AL_BUFFER, &attached);
            out << " size " << BufferSize(buf.GetStaticBuffer()) << " gain " << gain << " rolloff "
                << rolloff << " attached " << (uint32_t(attached) == buf.GetStaticBuffer());
        });
        EXPECT_EQ(out, c.expected) << c.channels << "ch " << c.bits << "bit";
    }
}

// The 10,000 bytes fit in one block, so without looping the first buffer takes them and the other
// 15 are empty. With looping the reader is rewound when it runs out, giving eight pairs of a
// filled and an empty buffer and eight rewinds.
TEST(voDSoundBufferTest, StreamingQueueFromAReader) {
    struct Case {
        bool looping;
        std::string expected;
    } cases[] = {
        {false, "ok 1 queued 16 sizes 10000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 rewinds 0"},
        {true, "ok 1 queued 16 sizes 10000 0 10000 0 10000 0 10000 0 10000 0 10000 0 10000 0 "
               "10000 0 rewinds 8"},
    };
    for (const auto& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            StartAudio();
            MemoryReader reader(10000, Format(1, 16));
            voDSoundBuffer buf(10000, reader.GetHeader(), true, c.looping, false, true);
            out << "ok " << buf.SetupStreamingSource(&reader);
            ALint queued = 0;
            alGetSourcei(buf.GetSource(), AL_BUFFERS_QUEUED, &queued);
            out << " queued " << queued << " sizes " << QueueSizes(buf) << " rewinds "
                << reader.fRewinds;
        });
        EXPECT_EQ(out, c.expected) << "looping " << c.looping;
    }
}

// The 40,000 bytes split into two blocks of 18,432 and a remainder of 3,136. Unlike the queue
// filled from a reader, this one gets no empty buffers after the data, and the fourth name stays
// 0.
TEST(voDSoundBufferTest, StreamingQueueFromMemoryQueuesOnlyTheBlocksMade) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        std::vector<uint8_t> data(40000, 0x10);
        voDSoundBuffer buf(40000, Format(2, 16), false, false, false, true);
        out << "ok " << buf.SetupStreamingSource(data.data(), 40000);
        ALint queued = 0;
        alGetSourcei(buf.GetSource(), AL_BUFFERS_QUEUED, &queued);
        out << " queued " << queued << " sizes";
        for (int i = 0; i < 3; ++i)
            out << " " << BufferSize(buf.GetStreamingBuffer(i));
        out << " fourth " << buf.GetStreamingBuffer(3);
    });
    EXPECT_EQ(out, "ok 1 queued 3 sizes 18432 18432 3136 fourth 0");
}

// Waits (bounded) until the library has played every queued buffer.
bool WaitAllProcessed(voDSoundBuffer& buf, int count) {
    // 500 tries 10 ms apart give up after about 5 seconds. Even sixteen full blocks of 23 ms would
    // take under 0.4 seconds, which leaves room for a slow machine.
    for (int i = 0; i < 500; ++i) {
        ALint processed = 0;
        alGetSourcei(buf.GetSource(), AL_BUFFERS_PROCESSED, &processed);
        if (processed >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(voDSoundBufferTest, RefillOfAnExhaustedStreamDropsItsBuffersAndDoesNotRestart) {
    struct Case {
        bool looping;
        std::string expected;
    } cases[] = {
        {false, "drained 1 refill 1 finished 1 queued 0 playing 0"},
        // A looping stream rewinds and keeps its queue full and playing.
        {true, "drained 1 refill 1 finished 0 queued 16 playing 1"},
    };
    for (const auto& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            StartAudio();
            // 8-bit mono at 44,100 Hz: 1,000 bytes is about 23 ms.
            MemoryReader reader(1000, Format(1, 8, 44100));
            voDSoundBuffer buf(1000, reader.GetHeader(), false, c.looping, false, true);
            if (!buf.SetupStreamingSource(&reader))
                return;
            buf.SetScalarVolume(1.f);
            buf.Play();
            out << "drained " << WaitAllProcessed(buf, 16);
            // Placing the reader at its end means the refill itself has to rewind before it has
            // data to queue.
            if (c.looping) // the library stops a source that ran dry
                reader.SetPosition(1000);
            // The refill is evaluated before IsStreamFinished, whose answer depends on it: a
            // one-shot stream ends with nothing queued, while a looping one has its 16 buffers
            // back.
            out << " refill " << buf.StreamingFillBuffer(&reader) << " finished "
                << buf.IsStreamFinished();
            ALint queued = -1, state = AL_STOPPED;
            alGetSourcei(buf.GetSource(), AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(buf.GetSource(), AL_SOURCE_STATE, &state);
            out << " queued " << queued << " playing " << (state == AL_PLAYING);
        });
        EXPECT_EQ(out, c.expected) << "looping " << c.looping;
    }
}

TEST(voDSoundBufferTest, LifetimeAndControlsWithAndWithoutASource) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        // The count is shared by the whole process, so the test compares against its value at the
        // start.
        uint32_t before = voDSoundBuffer::fNumBuffers;
        uint32_t source = 0;
        {
            // A size of 0 gives a buffer that is counted but has no source, so BuffersProcessed
            // gives 0 and logs why.
            voDSoundBuffer empty(0, Format(1, 16), false, true);
            // Nothing to reach without a source.
            empty.Play();
            empty.SetScalarVolume(0.5f);
            out << "count " << voDSoundBuffer::fNumBuffers - before << " processed "
                << empty.BuffersProcessed() << " logged "
                << !AudioLog::Find("BuffersProcessed, source invalid").empty();

            std::vector<uint8_t> data(2000, 0x30);
            voWAVHeader f = Format(1, 16);
            voDSoundBuffer buf(2000, f, false, true, true, false);
            buf.FillBuffer(data.data(), 2000, &f);
            buf.SetScalarVolume(0.25f);
            buf.Play();
            source = buf.GetSource();
            ALint looping = 0;
            ALfloat gain = 0;
            alGetSourcei(source, AL_LOOPING, &looping);
            alGetSourcef(source, AL_GAIN, &gain);
            out << " looping " << looping << " gain " << gain;
            // A second fill replaces the buffer (the library may reuse names).
            out << " refill " << buf.FillBuffer(data.data(), 1000, &f) << " size "
                << BufferSize(buf.GetStaticBuffer());
            // Read again because the second fill may have changed the source; the check after the
            // block has to ask about the one held last.
            source = buf.GetSource();
        }
        // Both buffers have gone out of scope here, so the count is back where it began and the
        // name no longer belongs to a source.
        out << " after " << voDSoundBuffer::fNumBuffers - before << " deleted "
            << !alIsSource(source);
    });
    EXPECT_EQ(out, "count 1 processed 0 logged 1 looping 1 gain 0.25 refill 1 size 1000 after 0 "
                   "deleted 1");
}

} // namespace
