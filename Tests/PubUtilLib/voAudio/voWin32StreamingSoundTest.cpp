// The streaming and movie sounds over WAV files written into the folder "sfx"
// of a temporary working directory, on OpenAL Soft's null back-end in child
// processes (see AudioTestSupport.h), and on its wave-file back-end to hear
// what was really played.
#include "voAudio/voWin32StreamingSound.h"
#include "AudioTestSupport.h"
#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/PeakHeap.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voWin32StaticSound.h"
#include "voAudio/vogAudioSys.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voAudioCore/voSoundBuffer.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

test::TestResMgr* Mgr() {
    return static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
}

// A 16-bit PCM WAV file of a loud square wave.
void WriteWav(const std::string& path, uint16_t channels, uint32_t rate, double seconds) {
    const uint32_t frames = uint32_t(rate * seconds);
    test::WavFormat format;
    format.channels = channels;
    format.rate = rate;
    format.avgBytes = rate * 2u * channels;
    format.blockAlign = uint16_t(2 * channels);
    std::string data;
    for (uint32_t i = 0; i < frames * channels; ++i)
        test::PutLE(data, (i / 50) % 2 ? 0x6000u : 0xA000u, 2);
    const std::string file = test::Wav(format, data);
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}

// A sound buffer naming a file in "sfx", with no samples in its record.
voKey NewFileBuffer(const char* fileName, uint32_t dataBytes, uint32_t flags) {
    crRAMStream page;
    {
        crRef<voSoundBuffer> blank(new voSoundBuffer, crStealRef);
        blank->crKeyedObject::Write(&page, Mgr());
    }
    page.WriteLE32(voSoundBuffer::kIsExternal | flags);
    page.WriteLE32(dataBytes); // the length of the file's data, as pages state it
    page.WriteSafeString(fileName);
    uint8_t head[voWAVHeader::kSize];
    voWAVHeader{1, 1, 22050, 44100, 2, 16}.ToBytes(head);
    page.Write(sizeof(head), head);
    page.Rewind();
    auto* buffer = new voSoundBuffer;
    buffer->Read(&page, Mgr());
    return Mgr()->MakeKey(ST::format("{}.buffer", fileName), buffer);
}

class StreamSound : public voWin32StreamingSound {
public:
    void Use(const voKey& buffer) { fDataBufferKey = buffer; }
    // Waits for the sound loader, then makes the device buffer.
    bool Load() {
        for (int i = 0; i < 2000 && (LoadSound(false), fLoading); ++i) {
            voSound::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return fDSoundBuffer != nullptr;
    }
    uint32_t ReaderPos() const {
        return fDataStream ? fDataStream->GetDataSize() - fDataStream->NumBytesLeft() : 0;
    }
    int Queued() {
        ALint queued = 0;
        alGetSourcei(fDSoundBuffer->GetSource(), AL_BUFFERS_QUEUED, &queued);
        return queued;
    }
    void Audible() {
        fSoftVolume = 1.f;
        fDistAttenuation = 1.f;
        fActive = true;
    }
    int State() {
        ALint state = 0;
        alGetSourcei(fDSoundBuffer->GetSource(), AL_SOURCE_STATE, &state);
        return state - AL_INITIAL;
    }
    bool IsReallyPlaying() const { return fReallyPlaying; }
    // Lets go of the sound buffer before the test's keys are torn down.
    void Release() {
        DeActivate();
        IUnloadDataBuffer();
    }
    using voWin32StreamingSound::IActuallyPlay;
};

std::vector<StreamSound*> gMade;

StreamSound* NewStream(const char* name, const char* file, uint32_t dataBytes = 0,
                       uint32_t flags = 0) {
    auto* sound = new StreamSound;
    gMade.push_back(sound);
    Mgr()->MakeKey(name, sound);
    sound->Use(NewFileBuffer(file, dataBytes, flags));
    return sound;
}

// A static sound over a file, for hearing it on the wave-file back-end.
class voWin32StaticSoundForWave : public voWin32StaticSound {
public:
    void Use(const voKey& buffer) { fDataBufferKey = buffer; }
    void Audible() {
        fSoftVolume = 1.f;
        fDistAttenuation = 1.f;
        fActive = true;
    }
    // Waits for the sound loader, then makes the device buffer. When the
    // read was still pending, the Update that finds it done already plays.
    bool Load(bool is3D = false) {
        for (int i = 0; i < 2000 && (LoadSound(is3D), fLoading); ++i) {
            voSound::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return fDSoundBuffer != nullptr;
    }
    // The load let go of the file's data once the device held it, so Play
    // reads it again and leaves the start to the Update that finds the read
    // done. The audio system's pass calls Update on registered sounds; this
    // one is not registered, so the test does it.
    void PlayThroughLoad() {
        Play();
        for (int i = 0; i < 2000 && fLoading; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            voSound::Update();
        }
    }
    void Release() {
        DeActivate();
        IUnloadDataBuffer();
    }
};

// Runs body in a child whose working directory holds "sfx" with the files.
std::string InSfxChild(const std::function<void(std::ostream&)>& body) {
    return InChild(0, [&](std::ostream& out) {
        test::TempDir dir;
        const std::string sfx = dir.WriteFile("sfx/.keep", "");
        (void)!chdir(dir.Path().c_str());
        StartAudio();
        body(out);
        for (StreamSound* sound : gMade)
            sound->Release();
        gMade.clear();
    });
}

TEST(voWin32StreamingSoundTest, StreamTypeFollowsLengthAndCompression) {
    std::string out = InSfxChild([](std::ostream& out) {
        WriteWav("sfx/short.wav", 1, 22050, 5.0);
        WriteWav("sfx/long.wav", 1, 22050, 20.0);
        const std::string ogg = test::EncodeOgg(22050 * 3, 1, 22050);
        std::ofstream("sfx/music.ogg", std::ios::binary)
            .write(ogg.data(), std::streamsize(ogg.size()));
        struct Case {
            const char* file;
            uint32_t bytes;
            uint32_t flags;
            int type;
        };
        for (Case c : {Case{"short.wav", 5 * 44100, 0, voSound::kStreamFromRAM},
                       Case{"long.wav", 20 * 44100, 0, voSound::kStreamFromDisk},
                       Case{"music.ogg", 3 * 44100, voSoundBuffer::kStreamCompressed,
                            voSound::kStreamCompressed}}) {
            StreamSound* sound = NewStream(c.file, c.file, c.bytes, c.flags);
            const bool loaded = sound->Load();
            out << c.file << " " << loaded << " " << (sound->GetStreamType() == c.type) << " "
                << sound->Queued() << " " << std::lround(sound->GetLength()) << ";";
        }
        // A file the reader cannot open fails until a new name is set.
        StreamSound* missing = NewStream("missing", "missing.wav");
        out << "missing " << missing->Load() << ";";
    });
    EXPECT_EQ(out, "short.wav 1 1 12 5;long.wav 1 1 16 20;music.ogg 1 1 8 3;missing 0;");
}

TEST(voWin32StreamingSoundTest, SeekingAndStartPositionMoveTheReader) {
    std::string out = InSfxChild([](std::ostream& out) {
        WriteWav("sfx/speech.wav", 1, 22050, 20.0);
        StreamSound* sound = NewStream("seek", "speech.wav");
        sound->Load();
        sound->ISetActualTimeForTest(1.0);
        out << "seek " << sound->ReaderPos() << ";";

        StreamSound* late = NewStream("late", "speech.wav");
        late->SetStartPos(1000);
        late->Load();
        out << "start " << late->ReaderPos() - 16 * voDSoundBuffer::kStreamingBlockSize << ";";
        for (const std::string& line : audiotest::AudioLog::Lines("syncaudio.log"))
            out << line.substr(0, line.find('@')) << ";";
    });
    EXPECT_EQ(out, "seek 44100;start 1000;startpos 1000;");
}

TEST(voWin32StreamingSoundTest, AnEndedStreamStopsExactlyOnce) {
    std::string out = InSfxChild([](std::ostream& out) {
        WriteWav("sfx/blip.wav", 1, 44100, 0.1);
        StreamSound* sound = NewStream("blip", "blip.wav");
        sound->Audible();
        sound->SetMax(1000);
        sound->Load();
        sound->Play();
        test::GameClock clock;
        // Refills come at most every 200 ms of the game clock: the passes in
        // between do nothing, and the passes after the end stop only once.
        // The device plays in real time, so the passes go on until the sound
        // has stopped (however busy the machine), then a few more.
        const auto pass = [&] {
            clock.Advance(0.25);
            sound->Update();
            sound->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        for (int i = 0; i < 1000 && sound->IsPlaying(); ++i)
            pass();
        for (int i = 0; i < 10; ++i)
            pass();
        int stops = 0;
        for (const std::string& line : audiotest::AudioLog::Lines("impacts.log"))
            stops += line.find("Stopping blip") != std::string::npos;
        out << "stops " << stops << " playing " << sound->IsPlaying();
    });
    EXPECT_EQ(out, "stops 1 playing 0");
}

TEST(voWin32StreamingSoundTest, SetFilenameWhilePlayingSwitchesAfterTheStop) {
    std::string out = InSfxChild([](std::ostream& out) {
        WriteWav("sfx/first.wav", 1, 22050, 5.0);
        WriteWav("sfx/second.wav", 2, 22050, 5.0);
        StreamSound* sound = NewStream("switch", "first.wav");
        sound->Audible();
        sound->Load();
        sound->Play();
        sound->SetFilename("sfx/second.wav", false);
        sound->Play(); // the change is taken over at a play
        out << "waiting " << sound->WillPlayWhenStopped() << " ";
        sound->Stop();
        for (int i = 0; i < 2000 && sound->IsLoading(); ++i) {
            sound->voSound::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        out << "now " << sound->GetSrcFilename().AsString().c_str() << " channels "
            << (sound->GetReader() ? sound->GetReader()->GetHeader().fNumChannels : 0);
    });
    EXPECT_EQ(out, "waiting 1 now sfx/second.wav channels 2");
}

// A compressed file states its own length, and a few KB of Vorbis silence
// state minutes: more than a static sound may load whole, which once cut it
// at that bound. Such a sound streams, decoded as it plays: its heap stays
// within a multiple of its file whatever its length, and it plays on past
// the bound, to its end, or round again when it loops. 44.1 kHz stereo
// silence packs into about a thousandth of its samples.
TEST(voWin32StaticSoundTest, ASoundLongerThanAWholeLoadStreamsWithinABoundedHeap) {
    enum Wait { kASecond, kTheEnd, kALoop };
    struct Case {
        const char* file;
        uint32_t seconds;
        Wait wait;
        const char* expected;
    };
    const Case cases[] = {
        {"minutes.ogg", 300, kASecond, "length 300 channels 2 playing 1 played 1"},
        {"seconds.ogg", 6, kTheEnd, "length 6 channels 2 ended 1 past the bound 1 near the end 1"},
        // Placed in 3-D, one channel of the file is streamed.
        {"looped.ogg", 4, kALoop, "length 4 channels 1 round again 1 playing 1"},
    };
    for (const Case& c : cases) {
        std::string out = InSfxChild([&](std::ostream& out) {
            constexpr uint32_t kRate = 44100;
            const std::string ogg = test::EncodeOgg(kRate * c.seconds, 2, kRate, true);
            const std::string path = std::string("sfx/") + c.file;
            std::ofstream(path, std::ios::binary).write(ogg.data(), std::streamsize(ogg.size()));
            const voWAVHeader stereo{1, 2, kRate, kRate * 4, 4, 16};
            const double wholeSecs =
                double(voAudioFileReader::MaxWholeBytes(voFileName(path.c_str()), stereo)) /
                (kRate * 4);
            ASSERT_LT(wholeSecs * 2, c.seconds) << "the fixture must be longer than its bound";

            test::PeakHeap::Reset();
            auto* sound = new voWin32StaticSoundForWave;
            Mgr()->MakeKey(c.file, sound);
            sound->Use(
                NewFileBuffer(c.file, kRate * 4 * c.seconds, voSoundBuffer::kStreamCompressed));
            sound->Audible();
            const bool placed = c.wait == kALoop;
            sound->SetProperty(voSound::kPropLooping, placed);
            sound->SetProperty(voSound::kPropIs3DSound, placed);
            sound->SetMax(1000);
            sound->SetPosition(vogAudioSys::GetCurrListenerPos());
            sound->Load(placed);
            sound->PlayThroughLoad();
            voAudioFileReader* stream = sound->GetStreamReader();
            out << "length " << std::lround(sound->GetLength()) << " channels "
                << (stream ? stream->GetHeader().fNumChannels : 0);
            // The device plays in real time: the passes go on, as the audio
            // system's would, until what the case waits for has happened.
            test::GameClock clock;
            float reached = 0.f;
            bool roundAgain = false;
            uint32_t left = stream ? stream->NumBytesLeft() : 0;
            for (int i = 0; i < 3000 && sound->IsPlaying(); ++i) {
                clock.Advance(0.25);
                sound->Update();
                reached = std::max(reached, sound->GetActualTimeSec());
                // A loop reads the file from its start again.
                if (voAudioFileReader* now = sound->GetStreamReader()) {
                    roundAgain |= now->NumBytesLeft() > left;
                    left = now->NumBytesLeft();
                }
                if ((c.wait == kASecond && reached >= 1.f) || (c.wait == kALoop && roundAgain))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const bool past = reached > wholeSecs + 1.0;
            if (c.wait == kASecond)
                out << " playing " << sound->IsPlaying() << " played " << (reached >= 1.f);
            else if (c.wait == kTheEnd)
                out << " ended " << !sound->IsPlaying() << " past the bound " << past
                    << " near the end " << (reached > float(c.seconds) - 1.f);
            else
                out << " round again " << roundAgain << " playing " << sound->IsPlaying();
            // Decoded whole, the long one is 53 MB. The first part is decoded
            // by the whole load before the sound finds that it must stream;
            // that block grows by doubling.
            const size_t bound =
                3 * size_t(ogg.size()) * voAudioFileReader::kMaxDecodedRatio + (size_t(1) << 20);
            if (test::PeakHeap::Available() && test::PeakHeap::Peak() >= bound)
                out << " peak heap " << test::PeakHeap::Peak() << " over " << bound;
            sound->Release();
        });
        EXPECT_EQ(out, c.expected) << c.file;
    }
}

TEST(voWin32VideoSoundTest, PlaysAtTheGuiVolumeAtTheListenerAndPauses) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        vogAudioSys::SetMuted(false); // a fresh system starts muted
        vogAudioSys::SetGlobalFadeVolume(1.f);
        vogAudioSys::SetChannelVolume(vogAudioSys::kGUI, 0.5f);
        const voWAVHeader format{1, 1, 22050, 44100, 2, 16};
        auto* movie = new voWin32VideoSound(format);
        std::vector<int16_t> samples(22050, 0x3000);
        movie->GetDSoundBuffer()->FillBuffer(samples.data(), uint32_t(samples.size() * 2), &format);
        vogAudioSys::SetListenerPos(crPoint3(1.f, 2.f, 3.f));
        movie->SetPosition(crPoint3(10.f, 20.f, 30.f));
        movie->Play();
        const ALuint src = movie->GetDSoundBuffer()->GetSource();
        ALfloat gain = 0.f;
        ALint state = 0;
        alGetSourcef(src, AL_GAIN, &gain);
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        // Placed at the listener, wherever the movie asks for.
        ALfloat at[3] = {};
        alGetSource3f(src, AL_POSITION, &at[0], &at[1], &at[2]);
        const crPoint3 ear = vogAudioSys::GetCurrListenerPos();
        out << "gain " << gain << " playing " << (state == AL_PLAYING) << " at listener "
            << (at[0] == ear.fX && at[1] == ear.fZ && at[2] == -ear.fY);
        movie->Pause(true);
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        out << " paused " << (state == AL_PAUSED);
        movie->Pause(false);
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        out << " again " << (state == AL_PLAYING);
        delete movie;
    });
    EXPECT_EQ(out, "gain 0.5 playing 1 at listener 1 paused 1 again 1");
}

} // namespace

namespace {

size_t Loud(const std::vector<float>& samples, size_t from) {
    size_t loud = 0;
    for (size_t i = from; i < samples.size(); ++i)
        loud += std::fabs(samples[i]) > 0.01f;
    return loud;
}

// What the device really wrote: a WAV played static and one streamed each
// leave sound in the output, and after Stop only silence follows.
TEST(voWin32StreamingSoundTest, WaveOutputHoldsWhatWasPlayedAndSilenceAfterStop) {
    test::TempDir dir;
    const std::string wave = (dir.Path() / "out.wav").string();
    std::string out = audiotest::InWaveChild(wave, [&](std::ostream& out) {
        test::TempDir work;
        work.WriteFile("sfx/.keep", "");
        (void)!chdir(work.Path().c_str());
        StartAudio();
        vogAudioSys::SetMuted(false);
        vogAudioSys::SetGlobalFadeVolume(1.f);
        WriteWav("sfx/tone.wav", 1, 22050, 5.0);
        const auto waitFor = [&](const std::function<bool(const std::vector<float>&)>& ready) {
            audiotest::WaitForWave(wave, ready);
        };
        // Enough output for the device's few mixing periods in flight.
        constexpr size_t kMargin = 32768;

        StreamSound* stream = NewStream("streamed", "tone.wav", 5 * 44100);
        stream->Audible();
        stream->SetMuted(false); // a new sound starts muted
        stream->SetVolume(1.f);
        stream->Load();
        stream->Play();
        waitFor([](const std::vector<float>& w) { return Loud(w, 0) > 1000; });
        out << "streamed " << (Loud(audiotest::WaveSamples(wave), 0) > 1000);
        stream->Stop();
        // What the mixer had already taken is written first.
        const size_t atStop = audiotest::WaveSamples(wave).size();
        waitFor([&](const std::vector<float>& w) { return w.size() >= atStop + kMargin; });
        const size_t stoppedAt = audiotest::WaveSamples(wave).size();
        waitFor([&](const std::vector<float>& w) { return w.size() >= stoppedAt + kMargin; });
        const std::vector<float> after = audiotest::WaveSamples(wave);
        out << " grew " << (after.size() > stoppedAt) << " silent "
            << (Loud(after, stoppedAt) == 0);
        stream->Release();

        auto* still = new voWin32StaticSoundForWave;
        Mgr()->MakeKey("static", still);
        still->Use(NewFileBuffer("tone.wav", 5 * 44100, 0));
        still->Audible();
        still->SetMuted(false);
        still->SetVolume(1.f);
        still->Load();
        still->PlayThroughLoad();
        waitFor([&](const std::vector<float>& w) { return Loud(w, after.size()) > 1000; });
        out << " static " << (Loud(audiotest::WaveSamples(wave), after.size()) > 1000);
        still->Release();
    });
    EXPECT_EQ(out, "streamed 1 grew 1 silent 1 static 1");
}

} // namespace
