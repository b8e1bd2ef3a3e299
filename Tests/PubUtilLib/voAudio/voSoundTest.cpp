// The sound object with a small device sound that records the calls the
// sound makes to its device.
#include "voAudio/voSound.h"
#include "AudioTestSupport.h"
#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/vogAudioSys.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voPlate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

// Notes every device call: "play", "stop", "free", "vol=<gain>".
class RecordingSound : public voSound {
public:
    bool LoadSound(bool) override { return true; }
    float GetActualTimeSec() override { return 0.f; }
    void AddCallbacks(voSoundMsg*) override {}
    void RemoveCallbacks(voSoundMsg*) override {}

    std::vector<std::string> fCalls;
    bool fDevicePlaying = false;
    std::vector<float> fGains;

    std::string Calls() const {
        std::string out;
        for (const auto& c : fCalls)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }

    using voSound::IsWithinRange;

    // Volumes as the ranking pass and the fades leave them.
    void SetVolumes(float desired, float curr, float soft, float dist) {
        fDesiredVol = desired;
        fCurrVolume = curr;
        fSoftVolume = soft;
        fDistAttenuation = dist;
    }
    void SetCones(int32_t inner, int32_t outer) {
        fInnerCone = inner;
        fOuterCone = outer;
    }

protected:
    void ISetActualVolume(float volume) override {
        fGains.push_back(IAttenuatedVolume(volume));
        IUpdateDebugPlate();
    }
    void IActuallyStop() override {
        fCalls.push_back("stop");
        fDevicePlaying = false;
        voSound::IActuallyStop();
    }
    bool IActuallyPlaying() override { return fDevicePlaying; }
    void IActuallyPlay() override {
        fCalls.push_back("play");
        fDevicePlaying = true;
    }
    void IFreeBuffers() override { fCalls.push_back("free"); }
    void ISetActualTime(double) override {}
    bool IActuallyLoaded() override { return fDevicePlaying; }
    void IRefreshEAXSettings(bool) override {}
};

// A sound on a key of the current test manager, so that the audio system can
// find it; the key owns it.
RecordingSound* NewSound(const char* name) {
    auto* sound = new RecordingSound;
    static_cast<test::TestResMgr*>(crgResMgr::ResMgr())->MakeKey(name, sound);
    return sound;
}

void AdvanceTime(voSound* sound, float seconds) {
    voTimeMsg* msg = new voTimeMsg;
    msg->SetDelSeconds(seconds);
    sound->MsgReceive(msg);
    msg->UnRef();
}

TEST(voSoundTest, FadesFollowTheirCurve) {
    struct Case {
        uint8_t type;
        float expected; // volume after 1 s of a 2 s fade-in
    } cases[] = {
        {voSound::voFadeParams::kLinear, 0.5f},
        {voSound::voFadeParams::kLogarithmic, 0.25f},
        {voSound::voFadeParams::kExponential, 0.70710678f},
    };
    test::TestResMgrScope mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        RecordingSound* sound = NewSound("fader");
        sound->Activate(false);
        sound->SetMuted(false);
        sound->SetVolume(1.f);
        sound->SetVolume(0.f); // the fade starts from silence
        sound->SetVolume(1.f);
        sound->SetFadeInEffect(c.type, 2.f);
        // Silence it again: the fade starts from the current volume.
        sound->SetMuted(true);
        sound->SetMuted(false);
        sound->CalcSoftVolume(true, 0.f);
        sound->Play();
        ASSERT_TRUE(sound->IsFading());
        AdvanceTime(sound, 1.f);
        EXPECT_NEAR(sound->GetVolume(), c.expected, 1e-5f);
        AdvanceTime(sound, 1.5f);
        EXPECT_FLOAT_EQ(sound->GetVolume(), 1.f);
        EXPECT_FALSE(sound->IsFading());
        EXPECT_EQ(sound->GetCurrFade(), nullptr);
        sound->DeActivate();
    }
}

TEST(voSoundTest, DistanceAttenuationAndRangeSquareWithoutOverflow) {
    struct Case {
        int32_t max;
        float d2;
        bool is3D;
        float attenuation;
        bool inRange;
    } cases[] = {
        {100, 7500.f, true, 0.5f, true},
        {100, 5000.f, true, 1.f, true},
        {100, 10001.f, true, 0.f, false},
        {100, 1e12f, false, 1.f, true},
        // 50,000 squared does not fit 32 bits.
        {50000, 1.5e9f, true, 0.8f, true},
        {voSound::kUnboundedFalloff, 1e30f, true, 1.f, true},
    };
    test::TestResMgrScope mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        RecordingSound sound;
        sound.SetProperty(voSound::kPropIs3DSound, c.is3D);
        sound.SetMax(c.max);
        sound.CalcSoftVolume(true, c.d2);
        EXPECT_NEAR(sound.GetDistAttenuation(), c.attenuation, 1e-6f);
        EXPECT_FLOAT_EQ(sound.GetSoftVolume(), 1.f);
        const float d = std::sqrt(c.d2);
        float reported = 0.f;
        sound.SetPosition(crPoint3(d, 0.f, 0.f));
        EXPECT_EQ(sound.IsWithinRange(crPoint3(0.f, 0.f, 0.f), &reported), c.inRange);
        EXPECT_NEAR(reported, c.is3D ? c.d2 : 1.f, c.d2 * 1e-5f);
        sound.CalcSoftVolume(false, c.d2);
        EXPECT_EQ(sound.GetSoftVolume(), 0.f);
    }
}

TEST(voSoundTest, RanksFallWithDistanceBeyondTheMinimum) {
    test::TestResMgrScope mgr;
    RecordingSound sound;
    sound.SetProperty(voSound::kPropIs3DSound, true);
    sound.SetMin(10);
    sound.SetMax(110);
    sound.SetVolume(0.8f);
    sound.CalcSoftVolume(true, 50.f);
    EXPECT_EQ(sound.GetVolumeRank(), 0.f); // not playing
    sound.Activate(false);
    sound.Play();
    EXPECT_FLOAT_EQ(sound.GetVolumeRank(), 0.8f);
    // d² 6,100: |6,100 - 12,100| / (12,100 - 100) = 0.5.
    sound.CalcSoftVolume(true, 6100.f);
    EXPECT_NEAR(sound.GetVolumeRank(), 0.4f, 1e-6f);
    sound.SetMax(voSound::kUnboundedFalloff);
    EXPECT_FLOAT_EQ(sound.GetVolumeRank(), 0.8f);
    sound.DeActivate();
}

TEST(voSoundTest, LosingTheSourceFadesTheSoftVolumeOut) {
    struct Case {
        bool firstTime;
        float halfway;       // seconds to the middle of the fade
        float softAtHalfway; // soft volume there
    } cases[] = {
        // Twice the length (2 s) less the time (0): a 4-s fade.
        {false, 2.f, 0.5f},
        // At once: the fade has no length and ends on the next tick.
        {true, 0.f, 1.f},
    };
    test::TestResMgrScope mgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstTime);
        RecordingSound sound;
        sound.SetLength(2.0);
        sound.SetVolume(1.f);
        sound.Activate(false);
        sound.SetMuted(false);
        sound.CalcSoftVolume(true, 0.f);
        sound.Play();
        ASSERT_TRUE(sound.IsPlaying());
        sound.fCalls.clear();

        sound.UpdateSoftVolume(false, c.firstTime);
        EXPECT_TRUE(sound.IsNotHighEnoughPriority());
        ASSERT_TRUE(sound.IsFading());
        if (c.halfway > 0.f) {
            AdvanceTime(&sound, c.halfway);
            EXPECT_NEAR(sound.GetSoftVolume(), c.softAtHalfway, 1e-5f);
            EXPECT_EQ(sound.Calls(), "");
        }
        AdvanceTime(&sound, c.halfway + 0.01f);
        EXPECT_FALSE(sound.IsFading());
        EXPECT_EQ(sound.GetSoftVolume(), 0.f);
        EXPECT_EQ(sound.Calls(), "stop free");
        // Still playing for the scene: a source given back restarts it.
        EXPECT_TRUE(sound.IsPlaying());
        sound.DeActivate();
    }
}

TEST(voSoundTest, StartsWaitForSoftVolumeAndSynchedPlaysLoopOrStop) {
    const std::string log = InChild(10, [](std::ostream& out) {
        StartAudio();
        RecordingSound* sound = NewSound("deferred");
        sound->SetVolume(1.f);
        sound->Activate(false);
        // Soft volume 0: playing, but the device waits.
        sound->Play();
        out << "play " << sound->IsPlaying() << " [" << sound->Calls() << "]";
        sound->CalcSoftVolume(true, 0.f);
        sound->UpdateSoftVolume(true, false);
        out << " update [" << sound->Calls() << "]";

        for (bool looping : {true, false}) {
            RecordingSound* synched = NewSound(looping ? "looping" : "oneshot");
            synched->SetProperty(voSound::kPropLooping, looping);
            synched->SetLength(2.0);
            synched->Activate(false);
            synched->CalcSoftVolume(true, 0.f);
            synched->ISynchedPlay(crTimer::GetSysSeconds() - 10.0);
            out << " " << (looping ? "loop" : "once") << " " << synched->IsPlaying() << " ["
                << synched->Calls() << "]";
        }
    });
    EXPECT_EQ(log, "play 1 [] update [play] loop 1 [play] once 0 [stop free]");
}

// The audio system started with an age loaded, as the ranking pass needs.
voAudioSystem* StartAudioInAge() {
    StartAudio();
    voAgeLoadedMsg* loaded = new voAgeLoadedMsg;
    loaded->Send();
    return vogAudioSys::Sys();
}

TEST(voSoundTest, TheRankingPassKeepsTheBestAndFadesTheSlop) {
    const std::string log = InChild(10, [](std::ostream& out) {
        voAudioSystem* sys = StartAudioInAge();
        out << "limits " << voAudioSystem::GetMaxNumSounds() << "/"
            << voAudioSystem::GetNumSoundsSlop();

        // Ten sounds of falling volume; the fourth has a lower priority (a
        // higher number), which ranks it last, and is above the cutoff set
        // below.
        std::vector<RecordingSound*> sounds;
        for (int i = 0; i < 10; ++i) {
            RecordingSound* sound = NewSound(("s" + std::to_string(i)).c_str());
            sound->SetVolume(1.f - 0.05f * float(i));
            sound->SetPriority(i == 3 ? 5 : 1);
            sound->Activate(false);
            sound->CalcSoftVolume(true, 0.f);
            sound->Play();
            sounds.push_back(sound);
        }
        sys->IUpdateSoftSounds(crPoint3(0.f, 0.f, 0.f));
        out << " ranked " << sys->GetActiveSofts().size();
        // The best five may hold a source, two more fade, the rest stop.
        out << " denied ";
        for (RecordingSound* sound : sounds)
            out << sound->IsNotHighEnoughPriority();
        out << " order";
        for (const auto& entry : sys->GetActiveSofts())
            out << " " << entry.fSoundKey->GetName().c_str();

        vogAudioSys::SetPriorityCutoff(3);
        sys->IUpdateSoftSounds(crPoint3(0.f, 0.f, 0.f));
        out << " cutoff " << sys->GetActiveSofts().size() << " "
            << sys->GetSoftRegionSounds().size();
        for (RecordingSound* sound : sounds)
            sound->DeActivate();
        out << " left " << sys->GetNumRegisteredSounds();
    });
    EXPECT_EQ(log, "limits 5/2 ranked 10 denied 0001001111 order s0 s1 s2 s4 s5 s6 s7 s8 s9 "
                   "s3 cutoff 9 1 left 0");
}

// The ranked list keeps its order from one pass to the next, so a pass that
// finds it in order leaves it; one whose ranks have crossed sorts it again.
TEST(voSoundTest, RanksThatCrossBetweenPassesReorderTheRankedList) {
    const std::string log = InChild(10, [](std::ostream& out) {
        voAudioSystem* sys = StartAudioInAge();
        std::vector<RecordingSound*> sounds;
        for (int i = 0; i < 4; ++i) {
            RecordingSound* sound = NewSound(("s" + std::to_string(i)).c_str());
            sound->SetVolume(1.f - 0.1f * float(i));
            sound->Activate(false);
            sound->Play();
            sounds.push_back(sound);
        }
        auto order = [&](const char* when) {
            sys->IUpdateSoftSounds(crPoint3(0.f, 0.f, 0.f));
            out << when;
            for (const auto& entry : sys->GetActiveSofts())
                out << " " << entry.fSoundKey->GetName().c_str();
            out << ";";
        };
        order("first");
        order("same");
        sounds[0]->SetVolume(0.75f); // between s2 and s3
        order("crossed");
        sounds[3]->SetVolume(0.95f); // ahead of all
        order("again");
        for (RecordingSound* sound : sounds)
            sound->DeActivate();
    });
    EXPECT_EQ(log, "first s0 s1 s2 s3;same s0 s1 s2 s3;crossed s1 s2 s0 s3;again s3 s1 s2 s0;");
}

// Sounds leave the ranked list and come back as the listener moves, many in
// one pass when it jumps (a link, a teleport). Each list keeps the order its
// entries came in: every other sound stands where the listener goes, so each
// pass moves half of them across.
TEST(voSoundTest, SoundsLeavingAndJoiningTheRankingKeepTheirOrder) {
    const std::string log = InChild(10, [](std::ostream& out) {
        voAudioSystem* sys = StartAudioInAge();
        std::vector<RecordingSound*> sounds;
        for (int i = 0; i < 6; ++i) {
            RecordingSound* sound = NewSound(("s" + std::to_string(i)).c_str());
            sound->SetProperty(voSound::kPropIs3DSound, true);
            sound->SetMax(10);
            sound->SetPosition(crPoint3(i % 2 ? 100.f : 0.f, 0.f, 0.f));
            sound->SetVolume(1.f - 0.05f * float(i));
            sound->Activate(false);
            sound->Play();
            sounds.push_back(sound);
        }
        auto lists = [&](const char* where) {
            out << where << " ranked";
            for (const auto& entry : sys->GetActiveSofts())
                out << " " << entry.fSoundKey->GetName().c_str();
            out << " waiting";
            for (const auto& entry : sys->GetSoftRegionSounds())
                out << " " << entry.fSoundKey->GetName().c_str();
            out << ";";
        };
        for (float x : {0.f, 100.f, 1000.f, 0.f}) {
            sys->IUpdateSoftSounds(crPoint3(x, 0.f, 0.f));
            lists(std::to_string(int(x)).c_str());
        }
        for (RecordingSound* sound : sounds)
            sound->DeActivate();
        out << " left " << sys->GetNumRegisteredSounds();
    });
    EXPECT_EQ(log, "0 ranked s0 s2 s4 waiting s1 s3 s5;"
                   "100 ranked s1 s3 s5 waiting s0 s2 s4;"
                   "1000 ranked waiting s0 s2 s4 s1 s3 s5;"
                   "0 ranked s0 s2 s4 waiting s1 s3 s5; left 0");
}

// A key lets go of its sound and takes another between passes (the object
// paged out and read again, taking over the registration): the pass never
// reaches the sound that went, gives its entry back to the candidates, and
// ranks the sound the key names now, from either list.
TEST(voSoundTest, ThePassRanksTheSoundItsKeyNamesNow) {
    const std::string log = InChild(10, [](std::ostream& out) {
        voAudioSystem* sys = StartAudioInAge();
        RecordingSound* sound = NewSound("s0");
        const voKey key = sound->GetKey();
        auto play = [](RecordingSound* s) {
            s->SetVolume(1.f);
            s->Activate(false);
            s->Play();
            s->fGains.clear();
        };
        auto pass = [&](const char* when) {
            sys->IUpdateSoftSounds(crPoint3(0.f, 0.f, 0.f));
            out << when << " " << sys->GetActiveSofts().size() << "/"
                << sys->GetSoftRegionSounds().size();
        };
        // The key's object goes (its last reference is the key's) and another
        // takes its place on the key.
        auto replace = [&](bool withAnother) {
            static_cast<voKeyImp*>(key.GetKeyData())->UnRegister();
            sound = nullptr;
            if (!withAnother)
                return;
            sound = new RecordingSound;
            sound->SetKey(key);
            sound->SetRegistered(true);
            play(sound);
        };
        play(sound);
        pass("first");
        replace(true);
        pass(" replaced");
        out << " heard " << !sound->fGains.empty();
        replace(false);
        pass(" gone");
        replace(true);
        pass(" back");
        out << " heard " << !sound->fGains.empty();
        sound->DeActivate();
        out << " left " << sys->GetNumRegisteredSounds();
    });
    EXPECT_EQ(log, "first 1/0 replaced 1/0 heard 1 gone 0/1 back 1/0 heard 1 left 0");
}

// The "Active Sounds" display keeps its last 32 lines: the legend and one line
// per ranked sound, so with many sounds the legend and the best sounds scroll
// out and the display ends with the worst.
TEST(voSoundTest, TheActiveSoundsDisplayShowsTheLastLinesOfThePass) {
    struct Case {
        int sounds;
        std::string expected;
    };
    const Case cases[] = {
        {3, "9 Not streamed@ff00ff00 | 1 8.64 0.00 s2@ff00ff00"},
        {7, "13 Not streamed@ff00ff00 | 1 0.00 s6@ff808080"},
        {40, "32 1 0.00 s8@ff808080 | 1 0.00 s39@ff808080"},
    };
    for (const Case& c : cases) {
        const std::string log = InChild(10, [&](std::ostream& out) {
            StartAudioInAge();
            std::vector<RecordingSound*> sounds;
            for (int i = 0; i < c.sounds; ++i) {
                RecordingSound* sound = NewSound(("s" + std::to_string(i)).c_str());
                sound->SetVolume(1.f - 0.02f * float(i));
                sound->SetPriority(1);
                sound->Activate(false);
                sound->CalcSoftVolume(true, 0.f);
                sound->Play();
                sounds.push_back(sound);
            }
            vogAudioSys::Sys()->IUpdateSoftSounds(crPoint3(0.f, 0.f, 0.f));
            const auto lines = audiotest::AudioLog::Lines("Active Sounds");
            out << lines.size() << " " << lines.front() << " | " << lines.back();
            for (RecordingSound* sound : sounds)
                sound->DeActivate();
        });
        EXPECT_EQ(log, c.expected) << c.sounds << " sounds";
    }
}

TEST(voSoundTest, RecordsRoundTripAndAutoStartWhenStoredPlaying) {
    test::TestResMgrScope mgr;
    // Unkeyed, so that the record read back does not take over its key.
    RecordingSound recorded;
    RecordingSound* original = &recorded;
    original->SetMin(5);
    original->SetMax(voSound::kUnboundedFalloff);
    original->SetVolume(0.75f);
    original->SetFadeOutEffect(voSound::voFadeParams::kExponential, 1.5f);
    original->SetProperty(voSound::kPropIs3DSound, true);
    original->SetType(voSound::kAmbience);
    original->SetPriority(4);
    original->GetEAXSettings().Enable(true);
    original->GetEAXSettings().fRoom = -300;
    original->GetEAXSettings().SetOcclusionSoftValue(0.5f);
    original->Activate(false);
    original->CalcSoftVolume(true, 0.f);
    original->Play();
    ASSERT_TRUE(original->IsPlaying());

    crRAMStream first;
    original->Write(&first, mgr.Get());
    first.Rewind();
    RecordingSound copy;
    copy.Read(&first, mgr.Get());
    EXPECT_TRUE(first.AtEnd());
    // Stored as playing: it auto-starts, which before activation only marks it.
    EXPECT_TRUE(copy.IsPropertySet(voSound::kPropAutoStart));
    EXPECT_TRUE(copy.GetPlayOnReactivate());
    EXPECT_FALSE(copy.IsPlaying());
    EXPECT_EQ(copy.GetMax(), voSound::kUnboundedFalloff);
    EXPECT_EQ(copy.GetMin(), 5);
    EXPECT_FLOAT_EQ(copy.GetMaxVolume(), 0.75f);
    EXPECT_EQ(copy.GetType(), voSound::kAmbience);
    EXPECT_EQ(copy.GetPriority(), 4);
    EXPECT_EQ(copy.GetEAXSettings().fRoom, -300);
    EXPECT_FLOAT_EQ(copy.GetEAXSettings().GetOcclusionSoftValue(), 0.5f);

    // Written again it gives the same record, apart from the playing byte
    // (the copy is not playing) and the auto-start bit it gained.
    crRAMStream second;
    copy.Write(&second, mgr.Get());
    EXPECT_EQ(second.GetEOF(), first.GetEOF());

    // Cut records are refused.
    for (uint32_t cut : {1u, 20u, 60u}) {
        crRAMStream part;
        part.Write(std::min(cut, first.GetEOF()), first.GetData());
        part.Rewind();
        RecordingSound refused;
        refused.Read(&part, mgr.Get());
        EXPECT_FALSE(refused.IsPlaying());
    }
    // Deactivated while playing: the fade-out runs, then the device stops.
    original->DeActivate();
    EXPECT_TRUE(original->IsFading());
    // (Without an initialised audio system Play asks the device at once as
    // well; a real device refuses that first call.)
    EXPECT_EQ(original->Calls(), "play play");
    AdvanceTime(original, 2.f);
    EXPECT_FALSE(original->IsFading());
    EXPECT_EQ(original->Calls(), "play play stop free");
}

} // namespace

namespace {

uint32_t Pixel(const voMipmap* mip, uint32_t x, uint32_t y) {
    return voPixel32::Load(mip->GetImage() + size_t(y) * mip->GetRowBytes() + size_t(x) * 4);
}

// The volume graph is made on the first sample of the sound it follows,
// plots the four volumes of each sample in its newest column, ignores other
// sounds, hides when any sound registers, and never follows a deleted sound.
TEST(voSoundTest, TheVolumeGraphFollowsTheDebugSound) {
    const std::string log = InChild(10, [](std::ostream& out) {
        voPlateManager plates;
        voPlateManager::SetInstance(&plates);
        StartAudio();
        RecordingSound* a = NewSound("a");
        RecordingSound* b = NewSound("b");
        a->Activate(false);
        b->Activate(false);

        a->SetVolumes(0.8f, 0.6f, 0.4f, 0.2f);
        a->RefreshVolume();
        out << "unchosen " << (plates.GetFirstPlate() != nullptr);

        voSound::SetCurrDebugPlateSound(a);
        b->RefreshVolume();
        out << " other " << (plates.GetFirstPlate() != nullptr);
        a->RefreshVolume();
        voGraphPlate* graph = voSound::GetDebugPlate();
        if (!graph || plates.GetFirstPlate() != graph) {
            out << " no graph";
            return;
        }
        const crMatrix44& xf = graph->GetTransform();
        out << " graph " << graph->IsVisible() << " " << graph->GetTitle().c_str() << " "
            << graph->GetImageWidth() << "x" << graph->GetImageHeight() << " size " << xf.fMap[0][0]
            << "x" << xf.fMap[1][1] << " at " << xf.fMap[0][3] << "," << xf.fMap[1][3] << " labels";
        for (size_t i = 0; i < graph->GetNumLabels(); ++i)
            out << " " << graph->GetLabelText(i).c_str();
        out << " heights";
        for (int32_t h : graph->GetLastValues())
            out << " " << h;
        // Each line's new point sits in the newest column, the height's row
        // counted up from the bottom axis.
        const voMipmap* mip = graph->GetMipmap();
        const uint32_t W = mip->GetWidth(), H = mip->GetHeight();
        out << " plotted";
        for (int32_t h : graph->GetLastValues())
            out << " " << (Pixel(mip, W - 3, uint32_t(int32_t(H) - 3 - h)) == 0xFF00FF00);

        // A registering sound releases the graph and hides it.
        RecordingSound* c = NewSound("c");
        c->Activate(false);
        a->SetVolumes(0.1f, 0.1f, 0.1f, 0.1f);
        a->RefreshVolume();
        out << " registered " << graph->IsVisible() << " "
            << (voSound::GetCurrDebugPlateSound() == nullptr) << " " << graph->GetLastValues()[0];

        {
            RecordingSound gone;
            voSound::SetCurrDebugPlateSound(&gone);
        }
        out << " deleted " << (voSound::GetCurrDebugPlateSound() == nullptr);
        for (RecordingSound* s : {a, b, c})
            s->DeActivate();
        voPlateManager::SetInstance(nullptr);
    });
    EXPECT_EQ(log, "unchosen 0 other 0 graph 1 a 128x128 size 0.5x0.25 at -0.5,0 labels Desired "
                   "Curr Soft Dist heights 98 73 49 24 plotted 1 1 1 1 registered 0 1 98 "
                   "deleted 1");
}

// The proxy of a sound's range: two spheres around an omnidirectional sound,
// otherwise two cones along z, both in the drawable the first shape made.
// The shapes are the drawable generator's, handed over as an audible does;
// before that a proxy adds nothing.
TEST(voSoundTest, TheProxyShowsTheRangeAsSpheresOrCones) {
    struct Case {
        const char* name;
        int32_t inner, outer;
        // Extent of each shape around the sound: half-width across, and
        // along z from .. to.
        float across[2], zLo[2], zHi[2];
    };
    constexpr float kPi = std::numbers::pi_v<float>;
    const float tan45 = 1.f, tan60 = std::tan(kPi / 3.f), tan120 = std::tan(2.f * kPi / 3.f);
    const Case cases[] = {
        {"spheres", 90, 360, {10, 40}, {-10, -40}, {10, 40}},
        {"cones", 90, 120, {40 * tan45, 10 * tan60}, {-40, -10}, {0, 0}},
        // Past 179 degrees a cone turns to +z.
        {"wide outer cone", 90, 240, {40 * tan45, -10 * tan120}, {-40, 0}, {0, 10}},
    };
    for (const Case& c : cases) {
        const std::string log = InChild(10, [&](std::ostream& out) {
            RecordingSound* sound = NewSound("s");
            sound->SetMin(10);
            sound->SetMax(40);
            sound->SetCones(c.inner, c.outer);
            crMatrix44 l2w;
            l2w.MakeTranslateMat(crVector3(100.f, 0.f, 0.f));
            std::vector<uint32_t> idx;
            if (sound->CreateProxy(l2w, nullptr, idx, nullptr) || !idx.empty()) {
                out << "a proxy without shapes";
                return;
            }
            voSound::SetProxyShapes({&voDrawableGenerator::GenerateSphericalDrawable,
                                     &voDrawableGenerator::GenerateConicalDrawable});
            voDrawableSpans* draw = sound->CreateProxy(l2w, nullptr, idx, nullptr);
            if (!draw || idx.size() != 2) {
                out << "no proxy";
                return;
            }
            for (int shape = 0; shape < 2; ++shape) {
                const crBounds3Ext& bnd = draw->GetWorldBounds(idx[size_t(shape)]);
                const float half = (bnd.GetMaxs().fX - bnd.GetMins().fX) / 2.f;
                const float centre = (bnd.GetMaxs().fX + bnd.GetMins().fX) / 2.f;
                // The rings are polygons inside the round outline.
                const bool across = half <= c.across[shape] * 1.01f + 1e-3f &&
                                    half >= c.across[shape] * 0.7f &&
                                    std::fabs(centre - 100.f) < 1.f;
                const bool along = std::fabs(bnd.GetMins().fZ - c.zLo[shape]) < 1e-3f &&
                                   std::fabs(bnd.GetMaxs().fZ - c.zHi[shape]) < 1e-3f;
                out << across << along;
            }
            // Tints: the first shape (1, 0.5, 0.5), the second (0.25, 0.25, 0.5)
            // over the faux shading, so one channel is twice the two equal
            // others (a cone's apex, lit past full, is left out).
            for (size_t shape = 0; shape < draw->GetNumSourceSpans() && shape < 2; ++shape) {
                const auto& colors = draw->GetSourceSpan(shape)->fDiffuseRGBA;
                bool tinted = colors.size() > 1;
                for (size_t v = 1; v < colors.size(); ++v) {
                    const uint32_t argb = colors[v];
                    const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF),
                              b = int(argb & 0xFF);
                    tinted &= shape == 0 ? (g == b && std::abs(r - 2 * g) <= 2)
                                         : (r == g && std::abs(b - 2 * r) <= 2);
                }
                out << (tinted ? "t" : "-");
            }
            // A given drawable receives both shapes.
            std::vector<uint32_t> more;
            out << " " << (sound->CreateProxy(l2w, nullptr, more, draw) == draw) << more.size();
        });
        EXPECT_EQ(log, "1111tt 12") << c.name;
    }
}

} // namespace
