// voLOSDispatch: answers line-of-sight requests with ray casts through the
// physics worlds.
//
// Whatever wants to know what lies between two points sends a
// voLOSRequestMsg to the fixed key "kLOSObject_KEY"; the dispatcher casts
// the ray at once, in the requested world (or the local avatar's), and
// answers the request's sender with a voLOSHitMsg as the report type asks.
// Bodies take part through the line-of-sight bits in word 2 of their filter
// data; cull bits name the bodies that hide what lies behind them.
//
// Bullet reports the bodies along a ray in no particular order: every hit
// is collected, sorted by distance and then judged touching or blocking as
// the filters say; the nearest blocking hit ends the ray.
//
// The simulation manager makes the one dispatcher and holds a reference;
// the fixed key holds the other. The on-screen list "Line of Sight" shows the
// requests answered since the last render message; the status-log manager
// deletes it at exit.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cfloat>
#include <cstdint>
#include <vector>

class voLOSRequestMsg;
class voStatusLog;

class voLOSDispatch : public crKeyedObject {
    VO_CREATABLE(voLOSDispatch, crKeyedObject)
public:
    enum LOSResult { kHit = 0, kCull = 1, kMiss = 2 };

    // One request answered this frame.
    struct LOSRequest {
        ST::string fName;
        uint32_t fID = 0;
        LOSResult fResult = kMiss;
    };

    struct RaycastResult {
        LOSResult fResult = kMiss;
        voKey fHitObj;
        crPoint3 fPoint;
        crVector3 fNormal;
        float fDistance = FLT_MAX;
    };

    voLOSDispatch() = default;
    ~voLOSDispatch() override;

    // Registers under the fixed key (when a resource manager runs) and for
    // the request and render messages. Only the simulation manager's own
    // dispatcher does this: one made by the factory for a record from
    // outside must neither take the fixed key from it nor, by giving up the
    // fixed key when its record names another, drop its last reference in
    // the middle of being read.
    void Init();

    bool MsgReceive(voMessage* msg) override;

    // The ray from origin to destination (world coordinates) in the world of
    // a key, against bodies of db and culled by bodies of cullDB.
    RaycastResult IRaycast(const crPoint3& origin, const crPoint3& destination, const voKey& world,
                           uint32_t db, bool closest, uint32_t cullDB);

    // Inspection
    const std::vector<LOSRequest>& GetRequests() const { return fRequests; }
    voStatusLog* GetDebugDisplay() const { return fDebugDisplay; }

private:
    void IAnswer(const voLOSRequestMsg* request);
    void IDrawDebugList();

    voStatusLog* fDebugDisplay = nullptr; // made on first use; the log manager deletes it
    std::vector<LOSRequest> fRequests;    // since the last render message
};
