// voShadowMaster: the object interface on a light's scene object that turns
// each frame's shadow casters into shadow slaves.
//
// Per frame: the render message resets the pools and finds the owner's
// light; each caster's shadow-cast message then gets at most one slave -
// light-space transforms, bounds, map size, depth ramps, fade power and the
// receiver volume - which is submitted to the pipeline. Slaves and receiver
// volumes live in pools owned by the master and are handed out again every
// frame, so a slave's contents hold for the frame in which it was filled.
// The light is borrowed and looked up again on every render message.
//
// voDirectShadowMaster serves directional lights (orthographic slaves, or
// perspective-warped ones for casters that ask for it); voPointShadowMaster
// serves lights with a position (a perspective slave looking from the light
// at the caster). The process-wide settings (quality, maximum size and
// distance) are set by the console and the scripts. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voObjInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class voBoundsIsect;
class voLightInfo;
class voShadowCastMsg;
class voShadowCaster;
class voShadowSlave;

// A growable list of owned objects of which the first fUsed are handed out
// this frame; the rest wait to be handed out again.
template <class T>
struct voShadowPool {
    std::vector<std::unique_ptr<T>> fItems;
    size_t fUsed = 0;

    // The next unused item, made with make when every item is in use.
    template <class Make>
    T* Next(Make make) {
        if (fUsed == fItems.size())
            fItems.emplace_back(make());
        return fItems[fUsed++].get();
    }
    // Takes the last handed-out item back when it is item.
    bool GiveBack(const T* item) {
        if (fUsed > 0 && fItems[fUsed - 1].get() == item) {
            --fUsed;
            return true;
        }
        return false;
    }
};

class voShadowMaster : public voObjInterface {
    VO_CREATABLE(voShadowMaster, voObjInterface)
public:
    // Property bits.
    enum {
        kDisable = 0,
        kSelfShadow = 1, // every slave of this master self-shadows
        kNumProps = 2,
    };

    voShadowMaster();
    ~voShadowMaster() override;

    // ---- Process-wide settings ----
    // Shadow quality, 0 to 1: picks the load-mask bit that a caster or a
    // master must have to cast at all, and scales sizes and fade distances.
    static float GetGlobalShadowQuality() { return fGlobalVisParm; }
    static void SetGlobalShadowQuality(float quality) { fGlobalVisParm = quality; }
    static uint32_t GetGlobalMaxSize() { return fGlobalMaxSize; }
    static void SetGlobalMaxSize(uint32_t size) { fGlobalMaxSize = size; }
    static float GetGlobalMaxDist() { return fGlobalMaxDist; }
    static void SetGlobalMaxDist(float dist) { fGlobalMaxDist = dist; }
    static float GetGlobalMaxBlur() { return fGlobalMaxBlur; }
    static void SetGlobalMaxBlur(float blur) { fGlobalMaxBlur = blur; }

    // ---- Settings of this light ----
    float GetAttenDist() const { return fAttenDist; }
    void SetAttenDist(float dist) { fAttenDist = dist; }
    float GetMaxDist() const { return fMaxDist; }
    void SetMaxDist(float dist) { fMaxDist = dist; }
    float GetMinDist() const { return fMinDist; }
    void SetMinDist(float dist) { fMinDist = dist; }
    uint32_t GetMaxSize() const { return fMaxSize; }
    void SetMaxSize(uint32_t size) { fMaxSize = size; }
    uint32_t GetMinSize() const { return fMinSize; }
    void SetMinSize(uint32_t size) { fMinSize = size; }
    float GetPower() const { return fPower; }
    void SetPower(float power) { fPower = power; }

    // The light found by the last render message, or null.
    voLightInfo* GetLightInfo() const { return fLightInfo; }

    // ---- Object interface ----
    bool MsgReceive(voMessage* msg) override;
    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}

    // Record: the object-interface record, then attenuation, maximum and
    // minimum distance (f32), maximum and minimum size (u32), power (f32).
    // Reading registers for the render and shadow-cast messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The power remap of weak shadows: below 0.2 none (negative), from 0.2
    // to 0.3 stretched onto 0.1 to 0.3, kept from 0.3 up.
    static float RemapPower(float power);

protected:
    // ---- The steps of one cast, in the order they run ----
    virtual void IComputeWorldToLight(const crBounds3Ext&, voShadowSlave*) const {}
    virtual void IComputeProjections(voShadowCastMsg*, voShadowSlave*) const {}
    virtual void IComputeISect(const crBounds3Ext&, voShadowSlave*) {}
    virtual void IComputeBounds(const crBounds3Ext&, voShadowSlave*) const {}
    virtual void IComputeCasterBounds(const voShadowCaster* caster, crBounds3Ext& bounds) const;
    virtual void IComputeWidthAndHeight(voShadowCastMsg* castMsg, voShadowSlave* slave) const;
    virtual void IComputeLUT(voShadowCastMsg* castMsg, voShadowSlave* slave) const;
    virtual float IComputePower(const voShadowCaster* caster, const crBounds3Ext& bounds) const;
    virtual voShadowSlave* ILastChanceToBail(voShadowCastMsg* castMsg, voShadowSlave* slave);
    virtual voShadowSlave* ICreateShadowSlave(voShadowCastMsg* castMsg,
                                              const crBounds3Ext& casterBounds, float power);
    virtual voShadowSlave* INewSlave(const voShadowCaster* caster) = 0;
    virtual voShadowSlave* INextSlave(const voShadowCaster* caster);
    virtual voShadowSlave* IRecycleSlave(voShadowSlave* slave);
    virtual void IBeginRender();
    virtual bool IOnCastMsg(voShadowCastMsg* castMsg);

    // The light's world-to-light matrix, or the identity without a light.
    const crMatrix44& ILightWorldToLight() const;
    const crMatrix44& ILightToWorld() const;
    void IRegister(bool on);

    float fAttenDist = 0.f;
    float fMaxDist = 0.f; // 0 or less: the global maximum
    float fMinDist = 0.f; // streamed, not used
    uint32_t fMaxSize = 256;
    uint32_t fMinSize = 256; // streamed, not used
    float fPower = 1.f;
    voShadowPool<voShadowSlave> fSlavePool;
    voLightInfo* fLightInfo = nullptr; // borrowed; found on each render message
    bool fRegistered = false;

    static inline uint32_t fGlobalMaxSize = 512;
    static inline float fGlobalMaxDist = 160.f;
    static inline float fGlobalVisParm = 1.f;
    static inline float fGlobalMaxBlur = -1.f;
};

// Shadows of a directional light.
class voDirectShadowMaster : public voShadowMaster {
    VO_CREATABLE(voDirectShadowMaster, voShadowMaster)
public:
    voDirectShadowMaster();
    ~voDirectShadowMaster() override;

protected:
    void IComputeWorldToLight(const crBounds3Ext& bnd, voShadowSlave* slave) const override;
    void IComputeProjections(voShadowCastMsg* castMsg, voShadowSlave* slave) const override;
    void IComputeISect(const crBounds3Ext& bnd, voShadowSlave* slave) override;
    void IComputeBounds(const crBounds3Ext& bnd, voShadowSlave* slave) const override;
    voShadowSlave* INewSlave(const voShadowCaster* caster) override;
    voShadowSlave* INextSlave(const voShadowCaster* caster) override;
    voShadowSlave* IRecycleSlave(voShadowSlave* slave) override;
    void IBeginRender() override;

    voShadowPool<voBoundsIsect> fIsectPool;
    voShadowPool<voShadowSlave> fPerspSlavePool; // slaves of perspective casters
};

// Shadows of a light with a position.
class voPointShadowMaster : public voShadowMaster {
    VO_CREATABLE(voPointShadowMaster, voShadowMaster)
public:
    voPointShadowMaster();
    ~voPointShadowMaster() override;

protected:
    void IComputeWorldToLight(const crBounds3Ext& bnd, voShadowSlave* slave) const override;
    void IComputeProjections(voShadowCastMsg* castMsg, voShadowSlave* slave) const override;
    void IComputeISect(const crBounds3Ext& bnd, voShadowSlave* slave) override;
    void IComputeBounds(const crBounds3Ext& bnd, voShadowSlave* slave) const override;
    voShadowSlave* INewSlave(const voShadowCaster* caster) override;
    void IBeginRender() override;

    crVector3 fLastUp; // not used
    voShadowPool<voBoundsIsect> fIsectPool;
};
