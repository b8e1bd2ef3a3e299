// Hard regions: regions with a sharp boundary, a point is inside or not.
// Visibility and relevance regions hold them and ask IsInside.
//
// voHardRegionPlanes is a convex set of half-spaces fWorldNorm . p <=
// fWorldDist, placed by its owner's transform. The complex kinds combine
// other hard regions (not owned) that reach them by reference messages:
// union (inside any), intersect (inside all) and invert (outside the first).
// Sub-regions are asked through IIsInside directly.
//
// Every kind keeps the camera position that the last render message's
// pipeline reported and can test it (ICameraInside). CameraInside reports
// the kCamInside bit of fState, which nothing sets yet, so it reports false.
// Its one property is kDisable.
//
// Created by the resource manager and owned through its key. Main thread
// only.
#pragma once

#include "voIntersect/voRegionBase.h"

#include <cstdint>
#include <vector>

class voHardRegion : public voRegionBase {
    VO_CREATABLE(voHardRegion, voRegionBase)

public:
    // fState bits.
    enum { kDirty = 0x0, kCamInside = 0x1 };

    voHardRegion() = default;

    bool IsInside(const crPoint3& pos) const override { return IIsInside(pos); }
    virtual bool CameraInside() const { return (fState & kCamInside) != 0; }

    int32_t GetNumProperties() const override { return 1; }

    // Takes the camera position from render messages.
    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record; fState starts at 0 again.
    void Read(crStream* s, crResMgr* mgr) override;

protected:
    // The hard-region part of the record for the kinds' readers: false when
    // the object-interface record was refused, and the kind's part is then
    // not read.
    bool IReadHardRegion(crStream* s, crResMgr* mgr);
    friend class voHardRegionComplex;
    friend class voHardRegionUnion;
    friend class voHardRegionIntersect;
    friend class voHardRegionInvert;

    // The kind's inside tests of a point and of the camera position.
    virtual bool IIsInside(const crPoint3& pos) const = 0;
    virtual bool ICameraInside() const = 0;
    // Where the render message says the camera is.
    void ISetCameraPosition(const crPoint3& pos) { fCamPos = pos; }

    uint32_t fState = 0;
    crPoint3 fCamPos;
};

// The intersection of half-spaces; without planes it contains every point.
class voHardRegionPlanes : public voHardRegion {
    VO_CREATABLE(voHardRegionPlanes, voHardRegion)

public:
    struct HardPlane {
        crVector3 fNorm; // local, pointing out of the region
        crPoint3 fPos;   // local point on the plane
        crVector3 fWorldNorm;
        crPoint3 fWorldPos;
        float fWorldDist = 0.f;
    };

    // Configuring: the plane is also its own world plane until the next
    // SetTransform.
    void AddPlane(const crVector3& locNorm, const crPoint3& locPos);
    int GetNumPlanes() const { return static_cast<int>(fPlanes.size()); }
    const HardPlane& GetPlane(int which) const { return fPlanes[static_cast<size_t>(which)]; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Record: base part, u32 count, then per plane normal, point, world
    // normal and world point; the world distance is recomputed.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    bool IIsInside(const crPoint3& pos) const override;
    bool ICameraInside() const override { return IIsInside(fCamPos); }

    std::vector<HardPlane> fPlanes;
};

// Hard regions combined. A reference to something that is not a hard region
// is ignored, and one that would make the region its own member (directly
// or through other complex regions) is refused.
class voHardRegionComplex : public voHardRegion {
    VO_CREATABLE(voHardRegionComplex, voHardRegion)

public:
    int GetNumSubs() const { return static_cast<int>(fSubRegions.size()); }
    voHardRegion* GetSub(int which) const { return fSubRegions[static_cast<size_t>(which)]; }

    // The sub-regions are placed by their own owners.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Adds and removes sub-regions (generic reference messages).
    bool MsgReceive(voMessage* msg) override;

    // Record: base part, u32 count and the sub-region keys.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    // True when sub is this region or holds it among its members.
    bool IWouldLoop(const voHardRegion* sub) const;

    std::vector<voHardRegion*> fSubRegions; // not owned; never leads back here
};

// Inside any sub-region; an empty union contains nothing.
class voHardRegionUnion : public voHardRegionComplex {
    VO_CREATABLE(voHardRegionUnion, voHardRegionComplex)

protected:
    bool IIsInside(const crPoint3& pos) const override;
    bool ICameraInside() const override { return false; }
};

// Inside every sub-region; an empty intersection contains every point.
class voHardRegionIntersect : public voHardRegionComplex {
    VO_CREATABLE(voHardRegionIntersect, voHardRegionComplex)

protected:
    bool IIsInside(const crPoint3& pos) const override;
    bool ICameraInside() const override { return true; }
};

// Outside the first sub-region; without one it contains nothing.
class voHardRegionInvert : public voHardRegionComplex {
    VO_CREATABLE(voHardRegionInvert, voHardRegionComplex)

protected:
    bool IIsInside(const crPoint3& pos) const override;
    bool ICameraInside() const override;
};
