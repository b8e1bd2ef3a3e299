// The voice player and its voice sound on OpenAL Soft's null back-end, and
// the whole voice path (tone capture, recorder, network application double,
// player) on its wave-file back-end, in child processes (see
// AudioTestSupport.h).
#include "voAudio/voVoicePlayer.h"
#include "AudioTestSupport.h"
#include "VoiceTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/TempDir.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voNetMessage/voNetMsgVoice.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

// Starts the audio system with an age loaded, so that the ranking pass
// places sounds, and unmuted.
void StartVoiceAudio() {
    // The audio system has to be running before the message goes out, or nothing would be there to
    // learn that an age is loaded.
    StartAudio();
    auto* loaded = new voAgeLoadedMsg;
    loaded->Send();
    vogAudioSys::SetMuted(false);
}

// Activates the player's sound and lets the audio system rank it once, as
// its frame loop would.
void MakeAudible(voVoicePlayer& player) {
    // Activation comes first, because the ranking pass that follows is run by hand and only once.
    // No frame loop runs in these tests, so a sound activated after it would stay unranked.
    player.GetSoundPtr()->Activate(false);
    vogAudioSys::Sys()->IUpdateSoftSounds(vogAudioSys::GetCurrListenerPos());
}

// Makes a tone of exactly the length the frames need at the encoder's own rate and returns its
// payload. A failed encode that leaves the length at 0 gives an empty vector.
std::vector<uint8_t> Encode(voVoiceEncoder* encoder, int frames) {
    const std::vector<int16_t> in = voicetest::Tone(size_t(frames * encoder->GetFrameSize()),
                                                    uint32_t(encoder->GetSampleRate()));
    std::vector<uint8_t> out(in.size(), 0);
    int length = 0;
    encoder->Encode(in.data(), frames, length, out.data(), int(out.size()));
    out.resize(size_t(length));
    return out;
}

// The sample rate and size of every buffer of the sound's device buffer
// that holds data.
std::string FilledBuffers(voVoiceSound* sound) {
    // There is no device buffer until voice has been accepted, hence the answer "none" for a sound
    // that has played nothing.
    voDSoundBuffer* buffer = sound->GetDSoundBuffer();
    if (!buffer)
        return "none";
    std::string out;
    // Asks OpenAL itself instead of the player, so the text shows what reached the device. Buffers
    // of size 0 hold nothing and are skipped; one buffer with three Speex frames gives "8000/960".
    for (int i = 0; i < voDSoundBuffer::kNumStreamingBuffers; ++i) {
        ALint rate = 0, size = 0;
        alGetBufferi(buffer->GetStreamingBuffer(i), AL_FREQUENCY, &rate);
        alGetBufferi(buffer->GetStreamingBuffer(i), AL_SIZE, &size);
        if (size > 0)
            out += (out.empty() ? "" : ",") + std::to_string(rate) + "/" + std::to_string(size);
    }
    return out;
}

TEST(voVoicePlayerTest, DecodedVoiceIsQueuedAtTheDecodersRate) {
    // The body runs in a child process, where a failed check would not reach this one. It
    // therefore writes what it sees to a stream, and the parent compares the text as a whole.
    const std::string out = InChild(0, [](std::ostream& out) {
        StartVoiceAudio();
        voVoicePlayer player;
        MakeAudible(player);
        voVoiceSound* sound = player.GetSoundPtr();

        const std::vector<uint8_t> speex = Encode(voVoiceEncoder::GetSpeex(), 3);
        player.PlaybackVoiceMessage(speex.data(), uint32_t(speex.size()), 3,
                                    kEncoded | kEncodedSpeex);
        out << "speex " << sound->GetSampleRate() << " " << FilledBuffers(sound) << " playing "
            << sound->IsPlaying() << " queued " << sound->GetDSoundBuffer()->BuffersQueued();
        // Valid only until the next message: a change of rate replaces the device buffer, so its
        // rate is read here and the pointer isn't used again.
        voDSoundBuffer* first = sound->GetDSoundBuffer();
        out << " rate " << first->GetBufferDesc()->fNumSamplesPerSec;

        // A new rate builds a new device buffer before the data is queued.
        const std::vector<uint8_t> opus = Encode(voVoiceEncoder::GetOpus(), 2);
        // Two frames of 960 samples at two bytes each give the 3840 bytes expected at 48000. The
        // buffer count of 1 shows that the old device buffer was released when the new one was
        // built.
        player.PlaybackVoiceMessage(opus.data(), uint32_t(opus.size()), 2, kEncoded | kEncodedOpus);
        out << " | opus " << sound->GetSampleRate() << " "
            << sound->GetDSoundBuffer()->GetBufferDesc()->fNumSamplesPerSec << " "
            << FilledBuffers(sound) << " buffers " << voDSoundBuffer::fNumBuffers;

        // Raw voice plays at 8000 samples per second.
        const std::vector<int16_t> raw = voicetest::Tone(800, 8000);
        // Flags of 0 mean unencoded samples, and the frame count is then 0 too. The size is in
        // bytes: 800 samples of two bytes.
        player.PlaybackVoiceMessage(raw.data(), 1600, 0, 0);
        out << " | raw " << FilledBuffers(sound);
    });
    EXPECT_EQ(out, "speex 8000 8000/960 playing 1 queued 1 rate 8000 | opus 48000 48000 "
                   "48000/3840 buffers 1 | raw 8000/1600");
}

TEST(voVoicePlayerTest, DataIsQueuedInChunksOverSixteenBuffers) {
    const std::string out = InChild(0, [](std::ostream& out) {
        StartVoiceAudio();
        voVoicePlayer player;
        MakeAudible(player);
        voVoiceSound* sound = player.GetSoundPtr();
        // This takes three buffers, so a block holds at least 13334 bytes and fewer than 20000. At
        // 8000 samples per second one such block lasts over 0.8 seconds, which keeps all three
        // queued while the test goes on.
        std::vector<uint8_t> data(40000, 0x10);
        player.PlaybackUncompressedVoiceMessage(data.data(), uint32_t(data.size()), 8000);
        voDSoundBuffer* buffer = sound->GetDSoundBuffer();
        out << "queued " << buffer->BuffersQueued() << " free " << buffer->GetNumAvailableBuffers();
        // More than the free buffers hold: the rest is dropped.
        data.assign(size_t(20) * voDSoundBuffer::kStreamingBlockSize, 0x10);
        player.PlaybackUncompressedVoiceMessage(data.data(), uint32_t(data.size()), 8000);
        out << " | queued " << buffer->BuffersQueued() << " free "
            << buffer->GetNumAvailableBuffers();
    });
    EXPECT_EQ(out, "queued 3 free 13 | queued 16 free 0");
}

TEST(voVoicePlayerTest, BadVoiceIsRefusedAndDisabledVoiceNotPlayed) {
    const std::string out = InChild(0, [](std::ostream& out) {
        StartVoiceAudio();
        voVoicePlayer player;
        MakeAudible(player);
        voVoiceSound* sound = player.GetSoundPtr();
        std::vector<uint8_t> speex = Encode(voVoiceEncoder::GetSpeex(), 3);
        // Without its last byte, the third frame is shorter than its length byte says.
        speex.pop_back();
        const uint8_t shortOpus[3] = {0, 0, 0};
        // A lone length byte that announces 40 bytes which don't follow. Two cases use it, with
        // 200 frames and with one.
        const uint8_t lengthOnly[1] = {40};
        struct Case {
            const char* what;
            const void* data;
            uint32_t size;
            int frames;
            uint8_t flags;
        };
        const Case cases[] = {
            {"speex cut", speex.data(), uint32_t(speex.size()), 3, kEncoded | kEncodedSpeex},
            {"speex frames past data", lengthOnly, 1, 200, kEncoded | kEncodedSpeex},
            {"speex length past data", lengthOnly, 1, 1, kEncoded | kEncodedSpeex},
            {"opus under 4 bytes", shortOpus, 3, 2, kEncoded | kEncodedOpus},
            {"opus frame count 0", shortOpus, 3, 0, kEncoded | kEncodedOpus},
        };
        // One player serves all cases, as none of them may create a device buffer. A 1 printed for
        // one case would therefore remain for those after it.
        for (const Case& c : cases) {
            player.PlaybackVoiceMessage(c.data, c.size, c.frames, c.flags);
            out << c.what << ":" << (sound->GetDSoundBuffer() != nullptr) << " ";
        }
        // Refusals are counted from the log as well. The expected total is four for the five
        // cases, so don't count on one line for each case.
        const auto refused = audiotest::AudioLog::Lines("resources.log");
        size_t dropped = 0;
        for (const std::string& line : refused)
            dropped += line.find("voNetMsgVoice: record dropped") != std::string::npos;
        out << "refused " << dropped;

        // The switch is static and so holds for all players. It must stop encoded and raw voice
        // alike, and is turned on again before the child ends.
        voVoicePlayer::Enable(false);
        const std::vector<uint8_t> good = Encode(voVoiceEncoder::GetSpeex(), 3);
        player.PlaybackVoiceMessage(good.data(), uint32_t(good.size()), 3,
                                    kEncoded | kEncodedSpeex);
        player.PlaybackVoiceMessage(good.data(), uint32_t(good.size()), 0, 0);
        out << " disabled:" << (sound->GetDSoundBuffer() != nullptr);
        voVoicePlayer::Enable(true);
    });
    EXPECT_EQ(out, "speex cut:0 speex frames past data:0 speex length past data:0 opus under 4 "
                   "bytes:0 opus frame count 0:0 refused 4 disabled:0");
}

// Opens up protected state so that the test can make time pass without sleeping through the
// two-second limit.
class AgingVoiceSound : public voVoiceSound {
public:
    // Moves the time of the last data back, which makes it look older by that many milliseconds.
    // Calls add up: 1900 and then 200 give 2100, just past the limit of 2000.
    void Age(double ms) { fLastUpdate -= ms; }
    bool ReallyPlaying() const { return fReallyPlaying; }
};

TEST(voVoicePlayerTest, VoiceSoundStopsAfterTwoSecondsWithoutData) {
    const std::string out = InChild(0, [](std::ostream& out) {
        StartVoiceAudio();
        AgingVoiceSound sound;
        out << "key " << sound.GetKeyName().c_str() << " type " << int(sound.GetType())
            << " priority " << int(sound.GetPriority()) << " 3d "
            << sound.IsPropertySet(voSound::kPropIs3DSound) << " | ";
        sound.Activate(false);
        vogAudioSys::Sys()->IUpdateSoftSounds(vogAudioSys::GetCurrListenerPos());
        const std::vector<int16_t> raw = voicetest::Tone(800, 8000);
        sound.Play();
        sound.AddVoiceData(raw.data(), 1600);
        // The state is read only after an update, since Update is where the sound acts on the data
        // and on how old it is.
        sound.Update();
        out << "playing " << sound.IsPlaying() << sound.ReallyPlaying();
        sound.Age(1900);
        sound.Update();
        out << " after 1.9 s " << sound.IsPlaying();
        sound.Age(200);
        sound.Update();
        out << " after 2.1 s " << sound.IsPlaying() << sound.ReallyPlaying();
        // The sound is a local variable here, with no player to look after it, so it's deactivated
        // before it goes out of scope.
        sound.DeActivate();
    });
    // Only the start of the key name is matched, because what follows it isn't fixed; the rest of
    // the text is checked separately for the same reason.
    EXPECT_NE(out.find("key VoiceSound_"), std::string::npos) << out;
    EXPECT_NE(out.find("type 5 priority 1 3d 0 | playing 11 after 1.9 s 1 after 2.1 s 00"),
              std::string::npos)
        << out;
}

// Samples of the wave output louder than the noise floor, from start on.
size_t Loud(const std::vector<float>& samples, size_t start) {
    // Gives 0 if start lies at or beyond the end, so it can be called before the file has grown.
    size_t n = 0;
    for (size_t i = start; i < samples.size(); ++i)
        n += std::fabs(samples[i]) > 0.05f;
    return n;
}

TEST(voVoicePlayerTest, RecordedVoiceReachesTheWaveOutputThroughTheNetwork) {
    test::TempDir dir;
    const std::string wave = (dir.Path() / "voice.wav").string();
    const std::string out = audiotest::InWaveChild(wave, [&](std::ostream& out) {
        StartVoiceAudio();
        vogAudioSys::SetGlobalFadeVolume(1.f);
        for (uint8_t flags :
             {uint8_t(kEncoded | kEncodedOpus), uint8_t(kEncoded | kEncodedSpeex), uint8_t(0)}) {
            // All three passes write to one wave file. Counting from its present length keeps the
            // tone of an earlier codec from passing for that of a later one.
            const size_t before = audiotest::WaveSamples(wave).size();
            voicetest::ToneCapture mic;
            test::NetAppScope app;
            voVoicePlayer player;
            MakeAudible(player);
            // The server hands the message to the speaker's audible on
            // another client; here the sent message goes straight to it.
            app->fOnNetMessage = [&](voNetMessage* msg) {
                // The message is read inside the callback and its data goes straight to the
                // player, so nothing has to keep the message afterwards.
                auto* voice = voNetMsgVoice::ConvertNoRef(msg);
                const std::string& data = voice->GetVoiceData();
                player.PlaybackVoiceMessage(data.data(), uint32_t(data.size()),
                                            voice->GetNumFrames(), voice->GetVoiceFlags());
            };
            // The voice flags are static, so each pass saves them and puts them back once its
            // recorder is gone.
            const uint8_t saved = voVoiceRecorder::VoiceFlags();
            voVoiceRecorder::SetVoiceFlags(flags);
            {
                // The inner scope ends the recorder before the flags are restored and before the
                // player and network double that its messages reach are destroyed.
                voVoiceRecorder recorder;
                recorder.SetMicOpen(true);
                // Each update sends one message for Speex and for raw voice, four in all. Opus
                // takes 12 frames of 320 samples from the 4000 and splits them into packets of
                // six, so it sends two, eight in all.
                for (int i = 0; i < 4; ++i) {
                    mic.Speak(4000);
                    recorder.Update(0.25);
                }
                recorder.SetMicOpen(false);
            }
            voVoiceRecorder::SetVoiceFlags(saved);
            // Playback takes real time, so the test waits for 4000 loud samples to reach the file.
            // Deactivating the sound before that would cut the voice off.
            audiotest::WaitForWave(
                wave, [&](const std::vector<float>& w) { return Loud(w, before) >= 4000; });
            out << int(flags) << ":" << app->fNetSent.size() << ":"
                << (Loud(audiotest::WaveSamples(wave), before) >= 4000) << " ";
            player.GetSoundPtr()->DeActivate();
        }
    });
    EXPECT_EQ(out, "5:8:1 3:4:1 0:4:1 ");
}

} // namespace
