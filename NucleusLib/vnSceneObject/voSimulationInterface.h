// voSimulationInterface: ties a scene object to its physical body.
//
// It passes the owner's scene node, property bits and transforms on to the
// physical, moves it on warps (optionally stopping it) and hands it the
// simulation messages that the scene object routes here. The physical is a
// plain pointer filled by a reference message when it loads; its lifetime
// is that of its key. The record carries the property bits twice: the
// second copy is the one that counts.
//
// Main thread only.
#pragma once

#include "vnSceneObject/voObjInterface.h"

class voPhysical;

class voSimulationInterface : public voObjInterface {
    VO_CREATABLE(voSimulationInterface, voObjInterface)
public:
    // Properties; the _DEAD numbers are no longer used.
    enum voSimulationProperties {
        kWeightless_DEAD = 1,
        kPinned = 2,
        kWarp_DEAD = 3,
        kUpright_DEAD = 4,
        kPassive = 5,
        kRotationForces_DEAD = 6,
        kCameraAvoidObject_DEAD = 7,
        kPhysAnim = 8,
        kStartInactive = 9,
        kNoSynchronize = 10,
        kSuppressed_DEAD = 11,
        kNoOwnershipChange = 12,
        kAvAnimPushable = 13,
        kNumProps = 14,
    };

    voSimulationInterface() = default;

    voPhysical* GetPhysical() const { return fPhysical; }
    void SetPhysical(voPhysical* physical) { fPhysical = physical; }

    // Object interface
    void ISetSceneNode(const voKey& node) override;
    void SetProperty(int prop, bool on) override;
    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    // The physical's scene node and this interface give up their references
    // to the physical; the pointer itself stays.
    void ReleaseData() override;

    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record, the property bits again, u32 0,
    // the physical's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voPhysical* fPhysical = nullptr; // not counted
};
