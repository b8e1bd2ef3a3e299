// crCodecManager: the registry through which the engine reaches codecs.
//
// For each compression format it keeps the codecs that handle it, highest
// priority first, and offers a request to each in turn until one succeeds.
// The process has one manager (Instance), which registers the software
// DXT codec for block compression when it is first made. The manager does
// not own the codecs it lists. Codecs are registered during start-up, before
// images are converted; the lists are not locked.
#pragma once

#include "voGImage/crCodec.h"

#include <cstdint>
#include <vector>

class voMipmap;

class crCodecManager {
public:
    // One codec of a format's list.
    struct crCodecEntry {
        float fPriority;
        crCodec* fCodec; // not owned
    };
    // The codecs of one compression format, in falling order of priority.
    struct crCodecList {
        uint32_t fCompressionFormat; // a bitmap compression type
        std::vector<crCodecEntry> fCodecList;
    };

    // The flags of CreateUncompressedMipmap (see crCodec).
    enum : uint8_t {
        kBitDepthMask = crCodec::kBitDepthMask,
        kDontCareDepth = crCodec::kDontCareDepth,
        k16BitDepth = crCodec::k16BitDepth,
        k32BitDepth = crCodec::k32BitDepth,
        kCompOrderMask = crCodec::kCompOrderMask,
        kNormalCompOrder = crCodec::kNormalCompOrder,
        kWeirdCompOrder = crCodec::kWeirdCompOrder,
    };

    static crCodecManager& Instance();

    // Adds the codec to the format's list before the first entry whose
    // priority is not greater, so equal priorities put the newest first.
    void Register(crCodec* codec, uint32_t compressionFormat, float priority);

    // Each asks the codecs of the format (for the last two: the mipmap's
    // compression type) in list order until one gives a result; null or
    // false when none does. Returned mipmaps belong to the caller.
    [[nodiscard]] voMipmap* CreateCompressedMipmap(uint32_t compressionFormat,
                                                   voMipmap* uncompressed);
    [[nodiscard]] voMipmap* CreateUncompressedMipmap(voMipmap* compressed, uint8_t flags);
    bool ColorizeCompMipmap(voMipmap* mipmap, const uint8_t* colorMask);

    // The lists, for inspection.
    const std::vector<crCodecList>& GetCodecTable() const { return fCodecTable; }

private:
    crCodecManager();
    crCodecManager(const crCodecManager&) = delete;
    crCodecManager& operator=(const crCodecManager&) = delete;

    const crCodecList* IFindList(uint32_t compressionFormat) const;

    std::vector<crCodecList> fCodecTable;
};
