// voDynamicCamMap: a render target re-rendered from a camera - a camera
// placed in the scene or, without one, the viewer's camera mirrored in the
// plane of a root object (planar reflections on water and mirrors).
//
// It renders only while one of its target objects is in view, at most once
// per refresh period, through one reference-counted render request (a
// request the client still has queued outlives the map). When reflections
// are switched off and it has a fallback texture, the material layers that
// show it are switched to that texture and nothing is rendered. Every
// referenced object is borrowed and arrives by reference message. Lives in
// the camera library because it reads the scene cameras and the virtual
// camera's field of view. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "voPipeline/voRenderTarget.h"

#include <vector>

class voCameraModifier1;
class voLayer;
class voPipeline;
class voRenderRequest;
class voSceneObject;
class voVisRegion;

class voDynamicCamMap : public voRenderTarget {
    VO_CREATABLE(voDynamicCamMap, voRenderTarget)
public:
    enum {
        kRefVisSet = 0,
        kRefCamera = 1,
        kRefRootNode = 2,
        kRefTargetNode = 3,
        kRefDisableTexture = 4,
        kRefMatLayer = 5,
    };
    // Process-wide reflection switches (fFlags).
    enum : uint8_t { kReflectionCapable = 0x01, kReflectionEnabled = 0x02, kReflectionMask = 0x03 };
    static constexpr uint32_t kCharacterVisBit = 1;

    voDynamicCamMap();
    voDynamicCamMap(uint16_t width, uint16_t height, uint8_t bitDepth, uint8_t zDepth = 24,
                    uint8_t stencilDepth = 0);
    ~voDynamicCamMap() override;

    bool MsgReceive(voMessage* msg) override;
    void SetVisRegionName(const char* name) override { fVisRegionNames.emplace_back(name); }

    // Record: the key and target, planes, fog, colour, refresh rate,
    // characters flag, camera, root, targets, regions, region names,
    // disable texture, layers. Reading registers for the driving messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    using voRenderTarget::Read;
    using voRenderTarget::Write;

    static bool ReflectionsOn() { return (fFlags & kReflectionMask) == kReflectionMask; }
    static bool ReflectionsCapable() { return (fFlags & kReflectionCapable) != 0; }
    static void SetReflectionsEnabled(bool on) {
        fFlags = on ? uint8_t(fFlags | kReflectionEnabled) : uint8_t(fFlags & ~kReflectionEnabled);
    }

    // Brings the request up to date for the pipeline's current view.
    void ISetupRenderRequest(voPipeline* pipe);

    voRenderRequest* GetRequest() const { return fReq; }
    double GetLastRefresh() const { return fLastRefresh; }
    int32_t GetOutStanding() const { return fOutStanding; }
    float GetRefreshRate() const { return fRefreshRate; }

protected:
    void IRegister();
    void ISubmitRenderRequest(voPipeline* pipe);
    void IOnRender(voPipeline* pipe);
    void ISwitchLayers(voBitmap* texture, uint32_t uvwSrc, uint32_t miscFlags);
    void IResetRefresh() {
        fOutStanding = 0;
        fLastRefresh = 0.0;
    }

    float fHither = 0.3f;
    float fYon = 500.f;
    float fFogStart = 1000.f;
    crColorRGBA fColor{0.f, 0.f, 0.f, 1.f};
    voRenderRequest* fReq = nullptr; // one reference held
    float fRefreshRate = 0.f;
    double fLastRefresh = 0.0;
    int32_t fOutStanding = 0;
    crBitVector fVisSet;
    std::vector<voVisRegion*> fVisRegions;
    std::vector<ST::string> fVisRegionNames;
    bool fIncCharacters = false;
    voCameraModifier1* fCamera = nullptr;
    voSceneObject* fRootNode = nullptr;
    std::vector<voSceneObject*> fTargetNodes;
    voBitmap* fDisableTexture = nullptr;
    std::vector<voLayer*> fMatLayers;

    inline static uint8_t fFlags = kReflectionMask;
};
