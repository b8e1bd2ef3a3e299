// voViewTransform: one camera view.
//
// Holds where the camera is (camera-to-world and world-to-camera), its view
// volume (perspective or orthogonal, with near and far planes), the render
// target's size in pixels and the viewport within it, and converts points
// between screen, normalised device (NDC), camera and world coordinates.
// NDC x and y run -1..1 (y up) and depth 0 (near) to 1 (far); screen y grows
// downwards. The camera-to-NDC and world-to-NDC matrices are caches rebuilt
// lazily, even by const operations, so a view must not be read from two
// threads while one of them may rebuild a cache.
//
// The pipeline keeps one as its current view; shadow casters, render
// requests and environment maps each own one. A plain value, copied whole.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"

#include <cstdint>

class crStream;
class crBounds3;

class voViewTransform {
public:
    enum {
        kNone = 0x0,
        kOrthogonal = 0x1, // orthogonal projection; clear: perspective
        kSymmetric = 0x2,
        kCameraToNDCSet = 0x4, // fCameraToNDC is up to date
        kWorldToNDCSet = 0x8,  // fWorldToNDC is up to date
        kSetMask = kCameraToNDCSet | kWorldToNDCSet,
        kViewPortRelative = 0x10 // the viewport is in fractions of the target
    };

    voViewTransform();

    // Camera frame.
    void SetCameraTransform(const crMatrix44& worldToCamera, const crMatrix44& cameraToWorld);
    const crMatrix44& GetCameraToWorld() const { return fCameraToWorld; }
    const crMatrix44& GetWorldToCamera() const { return fWorldToCamera; }
    crPoint3 GetPosition() const { return crPoint3(fCameraToWorld.GetTranslate()); }
    crVector3 GetAcross() const { return IRow(0); }
    crVector3 GetUp() const { return IRow(1); }
    crVector3 GetDirection() const { return IRow(2); }

    // View volume. Perspective x and y are the window at unit distance,
    // orthogonal ones the box edges; z is near (hither) and far (yon).
    bool GetOrthogonal() const { return (fFlags & kOrthogonal) != 0; }
    void SetOrthogonal(bool on);
    void SetPerspective(bool on) { SetOrthogonal(!on); }
    void SetFovDeg(float xDeg, float yDeg);
    void SetFovXDeg(float deg);
    void SetFovYDeg(float deg);
    float GetFovXDeg() const;
    float GetFovYDeg() const;
    // An orthogonal view w wide and h high about the line of sight.
    void SetWidth(float w);
    void SetHeight(float h);
    void SetHither(float hither);
    void SetYon(float yon);
    void SetDepth(float hither, float yon);
    float GetHither() const { return fMin.fZ; }
    float GetYon() const { return fMax.fZ; }
    void SetView(const crPoint3& mins, const crPoint3& maxs);
    const crPoint3& GetViewMin() const { return fMin; }
    const crPoint3& GetViewMax() const { return fMax; }
    // The smallest view volume holding a box given in camera space; a
    // perspective view needs the box wholly in front of the camera (false
    // and unchanged otherwise).
    bool SetProjection(const crBounds3& cameraBounds);
    // The overlap (Intersect) or the enclosure (Union) of this view volume
    // and another view's, both taken in this camera's space. Intersect gives
    // false and leaves the view unchanged when they do not overlap.
    bool Intersect(const voViewTransform& other);
    void Union(const voViewTransform& other);

    // Render target and viewport.
    void SetScreenSize(uint16_t width, uint16_t height);
    uint16_t GetScreenWidth() const { return fWidth; }
    uint16_t GetScreenHeight() const { return fHeight; }
    // The viewport in pixels, or in fractions of the target when relative.
    void SetViewPort(float loX, float loY, float hiX, float hiY, bool relative);
    bool GetViewPortRelative() const { return (fFlags & kViewPortRelative) != 0; }
    // The viewport edges in pixels.
    float GetViewPortLoX() const;
    float GetViewPortHiX() const;
    float GetViewPortLoY() const;
    float GetViewPortHiY() const;
    float GetViewPortWidth() const { return GetViewPortHiX() - GetViewPortLoX(); }

    // Target range of the map conversions.
    void SetMapping(const crPoint3& mapMin, const crPoint3& mapMax);

    // The cached matrices, rebuilt when stale.
    const crMatrix44& GetCameraToNDC() const;
    const crMatrix44& GetWorldToNDC() const;
    void ISetCameraToNDC() const;
    void ISetWorldToNDC() const;

    // Conversions. Screen and NDC points carry the camera depth in z where a
    // later step needs it (screen to camera, NDC to camera).
    crPoint3 ScreenToNDC(const crPoint3& screen) const;
    crPoint3 ScreenToNDC(float x, float y, float depth) const {
        return ScreenToNDC(crPoint3(x, y, depth));
    }
    crPoint3 NDCToScreen(const crPoint3& ndc) const;
    crPoint3 CameraToNDC(const crPoint3& camera) const;
    crPoint3 NDCToCamera(const crPoint3& ndc) const;
    crPoint3 CameraToWorld(const crPoint3& camera) const { return fCameraToWorld * camera; }
    crPoint3 WorldToCamera(const crPoint3& world) const { return fWorldToCamera * world; }
    crVector3 CameraToWorld(const crVector3& camera) const { return fCameraToWorld * camera; }
    crVector3 WorldToCamera(const crVector3& world) const { return fWorldToCamera * world; }
    crPoint3 WorldToNDC(const crPoint3& world) const;
    crPoint3 ScreenToCamera(const crPoint3& screen) const;
    crPoint3 ScreenToWorld(const crPoint3& screen) const;
    crPoint3 WorldToScreen(const crPoint3& world) const;
    // NDC mapped linearly onto fMapMin..fMapMax (x, y from -1..1, z from 0..1).
    crPoint3 NDCToMap(const crPoint3& ndc) const;

    // Stream record: flags (without the cache bits), camera-to-world,
    // world-to-camera, view minimum and maximum, width and height (16 bits
    // each), viewport x and y, map minimum and maximum.
    void Read(crStream* stream);
    void Write(crStream* stream) const;

    mutable uint32_t fFlags;
    crMatrix44 fCameraToWorld;
    crMatrix44 fWorldToCamera;
    crPoint3 fMin;
    crPoint3 fMax;
    uint16_t fWidth;
    uint16_t fHeight;
    crPoint3 fViewPortX; // x low end, y high end; z takes no part
    crPoint3 fViewPortY;
    crPoint3 fMapMin;
    crPoint3 fMapMax;
    mutable crMatrix44 fCameraToNDC;
    mutable crMatrix44 fWorldToNDC;

private:
    crVector3 IRow(int row) const {
        return crVector3(fWorldToCamera.fMap[row][0], fWorldToCamera.fMap[row][1],
                         fWorldToCamera.fMap[row][2]);
    }
    void IInvalidate() { fFlags &= ~uint32_t(kSetMask); }
};
