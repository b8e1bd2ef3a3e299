// voSceneNode: the one node of a resource page to which the page's scene
// objects and their parts attach.
//
// The node keeps one pool per kind of attached object (scene objects,
// drawables, physicals, audibles, occluders, lights, generic keyed objects)
// and a space tree with one leaf per drawable, so that the page's drawables
// are culled as a group. The page tree manager asks each loaded node every
// frame for its visible drawables (CollectForRender) and its occluders
// (SubmitOccluders).
//
// Pools are filled and emptied only by node reference messages: an object
// that moves to a node asks the resource manager to deliver a reference to
// it, and the node it leaves releases its reference. The pools do not own
// their objects (the resource manager owns every object of a page); each
// holds an object at most once, in order of arrival, and adds or removes one
// in a step whatever its size (voNodePool), so that a room pages in and out
// in time linear in its objects. The position of a drawable in the draw pool
// is its leaf index in the node's space tree, which is dropped whenever the
// draw pool changes and built again on demand.
//
// The node never walks the references it holds (a generic object may be
// another node, or a cycle of them); it only walks its own pools, and it
// refuses to hold itself. Main thread only: the frame operations share
// process-wide scratch lists.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voScene/voNodePool.h"

#include <cstdint>
#include <vector>

class voAudible;
class voDrawable;
class voLightInfo;
class voOccluder;
class voPageTreeMgr;
class voPhysical;
class voPipeline;
class voSceneObject;
class voSpaceTree;
class voVisMgr;
class voVolumeIsect;
struct voDrawableCriteria;

// One drawable and the indices of its spans that are to be drawn.
struct voDrawVisList {
    voDrawable* fDrawable = nullptr; // not owned
    std::vector<int16_t> fVisList;
};

class voSceneNode : public crKeyedObject {
    VO_CREATABLE(voSceneNode, crKeyedObject)
public:
    voSceneNode();
    ~voSceneNode() override;

    // ---- Frame traversal --------------------------------------------------------
    // Appends one entry per drawable that has spans inside the volume.
    virtual void Harvest(voVolumeIsect* isect, std::vector<voDrawVisList>& levList);
    // Appends one entry per drawable that the pipeline's view sees and whose
    // PreRender accepts it.
    virtual void CollectForRender(voPipeline* pipe, std::vector<voDrawVisList>& levList,
                                  voVisMgr* visMgr);
    // Empties a draw list that CollectForRender or Harvest filled and keeps
    // the span storage of its entries for the lists handed over next, so
    // that a traversal that runs every frame stops allocating one list per
    // drawable seen.
    static void RecycleDrawList(std::vector<voDrawVisList>& levList);
    // Hands the occluder pool to the manager's AddOccluderList.
    virtual void SubmitOccluders(voPageTreeMgr* pageMgr) const;
    // The first drawable of the draw pool that accepts the criteria, or null.
    virtual voDrawable* GetMatchingDrawable(const voDrawableCriteria& crit);
    virtual void OptimizeDrawables();

    // The space tree over the draw pool, built or brought up to date first
    // (drawables whose own tree moved move their leaf). Never null.
    voSpaceTree* GetSpaceTree();
    // GetSpaceTree for the page tree manager's frame, which brings every
    // node up to date before it harvests its own tree over their boxes and
    // then collects from the nodes it sees: until DropTreeSync, the next
    // CollectForRender takes the tree as it stands instead of looking at
    // every drawable a second time in the frame.
    voSpaceTree* SyncSpaceTree();
    void DropTreeSync() { fTreeSynced = false; }

    // ---- Pools (read access) -------------------------------------------------------
    // In order of arrival. While a cleanup walks a pool to release what it
    // holds, an object that left that pool meanwhile reads as null there.
    const std::vector<voSceneObject*>& GetSceneObjects() const { return fSceneObjects.Entries(); }
    const std::vector<voDrawable*>& GetDrawPool() const { return fDrawPool.Entries(); }
    const std::vector<voOccluder*>& GetOccluders() const { return fOccluders.Entries(); }
    const std::vector<voLightInfo*>& GetLightPool() const { return fLightPool.Entries(); }
    const std::vector<crKeyedObject*>& GetGenericPool() const { return fGenericPool.Entries(); }
    // Pool entries that every node of the process has looked up or moved to
    // add and remove its objects: what tests and benchmarks hold to a few
    // steps an object for a room paged in and out.
    static uint64_t GetPoolSteps() { return voNodePoolSteps::GetSteps(); }

    // ---- State ------------------------------------------------------------------------
    // When set, a cleanup also ends the node's references to what it holds.
    bool GetFilterGenerics() const { return fFilterGenerics; }
    void SetFilterGenerics(bool on) { fFilterGenerics = on; }
    int16_t GetDepth() const { return fDepth; }
    bool HasSpaceTree() const { return fSpaceTree.Get() != nullptr; }

    // ---- Records and messages ------------------------------------------------------
    // Record: the key, u32 count and keys of the scene objects, u32 count and
    // keys of the generic objects. Reading asks for a node reference per key;
    // the pools fill as those arrive. A damaged record is refused (logged)
    // and asks for nothing.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Called by the page tree manager that adds the node: from then on the
    // node hears cleanup messages (until it goes).
    void RegisterForCleanup();

private:
    bool IRead(crStream* stream, crResMgr* mgr);
    bool IOnNodeRef(class voNodeRefMsg* ref);
    void IAddRef(crKeyedObject* ref, int8_t type);
    void IRemoveRef(crKeyedObject* ref, int8_t type);
    void IOnCleanup();
    void ITrashTree();
    // This node's key gives up its reference to obj's (which may then go).
    void IReleaseObject(crKeyedObject* obj);

    bool fFilterGenerics = false;
    int16_t fDepth = 0; // kept, never read
    voNodePool<voSceneObject> fSceneObjects;
    voNodePool<voDrawable> fDrawPool; // position = leaf index in fSpaceTree
    voNodePool<voPhysical> fSimulationPool;
    voNodePool<voAudible> fAudioPool;
    voNodePool<voOccluder> fOccluders;
    voNodePool<voLightInfo> fLightPool;
    voNodePool<crKeyedObject> fGenericPool;
    crRef<voSpaceTree> fSpaceTree; // over fDrawPool, or none
    bool fTreeSynced = false;      // fSpaceTree is as SyncSpaceTree left it this frame
    bool fRegistered = false;      // hears cleanup messages
};
