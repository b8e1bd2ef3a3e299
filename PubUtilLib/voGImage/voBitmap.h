// voBitmap: the abstract base of every image kept in a resource page.
//
// It carries what all images share: how the pixels are stored (compression
// type, block format or uncompressed layout, pixel size, colour space), the
// flag set that exporters, the pipeline and the loaders read, the source's
// time stamps, and one counted reference on the pipeline's device copy. The
// record here is only the header; the subclasses add their bodies after it.
//
// Owned through its key like every keyed object. The level-chop count is
// process-wide and set by the client from its texture quality before pages
// load. Used on the thread that reads or draws the image.
#pragma once

#include "crGDeviceRef.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>

class voBitmap : public crKeyedObject {
    VO_CREATABLE(voBitmap, crKeyedObject)

public:
    // How the pixels are stored (fCompressionType).
    enum CompressionType : uint8_t {
        kUncompressed = 0,
        kDirectXCompression = 1, // 4x4 blocks, DXT1 or DXT5
        kJPEGCompression = 2,
        kPNGCompression = 3,
    };

    // Layout of uncompressed pixels (fUncompressedInfo.fType).
    enum UncompressedType : uint8_t {
        kRGB8888 = 0,
        kRGB4444 = 1,
        kRGB1555 = 2,
        kInten8 = 3,
        kAInten88 = 4,
    };

    // Block formats (fDirectXInfo.fCompressionType).
    enum BlockFormat : uint8_t {
        kDXTError = 0,
        kDXT1 = 1,
        kDXT5 = 5,
    };

    enum Space : uint8_t {
        kNoSpace = 0,
        kDirectSpace = 1,
        kGraySpace = 2,
        kIndexSpace = 3,
    };

    enum Flags : uint16_t {
        kNoFlag = 0x0000,
        kAlphaChannelFlag = 0x0001,
        kAlphaBitFlag = 0x0002,
        kBumpEnvMap = 0x0004,
        kForce32Bit = 0x0008,
        kDontThrowAwayImage = 0x0010,
        kForceOneMipLevel = 0x0020,
        kNoMaxSize = 0x0040,
        kIntensityMap = 0x0080,
        kHalfSize = 0x0100,
        kUserOwnsBitmap = 0x0200,
        kForceRewrite = 0x0400,
        kForceNonCompressed = 0x0800,
        kAutoGenMipmap = 0x1000,
        kIsTexture = 0x1000,
        kIsOffscreen = 0x2000,
        kIsProjected = 0x4000,
        kIsOrtho = 0x8000,
    };
    static constexpr uint16_t kMainScreen = 0;

    // The two bytes after the compression type: block format and block size
    // for block compression, the uncompressed layout (first byte) otherwise.
    struct DirectXInfo {
        uint8_t fCompressionType; // BlockFormat
        uint8_t fBlockSize;       // bytes per 4x4 block: 8 for DXT1, 16 otherwise
    };
    struct UncompressedInfo {
        uint8_t fType; // UncompressedType
    };

    // Header version written by Write.
    static constexpr uint8_t kBitmapVersion = 2;

    // 32-bit pixels, direct colour, alpha channel, uncompressed RGB8888.
    voBitmap();
    ~voBitmap() override;

    // Size and device copy.
    virtual uint32_t GetTotalSize() const = 0;
    // Has the pipeline upload the pixels again.
    virtual void MakeDirty();
    virtual crGDeviceRef* GetDeviceRef() const { return fDeviceRef.Get(); }
    virtual void SetDeviceRef(crGDeviceRef* ref);

    // The header record without the key. Each returns the bytes of the
    // header proper: 8 for block compression, 7 otherwise (the two time
    // stamps are not counted).
    virtual uint32_t Read(crStream* stream);
    virtual uint32_t Write(crStream* stream);

    // Creatable record: the key, then the stream-only record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Header fields.
    uint8_t GetPixelSize() const { return fPixelSize; }
    uint8_t GetSpace() const { return fSpace; }
    uint16_t GetFlags() const { return fFlags; }
    void SetFlags(uint16_t flags) { fFlags = flags; }
    bool IsCompressed() const { return fCompressionType == kDirectXCompression; }
    uint8_t GetCompressionType() const { return fCompressionType; }
    const DirectXInfo& GetDirectXInfo() const { return fDirectXInfo; }
    uint8_t GetUncompressedType() const { return fUncompressedInfo.fType; }
    uint32_t GetLowModifiedTime() const { return fLowModifiedTime; }
    uint32_t GetHighModifiedTime() const { return fHighModifiedTime; }
    void SetModifiedTime(uint32_t low, uint32_t high) {
        fLowModifiedTime = low;
        fHighModifiedTime = high;
    }

    // Level dropping on load: any count above 0 drops the top level of large
    // images (see voMipmap::Read).
    static void SetGlobalLevelChopCount(uint8_t count) { fGlobalNumLevelsToChop = count; }
    static uint8_t GetGlobalLevelChopCount() { return fGlobalNumLevelsToChop; }

protected:
    // True when the two bytes after the compression type hold block format
    // and block size (every type but 0, 2 and 3).
    static bool IHasBlockInfo(uint8_t compressionType) {
        return compressionType != kUncompressed && compressionType != kJPEGCompression &&
               compressionType != kPNGCompression;
    }

    uint8_t fCompressionType = kUncompressed;
    // Both views share the same two bytes; fUncompressedInfo.fType is
    // fDirectXInfo.fCompressionType.
    union {
        DirectXInfo fDirectXInfo;
        UncompressedInfo fUncompressedInfo;
    };
    uint8_t fPixelSize = 32; // bits per pixel
    uint8_t fSpace = kDirectSpace;
    uint16_t fFlags = kAlphaChannelFlag;
    crRef<crGDeviceRef> fDeviceRef; // the pipeline's texture, or null
    uint32_t fLowModifiedTime = 0;  // source time stamp, kept as read
    uint32_t fHighModifiedTime = 0;

    inline static uint8_t fGlobalNumLevelsToChop = 0;
};
