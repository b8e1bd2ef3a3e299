// voExcludeRegionModifier: a region that can be closed to avatars.
//
// While released its physical is a detector and the modifier lists the
// objects inside (one entry per reported entry). Clearing takes each avatar
// inside off its ladder or sends it to its nearest safe point, then turns the physical into an
// exclude-region body that blocks avatars and picking (and cameras with
// kBlockCameras); releasing opens it again. The cleared state travels as the
// "XRegion" state record, written and applied by a voExcludeRegionSDLModifier
// that the region makes for its target and owns (one reference).
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "voSDL/voSDLModifier.h"

#include <cstddef>
#include <vector>

class voArmatureMod;
class voExcludeRegionModifier;
class voPhysical;

class voExcludeRegionSDLModifier : public voSDLModifier {
    VO_CREATABLE(voExcludeRegionSDLModifier, voSDLModifier)
public:
    voExcludeRegionSDLModifier() = default;
    explicit voExcludeRegionSDLModifier(voExcludeRegionModifier* region) : fXRegion(region) {}

    const char* GetSDLName() const override { return "XRegion"; }
    // Releases itself when its region let it go while its object was being
    // destroyed (see voExcludeRegionModifier::IDropSDLModifier).
    void RemoveTarget(voSceneObject* so) override;

protected:
    friend class voExcludeRegionModifier;
    // "cleared": whether the region's physical is in the exclude-region
    // group now.
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    // Closes or opens the region; never moves avatars.
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

    voExcludeRegionModifier* fXRegion = nullptr; // not owned
    bool fReleaseOnDetach = false;
};

class voExcludeRegionModifier : public voSingleModifier {
    VO_CREATABLE(voExcludeRegionModifier, voSingleModifier)
public:
    // Modifier flag bits.
    enum { kBlockCameras = 0 };

    voExcludeRegionModifier() = default;
    ~voExcludeRegionModifier() override;
    voExcludeRegionModifier(const voExcludeRegionModifier&) = delete;
    voExcludeRegionModifier& operator=(const voExcludeRegionModifier&) = delete;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // A new target gets a state-sync modifier of its own.
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // Record: the single-modifier record, the safe point keys (i32 count, a
    // count of zero or less reads none), the smart-seek byte and the seek
    // time (f32). A count larger than the bytes left refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings
    void AddSafePoint(const voKey& key) { fSafePoints.push_back(key); }
    void UseSmartSeek() { fSeek = true; }
    void SetSeekTime(float secs) { fSeekTime = secs; }
    void SetBlockCameras(bool on) { on ? SetFlag(kBlockCameras) : ClearFlag(kBlockCameras); }

    // State
    const std::vector<voKey>& GetSafePoints() const { return fSafePoints; }
    const std::vector<voKey>& GetContainedAvatars() const { return fContainedAvatars; }
    voExcludeRegionSDLModifier* GetSDLModifier() const { return fSDLModifier; }
    bool GetSeek() const { return fSeek; }
    float GetSeekTime() const { return fSeekTime; }

protected:
    friend class voExcludeRegionSDLModifier;
    // The target's physical, or null.
    voPhysical* IGetPhysical() const;
    // Closes (cleared) or opens the region's physical.
    void ISetPhysicalState(bool cleared);
    // The nearest loaded safe point to the avatar's object; the first of
    // equals wins. -1 when there is none.
    int IFindClosestSafePoint(voSceneObject* avatarObj) const;
    // Whether the avatar is climbing a ladder (a generic brain of that type).
    static bool IIsOnLadder(const voArmatureMod* avatar);
    // The clearing steps: every avatar inside leaves its ladder or seeks
    // its nearest safe point; the list empties.
    void IMoveAvatars();
    void IDropSDLModifier();

    std::vector<voKey> fSafePoints;
    std::vector<voKey> fContainedAvatars;
    voExcludeRegionSDLModifier* fSDLModifier = nullptr; // owned: one reference
    bool fSeek = false;
    float fSeekTime = 10.f;
};
