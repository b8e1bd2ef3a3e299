// voAudibleNull: an audible without sounds, for scene objects whose audio
// interface must answer but that make no sound. Every sound command does
// nothing and every query gives a neutral value; it only keeps its scene
// node, which holds it by an active reference. Main thread only.
#pragma once

#include "voAudible.h"

class voAudibleNull : public voAudible {
    VO_CREATABLE(voAudibleNull, voAudible)
public:
    voAudibleNull() = default;

    voAudible& SetProperty(int, bool) override { return *this; }
    bool GetProperty(int) const override { return false; }

    void SetSceneObject(const voKey&) override {}
    voKey GetSceneObject() const override { return voKey(); }
    // Asks the new node to hold the audible and the old one to let it go.
    void SetSceneNode(const voKey& node) override;
    voKey GetSceneNode() const override { return fSceneNode; }

    void Play(int = -1) override {}
    void SynchedPlay(int = -1) override {}
    void Stop(int = -1) override {}
    void FastForwardPlay(int = -1) override {}
    void FastForwardToggle(int = -1) override {}

    void SetMin(float, int = -1) override {}
    void SetMax(float, int = -1) override {}
    float GetMin(int = -1) const override { return 0.f; }
    float GetMax(int = -1) const override { return 0.f; }
    void SetVelocity(const crVector3&, int = -1) override {}
    crVector3 GetVelocity(int = -1) const override { return crVector3(0.f, 0.f, 0.f); }
    crPoint3 GetPosition(int = -1) override { return crPoint3(0.f, 0.f, 0.f); }

    void SetLooping(bool, int = -1) override {}
    bool IsPlaying(int = -1) override { return false; }
    void SetTime(double, int = -1) override {}
    void Activate() override {}
    void DeActivate() override {}

    void RemoveCallbacks(voSoundMsg*) override {}
    void AddCallbacks(voSoundMsg*) override {}
    void GetStatus(voSoundMsg*) override {}

    size_t GetNumSounds() const override { return 0; }
    voSound* GetSound(size_t) const override { return nullptr; }
    int GetSoundIndex(const char*) const override { return -1; }

    void SetVolume(float, int = -1) override {}
    void SetMuted(bool, int = -1) override {}
    void ToggleMuted(int = -1) override {}
    void SetTalkIcon(int, uint32_t) override {}
    void ClearTalkIcon() override {}
    void SetFilename(int, const char*, bool) override {}
    void SetFadeIn(int, float, int = -1) override {}
    void SetFadeOut(int, float, int = -1) override {}

private:
    voKey fSceneNode;
    voKey fSceneObj; // never set: the null audible keeps no owner
};
