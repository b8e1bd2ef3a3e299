// voDrawableSpans: the drawable of a page. One keyed object holds, for many
// scene objects at once, the materials, the spans (runs of triangles in
// shared vertex and index buffers, each with its own transform, bounds,
// material, lights and visibility bits), the buffer groups that own the
// vertex and index data, a space tree over the span bounds, the matrix
// palette for skinning, and the table of display-interface entries through
// which each draw interface addresses its own spans.
//
// What stays true between public calls:
//   - fSpans and fSpanSourceIndices have the same length, and fSpans[j] is
//     the storage that fSpanSourceIndices[j] names (icicle or particle span);
//     the storage lists may reallocate, so every edit of them re-derives the
//     pointers (IRebuildSpanArray);
//   - every index of an entry that is not matrix-only names a span, and
//     every index of a matrix-only entry a palette slot;
//   - a span's material index is -1 or a slot of fMaterials;
//   - the space tree, when there is one, has one leaf per span (leaf i is
//     span i);
//   - source span j, when there is one, belongs to span j.
//
// Ownership: the drawable owns its buffer groups, display-interface
// entries, space tree and source spans, and stores icicles and particle
// spans by value. Materials, fog environments and lights are keyed objects
// reached by reference messages; the drawable never deletes them. It is
// read, edited and drawn on the main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "voDrawable.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voSpan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class voClusterGroup;
class voPipeline;
class voSpaceTree;
class voVisMgr;

// One display-interface entry: the spans (or, for a matrix-only entry, the
// palette slots) of one draw interface. An entry without indices is free.
struct voDISpanIndex {
    enum : uint32_t {
        kNone = 0x0,
        kMatrixOnly = 0x1,         // the indices name palette slots, not spans
        kDontTransformSpans = 0x2, // the spans keep their transforms when the object moves
    };

    bool IsMatrixOnly() const { return (fFlags & kMatrixOnly) != 0; }
    bool DontTransform() const { return (fFlags & kDontTransformSpans) != 0; }
    uint32_t GetCount() const { return static_cast<uint32_t>(fIndices.size()); }
    uint32_t operator[](size_t i) const { return fIndices[i]; }

    uint32_t fFlags = kNone;
    std::vector<uint32_t> fIndices;
};

class voDrawableSpans : public voDrawable {
    VO_CREATABLE(voDrawableSpans, voDrawable)
public:
    // Encoded storage reference: the top two bits name the storage, the rest
    // the index in it.
    enum : uint32_t {
        kSpanTypeMask = 0xC0000000,
        kSpanIDMask = 0x3FFFFFFF,
        kSpanTypeIcicle = 0x00000000,
        kSpanTypeParticleSpan = 0xC0000000,
    };
    // Span bounds beyond this distance from the origin in any axis are not
    // valid: the span is hidden instead of reaching the space tree.
    static constexpr float kMaxValidCoord = 100000.f;

    voDrawableSpans();
    ~voDrawableSpans() override;
    voDrawableSpans(const voDrawableSpans&) = delete;
    voDrawableSpans& operator=(const voDrawableSpans&) = delete;

    // ---- voDrawable ----
    voDrawable& SetProperty(int prop, bool on) override;
    bool GetProperty(int prop) const override;
    voDrawable& SetProperty(uint32_t index, int prop, bool on) override;
    bool GetProperty(uint32_t index, int prop) const override;

    voDrawable& SetNativeProperty(int prop, bool on) override;
    bool GetNativeProperty(int prop) const override;
    voDrawable& SetNativeProperty(uint32_t index, int prop, bool on) override;
    bool GetNativeProperty(uint32_t index, int prop) const override;

    voDrawable& SetSubType(uint32_t index, voSubDrawableType type, bool on) override;
    uint32_t GetSubType(uint32_t index) const override;
    uint32_t GetType() const override { return fType; }
    void SetType(uint32_t type) override { fType = type; }
    void SetRenderLevel(const voRenderLevel& level) override { fRenderLevel = level; }
    const voRenderLevel& GetRenderLevel() const override { return fRenderLevel; }

    voDrawable& SetTransform(uint32_t index, const crMatrix44& l2w, const crMatrix44& w2l) override;
    const crMatrix44& GetLocalToWorld(uint32_t span = kAllIndices) const override;
    const crMatrix44& GetWorldToLocal(uint32_t span = kAllIndices) const override;

    const crBounds3Ext& GetLocalBounds(uint32_t index = kAllIndices) override;
    const crBounds3Ext& GetWorldBounds(uint32_t index = kAllIndices) override;
    const crBounds3Ext& GetMaxWorldBounds(uint32_t index = kAllIndices) override;

    voSpaceTree* GetSpaceTree() override;
    void SetDISpanVisSet(uint32_t index, crKeyedObject* region, bool on) override;

    crGMaterial* GetSubMaterial(size_t span) const override;
    bool GetSubVisDists(size_t span, float& minDist, float& maxDist) const override;

    void SetSceneNode(const voKey& node) override;
    voKey GetSceneNode() const override { return fSceneNode; }

    // A particle system's set: one buffer reservation shared by maxNumSpans
    // particle spans (one per emitter); returns the set's display-interface
    // entry, kAllIndices when the set is too large for a buffer. Every frame
    // the set is reset, then each live emitter takes the next stretch of it.
    uint32_t CreateParticleSystem(uint32_t maxNumSpans, uint32_t maxNumParticles,
                                  crGMaterial* material) override;
    void ResetParticleSystem(uint32_t index) override;
    void AssignEmitterToParticleSystem(uint32_t index, voParticleEmitter* emitter) override;

    bool DoIMatch(const voDrawableCriteria& crit) const override;
    // Sorts the spans added by AddDISpans, splits and shares their instance
    // groups, packs them into the buffer groups and builds the space tree.
    void Optimize() override;

    // ---- Space tree and visibility ----
    // A tree with one leaf per span, from the spans' world bounds.
    virtual void IQuickSpaceTree();
    // Span vectors from the span list; follows the render registration.
    virtual void IBuildVectors();
    virtual void SetNativeTransform(uint32_t span, const crMatrix44& l2w, const crMatrix44& w2l);
    // Takes over the caller's reference on tree (may be null).
    virtual void SetSpaceTree(voSpaceTree* tree);
    // Brings the per-leaf cache up to date with the manager's sets before the
    // tree is harvested through it.
    virtual void SetVisSet(voVisMgr* visMgr);

    // ---- Spans ----
    voSpan* GetSpan(size_t i) const { return fSpans[i]; }
    voSpan* GetSpan(size_t index, uint32_t i) const { return fSpans[(*fDIIndices[index])[i]]; }
    uint32_t GetNumSpans() const { return static_cast<uint32_t>(fSpans.size()); }
    const std::vector<voSpan*>& GetSpanArray() const { return fSpans; }
    // Hands every buffer group's storage to the pipeline once per device
    // (again after a device recreate or an edit), then rewrites the quads of
    // every particle span from its emitter's particles. A drawing back-end
    // calls it for each drawable before drawing that drawable's spans.
    virtual void PrepForRender(voPipeline* pipe);

    const crBitVector& GetParticleSpanVector() const { return fParticleSpanVector; }
    const crBitVector& GetBlendingSpanVector() const { return fFakeBlendingSpanVector; }
    void SetBlendingSpanVectorBit(uint32_t bit, bool on) {
        fFakeBlendingSpanVector.SetBit(bit, on);
    }

    // ---- Editing ----
    // Geometry spans as source spans without buffer storage; built by the
    // export code (does nothing yet, returns index).
    virtual uint32_t AddDISpans(std::vector<voGeometrySpan*>& spans, uint32_t index = kAllIndices);
    voDISpanIndex& GetDISpans(uint32_t index) const { return *fDIIndices[index]; }
    uint32_t GetNumDISpanIndices() const { return static_cast<uint32_t>(fDIIndices.size()); }
    virtual void RemoveDISpans(uint32_t index);
    // Adds the geometry spans as icicles to entry index (kAllIndices: a free
    // entry) and returns the entry's index. Ownership of each span passes to
    // the drawable (as a source span) unless doNotAddToSource; with
    // clearSpansAfterAdd each is deleted and its slot in spans nulled.
    virtual uint32_t AppendDISpans(std::vector<voGeometrySpan*>& spans,
                                   uint32_t index = kAllIndices, bool clearSpansAfterAdd = true,
                                   bool doNotAddToSource = false, bool addToFront = false,
                                   int lod = 0);
    // Fills this drawable, which holds no spans of its own yet, from a
    // cluster group: one icicle per cluster, the instances' vertices moved
    // into world space in buffers of their own, one material slot. Clusters
    // go into batches that each fit one vertex and one index buffer; a
    // cluster too large for a buffer on its own is left empty (a line in
    // the resources log).
    void UnPackCluster(voClusterGroup* cluster);
    virtual uint32_t RefreshDISpans(uint32_t index) { return index; }
    virtual size_t RefreshSpan(size_t span) { return span; }
    virtual void RemoveDIMatrixSpans(uint32_t index);
    virtual uint32_t AppendDIMatrixSpans(size_t count);
    virtual uint32_t FindBoneBaseMatrix(const std::vector<crMatrix44>& initL2B, bool searchAll);
    virtual size_t NewDIMatrixIndex();

    // ---- Keyed object ----
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
    void SetKey(voKey key) override;

    // ---- State, for the pipeline and for inspection ----
    const std::vector<crGMaterial*>& GetMaterials() const { return fMaterials; }
    const std::vector<voIcicle>& GetIcicles() const { return fIcicles; }
    const std::vector<uint32_t>& GetSpanSourceIndices() const { return fSpanSourceIndices; }
    size_t GetNumBufferGroups() const { return fGroups.size(); }
    voGBufferGroup* GetBufferGroup(size_t i) const { return fGroups[i].get(); }
    size_t GetNumSourceSpans() const { return fSourceSpans.size(); }
    voGeometrySpan* GetSourceSpan(size_t i) const { return fSourceSpans[i].get(); }
    size_t GetNumMatrices() const { return fLocalToWorlds.size(); }
    const crMatrix44& GetPaletteLocalToWorld(size_t i) const { return fLocalToWorlds[i]; }
    const crMatrix44& GetPaletteWorldToLocal(size_t i) const { return fWorldToLocals[i]; }
    void SetPaletteLocalToBone(size_t i, const crMatrix44& l2b, const crMatrix44& b2l) {
        fLocalToBones[i] = l2b;
        fBoneToLocals[i] = b2l;
    }
    uint32_t GetCriteria() const { return fCriteria; }
    void SetCriteria(uint32_t crit) { fCriteria = crit; }
    const voLoadMask& GetLoadMask() const { return fLoadMask; }
    void SetLoadMask(const voLoadMask& mask) { fLoadMask = mask; }
    uint32_t GetNativeProps() const { return fProps; }
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    const crBitVector& GetVisCache() const { return fVisCache; }
    bool IsReadyToRender() const { return fReadyToRender; }
    bool NeedsCleanup() const { return fNeedCleanup; }
    bool IsRegisteredForRender() const { return fRegisteredForRender; }
    bool IsRegisteredForRecreate() const { return fRegisteredForRecreate; }

    // The deferred compaction of the buffers after removals.
    void IRemoveGarbage();

protected:
    // Opening a span for writing clears fReadyToRender, so that the changed
    // buffers are handed to the pipeline again.
    friend class voAccessGeometry;

    // ---- Editing helpers ----
    bool IConvertGeoSpanToIcicle(voGeometrySpan* geoSpan, voIcicle* icicle, int lod,
                                 voIcicle* instancedParent = nullptr);
    size_t IFindBufferGroup(uint8_t vtxFormat, uint32_t numVertsNeeded, int lod, bool vertVolatile,
                            bool idxVolatile);
    voDISpanIndex& IFindDIIndices(uint32_t& index);
    void IMakeSpanSortable(size_t index);
    void IRebuildSpanArray();
    // Only re-points fSpans from fSpanSourceIndices (the storage moved).
    void IRebuildSpanArrayPointers();
    void IAssignMatIdxToSpan(voSpan* span, crGMaterial* material);
    // The material's slot (-1 for no material).
    intptr_t IAddAMaterial(crGMaterial* material);
    size_t IRefMaterial(size_t index);
    void ICheckToRemoveMaterial(size_t index);
    // The span's kPropMatHasSpecular from the material in its slot.
    void ISetSpecularFromMaterial(voSpan* span);
    // The keyed objects behind a material or a light (null for none).
    static crKeyedObject* IMaterialObject(crGMaterial* material);
    static crKeyedObject* ILightObject(voLightInfo* light);
    // The referenced object as a material, null when it is none.
    static crGMaterial* IAsMaterial(crKeyedObject* ref);

    // ---- Optimize, in its order ----
    // Sorts spans and source spans alike by SortsBefore, and renumbers the
    // entries and the icicles to match.
    void ISortSpansByMaterial();
    // The drawable's bounds from the source spans' bounds.
    void IBoundsFromSourceSpans();
    // Instance groups that reach outside the drawable keep only their
    // members inside it (or are undone when none is left to share with).
    void ISplitOutsideInstances();
    // Every source span into an icicle in the buffer groups.
    void IPackSourceSpans();

    // ---- Transforms ----
    // The span takes the matrices and new world bounds; source span `span`
    // too when it exists. Then an invalid box hides it, a valid one moves its
    // leaf.
    void ITransformSpan(uint32_t span, const crMatrix44& l2w, const crMatrix44& w2l);
    static bool IBoundsValid(const crBounds3Ext& bnd);

    // ---- Reading and lifetime ----
    // Lets go of everything the drawable holds (destruction, a refused
    // record, a record read again).
    void IClearContents();
    // Reads the record past the key part; false (a refusal line written) for
    // a malformed record.
    bool IRead(crStream* stream, crResMgr* mgr);
    // The parts of the record in their order, each false (a refusal line
    // written) when its part is malformed; nothing is sent or adopted before
    // IAdoptRead, once the whole record has been checked.
    struct RecordReader;
    bool IReadMaterials(RecordReader& r);
    // The icicles and the span references into them.
    bool IReadSpans(RecordReader& r, bool& skinned);
    // Fog keys, bounds and the permanent lights of each span.
    bool IReadSpanReferences(RecordReader& r);
    bool IReadSourceSpans(RecordReader& r);
    bool IReadPalette(RecordReader& r);
    bool IReadDIEntries(RecordReader& r);
    bool IReadBufferGroups(RecordReader& r);
    // The tree is null or holds one reference, which a refusal lets go.
    bool IReadSpaceTreeAndNode(RecordReader& r, voSpaceTree*& tree, voKey& node);
    // Takes over the tree's reference and sends the held-back requests.
    void IAdoptRead(RecordReader& r, voSpaceTree* tree, const voKey& node, bool skinned);
    bool IValidateRead(const char*& what, uint32_t& which) const;
    void IRegisterForRender(bool on);

    // ---- Messages ----
    bool IHandleRefMsg(voMessage* msg);
    void IHandleRenderMsg();

    // What the frame traversal reads of every drawable it passes (its tree,
    // render level and properties) comes first, next to the object's
    // header, rather than past the bounds and matrices.
    voSpaceTree* fSpaceTree = nullptr; // one reference held, or none
    uint32_t fProps = 0;
    voRenderLevel fRenderLevel{voRenderLevel::kDefRendMajorLevel, 0};

    uint32_t fType = kNormal;
    bool fReadyToRender = false;
    crBounds3Ext fLocalBounds;
    crBounds3Ext fWorldBounds;
    crBounds3Ext fMaxWorldBounds;
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;

    // The skinning palette: four parallel lists.
    std::vector<crMatrix44> fLocalToWorlds;
    std::vector<crMatrix44> fWorldToLocals;
    std::vector<crMatrix44> fLocalToBones;
    std::vector<crMatrix44> fBoneToLocals;

    std::vector<crGMaterial*> fMaterials; // filled by reference messages; slots may be null

    crBitVector fVisSet; // region bits the spans depend on
    crBitVector fVisNot;
    crBitVector fLastVisSet; // manager state seen at the last SetVisSet
    crBitVector fLastVisNot;
    crBitVector fVisCache; // per tree node: worth visiting

    std::vector<voIcicle> fIcicles;
    std::vector<voParticleSpan> fParticleSpans;
    // Writes one camera-facing quad per particle of span into its group's
    // vertex storage.
    void IFillParticles(const voParticleSpan& span, voPipeline* pipe);
    // The set behind a particle system's display-interface entry, or null.
    voParticleSet* IGetParticleSet(uint32_t index) const;
    std::vector<voSpan*> fSpans; // into the two storage lists
    std::vector<uint32_t> fSpanSourceIndices;

    std::vector<std::unique_ptr<voGBufferGroup>> fGroups;
    std::vector<std::unique_ptr<voDISpanIndex>> fDIIndices;

    uint32_t fCriteria = 0;
    voLoadMask fLoadMask;

    bool fRegisteredForRecreate = false;
    bool fNeedCleanup = false;
    bool fRegisteredForRender = false;

    crBitVector fParticleSpanVector;
    crBitVector fBlendingSpanVector;     // spans skinned with more than two matrices
    crBitVector fFakeBlendingSpanVector; // the copy others may change bit by bit

    voKey fSceneNode;
    bool fSettingMatIdxLock = false;
    uint32_t fSkinTime = 0;
    std::vector<std::unique_ptr<voGeometrySpan>> fSourceSpans; // may hold nulls
    bool fOptimized = true;

    // The scratch results of the per-entry bounds queries: each is
    // overwritten by the next call of its operation.
    crBounds3Ext fScratchLocalBounds;
    crBounds3Ext fScratchWorldBounds;
};
