// voArmatureEffectsMgr and its effects: what an avatar does when its
// animations reach their markers.
//
// Foot-down markers of an avatar's clips become time callbacks that reach
// the avatar's effects manager; the manager hands each trigger to its
// effects in list order. The footstep effect plays the random-sound modifier
// of the surface the avatar stands on, switching the modifier's sound group
// by the kind of movement. Surface regions push and pop surfaces through
// armature-effect state messages; the first surface record, "no surface",
// is never removed, so a footstep outside every region is silent.
//
// The manager and its effects are keyed objects of the avatar's page: the
// manager does not own its effects, and the footstep effect does not own its
// modifiers. The armature sets and clears the manager's armature when it
// takes or drops its reference to the manager. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class voArmatureEffect;
class voArmatureMod;
class voMessage;

class voArmatureEffectsMgr : public crKeyedObject {
    VO_CREATABLE(voArmatureEffectsMgr, crKeyedObject)
public:
    // Ground surfaces, the index of SurfaceStrings.
    enum {
        kFootZevu = 0,
        kFootPuddle,
        kFootWater,
        kFootTile,
        kFootMetal,
        kFootWoodBridge,
        kFootRopeLadder,
        kFootGrass,
        kFootBrush,
        kFootHardWood,
        kFootRug,
        kFootStone,
        kFootMud,
        kFootMetalLadder,
        kFootWoodLadder,
        kFootDeepWater,
        kFootMaintainerGlass,
        kFootMaintainerStone,
        kFootSwimming,
        kFootNoSurface, // 19
        kMaxSurface = kFootNoSurface,
    };
    // One name per surface, kFootNoSurface included.
    static const char* const SurfaceStrings[kFootNoSurface + 1];
    // The name of a surface number, or null outside 0..19.
    static const char* SurfaceName(int surface);

    voArmatureEffectsMgr() = default;

    // Effects
    size_t GetNumEffects() const { return fEffects.size(); }
    voArmatureEffect* GetEffect(size_t i) const { return fEffects[i]; }
    // Reset on every effect in list order; the armature calls it when it
    // leaves an age, so that surfaces of the old age are forgotten.
    void ResetEffects();

    // State
    bool IsEnabled() const { return fEnabled; }
    voArmatureMod* GetArmature() const { return fArmature; }
    void SetArmature(voArmatureMod* armature) { fArmature = armature; }

    // Intercepted callbacks are forwarded, effect triggers and surface
    // changes handed to every effect, effect references kept, and a stealth
    // message from the armature's own scene object switches footsteps off
    // while cloaked.
    bool MsgReceive(voMessage* msg) override;

    // Record: the key, a u32 effect count and that many effect keys; each
    // effect is asked for through a reference message to the manager.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    std::vector<voArmatureEffect*> fEffects; // keyed objects of the avatar's page
    bool fEnabled = true;                    // false while the avatar is cloaked
    voArmatureMod* fArmature = nullptr;      // set by the armature holding this manager
};

// The base of the effects: a trigger handler that can forget its state.
class voArmatureEffect : public crKeyedObject {
    VO_CREATABLE(voArmatureEffect, crKeyedObject)
public:
    voArmatureEffect() = default;

    // True when the effect handled the message.
    virtual bool HandleTrigger(voMessage* msg) = 0;
    virtual void Reset() = 0;
};

// What the footstep effect needs of a random-sound modifier: its sound
// groups. The modifier lives in the audio feature library, which builds on
// this one, so it answers through this interface.
class voFootstepSoundGroups {
public:
    virtual uint16_t GetNumGroups() const = 0;
    virtual uint16_t GetCurrentGroup() const = 0;
    // Stores the pick state of the group it leaves and restores the new one's.
    virtual void SetCurrentGroup(uint16_t group) = 0;

protected:
    ~voFootstepSoundGroups() = default;
};

// One entry of the footstep effect's surface stack.
struct voArmatureEffectFootSurface {
    uint8_t fID = voArmatureEffectsMgr::kFootNoSurface; // a surface number
    voKey fTrigger; // the object whose state message pushed the surface
};

class voArmatureEffectFootSound : public voArmatureEffect {
    VO_CREATABLE(voArmatureEffectFootSound, voArmatureEffect)
public:
    // One random-sound modifier per real surface (0..18).
    static constexpr size_t kNumMods = voArmatureEffectsMgr::kMaxSurface;

    voArmatureEffectFootSound();
    ~voArmatureEffectFootSound() override;

    // Footsteps play the current surface's modifier; state messages push
    // and remove surfaces. False for any other message.
    bool HandleTrigger(voMessage* msg) override;
    // Cuts the surface stack back to its first record.
    void Reset() override;

    // Surfaces
    // The surface on top of the stack.
    uint8_t GetCurrentSurface() const { return fSurfaces.back()->fID; }
    size_t GetNumSurfaces() const { return fSurfaces.size(); }
    const voArmatureEffectFootSurface& GetSurface(size_t i) const { return *fSurfaces[i]; }
    // Surfaces on which footsteps may sound; all are at construction.
    void SetSurfaceActive(uint32_t surface, bool on) { fActiveSurfaces.SetBit(surface, on); }
    bool IsSurfaceActive(uint32_t surface) const { return fActiveSurfaces.IsBitSet(surface); }
    // The random-sound modifier of a surface, or null.
    crKeyedObject* GetMod(size_t surface) const {
        return surface < kNumMods ? fMods[surface] : nullptr;
    }

    // References to random-sound modifiers fill their surface's slot.
    bool MsgReceive(voMessage* msg) override;

    // Record: the key, a u8 modifier count (written as 19) and that many
    // modifier keys in surface order, an absent one as a null key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void IPlayFootstep(int8_t triggerIdx);

    // The stack of surfaces; the last is current, the first permanent.
    std::vector<std::unique_ptr<voArmatureEffectFootSurface>> fSurfaces;
    crBitVector fActiveSurfaces;
    // Random-sound modifiers (keyed objects of the page; each answers for
    // voFootstepSoundGroups), one per surface.
    std::array<crKeyedObject*, kNumMods> fMods{};
};
