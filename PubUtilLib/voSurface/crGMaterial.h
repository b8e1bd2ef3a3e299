// crGMaterial: the surface description that drawable spans, particle
// systems, decals, screen plates and interface objects refer to by key.
//
// It lists the tops of two sets of layer chains, its own layers (drawn in
// order) and its piggy-back layers (evaluated after them), plus composition
// flags that summarise how it is drawn. Entries arrive by material reference
// messages as the layers load, so an entry may be empty for a while or for
// good; every walk skips empty entries. The material never frees a layer:
// layers are held by their keys. Nor does it release its device reference,
// which the renderer settles.
//
// It answers to its own class and the keyed-object chain but not to the
// synchronised-object interface, although it is built on it: code that
// collects synchronised state by interface query passes materials by.
//
// Main thread only.
#pragma once

#include "crGDeviceRef.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>
#include <vector>

class voLayerInterface;

class crGMaterial : public voSynchedObject {
    // The interface chain skips voSynchedObject on purpose (see above).
    VO_CREATABLE(crGMaterial, crKeyedObject)
public:
    enum crGCompFlags : uint32_t {
        kCompShaded = 0x1,
        kCompEnvironMap = 0x2,
        kCompProjectOnto = 0x4,
        kCompSoftShadow = 0x8,
        kCompSpecular = 0x10,
        kCompTwoSided = 0x20,
        kCompDrawAsSplats = 0x40,
        kCompAdjusted = 0x80,
        kCompNoSoftShadow = 0x100,
        kCompDynamic = 0x200,
        kCompDecal = 0x400,
        kCompIsEmissive_OBSOLETE = 0x800,
        kCompIsLightMapped = 0x1000,
        kCompNeedsBlendChannel = 0x2000,
    };

    crGMaterial();
    ~crGMaterial() override;

    // ---- Layers ----
    size_t GetNumLayers() const { return fLayers.size(); }
    voLayerInterface* GetLayer(size_t i) const { return i < fLayers.size() ? fLayers[i] : nullptr; }
    size_t GetNumPiggyBacks() const { return fPiggyBacks.size(); }
    voLayerInterface* GetPiggyBack(size_t i) const {
        return i < fPiggyBacks.size() ? fPiggyBacks[i] : nullptr;
    }

    // Places a layer in fLayers, or in fPiggyBacks with `piggyBack`. Without
    // `insert` a negative slot or one at or past the end appends one entry
    // and any other slot is overwritten; with `insert` the layer goes before
    // the slot, which is first brought into the list (a negative slot
    // inserts at the front, one past the end appends).
    void SetLayer(voLayerInterface* layer, int32_t which, bool insert = false,
                  bool piggyBack = false);
    // Puts `newLay` in place of the first entry equal to `oldLay` in the
    // chosen list; nothing when `oldLay` is not there.
    void ReplaceLayer(voLayerInterface* oldLay, voLayerInterface* newLay, bool piggyBack = false);
    // Appends a layer by reference: the entry is set now, and the reference
    // message the resource manager delivers sets it again.
    void AddLayerViaNotify(voLayerInterface* layer);
    // Replaces the layer list with one new default layer keyed
    // "<material name>_Layer" (or "Layer") and returns it.
    voLayerInterface* MakeBaseLayer();

    // ---- Flags and renderer data ----
    uint32_t GetCompositeFlags() const { return fCompFlags; }
    void SetCompositeFlags(uint32_t flags) { fCompFlags = flags; }
    uint32_t GetLoadFlags() const { return fLoadFlags; }
    bool IsDecal() const { return (fCompFlags & kCompDecal) != 0; }
    bool IsDynamic() const { return (fCompFlags & kCompDynamic) != 0; }
    bool NeedsBlendChannel() const { return (fCompFlags & kCompNeedsBlendChannel) != 0; }
    uint32_t GetLOD() const { return fLOD; }
    void SetLOD(uint32_t lod) { fLOD = lod; }
    float GetLastUpdateTime() const { return fLastUpdateTime; }
    void SetLastUpdateTime(float secs) { fLastUpdateTime = secs; }
    crGDeviceRef* GetDeviceRef() const { return fDeviceRef; }
    void SetDeviceRef(crGDeviceRef* ref) { fDeviceRef = ref; }

    // ---- Copies (virtual in this order) ----
    // The caller owns the copy's one reference. Clone shares this material's
    // layer entries (not the piggy-backs); CloneNoLayers has no layers. Both
    // are without key and renderer data and keep the composition and load
    // flags.
    virtual crGMaterial* Clone();
    virtual crGMaterial* CloneNoLayers();

    // ---- Record ----
    // Header alone: load flags, composition flags, layer count, piggy-back
    // count. False when the stream is cut short.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream);
    // Synchronised-object record, header, then the layer and piggy-back
    // keys; entries fill in as their reference messages arrive.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // ---- Evaluation ----
    // Evaluates every layer chain, then every piggy-back chain.
    virtual void Eval(double secs, uint32_t frame);
    // Evaluates the layer chains (not the piggy-backs) at time 0.
    virtual void Reset();
    virtual void Init() { Reset(); }

    // Material reference messages; the rest goes to the synchronised object.
    bool MsgReceive(voMessage* msg) override;

private:
    std::vector<voLayerInterface*>& IList(bool piggyBack) {
        return piggyBack ? fPiggyBacks : fLayers;
    }

    uint32_t fLOD = 0;                          // kept for the renderer; not streamed
    std::vector<voLayerInterface*> fLayers;     // borrowed; entries may be null
    std::vector<voLayerInterface*> fPiggyBacks; // borrowed; entries may be null
    uint32_t fCompFlags = 0;                    // crGCompFlags
    uint32_t fLoadFlags = 0;                    // carried through, no meaning here
    float fLastUpdateTime = 0.f;                // kept for the renderer; not streamed
    crGDeviceRef* fDeviceRef = nullptr;         // the renderer's; not released here
};
