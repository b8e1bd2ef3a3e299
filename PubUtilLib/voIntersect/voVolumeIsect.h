// Intersection volumes: convex or composite regions of world space that
// culling tests boxes against and soft volumes measure distances to.
//
// A volume is described in its owner's local space and placed in the world
// by SetTransform, which precomputes everything the tests need (world
// planes, tip, box, centre), because harvesting runs a box test for every
// space-tree node it visits. The tests therefore never touch a matrix, and
// they use the table-driven approximations of crFastMath.
//
// Two questions: how a box relates to the volume (wholly inside, wholly
// outside, or partly / undecided), and how far a point lies outside it (0
// inside). Where a kind's box test cannot decide cheaply it answers "split",
// which costs the caller a closer look but never drops what is inside.
//
// Volumes are reference-counted creatables owned by whoever made or read
// them (a light, a soft volume, a shadow master); a complex volume owns its
// members. World-space fields are valid from the last SetTransform, or as
// read. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class crStream;
class crResMgr;

// How a box relates to a volume.
enum voVolumeCullResult : uint32_t {
    kVolumeClear = 0,  // the box lies entirely inside
    kVolumeCulled = 1, // entirely outside
    kVolumeSplit = 2   // partly inside, or not decided
};

class voVolumeIsect : public voCreatable {
    VO_CREATABLE(voVolumeIsect, voCreatable)

public:
    // Places the volume: local-to-world and its inverse.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) = 0;
    // Where a world box lies relative to the volume.
    virtual voVolumeCullResult Test(const crBounds3Ext& bnd) const = 0;
    // 0 for a world point inside, otherwise a positive distance outside.
    virtual float Test(const crPoint3& pos) const = 0;

protected:
    // Reads a u16 count of entries of at least bytesEach bytes; false (and
    // the record refused, naming what was counted) when they cannot fit in
    // the bytes left.
    bool IReadCount(crStream* s, uint32_t bytesEach, const char* what, uint16_t* count) const;
};

// A sphere. The box test uses the sphere's world box, so a box in a corner
// of that box counts as inside; the radius is not scaled by the transform.
class voSphereIsect : public voVolumeIsect {
    VO_CREATABLE(voSphereIsect, voVolumeIsect)

public:
    voSphereIsect();

    // Configuring: the world box follows the change of radius at once.
    void SetRadius(float r);
    float GetRadius() const { return fRadius; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    float Test(const crPoint3& pos) const override;

    // Record: centre, world centre, radius, world box minimum and maximum.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    crPoint3 fCenter; // local
    crPoint3 fWorldCenter;
    float fRadius;
    crPoint3 fMins; // world box around the sphere
    crPoint3 fMaxs;
};

// A spot light's cone: the tip sits at the origin of the local frame and the
// cone opens along local -Z, out to fLength when capped. The box test clips
// against the planes of the cone's perspective frustum, then refines a
// "split" with the plane tangent to the cone on the side of the box.
class voConeIsect : public voVolumeIsect {
    VO_CREATABLE(voConeIsect, voVolumeIsect)

public:
    voConeIsect();

    // Configuring. Both rebuild the cone's own projection; the world planes
    // follow at the next SetTransform.
    void SetAngle(float rads); // half-angle
    void SetLength(float d);   // > 0 caps the cone at that length, else uncapped
    float GetAngle() const { return fRadAngle; }
    float GetLength() const { return fLength; }
    bool IsCapped() const { return fCapped; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    float Test(const crPoint3& pos) const override;

    // Record: capped (u32), angle, length, world tip, world axis, the two
    // matrices, then four planes (five when capped) as normal and distance.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    // Builds fLightToNDC from the angle and length.
    void ISetup();
    int INumPlanes() const { return fCapped ? 5 : 4; }

    bool fCapped;
    float fRadAngle; // half-angle, radians
    float fLength;
    crPoint3 fWorldTip;
    crVector3 fWorldNorm; // local +Z in the world; the cone opens along its negative
    crMatrix44 fWorldToNDC;
    crMatrix44 fLightToNDC;
    // Side planes 0..3 and, when capped, the far plane 4; a point p is on the
    // inner side of plane i when fNorms[i] . p + fDists[i] > 0.
    crVector3 fNorms[5];
    float fDists[5];
};

// A capped cylinder around the segment from fBot to fTop.
class voCylinderIsect : public voVolumeIsect {
    VO_CREATABLE(voCylinderIsect, voVolumeIsect)

public:
    voCylinderIsect();

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    float Test(const crPoint3& pos) const override;

    // Record: top, bottom, radius, world bottom, world axis, length, and the
    // axis range.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    crPoint3 fTop; // local end points of the axis
    crPoint3 fBot;
    float fRadius;
    crPoint3 fWorldBot;
    crVector3 fWorldNorm; // world top minus world bottom, not normalised
    float fLength;        // |fWorldNorm|
    float fMin;           // range of fWorldNorm . p over the axis
    float fMax;
};

// Pairs of parallel planes (a slab each); the volume is the intersection of
// the slabs. A limited directional light's box is three of them.
class voParallelIsect : public voVolumeIsect {
    VO_CREATABLE(voParallelIsect, voVolumeIsect)

public:
    // One slab: the planes through fPosOne and fPosTwo normal to the line
    // between them.
    struct ParPlane {
        crVector3 fNorm; // world fPosOne - world fPosTwo, not normalised
        float fMin = 0.f;
        float fMax = 0.f;
        crPoint3 fPosOne; // local
        crPoint3 fPosTwo;
    };

    // Configuring: new pairs are zero; SetPlane ignores an index beyond the
    // list.
    void SetNumPlanes(int n);
    int GetNumPlanes() const { return static_cast<int>(fPlanes.size()); }
    void SetPlane(int which, const crPoint3& locPosOne, const crPoint3& locPosTwo);
    const ParPlane& GetPlane(int which) const { return fPlanes[static_cast<size_t>(which)]; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    float Test(const crPoint3& pos) const override;

    // Record: u16 count, then per pair normal, min, max and the two points.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    std::vector<ParPlane> fPlanes;
};

// The intersection of half-spaces n . p <= d.
class voConvexIsect : public voVolumeIsect {
    VO_CREATABLE(voConvexIsect, voVolumeIsect)

public:
    struct SinglePlane {
        crVector3 fNorm; // local
        float fDist = 0.f;
        crPoint3 fPos;        // local point on the plane
        crVector3 fWorldNorm; // unit (approximately)
        float fWorldDist = 0.f;
    };

    // Configuring: a plane through a local point with a local normal pointing
    // out of the volume; placed at the next SetTransform.
    void AddPlane(const crVector3& locNorm, const crPoint3& locPos);
    int GetNumPlanes() const { return static_cast<int>(fPlanes.size()); }
    const SinglePlane& GetPlane(int which) const { return fPlanes[static_cast<size_t>(which)]; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    float Test(const crPoint3& pos) const override;

    // Record: u16 count, then per plane normal, point, distance, world
    // normal and world distance (the point comes before the distance).
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    std::vector<SinglePlane> fPlanes;
};

// A box, axis-aligned or oriented; shadows select their receivers with it.
class voBoundsIsect : public voVolumeIsect {
    VO_CREATABLE(voBoundsIsect, voVolumeIsect)

public:
    voBoundsIsect();

    // Both the local and the world box become copies of bnd.
    void SetBounds(const crBounds3Ext& bnd);
    const crBounds3Ext& GetWorldBounds() const { return fWorldBounds; }

    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    // Always 0: a bounds volume measures no distance.
    float Test(const crPoint3& pos) const override;

    // Record: local box, world box (extended-box records).
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

private:
    crBounds3Ext fLocalBounds;
    crBounds3Ext fWorldBounds;
};

// A volume made of other volumes, which it owns. A member read as something
// other than a volume stays in the list as none (so the record round-trips)
// and is skipped by every test and transform.
class voComplexIsect : public voVolumeIsect {
    VO_CREATABLE(voComplexIsect, voVolumeIsect)

public:
    // Configuring: takes one reference on the member.
    void AddVolume(voVolumeIsect* volume);
    int GetNumVolumes() const { return static_cast<int>(fVolumes.size()); }
    voVolumeIsect* GetVolume(int which) const { return fVolumes[static_cast<size_t>(which)].Get(); }

    // Places every member.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Record: u16 count, then each member as a creatable. Members nested
    // deeper than kMaxNesting levels are refused, and the whole record with
    // them (every level reads as empty).
    static constexpr int kMaxNesting = 32;
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    // A union and an intersection differ only in which member answer
    // decides at once (clear for the one, culled for the other); with no
    // member answering it, the result is the other extreme, or split when a
    // member was split.
    voVolumeCullResult ICombine(const crBounds3Ext& bnd, voVolumeCullResult decisive) const;

    std::vector<crRef<voVolumeIsect>> fVolumes;
};

// Inside any member. An empty union contains nothing.
class voUnionIsect : public voComplexIsect {
    VO_CREATABLE(voUnionIsect, voComplexIsect)

public:
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    // The smallest member distance; 1e33 for an empty union.
    float Test(const crPoint3& pos) const override;
};

// Inside every member. An empty intersection contains everything.
class voIntersectionIsect : public voComplexIsect {
    VO_CREATABLE(voIntersectionIsect, voComplexIsect)

public:
    voVolumeCullResult Test(const crBounds3Ext& bnd) const override;
    // The largest member distance; -1 for an empty intersection.
    float Test(const crPoint3& pos) const override;
};
