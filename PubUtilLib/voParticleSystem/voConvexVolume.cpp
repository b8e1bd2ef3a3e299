/*
 * Turns stored local planes into world planes and answers point queries against the world ones.
 * SetLocalPlanes sizes both lists and the count together, and Update must run after it, and after
 * each move of the object, before a query means anything. ResolvePoint and BouncePoint both build
 * on INearest.
 */
#include "voParticleSystem/voConvexVolume.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

namespace {
float Dot(const crVector3& n, const crScalarTriple& p) {
    return n.fX * p.fX + n.fY * p.fY + n.fZ * p.fZ;
}
} // namespace

void voConvexVolume::SetLocalPlanes(const std::vector<crPlane3>& planes) {
    fLocalPlanes = planes;
    fNumPlanes = uint32_t(planes.size());
    // The world planes are only placeholders until the next Update fills them.
    fWorldPlanes.assign(fNumPlanes, crPlane3());
}

void voConvexVolume::Update(const crMatrix44& l2w) {
    const bool ident = l2w.fFlags & crMatrix44::kIsIdent;
    for (uint32_t i = 0; i < fNumPlanes; ++i) {
        const crVector3& n = fLocalPlanes[i].fN;
        // For a unit normal, the stored d is the distance along it (n . p = d), while world planes
        // use n . p + d = 0. So the sign flips even under identity: n (0,0,1) with d 2 gives the
        // point (0,0,2) and a world d of -2, and z 1.5 is inside.
        const crPoint3 onPlane(n.fX * fLocalPlanes[i].fD, n.fY * fLocalPlanes[i].fD,
                               n.fZ * fLocalPlanes[i].fD);
        const crVector3 wn = ident ? n : l2w * n;
        const crPoint3 wp = ident ? onPlane : l2w * onPlane;
        // Not renormalised: a scaled object keeps the scale in its normals.
        fWorldPlanes[i] = crPlane3(wn, -Dot(wn, wp));
    }
}

bool voConvexVolume::IsInside(const crPoint3& p) const {
    // A point exactly on a face is outside here, though INearest accepts it with distance 0.
    // Without planes every point is inside.
    for (const crPlane3& pl : fWorldPlanes)
        if (Dot(pl.fN, p) + pl.fD >= 0.f)
            return false;
    return true;
}

int voConvexVolume::INearest(const crPoint3& p, float* dist) const {
    int best = -1;
    float bestDist = 0.f;
    for (uint32_t i = 0; i < fNumPlanes; ++i) {
        const crPlane3& pl = fWorldPlanes[i];
        // Depth below the face, positive inside. Depths of 0.5 and 0.2 pick the second plane; on a
        // tie the earlier one stays.
        const float d = -(Dot(pl.fN, p) + pl.fD);
        if (d < 0.f)
            return -1;
        if (best < 0 || d < bestDist) {
            best = int(i);
            bestDist = d;
        }
    }
    *dist = bestDist;
    return best;
}

bool voConvexVolume::ResolvePoint(crPoint3& p) const {
    float dist = 0.f;
    const int i = INearest(p, &dist);
    if (i < 0)
        return false;
    p += fWorldPlanes[i].fN * dist;
    return true;
}

bool voConvexVolume::BouncePoint(crPoint3& p, crVector3& v, float bounce, float friction) const {
    float dist = 0.f;
    const int i = INearest(p, &dist);
    if (i < 0)
        return false;
    const crVector3& n = fWorldPlanes[i].fN;
    p += n * dist;
    // Positive when v heads inwards. With n (0,0,1), v (3,0,-4), bounce 0.5 and friction 0.25, u
    // is 4, the tangential part is (3,0,0) and v becomes (2.25,0,2).
    const float u = -Dot(n, v);
    const crVector3 tangential = v + n * u;
    v = tangential * (1.f - friction) + n * (bounce * u);
    return true;
}

void voConvexVolume::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // Emptied first, so a refused record leaves no planes from before.
    SetLocalPlanes({});
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, 16) || count > kMaxPlanes) {
        voStatusLog::RefuseRecord("voConvexVolume",
                                  ST::format("{} planes do not fit the record", count));
        return;
    }
    // Planes gather in a local list and are taken over only when all were read.
    std::vector<crPlane3> planes(count);
    for (crPlane3& pl : planes) {
        if (!in.Float(&pl.fN.fX) || !in.Float(&pl.fN.fY) || !in.Float(&pl.fN.fZ) ||
            !in.Float(&pl.fD)) {
            voStatusLog::RefuseRecord("voConvexVolume", "record ends early");
            return;
        }
    }
    SetLocalPlanes(planes);
}

void voConvexVolume::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteLE32(fNumPlanes);
    for (const crPlane3& pl : fLocalPlanes) {
        stream->WriteLEFloat(pl.fN.fX);
        stream->WriteLEFloat(pl.fN.fY);
        stream->WriteLEFloat(pl.fN.fZ);
        stream->WriteLEFloat(pl.fD);
    }
}
