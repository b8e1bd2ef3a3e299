// Bounding volumes: crBounds (only a type), crBounds3 (an axis-aligned box
// with a cached centre) and crBounds3Ext (the same box, which can also be
// oriented, with cached projection distances and a bounding sphere).
//
// Every drawable span, space-tree node, light, occluder, physical proxy and
// culling volume carries one; they are plain objects owned by whoever holds
// them. The caches (centre, distances, sphere) are filled lazily by const
// operations, so a bounds object must not be read from two threads while one
// of them may fill a cache.
//
// Operations that change extents do nothing on a box whose type is not
// kBoundsNormal, unless said otherwise. The swept tests move this volume by
// a velocity over one step (t from 0 to 1) against the other standing still.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>

class crStream;
struct crMatrix44;

enum crBoundsType : int32_t {
    kBoundsNormal = 0,       // the box holds real extents
    kBoundsFull = 1,         // everything
    kBoundsEmpty = 2,        // nothing
    kBoundsUninitialized = 3 // never set
};

class crBounds3;
class crBounds3Ext;

class crBounds {
public:
    crBoundsType GetType() const { return fType; }
    void MakeEmpty() { fType = kBoundsEmpty; }
    void MakeFull() { fType = kBoundsFull; }

    virtual void Reset(const crBounds3* b) = 0;
    virtual bool IsInside(const crPoint3* p) const = 0;
    virtual void Read(crStream* stream) = 0;
    virtual void Write(crStream* stream) const = 0;

protected:
    crBounds() = default;
    crBounds(const crBounds&) = default;
    crBounds& operator=(const crBounds&) = default;
    // Bounds are values held by their owners, never deleted through this base.
    ~crBounds() = default;

    crBoundsType fType = kBoundsUninitialized;
};

class crBounds3 : public crBounds {
public:
    enum {
        kCenterValid = 0x1, // fCenter is up to date
        kIsSphere = 0x2     // the volume stands for the sphere inscribed in the box
    };

    crBounds3() = default;

    // Setting and growing.
    void Reset(const crBounds3* b) override;
    virtual void Reset(const crPoint3* p);
    // The box of n >= 1 points (n < 1 leaves the box unchanged).
    virtual void Reset(int n, const crPoint3* p);
    virtual void Union(const crPoint3* p);
    virtual void Union(const crBounds3* b);
    // Sweeps the box along v.
    virtual void Union(const crVector3* v);
    // The cube about p that holds the box, grown by sqrt(2).
    virtual void MakeSymmetric(const crPoint3* p);
    virtual void InscribeSphere();
    virtual void Transform(const crMatrix44* m);

    // Queries.
    bool IsInside(const crPoint3* p) const override;
    // Corner k takes the minimum x when bit 0 of k is set and the maximum
    // otherwise, bit 1 likewise for y and bit 2 for z.
    virtual void GetCorners(crPoint3* corners) const;
    // The minimum and maximum of n . x over the box.
    virtual void TestPlane(const crVector3& n, crPoint2& depth) const;
    virtual void TestPlane(const crPlane3* plane, crPoint2& depth) const;
    // The nearest and farthest faces' points along each axis; true when p
    // lies inside on all three axes.
    virtual bool ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const;
    // 1: other lies inside this box, -1: separated, 0: they overlap.
    virtual int32_t TestBound(const crBounds3& other) const;

    const crPoint3& GetMins() const { return fMins; }
    const crPoint3& GetMaxs() const { return fMaxs; }
    const crPoint3& GetCenter() const {
        if (!(fBounds3Flags & kCenterValid))
            ICalcCenter();
        return fCenter;
    }
    float GetMaxDim() const;

    // Stream record: type (32 bits), minimum, maximum.
    void Read(crStream* stream) override;
    void Write(crStream* stream) const override;

    mutable uint32_t fBounds3Flags = 0;
    crPoint3 fMins;
    crPoint3 fMaxs;
    mutable crPoint3 fCenter; // valid only with kCenterValid

protected:
    void ICalcCenter() const;
};

// What a swept test that reports a hit fills in.
struct crHitInfoExt {
    crHitInfoExt(const crPoint3* rootCenter, const crVector3& delPos)
        : fDelPos(delPos), fRootCenter(rootCenter) {}

    float fDepth = 0.f;                    // penetration depth along the normal
    crVector3 fNormal;                     // unit normal along which the mover leaves the other
    crVector3 fDelPos;                     // the motion used
    const crBounds3Ext* fBoxBnd = nullptr; // not owned
    const crBounds3Ext* fOtherBoxBnd = nullptr; // not owned
    const crPoint3* fRootCenter = nullptr;      // not owned
};

class crBounds3Ext : public crBounds3 {
public:
    enum {
        kAxisAligned = 0x1, // the box is fMins..fMaxs; corner, axes and distances mean nothing
        kSphereSet = 0x2,   // fRadius is up to date
        kDistsSet = 0x4,    // fDists are up to date
        // The box is flat along an axis: that axis has length 1 so that it
        // still serves as a direction, and contributes no extent.
        kAxisZeroZero = 0x100000,
        kAxisOneZero = 0x200000,
        kAxisTwoZero = 0x400000,
        kAxisFlatMask = kAxisZeroZero | kAxisOneZero | kAxisTwoZero
    };

    crBounds3Ext() = default;

    // Setting and growing (all but Reset(const crBounds3Ext*) and
    // Union(const crVector3*) make the box axis-aligned first).
    using crBounds3::Reset;
    void Reset(const crBounds3* b) override;
    void Reset(const crPoint3* p) override;
    void Reset(int n, const crPoint3* p) override;
    virtual void Reset(const crBounds3Ext* b);
    void Union(const crPoint3* p) override;
    void Union(const crBounds3* b) override;
    void Union(const crVector3* v) override;
    void MakeSymmetric(const crPoint3* p) override;
    void InscribeSphere() override;
    void Transform(const crMatrix44* m) override;
    // Makes an axis-aligned box oriented without moving it.
    virtual void Unalign();
    virtual void Translate(const crVector3& v);

    // Queries.
    bool IsInside(const crPoint3* p) const override;
    void GetCorners(crPoint3* corners) const override;
    virtual float GetRadius() const;
    virtual void GetAxes(crVector3* a0, crVector3* a1, crVector3* a2) const;
    virtual crPoint3* GetCorner(crPoint3* out) const;
    using crBounds3::TestPlane;
    void TestPlane(const crVector3& n, crPoint2& depth) const override;
    bool ClosestPoint(const crPoint3& p, crPoint3& inner, crPoint3& outer) const override;
    int32_t TestBound(const crBounds3& other) const override;
    virtual int32_t TestBound(const crBounds3Ext& other) const;
    // -1: all points inside, 1: all outside, 0: some of each (1 when n < 1).
    virtual int32_t TestPoints(int n, const crPoint3* points) const;
    // The range of n . x over the box swept by vel.
    virtual void TestPlane(const crVector3& n, const crVector3& vel, crPoint2& depth) const;
    virtual void TestPlane(const crPlane3* plane, const crVector3& vel, crPoint2& depth) const;
    // Points moving by vel: 1 when all stay beyond one face, -1 when they are
    // inside, 0 when it cannot be told.
    virtual int32_t TestPoints(int n, const crPoint3* points, const crVector3& vel) const;

    // Swept intersection tests.
    virtual bool ISectBB(const crBounds3Ext& other, const crVector3& myVel) const;
    virtual bool ISectBB(const crBounds3Ext& other, const crVector3& myVel,
                         crHitInfoExt* hit) const;
    virtual bool ISectABB(const crBounds3Ext& other, const crVector3& myVel) const;
    virtual bool ISectBS(const crBounds3Ext& other, const crVector3& myVel) const;
    // Spheres: 1 when they meet during the motion (tImpact the first touch,
    // tClose the closest approach), 0 when they do not, -1 when they already
    // touch (both times 0).
    virtual int32_t IClosestISect(const crBounds3Ext& other, const crVector3& myVel, float* tClose,
                                  float* tImpact) const;
    virtual bool ISectBoxBS(const crBounds3Ext& other, const crVector3& myVel,
                            crHitInfoExt* hit) const;
    virtual bool ISectBSBox(const crBounds3Ext& other, const crVector3& myVel,
                            crHitInfoExt* hit) const;
    virtual bool ISectBoxBS(const crBounds3Ext& other, const crVector3& myVel) const;
    virtual bool ISectBSBS(const crBounds3Ext& other, const crVector3& myVel,
                           crHitInfoExt* hit) const;
    virtual bool ISectLine(const crPoint3* from, const crPoint3* at) const;
    virtual bool ISectCone(const crPoint3* from, const crPoint3* at, float radius) const;
    virtual bool ISectRayBS(const crPoint3& from, const crPoint3& to, crPoint3& at) const;

    // The point of segment start..end nearest p written to out; returns the
    // unclamped line parameter (0 for a segment shorter than sqrt(1e-5)).
    static float ClosestPointToLine(const crPoint3& p, const crPoint3& start, const crPoint3& end,
                                    crPoint3& out);

    // Cache builders.
    void IMakeMinsMaxs();
    void IMakeDists() const;
    void IMakeSphere() const;

    // Stream record: extended flags, type, minimum, maximum and, for an
    // oriented box, the corner and each axis with its distance pair.
    void Read(crStream* stream) override;
    void Write(crStream* stream) const override;

    bool IsAxisAligned() const { return (fExtFlags & kAxisAligned) != 0; }

    mutable uint32_t fExtFlags = kAxisAligned;
    crPoint3 fCorner;
    crVector3 fAxes[3];
    mutable crPoint2 fDists[3]; // per axis: min and max of fAxes[i] . x over the box
    mutable float fRadius = 0.f;

private:
    static uint32_t IFlatFlag(int axis) { return uint32_t(kAxisZeroZero) << axis; }
    bool IIsFlat(int axis) const { return (fExtFlags & IFlatFlag(axis)) != 0; }
    // Sets the oriented frame from fMins/fMaxs; returns the flat flags.
    uint32_t IAxesFromMinsMaxs(const crMatrix44* m);
};
