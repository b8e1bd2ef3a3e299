// voRenderTarget: an image the pipeline draws into instead of the screen
// (faces of environment maps, camera maps, screen captures).
//
// A bitmap whose flags tell its kind (kIsTexture, kIsOffscreen, ...) and
// whose device reference is the pipeline's handle on it. This is the part the
// pipeline's render-target stack needs: the size and the parent, the cube
// that owns the target as one of its faces. The parent is not owned; a face
// lives exactly as long as its cube. Main thread only.
#pragma once

#include "voGImage/voBitmap.h"

#include <cstdint>

class voRenderTarget : public voBitmap {
    VO_CREATABLE(voRenderTarget, voBitmap)

public:
    voRenderTarget() = default;
    voRenderTarget(uint16_t flags, uint16_t width, uint16_t height, uint8_t bitDepth);

    uint16_t GetWidth() const { return fWidth; }
    uint16_t GetHeight() const { return fHeight; }
    // Bytes of the image: the size times whole bytes per pixel.
    uint32_t GetTotalSize() const override {
        return uint32_t(fWidth) * fHeight * (GetPixelSize() >> 3);
    }

    // The cube this target is a face of, or null.
    voRenderTarget* GetParent() const { return fParent; }
    void SetParent(voRenderTarget* parent) { fParent = parent; }

protected:
    uint16_t fWidth = 0;
    uint16_t fHeight = 0;
    voRenderTarget* fParent = nullptr; // not owned
};
