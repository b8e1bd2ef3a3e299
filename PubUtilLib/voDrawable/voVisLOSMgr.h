// voVisLOSMgr: finds where a segment first meets drawn geometry. It walks
// the space trees of the loaded pages, of their scene nodes and of their
// drawables, testing boxes on the way, then the triangles of the candidate
// spans (the buffer-group geometry, not physics). The script interface asks
// it what lies under the cursor and whether one point sees another; the
// fade modifier asks whether the eye's view of an object is blocked.
//
// One instance for the process, made on first use; the client binds it to
// the pipeline and page tree manager (Init) and lets go of both (DeInit);
// it owns neither. Main thread only: the three hit lists are scratch shared
// by every check, so checks must not overlap.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>
#include <vector>

class crBounds3Ext;
class voDrawableSpans;
class voPageTreeMgr;
class voPipeline;
class voSpaceTree;

struct voVisHit {
    crPoint3 fPos; // the hit point in world space
};

struct voSpaceHit {
    int fIdx = 0;         // the leaf hit
    float fClosest = 0.f; // where the segment enters its box (0 from inside)
};

class voVisLOSMgr {
public:
    static voVisLOSMgr* Instance();

    void Init(voPipeline* pipe, voPageTreeMgr* pageMgr) {
        fPipe = pipe;
        fPageMgr = pageMgr;
    }
    void DeInit() {
        fPipe = nullptr;
        fPageMgr = nullptr;
    }
    voPipeline* GetPipe() const { return fPipe; }
    voPageTreeMgr* GetPageMgr() const { return fPageMgr; }

    // ---- Queries ----
    // True when the segment from `from` to `to` meets a triangle; hit then
    // holds the nearest meeting point.
    bool Check(const crPoint3& from, const crPoint3& to, voVisHit& hit);
    // Check along the ray from the camera through the mouse cursor.
    bool CursorCheck(voVisHit& hit);
    // The same through the screen point at the given fractions of the
    // pipeline's width and height.
    bool CursorCheck(float xFrac, float yFrac, voVisHit& hit);

private:
    bool ICheckSpaceTree(voSpaceTree* tree, std::vector<voSpaceHit>& hits);
    bool ICheckSpaceTreeRecur(voSpaceTree* tree, int which, std::vector<voSpaceHit>& hits);
    bool ICheckBound(const crBounds3Ext& bnd, float& closest) const;
    bool ICheckSpan(voDrawableSpans* drawable, uint32_t spanIdx, voVisHit& hit);

    voPageTreeMgr* fPageMgr = nullptr; // not owned
    voPipeline* fPipe = nullptr;       // not owned
    float fMaxDist = 0.f;              // shrinks to the nearest hit so far
    crPoint3 fCurrFrom;
    crPoint3 fCurrTarg; // moves to the nearest hit so far
};
