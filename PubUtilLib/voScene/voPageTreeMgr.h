// voPageTreeMgr: a set of scene nodes with a space tree over them, drawn
// through a pipeline.
//
// The client owns the main manager and adds the node of every room it pages
// in (removing it when the room goes); render requests and post effects use
// managers of their own. One Render is the whole draw traversal of one view:
// evaluate the visibility regions at the viewer, bring the page and node
// trees up to date, gather and rank the occluders and hand their polygons to
// the pipeline, harvest the visible nodes and drawables, sort what is to be
// drawn by render level and submit it, merging drawables that sort span by
// span into one back-to-front sequence.
//
// The manager does not own its nodes (a node leaves every manager when it is
// destroyed) or its visibility manager; it owns the
// page space tree (one leaf per node, position in fNodes = leaf index),
// which is dropped whenever the node list changes. Occluder polygons handed
// to the pipeline are forgotten when Render returns; a frame without any,
// after one with some, hands the pipeline the empty list so that the old
// ones stop culling.
//
// Main thread only. The traversal's scratch lists are process-wide, so two
// managers must not render at the same time.
#pragma once

#include "CoreLib/crRefCnt.h"

#include <cstdint>
#include <vector>

class voCullPoly;
class voOccluder;
class voPipeline;
class voSceneNode;
class voSpaceTree;
class voVisMgr;
struct voDrawVisList;

// A span of one drawable of a sorting group: fDrawable is the drawable's
// position in the group.
struct voDrawSpanPair {
    uint16_t fDrawable = 0;
    uint16_t fSpan = 0;
};

class voPageTreeMgr {
public:
    // Scratch limits of one view.
    static constexpr uint32_t kMaxOccluders = 1000;
    static constexpr uint32_t kMaxCullPolys = 300;

    voPageTreeMgr();
    virtual ~voPageTreeMgr();
    voPageTreeMgr(const voPageTreeMgr&) = delete;
    voPageTreeMgr& operator=(const voPageTreeMgr&) = delete;

    // ---- Nodes ------------------------------------------------------------------------
    // AddNode also makes the node hear cleanup messages; the caller adds a
    // node once. RemoveNode forgets the first occurrence.
    void AddNode(voSceneNode* node);
    void RemoveNode(voSceneNode* node);
    virtual void Reset();
    // Run by a scene node as it is destroyed: every manager forgets it.
    static void NodeGone(voSceneNode* node);
    virtual bool Empty() const { return fNodes.empty(); }
    const std::vector<voSceneNode*>& GetNodes() const { return fNodes; }
    voSpaceTree* GetSpaceTree() const { return fSpaceTree.Get(); }
    // The space tree over the nodes, built first when there is none yet
    // (queries between frames, such as line of sight); null without nodes.
    voSpaceTree* GetOrBuildSpaceTree() {
        if (!fSpaceTree)
            IBuildSpaceTree();
        return fSpaceTree.Get();
    }

    void SetVisMgr(voVisMgr* visMgr) { fVisMgr = visMgr; }
    voVisMgr* GetVisMgr() const { return fVisMgr; }

    // ---- Drawing ------------------------------------------------------------------------
    // The whole traversal of the pipeline's current view, between its
    // BeginRender and EndRender. Returns the number of span entries handed
    // to the pipeline (0 without nodes, and then the pipeline is untouched).
    virtual int32_t Render(voPipeline* pipe);

    // Called by each node's SubmitOccluders: the usable occluders of one
    // node join this frame's list.
    void AddOccluderList(const std::vector<voOccluder*>& occList);

    // This frame's lists (empty outside Render, except the occluders).
    const std::vector<voOccluder*>& GetOccluders() const { return fOccluders; }

private:
    bool IBuildSpaceTree();
    void IRefreshTree(voPipeline* pipe);
    void IGetOcclusion(voPipeline* pipe);
    bool IGetCullPolys(voPipeline* pipe);
    bool ISortCullPolys(voPipeline* pipe);
    int32_t IRenderLevList(voPipeline* pipe, std::vector<voDrawVisList>& levList);
    void IRenderSortingSpans(voPipeline* pipe, std::vector<voDrawVisList>& drawList,
                             std::vector<voDrawSpanPair>& pairs);

    std::vector<voSceneNode*> fNodes; // not owned; position = leaf index
    crRef<voSpaceTree> fSpaceTree;    // over fNodes, or none
    voVisMgr* fVisMgr = nullptr;      // not owned
    std::vector<voOccluder*> fOccluders;
    std::vector<const voCullPoly*> fCullPolys;
    std::vector<const voCullPoly*> fSortedCullPolys;
    bool fOccludersSubmitted = false; // the last polygons handed over were not the empty list
};
