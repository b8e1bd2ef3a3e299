// voAvatarSDLModifier and voAvatarPhysicalSDLModifier: the state glues that
// carry an avatar's changing state to the other clients.
//
// "Avatar" holds the stealth level and the brains stacked above the
// avatar's bottom brain: one brain-union record per brain, with a generic
// brain (and its stages) written out in full, a drive brain as a marker and
// a climb brain as an empty entry. "AvatarPhysical" holds the position,
// heading and subworld of the avatar's capsule controller. A remote copy of
// the avatar rebuilds its brain stack from scratch and moves its controller
// from these records.
//
// Received records are outside data: a generic brain whose stage animation
// this client lacks, or whose values are out of range, is refused as a
// whole (the other entries still apply), and neither record is ever
// applied to the local player's own avatar, which this client alone
// drives.
//
// The armature makes both when it attaches to its scene object and keeps
// them (counted); each finds the armature through its target. Main thread
// only (records are applied from the network client's update).
#pragma once

#include "voSDL/voSDLModifier.h"

#include <cstdint>
#include <memory>

class voArmatureMod;
class voAvBrainGeneric;
class voStateDataRecord;

class voAvatarSDLModifier : public voSDLModifier {
    VO_CREATABLE(voAvatarSDLModifier, voSDLModifier)
public:
    // Variable names of "Avatar" and its nested records.
    static constexpr const char* kStrInvisibilityLevel = "invisibilityLevel";
    static constexpr const char* kStrBrainStack = "brainStack";
    static constexpr const char* kStrGenericBrain = "fGenericBrain";
    static constexpr const char* kStrClimbBrain = "fClimbBrain";
    static constexpr const char* kStrDriveBrain = "fDriveBrain";

    voAvatarSDLModifier() = default;

    const char* GetSDLName() const override { return "Avatar"; }

    // The armature of the target scene object, or null.
    voArmatureMod* GetArmature() const;

    // The two halves of the state (public for the state tools and tests).
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

    // One generic-brain record, written from and read into a brain. Reading
    // gives a new brain ready to push, or null when the record is refused
    // (logged); stage animations are looked up on avatar.
    static void PutGenericBrainIn(const voAvBrainGeneric& brain, voStateDataRecord* dst);
    static voAvBrainGeneric* NewGenericBrainFrom(const voStateDataRecord& src,
                                                 const voArmatureMod& avatar);

protected:
    // Avatar state, never kept by the server.
    uint32_t IApplyModFlags(uint32_t sendFlags) override;
};

class voAvatarPhysicalSDLModifier : public voSDLModifier {
    VO_CREATABLE(voAvatarPhysicalSDLModifier, voSDLModifier)
public:
    static constexpr const char* kStrPosition = "position";
    static constexpr const char* kStrRotation = "rotation";
    static constexpr const char* kStrSubworld = "subworld";

    voAvatarPhysicalSDLModifier();
    ~voAvatarPhysicalSDLModifier() override;

    const char* GetSDLName() const override { return "AvatarPhysical"; }

    voArmatureMod* GetArmature() const;

    // Nothing is sent while the armature has no controller; a record that
    // another player's avatar receives before it has one is kept (later ones
    // merged in) and applied by ApplyKeptState, which the armature calls as
    // it finalises once it has one and has spawned. A received record moves
    // the controller only by its dirty variables.
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;
    void ApplyKeptState();

protected:
    uint32_t IApplyModFlags(uint32_t sendFlags) override;

private:
    void IKeep(const voStateDataRecord& src);

    std::unique_ptr<voStateDataRecord> fKept; // waits for the controller, or null
};
