// The static, link and grouped sounds over sample data held in a sound
// buffer's record, on OpenAL Soft's null back-end in child processes (see
// AudioTestSupport.h).
#include "voAudio/voWin32StaticSound.h"
#include "AudioTestSupport.h"
#include "CoreLib/crStream.h"
#include "support/NetAppDouble.h"
#include "support/TestResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/voWin32GroupedSound.h"
#include "voAudio/voWin32LinkSound.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLinkEffectsMsg.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

// The cast is unchecked, so this holds only where the test resource manager is installed.
test::TestResMgr* Mgr() {
    return static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
}

// A sound buffer whose record carries its samples, on a key of its own.
voKey NewSoundBuffer(const char* name, const voWAVHeader& header, uint32_t bytes) {
    // Builds the record by hand and lets the sound buffer read it back. The fields must be written
    // in the order its reader takes them: the keyed object part, the 32-bit values, the file name,
    // the header and then the samples.
    crRAMStream page;
    {
        // This object exists just to write the keyed object part. The qualified call below skips
        // the class's own writer, which would add the rest of the record, and the reference is
        // dropped at the closing brace.
        crRef<voSoundBuffer> blank(new voSoundBuffer, crStealRef);
        blank->crKeyedObject::Write(&page, Mgr());
    }
    page.WriteLE32(0);
    page.WriteLE32(bytes);
    page.WriteSafeString(ST::format("{}.wav", name));
    uint8_t head[voWAVHeader::kSize];
    header.ToBytes(head);
    page.Write(sizeof(head), head);
    // A ramp, so every sub-sound's bytes differ.
    for (uint32_t i = 0; i < bytes; ++i)
        page.WriteByte(uint8_t(i * 7));
    // Writing left the stream at its end, so it has to go back to the start before the reader can
    // find the record.
    page.Rewind();
    auto* buffer = new voSoundBuffer;
    buffer->Read(&page, Mgr());
    // The key's name differs from the file name in the record, so a log line shows which of the
    // two it was built from.
    return Mgr()->MakeKey(ST::format("{}.buffer", name), buffer);
}

// Fills a header for 16-bit PCM. At 1000 Hz, mono gives 2-byte frames and 2000 bytes a second, and
// stereo gives 4-byte frames and 4000 bytes a second. The lengths expected in the tests below
// follow from these figures.
voWAVHeader Format(uint16_t channels, uint32_t rate) {
    return voWAVHeader{1, channels, rate, rate * 2u * channels, uint16_t(2 * channels), 16};
}

// Reaches the protected parts of a sound for the checks below.
template <class Base>
class Open : public Base {
public:
    // Sets the key directly, in place of reading a record that names the buffer. The base is a
    // template parameter, so its members are found only through the this pointer.
    void Use(const voKey& buffer) { this->fDataBufferKey = buffer; }
    // Full strength from the ranking, which no audio pass gives here.
    void Audible() {
        this->fSoftVolume = 1.f;
        this->fDistAttenuation = 1.f;
    }
    int SourceState() {
        ALint state = 0;
        alGetSourcei(this->fDSoundBuffer->GetSource(), AL_SOURCE_STATE, &state);
        return state;
    }
    // Gives the bytes OpenAL holds now, which can be fewer than the device buffer was made for. A
    // group whose largest part is 2000 bytes reports 1000 here while a 1000-byte part is selected.
    // The device buffer must exist.
    int BufferSize() {
        ALint size = 0;
        alGetBufferi(this->fDSoundBuffer->GetStaticBuffer(), AL_SIZE, &size);
        return size;
    }
    bool Failed() const { return this->fFailed; }
    // Reads the field itself. A grouped sound's length call can answer differently, 0.5 against a
    // stored 0 for instance, and the tests compare the two.
    double StoredLength() const { return this->fLength; }
    using Base::IActuallyPlay;
    using Base::IActuallyPlaying;
    using Base::ISetActualTime;
};

using StaticSound = Open<voWin32StaticSound>;
using LinkSound = Open<voWin32LinkSound>;

class GroupedSound : public Open<voWin32GroupedSound> {
public:
    using voWin32GroupedSound::IFillCurrentSound;
    using voWin32GroupedSound::IGetDataLength;
    using voWin32GroupedSound::IGetDataPointer;
    // The start of the whole group's samples. Subtracting it from the current data pointer gives
    // the byte offset of the selected sub-sound, once the data has been loaded.
    const uint8_t* Data() const { return fDataBuffer->GetData(); }
};

// The sound gets its key before its data, so log lines can name it. Passing a null key as the
// buffer leaves the sound waiting for one.
template <class T>
T* NewSound(const char* name, const voKey& buffer) {
    auto* sound = new T;
    Mgr()->MakeKey(name, sound);
    sound->Use(buffer);
    return sound;
}

// The start positions are byte offsets into the data, and each sub-sound runs to the next start or
// to the end of the data. The sub-sounds share the volume 0.5, which a selection is expected to
// make the sound's own.
GroupedSound* NewGroup(const char* name, const voWAVHeader& format, uint32_t bytes,
                       std::vector<uint32_t> starts) {
    auto* sound = NewSound<GroupedSound>(name, NewSoundBuffer(name, format, bytes));
    std::vector<float> volumes(starts.size(), 0.5f);
    sound->SetPositionArray(uint16_t(starts.size()), starts.data(), volumes.data());
    return sound;
}

TEST(voWin32GroupedSoundTest, DeviceBufferFitsTheLargestSubSoundAndSelectionUploadsIt) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        // The device buffer stays through stops.
        voSound::SetLoadOnDemand(false);
        // 2-byte frames at 1000 Hz: 2000 bytes a second.
        GroupedSound* sound = NewGroup("group", Format(1, 1000), 4000, {0, 1000, 3000});
        out << "load " << sound->LoadSound(false) << " device "
            << sound->GetDSoundBuffer()->GetBufferSize() << " selected " << sound->GetCurrentSound()
            << " bytes " << sound->BufferSize() << ";";
        // Each selection puts that sub-sound's own bytes into the device.
        for (int16_t i : {2, 1}) {
            // The starts 0, 1000 and 3000 in 4000 bytes make parts of 1000, 2000 and 1000 bytes.
            // The device buffer fits the largest, 2000, and stays that size while the uploaded
            // size follows the selection.
            sound->IFillCurrentSound(i);
            const auto* at = static_cast<const uint8_t*>(sound->IGetDataPointer());
            // At 2000 bytes a second, sub-sound 2 lasts 1000 / 2000 = 0.5 seconds, stored as 0
            // whole seconds. Sub-sound 1 lasts 1 second, so both of its lengths agree.
            out << " sub " << i << ": " << sound->IGetDataLength() << "/" << sound->BufferSize()
                << " at " << (at - sound->Data()) << " volume " << sound->GetDesiredVolume()
                << " length " << sound->GetLength() << "/" << sound->StoredLength() << ";";
        }
        // -1 keeps the selection; an index past the end selects none.
        sound->IFillCurrentSound(-1);
        out << " keep " << sound->GetCurrentSound();
        // The message is handed straight to the sound and never queued, so it can live on the
        // stack. Index 5 is past the three sub-sounds: the command still counts as handled, but
        // nothing is selected and there is no data pointer.
        voSoundMsg select;
        select.SetCmd(voSoundMsg::kSelectFromGroup);
        select.fIndex = 5;
        out << " handled " << sound->MsgReceive(&select) << " none "
            << (sound->GetCurrentSound() == voWin32GroupedSound::kNoSound) << " pointer "
            << (sound->IGetDataPointer() == nullptr);
    });
    EXPECT_EQ(out, "load 1 device 2000 selected 0 bytes 1000; sub 2: 1000/1000 at 3000 volume 0.5 "
                   "length 0.5/0; sub 1: 2000/2000 at 1000 volume 0.5 length 1/1; keep 1 "
                   "handled 1 none 1 pointer 1");
}

// Loading on demand, a stop frees the device buffer and the next play loads
// it again: the sub-sound selected before is the one heard.
TEST(voWin32GroupedSoundTest, PlayAfterASelectionPlaysThatSubSound) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        GroupedSound* sound = NewGroup("reload", Format(1, 1000), 4000, {0, 1000, 3000});
        sound->LoadSound(false);
        // With loading on demand in force, the selection leaves no device buffer behind. What must
        // survive is the choice of sub-sound 1 and the sample data.
        sound->IFillCurrentSound(1);
        out << "freed " << (sound->GetDSoundBuffer() == nullptr);
        // Starting the sound has to build the device buffer anew. The 2000 bytes found afterwards
        // belong to sub-sound 1; a reload that fell back to sub-sound 0 would show 1000.
        sound->IActuallyPlay();
        out << " selected " << sound->GetCurrentSound() << " bytes " << sound->BufferSize()
            << " started " << sound->IActuallyPlaying() << " data kept "
            << (sound->GetDataBuffer()->GetData() != nullptr);
    });
    EXPECT_EQ(out, "freed 1 selected 1 bytes 2000 started 1 data kept 1");
}

TEST(voWin32GroupedSoundTest, LengthKeepsFractionsWhileTheStoredLengthIsWholeSeconds) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        // The parts are 3000 and 1000 bytes, so they last 1.5 and 0.5 seconds. The stored length
        // of the first is cut to 1.
        GroupedSound* sound = NewGroup("steps", Format(1, 1000), 4000, {0, 3000});
        sound->LoadSound(false);
        out << sound->GetLength() << " " << sound->StoredLength() << " "
            << sound->GetSoundLength(1);
    });
    EXPECT_EQ(out, "1.5 1 0.5");
}

TEST(voWin32GroupedSoundTest, ThreeDimensionalStereoGroupPlaysOneChannel) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        // 4-byte stereo frames; the largest sub-sound is 2400 bytes.
        GroupedSound* sound = NewGroup("stereo", Format(2, 1000), 4000, {0, 2400});
        sound->LoadSound(true);
        // Playing one channel halves every figure: the largest part goes from 2400 to 1200 bytes
        // and the frame from 4 to 2 bytes. The device buffer must be sized for the reduced data,
        // not for the stereo file.
        const voWAVHeader* dest = sound->GetDSoundBuffer()->GetBufferDesc();
        out << sound->GetDSoundBuffer()->GetBufferSize() << " " << dest->fNumChannels << " "
            << dest->fBlockAlign << " uploaded " << sound->BufferSize();
    });
    EXPECT_EQ(out, "1200 1 2 uploaded 1200");
}

TEST(voWin32GroupedSoundTest, StartPositionsThatDoNotFitTheDataAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint32_t> starts;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"fit", {0, 1000, 3000}, true},         {"at the very end", {0, 4000}, true},
        {"descending", {0, 3000, 1000}, false}, {"beyond the data", {0, 4002}, false},
        {"half a frame", {0, 1001}, false},
    };
    // A start equal to the data size is accepted and makes an empty last part. The value 4002 lies
    // on a frame boundary but past the 4000 bytes, and 1001 is inside them but splits a 2-byte
    // frame, so each of these fails for one reason alone.
    for (const Case& c : cases) {
        std::string out = InChild(0, [&](std::ostream& out) {
            // The child starts with the log its parent held: an earlier test
            // of the same process may have written to it.
            const size_t logged = audiotest::AudioLog::Lines("resources.log").size();
            StartAudio();
            GroupedSound* sound = NewGroup("bad", Format(1, 1000), 4000, c.starts);
            // The digits are: loaded, failed, device buffer present, log grown, loaded again. The
            // last is 0 in the good cases too, because a sound that already has its buffer does
            // not load a second time.
            out << sound->LoadSound(false) << sound->Failed()
                << (sound->GetDSoundBuffer() != nullptr)
                << (audiotest::AudioLog::Lines("resources.log").size() > logged);
            // A failed sound never loads again.
            out << sound->LoadSound(false);
        });
        EXPECT_EQ(out, c.loads ? "10100" : "01010") << c.what;
    }
}

// The record of a grouped sound, through its own writer and reader.
TEST(voWin32GroupedSoundTest, RecordRoundTripsAndCountsAreBoundByTheBytesLeft) {
    std::string out = InChild(0, [](std::ostream& out) {
        // The number of log lines is captured when the lambda is made, so every later call returns
        // the lines added since then. The second reading thus includes whatever the first already
        // counted.
        const auto refused = [logged = audiotest::AudioLog::Lines("resources.log").size()] {
            return audiotest::AudioLog::Lines("resources.log").size() - logged;
        };
        GroupedSound source;
        const uint32_t starts[] = {0, 640, 2048};
        // These volumes are exact in binary floating point, so they print after the round trip
        // just as they are written here.
        const float volumes[] = {1.f, 0.25f, 0.75f};
        source.SetPositionArray(3, starts, volumes);
        source.SetChannelSelect(voWin32Sound::kRightChannel);
        crRAMStream page;
        source.Write(&page, Mgr());
        page.Rewind();
        GroupedSound copy;
        copy.Read(&page, Mgr());
        out << int(copy.GetChannelSelect()) << " " << copy.GetNumSounds();
        for (size_t i = 0; i < copy.GetNumSounds(); ++i)
            out << " " << copy.GetStartPositions()[i] << "@" << copy.GetVolumes()[i];
        out << " refused " << refused();

        // The same record claiming 65,535 sub-sounds: refused before the
        // lists are made.
        std::vector<uint8_t> bytes(page.GetData(), page.GetData() + page.GetEOF());
        // The record ends with a 16-bit count followed by three 4-byte starts and three 4-byte
        // volumes. The count therefore begins 3 * 8 + 2 = 26 bytes before the end, and a change to
        // the record's tail would move it.
        const size_t countAt = bytes.size() - 3 * 8 - 2;
        // Setting both bytes gives 65,535 in either byte order. That many entries would need
        // 524,280 bytes where 24 are left, so the reader must log a refusal and keep no
        // sub-sounds.
        bytes[countAt] = 0xFF;
        bytes[countAt + 1] = 0xFF;
        crRAMStream cut;
        cut.Write(uint32_t(bytes.size()), bytes.data());
        cut.Rewind();
        GroupedSound big;
        big.Read(&cut, Mgr());
        out << " big " << big.GetNumSounds() << " refused " << refused();
    });
    EXPECT_EQ(out, "1 3 0@1 640@0.25 2048@0.75 refused 0 big 0 refused 1");
}

TEST(voWin32StaticSoundTest, LoadPlaysTheWholeDataAndRewindsOnly) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        StaticSound* sound =
            NewSound<StaticSound>("static", NewSoundBuffer("s", Format(1, 1000), 4000));
        // The 4000 bytes last 2 seconds at 2000 bytes a second. The second load returns false
        // because the device buffer is already there.
        out << "load " << sound->LoadSound(false) << " bytes " << sound->BufferSize() << " length "
            << sound->StoredLength() << " again " << sound->LoadSound(false);
        const uint32_t src = sound->GetDSoundBuffer()->GetSource();
        alSourcePlay(src);
        // Moves the running source to 1 second, so a request for 0.5 that was obeyed would show as
        // a jump back. The checks use limits instead of exact times because a playing source keeps
        // moving.
        alSourcef(src, AL_SEC_OFFSET, 1.f);
        sound->ISetActualTime(0.5);
        out << " ignored " << (sound->GetActualTimeSec() >= 0.9f);
        sound->ISetActualTime(0.0);
        out << " rewound " << (sound->GetActualTimeSec() < 0.5f);

        // Only start and stop callbacks are kept.
        auto* start = new voEventCallbackMsg;
        auto* time = new voEventCallbackMsg;
        start->SetEvent(voEventCallbackMsg::kStart);
        time->SetEvent(voEventCallbackMsg::kTime);
        time->SetEventTime(0.5f);
        // No command is set, since the callbacks are handed over by a direct call and not through
        // message handling.
        voSoundMsg msg;
        msg.AddCallback(start);
        msg.AddCallback(time);
        start->UnRef();
        time->UnRef();
        sound->AddCallbacks(&msg);
        out << " events " << sound->GetSoundEvents().size();

        // A 3-D sound of a stereo file plays one channel.
        StaticSound* stereo =
            NewSound<StaticSound>("stereo", NewSoundBuffer("st", Format(2, 1000), 4000));
        // The stereo data holds 4000 / 4 = 1000 frames, or 1 second. One channel of it is 2000
        // bytes, and the length stays 1 second as the frames are just narrower.
        stereo->LoadSound(true);
        out << " 3d " << stereo->BufferSize() << " "
            << stereo->GetDSoundBuffer()->GetBufferDesc()->fNumChannels << " "
            << stereo->StoredLength();
    });
    EXPECT_EQ(out, "load 1 bytes 4000 length 2 again 0 ignored 1 rewound 1 events 1 3d 2000 1 1");
}

TEST(voWin32StaticSoundTest, AFifthIncidentalStaysSilentButStillCallsBack) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        // The sounds are never stopped, so the first four still hold their places when the fifth
        // starts. The fifth is refused and must not raise the count, which stays at 4.
        for (int i = 0; i < 5; ++i) {
            const ST::string name = ST::format("inc{}", i);
            auto* sound = NewSound<StaticSound>(
                name.c_str(), NewSoundBuffer(name.c_str(), Format(1, 1000), 4000));
            // The property has to be set before the start, where the number of incidental sounds
            // already playing is checked.
            sound->SetProperty(voSound::kPropIncidental, true);
            sound->LoadSound(false);
            sound->IActuallyPlay();
            out << sound->IActuallyPlaying();
        }
        out << " counted " << voSound::fIncidentalsPlaying;
    });
    EXPECT_EQ(out, "11110 counted 4");
}

TEST(voWin32StaticSoundTest, UpdateStopsASourceThatEndedAndAFailedSoundStaysOff) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        voSound::SetLoadFromDiskOnDemand(false);
        StaticSound* sound =
            NewSound<StaticSound>("oneshot", NewSoundBuffer("o", Format(1, 1000), 4000));
        sound->LoadSound(false);
        // The sound must be active and at full strength before it is asked to play; otherwise the
        // request alone might not start the source.
        sound->Activate(false);
        sound->Audible();
        sound->Play();
        out << "playing " << sound->IsPlaying() << sound->IActuallyPlaying();
        // The source is still running, so this update must leave the sound alone. It shows that
        // the stop found after the next update comes from the ended source.
        sound->Update();
        out << " still " << sound->IsPlaying();
        // The source reaches its end.
        alSourceStop(sound->GetDSoundBuffer()->GetSource());
        // The source was halted through OpenAL directly, so the sound doesn't know yet. The update
        // compares its state with the source's and clears both the request to play and the playing
        // flag.
        sound->Update();
        out << " ended " << sound->IsPlaying() << sound->IActuallyPlaying();

        // Without a sound buffer the load waits for one; a sound buffer that
        // never read its record fails the sound for good.
        StaticSound* waiting = NewSound<StaticSound>("waiting", voKey());
        // A null buffer key is not an error: the load reports success and the sound is not marked
        // as failed.
        out << " waits " << waiting->LoadSound(false) << waiting->Failed();
        StaticSound* broken =
            NewSound<StaticSound>("broken", Mgr()->MakeKey("unread", new voSoundBuffer));
        out << " load " << broken->LoadSound(false) << " failed " << broken->Failed();
        // Activation is refused once the sound has failed, and so is a further load. The log line
        // names the buffer's key, as a record that was never read supplies no file name.
        broken->Activate(false);
        out << " active " << broken->IsActive() << " again " << broken->LoadSound(false)
            << " logged " << !audiotest::AudioLog::Find("Unable to open .wav file unread").empty();
    });
    EXPECT_EQ(out, "playing 11 still 1 ended 00 waits 10 load 0 failed 1 active 0 again 0 "
                   "logged 1");
}

TEST(voWin32GroupedSoundTest, LoadIsReportedExceptForFootsteps) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        NewGroup("Birds", Format(1, 1000), 4000, {0, 2000})->LoadSound(false);
        NewGroup("FootstepGravel", Format(1, 1000), 4000, {0, 2000})->LoadSound(false);
        // Prints the whole timing log, so an entry for the footsteps would show up in the output.
        // The audio log is searched afterwards to prove that the footstep group was loaded and
        // merely left out of the timing log.
        for (const std::string& line : audiotest::AudioLog::Lines("audioTimes.log"))
            out << line << ";";
        out << " audio "
            << !audiotest::AudioLog::Find("   Grouped file FootstepGravel.wav").empty();
    });
    EXPECT_EQ(out, "   Grouped file Birds.wav allocated (0 msec). (Birds)@ffffffff; audio 1");
}

TEST(voWin32LinkSoundTest, LinksOfItsOwnAvatarPlayItUnlessCloakedOrMuted) {
    std::string out = InChild(0, [](std::ostream& out) {
        test::NetAppScope net;
        StartAudio();
        // Keeps the samples in memory, so that every play finds them loaded.
        voSound::SetLoadFromDiskOnDemand(false);
        LinkSound* sound = NewSound<LinkSound>("link", NewSoundBuffer("l", Format(1, 1000), 4000));
        // Both values are read from a sound that was just made, so they come from its constructor
        // and not from a record.
        out << "dontfade " << sound->IsPropertySet(voSound::kPropDontFade) << " local "
            << sound->IsLocalOnly();
        sound->LoadSound(false);
        sound->Activate(false);
        sound->Audible();
        voKey self = Mgr()->MakeKey("avatar");
        voUoid otherId = self->GetUoid();
        // The second avatar's identifier differs from the first in its clone numbers alone. A
        // comparison that overlooked them would play the sound for the wrong avatar.
        otherId.SetClone(99, 1);
        voKey other = Mgr()->AddKey(otherId);

        // Returns two digits, handled and playing. The sound is stopped after the reading, so
        // every call starts from silence and a 1 can't be left over from the call before.
        auto link = [&](const voKey& who, uint32_t flags) {
            voLinkEffectBCMsg msg;
            msg.fLinkKey = who;
            msg.SetLinkFlag(flags, flags != 0);
            const bool handled = sound->MsgReceive(&msg);
            const bool playing = sound->IActuallyPlaying();
            sound->Stop();
            return std::to_string(handled) + std::to_string(playing);
        };
        // The sender is the avatar whose visibility changes, so the sound can tell its own
        // avatar's messages from those of others.
        auto stealth = [&](const voKey& who, uint8_t mode) {
            voAvatarStealthModeMsg msg;
            msg.SetSender(who);
            msg.fMode = mode;
            sound->MsgReceive(&msg);
        };
        out << " own " << link(self, 0) << " other " << link(other, 0);
        stealth(self, voAvatarStealthModeMsg::kStealthCloaked);
        out << " cloaked " << link(self, 0);
        // Another avatar becoming visible must not lift the cloak of this one, so the next link
        // still stays silent. The later cloaked-but-seen mode of its own avatar counts as not
        // cloaked and lets the sound play again.
        stealth(other, voAvatarStealthModeMsg::kStealthVisible);
        out << " other visible " << link(self, 0);
        stealth(self, voAvatarStealthModeMsg::kStealthCloakedButSeen);
        out << " seen " << link(self, 0) << " logged "
            << net->Logged("voWin32LinkSound: rcvd avatarStealth msg, cloaked=false");
        // A muted link is reported as not handled, unlike a cloaked one, which is handled without
        // playing.
        out << " mute " << link(self, voLinkEffectBCMsg::kMute);

        // Turned off first, so that the active state found afterwards can only come from the
        // pseudo link message.
        sound->DeActivate();
        voPseudoLinkEffectMsg pseudo;
        pseudo.fAvatarKey = self;
        out << " pseudo " << sound->MsgReceive(&pseudo) << sound->IsActive();
    });
    EXPECT_EQ(out, "dontfade 1 local 1 own 11 other 10 cloaked 10 other visible 10 seen 11 "
                   "logged 1 mute 00 pseudo 11");
}

// Reading its record registers the link sound for the link broadcasts.
TEST(voWin32LinkSoundTest, ReadRegistersForLinkBroadcasts) {
    std::string out = InChild(0, [](std::ostream& out) {
        StartAudio();
        voSound::SetLoadFromDiskOnDemand(false);
        voSound::SetLoadOnDemand(false);
        // The record of an unkeyed writer, behind the key a page would name.
        crRAMStream unkeyed, keyless, page;
        {
            // Two records are taken from one writer: the full one, and the keyed object part
            // alone. The length of the second tells where the sound's own fields begin in the
            // first.
            crRef<LinkSound> writer(new LinkSound, crStealRef);
            writer->Use(NewSoundBuffer("lr", Format(1, 1000), 4000));
            writer->Write(&unkeyed, Mgr());
            writer->crKeyedObject::Write(&keyless, Mgr());
        }
        // Puts a real key in front of the writer's fields, since the writer had none. The key
        // carries the link sound's class index, and the bytes after it are the full record minus
        // its leading part.
        Mgr()->WriteKey(&page, Mgr()->AddKey("linkread", voWin32LinkSound::Index()));
        page.Write(unkeyed.GetEOF() - keyless.GetEOF(), unkeyed.GetData() + keyless.GetEOF());
        page.Rewind();
        auto* sound = new LinkSound; // its reference goes to the key
        sound->Read(&page, Mgr());
        sound->Activate(false);
        sound->Audible();
        auto* msg = new voLinkEffectBCMsg;
        msg->fLinkKey = Mgr()->MakeKey("avatar");
        // No receiver is named and the sound is not called directly. It can play only if reading
        // the record registered it for this message type, and only once the queue is processed.
        msg->Send();
        crgResMgr::Dispatch()->MsgQueueProcess();
        out << "loaded " << (sound->GetDSoundBuffer() != nullptr) << " playing "
            << sound->IActuallyPlaying();
    });
    EXPECT_EQ(out, "loaded 1 playing 1");
}

} // namespace
