// Fuzz seeds of sound files, audibles and voice, written by the engine's own writers.
#include "FuzzSeeds.h"

#include "FuzzSound.h"
#include "FuzzSupport.h"
#include "support/SoundFiles.h"
#include "support/WebmFiles.h"
#include "vfAudio/voRandomSoundMod.h"
#include "vnMessage/voRefMsg.h"
#include "voAudible/voWinAudible.h"
#include "voAudio/voEAXListenerMod.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voWin32GroupedSound.h"
#include "voAudio/voWin32StaticSound.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Sound files: WAV files, cache files written by the cache writer, Ogg
// Vorbis streams from libvorbisenc, and subtitle files. The first byte of a
// reader seed picks the channel and the reader kind.
void SoundSeeds() {
    const std::string stereo = test::CountingStereo16(64);
    test::WavFormat mono;
    mono.channels = 1;
    mono.bits = 8;
    mono.blockAlign = 1;
    mono.avgBytes = mono.rate;
    for (uint8_t channel = 0; channel < 3; ++channel) {
        const std::string c(1, char(channel));
        Save("wav", "stereo-" + std::to_string(channel), c + test::Wav(test::WavFormat{}, stereo));
        Save("wav", "buffered-" + std::to_string(channel),
             std::string(1, char(channel | 8)) + test::Wav(test::WavFormat{}, stereo));
        Save("ogg", "stereo-" + std::to_string(channel), c + test::EncodeOgg(3000));
    }
    Save("wav", "mono-odd-chunk",
         std::string(1, '\2') + test::Riff(test::FormatChunk(mono) + test::Chunk("LIST", "abc") +
                                           test::Chunk("data", "0123456789")));
    Save("ogg", "mono", std::string(1, '\1') + test::EncodeOgg(1500, 1, 11025));
    // A few KB of silence that state two minutes of samples.
    Save("ogg", "silence-minutes", std::string(1, '\0') + test::EncodeOgg(960000, 1, 8000, true));

    const fs::path cache = gOut / "cache-scratch.tmp";
    {
        auto writer = voAudioFileReader::CreateWriter(cache.string().c_str(),
                                                      voWAVHeader{1, 2, 22050, 88200, 4, 16});
        writer->Write(uint32_t(stereo.size()), stereo.data());
    }
    Save("wav", "cache", std::string(1, '\4') + ReadFile(cache));
    fs::remove(cache);

    Save("subtitles", "two-entries",
         "1\r\n00:00:01,500 --> 00:00:03,000\r\nNarrator: Hello\r\n\r\n# note\n"
         "2\n00:00:04,000 --> 00:00:05,000\nNo speaker here\n");
    // Sound records from the sound's writer: a plain one, and a positioned,
    // looping, fading one with effect settings.
    voResManager* mgr = fuzz::StartResManager();
    for (int variant = 0; variant < 2; ++variant) {
        crRef<fuzz::DevicelessSound> sound(new fuzz::DevicelessSound, crStealRef);
        if (variant == 1) {
            sound->SetProperty(voSound::kPropIs3DSound | voSound::kPropLooping, true);
            sound->SetMin(5);
            sound->SetMax(voSound::kUnboundedFalloff);
            sound->SetVolume(0.5f);
            sound->SetFadeInEffect(voSound::voFadeParams::kLogarithmic, 2.f);
            sound->SetFadeOutEffect(voSound::voFadeParams::kExponential, 1.f);
            sound->GetEAXSettings().Enable(true);
            sound->GetEAXSettings().SetOcclusionSoftValue(0.25f);
            sound->SetChannelSelect(voWin32Sound::kRightChannel);
        }
        crRAMStream out;
        sound->Write(&out, mgr);
        Save("sound", variant ? "positioned" : "plain", out);
    }
    // A grouped sound with three sub-sounds, as a creatable record.
    {
        crRef<voWin32GroupedSound> group(new voWin32GroupedSound, crStealRef);
        const uint32_t starts[] = {0, 1000, 3000};
        const float volumes[] = {1.f, 0.5f, 0.25f};
        group->SetPositionArray(3, starts, volumes);
        group->SetChannelSelect(voWin32Sound::kRightChannel);
        crRAMStream out;
        mgr->WriteCreatable(&out, group.Get());
        Save("creatable", "voWin32GroupedSound-positions", out);
    }
    fuzz::StopResManager();

    Save("subtitles", "bad-timing", "0x10\n1:2:3,4 --> 5\nDr.Who Two: text\n");
}

// An audible of three slots (the middle one empty) in a scene node, as a
// creatable record and in a page with its sounds and node; a random sound
// modifier with a plain group and one over a grouped sound, and an
// environmental region with its properties set, as creatable records.
void AudibleSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F02);
    if (mgr->CreatePage(loc, "FuzzAge", "Audible")) {
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        auto* audible = new voWinAudible;
        const voKey audibleKey = mgr->NewKey("Audible", audible, loc);
        std::vector<voKey> keys{nodeKey, audibleKey};
        for (int slot : {0, 2}) {
            auto* sound = new voWin32StaticSound;
            keys.push_back(mgr->NewKey(ST::format("Sound{}", slot), sound, loc));
            crRef<voGenRefMsg> ref(new voGenRefMsg(audibleKey, voRefMsg::kOnCreate, slot, 0),
                                   crStealRef);
            ref->SetRef(sound);
            audible->MsgReceive(ref.Get());
        }
        audible->SetSceneNode(nodeKey);

        crRAMStream record;
        mgr->WriteCreatable(&record, audible);
        Save("creatable", "voWinAudible-slots", record);

        SavePage(mgr, loc, "Audible", keys, "voWinAudible-slots");
        audible->SetSceneNode(voKey());
    }
    {
        crRef<voRandomSoundMod> mod(new voRandomSoundMod, crStealRef);
        voRandomSoundModGroup plain, grouped;
        plain.fIndices = {0, 2, 1};
        grouped.fIndices = {0, 1, 2, 3};
        grouped.fGroupedIdx = 1;
        mod->SetGroups({plain, grouped});
        mod->SetMode(voRandomCommandMod::kCoverall | voRandomCommandMod::kNoRepeats);
        mod->SetDelays(0.5f, 2.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voRandomSoundMod-groups", out);
    }
    {
        crRef<voEAXListenerMod> mod(new voEAXListenerMod, crStealRef);
        voEAXReverbProperties& p = *mod->GetListenerProps();
        p.ulEnvironment = 22;
        p.lRoom = -1200;
        p.flDecayTime = 4.f;
        p.ulFlags = 0x1f;
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voEAXListenerMod-props", out);
    }
    fuzz::StopResManager();
}

// Voice messages as the recorder sends them: a tone encoded by the engine's
// own Speex and Opus encoders, and raw samples, each in the message's poke
// form.
void VoiceSeeds() {
    const auto tone = [](int samples, int rate) {
        std::vector<int16_t> out(size_t(samples), 0);
        for (int i = 0; i < samples; ++i)
            out[size_t(i)] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate));
        return out;
    };
    const auto save = [](const std::string& name, uint8_t flags, uint8_t frames, const void* data,
                         size_t size) {
        crRef<voNetMsgVoice> msg(new voNetMsgVoice, crStealRef);
        msg->SetPlayerID(1234);
        msg->SetVoiceFlags(flags);
        msg->SetNumFrames(frames);
        msg->SetVoiceData(data, size);
        crRAMStream out;
        msg->PokeBuffer(&out, 0);
        Save("voice", name, out);
    };
    for (voVoiceEncoder* encoder : {voVoiceEncoder::GetSpeex(), voVoiceEncoder::GetOpus()}) {
        if (!encoder)
            continue;
        const int frames = 3;
        const std::vector<int16_t> in =
            tone(frames * encoder->GetFrameSize(), encoder->GetSampleRate());
        std::vector<uint8_t> packed(in.size(), 0);
        int length = 0;
        if (encoder->Encode(in.data(), frames, length, packed.data(), int(packed.size())))
            save(encoder->GetVoiceFlag() == (kEncoded | kEncodedOpus) ? "opus" : "speex",
                 encoder->GetVoiceFlag(), uint8_t(frames), packed.data(), size_t(length));
    }
    const std::vector<int16_t> raw = tone(800, 8000);
    save("raw", 0, 0, raw.data(), raw.size() * 2);
}

// Movies written by the test EBML writer: a plain one, two languages, a
// foreign codec, no duration, a picture of another size than stated.
void WebmSeeds() {
    test::WebmMovie plain;
    plain.colours = {{81, 90, 240}, {235, 128, 128}};
    plain.audio[0].packets = 4;
    Save("webm", "plain", test::WriteWebm(plain));
    test::WebmMovie languages = plain;
    languages.audio = {{"ger", 1, 2}, {"fre", 2, 2}};
    Save("webm", "languages", test::WriteWebm(languages));
    test::WebmMovie vp8 = plain;
    vp8.videoCodec = "V_VP8";
    Save("webm", "vp8", test::WriteWebm(vp8));
    test::WebmMovie open = plain;
    open.duration = false;
    Save("webm", "no-duration", test::WriteWebm(open));
    test::WebmMovie resized = plain;
    resized.width = 16;
    resized.height = 16;
    Save("webm", "resized", test::WriteWebm(resized));

    // Frames whose cost is far beyond their size: frames of a superframe,
    // a hidden intra-only frame and an inter frame that state a larger
    // picture than the track's, frames that all share one time, and a
    // sound of two-byte packets that each decode to 120 ms.
    const std::vector<std::string> keys = test::EncodeVp9(64, 48, {{81, 90, 240}});
    if (!keys.empty()) {
        const std::string& key = keys[0];
        const std::string rest = key.substr(10);
        const std::pair<const char*, std::string> sized[] = {
            {"superframe-larger-key",
             test::Vp9Superframe({key, test::Vp9WithStatedSize(key, 16384, 16384)})},
            {"superframe-hidden-intra-only",
             test::Vp9Superframe({key, test::Vp9NonKeyFrame(true, 16384, 16384, rest)})},
            {"inter-frame-states-size", test::Vp9NonKeyFrame(false, 1024, 1024, rest)},
            {"second-frame-without-index", key + test::Vp9WithStatedSize(key, 16384, 16384)},
        };
        for (const auto& [name, block] : sized) {
            test::WebmMovie movie = plain;
            movie.rawFrames = {block};
            Save("webm", name, test::WriteWebm(movie));
        }
    }
    Save("webm", "same-time-frames", test::SameTimeFramesMovie(20));
    test::WebmMovie longSound = plain;
    longSound.audio[0].packets = 400;
    longSound.audio[0].packet = test::kLongOpusPacket;
    Save("webm", "long-sound", test::WriteWebm(longSound));
}
