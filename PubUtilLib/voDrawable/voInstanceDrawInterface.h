// voInstanceDrawInterface: the draw interface of an object (an avatar) whose
// visible geometry is put together at run time from shared meshes. It owns
// no geometry: each mesh added is appended to one instance drawable as a new
// display-interface entry and takes one slot of the interface. Slot s holds
// drawable s (the instance drawable), entry index s (the mesh's entry in
// it) and mesh s, so removing a slot moves every later one down; the
// broadcast sent on each change tells the morph sequences to look their
// meshes' spans up again.
//
// Meshes are not counted here: the resource manager and the clothing code
// keep them alive. Main thread only.
#pragma once

#include "vnSceneObject/voDrawInterface.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voDrawableSpans;
class voSharedMesh;

class voInstanceDrawInterface : public voDrawInterface {
    VO_CREATABLE(voInstanceDrawInterface, voDrawInterface)
public:
    static constexpr uint32_t kNoTarget = 0xFFFFFFFF;

    voInstanceDrawInterface() = default;

    // Puts mesh at slot (the list grows as needed, new slots empty).
    virtual void SetSharedMesh(uint32_t slot, voSharedMesh* mesh);
    // Gives the slot's spans back to the drawable and drops the slot.
    virtual void IClearIndex(uint32_t slot);

    // Appends the mesh's spans, with the material, to the instance drawable
    // as a new slot. Nothing happens before the drawable has arrived.
    void AddSharedMesh(voSharedMesh* mesh, crGMaterial* material, bool addToFront, int lod,
                       bool partialSort);
    // Drops the mesh's slot; a mesh in no slot changes nothing.
    void RemoveSharedMesh(voSharedMesh* mesh);
    int32_t GetSharedMeshIndex(const voSharedMesh* mesh) const;
    voSharedMesh* GetSharedMesh(size_t slot) const {
        return slot < fMeshes.size() ? fMeshes[slot] : nullptr;
    }
    size_t GetNumSharedMeshSlots() const { return fMeshes.size(); }
    voDrawableSpans* GetInstanceDrawable() const { return fDrawable; }

    uint32_t GetTargetID() const { return fTargetID; }
    void SetTargetID(uint32_t id) { fTargetID = id; }

    void ICheckDrawableIndex(uint32_t slot) override;
    void ReleaseData() override;
    bool MsgReceive(voMessage* msg) override;

    // Record: the draw-interface record, u32 target id, then the instance
    // drawable's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void IBroadcast(voSharedMesh* mesh, bool adding);

    voDrawableSpans* fDrawable = nullptr; // arrives by reference
    std::vector<voSharedMesh*> fMeshes;   // per slot; null for a slot without one
    uint32_t fTargetID = kNoTarget;
};
