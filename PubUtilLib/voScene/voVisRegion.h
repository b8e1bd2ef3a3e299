// voVisRegion: the interface of a scene object that ties an inside/outside
// region to one bit of the visibility manager's sets. Draw interfaces hand
// their regions to their drawables, which set the region's bit in the spans
// concerned; the manager sets the bit in its current sets while the viewer
// is inside.
//
// The region volume and the manager are plain pointers owned elsewhere; a
// region registered with a manager unregisters itself before it goes.
// Main thread only.
#pragma once

#include "vnSceneObject/voObjInterface.h"

#include <cstdint>

class voRegionBase;
class voVisMgr;

class voVisRegion : public voObjInterface {
    VO_CREATABLE(voVisRegion, voObjInterface)
public:
    // Types of the general reference messages that bring the parts.
    enum : int8_t { kRefRegion = 0, kRefVisMgr = 1 };
    // Interface properties (property 0 is the interface's kDisable).
    enum : int {
        kIsNot = 1,         // the region feeds the not set
        kReplaceNormal = 2, // objects that join the region leave the normal set
        kDisableNormal = 3, // while the viewer is inside, kCharacter replaces kNormal
    };

    voVisRegion();
    ~voVisRegion() override;

    // Three, not four: the last property is not counted.
    int32_t GetNumProperties() const override { return 3; }
    // A region does not move with its object, nor care about its node.
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}
    void ISetSceneNode(const voKey&) override {}

    bool IsNot() const { return GetProperty(kIsNot); }
    bool ReplaceNormal() const { return GetProperty(kReplaceNormal); }
    bool DisableNormal() const { return GetProperty(kDisableNormal); }

    int32_t GetIndex() const { return fIndex; }
    voRegionBase* GetRegion() const { return fRegion; }
    voVisMgr* GetVisMgr() const { return fMgr; }

    // Registers with mgr (or with none), leaving the manager held before.
    void SetVisMgr(voVisMgr* mgr);
    void SetRegion(voRegionBase* region) { fRegion = region; }

    // References to the region volume and the manager set or clear them; a
    // new manager takes the region (unregistered from the old one), and a
    // manager whose reference leaves is left after unregistering. An enable
    // message switches the region.
    bool MsgReceive(voMessage* msg) override;
    // Record: the object-interface part, the region key, the manager key.
    // Reading registers with the manager held (the process-wide one until
    // the stored manager arrives).
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    friend class voVisMgr;

    voRegionBase* fRegion = nullptr; // tested for inside/outside; not owned
    voVisMgr* fMgr = nullptr;        // registered with; not owned
    bool fRegistered = false;        // fMgr holds the region in a list
    int32_t fIndex = 0;              // bit index given by the manager
};
