// The device sound over a static source on OpenAL Soft's null back-end, and
// its callback events, in child processes (see AudioTestSupport.h).
#include "voAudio/voWin32Sound.h"
#include "AudioTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/vogAudioSys.h"
#include "voPlate.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

// A device sound over one static buffer of silence in the given format.
class TestDeviceSound : public voWin32Sound {
public:
    // These defaults give 2-byte frames at 88,200 bytes a second. The callback test below depends
    // on that rate: its half-second time event is expected at byte 44,100.
    uint16_t fChannels = 1, fBits = 16;
    uint32_t fRate = 44100;

    // The argument is ignored, so a test chooses a 3-D or flat sound through the sound's
    // properties and not through this call. The play test never calls it directly; there the
    // buffer appears because starting the sound loads it.
    bool LoadSound(bool) override {
        voWAVHeader h;
        h.fFormatTag = voWAVHeader::kPCMFormatTag;
        h.fNumChannels = fChannels;
        h.fBitsPerSample = fBits;
        h.fNumSamplesPerSec = fRate;
        // The block align must be set before the byte rate, which is derived from it: 1 channel *
        // 16 bits / 8 = 2 bytes, then 44,100 * 2 = 88,200 bytes a second.
        h.fBlockAlign = uint16_t(fChannels * fBits / 8);
        h.fAvgBytesPerSec = fRate * h.fBlockAlign;
        std::vector<uint8_t> data(4000, 0);
        fDSoundBuffer = new voDSoundBuffer(4000, h, true, false, true, false);
        fTotalBytes = 4000;
        return fDSoundBuffer->FillBuffer(data.data(), 4000, &h);
    }
    float GetActualTimeSec() override { return 0.f; }
    void ISetActualTime(double) override {}
    // Starts the device buffer, marks the sound as playing and then sends the start callbacks, so
    // every start counts as one delivery in the repeats test. A sound with no start callback filed
    // has no such event, hence the null check.
    void IDerivedActuallyPlay() override {
        fDSoundBuffer->Play();
        fReallyPlaying = true;
        if (voSoundEvent* event = IFindEvent(voSoundEvent::kStart))
            event->SendCallbacks();
    }
    // Full strength from the ranking, which no audio pass gives here.
    void Audible() {
        // With these factors at 1 the source gain comes down to the volume a test sets, so 0.5 is
        // read back as 0.5. The property bit is or-ed in to leave the other properties as they
        // were.
        fSoftVolume = 1.f;
        fDistAttenuation = 1.f;
        fProperties |= kPropDontFade;
    }
    // Asks OpenAL itself for the gain, not the sound. A gain can't be negative, so a -1 in the
    // output means that the query failed.
    float SourceGain() {
        ALfloat gain = -1.f;
        alGetSourcef(fDSoundBuffer->GetSource(), AL_GAIN, &gain);
        return gain;
    }
    using voWin32Sound::IActuallyPlay;
    using voWin32Sound::IActuallyPlaying;
    using voWin32Sound::IActuallyStop;
};

// The cast is unchecked: the resource manager must be the test one. The key's name matters beyond
// lookup, as it shows up in the log line the play test expects and as the title of the debug
// graph.
TestDeviceSound* NewSound(const char* name) {
    auto* sound = new TestDeviceSound;
    static_cast<test::TestResMgr*>(crgResMgr::ResMgr())->MakeKey(name, sound);
    return sound;
}

// The parameter must be one of the three-component source vectors, such as position, velocity or
// direction, because OpenAL writes three floats into the array.
std::string Vec(uint32_t source, ALenum param) {
    ALfloat v[3] = {};
    alGetSourcefv(source, param, v);
    std::ostringstream out;
    out << "(" << v[0] << "," << v[1] << "," << v[2] << ")";
    return out.str();
}

TEST(voWin32SoundTest, ParametersReachTheSourceInLibraryCoordinates) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        TestDeviceSound* sound = NewSound("params");
        sound->LoadSound(true);
        // An outer volume of -2500 is expected to arrive at the source as a cone outer gain of
        // 0.5.
        sound->SetOuterVolume(-2500);
        sound->SetMin(5);
        sound->SetMax(50);
        sound->SetConeAngles(90, 180);
        // Directions and positions change axes on the way to OpenAL: (x, y, z) becomes (x, z, -y).
        // So (1, 2, 3) is read back as (1, 3, -2), and the position (4, 5, 6) as (4, 6, -5).
        sound->SetConeOrientation(1.f, 2.f, 3.f);
        sound->SetPosition(crPoint3(4.f, 5.f, 6.f));
        // The velocity is not passed on to the source: despite these values, the expected reading
        // is (0, 0, 0).
        sound->SetVelocity(crVector3(7.f, 8.f, 9.f));
        const uint32_t src = sound->GetDSoundBuffer()->GetSource();
        ALfloat outer = 0, rolloff = 0;
        // The distances and angles set above are whole numbers, so reading them back as integers
        // loses nothing.
        ALint ref = 0, max = 0, inner = 0, outerAngle = 0;
        alGetSourcef(src, AL_CONE_OUTER_GAIN, &outer);
        alGetSourcef(src, AL_ROLLOFF_FACTOR, &rolloff);
        alGetSourcei(src, AL_REFERENCE_DISTANCE, &ref);
        alGetSourcei(src, AL_MAX_DISTANCE, &max);
        alGetSourcei(src, AL_CONE_INNER_ANGLE, &inner);
        alGetSourcei(src, AL_CONE_OUTER_ANGLE, &outerAngle);
        out << "outer " << outer << " rolloff " << rolloff << " dist " << ref << "/" << max
            << " cone " << inner << "/" << outerAngle << " dir " << Vec(src, AL_DIRECTION)
            << " pos " << Vec(src, AL_POSITION) << " vel " << Vec(src, AL_VELOCITY);
        // A GUI sound is placed at the listener whatever it is given.
        sound->SetType(voSound::kGUISound);
        // The same point as before is given again, now that the type has changed. Were the type
        // ignored, the source would still be at (4, 6, -5) and the comparison with the listener,
        // which uses the same axis change, would fail.
        sound->SetPosition(crPoint3(4.f, 5.f, 6.f));
        crPoint3 l = vogAudioSys::GetCurrListenerPos();
        ALfloat p[3] = {};
        alGetSourcefv(src, AL_POSITION, p);
        out << " gui at listener " << (p[0] == l.fX && p[1] == l.fZ && p[2] == -l.fY);
    });
    EXPECT_EQ(out, "outer 0.5 rolloff 0.3048 dist 5/50 cone 90/180 dir (1,3,-2) pos (4,6,-5) "
                   "vel (0,0,0) gui at listener 1");
}

// A 3-D sound is held at gain 0 until it is told where it is, so that it isn't heard from a wrong
// place first. A flat sound has no such wait and has its gain of 0.5 before any position arrives.
TEST(voWin32SoundTest, ThreeDimensionalGainWaitsForTheFirstPosition) {
    struct Case {
        bool is3D;
        std::string expected;
    } cases[] = {
        {true, "before 0 awaiting 1 after 0.5 awaiting 0"},
        {false, "before 0.5 awaiting 0 after 0.5 awaiting 0"},
    };
    for (const auto& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            StartAudio();
            TestDeviceSound* sound = NewSound("gain");
            sound->Audible();
            // This property is what separates the two cases, since the test sound's loader ignores
            // its argument. It is set before the load and before any volume reaches the source.
            sound->SetProperty(voSound::kPropIs3DSound, c.is3D);
            sound->LoadSound(c.is3D);
            sound->SetMuted(false);
            sound->SetVolume(0.5f);
            sound->RefreshVolume();
            out << "before " << sound->SourceGain() << " awaiting " << sound->IsAwaitingPosition();
            // No volume call follows this one, so setting the position must by itself lift the
            // gain of the 3-D sound from 0 to 0.5 and end the wait.
            sound->SetPosition(crPoint3(1.f, 2.f, 3.f));
            out << " after " << sound->SourceGain() << " awaiting " << sound->IsAwaitingPosition();
        });
        EXPECT_EQ(out, c.expected) << "3-D " << c.is3D;
    }
}

TEST(voWin32SoundTest, PlayStartsTheSourceAndStopStopsIt) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        TestDeviceSound* sound = NewSound("play");
        // Keeps the device buffer, and with it the source number read below, alive across the
        // stops. Without it the first stop would free the buffer and the later state queries would
        // have no source to ask.
        sound->SetProperty(voSound::kPropDisableLOD, true);
        sound->IActuallyPlay();
        const uint32_t src = sound->GetDSoundBuffer()->GetSource();
        ALint state = 0;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        out << "playing " << (state == AL_PLAYING) << " flagged " << sound->IActuallyPlaying();
        sound->IActuallyStop();
        // OpenAL reports a source that never played as initial, not stopped, so this state also
        // confirms that the earlier start took effect.
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        out << " stopped " << (state == AL_STOPPED) << " flagged " << sound->IActuallyPlaying();
        // A source playing behind the sound's back is stopped and logged.
        alSourcePlay(src);
        // The sound's own flag is already false here because OpenAL was started directly. The stop
        // must therefore look at the real source state, not just at the flag, to silence the
        // source and write the warning.
        sound->IActuallyStop();
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        out << " stray stopped " << (state == AL_STOPPED) << " "
            << audiotest::AudioLog::Find("BUFFER FLAGGED AS STOPPED");
        // Load on demand frees the device buffer after a stop.
        sound->SetProperty(voSound::kPropDisableLOD, false);
        // Nothing is playing by now, yet the stop still releases the device buffer once the
        // property no longer holds it.
        sound->IActuallyStop();
        out << " freed " << (sound->GetDSoundBuffer() == nullptr);
    });
    EXPECT_EQ(out, "playing 1 flagged 1 stopped 1 flagged 0 stray stopped 1 WARNING: BUFFER "
                   "FLAGGED AS STOPPED BUT NOT STOPPED - play@ffff0000; freed 1");
}

// Returns a message whose reference belongs to the caller, who releases it after adding it to a
// sound message. The repeats count deliveries after the first: 0 gives one delivery, 2 gives
// three, and -1 never runs out.
voEventCallbackMsg* Callback(voEventCallbackMsg::CallbackEvent event, float time = 0.f,
                             int16_t repeats = 0) {
    auto* cb = new voEventCallbackMsg;
    cb->SetEvent(event);
    cb->SetEventTime(time);
    cb->SetRepeats(repeats);
    return cb;
}

// Delivers what was sent asynchronously: a plain send drains the queue.
void Drain() {
    (new test::TestMsg("drain"))->Send();
}

// Writes each event as kind@time x callbacks, in the order the sound holds them. For example
// 2@44100x1 is a time event at byte 44,100 with one callback.
std::string Events(const voWin32Sound& sound) {
    std::string out;
    for (const voSoundEvent* e : sound.GetSoundEvents())
        out += (out.empty() ? "" : " ") + std::to_string(int(e->GetType())) + "@" +
               std::to_string(e->GetTime()) + "x" + std::to_string(e->GetNumCallbacks());
    return out;
}

TEST(voWin32SoundTest, CallbacksAreFiledByKindAndBytePosition) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        TestDeviceSound* sound = NewSound("events");
        sound->LoadSound(false);
        voSoundMsg* msg = new voSoundMsg;
        msg->SetCmd(voSoundMsg::kAddCallbacks);
        voEventCallbackMsg* start1 = Callback(voEventCallbackMsg::kStart);
        voEventCallbackMsg* start2 = Callback(voEventCallbackMsg::kStart);
        voEventCallbackMsg* time = Callback(voEventCallbackMsg::kTime, 0.5f);
        voEventCallbackMsg* reverse = Callback(voEventCallbackMsg::kReverse);
        voEventCallbackMsg* end = Callback(voEventCallbackMsg::kEnd);
        // The order is mixed on purpose: the two start callbacks must share one event although a
        // time callback comes between them. The reverse and end callbacks both land in the stop
        // event, which is why it counts two.
        for (voEventCallbackMsg* cb : {start1, time, start2, reverse, end}) {
            msg->AddCallback(cb);
            cb->UnRef();
        }
        voMessage* other = new test::TestMsg("not an event"); // ignored
        msg->AddCallback(other);
        other->UnRef();
        sound->MsgReceive(msg);
        // Kinds: kStart 0, kStop 1, kTime 2; 0.5 s of 44,100 Hz 16-bit mono.
        out << Events(*sound);
        // The same message is used again with its callbacks still attached, so the removal names
        // exactly what was added. Clearing the command first keeps the add command from being
        // carried out a second time.
        msg->ClearCmd();
        msg->SetCmd(voSoundMsg::kRemoveCallbacks);
        sound->MsgReceive(msg);
        out << " | " << Events(*sound);
        msg->UnRef();
    });
    EXPECT_EQ(out, "0@0x2 2@44100x1 1@0x2 | ");
}

// A sound's callbacks are this client's own: a sound command read from the
// network (another player's) files none.
TEST(voWin32SoundTest, NoCallbacksFromTheNetwork) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        TestDeviceSound* sound = NewSound("events");
        sound->LoadSound(false);
        // Both rounds use one sound, remote first. The final count of one callback therefore shows
        // that the remote message left nothing behind, even for later.
        for (bool remote : {true, false}) {
            voSoundMsg* msg = new voSoundMsg;
            msg->SetCmd(voSoundMsg::kAddCallbacks);
            voEventCallbackMsg* start = Callback(voEventCallbackMsg::kStart);
            msg->AddCallback(start);
            start->UnRef();
            msg->SetBCastFlag(voMessage::kNetCreatedRemotely, remote);
            sound->MsgReceive(msg);
            out << (remote ? "remote:" : " local:") << Events(*sound);
            msg->UnRef();
        }
    });
    EXPECT_EQ(out, "remote: local:0@0x1");
}

TEST(voWin32SoundTest, CallbacksFireUntilTheirRepeatsAreUsedUp) {
    struct Case {
        int16_t repeats;
        bool net;
        int owned;
        std::string expected; // deliveries after each of four starts, then events left
    } cases[] = {
        {0, false, 1, "1 1 1 1 left 0"},
        {2, false, 1, "1 2 3 3 left 0"},
        {-1, false, 1, "1 2 3 4 left 1"},
        // Only the owning client sends networked callbacks.
        {-1, true, 0, "0 0 0 0 left 1"},
        {-1, true, 1, "1 2 3 4 left 1"},
    };
    for (const auto& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            StartAudio();
            test::NetAppScope net;
            net->fOwned = c.owned;
            auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
            auto* listener = new test::RecordingReceiver;
            mgr->MakeKey("listener", listener);
            TestDeviceSound* sound = NewSound("repeats");
            // Keeps the device buffer through the four stops, so every pass restarts the same
            // loaded sound.
            sound->SetProperty(voSound::kPropDisableLOD, true);
            sound->LoadSound(false);
            voEventCallbackMsg* cb = Callback(voEventCallbackMsg::kStart, 0.f, c.repeats);
            cb->AddReceiver(listener->GetKey());
            voSoundMsg* msg = new voSoundMsg;
            msg->SetCmd(voSoundMsg::kAddCallbacks);
            // The callback takes the carrying message's network setting.
            msg->SetBCastFlag(voMessage::kNetPropagate, c.net);
            msg->AddCallback(cb);
            cb->UnRef();
            sound->MsgReceive(msg);
            msg->UnRef();
            // The callbacks are queued, so the count is read after the drain. It is a running
            // total: with 2 repeats it goes 1, 2, 3 and stays at 3, because the event is dropped
            // once its last callback is used up.
            for (int i = 0; i < 4; ++i) {
                sound->IActuallyPlay();
                sound->IActuallyStop();
                Drain();
                out << listener->Count(voEventCallbackMsg::Index()) << " ";
            }
            out << "left " << sound->GetSoundEvents().size();
        });
        EXPECT_EQ(out, c.expected) << "repeats " << c.repeats << " net " << c.net;
    }
}

TEST(voWin32SoundTest, AFailedPlaySendsEveryEventAndStops) {
    std::string out = InChild(0, [](std::ostream& out) {
        // No audio system: the play cannot start a source.
        auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
        auto* listener = new test::RecordingReceiver;
        mgr->MakeKey("listener", listener);
        TestDeviceSound* sound = NewSound("failed");
        sound->SetProperty(voSound::kPropLooping, true);
        sound->Activate(false);
        voSoundMsg* msg = new voSoundMsg;
        msg->SetCmd(voSoundMsg::kAddCallbacks);
        // Unlimited repeats are needed for the expected total of three. With 0 repeats the stop
        // callback would be used up by its first delivery and could not be sent again by the stop
        // that follows.
        for (auto event : {voEventCallbackMsg::kStart, voEventCallbackMsg::kStop}) {
            voEventCallbackMsg* cb = Callback(event, 0.f, -1);
            cb->AddReceiver(listener->GetKey());
            msg->AddCallback(cb);
            cb->UnRef();
        }
        sound->MsgReceive(msg);
        msg->UnRef();
        sound->Play();
        Drain();
        // Both events, then the stop event once more from the stop.
        out << "sent " << listener->Count(voEventCallbackMsg::Index()) << " playing "
            << sound->IsPlaying() << " again " << sound->GetPlayOnReactivate();
    });
    EXPECT_EQ(out, "sent 3 playing 0 again 1");
}

} // namespace

// The volume graph follows the device sound it is told to follow: each
// volume it sets adds a sample, with or without a loaded source.
TEST(voWin32SoundTest, EachVolumeSetFeedsTheDebugGraph) {
    std::string out = InChild(0, [](std::ostream& out) {
        voPlateManager plates;
        // The plate manager has to be installed before a sound is followed, since the graph is a
        // plate. It is a local object, so the instance is reset at the end, before the object goes
        // away.
        voPlateManager::SetInstance(&plates);
        StartAudio();
        TestDeviceSound* sound = NewSound("graphed");
        sound->Activate(false);
        // The sound must be followed before its volume is refreshed. It was never loaded, so this
        // runs the path without a source.
        voSound::SetCurrDebugPlateSound(sound);
        sound->RefreshVolume();
        voGraphPlate* graph = voSound::GetDebugPlate();
        out << "graph " << (graph != nullptr);
        if (graph)
            out << " shown " << graph->IsVisible() << " title " << graph->GetTitle().c_str();
        voSound::SetCurrDebugPlateSound(nullptr);
        voPlateManager::SetInstance(nullptr);
    });
    EXPECT_EQ(out, "graph 1 shown 1 title graphed");
}
