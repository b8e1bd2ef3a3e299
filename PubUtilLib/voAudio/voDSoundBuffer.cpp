/*
 * Wraps one OpenAL source and the buffers that feed it, in three forms: a whole sound in a single
 * buffer, a queue refilled from a file reader, and voice chunks put into buffers taken from a free
 * list. A setup or fill method makes the names and leaves the source at gain zero; Play starts it,
 * while voice starts itself when a chunk is queued. Streams and voice then depend on repeated
 * calls that take played buffers off the queue and reuse them. Name 0 stands for "none"
 * throughout. OpenAL keeps an error until it is read, so checked calls are mostly preceded by an
 * alGetError that clears an older one.
 */
#include "voAudio/voDSoundBuffer.h"

#include "CoreLib/crSanitizer.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

#include <algorithm>
#include <vector>

// Counts live objects of this class, not OpenAL names: a streaming object with several buffers
// adds one.
uint32_t voDSoundBuffer::fNumBuffers = 0;

namespace {

void LogAudio(const ST::string& line) {
    voStatusLog::AddLineS("audio.log", line);
}

// A failed state query reads as stopped.
bool IsSourcePlaying(uint32_t source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A source that was never started also gives false, which is how VoiceFillBuffer comes to
    // start it on the first chunk.
    return state == AL_PLAYING;
}

// The bytes a reader actually delivers: never more than it had left.
uint32_t ReadBlock(voAudioFileReader* reader, uint32_t bytes, std::vector<uint8_t>* block) {
    block->assign(bytes, 0);
    if (bytes == 0)
        return 0;
    uint32_t before = reader->NumBytesLeft();
    if (reader->Read(bytes, block->data()))
        return bytes;
    uint32_t after = reader->NumBytesLeft();
    // A failed read may still have delivered a part, measured by how far the reader advanced.
    // Asked for 1000 bytes with 600 left before and 0 after, this gives 600 and the block shrinks
    // to match. A reader that did not advance gives 0.
    uint32_t got = before > after ? std::min(before - after, bytes) : 0;
    block->resize(got);
    return got;
}

// Every copy of sample data into the library goes through here. The data
// may be what the sound preloader's thread filled; the library's copy of it
// is invisible to the thread sanitizer, so the read is announced first.
void CopyIntoBuffer(ALuint name, ALenum format, const void* data, uint32_t bytes, uint32_t rate) {
    crSanitizerReadRange(data, bytes);
    alBufferData(name, format, data, ALsizei(bytes), ALsizei(rate));
}

} // namespace

// Makes no OpenAL name yet; that waits for a fill or setup call. The header is copied, so the
// caller's need not outlive this call, and the destructor frees the copy.
voDSoundBuffer::voDSoundBuffer(uint32_t size, const voWAVHeader& format, bool /*enable3D*/,
                               bool isLooping, bool /*tryStatic*/, bool streaming)
    : fValid(true), fLooping(isLooping), fStreaming(streaming),
      fBufferDesc(new voWAVHeader(format)), fBufferSize(size) {
    fEAXSource.fInit = vogAudioSys::UsingEAX();
    ++fNumBuffers;
}

voDSoundBuffer::~voDSoundBuffer() {
    if (source != 0 && IsSourcePlaying(source))
        alSourceStop(source);
    fEAXSource.fInit = false;
    if (source != 0) {
        // Detaching also empties a queue. It has to follow the stop, because a playing source
        // refuses the change, and come before the deletes below, because a buffer still in use by
        // a source cannot be deleted.
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (buffer != 0) {
        alDeleteBuffers(1, &buffer);
    } else {
        for (uint32_t& name : streamingBuffers)
            if (name != 0)
                alDeleteBuffers(1, &name);
    }
    source = 0;
    buffer = 0;
    std::fill(std::begin(streamingBuffers), std::end(streamingBuffers), 0u);
    delete fBufferDesc;
    fBufferDesc = nullptr;
    // These names are copies of entries in streamingBuffers, already deleted above, so the list is
    // only emptied.
    mAvailableBuffers.clear();
    --fNumBuffers;
}

int32_t voDSoundBuffer::GetALFormat(const voWAVHeader& format) {
    if (format.fBitsPerSample == 8)
        return format.fNumChannels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    if (format.fBitsPerSample == 16)
        return format.fNumChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // No format matches other sample sizes. OpenAL rejects 0 as a format, so the copy that uses it
    // leaves an error.
    return 0;
}

bool voDSoundBuffer::FillBuffer(const void* data, uint32_t bytes, const voWAVHeader* format) {
    // A refill starts from nothing: the old source goes first, as it holds the buffer, and
    // settings made on it go with it.
    if (source != 0) {
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        source = 0;
    }
    if (buffer != 0) {
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    const ALenum alFormat = GetALFormat(*fBufferDesc);
    alGetError();
    alGenBuffers(1, &buffer);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        buffer = 0;
        LogAudio(ST::format("Failed to create sound buffer {}", err));
        return false;
    }
    // The passed format overrides the sample rate only; sample size and channels come from
    // fBufferDesc. Samples described as 44100 Hz but passed with 22050 play at half speed.
    const uint32_t rate = format ? format->fNumSamplesPerSec : fBufferDesc->fNumSamplesPerSec;
    CopyIntoBuffer(buffer, alFormat, data, bytes, rate);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to fill sound buffer {}", err));
        // The name stays in the member, so the next FillBuffer or the destructor deletes it.
        return false;
    }
    if (!IMakeSource(true))
        return false;
    // A new source has gain 1; zero keeps it silent until a volume is set.
    SetScalarVolume(0.f);
    alSourcef(source, AL_ROLLOFF_FACTOR, kRolloffFactor);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to attach buffer to source {}", err));
        return false;
    }
    return true;
}

bool voDSoundBuffer::IMakeSource(bool logError) {
    alGetError();
    alGenSources(1, &source);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        if (logError)
            LogAudio(ST::format("Failed to create audio source {} {}", err, source));
        // The other methods test for 0 before they touch the source. A device that has no more
        // sources to give ends up here too.
        source = 0;
        return false;
    }
    return true;
}

uint32_t voDSoundBuffer::IFillStreamingBuffer(uint32_t name, const void* data, uint32_t bytes) {
    CopyIntoBuffer(name, GetALFormat(*fBufferDesc), data, bytes, fBufferDesc->fNumSamplesPerSec);
    // Reading the error also clears it, so the next check in the caller's loop sees only its own
    // call.
    if (alGetError() != AL_NO_ERROR)
        LogAudio("alBufferData");
    return bytes;
}

bool voDSoundBuffer::SetupStreamingSource(voAudioFileReader* reader) {
    std::vector<uint8_t> block;
    alGetError();
    for (uint32_t& name : streamingBuffers) {
        uint32_t left = reader->NumBytesLeft();
        // The smaller of the two: exactly one block left gives a full block, one byte less gives
        // what is left.
        uint32_t n = left > kStreamingBlockSize - 1 ? kStreamingBlockSize : left;
        if (n == 0 && fLooping)
            reader->SetPosition(0);
        // Only what was actually read reaches the queue, never the unfilled
        // rest of a block.
        uint32_t got = ReadBlock(reader, n, &block);
        alGenBuffers(1, &name);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            // Names made in earlier rounds stay in the array for the destructor, which skips
            // zeros.
            name = 0;
            LogAudio(ST::format("Failed to create sound buffer {}", err));
            return false;
        }
        IFillStreamingBuffer(name, block.data(), got);
    }
    if (!IMakeSource(true))
        return false;
    alSourcei(source, AL_BUFFER, 0);
    SetScalarVolume(0.f);
    alSourcef(source, AL_ROLLOFF_FACTOR, kRolloffFactor);
    if (alGetError() != AL_NO_ERROR)
        return false;
    // Queues the full array, so a short sound still needs every name made above; its later buffers
    // hold zero bytes.
    alSourceQueueBuffers(source, kNumStreamingBuffers, streamingBuffers);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to queue buffers {}", err));
        return false;
    }
    return true;
}

bool voDSoundBuffer::SetupStreamingSource(const void* data, uint32_t bytes) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    int made = 0;
    alGetError();
    // Makes only as many buffers as the data needs: half a block makes one, no data makes none and
    // still succeeds with an empty queue. Bytes beyond kNumStreamingBuffers blocks are not taken.
    while (bytes > 0 && made < kNumStreamingBuffers) {
        uint32_t n = std::min(bytes, kStreamingBlockSize);
        alGenBuffers(1, &streamingBuffers[made]);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            streamingBuffers[made] = 0;
            LogAudio(ST::format("Failed to create sound buffer {}", err));
            return false;
        }
        IFillStreamingBuffer(streamingBuffers[made], in, n);
        ++made;
        in += n;
        bytes -= n;
    }
    if (!IMakeSource(true))
        return false;
    alSourcei(source, AL_BUFFER, 0);
    SetScalarVolume(0.f);
    alSourcef(source, AL_ROLLOFF_FACTOR, kRolloffFactor);
    if (alGetError() != AL_NO_ERROR)
        return false;
    if (made > 0)
        alSourceQueueBuffers(source, made, streamingBuffers);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to queue buffers {}", err));
        return false;
    }
    return true;
}

bool voDSoundBuffer::StreamingFillBuffer(voAudioFileReader* reader) {
    if (source == 0)
        return false;
    // Taken once: a buffer that finishes during the loop waits for the next call.
    const int32_t processed = BuffersProcessed();
    bool finished = false;
    std::vector<uint8_t> block;
    for (int32_t i = 0; i < processed; ++i) {
        ALuint name = 0;
        alGetError();
        alSourceUnqueueBuffers(source, 1, &name);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            LogAudio(ST::format("Failed to unqueue buffer {}", err));
            return false;
        }
        // Past the end of the data, played buffers still leave the queue but are not refilled.
        // Their names remain in streamingBuffers for the destructor.
        if (finished)
            continue;
        if (reader->NumBytesLeft() == 0) {
            if (fLooping) {
                reader->SetPosition(0);
            } else {
                finished = true;
                // Says that the reader has run out, not that the sound has ended: buffers still
                // queued play on.
                fStreamFinished = true;
                continue;
            }
        }
        // A block never spans the loop point. With half a block left, this buffer takes that half
        // and the next one starts again from the beginning.
        uint32_t n = std::min(reader->NumBytesLeft(), kStreamingBlockSize);
        uint32_t got = ReadBlock(reader, n, &block);
        // IFillStreamingBuffer would read the error itself and hide a failed copy from the check
        // below.
        CopyIntoBuffer(name, GetALFormat(*fBufferDesc), block.data(), got,
                       fBufferDesc->fNumSamplesPerSec);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            LogAudio(ST::format("Failed to copy data to sound buffer {}", err));
            return false;
        }
        alSourceQueueBuffers(source, 1, &name);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            LogAudio(ST::format("Failed to queue buffer {}", err));
            return false;
        }
    }
    // A source that ran dry while the refill was late resumes.
    if (!finished && !IsSourcePlaying(source))
        alSourcePlay(source);
    return true;
}

int32_t voDSoundBuffer::BuffersProcessed() {
    // Zero on any failure makes the callers' unqueue loops run no rounds.
    if (source == 0 || !alIsSource(source)) {
        LogAudio("BuffersProcessed, source invalid");
        return 0;
    }
    ALint processed = 0;
    alGetError();
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR) {
        LogAudio("alGetSourcei failed");
        return 0;
    }
    return processed;
}

void voDSoundBuffer::Play() {
    if (source == 0)
        return;
    alGetError();
    // A looping source repeats its whole queue and never reports a buffer as processed, which
    // would starve the refill. Streams loop by rewinding the reader instead.
    alSourcei(source, AL_LOOPING, (fLooping && !fStreaming) ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR)
        voStatusLog::AddLineS("voice.log", "Play failed");
}

void voDSoundBuffer::SetScalarVolume(float gain) {
    // A gain set before the source exists is dropped, not remembered.
    if (source == 0)
        return;
    alGetError();
    alSourcef(source, AL_GAIN, gain);
    if (ALenum err = alGetError(); err != AL_NO_ERROR)
        LogAudio(ST::format("failed to set volume on source {}", err));
}

// ---- Voice ----

bool voDSoundBuffer::SetupVoiceSource() {
    fType = kVoice;
    alGetError();
    for (uint32_t& name : streamingBuffers) {
        alGenBuffers(1, &name);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            name = 0;
            LogAudio(ST::format("Failed to create sound buffer {}", err));
            return false;
        }
        // Voice buffers start out free instead of queued, since there is no sound to put in them
        // yet.
        mAvailableBuffers.push_back(name);
    }
    if (!IMakeSource(true))
        return false;
    SetScalarVolume(0.f);
    alSourcef(source, AL_ROLLOFF_FACTOR, kRolloffFactor);
    if (alGetError() == AL_NO_ERROR)
        alSourcei(source, AL_LOOPING, AL_FALSE);
    return true;
}

// Returns played buffers to the free list. Without this call GetAvailableBufferId runs out once
// each buffer has been used.
void voDSoundBuffer::UnQueueVoiceBuffers() {
    const int32_t processed = BuffersProcessed();
    if (processed > 0)
        LogAudio(ST::format("unqueuing buffers {}", processed));
    for (int32_t i = 0; i < processed; ++i) {
        ALuint name = 0;
        alGetError();
        alSourceUnqueueBuffers(source, 1, &name);
        if (alGetError() != AL_NO_ERROR)
            LogAudio("Failed to unqueue buffer");
        else
            mAvailableBuffers.push_back(name);
    }
}

uint32_t voDSoundBuffer::GetAvailableBufferId() {
    // OpenAL never generates the name 0, so it can mean that no buffer is free.
    if (mAvailableBuffers.empty())
        return 0;
    const uint32_t name = mAvailableBuffers.front();
    // The name now belongs to the caller, who hands it to VoiceFillBuffer to be queued; a failed
    // copy or queue call there puts it back.
    mAvailableBuffers.pop_front();
    return name;
}

bool voDSoundBuffer::VoiceFillBuffer(const void* data, uint32_t bytes, uint32_t bufferId) {
    if (source == 0)
        return false;
    alGetError();
    CopyIntoBuffer(bufferId, GetALFormat(*fBufferDesc), data, bytes,
                   fBufferDesc->fNumSamplesPerSec);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to copy data to sound buffer {}", err));
        // The buffer holds nothing queued: it stays free for the next chunk
        // rather than being lost to the voice path for good.
        mAvailableBuffers.push_back(bufferId);
        return false;
    }
    ALuint name = bufferId;
    alSourceQueueBuffers(source, 1, &name);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        LogAudio(ST::format("Failed to queue buffer {}", err));
        // The buffer never reached the queue, so UnQueueVoiceBuffers could not bring it back.
        mAvailableBuffers.push_back(bufferId);
        return false;
    }
    // Covers the first chunk and a source that ran dry between chunks. Playing one that already
    // plays would restart it from the head of its queue.
    if (!IsSourcePlaying(source))
        alSourcePlay(source);
    alGetError();
    return true;
}

int32_t voDSoundBuffer::BuffersQueued() {
    if (source == 0)
        return 0;
    ALint queued = 0;
    // Counts played buffers too until they are unqueued: three queued with one played gives 3, and
    // 2 after UnQueueVoiceBuffers.
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}
