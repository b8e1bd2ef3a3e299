// voCubicEnvironmap: six mipmap faces kept and streamed as one bitmap, for
// environment mapping.
//
// The cube map owns its six faces from construction to destruction; which
// side of the cube each face is belongs to the pipeline. Its own bitmap
// header describes the map as a whole and its device reference is the
// pipeline's cube texture. fInitialized is set once the faces have been read.
#pragma once

#include "voGImage/voBitmap.h"
#include "voGImage/voMipmap.h"

#include <array>

class voCubicEnvironmap : public voBitmap {
    VO_CREATABLE(voCubicEnvironmap, voBitmap)

public:
    static constexpr int kNumFaces = 6;

    // Six empty faces, not initialised.
    voCubicEnvironmap();
    ~voCubicEnvironmap() override;

    using voBitmap::Read;
    using voBitmap::Write;

    // The six faces' total sizes added up.
    uint32_t GetTotalSize() const override;

    // Record without the key: the cube map's bitmap header, then each face as
    // a complete mipmap record (header and body, no key). A face that cannot
    // be read stays as the mipmap reader leaves it; the others are still
    // read. Both return the bytes counted by the header and the faces.
    uint32_t Read(crStream* stream) override;
    uint32_t Write(crStream* stream) override;

    voMipmap* GetFace(int face) const { return fFaces[face].Get(); }
    bool IsInitialized() const { return fInitialized; }

private:
    std::array<crRef<voMipmap>, kNumFaces> fFaces; // each always present
    bool fInitialized = false;                     // the faces have been read
};
