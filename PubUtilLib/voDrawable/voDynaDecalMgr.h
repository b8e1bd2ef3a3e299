// voDynaDecalMgr: the run-time owner of one family of dynamic decals
// (footprints, bullet marks, ripples, puddles, wakes).
//
// One manager sits in a page per decal look. It holds the two decal
// materials, the scene objects decals are cut from, the timing of a decal's
// life, the cutting box, the live decals (oldest first) and the auxiliary
// spans and buffer groups that hold their vertices. The kinds derive from it
// and decide when and where to cut; the base gives them the stored record,
// the message handling, the per-source wetness bookkeeping, the ageing and
// removal of decals, the cutting of one decal out of one object
// (ICutoutObject) and the particle bursts at the points the cuts hit.
//
// Ownership: the manager owns its decals, cutter, auxiliary spans and their
// buffer groups. Materials, targets, party objects and particle systems are
// keyed objects it reaches through reference messages and never deletes. An
// auxiliary span is listed on the drawable span it rides on only while it
// holds live decals; the manager takes it off that list before it lets go
// of the span, when the target is removed, and when the manager goes, and a
// drawable that goes first clears the span's fDrawable, so the manager never
// touches a drawable that is gone. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voDrawable/voCutter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class crGMaterial;
class voAuxSpan;
class voDrawableSpans;
class voDynaDecal;
class voDynaDecalEnableMsg;
class voGBufferGroup;
struct voDecalVtxFormat;
class voGenRefMsg;
class voParticleSystem;
class voPrintShape;
class voSceneObject;

// What a manager remembers of one decal source (a print shape, or the
// manager itself for bullets).
struct voDynaDecalInfo {
    enum {
        kNone = 0x0,
        kImmersed = 0x1, // in water now
        kActive = 0x2,   // the last notice sent was an active one
    };

    voKey fKey; // the source
    double fLastTime = -1e33;
    crPoint3 fLastPos{-1e33f, -1e33f, -1e33f};
    double fWetTime = -1e33;
    float fWetLength = 0.f;
    uint32_t fFlags = kNone;
};

class voDynaDecalMgr : public voSynchedObject {
    VO_CREATABLE(voDynaDecalMgr, voSynchedObject)
public:
    // The reference types of this manager's voGenRefMsgs; kinds number their
    // own from kRefNextAvailable.
    enum DynaRefType {
        kRefMatPreShade = 0,
        kRefMatRTShade = 1,
        kRefTarget = 2,
        kRefAvatar = 3,
        kRefPartyObject = 4,
        kRefParticles = 5,
        kRefNextAvailable = 10,
    };

    voDynaDecalMgr();
    ~voDynaDecalMgr() override;
    voDynaDecalMgr(const voDynaDecalMgr&) = delete;
    voDynaDecalMgr& operator=(const voDynaDecalMgr&) = delete;

    // ---- Keyed object ----
    // Registers for the evaluation, geometry-make and age-loaded messages.
    void SetKey(voKey key) override;
    bool MsgReceive(voMessage* msg) override;
    // Record: the synchronised-object record, the two material keys, the
    // targets, the party objects, limits, wetness, timing, grid, scale,
    // party time and the notify keys.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // ---- Settings ----
    voCutter* GetCutter() const { return fCutter.get(); }
    float GetLifeSpan() const { return fLifeSpan; }
    void SetTiming(float rampEnd, float decayStart, float lifeSpan) {
        fRampEnd = rampEnd;
        fDecayStart = decayStart;
        fLifeSpan = lifeSpan;
    }
    void SetIntensity(float i) {
        fIntensity = i;
        fInitAtten = i;
    }
    float GetInitAtten() const { return fInitAtten; }
    void SetInitAtten(float a) { fInitAtten = a; }
    uint32_t GetMaxNumVerts() const { return fMaxNumVerts; }
    void SetMaxNumVerts(uint32_t n) { fMaxNumVerts = n; }
    void SetMaxNumIdx(uint32_t n) { fMaxNumIdx = n; }
    void SetWaitOnEnable(bool on) { fWaitOnEnable = on ? 1 : 0; }
    float GetWetLength() const { return fWetLength; }
    void SetWetLength(float l) { fWetLength = l; }
    const crVector3& GetScale() const { return fScale; }
    void SetScale(const crVector3& s) { fScale = s; }
    float GetPartyTime() const { return fPartyTime; }
    void SetPartyTime(float t) { fPartyTime = t; }

    // ---- What the manager holds (for the kinds and for inspection) ----
    const std::vector<std::unique_ptr<voDynaDecal>>& GetDecals() const { return fDecals; }
    const std::vector<std::unique_ptr<voAuxSpan>>& GetAuxSpans() const { return fAuxSpans; }
    const std::vector<voSceneObject*>& GetTargets() const { return fTargets; }
    const std::vector<voSceneObject*>& GetPartyObjects() const { return fPartyObjects; }
    const std::vector<voParticleSystem*>& GetParticles() const { return fParticles; }
    const std::vector<voKey>& GetNotifies() const { return fNotifies; }
    const std::vector<uint32_t>& GetPartIDs() const { return fPartIDs; }
    crGMaterial* GetMatPreShade() const { return fMatPreShade; }
    crGMaterial* GetMatRTShade() const { return fMatRTShade; }
    float GetMinDepth() const { return fMinDepth; }
    float GetMinDepthRange() const { return fMinDepthRange; }
    float GetMaxDepth() const { return fMaxDepth; }
    float GetMaxDepthRange() const { return fMaxDepthRange; }

    // ---- Run-time set-up without a page (tools and tests) ----
    void AddTarget(voSceneObject* so) { IAddTarget(so); }
    void RemoveTarget(voSceneObject* so) { IRemoveTarget(so); }
    void SetMaterials(crGMaterial* preShade, crGMaterial* rtShade) {
        fMatPreShade = preShade;
        fMatRTShade = rtShade;
    }
    void AddNotify(const voKey& key) { fNotifies.push_back(key); }
    void AddParticleSystem(voParticleSystem* sys);

    // ---- Work the kinds call ----
    // Ages every decal for the time now and removes the dead ones.
    void IAgeDecals(double now);
    // The info of a source, made on first use.
    voDynaDecalInfo& IGetDecalInfo(uintptr_t id, const voKey& key);
    // Edge-triggered notices to fNotifies that a body part started or
    // stopped making decals.
    void INotifyActive(voDynaDecalInfo& info, const voKey& armKey, uint32_t id);
    void INotifyInactive(voDynaDecalInfo& info, const voKey& armKey, uint32_t id);
    // A random unit vector perpendicular to dir.
    static crVector3 IRandomUp(crVector3 dir);
    // Lays one decal per cut span of so; true when a cut covered the box
    // centre.
    bool ICutoutObject(voSceneObject* so, double now);
    // True when the vertices lie on both sides of the centre in u and in v.
    static bool IHitTestPolys(const std::vector<voCutoutPoly>& polys);
    // The auxiliary span's material and lighting flags.
    void ISetAuxMaterial(voAuxSpan* aux, bool rtLit);
    // The depth fall-off of the current cut, from the cutter's depth.
    void ISetDepthFalloff();

    // ---- Hooks of the kinds, in slot order ----
    virtual void IHandleEnableMsg(voDynaDecalEnableMsg* msg);
    // Appends a new decal of the manager's kind to fDecals; its index.
    virtual size_t INewDecal() = 0;
    // Bursts of the party systems at the points the cut hit.
    virtual bool ICutoutCallback(const std::vector<voCutoutPoly>& cuts, bool hasWaterHeight,
                                 float waterHeight);

protected:
    void IAddTarget(voSceneObject* so);
    // Takes the manager's auxiliary spans off the target's spans first.
    void IRemoveTarget(voSceneObject* so);
    void IWetInfo(voDynaDecalInfo& info, const voDynaDecalEnableMsg* msg);
    void IWetParts(voSceneObject* bone, const voDynaDecalEnableMsg* msg);
    // Puts aux on span spanIdx of drawable, for the target being cut.
    void IAttachAux(voAuxSpan* aux, voDrawableSpans* drawable, uint32_t spanIdx);
    // Takes aux off the span it rides on (when that drawable is still there).
    void IDetachAux(voAuxSpan* aux);
    // Empties an auxiliary span whose last decal died and returns it to the
    // free pool.
    void IFreeAuxSpan(voAuxSpan* aux);
    void IHandleRefMsg(voGenRefMsg* ref);
    void IHandleAgeLoaded();

    // Building one decal (ICutoutObject).
    voAuxSpan* IGetAuxSpan(voDrawableSpans* drawable, uint32_t spanIdx, uint32_t numVerts,
                           uint32_t numIdx);
    voAuxSpan* IAllocAuxSpan(voDrawableSpans* drawable, uint32_t spanIdx, uint32_t numVerts,
                             uint32_t numIdx);
    voDynaDecal* IInitDecal(voAuxSpan* aux, double now, uint32_t numVerts, uint32_t numIdx);
    // Writes the cut polygons into the decal and returns the hit flag.
    bool IConvertPolys(voAuxSpan* aux, voDynaDecal* decal, const std::vector<voCutoutPoly>& polys,
                       double now);

    // Ordered map: one entry per print shape (by address) or per manager.
    std::map<uintptr_t, voDynaDecalInfo> fDecalMap;
    std::vector<std::unique_ptr<voDynaDecal>> fDecals; // oldest first
    std::vector<std::unique_ptr<voGBufferGroup>> fGroups;
    std::unique_ptr<voCutter> fCutter;
    std::vector<std::unique_ptr<voAuxSpan>> fAuxSpans;
    crGMaterial* fMatPreShade = nullptr;       // for pre-shaded targets; not owned
    crGMaterial* fMatRTShade = nullptr;        // for run-time lit targets; not owned
    std::vector<voSceneObject*> fTargets;      // not owned
    std::vector<voSceneObject*> fPartyObjects; // not owned
    std::vector<voParticleSystem*> fParticles; // not owned
    float fPartyTime = 1.f;
    uint32_t fMaxNumVerts = 1000;
    uint32_t fMaxNumIdx = 1000;
    uint32_t fWaitOnEnable = 0;
    float fWetLength = 0.f;
    float fRampEnd = 3.f;
    float fDecayStart = 15.f;
    float fLifeSpan = 30.f;
    float fIntensity = 1.f;
    float fGridSizeU = 2.5f;
    float fGridSizeV = 2.5f;
    crVector3 fScale{1.f, 1.f, 1.f};
    float fInitAtten = 1.f;
    // Depth fall-off of the current cut (ISetDepthFalloff).
    float fMinDepth = 0.f;
    float fMinDepthRange = 0.f;
    float fMaxDepth = 0.f;
    float fMaxDepthRange = 0.f;
    std::vector<uint32_t> fPartIDs; // avatar bone ids this manager follows
    std::vector<voKey> fNotifies;   // receivers of the enable notices

private:
    // What the ageing reads of one live decal, one entry per decal of
    // fDecals in the same order. The pass over a thousand prints then walks
    // this one array, and the base opacities of their vertices in a second,
    // instead of reaching through every print to its record, its span and
    // its span's coordinates to learn the same few numbers. Made with the
    // decal (its span's reserved range and lighting hold still while it
    // lives) and given its vertices once they are cut, when the opacities
    // are copied: they are written then and never after. A decal of another
    // kind, or one whose vertices do not all lie in its span's reserved
    // range, has no fVtx and is aged through its own Age.
    struct AgeEntry {
        double fBirth = 0.0;
        voDecalVtxFormat* fVtx = nullptr; // the decal's first vertex; null: use Age
        const crPoint3* fOrig = nullptr;  // its original coordinates (base opacity in z)
        uint32_t fOpacityAt = 0;          // its first base opacity in fOpacities
        float fInitAtten = 1.f;
        uint16_t fNumVerts = 0;
        uint8_t fMode = 0;                // a voDynaDecal::AttenMode
        bool fFresh = true;               // the decal's kFresh, which the entry keeps in step
        voGBufferGroup* fGroup = nullptr; // its span's buffer group and vertex buffer
        uint32_t fVBufferIdx = 0;
    };
    // The entry of a decal just made by IInitDecal.
    static AgeEntry IMakeAgeEntry(const voDynaDecal* decal, const voAuxSpan* aux);
    // Ages the print of e for the time now; true when it is dead.
    bool IAgePlainPrint(AgeEntry& e, voDynaDecal* decal, double now) const;

    // Copies the new decal's base opacities into fOpacities and hands its
    // entry its vertices (IConvertPolys).
    void ITableOpacities(const voDynaDecal* decal);
    // Drops the runs of dead decals from fOpacities.
    void IPackOpacities();

    std::vector<AgeEntry> fAgeing;
    // The base opacities of the table's prints, each print's run in one
    // piece. Runs of dead prints stay until they outweigh the live ones.
    std::vector<float> fOpacities;
    size_t fDeadOpacities = 0;

    // The target each attached auxiliary span was attached for, so that a
    // target's removal finds its spans without reaching through the
    // target's parts (which may be going away with it).
    std::map<const voAuxSpan*, const voSceneObject*> fAuxTargets;
    const voSceneObject* fCutTarget = nullptr; // during ICutoutObject
};
