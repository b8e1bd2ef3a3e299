#include "voPipeline/voCullTree.h"

#include "CoreLib/crBounds.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "voDrawable/voSpaceTree.h"
#include "voScene/voCullPoly.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Vertex depths within this distance of a plane count as lying on it.
constexpr float kOnTolerance = 0.1f;
// Facing values within this of zero are edge-on and take no part.
constexpr float kEdgeOn = 0.1f;
// Space-tree levels classified one by one during a harvest; a node deeper
// than this is passed on whole as split, which only costs precision.
constexpr int kMaxClassifyDepth = 256;

enum VertState : uint8_t { kVertOn = 0, kVertIn = 1, kVertOut = 2 };

// The splitter's working lists, shared by every tree (one addition at a
// time): vertex states of the polygon being placed, and the working
// polygon of a split with its states and clipped edges.
struct SplitScratch {
    std::vector<uint8_t> fStates;
    std::vector<crPoint3> fWorkVerts;
    std::vector<uint8_t> fWorkStates;
    std::vector<uint8_t> fWorkClipped;
    std::vector<size_t> fList;
};

SplitScratch& Scratch() {
    static SplitScratch scratch;
    return scratch;
}

} // namespace

// ---- voCullNode ---------------------------------------------------------------------------

voCullStatus voCullNode::ITestExtent(const crBounds3Ext& bnd) const {
    crPoint2 extent;
    bnd.TestPlane(fNorm, extent);
    if (fDist + extent.fY < -kOnTolerance)
        return kCulled;
    if (fDist + extent.fX < 0.f)
        return kSplit;
    return kClear;
}

// ---- Building ------------------------------------------------------------------------------

void voCullTree::Reset() {
    fChainValid = false;
    fNodeList.clear();
    fRoot = -1;
    // The polygon slots keep their storage for the next rebuild.
    fScratchUsed = 0;
    fLinkChanges.clear();
}

int16_t voCullTree::IAddNode(const crVector3& norm, float dist, bool isFace) {
    voCullNode& node = fNodeList.emplace_back();
    node.fNorm = norm;
    node.fDist = dist;
    node.fIsFace = isFace;
    node.fTree = this;
    return static_cast<int16_t>(fNodeList.size() - 1);
}

void voCullTree::InitFrustum(const crMatrix44& m) {
    auto row = [&m](int r) {
        return std::array<float, 4>{m.fMap[r][0], m.fMap[r][1], m.fMap[r][2], m.fMap[r][3]};
    };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<std::array<float, 4>, 6> planes;
    for (int k = 0; k < 4; ++k) {
        planes[0][k] = r3[k] - r0[k];
        planes[1][k] = r3[k] + r0[k];
        planes[2][k] = r3[k] - r1[k];
        planes[3][k] = r3[k] + r1[k];
        planes[4][k] = r3[k] - r2[k];
        planes[5][k] = r2[k];
    }
    fChainValid = false;
    int16_t prev = -1;
    for (const auto& p : planes) {
        crVector3 norm(p[0], p[1], p[2]);
        float dist = p[3];
        const float len2 = norm.MagnitudeSquared();
        if (len2 > 0.f) {
            const float inv = crFastMath::InvSqrtAppr(len2);
            norm *= inv;
            dist *= inv;
        }
        const int16_t idx = IAddNode(norm, dist, false);
        fNodeList[static_cast<size_t>(idx)].fOuterChild = prev;
        prev = idx;
    }
    fRoot = prev;
}

voCullPoly* voCullTree::INewScratchPoly(const voCullPoly& like) {
    if (fScratchUsed == fScratchPolys.size())
        fScratchPolys.emplace_back();
    voCullPoly* poly = &fScratchPolys[fScratchUsed++];
    poly->fFlags = like.fFlags;
    poly->fNorm = like.fNorm;
    poly->fDist = like.fDist;
    poly->fCenter = like.fCenter;
    poly->fRadius = like.fRadius;
    poly->fVerts.clear();
    poly->fClipped.Clear();
    return poly;
}

void voCullTree::ISetChild(int16_t node, bool outer, int16_t child) {
    voCullNode& n = fNodeList[static_cast<size_t>(node)];
    int16_t& link = outer ? n.fOuterChild : n.fInnerChild;
    if (link == child)
        return;
    fLinkChanges.push_back({node, outer, link});
    link = child;
}

void voCullTree::IUndo(size_t nodeCount, int16_t root) {
    for (auto it = fLinkChanges.rbegin(); it != fLinkChanges.rend(); ++it) {
        if (static_cast<size_t>(it->fNode) >= nodeCount)
            continue;
        voCullNode& n = fNodeList[static_cast<size_t>(it->fNode)];
        (it->fOuter ? n.fOuterChild : n.fInnerChild) = it->fOld;
    }
    fNodeList.resize(nodeCount);
    fRoot = root;
}

void voCullTree::AddPoly(const voCullPoly& poly) {
    crVector3 toEye = fViewPos - poly.fCenter;
    crFastMath::NormalizeAppr(toEye);
    const float facing = toEye.InnerProduct(poly.fNorm);

    bool reverse = false;
    if (facing < -kEdgeOn) {
        if (!poly.IsHole()) {
            if (!poly.IsTwoSided())
                return;
            reverse = true;
        }
    } else if (facing < kEdgeOn) {
        return;
    } else if (poly.IsHole()) {
        return;
    }
    if (!SphereVisible(poly.fCenter, poly.fRadius))
        return;

    fChainValid = false;
    fScratchUsed = 0;
    fLinkChanges.clear();
    fAddFailed = false;
    voCullPoly* work = INewScratchPoly(poly);
    work->fVerts.assign(poly.fVerts.begin(), poly.fVerts.end());
    if (reverse) {
        // Seen from behind, a two-sided occluder acts as its mirror image.
        work->fNorm = -work->fNorm;
        work->fDist = -work->fDist;
        std::reverse(work->fVerts.begin(), work->fVerts.end());
    }

    const size_t nodeCount = fNodeList.size();
    const int16_t oldRoot = fRoot;
    if (fRoot >= 0 && fNodeList[static_cast<size_t>(fRoot)].fOuterChild >= 0) {
        // The near plane at the root is not tested: the polygon starts
        // below it, and that node keeps its place.
        IAddPolyRecur(work, fNodeList[static_cast<size_t>(fRoot)].fOuterChild, 1);
    } else {
        fRoot = IAddPolyRecur(work, fRoot, 0);
    }
    if (fAddFailed)
        IUndo(nodeCount, oldRoot);
    fLinkChanges.clear();
}

void voCullTree::IMarkClipped(voCullPoly* poly, const std::vector<uint8_t>& states) const {
    const size_t n = poly->fVerts.size();
    for (size_t i = 0; i < n; ++i) {
        if (states[i] == kVertOn && states[(i + 1) % n] == kVertOn)
            poly->fClipped.SetBit(static_cast<uint32_t>(i));
    }
}

int16_t voCullTree::IAddPolyRecur(voCullPoly* poly, int16_t n, int depth) {
    if (fAddFailed || poly->fVerts.size() < 3)
        return n;
    if (n < 0)
        return IMakeSubtree(poly, depth);

    // Copies: adding below may append nodes and move the list.
    const voCullNode node = fNodeList[static_cast<size_t>(n)];
    std::vector<uint8_t>& states = Scratch().fStates;
    const size_t count = poly->fVerts.size();
    states.resize(count);
    bool anyIn = false, anyOut = false;
    for (size_t i = 0; i < count; ++i) {
        const float d = node.Depth(poly->fVerts[i]);
        if (d < -kOnTolerance) {
            states[i] = kVertIn;
            anyIn = true;
        } else if (d > kOnTolerance) {
            states[i] = kVertOut;
            anyOut = true;
        } else {
            states[i] = kVertOn;
        }
    }

    // Holes only cut into occluders that lie on their side, and never into
    // the frustum's own planes.
    const bool hole = poly->IsHole();
    const bool addOuter = !hole || node.fOuterChild >= 0;
    const bool addInner = node.fInnerChild >= 0 || (hole && n > 5);

    if (anyOut && !anyIn) {
        IMarkClipped(poly, states);
        if (addOuter)
            ISetChild(n, true, IAddPolyRecur(poly, node.fOuterChild, depth + 1));
        return n;
    }
    if (anyIn && !anyOut) {
        IMarkClipped(poly, states);
        if (addInner)
            ISetChild(n, false, IAddPolyRecur(poly, node.fInnerChild, depth + 1));
        return n;
    }
    if (!anyIn && !anyOut) {
        // In the node's plane: nothing more to add below it.
        return n;
    }

    voCullPoly* inner = INewScratchPoly(*poly);
    voCullPoly* outer = INewScratchPoly(*poly);
    ISplit(*poly, states, node, inner, outer);
    if (addOuter)
        ISetChild(n, true, IAddPolyRecur(outer, node.fOuterChild, depth + 1));
    if (addInner)
        ISetChild(n, false, IAddPolyRecur(inner, node.fInnerChild, depth + 1));
    return n;
}

void voCullTree::ISplit(const voCullPoly& poly, const std::vector<uint8_t>& states,
                        const voCullNode& node, voCullPoly* inner, voCullPoly* outer) {
    SplitScratch& s = Scratch();
    s.fWorkVerts.clear();
    s.fWorkStates.clear();
    s.fWorkClipped.clear();
    const size_t n = poly.fVerts.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const uint8_t clipped = poly.fClipped.IsBitSet(static_cast<uint32_t>(i)) ? 1 : 0;
        s.fWorkVerts.push_back(poly.fVerts[i]);
        s.fWorkStates.push_back(states[i]);
        s.fWorkClipped.push_back(clipped);
        if ((states[i] == kVertOut && states[j] == kVertIn) ||
            (states[i] == kVertIn && states[j] == kVertOut)) {
            crPoint3 cross;
            IInterpVert(node, poly.fVerts[i], poly.fVerts[j], cross);
            s.fWorkVerts.push_back(cross);
            s.fWorkStates.push_back(kVertOn);
            s.fWorkClipped.push_back(clipped);
        }
    }

    auto makeHalf = [&s](uint8_t side, voCullPoly* half) {
        s.fList.clear();
        for (size_t k = 0; k < s.fWorkVerts.size(); ++k) {
            if (s.fWorkStates[k] == side || s.fWorkStates[k] == kVertOn)
                s.fList.push_back(k);
        }
        const size_t count = s.fList.size();
        if (count <= 2)
            return;
        for (size_t m = 0; m < count; ++m) {
            const size_t k = s.fList[m];
            const size_t prev = s.fList[(m + count - 1) % count];
            const size_t next = s.fList[(m + 1) % count];
            const bool on = s.fWorkStates[k] == kVertOn;
            if (on && s.fWorkStates[prev] == kVertOn && s.fWorkStates[next] == kVertOn)
                continue;
            half->fVerts.push_back(s.fWorkVerts[k]);
            if (s.fWorkClipped[k] || (on && s.fWorkStates[next] == kVertOn))
                half->fClipped.SetBit(static_cast<uint32_t>(half->fVerts.size() - 1));
        }
    };
    makeHalf(kVertIn, inner);
    makeHalf(kVertOut, outer);
}

int16_t voCullTree::IMakeSubtree(voCullPoly* poly, int depth) {
    const size_t count = poly->fVerts.size();
    size_t edges = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!poly->fClipped.IsBitSet(static_cast<uint32_t>(i)))
            ++edges;
    }
    // The whole polygon stays out when its nodes would pass what 16-bit
    // indices name or make the tree too deep to walk.
    if (fNodeList.size() + edges + 1 > kMaxNodes ||
        static_cast<size_t>(depth) + edges + 1 > static_cast<size_t>(kMaxDepth)) {
        fAddFailed = true;
        return -1;
    }

    const bool hole = poly->IsHole();
    if (fCapturePolys)
        ICapturePoly(*poly);
    int16_t first = -1;
    int16_t prev = -1;
    auto link = [&](int16_t idx) {
        if (prev >= 0) {
            voCullNode& p = fNodeList[static_cast<size_t>(prev)];
            (hole ? p.fOuterChild : p.fInnerChild) = idx;
        }
        if (first < 0)
            first = idx;
        prev = idx;
    };
    for (size_t i = 0; i < count; ++i) {
        if (poly->fClipped.IsBitSet(static_cast<uint32_t>(i)))
            continue;
        const crVector3 a = poly->fVerts[i] - fViewPos;
        const crVector3 b = poly->fVerts[(i + 1) % count] - fViewPos;
        crVector3 norm = a % b;
        crFastMath::NormalizeAppr(norm);
        link(IAddNode(norm, -norm.InnerProduct(fViewPos), false));
    }
    link(IAddNode(poly->fNorm, poly->fDist, !hole));
    return first;
}

void voCullTree::ReleaseCapture() {
    fVisVerts.clear();
    fVisNorms.clear();
    fVisColors.clear();
    fVisTris.clear();
}

void voCullTree::ICapturePoly(const voCullPoly& poly) {
    const size_t count = poly.fVerts.size();
    size_t edges = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!poly.fClipped.IsBitSet(static_cast<uint32_t>(i)))
            ++edges;
    }
    // The indices are 16 bits wide: a polygon whose vertices they could not
    // name is left out of the mesh.
    if (fVisVerts.size() + count + 4 * edges > 0x10000)
        return;

    const bool hole = poly.IsHole();
    const crColorRGBA color = hole ? crColorRGBA(0.2f, 0.2f, 0.2f, 1.f) : crColorRGBA(1, 1, 1, 1);
    auto add = [this, &color](const crPoint3& p, const crVector3& n) {
        fVisVerts.push_back(p);
        fVisNorms.push_back(n);
        fVisColors.push_back(color);
        return static_cast<uint16_t>(fVisVerts.size() - 1);
    };
    auto tri = [this](uint16_t a, uint16_t b, uint16_t c) {
        fVisTris.push_back(a);
        fVisTris.push_back(b);
        fVisTris.push_back(c);
    };

    const auto base = static_cast<uint16_t>(fVisVerts.size());
    for (const crPoint3& v : poly.fVerts)
        add(v, poly.fNorm);
    for (size_t j = 2; j < count; ++j) {
        const auto a = static_cast<uint16_t>(base + j - 1), b = static_cast<uint16_t>(base + j);
        if (hole)
            tri(base, b, a);
        else
            tri(base, a, b);
    }

    for (size_t i = 0; i < count; ++i) {
        if (poly.fClipped.IsBitSet(static_cast<uint32_t>(i)))
            continue;
        const crPoint3& v0 = poly.fVerts[i];
        const crPoint3& v1 = poly.fVerts[(i + 1) % count];
        crVector3 d0 = v0 - fViewPos, d1 = v1 - fViewPos;
        crVector3 norm = d0 % d1;
        crFastMath::NormalizeAppr(norm);
        crFastMath::NormalizeAppr(d0);
        crFastMath::NormalizeAppr(d1);
        const uint16_t q = add(v0, norm);
        add(v1, norm);
        add(fViewPos + d1 * fVisYon, norm);
        add(fViewPos + d0 * fVisYon, norm);
        tri(q, static_cast<uint16_t>(q + 2), static_cast<uint16_t>(q + 1));
        tri(q, static_cast<uint16_t>(q + 3), static_cast<uint16_t>(q + 2));
    }
}

void voCullTree::IInterpVert(const voCullNode& node, const crPoint3& p0, const crPoint3& p1,
                             crPoint3& out) {
    const crVector3 along = p0 - p1;
    const float t = -node.Depth(p1) / node.fNorm.InnerProduct(along);
    if (t >= 1.f)
        out = p0;
    else if (t > 0.f)
        out = p1 + along * t;
    else
        out = p1; // also a segment parallel to the plane
}

// ---- Questions -------------------------------------------------------------------------------

bool voCullTree::BoundsVisible(const crBounds3Ext& bnd) const {
    if (fRoot < 0)
        return true;
    return IBoundsRecur(fRoot, bnd) != kCulled;
}

bool voCullTree::SphereVisible(const crPoint3& center, float radius) const {
    if (fRoot < 0)
        return true;
    return ISphereRecur(fRoot, center, radius) != kCulled;
}

voCullStatus voCullTree::IBoundsRecur(int16_t n, const crBounds3Ext& bnd) const {
    for (;;) {
        const voCullNode& node = fNodeList[static_cast<size_t>(n)];
        const voCullStatus st = node.TestBounds(bnd);
        if (node.fOuterChild < 0) {
            if (node.fInnerChild < 0 || st == kClear)
                return st;
            if (st == kSplit)
                return kSplit;
            n = node.fInnerChild;
            continue;
        }
        if (node.fInnerChild < 0) {
            if (st == kCulled)
                return kCulled;
            n = node.fOuterChild;
            continue;
        }
        if (st == kClear) {
            n = node.fOuterChild;
            continue;
        }
        if (st == kCulled) {
            n = node.fInnerChild;
            continue;
        }
        if (IBoundsRecur(node.fOuterChild, bnd) != kCulled)
            return kSplit;
        return IBoundsRecur(node.fInnerChild, bnd) == kCulled ? kCulled : kSplit;
    }
}

voCullStatus voCullTree::ISphereRecur(int16_t n, const crPoint3& center, float radius) const {
    for (;;) {
        const voCullNode& node = fNodeList[static_cast<size_t>(n)];
        const float d = node.Depth(center);
        if (d < -radius) {
            if (node.fInnerChild < 0)
                return kCulled;
            n = node.fInnerChild;
            continue;
        }
        if (node.fOuterChild < 0)
            return d > radius ? kClear : kSplit;
        if (node.fInnerChild >= 0 && !(d > radius)) {
            if (ISphereRecur(node.fOuterChild, center, radius) != kCulled)
                return kSplit;
            return ISphereRecur(node.fInnerChild, center, radius) == kCulled ? kCulled : kSplit;
        }
        n = node.fOuterChild;
    }
}

// ---- Harvest
// -------------------------------------------------------------------------------------

// Inline: it runs for every leaf a harvest finds.
inline void voCullTree::IMarkFound(uint32_t bit) {
    const uint32_t w = bit >> 5;
    if (w >= fFoundWords.size())
        fFoundWords.resize(w + 1, 0u);
    if (fFoundHi == 0) {
        fFoundLo = w;
        fFoundHi = w + 1;
    } else {
        fFoundLo = std::min(fFoundLo, w);
        fFoundHi = std::max(fFoundHi, w + 1);
    }
    fFoundWords[w] |= 1u << (bit & 31);
}

void voCullTree::Harvest(const voSpaceTree* space, std::vector<int16_t>& outList) {
    outList.clear();
    // A tree that was never built has nothing to classify against.
    if (!space || space->IsEmpty() || fRoot < 0)
        return;
    if (!fChainValid)
        IFindChain();
    if (!fChain.empty())
        IHarvestChain(space);
    else
        IWalk(space, fRoot, space->GetRoot());
    for (uint32_t w = fFoundLo; w < fFoundHi; ++w) {
        uint32_t word = fFoundWords[w];
        fFoundWords[w] = 0;
        while (word) {
            const auto bit = static_cast<uint32_t>(std::countr_zero(word));
            outList.push_back(static_cast<int16_t>(w * 32 + bit));
            word &= word - 1;
        }
    }
    fFoundLo = fFoundHi = 0;
}

// ---- Harvest below the frustum ---------------------------------------------------------------
//
// Below the frustum the tree is a BSP of occluder and hole planes, where a
// space-tree node may have to go down both sides of a plane. The walk takes
// (cull node, space node) pairs off one stack: a node clear of a plane goes
// on to the seen side whole, one culled by it to the other side whole, and
// one that straddles it is opened, its children tested against the same
// plane. A leaf is decided by its own box from where it was reached, as
// BoundsVisible decides it, so a leaf is met once and the harvest gives
// exactly the leaves that a loop over every box would; a subtree that comes
// through clear or culled saves that loop the tests of all its leaves.
// Opening a straddling node rather than passing it on down both sides keeps
// each space node on one path, with no record of the nodes passed.

void voCullTree::IWalk(const voSpaceTree* space, int16_t n, int32_t s) {
    const crBitVector* cache = space->GetCache();
    const size_t base = fWalkSteps.size();
    for (;;) {
        const voSpaceTreeNode& snode = space->GetNode(s);
        const crBounds3Ext& bnd = snode.GetWorldBounds();
        bool done = snode.IsDisabled() || (cache && !cache->IsBitSet(static_cast<uint32_t>(s))) ||
                    bnd.GetType() != kBoundsNormal;
        if (!done && snode.IsLeaf()) {
            if (IBoundsRecur(n, bnd) != kCulled)
                IMarkFound(cache ? static_cast<uint32_t>(s)
                                 : static_cast<uint32_t>(snode.fLeafIndex));
            done = true;
        }
        if (!done) {
            const voCullNode& node = fNodeList[static_cast<size_t>(n)];
            const voCullStatus st = node.TestBounds(bnd);
            if (st == kClear) {
                if (node.fOuterChild < 0) {
                    // Seen: every enabled leaf below.
                    space->ForEachEnabledLeaf(s, [this](uint32_t bit) { IMarkFound(bit); });
                    done = true;
                } else {
                    n = node.fOuterChild;
                }
            } else if (st == kCulled) {
                if (node.fInnerChild < 0)
                    done = true;
                else
                    n = node.fInnerChild;
            } else {
                fWalkSteps.push_back({snode.fChildren[1], n});
                s = snode.fChildren[0];
            }
        }
        if (done) {
            if (fWalkSteps.size() == base)
                return;
            s = fWalkSteps.back().fSpaceNode;
            n = fWalkSteps.back().fCullNode;
            fWalkSteps.pop_back();
        }
    }
}


// ---- Harvest down the chain from the root ---------------------------------------------------
//
// The six frustum planes hang from the root one below the other, each the
// outer child of the one before, and nothing hangs on their negative side:
// occluders start below the last of them. A space-tree node clear of one
// of them goes on to the next whole; one that straddles it is classified
// down its subtree (to a depth limit) until its parts come through clear
// or culled, and a part whose leaves all straddle the plane goes on whole,
// as each of them would. The entries of one step are disjoint subtrees, so
// no node is reached twice; those waiting for the next plane are kept on
// one list and the leaves found as plain words, so that a frustum harvest
// of a drawable of two spans is a handful of plane tests. Where the chain
// ends in a node with an inner child, the entries that reach it go on
// through the walk below the frustum.

void voCullTree::IFindChain() {
    fChain.clear();
    fChainEnd = -1;
    for (int16_t n = fRoot; n >= 0;) {
        const voCullNode& node = fNodeList[static_cast<size_t>(n)];
        if (node.fInnerChild >= 0) {
            fChainEnd = n;
            break;
        }
        fChain.push_back(n);
        n = node.fOuterChild;
    }
    fChainValid = true;
}

void voCullTree::IHarvestChain(const voSpaceTree* space) {
    fChainSteps.clear();
    fChainSteps.push_back({space->GetRoot(), 0});
    const crBitVector* cache = space->GetCache();
    const size_t levels = fChain.size();
    while (!fChainSteps.empty()) {
        int32_t s = fChainSteps.back().fSpaceNode;
        size_t level = fChainSteps.back().fLevel;
        fChainSteps.pop_back();
        // The checks that stay the same from one chain node to the next.
        const voSpaceTreeNode& snode = space->GetNode(s);
        if (snode.IsDisabled() || (cache && !cache->IsBitSet(static_cast<uint32_t>(s))) ||
            snode.GetWorldBounds().GetType() != kBoundsNormal)
            continue;
        // A node that comes through clear, or split with every leaf below
        // it split, goes on to the next chain node whole.
        for (;;) {
            const voCullStatus st =
                fNodeList[static_cast<size_t>(fChain[level])].TestBounds(snode.GetWorldBounds());
            if (st == kCulled)
                break;
            if (st == kSplit && !snode.IsLeaf()) {
                const int32_t c0 = snode.fChildren[0];
                const int32_t c1 = snode.fChildren[1];
                const voCullStatus s0 = IChainClassify(space, level, c0, 1);
                const voCullStatus s1 = IChainClassify(space, level, c1, 1);
                if (s0 != kPureSplit || s1 != kPureSplit) {
                    if (s0 == kPureSplit)
                        IChainPass(space, level, c0);
                    if (s1 == kPureSplit)
                        IChainPass(space, level, c1);
                    break;
                }
            }
            if (level + 1 < levels) {
                ++level;
                continue;
            }
            IChainPass(space, level, s);
            break;
        }
    }
}

voCullStatus voCullTree::IChainClassify(const voSpaceTree* space, size_t level, int32_t s,
                                        int depth) {
    const voSpaceTreeNode& snode = space->GetNode(s);
    const crBitVector* cache = space->GetCache();
    if (snode.IsDisabled() || (cache && !cache->IsBitSet(static_cast<uint32_t>(s))) ||
        snode.GetWorldBounds().GetType() != kBoundsNormal)
        return kCulled;
    const voCullStatus st =
        fNodeList[static_cast<size_t>(fChain[level])].TestBounds(snode.GetWorldBounds());
    if (st == kCulled)
        return kCulled;
    if (st == kClear) {
        IChainPass(space, level, s);
        return kClear;
    }
    if (snode.IsLeaf() || depth >= kMaxClassifyDepth)
        return kPureSplit;
    const int32_t c0 = snode.fChildren[0];
    const int32_t c1 = snode.fChildren[1];
    const voCullStatus s0 = IChainClassify(space, level, c0, depth + 1);
    const voCullStatus s1 = IChainClassify(space, level, c1, depth + 1);
    if (s0 == kPureSplit && s1 == kPureSplit)
        return kPureSplit;
    if (s0 == kPureSplit)
        IChainPass(space, level, c0);
    if (s1 == kPureSplit)
        IChainPass(space, level, c1);
    return kSplit;
}

// Space-tree node s came through chain node `level` clear or split: on to
// the next chain node, or, past the last, its leaves are taken (or it goes
// on through the walk below the frustum from where the chain ends).
void voCullTree::IChainPass(const voSpaceTree* space, size_t level, int32_t s) {
    if (level + 1 < fChain.size()) {
        fChainSteps.push_back({s, static_cast<uint32_t>(level + 1)});
        return;
    }
    if (fChainEnd >= 0) {
        IWalk(space, fChainEnd, s);
        return;
    }
    space->ForEachEnabledLeaf(s, [this](uint32_t bit) { IMarkFound(bit); });
}
