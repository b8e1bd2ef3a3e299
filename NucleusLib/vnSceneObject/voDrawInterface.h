// voDrawInterface: ties a scene object to its geometry and to the
// visibility regions that may hide it.
//
// The geometry lives in drawables (each shared by many objects); for each
// drawable the interface keeps the index of its own span set inside it.
// Both lists always have the same length; a slot whose drawable went away
// is null with index 0xFFFFFFFF and takes no transform, region or release.
// Drawables and regions are plain pointers filled by reference messages in
// load order; the regions list holds exactly the regions that have arrived.
// While kDisable is set the interface passes no transforms on.
//
// Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "vnSceneObject/voObjInterface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class crKeyedObject;
class voDrawable;

class voDrawInterface : public voObjInterface {
    VO_CREATABLE(voDrawInterface, voObjInterface)
public:
    enum voDrawProperties { kNumProps = 1 };
    // Type of the general reference messages that bring regions.
    enum { kRefVisRegion = 0 };

    // Span-set index of an empty slot.
    static constexpr uint32_t kNoSpanSet = 0xFFFFFFFF;

    voDrawInterface() = default;

    // Drawables and their span sets.
    size_t GetNumDrawables() const { return fDrawables.size(); }
    voDrawable* GetDrawable(size_t i) const {
        return i < fDrawables.size() ? fDrawables[i] : nullptr;
    }
    uint32_t GetDrawableMeshIndex(size_t i) const {
        return i < fDrawableIndices.size() ? fDrawableIndices[i] : kNoSpanSet;
    }
    size_t GetNumRegions() const { return fRegions.size(); }
    crKeyedObject* GetRegion(size_t i) const { return i < fRegions.size() ? fRegions[i] : nullptr; }

    // Grows both lists to hold index (new drawables null, new indices
    // kNoSpanSet).
    virtual void ICheckDrawableIndex(uint32_t index);
    // Gives the slot at position (made valid with ICheckDrawableIndex) the
    // span set a drawable made for its owner, such as a particle system.
    void ISetDrawableIndex(uint32_t position, uint32_t spanSet) {
        if (position < fDrawableIndices.size())
            fDrawableIndices[position] = spanSet;
    }
    // Puts a drawable at a position (its span-set index stays) and tells it
    // the scene node and the regions.
    void ISetDrawable(uint32_t position, voDrawable* drawable);
    // Applies every region to the drawable at position.
    void ISetVisRegions(uint32_t position);
    // Applies one region to every drawable, then adds it to the list (on)
    // or drops its first occurrence.
    void ISetVisRegion(crKeyedObject* region, bool on);

    // Bounds of the object's spans over all drawables.
    crBounds3Ext GetLocalBounds() const;
    crBounds3Ext GetWorldBounds() const;

    // Object interface
    void ISetSceneNode(const voKey& node) override;
    void SetProperty(int prop, bool on) override;
    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    // Tells each drawable that its span set is given up, then forgets the
    // drawables (the regions stay).
    void ReleaseData() override;

    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record; u32 drawable count, then for each
    // u32 span-set index and the drawable's key reference; u32 region count
    // and each region's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Drops slot position from both lists; later slots move down by one.
    void IRemoveDrawableSlot(uint32_t position) {
        if (position >= fDrawables.size())
            return;
        fDrawables.erase(fDrawables.begin() + position);
        fDrawableIndices.erase(fDrawableIndices.begin() + position);
    }

private:
    std::vector<voDrawable*> fDrawables;    // not counted; may hold nulls
    std::vector<uint32_t> fDrawableIndices; // span set in each drawable
    std::vector<crKeyedObject*> fRegions;   // visibility regions; not counted
};
