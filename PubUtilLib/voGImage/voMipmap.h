// voMipmap: an image with a chain of detail levels in one buffer.
//
// Level 0 (the largest) comes first and every further level follows the one
// before it directly; each level halves the width and height of the one
// before it (rounding down, never below 1). fLevelSizes is rebuilt from the
// size, row bytes, level count and storage whenever one of them changes, and
// fTotalSize is always its sum. The "current level" fields cache the pointer
// and size of the level last made current (SetCurrLevel) for the pipeline and
// the pixel operations.
//
// The pixel buffer is the mipmap's own (fImageStorage) unless a subclass
// points fImage at memory it does not own, as the detail-level view does
// into its base's buffer; only the mipmap's own buffer is ever freed. Reading a record refuses a
// body whose sizes disagree with its own header or with the bytes left.
// Used on one thread at a time (the loader thread during start-up, the main
// thread afterwards).
#pragma once

#include "voGImage/voBitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

class voMipmap : public voBitmap {
    VO_CREATABLE(voMipmap, voBitmap)

public:
    // Pixel configurations of the sizing constructor.
    enum {
        kColor8Config = 0,
        kGray44Config = 1,
        kGray4Config = 2,
        kGray8Config = 8,
        kRGB16Config = 16,
        kRGB32Config = 24,
        kARGB32Config = 32,
    };

    // Body flags of a JPEG-stored image: which parts are run-length images.
    enum {
        kColorDataRLE = 0x1,
        kAlphaDataRLE = 0x2,
    };

    // Largest image an age may hold, and that readers, resizing and movie
    // tracks accept: 4096 pixels a side, 4096 x 4096 in all. The largest
    // texture an age needs is a quarter of that side; at this bound one
    // image costs 64 MB of pixels, where a few kilobytes of compressed
    // file could otherwise ask for gigabytes. Anything larger in a record
    // or a decoded file is refused before its buffer is allocated.
    static constexpr uint32_t kMaxDimension = 4096;
    static constexpr uint64_t kMaxPixels = uint64_t(kMaxDimension) * kMaxDimension;
    static bool IsSizeAcceptable(uint64_t width, uint64_t height) {
        return width <= kMaxDimension && height <= kMaxDimension && width * height <= kMaxPixels;
    }

    // Options of Composite.
    enum CompositeFlags : uint16_t {
        kForceOpaque = 0x01,
        kCopySrcAlpha = 0x02,
        kBlendSrcAlpha = 0x04,
        kMaskSrcAlpha = 0x08,
        kBlendWriteAlpha = 0x10,
        kDestPremultiplied = 0x20,
    };
    struct CompositeOptions {
        uint16_t fFlags = 0;
        uint8_t fSrcLevelsToSkip = 0;
        uint8_t fOpacity = 255;
        float fRedTint = 1.0f;
        float fGreenTint = 1.0f;
        float fBlueTint = 1.0f;
        // Source rectangle at the first level used; a width or height of 0
        // runs to the edge.
        uint16_t fSrcClipX = 0;
        uint16_t fSrcClipY = 0;
        uint16_t fSrcClipWidth = 0;
        uint16_t fSrcClipHeight = 0;

        CompositeOptions() = default;
        CompositeOptions(uint16_t flags, uint8_t opacity = 255, float red = 1.0f,
                         float green = 1.0f, float blue = 1.0f)
            : fFlags(flags), fOpacity(opacity), fRedTint(red), fGreenTint(green), fBlueTint(blue) {}
    };

    enum ScaleFilter {
        kBoxFilter = 0,
        kDefaultFilter = kBoxFilter,
    };

    // An empty image: 32-bit pixels, alpha channel, uncompressed, no levels.
    voMipmap();
    // A cleared image of the given size and storage. numLevels 0 asks for
    // the whole chain down to 1x1. For block compression (compressionType 1,
    // or any type other than 0 and 2) format is the block format; otherwise
    // it is the uncompressed layout.
    voMipmap(uint32_t width, uint32_t height, unsigned config, uint8_t numLevels = 0,
             uint8_t compressionType = kUncompressed, uint8_t format = kRGB8888);
    ~voMipmap() override;

    using voBitmap::Read;
    using voBitmap::Write;

    // voBitmap
    uint32_t GetTotalSize() const override { return fTotalSize; }
    // The mipmap record without the key: the bitmap header, then the body.
    // Both return the header's count plus 17, plus the total size when the
    // body carries image data (compression types 0 to 3). Raw images whose
    // pixel size is neither 16 nor 32 throw crBadParamException. A body that
    // disagrees with its own header or the bytes left, or whose stored image
    // cannot be decoded, is refused with a line in "resources.log": the
    // mipmap is then empty (no pixels, total size 0, no levels).
    uint32_t Read(crStream* stream) override;
    uint32_t Write(crStream* stream) override;

    // Levels.
    virtual void Reset();
    virtual uint8_t GetNumLevels() const { return fNumLevels; }
    virtual uint32_t GetLevelSize(uint8_t level);
    // Start of the level in the buffer and its size; every output is
    // optional. Past the last level: the end of the buffer and size 0.
    uint8_t* GetLevelPtr(uint8_t level, uint32_t* width = nullptr, uint32_t* height = nullptr,
                         uint32_t* rowBytes = nullptr);
    virtual void SetCurrLevel(uint8_t level);

    // Pixel operations.
    virtual void Colorize();
    // A new copy that the caller owns (one reference).
    [[nodiscard]] virtual voMipmap* Clone() const;
    virtual void CopyFrom(const voMipmap* source);
    // Composites the source into this image at (x, y) on every level both
    // have; only 32-bit images that are not block-compressed take part.
    virtual void Composite(voMipmap* source, uint32_t x, uint32_t y,
                           const CompositeOptions* options = nullptr);
    // Resamples level 0 into destWidth x destHeight 32-bit pixels, rows
    // destStride pixels apart; false (nothing written) for an image that is
    // not 32-bit uncompressed pixels.
    virtual bool ScaleNicely(uint32_t* destPtr, uint32_t destWidth, uint32_t destHeight,
                             uint32_t destStride, ScaleFilter filter = kDefaultFilter) const;
    // Replaces the image with a resampled one-level copy; false, and the
    // image unchanged, for formats it cannot resample or an unusable size.
    virtual bool ResizeNicely(uint32_t newWidth, uint32_t newHeight,
                              ScaleFilter filter = kDefaultFilter);

    // Run-length images (the parts of a JPEG-stored body): runs of u32
    // count and u32 colour, ended by a zero count. The reader gives a new
    // one-level ARGB32 image that the caller owns, or null when the runs do
    // not end before the bytes do.
    [[nodiscard]] static voMipmap* IReadRLEImage(crStream* stream, uint32_t width, uint32_t height);
    void IWriteRLEImage(crStream* stream) const;

    // Access.
    uint8_t* GetImage() const { return fImage; }
    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    uint32_t GetRowBytes() const { return fRowBytes; }
    uint8_t* GetCurrLevelPtr() const { return fCurrLevelPtr; }
    uint8_t GetCurrLevel() const { return fCurrLevel; }
    uint32_t GetCurrWidth() const { return fCurrLevelWidth; }
    uint32_t GetCurrHeight() const { return fCurrLevelHeight; }
    uint32_t GetCurrLevelRowBytes() const { return fCurrLevelRowBytes; }

protected:
    // Rebuilds fLevelSizes from the size, row bytes, level count and storage.
    void IBuildLevelSizes();
    // The same sizes without overflow, for checking a record before anything
    // is allocated.
    static std::vector<uint64_t> IComputeLevelSizes(uint32_t width, uint32_t height,
                                                    uint32_t rowBytes, uint8_t numLevels,
                                                    uint8_t compressionType, uint8_t blockSize);
    // A zeroed buffer of fTotalSize bytes that the mipmap owns (none for 0).
    void IAllocateImage();
    // Frees our own buffer; a lent one is only forgotten.
    void IFreeImage();
    // Frees the buffer and sizes and leaves an empty image (total size 0).
    void IClearToEmpty();
    // Points the current-level cache at fCurrLevel again (level 0 when that
    // level no longer exists), so that it never outlives a buffer.
    void IRefreshCurrLevel();
    // Checks a body's fields against its own header and the bytes left; false
    // (with a log line) refuses it.
    bool IValidateBody(crStream* stream);

    void IReadRawImage(crStream* stream);
    void IWriteRawImage(crStream* stream);
    // False when the (colour) image cannot be decoded.
    bool IReadJPEGImage(crStream* stream);
    void IWriteJPEGImage(crStream* stream);
    bool IReadPNGImage(crStream* stream);
    void IWritePNGImage(crStream* stream);

    uint8_t* fImage = nullptr;                // level 0; our own buffer or a view
    std::unique_ptr<uint8_t[]> fImageStorage; // the buffer when it is our own
    uint32_t fWidth = 0;
    uint32_t fHeight = 0;
    uint32_t fRowBytes = 0;
    uint32_t fTotalSize = 0;
    uint8_t fNumLevels = 0;
    std::vector<uint32_t> fLevelSizes; // bytes of each level; empty until built

    uint8_t* fCurrLevelPtr = nullptr;
    uint8_t fCurrLevel = 0;
    uint32_t fCurrLevelWidth = 0;
    uint32_t fCurrLevelHeight = 0;
    uint32_t fCurrLevelRowBytes = 0;
};
