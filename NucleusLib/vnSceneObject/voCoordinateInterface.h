// voCoordinateInterface: places a scene object in space and links objects
// into transform hierarchies.
//
// The authored transform is the local-to-parent pair; the local-to-world
// pair is derived from it and the parent's. Any change (transform, parent,
// owner) marks the interface dirty and registers the owner of the top of its
// hierarchy with the dispatcher for the next transform message; when that
// message reaches the root, the dirty part of the hierarchy is recomputed
// from the root down and each changed object's draw, simulation and audio
// interfaces, generic interfaces and modifiers get the new matrices.
// Subtrees moved by physics may be marked to wait for the delayed transform
// message that follows the physics step in the same frame.
//
// Children are scene objects held by plain pointer (entries may be null
// while a page's children load); the parent is this kind of interface. A
// child's own coordinate interface points back at its parent, and the
// reference messages of the page (or attach messages) keep both sides in
// step. fTransformPhase is one process-wide value that the client's frame
// update flips around the physics step.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnSceneObject/voObjInterface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voSceneObject;

enum voCoordinateTransformPhases : uint8_t {
    kTransformPhaseNormal = 0,
    kTransformPhaseDelayed = 1,
};

class voCoordinateInterface : public voObjInterface {
    VO_CREATABLE(voCoordinateInterface, voObjInterface)
public:
    // Properties
    enum voCoordinateProperties {
        kCanEverDelayTransform = 1, // the object may use the delayed transform
        kDelayedTransformEval = 2,  // the object (and its subtree) updates in the delayed phase
        kNumProps = 3,
    };

    // Attach flags
    enum voAttachFlags : uint8_t {
        kMaintainWorldPosition = 0x1,
        kMaintainSceneNode = 0x2,
        kAboutToAttach = 0x4,
    };

    // fState bits
    enum : uint16_t {
        kTransformDirty = 0x1,
        kWarp = 0x2,
        kMaxState = 0xFFFF,
    };

    // fReason bits
    enum : uint16_t {
        kReasonUnknown = 0x1,
        kReasonPhysics = 0x2,
        kMaxReasons = 0xFFFF,
    };

    // Which transform message dirty objects register for; see the class
    // comment.
    inline static uint8_t fTransformPhase = kTransformPhaseNormal;

    voCoordinateInterface() = default;
    // Leaves the parent and lets every child go.
    ~voCoordinateInterface() override;
    voCoordinateInterface(const voCoordinateInterface&) = delete;
    voCoordinateInterface& operator=(const voCoordinateInterface&) = delete;

    // ---- Hierarchy (internal: reference messages and attach messages drive
    // these) ----
    virtual void ISetParent(voCoordinateInterface* parent);
    virtual void ISetChild(voSceneObject* child, int position);
    virtual void IAddChild(voSceneObject* child);
    virtual void IRemoveChild(voSceneObject* child);
    virtual void IRemoveChild(size_t index);
    virtual void IAttachChild(voSceneObject* child, uint8_t flags);
    virtual void IDetachChild(voSceneObject* child, uint8_t flags);
    // Marks this interface delayed when all its children are, and walks up.
    virtual void IUpdateDelayProp();
    // The world matrices from the parent's and the local-to-parent pair.
    virtual void IRecalcTransforms();
    // Recomputes and pushes what is dirty (or everything below a forced
    // change) and visits the children; see the source for the rules.
    virtual void ITransformChanged(bool force, uint16_t reasons, bool checkForDelay);
    // This object and every object below it join the group, stopping at
    // owners whose group is constant and at objects already in it (each
    // attach and each change passes the group down, so what lies below
    // such an object has it too). Walked without recursion.
    void ISetNetGroupRecur(const voNetGroupId& netGroup);
    // Marks dirty and registers the hierarchy's root for its transform
    // message.
    void IDirtyTransform();
    void IAddReason(uint16_t reason) { fReason |= reason; }

    // ---- Setting the transform (each marks dirty) ----
    virtual void SetLocalToParent(const crMatrix44& l2p, const crMatrix44& p2l);
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    // As SetTransform, but leaves the reasons as they were plus
    // kReasonPhysics, so that a physics-only change is recognisable.
    virtual void SetTransformPhysical(const crMatrix44& l2w, const crMatrix44& w2l);
    virtual void MultTransformLocal(const crMatrix44& move, const crMatrix44& invMove);
    // Jumps: set the transform and mark the owner's physical state dirty.
    virtual void WarpToWorld(const crMatrix44& l2w, const crMatrix44& w2l);
    virtual void WarpToLocal(const crMatrix44& l2p, const crMatrix44& p2l);
    // Pushes the new matrices now instead of at the next transform message.
    void FlushTransform(bool fromRoot = true);

    // ---- Queries ----
    virtual const crMatrix44& GetLocalToParent() const { return fLocalToParent; }
    virtual const crMatrix44& GetParentToLocal() const { return fParentToLocal; }
    virtual const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    virtual const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }
    virtual crPoint3 GetWorldPos() const;
    // Entries, null ones included.
    virtual size_t GetNumChildren() const { return fChildren.size(); }
    // The coordinate interface of the child object at index, or null.
    virtual voCoordinateInterface* GetChild(size_t index) const;
    voSceneObject* GetChildObject(size_t index) const {
        return index < fChildren.size() ? fChildren[index] : nullptr;
    }
    virtual voCoordinateInterface* GetParent() const { return fParent; }
    uint16_t GetState() const { return fState; }
    uint16_t GetReason() const { return fReason; }

    // ---- Object interface ----
    void ISetSceneNode(const voKey& node) override;
    void ISetOwner(voSceneObject* owner) override;
    int32_t GetNumProperties() const override { return kNumProps; }

    // Warp, child-reference and correction messages; the rest goes to the
    // object interface.
    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record; local-to-parent, parent-to-local,
    // local-to-world, world-to-local; u32 child count and each child
    // object's key reference. Children join as their reference messages
    // arrive.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The most levels a hierarchy may have below its root. A link that would
    // make it deeper is refused with a line: every walk up or down the
    // hierarchy costs its depth, and a page may name a chain of any length.
    static constexpr size_t kMaxDepth = 1024;

private:
    // Whether child may hang under this interface: it is not this one or
    // one of its ancestors, and the hierarchy stays within kMaxDepth. False
    // after the refusal's line.
    bool ICanHang(voSceneObject* child, const voCoordinateInterface* childCI) const;
    // The root of this interface's hierarchy.
    voCoordinateInterface* IGetRoot();
    // The new world matrices to every part of the owner.
    void IPushMatrices();
    // The coordinate interface of a scene object, or null.
    static voCoordinateInterface* ICoordOf(voSceneObject* obj);

    uint16_t fState = 0;                   // kTransformDirty, kWarp
    uint16_t fReason = kReasonUnknown;     // why the transform changed since it was pushed
    std::vector<voSceneObject*> fChildren; // not counted; may hold nulls
    mutable uint32_t fWalkMark = 0;        // the last walk below an object that reached this one

protected:
    // Derived interfaces that compute the world matrices their own way
    // (IRecalcTransforms) write them here.
    voCoordinateInterface* fParent = nullptr;
    crMatrix44 fLocalToParent;
    crMatrix44 fParentToLocal;
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
};
