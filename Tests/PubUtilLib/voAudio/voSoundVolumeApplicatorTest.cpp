// The sound volume applicator over a constant channel, writing into the
// sounds of an audible that holds plain sound objects.
#include "voAudio/voSoundVolumeApplicator.h"
#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "voAnimation/voScalarChannel.h"
#include "voAudible.h"
#include "voAudio/voAudioCreatable.h"
#include "voAudio/voSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A sound that only keeps its volume.
class VolumeSound : public voSound {
public:
    // The overrides give fixed answers and touch no device, so the tests can run without an audio
    // system and read back only the volume that voSound itself stores.
    bool LoadSound(bool) override { return true; }
    float GetActualTimeSec() override { return 0.f; }
    void AddCallbacks(voSoundMsg*) override {}
    void RemoveCallbacks(voSoundMsg*) override {}

protected:
    // Drops the volume meant for a device. The tests read GetDesiredVolume instead, which
    // SetVolume sets whether or not the sound is loaded or playing.
    void ISetActualVolume(float) override {}
    bool IActuallyPlaying() override { return false; }
    void IActuallyPlay() override {}
    void IFreeBuffers() override {}
    void ISetActualTime(double) override {}
    bool IActuallyLoaded() override { return false; }
    void IRefreshEAXSettings(bool) override {}
};

// An audible over a list of sounds; everything else does nothing.
class ListAudible : public voAudible {
public:
    // Borrowed pointers: the audible neither creates nor deletes the sounds, so they must outlive
    // it. The test declares s0 and s1 before the audible, so they are destroyed after it.
    std::vector<voSound*> fSounds;
    size_t GetNumSounds() const override { return fSounds.size(); }
    // Does no range check. With two sounds, index 2 would read past the end of the vector, so a
    // caller has to compare the index with GetNumSounds first; the "beyond the sounds" case
    // depends on that.
    voSound* GetSound(size_t i) const override { return fSounds[i]; }

    voAudible& SetProperty(int, bool) override { return *this; }
    bool GetProperty(int) const override { return false; }
    void SetSceneObject(const voKey&) override {}
    voKey GetSceneObject() const override { return voKey(); }
    void SetSceneNode(const voKey&) override {}
    voKey GetSceneNode() const override { return voKey(); }
    void Play(int) override {}
    void SynchedPlay(int) override {}
    void Stop(int) override {}
    void FastForwardPlay(int) override {}
    void FastForwardToggle(int) override {}
    void SetMin(float, int) override {}
    void SetMax(float, int) override {}
    float GetMin(int) const override { return 0; }
    float GetMax(int) const override { return 0; }
    void SetVelocity(const crVector3&, int) override {}
    crVector3 GetVelocity(int) const override { return crVector3(); }
    crPoint3 GetPosition(int) override { return crPoint3(); }
    void SetLooping(bool, int) override {}
    bool IsPlaying(int) override { return false; }
    void SetTime(double, int) override {}
    void Activate() override {}
    void DeActivate() override {}
    void RemoveCallbacks(voSoundMsg*) override {}
    void AddCallbacks(voSoundMsg*) override {}
    void GetStatus(voSoundMsg*) override {}
    int GetSoundIndex(const char*) const override { return -1; }
    void SetVolume(float, int) override {}
    void SetMuted(bool, int) override {}
    void ToggleMuted(int) override {}
    void SetTalkIcon(int, uint32_t) override {}
    void ClearTalkIcon() override {}
    void SetFilename(int, const char*, bool) override {}
    void SetFadeIn(int, float, int) override {}
    void SetFadeOut(int, float, int) override {}
};

class SoundTarget : public voAGApplicatorTarget {
public:
    // Null stands for a target that has no audible; the last case uses this to show that applying
    // then changes nothing.
    voAudible* fAudible = nullptr;
    bool GetLocalToParent(crMatrix44&, crMatrix44&) override { return false; }
    void SetLocalToParent(const crMatrix44&, const crMatrix44&) override {}
    void FlushTransform(bool) override {}
    voObjInterface* GetGenericInterface(uint16_t) override { return nullptr; }
    voAudible* GetAudible() override { return fAudible; }
};

TEST(voSoundVolumeApplicatorTest, DecibelsBecomeTheVolumeOfTheIndexedSound) {
    struct Case {
        // The expected volume is 10 to the power of decibels / 20: 0 dB gives 1, -20 dB gives 0.1
        // and -6 dB gives 10^-0.3 = 0.501187.
        float decibels;
        uint32_t index;
        bool withAudible;
        float expect0, expect1; // desired volumes of sounds 0 and 1 (start 0.25)
    } cases[] = {
        {-6.f, 1, true, 0.25f, 0.501187f},
        {0.f, 0, true, 1.f, 0.25f},
        {-20.f, 0, true, 0.1f, 0.25f},
        {-6.f, 2, true, 0.25f, 0.25f},  // beyond the sounds: nothing
        {-6.f, 0, false, 0.25f, 0.25f}, // no audible: nothing
    };
    for (const auto& c : cases) {
        VolumeSound s0, s1;
        // The start value of 0.25 differs from every volume the cases convert to, so a sound that
        // was left alone can be told from one that was written.
        s0.SetVolume(0.25f);
        s1.SetVolume(0.25f);
        ListAudible audible;
        audible.fSounds = {&s0, &s1};
        SoundTarget target;
        target.fAudible = c.withAudible ? &audible : nullptr;
        // The channel yields the same decibels at whatever time it is asked, so the time of 0.0
        // given to IApply has no bearing on the result.
        voScalarConstant channel("vol", c.decibels);
        voSoundVolumeApplicator app(c.index);
        app.SetChannel(&channel);
        app.IApply(&target, 0.0);
        // Both sounds are checked in each case, so a write to the wrong index shows up as well as
        // a missing one.
        EXPECT_NEAR(s0.GetDesiredVolume(), c.expect0, 1e-4f) << c.decibels << " @" << c.index;
        EXPECT_NEAR(s1.GetDesiredVolume(), c.expect1, 1e-4f) << c.decibels << " @" << c.index;
        // The channel is a local variable, so it is detached before the applicator is destroyed
        // and no release in a destructor can reach it.
        app.SetChannel(nullptr);
    }
}

TEST(voSoundVolumeApplicatorTest, RecordAndCloneKeepTheIndex) {
    voSoundVolumeApplicator app(7);
    app.SetChannelName("volume");
    app.Enable(false);
    crRAMStream out;
    app.Write(&out, nullptr);
    // The record is one byte for the enabled state (0 after Enable(false)), the channel name as a
    // safe string, then the index in four bytes. Changing this order breaks the reading of
    // existing records.
    const auto expected = test::ExpectedBytes().U8(0).Safe("volume").U32(7).Get();
    EXPECT_EQ(test::StreamBytes(out), expected);

    crRAMStream in;
    test::Fill(in, expected);
    voSoundVolumeApplicator read;
    read.Read(&in, nullptr);
    EXPECT_EQ(read.GetIndex(), 7u);
    EXPECT_EQ(read.GetChannelName(), "volume");
    EXPECT_FALSE(read.IsEnabled());

    voScalarConstant channel("other", 0.f);
    // The clone keeps the index but takes the channel passed in, not one from the original, which
    // has none here.
    voAGApplicator* clone = app.CloneWithChannel(&channel);
    auto* typed = voSoundVolumeApplicator::ConvertNoRef(clone);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetIndex(), 7u);
    EXPECT_EQ(typed->GetChannel(), &channel);
    // Gives up the test's reference to the clone. The pointer in typed is the same object, so
    // neither may be used after this.
    clone->UnRef();

    // A record cut inside the index is refused and leaves index 0.
    crRAMStream cutIn;
    // Leaves two of the index's four bytes; the enabled byte and the name before it are still
    // whole.
    test::Fill(cutIn, std::vector<uint8_t>(expected.begin(), expected.end() - 2));
    // Starts at 3 so that the 0 expected below can only come from the failed read, not from an
    // index that was never touched.
    voSoundVolumeApplicator cut(3);
    cut.Read(&cutIn, nullptr);
    EXPECT_EQ(cut.GetIndex(), 0u);
}

} // namespace
