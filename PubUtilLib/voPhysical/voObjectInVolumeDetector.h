// The volume detectors: collision detectors on the scene object of a
// detector region that report who is inside rather than each contact.
//
// voObjectInVolumeDetector keeps the latest reported state of every object
// that touched the region and reconciles its residents with it at each
// evaluation: an object that became a resident gives one kVolumeEnter, a
// resident that left one kVolumeExit, each one message to all receivers.
// Only the last state between two evaluations counts, so a brief pass of a
// non-resident sends nothing. A player whose avatar pages out counts as
// having left. It stays registered for evaluations from its first collide
// message on; its list holds one entry per object that ever touched it.
//
// voObjectInVolumeAndFacingDetector reports the local avatar only while it
// is inside (paging out counts as leaving) and faces the region's direction
// (and, when asked, walks forward). voCameraRegionDetector sends its camera
// messages, marked entering or leaving, when the local avatar's inside state
// changes (paging out inside counts as leaving).
//
// Every registration with the dispatcher is undone when the detector goes.
// Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voMessage/voCameraMsg.h"
#include "voPhysical/voCollisionDetector.h"

#include <set>
#include <vector>

class voEvalMsg;

// The latest known state of one object that touched a region.
struct voCollisionBookKeepingInfo {
    voKey fHitter;
    bool fEntering = false;
};

class voObjectInVolumeDetector : public voCollisionDetector {
    VO_CREATABLE(voObjectInVolumeDetector, voCollisionDetector)
public:
    voObjectInVolumeDetector() = default;
    ~voObjectInVolumeDetector() override;

    // Collide messages are noted, evaluations send, player page-outs count
    // as exits; the rest goes to the collision detector.
    bool MsgReceive(voMessage* msg) override;
    // With a target the detector hears about players paging out.
    void SetTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // State
    size_t GetNumResidents() const { return fCurrentResidents.size(); }
    bool IsResident(const voKey& key) const { return fCurrentResidents.count(key) != 0; }
    const std::vector<voCollisionBookKeepingInfo>& GetCollisionList() const {
        return fCollisionList;
    }

protected:
    // Sends what changed since the last evaluation.
    virtual void IHandleEval(voEvalMsg* msg);
    // Notes hitter's latest state.
    void ITrigger(const voKey& hitter, bool entering);
    // One kVolumeEnter or kVolumeExit addressed to every receiver at once.
    void ISendTriggerMsg(const voKey& hitter, bool entering);
    void IRegisterForPlayerPage(bool on);

    bool fWaitingForEval = false;
    std::vector<voCollisionBookKeepingInfo> fCollisionList; // in order of first contact
    std::set<voKey> fCurrentResidents;                      // entered and not yet left

private:
    bool fRegisteredForPlayerPage = false;
};

class voObjectInVolumeAndFacingDetector : public voObjectInVolumeDetector {
    VO_CREATABLE(voObjectInVolumeAndFacingDetector, voObjectInVolumeDetector)
public:
    voObjectInVolumeAndFacingDetector() = default;

    bool MsgReceive(voMessage* msg) override;

    // Settings. The tolerance is the least dot product of the avatar's and
    // the region's facing directions (a cosine).
    void SetFacingTolerance(float cosine) { fFacingTolerance = cosine; }
    float GetFacingTolerance() const { return fFacingTolerance; }
    void SetNeedWalkingForward(bool need) { fNeedWalkingForward = need; }
    bool GetNeedWalkingForward() const { return fNeedWalkingForward; }
    bool IsAvatarInVolume() const { return fAvatarInVolume; }

    // Record: the detector record, u8 type, f32 tolerance, u8 walking
    // forward.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Triggers or un-triggers on the local avatar's facing and gait.
    void ICheckForTrigger();
    // The local avatar left the region or paged out inside it: stop
    // evaluating and end a trigger that went out.
    void ILeave(const voKey& player);

    float fFacingTolerance = 0.f;
    bool fNeedWalkingForward = false;
    bool fAvatarInVolume = false;
    // fTriggered (of the collision detector, whose bump mode this detector
    // never uses): an entry went out and its exit is due.
};

class voCameraRegionDetector : public voObjectInVolumeDetector {
    VO_CREATABLE(voCameraRegionDetector, voObjectInVolumeDetector)
public:
    voCameraRegionDetector() = default;

    bool MsgReceive(voMessage* msg) override;

    // The camera messages; a slot may be empty (a record entry that was not
    // a camera message) and is skipped when sending. The detector takes a
    // reference.
    void AddMessage(voCameraMsg* msg);
    size_t GetNumMessages() const { return fMessages.size(); }
    voCameraMsg* GetMessage(size_t i) const;
    bool IsInside() const { return fIsInside; }

    // Record: the detector record, u32 count, that many creatables; no type
    // byte.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IHandleEval(voEvalMsg* msg) override;
    // Notes the local avatar's latest state for the next evaluation.
    void INoteLocalAvatar(bool entering);

    std::vector<crRef<voCameraMsg>> fMessages; // slots may be null
    bool fIsInside = false;
    bool fEntering = false; // the last reported state of the local avatar
};
