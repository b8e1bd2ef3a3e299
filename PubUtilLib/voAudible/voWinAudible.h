// voWinAudible: the audible of ordinary scene objects, a list of sounds
// addressed by index.
//
// The scene object's audio interface drives it: each command names one slot
// or, with index -1, every present sound. Slots fill as the sounds' reference
// messages arrive (a slot stays empty until its sound loads), so any index is
// checked against the list: commands for an index past the list or an empty
// slot do nothing and queries give neutral values (0, false, none).
//
// The sounds are held by active references through the audible's key, not
// owned: they go when the key lets them go (unloading the audible). The
// audible owns its debug proxy generator and the state glue of its sounds,
// which it puts among its scene object's modifiers each time it is bound to
// one. Main thread only.
#pragma once

#include "voAudible.h"

#include <memory>
#include <vector>

class crGMaterial;
class voDrawableSpans;
class voSoundSDLModifier;
class voWinAudibleProxy;

class voWinAudible : public voAudible {
    VO_CREATABLE(voWinAudible, voAudible)
public:
    voWinAudible();
    ~voWinAudible() override;

    // Properties: none are kept.
    voAudible& SetProperty(int prop, bool on) override;
    bool GetProperty(int prop) const override;

    // Placement: sounds take the translation and the object's -Z axis.
    voAudible& SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index = -1) override;
    const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }

    // Owner and scene node
    void SetSceneObject(const voKey& obj) override;
    voKey GetSceneObject() const override { return fSceneObj; }
    void SetSceneNode(const voKey& node) override;
    voKey GetSceneNode() const override { return fSceneNode; }

    // Playback
    void Play(int index = -1) override;
    void SynchedPlay(int index = -1) override;
    void Stop(int index = -1) override;
    void FastForwardPlay(int index = -1) override;
    void FastForwardToggle(int index = -1) override;

    // Distances and motion
    void SetMin(float minDist, int index = -1) override;
    void SetMax(float maxDist, int index = -1) override;
    float GetMin(int index = -1) const override;
    float GetMax(int index = -1) const override;
    void SetVelocity(const crVector3& vel, int index = -1) override;
    crVector3 GetVelocity(int index = -1) const override;
    crPoint3 GetPosition(int index = -1) override;

    // State
    void SetLooping(bool loop, int index = -1) override;
    bool IsPlaying(int index = -1) override;
    void SetTime(double seconds, int index = -1) override;
    void Activate() override;
    void DeActivate() override;

    // Callbacks and status requests
    void RemoveCallbacks(voSoundMsg* msg) override;
    void AddCallbacks(voSoundMsg* msg) override;
    void GetStatus(voSoundMsg* msg) override;

    // The sounds
    size_t GetNumSounds() const override { return fSoundObjs.size(); }
    voSound* GetSound(size_t index) const override;
    int GetSoundIndex(const char* name) const override;

    void Init(bool isLocal) override { (void)isLocal; }

    // Volume, muting and the talk icon (which ordinary audibles lack)
    void SetVolume(float volume, int index = -1) override;
    void SetMuted(bool muted, int index = -1) override;
    void ToggleMuted(int index = -1) override;
    void SetTalkIcon(int index, uint32_t str) override {
        (void)index;
        (void)str;
    }
    void ClearTalkIcon() override {}

    // Only a streaming sound takes a new file name; others are logged.
    void SetFilename(int index, const char* filename, bool isCompressed) override;

    void SetFadeIn(int type, float length, int index = -1) override;
    void SetFadeOut(int type, float length, int index = -1) override;

    // The range of every present sound, placed by the last transform, added
    // to addTo (or a new drawable); gives the drawable.
    virtual voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                         voDrawableSpans* addTo);

    // Sound references, channel-volume changes and proxy-draw messages.
    bool MsgReceive(voMessage* msg) override;

    // Record: the keyed-object record, u32 sound count, that many sound
    // keys, the scene node key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voWinAudibleProxy* GetProxyGen() const { return fProxyGen.get(); }
    // The state glue of the sounds; null until bound to a loaded scene object.
    voSoundSDLModifier* GetSDLMod() const { return fSDLMod; }

protected:
    // The sound in that slot, or null (out of range or empty).
    voSound* ISound(int index) const;
    // Takes the state glue off its scene object and lets it go.
    void IReleaseSDLMod();
    // Runs fn on the addressed sounds: every present one for -1.
    template <class Fn>
    void IForSounds(int index, Fn fn) const;

    std::vector<voSound*> fSoundObjs; // by slot; null while empty; not counted
    voKey fSceneNode;
    std::unique_ptr<voWinAudibleProxy> fProxyGen;
    crMatrix44 fLocalToWorld; // the last transform given
    voKey fSceneObj;
    voSoundSDLModifier* fSDLMod = nullptr; // owned (one reference)
};

template <class Fn>
void voWinAudible::IForSounds(int index, Fn fn) const {
    if (index == -1) {
        for (voSound* sound : fSoundObjs)
            if (sound)
                fn(sound);
    } else if (voSound* sound = ISound(index)) {
        fn(sound);
    }
}
