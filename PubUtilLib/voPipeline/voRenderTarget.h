// voRenderTarget: an image the pipeline draws into instead of the screen
// (faces of environment maps, camera maps, screen captures).
//
// A bitmap whose flags tell its kind (kIsTexture, kIsOffscreen, ...) and
// whose device reference is the pipeline's handle on it, plus a size, a
// viewport (absolute pixels or fractions of the size), depth and stencil
// bits and the parent, the cube that owns the target as one of its faces.
// The parent is not owned; a face lives exactly as long as its cube. A
// target with a key and no parent asks the pipeline for its device copy on
// the make message; faces leave that to their cube. Main thread only.
//
// voCubicRenderTarget owns six face targets and the six view matrices that
// look out of one point along the axes, in the order of
// crMatrix44::MakeEnvMapMatrices (-X, +X, +Y, -Y, +Z, -Z).
//
// voPipeResReq is the process-wide "load the pipeline's resources" request
// that every new target raises and the client clears once a frame.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "voGImage/voBitmap.h"

#include <array>
#include <cstdint>
#include <memory>

class voCubicRenderTarget;

class voRenderTarget : public voBitmap {
    VO_CREATABLE(voRenderTarget, voBitmap)

public:
    // Flags 0, pixel size 0, size 0 x 0, proportional viewport (0, 0, 1, 1).
    voRenderTarget();
    // Absolute viewport (0, 0, width, height).
    voRenderTarget(uint16_t flags, uint16_t width, uint16_t height, uint8_t bitDepth,
                   uint8_t zDepth = 0, uint8_t stencilDepth = 0);
    // Proportional viewport given as fractions of the size; the size is 0.
    voRenderTarget(uint16_t flags, float left, float top, float right, float bottom,
                   uint8_t bitDepth, uint8_t zDepth, uint8_t stencilDepth);

    // Viewport. Neither form changes which one is valid.
    virtual void SetViewport(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
    virtual void SetViewport(float left, float top, float right, float bottom);
    // Only the dynamic maps keep a region name.
    virtual void SetVisRegionName(const char*) {}

    // Messages and key.
    bool MsgReceive(voMessage* msg) override;
    void SetKey(voKey key) override;

    // Records: the bitmap header, then size, viewport, depth and stencil
    // bits. Both return the bytes handled.
    uint32_t Read(crStream* stream) override;
    uint32_t Write(crStream* stream) override;
    using voBitmap::Read;
    using voBitmap::Write;

    // Size.
    uint16_t GetWidth() const { return fWidth; }
    uint16_t GetHeight() const { return fHeight; }
    uint8_t GetZDepth() const { return fZDepth; }
    uint8_t GetStencilDepth() const { return fStencilDepth; }
    // Bytes of the image: the size times whole bytes per pixel.
    uint32_t GetTotalSize() const override {
        return uint32_t(fWidth) * fHeight * (GetPixelSize() >> 3);
    }

    // Viewport readers, absolute and proportional forms.
    uint16_t GetVPLeft() const { return fViewport.fAbsolute.fLeft; }
    uint16_t GetVPTop() const { return fViewport.fAbsolute.fTop; }
    uint16_t GetVPRight() const { return fViewport.fAbsolute.fRight; }
    uint16_t GetVPBottom() const { return fViewport.fAbsolute.fBottom; }
    float GetVPLeftProp() const { return fViewport.fProportional.fLeft; }
    float GetVPTopProp() const { return fViewport.fProportional.fTop; }
    float GetVPRightProp() const { return fViewport.fProportional.fRight; }
    float GetVPBottomProp() const { return fViewport.fProportional.fBottom; }
    bool ViewIsProportional() const { return fProportionalViewport; }

    // The cube this target is a face of, or null.
    voRenderTarget* GetParent() const { return fParent; }
    void SetParent(voRenderTarget* parent) { fParent = parent; }

protected:
    uint16_t fWidth = 0;
    uint16_t fHeight = 0;
    union {
        struct {
            uint16_t fLeft, fTop, fRight, fBottom;
        } fAbsolute;
        struct {
            float fLeft, fTop, fRight, fBottom;
        } fProportional;
    } fViewport;
    bool fApplyTexQuality = false; // not streamed
    bool fProportionalViewport = true;
    uint8_t fZDepth = 0;
    uint8_t fStencilDepth = 0;
    voRenderTarget* fParent = nullptr; // not owned
};

class voCubicRenderTarget : public voRenderTarget {
    VO_CREATABLE(voCubicRenderTarget, voRenderTarget)

public:
    static constexpr int kNumFaces = 6;

    // No faces: a cube read from a stream makes them.
    voCubicRenderTarget() = default;
    // Six faces of the same kind and size; all matrices identities.
    voCubicRenderTarget(uint16_t flags, uint16_t width, uint16_t height, uint8_t bitDepth,
                        uint8_t zDepth = 0, uint8_t stencilDepth = 0);
    ~voCubicRenderTarget() override;

    // Views: recomputes the twelve matrices around the point.
    virtual void SetCameraMatrix(const crPoint3& position);
    virtual const crMatrix44& GetWorldToCamera(int face) const { return fWorldToCameras[face]; }
    virtual const crMatrix44& GetCameraToWorld(int face) const { return fCameraToWorlds[face]; }
    voRenderTarget* GetFace(int face) const { return fFaces[face].get(); }

    // The faces' sizes; the cube's own is not counted.
    uint32_t GetTotalSize() const override;

    // Records: the cube's own, then the six faces in face order.
    uint32_t Read(crStream* stream) override;
    uint32_t Write(crStream* stream) override;
    using voBitmap::Read;
    using voBitmap::Write;

protected:
    std::array<std::unique_ptr<voRenderTarget>, kNumFaces> fFaces;
    crMatrix44 fWorldToCameras[kNumFaces];
    crMatrix44 fCameraToWorlds[kNumFaces];
};

// The process-wide resource request: raised by every new render target,
// checked and cleared by the client once a frame.
class voPipeResReq {
public:
    static void Request() { Instance().fReq = true; }
    static bool Check() { return Instance().fReq; }
    static void Clear() { Instance().fReq = false; }

private:
    static voPipeResReq& Instance() {
        static voPipeResReq req;
        return req;
    }
    bool fReq = false;
};
