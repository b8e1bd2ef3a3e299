/*
 * Decides whether a point lies inside a region built from planes or from other regions. Plane
 * regions test against world-space copies that SetTransform refreshes, so it has to run after each
 * move. Combined regions hold no geometry: they receive their sub-regions through reference
 * messages, requested by Read, and answer by asking them. Render messages hand the pipeline's view
 * position to ISetCameraPosition.
 */
#include "voIntersect/voHardRegion.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// Bytes of one stored plane: four triples.
constexpr uint32_t kHardPlaneBytes = 48;

} // namespace

bool voHardRegion::MsgReceive(voMessage* msg) {
    if (const voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        if (render->Pipeline())
            ISetCameraPosition(render->Pipeline()->GetViewPositionWorld());
        return true;
    }
    return voRegionBase::MsgReceive(msg);
}

// The result tells the derived Read methods whether to go on with their own data.
bool voHardRegion::IReadHardRegion(crStream* s, crResMgr* mgr) {
    fState = 0;
    return IReadInterface(s, mgr);
}

void voHardRegion::Read(crStream* s, crResMgr* mgr) {
    IReadHardRegion(s, mgr);
}

// ---- Planes ----

void voHardRegionPlanes::AddPlane(const crVector3& locNorm, const crPoint3& locPos) {
    HardPlane plane;
    plane.fNorm = locNorm;
    plane.fPos = locPos;
    plane.fWorldNorm = locNorm;
    plane.fWorldPos = locPos;
    // Until SetTransform runs, the world copies equal the local ones. A normal (0, 0, 1) through
    // (0, 0, 5) gives distance 5.
    plane.fWorldDist = locNorm.InnerProduct(locPos);
    fPlanes.push_back(plane);
}

void voHardRegionPlanes::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    for (HardPlane& plane : fPlanes) {
        plane.fWorldPos = l2w * plane.fPos;
        // Normals go to world space by the transpose of the world-to-local
        // matrix.
        const crVector3& n = plane.fNorm;
        const crVector3 w(w2l.fMap[0][0] * n.fX + w2l.fMap[1][0] * n.fY + w2l.fMap[2][0] * n.fZ,
                          w2l.fMap[0][1] * n.fX + w2l.fMap[1][1] * n.fY + w2l.fMap[2][1] * n.fZ,
                          w2l.fMap[0][2] * n.fX + w2l.fMap[1][2] * n.fY + w2l.fMap[2][2] * n.fZ);
        // A scale changes the normal's length: doubling x turns (1, 0, 0) into (0.5, 0, 0), which
        // is brought back to about unit length here.
        plane.fWorldNorm = w * crFastMath::InvSqrtAppr(w.MagnitudeSquared());
        plane.fWorldDist = plane.fWorldNorm.InnerProduct(plane.fWorldPos);
    }
}

bool voHardRegionPlanes::IIsInside(const crPoint3& pos) const {
    for (const HardPlane& plane : fPlanes) {
        // A point on the plane counts as inside: with normal (0, 0, 1) and distance 5, z = 5
        // passes and z = 5.1 fails. With no planes every point is inside.
        if (plane.fWorldNorm.InnerProduct(pos) > plane.fWorldDist)
            return false;
    }
    return true;
}

void voHardRegionPlanes::Read(crStream* s, crResMgr* mgr) {
    if (!IReadHardRegion(s, mgr))
        return;
    const uint32_t count = s->ReadLE32();
    const crCheckedReader in(s);
    // Checked before resize, so a bad count cannot cause a huge allocation; 10 planes need 480
    // bytes.
    if (!in.Fits(count, kHardPlaneBytes)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} planes exceed the {} bytes left", count, in.Left()));
        fPlanes.clear();
        return;
    }
    fPlanes.resize(count);
    for (HardPlane& plane : fPlanes) {
        plane.fNorm.Read(s);
        plane.fPos.Read(s);
        plane.fWorldNorm.Read(s);
        plane.fWorldPos.Read(s);
        // The distance is not in the record, so it is rebuilt from the stored world values.
        plane.fWorldDist = plane.fWorldNorm.InnerProduct(plane.fWorldPos);
    }
}

void voHardRegionPlanes::Write(crStream* s, crResMgr* mgr) {
    voHardRegion::Write(s, mgr);
    s->WriteLE32(static_cast<uint32_t>(fPlanes.size()));
    for (const HardPlane& plane : fPlanes) {
        plane.fNorm.Write(s);
        plane.fPos.Write(s);
        plane.fWorldNorm.Write(s);
        plane.fWorldPos.Write(s);
    }
}

// ---- Complex ----

void voHardRegionComplex::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)l2w;
    (void)w2l;
}

bool voHardRegionComplex::MsgReceive(voMessage* msg) {
    if (const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            if (voHardRegion* sub = voHardRegion::ConvertNoRef(ref->GetRef())) {
                // A loop would make IIsInside call itself without end, so the region is left out,
                // though the message still counts as handled.
                if (IWouldLoop(sub)) {
                    voStatusLog::RefuseRecord(
                        ClassName(), "a sub-region that holds this region would close a loop");
                    return true;
                }
                fSubRegions.push_back(sub);
            }
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            // Erases one entry at most; a reference that is not a hard region converts to null and
            // matches nothing.
            auto it = std::find(fSubRegions.begin(), fSubRegions.end(),
                                voHardRegion::ConvertNoRef(ref->GetRef()));
            if (it != fSubRegions.end())
                fSubRegions.erase(it);
        }
        return true;
    }
    return voHardRegion::MsgReceive(msg);
}

bool voHardRegionComplex::IWouldLoop(const voHardRegion* sub) const {
    // The lambda returns a reference, so the empty list used for regions without sub-regions must
    // outlive the call.
    static const std::vector<voHardRegion*> kNone;
    return voRegionReaches<voHardRegion>(
        sub, this, [](const voHardRegion* r) -> const auto& {
            const auto* complex = voHardRegionComplex::ConvertNoRef(r);
            return complex ? complex->fSubRegions : kNone;
        });
}

void voHardRegionComplex::Read(crStream* s, crResMgr* mgr) {
    if (!IReadHardRegion(s, mgr))
        return;
    const uint32_t count = s->ReadLE32();
    // Each key reference takes at least its presence byte.
    const crCheckedReader in(s);
    if (!in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} sub-regions exceed the {} bytes left", count, in.Left()));
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        // No region is added here: each message comes back to MsgReceive, which does the adding
        // and the loop check.
        auto* refMsg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0);
        mgr->ReadKeyNotifyMe(s, refMsg, voRefFlags::kActiveRef); // takes the message
    }
}

void voHardRegionComplex::Write(crStream* s, crResMgr* mgr) {
    voHardRegion::Write(s, mgr);
    s->WriteLE32(static_cast<uint32_t>(fSubRegions.size()));
    for (voHardRegion* sub : fSubRegions)
        mgr->WriteKey(s, sub);
}

bool voHardRegionUnion::IIsInside(const crPoint3& pos) const {
    // No sub-regions means no point is inside.
    for (const voHardRegion* sub : fSubRegions) {
        if (sub->IIsInside(pos))
            return true;
    }
    return false;
}

bool voHardRegionIntersect::IIsInside(const crPoint3& pos) const {
    // No sub-regions means every point is inside.
    for (const voHardRegion* sub : fSubRegions) {
        if (!sub->IIsInside(pos))
            return false;
    }
    return true;
}

bool voHardRegionInvert::IIsInside(const crPoint3& pos) const {
    // Looks only at the first sub-region; with none, nothing is inside, rather than everything.
    return !fSubRegions.empty() && !fSubRegions[0]->IIsInside(pos);
}

bool voHardRegionInvert::ICameraInside() const {
    return !fSubRegions.empty() && !fSubRegions[0]->ICameraInside();
}
