/*
 * Routes mipmap conversion and tinting to codecs listed by compression format, highest priority
 * first. A request finds the list for its format and tries the codecs in order until one succeeds;
 * an unknown format, or refusal by all of them, gives null or false. The constructor registers the
 * software DXT codec, so that format has a codec before Instance first returns.
 */
#include "voGImage/crCodecManager.h"

#include "voGImage/crDXTSoftwareCodec.h"
#include "voGImage/voMipmap.h"

crCodecManager::crCodecManager() {
    Register(&crDXTSoftwareCodec::Instance(), voBitmap::kDirectXCompression, 100.0f);
}

crCodecManager& crCodecManager::Instance() {
    static crCodecManager manager;
    return manager;
}

void crCodecManager::Register(crCodec* codec, uint32_t compressionFormat, float priority) {
    if (!codec)
        return;
    crCodecList* list = nullptr;
    for (crCodecList& entry : fCodecTable) {
        if (entry.fCompressionFormat == compressionFormat) {
            list = &entry;
            break;
        }
    }
    if (!list) {
        fCodecTable.push_back({compressionFormat, {}});
        // Taken after push_back, which may move the table's elements.
        list = &fCodecTable.back();
    }

    auto& codecs = list->fCodecList;
    auto pos = codecs.begin();
    // Stops at the first entry of equal or lower priority, so a codec goes ahead of earlier ones
    // with the same priority: adding C at 100 to A at 100 and B at 50 gives C, A, B.
    while (pos != codecs.end() && pos->fPriority > priority)
        ++pos;
    codecs.insert(pos, {priority, codec});
}

const crCodecManager::crCodecList* crCodecManager::IFindList(uint32_t compressionFormat) const {
    for (const crCodecList& entry : fCodecTable) {
        if (entry.fCompressionFormat == compressionFormat)
            return &entry;
    }
    return nullptr;
}

voMipmap* crCodecManager::CreateCompressedMipmap(uint32_t compressionFormat,
                                                 voMipmap* uncompressed) {
    const crCodecList* list = IFindList(compressionFormat);
    if (!list || !uncompressed)
        return nullptr;
    for (const crCodecEntry& entry : list->fCodecList) {
        if (voMipmap* result = entry.fCodec->CreateCompressedMipmap(uncompressed))
            return result;
    }
    return nullptr;
}

voMipmap* crCodecManager::CreateUncompressedMipmap(voMipmap* compressed, uint8_t flags) {
    if (!compressed)
        return nullptr;
    // The format comes from the mipmap itself, whereas compressing takes it from the caller
    // because the source is not compressed yet.
    const crCodecList* list = IFindList(compressed->GetCompressionType());
    if (!list)
        return nullptr;
    for (const crCodecEntry& entry : list->fCodecList) {
        if (voMipmap* result = entry.fCodec->CreateUncompressedMipmap(compressed, flags))
            return result;
    }
    return nullptr;
}

bool crCodecManager::ColorizeCompMipmap(voMipmap* mipmap, const uint8_t* colorMask) {
    if (!mipmap)
        return false;
    const crCodecList* list = IFindList(mipmap->GetCompressionType());
    if (!list)
        return false;
    for (const crCodecEntry& entry : list->fCodecList) {
        if (entry.fCodec->ColorizeCompMipmap(mipmap, colorMask))
            return true;
    }
    return false;
}
