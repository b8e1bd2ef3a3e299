// voOccluder: the interface of a scene object that holds planar polygons
// behind which nothing needs to be drawn.
//
// The page tree manager gathers the occluders of every loaded scene node
// each frame, ranks them by priority over distance and hands the best
// polygons to the pipeline's cull tree. A static occluder keeps its
// polygons in world space; voMobileOccluder keeps them in local space and
// makes the world ones again whenever its object moves. Visibility regions
// can restrict an occluder to some views: fVisSet and fVisNot are compared
// with the visibility manager's current sets.
//
// The occluder owns its polygons and its debug proxy generator, which draws
// the polygons when occluder proxies are switched on. Its regions and its scene node are other
// keyed objects reached through reference messages; the occluder holds
// plain pointers to the regions and the node's key. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/voKey.h"
#include "vnSceneObject/voObjInterface.h"
#include "voScene/voCullPoly.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class voDrawableSpans;
class voOccluderProxy;
class voVisRegion;

class voOccluder : public voObjInterface {
    VO_CREATABLE(voOccluder, voObjInterface)
public:
    enum { kNumProps = 1 };              // kDisable only
    enum : int8_t { kRefVisRegion = 0 }; // type of region references

    voOccluder();
    ~voOccluder() override;

    // ---- Polygons and what is derived from them --------------------------------------------
    virtual float GetPriority() const { return fPriority; }
    virtual const crBounds3Ext& GetWorldBounds() const { return fWorldBounds; }
    virtual const crMatrix44& GetLocalToWorld() const;
    virtual const crMatrix44& GetWorldToLocal() const;
    // Copies the list in as the occluder's polygons.
    virtual void SetPolyList(const std::vector<voCullPoly>& list);
    virtual const std::vector<voCullPoly>& GetWorldPolyList() const { return fPolys; }
    virtual const std::vector<voCullPoly>& GetLocalPolyList() const { return fPolys; }
    // Bounds and priority from the polygons (for the tools that build
    // occluders); returns nothing, GetPriority gives the result.
    virtual void ComputeFromPolys();

    // ---- Debug proxy ---------------------------------------------------------------------
    // Adds the local polygons (white faces, black holes, two-sided ones from
    // both sides) with the given material to addTo, or to a new drawable when
    // it is null, placed by GetLocalToWorld; appends the new entry to idx and
    // gives the drawable. Without triangles addTo comes back untouched.
    virtual voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                         voDrawableSpans* addTo);
    voOccluderProxy* GetProxyGen() const { return fProxyGen.get(); }

    // ---- Visibility sets
    // -------------------------------------------------------------------------
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    const std::vector<voVisRegion*>& GetVisRegions() const { return fVisRegions; }

    // ---- Object interface
    // ------------------------------------------------------------------------
    int32_t GetNumProperties() const override { return kNumProps; }
    // A static occluder does not move.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    // Joins the node's occluder pool (a passive reference) and leaves the
    // old node's.
    void ISetSceneNode(const voKey& node) override;
    voKey GetSceneNode() const override { return fSceneNode; }
    // Region references fill and empty the visibility sets.
    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface part, world bounds, priority, u16
    // polygon count and the local polygons, the scene-node key, u16 region
    // count and the region keys. Counts that the bytes left cannot hold
    // refuse the record (logged) and leave the occluder without polygons.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    // Half the area of consecutive vertex triples over the local polygons.
    virtual float IComputeSurfaceArea();
    // The box of every local vertex.
    virtual void IComputeBounds();
    virtual std::vector<voCullPoly>& IGetLocalPolyList() { return fPolys; }
    // The occluder's own part of the record, after the interface part;
    // false when refused.
    bool IReadOccluder(crStream* s, crResMgr* mgr);
    void IWriteOccluder(crStream* s, crResMgr* mgr);

    void IAddVisRegion(voVisRegion* region);
    void IRemoveVisRegion(voVisRegion* region);

    std::vector<voCullPoly> fPolys; // world polygons (a static occluder's local ones too)
    std::unique_ptr<voOccluderProxy> fProxyGen;
    crBitVector fVisSet;                   // regions it belongs to; bit 0 the normal set
    std::vector<voVisRegion*> fVisRegions; // not owned; each once, in order of arrival
    crBitVector fVisNot;                   // "is not" regions
    float fPriority = 0.f;                 // larger is more useful
    crBounds3Ext fWorldBounds;
    voKey fSceneNode;
};

class voMobileOccluder : public voOccluder {
    VO_CREATABLE(voMobileOccluder, voOccluder)
public:
    voMobileOccluder() = default;

    const crMatrix44& GetLocalToWorld() const override { return fLocalToWorld; }
    const crMatrix44& GetWorldToLocal() const override { return fWorldToLocal; }
    // Copies the list in as both the local and the world polygons.
    void SetPolyList(const std::vector<voCullPoly>& list) override;
    const std::vector<voCullPoly>& GetLocalPolyList() const override { return fOrigPolys; }
    void ComputeFromPolys() override;
    // Makes the world polygons from the local ones.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Record: the occluder's, then both matrices and the local bounds.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    void IComputeBounds() override;
    std::vector<voCullPoly>& IGetLocalPolyList() override { return fOrigPolys; }

    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    crBounds3Ext fLocalBounds;
    std::vector<voCullPoly> fOrigPolys; // local polygons
};
