// voImageLibMod: a list of images that scripts look up by name.
//
// The slots hold plain pointers (not owned): a slot is null until the
// resource manager reports that its image exists and becomes null again when
// the image goes. Lookups by name compare the image's key name exactly.
//
// Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"

#include <cstddef>
#include <vector>

class voBitmap;

class voImageLibMod : public voSingleModifier {
    VO_CREATABLE(voImageLibMod, voSingleModifier)
public:
    // Reference kinds of the image slots.
    enum { kRefImage = 0 };

    voImageLibMod() = default;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record: the single-modifier record, then the image keys (u32 count),
    // each read with notification into its slot. A count larger than the
    // bytes left refuses the record and leaves no slots.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Images
    size_t GetNumImages() const { return fImages.size(); }
    // The first loaded image whose key name equals name byte for byte.
    voBitmap* GetImage(const ST::string& name) const;
    const std::vector<voBitmap*>& GetImages() const { return fImages; }
    // The key names of the loaded images, in slot order.
    std::vector<ST::string> GetImageNames() const;

private:
    std::vector<voBitmap*> fImages; // not owned; null until loaded
};
