// voAudible: the sounds of one scene object, as the object model sees them.
//
// The audio interface of a scene object holds one audible by plain pointer
// (its lifetime is that of its key) and drives it: placement, playback,
// looping, volume, fades, muting, the talk icon and status requests. The
// audio subsystem implements it; nothing else here knows what a sound is.
// Most operations take the index of one sound of the audible, -1 meaning all
// of them. Only SetTransform and Init have bodies: the others are for every
// implementation to supply. The record is the keyed object's (the key only).
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstddef>
#include <cstdint>

class voSound;
class voSoundMsg;

class voAudible : public crKeyedObject {
    VO_CREATABLE(voAudible, crKeyedObject)
public:
    // Properties (the audio interface's property bits, passed on).
    virtual voAudible& SetProperty(int prop, bool on) = 0;
    virtual bool GetProperty(int prop) const = 0;

    // Placement: the local-to-world and world-to-local matrices of the
    // owner. The base ignores them.
    virtual voAudible& SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index = -1) {
        (void)l2w;
        (void)w2l;
        (void)index;
        return *this;
    }

    // The scene object and scene node the sounds belong to.
    virtual void SetSceneObject(const voKey& obj) = 0;
    virtual voKey GetSceneObject() const = 0;
    virtual void SetSceneNode(const voKey& node) = 0;
    virtual voKey GetSceneNode() const = 0;

    // Playback
    virtual void Play(int index = -1) = 0;
    virtual void SynchedPlay(int index = -1) = 0;
    virtual void Stop(int index = -1) = 0;
    virtual void FastForwardPlay(int index = -1) = 0;
    virtual void FastForwardToggle(int index = -1) = 0;

    // Distances and motion
    virtual void SetMin(float minDist, int index = -1) = 0;
    virtual void SetMax(float maxDist, int index = -1) = 0;
    virtual float GetMin(int index = -1) const = 0;
    virtual float GetMax(int index = -1) const = 0;
    virtual void SetVelocity(const crVector3& vel, int index = -1) = 0;
    virtual crVector3 GetVelocity(int index = -1) const = 0;
    virtual crPoint3 GetPosition(int index = -1) = 0;

    // State
    virtual void SetLooping(bool loop, int index = -1) = 0;
    virtual bool IsPlaying(int index = -1) = 0;
    virtual void SetTime(double seconds, int index = -1) = 0;
    virtual void Activate() = 0;
    virtual void DeActivate() = 0;

    // Callbacks and status requests carried by sound messages (borrowed).
    virtual void RemoveCallbacks(voSoundMsg* msg) = 0;
    virtual void AddCallbacks(voSoundMsg* msg) = 0;
    virtual void GetStatus(voSoundMsg* msg) = 0;

    // The sounds
    virtual size_t GetNumSounds() const = 0;
    virtual voSound* GetSound(size_t index) const = 0;
    virtual int GetSoundIndex(const char* name) const = 0;

    // Set-up once the owner is known; isLocal is true for the local
    // player's own sounds. The base does nothing.
    virtual void Init(bool isLocal) { (void)isLocal; }

    // Volume, muting and the talk icon
    virtual void SetVolume(float volume, int index = -1) = 0;
    virtual void SetMuted(bool muted, int index = -1) = 0;
    virtual void ToggleMuted(int index = -1) = 0;
    virtual void SetTalkIcon(int index, uint32_t str) = 0;
    virtual void ClearTalkIcon() = 0;

    virtual void SetFilename(int index, const char* filename, bool isCompressed) = 0;

    // Fades: the curve (voSoundMsg::FadeType), its length in seconds.
    virtual void SetFadeIn(int type, float length, int index = -1) = 0;
    virtual void SetFadeOut(int type, float length, int index = -1) = 0;
};
