// voVisMgr: hands out the bit indices of visibility regions and holds the
// two bit sets that the last evaluation at the viewer's position produced
// (the vis set and the not set). Drawables, lights and occluders compare
// their own region bits with these sets to decide what takes part in a view.
//
// Bits 0 (kNormal, everything in no region) and 1 (kCharacter) are
// reserved; regions get indices from 2 on. The two index pools are shared by
// every manager of the process, so two managers never hand out the same
// index of one kind. The manager keeps plain pointers to its regions; a
// region unregisters itself before it goes. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <vector>

class voVisRegion;

class voVisMgr : public crKeyedObject {
    VO_CREATABLE(voVisMgr, crKeyedObject)
public:
    enum RsvBits : uint32_t {
        kNormal = 0,
        kCharacter = 1,
        kNumReserved = 2,
    };

    voVisMgr();
    ~voVisMgr() override;

    // Registration: the lowest free index of the kind (from kNumReserved on)
    // goes to the region, which joins the list of that kind. UnRegister
    // gives the index back; the maxima are never lowered.
    void Register(voVisRegion* region, bool isNot);
    void UnRegister(voVisRegion* region, bool isNot);

    // Evaluation at the viewer's position: the vis set starts from the
    // forced-on bits and takes the index of every enabled region holding the
    // viewer (a kDisableNormal one trades kNormal for kCharacter); the not
    // set likewise from the not regions. The forced bits are reset after.
    void Eval(const crPoint3& pos);

    // The sets of the last evaluation.
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    // Forced bits back to {kNormal}, {}, {}, {}.
    void ResetNormal();
    // Forced bits for the next evaluation.
    crBitVector& GetOnBitSet() { return fOnBitSet; }
    crBitVector& GetOffBitSet() { return fOffBitSet; }
    crBitVector& GetOnBitNot() { return fOnBitNot; }
    crBitVector& GetOffBitNot() { return fOffBitNot; }

    // Record: the key only.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

    const std::vector<voVisRegion*>& GetRegions() const { return fRegions; }
    const std::vector<voVisRegion*>& GetNotRegions() const { return fNotRegions; }
    int32_t GetMaxSet() const { return fMaxSet; }
    int32_t GetMaxNot() const { return fMaxNot; }

protected:
    std::vector<voVisRegion*> fRegions;    // feed the vis set; not owned
    std::vector<voVisRegion*> fNotRegions; // feed the not set; not owned
    crBitVector fVisSet;
    crBitVector fVisNot;
    int32_t fMaxSet = kCharacter;
    int32_t fMaxNot = -1;
    crBitVector fOnBitSet;
    crBitVector fOffBitSet;
    crBitVector fOnBitNot;
    crBitVector fOffBitNot;

    // Indices in use, over every manager of the process.
    inline static crBitVector fIdxSet;
    inline static crBitVector fIdxNot;
};

// The one visibility manager of the process, under the fixed key
// "kGlobalVisMgr_KEY". The client makes it at start-up and ends it at
// shutdown; every page tree manager and every region uses it. Instance is
// null outside that span.
class voGlobalVisMgr {
public:
    static void Init();
    static void DeInit();
    static voVisMgr* Instance() { return fInstance; }

private:
    inline static voVisMgr* fInstance = nullptr; // one reference here, one by the fixed key
};
