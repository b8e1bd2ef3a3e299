// voSwimRegionInterface and its current regions: the generic interfaces
// that mark a body of water.
//
// The swim strategy asks the region it swims in for the current at the
// swimmer's place once a step, and never lets buoyancy and current together
// lift the swimmer faster than fMaxUpwardVel. The plain region has no
// current. The whirlpool (voSwimCircularCurrentRegion) circles round its
// current object and pulls toward it; the stream
// (voSwimStraightCurrentRegion) flows along its current object's local Y
// axis with a speed that depends on how far downstream the swimmer is.
//
// A region keeps no per-swimmer state: every call works from the positions
// of that moment. The current object is a plain pointer, set and cleared by
// reference messages as it loads and goes. Main thread only (called from
// the simulation step).
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnSceneObject/voObjInterface.h"

class voPhysicalControllerCore;
class voSceneObject;

class voSwimRegionInterface : public voObjInterface {
    VO_CREATABLE(voSwimRegionInterface, voObjInterface)
public:
    enum { kDisable = 0, kNumProps = 1 };

    voSwimRegionInterface() = default;

    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}

    // The current at the controller's place, in the frame of its world:
    // linear in feet per second, angular in radians per second (positive
    // turns left). The plain region has none.
    virtual void GetCurrent(voPhysicalControllerCore* controller, crVector3& linearResult,
                            float& angularResult, float elapsed);

    // Record: the object-interface record, then the down buoyancy, up
    // buoyancy and highest upward speed (three f32).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float fDownBuoyancy = 1.f; // streamed; the strategy does not use it
    float fUpBuoyancy = 1.f;   // streamed; the strategy does not use it
    float fMaxUpwardVel = 1.f; // feet per second

protected:
    // The region's own record for subclasses that read on: false when it
    // was refused (logged), and the subclass must then stop.
    bool IReadRegion(crStream* stream, crResMgr* mgr);
    // Takes or drops the current object from a reference message; false for
    // any other message.
    static bool IHandleCurrentRef(voMessage* msg, voSceneObject*& currentSO);
    // The current object's place (and, when axis is given, its local Y axis)
    // in the frame of the controller's world.
    static crPoint3 ICurrentInWorld(const voSceneObject* currentSO,
                                    const voPhysicalControllerCore* controller,
                                    crVector3* axis = nullptr);
};

class voSwimCircularCurrentRegion : public voSwimRegionInterface {
    VO_CREATABLE(voSwimCircularCurrentRegion, voSwimRegionInterface)
public:
    voSwimCircularCurrentRegion() = default;

    // A whirl round the current object's position, horizontal only.
    void GetCurrent(voPhysicalControllerCore* controller, crVector3& linearResult,
                    float& angularResult, float elapsed) override;
    // Reference messages bring and take the current object.
    bool MsgReceive(voMessage* msg) override;

    // Record: the region's record, then rotation, near squared distance,
    // near pull, far squared distance, far pull (five f32) and the current
    // object's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float fRotation = 0.f; // tangential speed; positive circles counter-clockwise from above
    float fPullNearDistSq = 1.f;
    float fPullNearVel = 0.f; // toward the centre; negative pushes away
    float fPullFarDistSq = 1.f;
    float fPullFarVel = 0.f;
    voSceneObject* fCurrentSO = nullptr; // the whirl's centre; not owned

private:
    voKey fCurrentKey; // as read, until the object arrives
};

class voSwimStraightCurrentRegion : public voSwimRegionInterface {
    VO_CREATABLE(voSwimStraightCurrentRegion, voSwimRegionInterface)
public:
    voSwimStraightCurrentRegion() = default;

    // A stream along the current object's local Y axis. The axis is not
    // normalised: a scaled current object pushes harder.
    void GetCurrent(voPhysicalControllerCore* controller, crVector3& linearResult,
                    float& angularResult, float elapsed) override;
    bool MsgReceive(voMessage* msg) override;

    // Record: the region's record, then near distance, near speed, far
    // distance, far speed (four f32) and the current object's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    float fNearDist = 1.f; // along the flow from the current object's origin
    float fNearVel = 0.f;
    float fFarDist = 1.f;
    float fFarVel = 0.f;
    voSceneObject* fCurrentSO = nullptr; // start and direction of the flow; not owned

private:
    voKey fCurrentKey; // as read, until the object arrives
};
