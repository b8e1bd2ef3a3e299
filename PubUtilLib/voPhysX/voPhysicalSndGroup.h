// voPhysicalSndGroup: what a physical is made of, as far as its noises go.
//
// A keyed object read from pages and reached by physicals through their
// sound-group reference. It names its own surface id (metal, grass, wood,
// ...) and, for every other surface id, the sound to trigger on impact and
// the sound to loop while sliding; the sounds are keyed objects reached by
// key only. One playing flag covers all of the group's slide sounds.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <vector>

class voPhysicalSndGroup : public crKeyedObject {
    VO_CREATABLE(voPhysicalSndGroup, crKeyedObject)
public:
    enum SoundGroup { kNone = 0, kMetal = 1, kGrass = 2, kWood = 3 };

    voPhysicalSndGroup() = default;

    uint32_t GetGroup() const { return fGroup; }
    void SetGroup(uint32_t group) { fGroup = group; }
    bool IsSliding() const { return fPlayingSlideSound; }

    // The sounds, by the other group's surface id.
    bool HasImpactSound(uint32_t against) const { return against < fImpactSounds.size(); }
    bool HasSlideSound(uint32_t against) const { return against < fSlideSounds.size(); }
    void SetImpactSounds(std::vector<voKey> sounds) { fImpactSounds = std::move(sounds); }
    void SetSlideSounds(std::vector<voKey> sounds) { fSlideSounds = std::move(sounds); }

    // Playing. Each sends one animation command at once; a surface id with
    // no sound sends nothing.
    void PlayImpactSound(uint32_t against);
    void PlaySlideSound(uint32_t against);
    void StopSlideSound(uint32_t against);
    void SetSlideSoundVolume(uint32_t against, float volume);

    // Record: the keyed-object record, u32 surface id, u32 count and that
    // many impact-sound keys, u32 count and that many slide-sound keys.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

private:
    uint32_t fGroup = kNone;
    bool fPlayingSlideSound = false;
    std::vector<voKey> fImpactSounds;
    std::vector<voKey> fSlideSounds;
};
