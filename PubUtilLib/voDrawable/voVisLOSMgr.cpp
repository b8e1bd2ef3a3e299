/*
 * Finds the nearest visible surface point along a world-space segment, which is either given
 * directly or built from the cursor position. The search descends through three levels of space
 * trees (pages, then a page's drawables, then a drawable's spans), sorting the boxes hit at each
 * level by distance before testing triangles in the spans that remain. The segment itself is
 * shared state: each triangle hit pulls its target and length in to the hit point, so later boxes
 * and spans must lie nearer to count. Check has to set that state before any of the tree or span
 * tests run. The segment and hit lists belong to one query at a time, so queries must not overlap
 * or nest.
 */
#include "voDrawable/voVisLOSMgr.h"

#include "CoreLib/crBounds.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "crGMatState.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpaceTree.h"
#include "voInputCore/voMouseDevice.h"
#include "voPipeline.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>
#include <memory>

namespace {

// The three hit lists: pages, drawables of a node, spans of a drawable.
std::vector<voSpaceHit> gPageHits;
std::vector<voSpaceHit> gDrawHits;
// Each level needs its own list because the outer loops are still walking theirs while the inner
// ones are refilled.
std::vector<voSpaceHit> gSpanHits;

// Faces within this of edge-on are not tested: their crossing point is
// ill-defined.
constexpr float kFacingEps = 0.001f;

// Only the first layer decides. A missing material, or one without layers, counts as one-sided, so
// its back faces are not hit.
bool TwoSided(const crGMaterial* mat) {
    if (!mat || mat->GetNumLayers() == 0)
        return false;
    const voLayerInterface* layer = mat->GetLayer(0);
    return layer && (layer->GetMiscFlags() & crGMatState::kMiscTwoSided) != 0;
}

} // namespace

voVisLOSMgr* voVisLOSMgr::Instance() {
    static voVisLOSMgr instance;
    return &instance;
}

// ---- Queries ------------------------------------------------------------------------------

bool voVisLOSMgr::Check(const crPoint3& from, const crPoint3& to, voVisHit& hit) {
    if (!fPageMgr)
        return false;
    fCurrFrom = from;
    fCurrTarg = to;
    fMaxDist = (to - from).Magnitude();
    // Also false for a segment with a coordinate that is not a number.
    if (!(fMaxDist > 0.f))
        return false;

    voSpaceTree* pageTree = fPageMgr->GetOrBuildSpaceTree();
    if (!pageTree || !ICheckSpaceTree(pageTree, gPageHits))
        return false;

    // The three loops below stop at the first box that starts beyond fMaxDist. The lists are
    // sorted, so everything after it is farther still. The limit is read again on every pass
    // because ICheckSpan lowers it: after a hit at 40, a box entered at 55 ends its loop.
    bool result = false;
    const std::vector<voSceneNode*>& nodes = fPageMgr->GetNodes();
    for (size_t p = 0; p < gPageHits.size() && gPageHits[p].fClosest <= fMaxDist; ++p) {
        // The leaf index comes from the tree and the node list is separate, so it is
        // bounds-checked. A negative index would become huge in the cast and fail the same test.
        const size_t nodeIdx = static_cast<size_t>(gPageHits[p].fIdx);
        if (nodeIdx >= nodes.size() || !nodes[nodeIdx])
            continue;
        voSceneNode* node = nodes[nodeIdx];
        if (!ICheckSpaceTree(node->GetSpaceTree(), gDrawHits))
            continue;
        const std::vector<voDrawable*>& pool = node->GetDrawPool();
        for (size_t d = 0; d < gDrawHits.size() && gDrawHits[d].fClosest <= fMaxDist; ++d) {
            const size_t drawIdx = static_cast<size_t>(gDrawHits[d].fIdx);
            if (drawIdx >= pool.size() || !pool[drawIdx])
                continue;
            voDrawable* drawable = pool[drawIdx];
            // Blended levels let the eye through unless they ask otherwise.
            const bool opaque = drawable->GetRenderLevel().Major() == 0;
            if (!opaque && !drawable->GetNativeProperty(voDrawable::kPropHasVisLOS))
                continue;
            voDrawableSpans* ds = voDrawableSpans::ConvertNoRef(drawable);
            if (!ds)
                continue;
            if (!ICheckSpaceTree(ds->GetSpaceTree(), gSpanHits))
                continue;
            for (size_t s = 0; s < gSpanHits.size() && gSpanHits[s].fClosest <= fMaxDist; ++s) {
                const uint32_t spanIdx = static_cast<uint32_t>(gSpanHits[s].fIdx);
                if (spanIdx >= ds->GetNumSpans())
                    continue;
                const voSpan* span = ds->GetSpan(spanIdx);
                // In a blended drawable the property alone is not enough; each span must carry the
                // flag too.
                if (!opaque && !(span->fProps & voSpan::kVisLOS))
                    continue;
                // ICheckSpan casts the span to voIcicle without checking, so other kinds must be
                // dropped here.
                if (!(span->fTypeMask & kIcicleSpan))
                    continue;
                // A later success overwrites hit, and it can only be nearer than the one before,
                // so the last one written is the nearest.
                if (ICheckSpan(ds, spanIdx, hit))
                    result = true;
            }
        }
    }
    return result;
}

bool voVisLOSMgr::CursorCheck(voVisHit& hit) {
    const voMouseDevice* mouse = voMouseDevice::GetInstance();
    if (!mouse)
        return false;
    return CursorCheck(mouse->GetCursorX(), mouse->GetCursorY(), hit);
}

// Takes the cursor as fractions of the screen: 0.5 on a width of 800 gives pixel 400. The segment
// runs from the view position to the world point found for that pixel.
bool voVisLOSMgr::CursorCheck(float xFrac, float yFrac, voVisHit& hit) {
    if (!fPipe)
        return false;
    const int32_t x = static_cast<int32_t>(static_cast<float>(fPipe->Width()) * xFrac);
    const int32_t y = static_cast<int32_t>(static_cast<float>(fPipe->Height()) * yFrac);
    const crPoint3 from = fPipe->GetViewPositionWorld();
    crPoint3 to;
    fPipe->ScreenToWorldPoint(1, sizeof(int32_t), &x, &y, 100000.f, sizeof(crPoint3), &to);
    return Check(from, to, hit);
}

// ---- Space trees --------------------------------------------------------------------------

bool voVisLOSMgr::ICheckSpaceTree(voSpaceTree* tree, std::vector<voSpaceHit>& hits) {
    // Cleared before the early return, so an empty or missing tree cannot leave the previous
    // query's hits behind.
    hits.clear();
    if (!tree || tree->IsEmpty())
        return false;
    // Boxes above moved leaves are recomputed lazily, as the harvest does.
    tree->Refresh();
    ICheckSpaceTreeRecur(tree, tree->GetRoot(), hits);
    std::sort(hits.begin(), hits.end(),
              [](const voSpaceHit& a, const voSpaceHit& b) { return a.fClosest < b.fClosest; });
    return !hits.empty();
}

// Gathers the leaves whose boxes the segment meets. A box that is missed or disabled prunes its
// whole subtree.
bool voVisLOSMgr::ICheckSpaceTreeRecur(voSpaceTree* tree, int which,
                                       std::vector<voSpaceHit>& hits) {
    if (which < 0 || which >= tree->GetNumNodes())
        return false;
    const voSpaceTreeNode& node = tree->GetNode(which);
    float closest = 0.f;
    if (node.IsDisabled() || !ICheckBound(node.GetWorldBounds(), closest))
        return false;
    if (node.IsLeaf()) {
        hits.push_back({node.fLeafIndex, closest});
        return true;
    }
    // Trees are acyclic and of bounded depth: the maker builds them so and
    // the tree's reader refuses any other.
    const bool first = ICheckSpaceTreeRecur(tree, node.fChildren[0], hits);
    // Held in a variable of its own so that both children are visited; joining the calls with ||
    // would skip the second after a hit in the first.
    const bool second = ICheckSpaceTreeRecur(tree, node.fChildren[1], hits);
    return first || second;
}

bool voVisLOSMgr::ICheckBound(const crBounds3Ext& bnd, float& closest) const {
    if (bnd.GetType() != kBoundsNormal)
        return false;
    // With an end inside the box, no entry face need be found. Zero sorts the box first and never
    // overstates the distance to what it holds, which the early stop in Check relies on.
    if (bnd.IsInside(&fCurrFrom) || bnd.IsInside(&fCurrTarg)) {
        closest = 0.f;
        return true;
    }
    crVector3 dir = fCurrTarg - fCurrFrom;
    crFastMath::NormalizeAppr(dir);

    const crPoint3& mn = bnd.GetMins();
    const crPoint3& mx = bnd.GetMaxs();
    crPoint3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // A set bit picks the minimum on its axis: corner 5 (bits 1 and 4) is min X, max Y, min Z.
        corners[i] =
            crPoint3((i & 1) ? mn.fX : mx.fX, (i & 2) ? mn.fY : mx.fY, (i & 4) ? mn.fZ : mx.fZ);
    }
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {2, 3, 7, 6},
                                         {5, 4, 6, 7}, {0, 4, 5, 1}, {0, 2, 6, 4}};
    for (const auto& f : kFaces) {
        const crPoint3& c0 = corners[f[0]];
        const crPoint3& c1 = corners[f[1]];
        const crPoint3& c2 = corners[f[2]];
        const crPoint3& c3 = corners[f[3]];
        // The corner order makes each normal point outward: face {0, 1, 3, 2} lies at max Z and
        // its normal points to +Z. A negative dn therefore means the segment enters through that
        // face.
        const crVector3 n = (c1 - c0) % (c2 - c0);
        const float dn = n.InnerProduct(dir);
        if (!(dn < -kFacingEps))
            continue;
        const float num = n.InnerProduct(c0 - fCurrFrom);
        if (!(num < 0.f))
            continue;
        const float t = num / dn;
        if (t > fMaxDist)
            continue;
        const crPoint3 p = fCurrFrom + dir * t;
        // Seen against an outward normal, a point within the face gives no positive product for
        // any of the four edges; zero, on an edge, counts as inside.
        if (((c1 - c0) % (p - c0)).InnerProduct(dir) <= 0.f &&
            ((c2 - c1) % (p - c1)).InnerProduct(dir) <= 0.f &&
            ((c3 - c2) % (p - c2)).InnerProduct(dir) <= 0.f &&
            ((c0 - c3) % (p - c3)).InnerProduct(dir) <= 0.f) {
            closest = t;
            return true;
        }
    }
    return false;
}

// ---- Triangles ----------------------------------------------------------------------------

bool voVisLOSMgr::ICheckSpan(voDrawableSpans* drawable, uint32_t spanIdx, voVisHit& hit) {
    // The access singleton exists while the client runs; a check made
    // without it (tools, tests) opens through one of its own without a
    // pipeline, which has nothing to release.
    static voAccessGeometry standalone;
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (!access)
        access = &standalone;

    // Every path out after this call must close acc.
    voAccessSpan acc;
    access->IOpen(drawable, spanIdx, acc, true, true, false);
    if (acc.fType != voAccessSpan::kTri || !acc.fWorldToLocal || !acc.fLocalToWorld) {
        access->Close(acc);
        return false;
    }
    const bool twoSided = TwoSided(acc.fMaterial);

    // The segment is moved into the span's local space once, rather than every vertex into world
    // space. Distances in the loop are thus local lengths, and the world length is worked out
    // again after a hit.
    const crPoint3 localFrom = *acc.fWorldToLocal * fCurrFrom;
    const crPoint3 localTarg = *acc.fWorldToLocal * fCurrTarg;
    crVector3 dir = localTarg - localFrom;
    const float dist = dir.Magnitude();
    if (!(dist > 0.f)) {
        access->Close(acc);
        return false;
    }
    dir = dir / dist;
    float closest = dist;

    // Indices are buffer-wide vertex numbers; a page whose indices leave the
    // span's own vertices would have them read outside its storage, so such
    // a triangle is passed over.
    const voSpan* span = drawable->GetSpan(spanIdx);
    const auto* icicle = static_cast<const voIcicle*>(span);
    const uint32_t vFirst = icicle->fVStartIdx;
    // Summed in 64 bits so that a large start plus length cannot wrap to a small end and reject
    // valid indices.
    const uint64_t vEnd = uint64_t(icicle->fVStartIdx) + icicle->fVLength;

    const voAccessTriSpan& tri = acc.fAccess;
    bool found = false;
    crPoint3 best;
    for (uint32_t k = 0; tri.fTris && k < tri.fNumTris; ++k) {
        const uint16_t i0 = tri.fTris[3 * k], i1 = tri.fTris[3 * k + 1], i2 = tri.fTris[3 * k + 2];
        if (i0 < vFirst || i1 < vFirst || i2 < vFirst || i0 >= vEnd || i1 >= vEnd || i2 >= vEnd)
            continue;
        const crPoint3 a = tri.Position(i0), b = tri.Position(i1), c = tri.Position(i2);
        const crVector3 n = (b - a) % (c - a);
        const float dn = n.InnerProduct(dir);
        if (!(dn < -kFacingEps || (twoSided && dn > kFacingEps)))
            continue;
        const float t = n.InnerProduct(a - localFrom) / dn;
        if (!(t >= 0.f && t <= closest))
            continue;
        const crPoint3 p = localFrom + dir * t;
        const float e0 = ((b - a) % (p - a)).InnerProduct(dir);
        const float e1 = ((c - b) % (p - b)).InnerProduct(dir);
        const float e2 = ((a - c) % (p - c)).InnerProduct(dir);
        // Both signs are accepted because a two-sided triangle met from behind reverses all three
        // products.
        const bool inside =
            (e0 <= 0.f && e1 <= 0.f && e2 <= 0.f) || (e0 >= 0.f && e1 >= 0.f && e2 >= 0.f);
        // The strict compare leaves out a crossing exactly at the segment's end, so a surface
        // level with an earlier hit does not replace it.
        if (inside && t < closest) {
            closest = t;
            best = p;
            found = true;
        }
    }
    // Copied before Close, since acc holds only a pointer to the matrix.
    const crMatrix44 l2w = *acc.fLocalToWorld;
    access->Close(acc);
    if (!found)
        return false;
    hit.fPos = l2w * best;
    // The new target lies on the same line, so the direction holds while the remaining search gets
    // shorter.
    fCurrTarg = hit.fPos;
    fMaxDist = (fCurrTarg - fCurrFrom).Magnitude();
    return true;
}
