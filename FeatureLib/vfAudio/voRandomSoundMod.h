// voRandomSoundMod: plays the sounds of its target scene object one after
// another, picked at random or in order, with a random pause between plays.
//
// The random command base supplies the modes, the pick and the wake-up
// messages; this class knows the candidates. Without groups they are the
// target audible's sounds whose priority passes the audio system's cutoff
// (the active list, rebuilt when the cutoff changes); with groups they are
// the current group's indices, naming the audible's sounds or, for a group
// built over a grouped sound, that sound's sub-sounds. Avatars keep one per
// ground surface for their footsteps and switch its group by the footstep's
// trigger. Every client plays the sounds locally. The first wake-up only
// waits a drawn pause (unless the mode plays one command). Sound indices
// from the record are checked against the audible when used: one past its
// sounds plays nothing. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vfAnimation/voRandomCommandMod.h"
#include "voAvatar/voArmatureEffects.h"

#include <cstdint>
#include <vector>

class voAudible;

// One group of sounds, with the pick state saved while another group is in
// use.
class voRandomSoundModGroup {
public:
    crBitVector fExcluded;          // the group's saved exclusions
    int8_t fCurrent = -1;           // the group's saved last pick
    std::vector<uint16_t> fIndices; // audible (or sub-sound) indices
    int16_t fGroupedIdx = -1;       // audible index of a grouped sound, or -1

    uint16_t NumSounds() const { return static_cast<uint16_t>(fIndices.size()); }
};

class voRandomSoundMod : public voRandomCommandMod, public voFootstepSoundGroups {
    VO_CREATABLE(voRandomSoundMod, voRandomCommandMod)
public:
    voRandomSoundMod() = default;

    // Groups: when the group differs and exists, the pick state of the old
    // group is saved and the new group's restored.
    void SetCurrentGroup(uint16_t group) override;
    uint16_t GetCurrentGroup() const override { return fCurrentGroup; }
    uint16_t GetNumGroups() const override { return static_cast<uint16_t>(fGroups.size()); }
    const std::vector<voRandomSoundModGroup>& GetGroups() const { return fGroups; }
    // Replaces the groups (tools and tests); the first becomes current.
    void SetGroups(std::vector<voRandomSoundModGroup> groups);
    const std::vector<uint16_t>& GetActiveList() const { return fActiveList; }

    // kSetSpeed sets the volume of the sound picked last (without groups);
    // then the base's commands.
    bool MsgReceive(voMessage* msg) override;

    // Record: the random command record, u16 group count, then per group a
    // u16 index count, an i16 grouped-sound index and the u16 indices.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IPlayNext() override;
    void IStop() override;
    void IPlayNextIfMaster() override;

private:
    voAudible* ITargetAudible() const;
    // The audible index of the last pick, or -1.
    int ICurrentSoundIndex() const;

    uint16_t fCurrentGroup = 0;
    std::vector<voRandomSoundModGroup> fGroups; // fNumGroups is its size
    std::vector<uint16_t> fActiveList;          // without groups: playable audible indices
    int fOldPriority = -1;                      // the cutoff fActiveList was built for
    bool fFirstTimePlay = true;
};
