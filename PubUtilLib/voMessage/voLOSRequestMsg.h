// Line-of-sight messages: a voLOSRequestMsg goes to the line-of-sight
// dispatcher (the singleton registered under the fixed key
// "kLOSObject_KEY"), which casts the ray and answers the requester, the
// request's sender, with a voLOSHitMsg.
//
// Requests never leave the process and write no record. A hit travels with
// the object, point, miss flag, request id and hit flags; its normal and
// distance are for this process only and read back as zero.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

// Definitions shared with the simulation. The physics library adds its own
// to the same namespace.
namespace voSimDefs {

// The line-of-sight databases, a bit set: which kinds of physicals a ray
// tests against (or is culled by).
enum voLOSDB : uint32_t {
    kLOSDBNone = 0,
    kLOSDBUIBlockers = 0x1,
    kLOSDBUIItems = 0x2,
    kLOSDBCameraBlockers = 0x4,
    kLOSDBCustom = 0x8,
    kLOSDBLocalAvatar = 0x10,
    kLOSDBShootableItems = 0x20,
    kLOSDBAvatarWalkable = 0x40,
    kLOSDBSwimRegion = 0x80,
    kLOSDBMax = 0x100,
    kLOSDBForce16 = 0xFFFF,
};

} // namespace voSimDefs

class voLOSRequestMsg : public voMessage {
    VO_CREATABLE(voLOSRequestMsg, voMessage)
public:
    // Whether the first hit found will do or the closest is wanted.
    enum TestType : uint32_t { kTestClosest = 0, kTestAny = 1 };
    // When the requester is answered.
    enum ReportType : uint32_t { kReportHit = 0, kReportMiss = 1, kReportHitOrMiss = 2 };

    // Both forms address the line-of-sight dispatcher when its key is
    // registered. The plain form has no sender and leaves the ray at the
    // origin; the other is stamped with the current system seconds and has
    // the requester, which receives the answer, as its sender.
    voLOSRequestMsg();
    voLOSRequestMsg(const voKey& requester, const crPoint3& from, const crPoint3& to,
                    uint32_t requestType, TestType testType, ReportType reportType);

    // The ray.
    const crPoint3& GetFrom() const { return fFrom; }
    void SetFrom(const crPoint3& from) { fFrom = from; }
    const crPoint3& GetTo() const { return fTo; }
    void SetTo(const crPoint3& to) { fTo = to; }

    // The physical subworld to test in; none is the main world.
    const voKey& GetWorldKey() const { return fWorldKey; }
    void SetWorldKey(const voKey& world) { fWorldKey = world; }

    // voSimDefs::voLOSDB bits to test against and to cull by.
    uint32_t GetRequestType() const { return fRequestType; }
    void SetRequestType(uint32_t type) { fRequestType = type; }
    uint32_t GetCullDB() const { return fCullDB; }
    void SetCullDB(uint32_t cullDB) { fCullDB = cullDB; }

    TestType GetTestType() const { return fTestType; }
    void SetTestType(TestType type) { fTestType = type; }
    ReportType GetReportType() const { return fReportType; }
    void SetReportType(ReportType type) { fReportType = type; }

    // Carried back in the answer.
    uint32_t GetRequestID() const { return fRequestID; }
    void SetRequestID(uint32_t id) { fRequestID = id; }
    // For logs.
    const ST::string& GetRequestName() const { return fRequestName; }
    void SetRequestName(const ST::string& name) { fRequestName = name; }

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    crPoint3 fFrom;
    crPoint3 fTo;
    voKey fWorldKey;
    uint32_t fRequestType = voSimDefs::kLOSDBNone;
    uint32_t fCullDB = voSimDefs::kLOSDBNone;
    TestType fTestType = kTestAny;
    ReportType fReportType = kReportHit;
    ST::string fRequestName = "(unnamed)";
    uint32_t fRequestID = 0;
};

class voLOSHitMsg : public voMessage {
    VO_CREATABLE(voLOSHitMsg, voMessage)
public:
    voLOSHitMsg() { SetBCastFlag(kPropagateToModifiers); }

    voKey fObj;          // the scene object hit
    crPoint3 fHitPoint;  // where the ray hit
    bool fNoHit = false; // a miss report
    uint32_t fRequestID = 0;
    uint32_t fHitFlags = 0;
    crVector3 fNormal;     // not streamed
    float fDistance = 0.f; // from the ray's start; not streamed

    // Record: base record, object key, hit point, bool no-hit, u32 request
    // id, u32 hit flags.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
