// voLODMipmap: a mipmap that shows one detail level of another mipmap.
//
// The base is referenced by key (the record holds nothing else) and arrives
// in a reference message once it has loaded; until then the view is empty.
// The view's own mipmap fields point into the base's buffer: it never owns
// or frees pixels, only its level-size table. It keeps one device reference
// per detail level, and whatever changes the base through the view (reset,
// copy, resize, composite) sets the view up again and marks those
// references dirty. The base's lifetime is the key system's: a destroy
// notice clears the view before the base goes.
#pragma once

#include "voGImage/voMipmap.h"

#include <array>

class voLODMipmap : public voMipmap {
    VO_CREATABLE(voLODMipmap, voMipmap)

public:
    enum {
        kRefBase = 0, // reference type of the base's reference message
        kNumLODs = 5,
    };

    // An empty view without a base, showing level 0.
    voLODMipmap();
    ~voLODMipmap() override;

    using voMipmap::Read;
    using voMipmap::Write;

    // Record: the key, then the key of the base. Reading clears the view and
    // asks for the base by a reference message to this object.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The base's reference message; anything else goes to the keyed object.
    bool MsgReceive(voMessage* msg) override;

    // Device reference of the level shown.
    crGDeviceRef* GetDeviceRef() const override { return fDeviceRefs[fLOD].Get(); }
    void SetDeviceRef(crGDeviceRef* ref) override;

    // Forwarded to the base (followed by setting the view up again where the
    // base's buffer may have changed).
    void Reset() override;
    [[nodiscard]] voMipmap* Clone() const override;
    void CopyFrom(const voMipmap* source) override;
    void Composite(voMipmap* source, uint32_t x, uint32_t y,
                   const CompositeOptions* options = nullptr) override;
    bool ScaleNicely(uint32_t* destPtr, uint32_t destWidth, uint32_t destHeight,
                     uint32_t destStride, ScaleFilter filter = kDefaultFilter) const override;
    bool ResizeNicely(uint32_t newWidth, uint32_t newHeight,
                      ScaleFilter filter = kDefaultFilter) override;
    // Makes level + fLOD current in the base and mirrors it.
    void SetCurrLevel(uint8_t level) override;

    voMipmap* GetBase() const { return fBase; }
    int GetLOD() const { return fLOD; }

private:
    // Points the view at level fLOD of the base.
    void ISetup();
    // Empties the view (the device references stay).
    void IClearView();
    // Empties the view and releases every device reference.
    void INilify();
    void IMarkDirty();

    voMipmap* fBase = nullptr; // referenced through its key, not owned
    voKey fBaseKey;            // the base's key as read, written back while it is missing
    int fLOD = 0;              // the level shown
    std::array<crRef<crGDeviceRef>, kNumLODs> fDeviceRefs;
};
