// voPhysical: the physical body of one scene object, as the object model
// sees it.
//
// The simulation interface of a scene object holds one by plain pointer and
// passes it properties, scene-node changes, transforms and simulation
// messages; scripts and avatars reach velocities, line-of-sight databases and
// the network sync state through it. The physics subsystem implements it;
// no operation has a body here. The record is the synchronised object's.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voDrawableSpans;
class voPhysicalSndGroup;

class voPhysical : public voSynchedObject {
    VO_CREATABLE(voPhysical, voSynchedObject)
public:
    // Properties (the simulation interface's property bits, passed on).
    virtual voPhysical& SetProperty(int prop, bool on) = 0;
    virtual bool GetProperty(int prop) const = 0;

    // The scene object and scene node the body belongs to.
    virtual void SetObjectKey(voKey key) = 0;
    virtual voKey GetObjectKey() const = 0;
    virtual void SetSceneNode(voKey node) = 0;
    virtual voKey GetSceneNode() const = 0;

    // Velocities, in the simulation's frame.
    virtual bool GetLinearVelocitySim(crVector3& vel) const = 0;
    virtual void SetLinearVelocitySim(const crVector3& vel, bool wakeup = true) = 0;
    virtual void ClearLinearVelocity() = 0;
    virtual bool GetAngularVelocitySim(crVector3& vel) const = 0;
    virtual void SetAngularVelocitySim(const crVector3& vel, bool wakeup = true) = 0;

    // Placement: local-to-world and world-to-local.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, bool force = false) = 0;
    virtual void GetTransform(crMatrix44& l2w, crMatrix44& w2l) = 0;

    // Collision group and line-of-sight databases
    virtual int GetGroup() const = 0;
    virtual void SetGroup(int group) = 0;
    virtual void AddLOSDB(uint16_t flag) = 0;
    virtual void RemoveLOSDB(uint16_t flag) = 0;
    virtual uint16_t GetAllLOSDBs() = 0;
    virtual bool IsInLOSDB(uint16_t flag) = 0;

    virtual voKey GetWorldKey() const = 0;
    virtual voPhysicalSndGroup* GetSoundGroup() const = 0;
    virtual void GetPositionSim(crPoint3& pos) const = 0;

    // Network sync: position, rotation, linear and angular velocity.
    virtual void SendNewLocation(bool synchTransform = false, bool isSynchUpdate = false) = 0;
    virtual void GetSyncState(crPoint3& pos, crQuat& rot, crVector3& linV, crVector3& angV) = 0;
    virtual void SetSyncState(crPoint3* pos, crQuat* rot, crVector3* linV, crVector3* angV) = 0;
    virtual void ResetSyncState() = 0;

    virtual float GetMass() = 0;

    // Debug geometry of the body added to the given drawable (or a new one).
    virtual voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                         voDrawableSpans* addTo) = 0;
};
