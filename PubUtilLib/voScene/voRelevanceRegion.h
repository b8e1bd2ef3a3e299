// voRelevanceRegion: the interface of a scene object that ties an
// inside/outside region to a 1-based index of the relevance manager, for
// network relevance (which areas the local player is in and which concern
// it). fRegionsICareAbout holds the indices of the regions that concern a
// player inside this one, always its own once it has one.
//
// The region volume is a plain pointer owned elsewhere (through its key).
// The manager holds the region in a slot until the region goes. Main
// thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnSceneObject/voObjInterface.h"

#include <cstdint>

class voRegionBase;

class voRelevanceRegion : public voObjInterface {
    VO_CREATABLE(voRelevanceRegion, voObjInterface)
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;
    // Type of the reference message that brings the region volume.
    enum : int8_t { kRefRegion = 0 };

    voRelevanceRegion() = default;
    ~voRelevanceRegion() override;

    int32_t GetNumProperties() const override { return 1; }
    // A region does not move with its object, nor care about its node.
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}
    void ISetSceneNode(const voKey&) override {}

    // ---- State ----
    voRegionBase* GetRegion() const { return fRegion; }
    void SetRegion(voRegionBase* region);
    uint32_t GetMgrIndex() const { return fMgrIdx; }
    // Moves the region's own bit in the care set from the old index to the
    // new one.
    void SetMgrIndex(uint32_t index);
    const crBitVector& GetRegionsICareAbout() const { return fRegionsICareAbout; }

    // ---- Messages and records ----
    // A reference sets the region volume (none when the object is not a
    // region) or clears it when the volume goes.
    bool MsgReceive(voMessage* msg) override;
    // Record: the object-interface part, then the region key. Reading also
    // asks for the region to join the process-wide manager.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    friend class voRelevanceMgr;

    voRegionBase* fRegion = nullptr; // tested for inside/outside; not owned
    voKey fRegionKey;                // its key, also before (or while not) loaded
    crBitVector fRegionsICareAbout;
    uint32_t fMgrIdx = kNoIndex; // 1-based index in the manager
};
