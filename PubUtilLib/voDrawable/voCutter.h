// voCutter: an oriented box that cuts triangles out of a span for decals.
//
// Every point the cutter keeps carries box coordinates (u, v, w) in [0, 1]:
// u across the box, v along it, w through its depth, 0.5 at the centre. A
// decal manager owns one cutter, sets its lengths and places it (Set) before
// each print, then hands it the spans to cut (Cutout) and asks it where the
// box's centre line meets what was cut (FindHitPoints).
//
// The working polygons are process-wide scratch vectors shared by every
// cutter, so cutting is for the main thread only and not re-entrant.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "voCreatable.h"
#include "voIntersect/voVolumeIsect.h"

#include <cstdint>
#include <vector>

class voAccessSpan;

// One point of a cut polygon.
struct voCutoutVtx {
    crPoint3 fPos;
    crVector3 fNorm;
    crColorRGBA fColor; // from the span's diffuse colour, channels 0..1
    crPoint3 fUVW;      // box coordinates

    void Init() {
        fPos.Set(0.f, 0.f, 0.f);
        fNorm.Set(0.f, 0.f, 0.f);
        fColor = crColorRGBA(1.f, 1.f, 1.f, 1.f);
        fUVW.Set(0.f, 0.f, 0.f);
    }
};

// A convex polygon left of one triangle after cutting.
struct voCutoutPoly {
    std::vector<voCutoutVtx> fVerts;
    bool fBaseHasAlpha = false; // the span's first layer blends with alpha
};

// Where the box's centre line meets a cut surface facing the box.
struct voCutoutHit {
    crPoint3 fPos;
    crVector3 fNorm;
};

// The flat grid of the ripple decals (built by the ripple managers).
struct voCutoutMiniVtx {
    crPoint3 fPos;
    crPoint3 fUVW;
};
struct voFlatGridMesh {
    std::vector<voCutoutMiniVtx> fVerts;
    std::vector<uint16_t> fIdx;
};

class voCutter : public voCreatable {
    VO_CREATABLE(voCutter, voCreatable)
public:
    voCutter() = default;

    // ---- Placing the box ----
    // Centres the box on pos; its depth runs along out, its length against
    // the part of dir that is perpendicular to out; flip mirrors u.
    void Set(const crPoint3& pos, const crVector3& dir, const crVector3& out, bool flip = false);

    float GetLengthU() const { return fLengthU; }
    float GetLengthV() const { return fLengthV; }
    float GetLengthW() const { return fLengthW; }
    void SetLength(const crVector3& len) {
        fLengthU = len.fX;
        fLengthV = len.fY;
        fLengthW = len.fZ;
    }
    void SetLengthU(float l) { fLengthU = l; }
    void SetLengthV(float l) { fLengthV = l; }
    void SetLengthW(float l) { fLengthW = l; }

    const crVector3& GetBackDir() const { return fBackDir; }
    const crBounds3Ext& GetWorldBounds() const { return fWorldBounds; }
    const voVolumeIsect& GetIsect() const { return fIsect; }
    // The box coordinates of a world point.
    crPoint3 UVW(const crPoint3& p) const;

    // ---- Cutting ----
    // Appends the cut polygons of every triangle of src to dst.
    void Cutout(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const;
    // Appends at most one hit per polygon; true when hits is not empty.
    bool FindHitPoints(const std::vector<voCutoutPoly>& src, std::vector<voCutoutHit>& hits) const;

    // Clips poly to the box from the clip positions of its three vertices
    // (which set their box coordinates); true when a polygon is left.
    bool IPolyClip(std::vector<voCutoutVtx>& poly, const crPoint3 clipPos[3]) const;

    // ---- Record: the three lengths (Set builds the rest) ----
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ICutoutTransformed(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const;
    void ICutoutConstHeight(const voAccessSpan& src, std::vector<voCutoutPoly>& dst) const;
    void ICutoutTransformedConstHeight(const voAccessSpan& src,
                                       std::vector<voCutoutPoly>& dst) const;

    float fLengthU = 0.f;
    float fLengthV = 0.f;
    float fLengthW = 0.f;
    float fDistU = 0.f; // u = fDirU . p - fDistU, likewise for v and w
    float fDistV = 0.f;
    float fDistW = 0.f;
    crVector3 fDirU; // box axes over their lengths
    crVector3 fDirV;
    crVector3 fDirW;
    crVector3 fBackDir; // unit out direction
    crBounds3Ext fWorldBounds;
    voBoundsIsect fIsect;
};
