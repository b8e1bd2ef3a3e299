// voCullTree: which parts of the scene one view can see.
//
// A binary tree of planes (voCullNode): the six planes of the view frustum,
// then, for every occluder polygon submitted this frame, one plane through
// the eye and each of its edges plus the polygon's own plane (and likewise
// for holes cut into occluders). Bounds, spheres and whole space trees are
// classified against it; something is culled when it lies outside the
// frustum or wholly behind an occluder. The positive side of a plane is the
// seen side.
//
// Owned by one view (voPipelineViewSettings), which rebuilds it from
// scratch whenever something that affects culling changed; between
// rebuilds it is only read. Nodes are only appended until the next Reset.
// The polygons added are borrowed: the tree works on copies in its scratch
// list, which keeps its storage from one addition to the next.
//
// Node indices are signed 16-bit, so the tree never holds more nodes than
// they can name, and its depth is bounded so that the recursive walks stay
// shallow: a polygon that would pass either limit is not added at all.
//
// Main thread only: one tree adds polygons or harvests at a time.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "voScene/voCullPoly.h"

#include <cstdint>
#include <deque>
#include <vector>

class crMatrix44;
class voCullTree;
class voSpaceTree;

// Results of classifying something against the tree.
enum voCullStatus : int {
    kClear = 0,    // wholly on the positive side
    kCulled = 1,   // wholly on the negative side
    kSplit = 2,    // on both sides
    kPureSplit = 3 // harvest only: every leaf below a space-tree node is split
};

class voCullNode {
public:
    // Signed depth of a point: positive on the seen side.
    float Depth(const crPoint3& p) const { return fNorm.InnerProduct(p) + fDist; }
    // Inline: a harvest asks it for every space-tree node it reaches, and
    // most boxes are decided by their sphere.
    voCullStatus TestBounds(const crBounds3Ext& bnd) const {
        const float depth = Depth(bnd.GetCenter());
        const float radius =
            (bnd.fExtFlags & crBounds3Ext::kSphereSet) ? bnd.fRadius : bnd.GetRadius();
        if (depth < -radius)
            return kCulled;
        if (depth > radius)
            return kClear;
        return ITestExtent(bnd);
    }

    crVector3 fNorm;
    float fDist = 0.f;
    bool fIsFace = false;     // the plane is an occluder's own plane
    int16_t fInnerChild = -1; // negative side, -1 for none
    int16_t fOuterChild = -1; // positive side, -1 for none
    voCullTree* fTree = nullptr;

private:
    // The box against the plane where its sphere straddles it.
    voCullStatus ITestExtent(const crBounds3Ext& bnd) const;
};

// The culling questions a view answers.
class voCuller {
public:
    virtual ~voCuller() = default;
    virtual void Harvest(const voSpaceTree* space, std::vector<int16_t>& outList) = 0;
    virtual bool BoundsVisible(const crBounds3Ext& bnd) const = 0;
    virtual bool SphereVisible(const crPoint3& center, float radius) const = 0;
};

class voCullTree : public voCuller {
public:
    // Node indices are 16 bits wide.
    static constexpr size_t kMaxNodes = 0x8000;
    // Longest path from the root; keeps the recursive walks shallow.
    static constexpr int kMaxDepth = 2048;

    // ---- Building ----------------------------------------------------------------------
    // No nodes, no root, scratch polygons freed.
    void Reset();
    // The six frustum planes of a world-to-NDC matrix (x and y in -w..w,
    // depth in 0..w): right, left, top, bottom, far, then near as the root,
    // each node's outer child being the one before it.
    void InitFrustum(const crMatrix44& worldToNDC);
    void SetViewPos(const crPoint3& pos) { fViewPos = pos; }
    const crPoint3& GetViewPos() const { return fViewPos; }
    // Adds one occluder or hole; one facing the wrong way, edge-on, outside
    // the view or past the tree's limits adds nothing.
    void AddPoly(const voCullPoly& poly);
    // Room for this many nodes without moving them.
    void ReserveNodes(size_t count) { fNodeList.reserve(count); }

    // ---- Capture (debugging) --------------------------------------------------------------
    // While capturing, every polygon that makes nodes also adds a triangle
    // mesh: its face (dark for a hole) and, for each edge with a plane of
    // its own, a quad from the edge out to the visualisation distance from
    // the eye. Indices are 16 bits: capture stops adding once they would
    // not name the vertices.
    void SetVisualizationYon(float yon) { fVisYon = yon; }
    void BeginCapturePolys() { fCapturePolys = true; }
    void EndCapturePolys() { fCapturePolys = false; }
    bool IsCapturing() const { return fCapturePolys; }
    const std::vector<crPoint3>& GetCaptureVerts() const { return fVisVerts; }
    const std::vector<crVector3>& GetCaptureNorms() const { return fVisNorms; }
    const std::vector<crColorRGBA>& GetCaptureColors() const { return fVisColors; }
    const std::vector<uint16_t>& GetCaptureTris() const { return fVisTris; }
    void ReleaseCapture();

    // ---- Questions ------------------------------------------------------------------------
    // False only when the bounds (sphere) are wholly culled from the root;
    // an empty tree culls nothing.
    bool BoundsVisible(const crBounds3Ext& bnd) const override;
    bool SphereVisible(const crPoint3& center, float radius) const override;
    // The visible leaves of the space tree, in increasing order. A tree
    // without nodes (never built) harvests nothing.
    void Harvest(const voSpaceTree* space, std::vector<int16_t>& outList) override;

    // ---- State ------------------------------------------------------------------------------
    uint32_t GetNumNodes() const { return static_cast<uint32_t>(fNodeList.size()); }
    const voCullNode& GetNode(int16_t which) const { return fNodeList[static_cast<size_t>(which)]; }
    int16_t GetRoot() const { return fRoot; }

    // The point where the segment p0 -> p1 crosses node's plane (clamped to
    // the segment).
    static void IInterpVert(const voCullNode& node, const crPoint3& p0, const crPoint3& p1,
                            crPoint3& out);

private:
    // Building
    int16_t IAddNode(const crVector3& norm, float dist, bool isFace);
    int16_t IAddPolyRecur(voCullPoly* poly, int16_t n, int depth);
    int16_t IMakeSubtree(voCullPoly* poly, int depth);
    void ICapturePoly(const voCullPoly& poly);
    voCullPoly* INewScratchPoly(const voCullPoly& like);
    void IMarkClipped(voCullPoly* poly, const std::vector<uint8_t>& states) const;
    void ISplit(const voCullPoly& poly, const std::vector<uint8_t>& states, const voCullNode& node,
                voCullPoly* inner, voCullPoly* outer);
    // Child links go through here so that a polygon that fails half way
    // can be taken out again.
    void ISetChild(int16_t node, bool outer, int16_t child);
    void IUndo(size_t nodeCount, int16_t root);

    // Questions
    voCullStatus IBoundsRecur(int16_t n, const crBounds3Ext& bnd) const;
    voCullStatus ISphereRecur(int16_t n, const crPoint3& center, float radius) const;
    // The walk of space-tree node s from cull node n down (see the source
    // file), and where it records a leaf found.
    void IWalk(const voSpaceTree* space, int16_t n, int32_t s);
    void IMarkFound(uint32_t bit);
    // The harvest down the chain of nodes from the root that have an outer
    // child and no inner one (see the source file).
    void IFindChain();
    void IHarvestChain(const voSpaceTree* space);
    voCullStatus IChainClassify(const voSpaceTree* space, size_t level, int32_t s, int depth);
    void IChainPass(const voSpaceTree* space, size_t level, int32_t s);

    struct LinkChange {
        int16_t fNode;
        bool fOuter;
        int16_t fOld;
    };

    // Capture mesh of the added polygons (debugging).
    bool fCapturePolys = false;
    std::vector<crPoint3> fVisVerts;
    std::vector<crVector3> fVisNorms;
    std::vector<crColorRGBA> fVisColors;
    std::vector<uint16_t> fVisTris; // three per triangle
    float fVisYon = 0.f;            // how far the edge quads reach from the eye

    std::vector<voCullNode> fNodeList; // by index; only appended until Reset
    int16_t fRoot = -1;                // -1: an empty tree
    crPoint3 fViewPos;                 // the eye

    // Polygon copies and halves of the addition under way. A deque, so that
    // a new half never moves the ones the recursion still holds; slots are
    // reused from one addition to the next.
    std::deque<voCullPoly> fScratchPolys;
    size_t fScratchUsed = 0;
    std::vector<LinkChange> fLinkChanges; // of the addition under way
    bool fAddFailed = false;              // a limit was reached during it

    // The chain from the root, found again after any change to the tree:
    // the nodes classified one after the other, and where the chain ends
    // (-1: below the last of them everything is harvested; otherwise the
    // first node with an inner child, from which the walk below goes on).
    bool fChainValid = false;
    std::vector<int16_t> fChain;
    int16_t fChainEnd = -1;
    // Harvest scratch: space-tree nodes waiting for the next chain node,
    // the (space node, cull node) pairs the walk below the chain has still
    // to take, and the bits of the leaves found as plain words (all zero
    // between harvests), with the range of words written.
    struct ChainStep {
        int32_t fSpaceNode;
        uint32_t fLevel;
    };
    std::vector<ChainStep> fChainSteps;
    struct WalkStep {
        int32_t fSpaceNode;
        int16_t fCullNode;
    };
    std::vector<WalkStep> fWalkSteps;
    std::vector<uint32_t> fFoundWords;
    uint32_t fFoundLo = 0;
    uint32_t fFoundHi = 0; // one past the highest word written; 0 when none
};
