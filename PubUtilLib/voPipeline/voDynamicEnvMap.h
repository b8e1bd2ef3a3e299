// voDynamicEnvMap: a cube render target that re-renders its surroundings
// from one point at a chosen rate, for reflections on materials.
//
// It keeps six render requests, one per face, sends them to the client in
// render-request messages and counts the acknowledgements; it refreshes the
// whole cube at once or one face per period. Visibility regions it refers
// to are forced on for its renders, and it can follow a root scene object.
//
// Owns the six requests (reference counted: a request the client still has
// queued outlives the map). The regions and the root object are borrowed
// and arrive through reference messages. A request message is made for
// every send, so a message still queued by the dispatcher is never resent
// or changed. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "voPipeline/voRenderTarget.h"

#include <array>
#include <vector>

class crCheckedReader;
class voRenderRequest;
class voSceneObject;
class voVisRegion;

class voDynamicEnvMap : public voCubicRenderTarget {
    VO_CREATABLE(voDynamicEnvMap, voCubicRenderTarget)
public:
    // Types of the generic reference messages it receives.
    enum { kRefVisSet = 0, kRefRootNode = 1 };
    // The characters' visibility bit, set while characters appear in the map.
    static constexpr uint32_t kCharacterVisBit = 1;

    // Default: no faces until read.
    voDynamicEnvMap();
    // Six faces of the given size, kind and depth.
    voDynamicEnvMap(uint16_t width, uint16_t height, uint8_t bitDepth, uint8_t zDepth = 24,
                    uint8_t stencilDepth = 0);
    ~voDynamicEnvMap() override;

    // Registers for the messages that drive the refreshes and sets the
    // requests up.
    void Init();

    bool MsgReceive(voMessage* msg) override;
    void SetVisRegionName(const char* name) override { fVisRegionNames.emplace_back(name); }

    // Record: the key and the cube, position, planes, fog start, colour,
    // refresh rate, characters flag, region keys, region names, root object.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    using voCubicRenderTarget::Read;
    using voCubicRenderTarget::Write;

    // State, for the owner and the tests.
    const crPoint3& GetPosition() const { return fPos; }
    void SetPosition(const crPoint3& pos);
    float GetHither() const { return fHither; }
    float GetYon() const { return fYon; }
    float GetFogStart() const { return fFogStart; }
    const crColorRGBA& GetColor() const { return fColor; }
    float GetRefreshRate() const { return fRefreshRate; }
    void SetRefreshRate(float secondsPerFace) { fRefreshRate = secondsPerFace; }
    double GetLastRefresh() const { return fLastRefresh; }
    int32_t GetOutStanding() const { return fOutStanding; }
    const crBitVector& GetVisSet() const { return fVisSet; }
    bool GetIncludeCharacters() const { return fIncCharacters; }
    void SetIncludeCharacters(bool on);
    const std::vector<voVisRegion*>& GetVisRegions() const { return fVisRegions; }
    const std::vector<ST::string>& GetVisRegionNames() const { return fVisRegionNames; }
    voRenderRequest* GetRequest(int face) const { return fReqs[face]; }

protected:
    void IMakeRequests();
    void ISetupRenderRequests();
    void IUpdatePosition();
    void ISubmitFace(int face);
    void ISubmitRenderRequests();
    void IOnRender();
    void IResetRefresh() {
        fOutStanding = 0;
        fLastRefresh = 0.0;
    }

    std::array<voRenderRequest*, kNumFaces> fReqs{}; // one reference each
    voSceneObject* fRootNode = nullptr;              // not owned
    crPoint3 fPos;
    float fHither = 0.3f;
    float fYon = 1000.f;
    float fFogStart = 1000.f;
    crColorRGBA fColor{0.f, 0.f, 0.f, 1.f};
    float fRefreshRate = 0.f; // seconds per face; 0 or less: on demand
    double fLastRefresh = 0.0;
    int32_t fLastRender = 0;
    int32_t fOutStanding = 0;
    crBitVector fVisSet;
    std::vector<voVisRegion*> fVisRegions; // not owned
    std::vector<ST::string> fVisRegionNames;
    bool fIncCharacters = false;
};

// The messages every dynamic map (this cube, and the camera's map above the
// pipeline) answers alike, before it looks at its own: an acknowledged
// render request is one fewer outstanding; a remade device target, a loaded
// age or the age's initial state start the refresh afresh (nothing
// outstanding, no refresh yet). kPassToBase: the render target's own
// handling answers the message too.
enum class voDynamicMapShared { kNotShared, kDone, kPassToBase };
voDynamicMapShared voDynamicMapSharedMsg(voMessage* msg, int32_t& outStanding, double& lastRefresh);

// The region names of both maps' records (u32 count, safe strings). Each
// name read is kept and the region of that name, when one is found now,
// is referenced passively through notifyMgr as refType. False when the
// record is refused (logged under className); the names read so far stay.
bool voDynamicMapReadRegionNames(crCheckedReader& in, crResMgr* notifyMgr, const voKey& map,
                                 int8_t refType, const char* className,
                                 std::vector<ST::string>* names);
// The region keys (u32 count, keys) and then the region names, as both
// maps' records hold them.
void voDynamicMapWriteRegions(crStream* stream, crResMgr* mgr,
                              const std::vector<voVisRegion*>& regions,
                              const std::vector<ST::string>& names);
