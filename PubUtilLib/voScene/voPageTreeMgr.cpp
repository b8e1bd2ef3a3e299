#include "voScene/voPageTreeMgr.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crRadixSort.h"
#include "voDrawable.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voPipeline.h"
#include "voScene/voOccluder.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"

#include <algorithm>
#include <span>

namespace {

// Scratch storage of the traversal, shared by every manager and reused
// frame after frame, so that a frame allocates only when a list outgrows
// what it had (main thread only, one traversal at a time).
struct TraversalScratch {
    std::vector<crRadixSortElem> fSortElems; // occluders, polygons, render levels and spans
    crRadixSort fSorter;
    std::vector<int16_t> fLeaves;          // visible nodes
    std::vector<voDrawVisList> fCollected; // drawables of the visible nodes
    std::vector<voDrawVisList>
        fSortedStore;                   // the same, by render level (first n), when out of order
    std::vector<voDrawVisList> fGroup;  // one sorting group
    std::vector<voDrawSpanPair> fPairs; // its spans
    std::vector<int16_t> fBatch;        // spans of one pipeline call
    std::vector<size_t> fCounters;      // per drawable of the group
};

TraversalScratch& Scratch() {
    static TraversalScratch scratch;
    return scratch;
}

// Links elems[0..count) in order and returns the head.
crRadixSortElem* LinkElems(std::vector<crRadixSortElem>& elems, size_t count) {
    for (size_t i = 0; i < count; ++i)
        elems[i].fNext = i + 1 < count ? &elems[i + 1] : nullptr;
    return count ? &elems[0] : nullptr;
}

// A pair's drawable position is 16 bits wide: a group stops growing at this
// many drawables rather than let the positions wrap onto other drawables.
constexpr size_t kMaxGroupDrawables = 0x10000;

} // namespace

namespace {

// Every manager that exists, so that a scene node that goes can leave those
// holding it. Made on first use and never destroyed: a manager or a node
// may still go during program exit.
std::vector<voPageTreeMgr*>& LiveMgrs() {
    static auto* const mgrs = new std::vector<voPageTreeMgr*>;
    return *mgrs;
}

} // namespace

voPageTreeMgr::voPageTreeMgr() {
    LiveMgrs().push_back(this);
}

voPageTreeMgr::~voPageTreeMgr() {
    std::vector<voPageTreeMgr*>& mgrs = LiveMgrs();
    mgrs.erase(std::remove(mgrs.begin(), mgrs.end(), this), mgrs.end());
}

void voPageTreeMgr::NodeGone(voSceneNode* node) {
    for (voPageTreeMgr* mgr : LiveMgrs()) {
        std::vector<voSceneNode*>& nodes = mgr->fNodes;
        const auto gone = std::remove(nodes.begin(), nodes.end(), node);
        if (gone == nodes.end())
            continue;
        nodes.erase(gone, nodes.end());
        mgr->fSpaceTree = nullptr; // its leaves follow the node list
    }
}

// ---- Nodes ---------------------------------------------------------------------------

void voPageTreeMgr::AddNode(voSceneNode* node) {
    fSpaceTree = nullptr;
    if (!node)
        return;
    node->RegisterForCleanup();
    fNodes.push_back(node);
}

void voPageTreeMgr::RemoveNode(voSceneNode* node) {
    fSpaceTree = nullptr;
    auto it = std::find(fNodes.begin(), fNodes.end(), node);
    if (it != fNodes.end())
        fNodes.erase(it);
}

void voPageTreeMgr::Reset() {
    fNodes.clear();
    fSpaceTree = nullptr;
}

bool voPageTreeMgr::IBuildSpaceTree() {
    if (fNodes.empty())
        return false;
    voSpaceTreeMaker maker;
    for (voSceneNode* node : fNodes) {
        voSpaceTree* tree = node->GetSpaceTree();
        maker.AddLeaf(tree->GetWorldBounds(), tree->IsEmpty());
    }
    fSpaceTree = crRef<voSpaceTree>(maker.MakeTree(), crStealRef);
    return true;
}

// ---- Traversal -------------------------------------------------------------------------

int32_t voPageTreeMgr::Render(voPipeline* pipe) {
    if (!pipe)
        return 0;
    if (!fSpaceTree && !IBuildSpaceTree())
        return 0;

    if (fVisMgr)
        fVisMgr->Eval(pipe->GetViewPositionWorld());
    pipe->BeginVisMgr(fVisMgr);

    IRefreshTree(pipe);
    IGetOcclusion(pipe);

    TraversalScratch& s = Scratch();
    s.fLeaves.clear();
    pipe->HarvestVisible(fSpaceTree.Get(), s.fLeaves);

    voSceneNode::RecycleDrawList(s.fCollected);
    for (int16_t leaf : s.fLeaves) {
        if (leaf >= 0 && static_cast<size_t>(leaf) < fNodes.size())
            fNodes[static_cast<size_t>(leaf)]->CollectForRender(pipe, s.fCollected, fVisMgr);
    }

    // A node the harvest passed by is looked at afresh by whoever collects
    // from it next.
    for (voSceneNode* node : fNodes)
        node->DropTreeSync();

    const int32_t drawn = IRenderLevList(pipe, s.fCollected);

    fCullPolys.clear();
    fSortedCullPolys.clear();
    pipe->EndVisMgr(fVisMgr);
    return drawn;
}

void voPageTreeMgr::IRefreshTree(voPipeline* pipe) {
    // The counter is as wide as the list: a 16-bit one would wrap on a list
    // of 65536 nodes and never finish.
    for (size_t i = 0; i < fNodes.size(); ++i) {
        voSpaceTree* nodeTree = fNodes[i]->SyncSpaceTree();
        if (!nodeTree->IsRootDirty())
            continue;
        if (!nodeTree->IsEmpty())
            nodeTree->Refresh();
        if (!fSpaceTree)
            IBuildSpaceTree();
        const auto leaf = static_cast<int32_t>(i);
        fSpaceTree->MoveLeaf(leaf, nodeTree->GetWorldBounds());
        // A leaf that gets bounds is switched on; one whose node becomes
        // empty stays on.
        if (!nodeTree->IsEmpty() && fSpaceTree->GetNode(leaf).IsDisabled())
            fSpaceTree->SetLeafFlag(leaf, voSpaceTreeNode::kDisabled, false);
    }

    if (!fSpaceTree)
        IBuildSpaceTree();
    fSpaceTree->SetViewPos(pipe->GetViewPositionWorld());
    if (!fSpaceTree->IsEmpty())
        fSpaceTree->Refresh();
}

// ---- Occluders ---------------------------------------------------------------------------

void voPageTreeMgr::AddOccluderList(const std::vector<voOccluder*>& occList) {
    for (voOccluder* occ : occList) {
        if (!occ)
            continue;
        // With a visibility manager an occluder takes part only while one
        // of its regions is seen and none of its "is not" regions is.
        if (fVisMgr && (occ->GetVisNot().Overlap(fVisMgr->GetVisNot()) ||
                        !occ->GetVisSet().Overlap(fVisMgr->GetVisSet())))
            continue;
        fOccluders.push_back(occ);
    }
}

void voPageTreeMgr::IGetOcclusion(voPipeline* pipe) {
    fCullPolys.clear();
    fOccluders.clear();
    for (voSceneNode* node : fNodes)
        node->SubmitOccluders(this);

    if (IGetCullPolys(pipe) && ISortCullPolys(pipe)) {
        pipe->SubmitOccluders(fSortedCullPolys);
        fOccludersSubmitted = true;
    } else if (fOccludersSubmitted) {
        // The pipeline's cull tree still holds planes of the last polygons
        // handed over, and nothing else would tell it they are gone while
        // the camera stays put: an occluder that was switched off, moved
        // away or unloaded would go on hiding things. The empty list clears
        // them once.
        fSortedCullPolys.clear();
        pipe->SubmitOccluders(fSortedCullPolys);
        fOccludersSubmitted = false;
    }
}

bool voPageTreeMgr::IGetCullPolys(voPipeline* pipe) {
    if (fOccluders.empty())
        return false;
    TraversalScratch& s = Scratch();
    const crPoint3 viewPos = pipe->GetViewPositionWorld();

    // Priority over distance: the key is minus priority / distance, so the
    // most useful per distance sorts first.
    if (s.fSortElems.size() < fOccluders.size())
        s.fSortElems.resize(fOccluders.size());
    size_t visible = 0;
    for (voOccluder* occ : fOccluders) {
        const crBounds3Ext& bnd = occ->GetWorldBounds();
        if (!pipe->TestVisibleWorld(bnd))
            continue;
        const float dist2 = (bnd.GetCenter() - viewPos).MagnitudeSquared();
        s.fSortElems[visible].fKey.fFloat = -crFastMath::InvSqrtAppr(dist2) * occ->GetPriority();
        s.fSortElems[visible].fBody = occ;
        ++visible;
    }
    if (!visible)
        return false;

    crRadixSortElem* head = s.fSorter.Sort(LinkElems(s.fSortElems, visible), crRadixSort::kFloat);
    uint32_t taken = 0;
    for (crRadixSortElem* e = head; e && taken < kMaxOccluders; e = e->fNext, ++taken) {
        const auto* occ = static_cast<const voOccluder*>(e->fBody);
        for (const voCullPoly& poly : occ->GetWorldPolyList())
            fCullPolys.push_back(&poly);
    }
    return !fCullPolys.empty();
}

bool voPageTreeMgr::ISortCullPolys(voPipeline* pipe) {
    fSortedCullPolys.clear();
    if (fCullPolys.empty())
        return false;
    TraversalScratch& s = Scratch();
    const crPoint3 viewPos = pipe->GetViewPositionWorld();

    // An occluder counts from its front (or from either side when two
    // sided); a hole only from behind, where it lets the view through.
    if (s.fSortElems.size() < fCullPolys.size())
        s.fSortElems.resize(fCullPolys.size());
    size_t kept = 0;
    for (const voCullPoly* poly : fCullPolys) {
        const float side = poly->fNorm.InnerProduct(viewPos) + poly->fDist;
        const bool pass = side > 0.f ? !poly->IsHole() : (poly->IsHole() || poly->IsTwoSided());
        if (!pass)
            continue;
        s.fSortElems[kept].fKey.fFloat = (poly->fCenter - viewPos).MagnitudeSquared();
        s.fSortElems[kept].fBody = const_cast<voCullPoly*>(poly);
        ++kept;
    }
    if (!kept)
        return false;

    // Nearest first; the passes are stable, so equal distances keep their
    // order.
    crRadixSortElem* head = s.fSorter.Sort(LinkElems(s.fSortElems, kept), crRadixSort::kFloat);
    for (crRadixSortElem* e = head; e && fSortedCullPolys.size() < kMaxCullPolys; e = e->fNext)
        fSortedCullPolys.push_back(static_cast<const voCullPoly*>(e->fBody));
    return !fSortedCullPolys.empty();
}

// ---- Drawing -------------------------------------------------------------------------------

int32_t voPageTreeMgr::IRenderLevList(voPipeline* pipe, std::vector<voDrawVisList>& levList) {
    TraversalScratch& s = Scratch();
    if (levList.empty())
        return 0;

    // Render levels ascending as unsigned numbers; the byte-wise passes are
    // stable, so equal levels keep their collection order.
    const size_t count = levList.size();
    if (s.fSortElems.size() < count)
        s.fSortElems.resize(count);
    for (size_t i = 0; i < count; ++i) {
        s.fSortElems[i].fKey.fUnsigned = levList[i].fDrawable->GetRenderLevel().Level();
        s.fSortElems[i].fBody = &levList[i];
    }
    // Levels mostly arrive in order already (one level for a whole room);
    // the stable sort of an ascending list is the list itself.
    bool ascending = true;
    for (size_t i = 1; i < count && ascending; ++i)
        ascending = s.fSortElems[i - 1].fKey.fUnsigned <= s.fSortElems[i].fKey.fUnsigned;
    // The collected list is not read again this frame: in order, it is drawn
    // as it stands; otherwise its entries move into the sorted list, which
    // hands its own storage back in exchange, so that no list is copied.
    std::span<voDrawVisList> sorted(levList.data(), count);
    if (!ascending) {
        crRadixSortElem* head =
            s.fSorter.Sort(LinkElems(s.fSortElems, count), crRadixSort::kUnsigned);
        if (s.fSortedStore.size() < count)
            s.fSortedStore.resize(count);
        size_t k = 0;
        for (crRadixSortElem* e = head; e; e = e->fNext, ++k) {
            auto* src = static_cast<voDrawVisList*>(e->fBody);
            s.fSortedStore[k].fDrawable = src->fDrawable;
            s.fSortedStore[k].fVisList.clear();
            s.fSortedStore[k].fVisList.swap(src->fVisList);
        }
        sorted = std::span<voDrawVisList>(s.fSortedStore.data(), count);
    }

    int32_t drawn = 0;
    size_t i = 0;
    while (i < sorted.size()) {
        voDrawVisList& entry = sorted[i];
        voDrawable* drawable = entry.fDrawable;
        if (!drawable->GetNativeProperty(voDrawable::kPropSortSpans)) {
            pipe->PrepForRender(drawable, entry.fVisList, fVisMgr);
            pipe->Render(drawable, entry.fVisList);
            drawn += static_cast<int32_t>(entry.fVisList.size());
            ++i;
            continue;
        }

        // Drawables of one level that sort their spans are merged into one
        // back-to-front sequence.
        s.fGroup.clear();
        s.fPairs.clear();
        const voRenderLevel level = drawable->GetRenderLevel();
        size_t j = i;
        do {
            const auto pos = static_cast<uint16_t>(s.fGroup.size());
            for (int16_t span : sorted[j].fVisList)
                s.fPairs.push_back({pos, static_cast<uint16_t>(span)});
            s.fGroup.push_back(sorted[j]);
            ++j;
        } while (j < sorted.size() && s.fGroup.size() < kMaxGroupDrawables &&
                 sorted[j].fDrawable->GetRenderLevel() == level &&
                 sorted[j].fDrawable->GetNativeProperty(voDrawable::kPropSortSpans));

        IRenderSortingSpans(pipe, s.fGroup, s.fPairs);
        drawn += static_cast<int32_t>(s.fPairs.size());
        i = j;
    }
    return drawn;
}

void voPageTreeMgr::IRenderSortingSpans(voPipeline* pipe, std::vector<voDrawVisList>& drawList,
                                        std::vector<voDrawSpanPair>& pairs) {
    if (pairs.empty())
        return;
    TraversalScratch& s = Scratch();
    const crPoint3 viewPos = pipe->GetViewPositionWorld();

    // Keys: minus the squared distance of the span's box (farthest first);
    // a drawable that sorts as one uses its whole box for every span, and
    // the index term keeps its spans in order next to each other.
    const size_t count = pairs.size();
    if (s.fSortElems.size() < count)
        s.fSortElems.resize(count);
    for (size_t k = 0; k < count; ++k) {
        voDrawSpanPair& pair = pairs[k];
        voDrawable* drawable = drawList[pair.fDrawable].fDrawable;
        voSpaceTree* tree = drawable->GetSpaceTree();
        float key = 0.f;
        if (tree) {
            const bool asOne = drawable->GetNativeProperty(voDrawable::kPropSortAsOne);
            const int32_t leaf = static_cast<int16_t>(pair.fSpan);
            // A span without a leaf of its own (a tree that does not cover
            // it) sorts by the whole drawable.
            const bool ownLeaf =
                !asOne && leaf >= 0 && leaf < tree->GetNumLeaves() && leaf < tree->GetNumNodes();
            const crBounds3Ext& bnd =
                ownLeaf ? tree->GetNode(leaf).GetWorldBounds() : tree->GetWorldBounds();
            const float dist2 = (bnd.GetCenter() - viewPos).MagnitudeSquared();
            key = asOne ? 0.1f * static_cast<float>(leaf) - dist2 : -dist2;
        }
        s.fSortElems[k].fKey.fFloat = key;
        s.fSortElems[k].fBody = &pair;
    }
    crRadixSortElem* head = s.fSorter.Sort(LinkElems(s.fSortElems, count), crRadixSort::kFloat);

    // Each drawable's list now holds its spans back to front.
    for (voDrawVisList& entry : drawList)
        entry.fVisList.clear();
    for (crRadixSortElem* e = head; e; e = e->fNext) {
        const auto* pair = static_cast<const voDrawSpanPair*>(e->fBody);
        drawList[pair->fDrawable].fVisList.push_back(static_cast<int16_t>(pair->fSpan));
    }
    for (voDrawVisList& entry : drawList)
        pipe->PrepForRender(entry.fDrawable, entry.fVisList, fVisMgr);

    // Consecutive spans of one drawable go in one call. The span drawn is the
    // next of the drawable's prepared list, which PrepForRender may have
    // changed: a list it shortened runs out instead of being read past.
    s.fCounters.assign(drawList.size(), 0);
    s.fBatch.clear();
    uint16_t current = static_cast<const voDrawSpanPair*>(head->fBody)->fDrawable;
    for (crRadixSortElem* e = head; e; e = e->fNext) {
        const auto* pair = static_cast<const voDrawSpanPair*>(e->fBody);
        if (pair->fDrawable != current) {
            pipe->Render(drawList[current].fDrawable, s.fBatch);
            s.fBatch.clear();
            current = pair->fDrawable;
        }
        const std::vector<int16_t>& prepared = drawList[pair->fDrawable].fVisList;
        size_t& next = s.fCounters[pair->fDrawable];
        if (next < prepared.size())
            s.fBatch.push_back(prepared[next++]);
    }
    pipe->Render(drawList[current].fDrawable, s.fBatch);
}
