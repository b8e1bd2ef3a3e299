#include "voGImage/voMipmap.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crException.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voPNG.h"
#include "voGImage/voPixel32.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

// Raw levels are stored as little-endian words, which is how this machine
// keeps them in memory, so they are copied as bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

// Colour and alpha parts of a JPEG-stored body whose run-length form is at
// most this many bytes are stored run-length.
constexpr uint32_t kMaxRLEPartSize = 5119;
// JPEG qualities of the colour and alpha parts.
constexpr uint8_t kColorJPEGQuality = 70;
constexpr uint8_t kAlphaJPEGQuality = 100;
// A body never asks for more than this many bytes of pixels, whatever its
// storage: compressed parts do not bound the size they decode to.
constexpr uint64_t kMaxTotalSize = voMipmap::kMaxPixels * 4 * 2;

} // namespace

voMipmap::voMipmap() = default;

voMipmap::voMipmap(uint32_t width, uint32_t height, unsigned config, uint8_t numLevels,
                   uint8_t compressionType, uint8_t format) {
    if (config == kRGB32Config) {
        fPixelSize = 32;
        fFlags = kNoFlag;
    } else if (config > kRGB32Config) {
        fPixelSize = 32;
        fFlags = kAlphaChannelFlag;
    } else if (config == kGray8Config) {
        fPixelSize = 8;
        fFlags = kNoFlag;
    } else {
        fPixelSize = 16;
        fFlags = kAlphaBitFlag;
    }
    fSpace = kDirectSpace;
    fWidth = width;
    fHeight = height;
    fRowBytes = width * fPixelSize / 8;

    if (numLevels == 0) {
        numLevels = 1;
        uint32_t w = width, h = height;
        while (w > 1 || h > 1) {
            if (w > 1)
                w >>= 1;
            if (h > 1)
                h >>= 1;
            ++numLevels;
        }
    }
    fNumLevels = numLevels;

    fCompressionType = compressionType;
    if (compressionType & ~kJPEGCompression) {
        if (format == kDXT1) {
            fDirectXInfo.fCompressionType = kDXT1;
            fDirectXInfo.fBlockSize = 8;
            fFlags &= ~kAlphaChannelFlag;
            fFlags |= kAlphaBitFlag;
        } else {
            fDirectXInfo.fCompressionType = format;
            fDirectXInfo.fBlockSize = 16;
            fFlags &= ~kAlphaBitFlag;
            fFlags |= kAlphaChannelFlag;
        }
    } else {
        fUncompressedInfo.fType = format;
    }

    IBuildLevelSizes();
    fTotalSize = std::accumulate(fLevelSizes.begin(), fLevelSizes.end(), uint32_t(0));
    IAllocateImage();
    SetCurrLevel(0);
}

voMipmap::~voMipmap() {
    IFreeImage();
}

// ---- Levels ----

std::vector<uint64_t> voMipmap::IComputeLevelSizes(uint32_t width, uint32_t height,
                                                   uint32_t rowBytes, uint8_t numLevels,
                                                   uint8_t compressionType, uint8_t blockSize) {
    std::vector<uint64_t> sizes(numLevels, 0);
    uint64_t w = width, h = height, r = rowBytes;
    for (uint8_t i = 0; i < numLevels; ++i) {
        if (compressionType == kDirectXCompression) {
            // Levels too small for whole blocks are kept as plain rows.
            if (w % 4 == 0 && h % 4 == 0)
                sizes[i] = w * h * blockSize / 16;
            else
                sizes[i] = h * r;
        } else if (compressionType == kUncompressed || compressionType == kJPEGCompression ||
                   compressionType == kPNGCompression) {
            sizes[i] = h * r;
        } else {
            break;
        }
        if (w > 1) {
            w >>= 1;
            r >>= 1;
        }
        if (h > 1)
            h >>= 1;
    }
    return sizes;
}

void voMipmap::IBuildLevelSizes() {
    const std::vector<uint64_t> sizes =
        IComputeLevelSizes(fWidth, fHeight, fRowBytes, fNumLevels, fCompressionType,
                           IHasBlockInfo(fCompressionType) ? fDirectXInfo.fBlockSize : 0);
    fLevelSizes.assign(sizes.begin(), sizes.end());
}

uint32_t voMipmap::GetLevelSize(uint8_t level) {
    if (fLevelSizes.empty())
        IBuildLevelSizes();
    return level < fLevelSizes.size() ? fLevelSizes[level] : 0;
}

uint8_t* voMipmap::GetLevelPtr(uint8_t level, uint32_t* width, uint32_t* height,
                               uint32_t* rowBytes) {
    if (fLevelSizes.empty())
        IBuildLevelSizes();

    uint32_t w = fWidth, h = fHeight, r = fRowBytes;
    uint64_t offset = 0;
    for (uint8_t i = 0; i < level; ++i) {
        if (i < fLevelSizes.size())
            offset += fLevelSizes[i];
        if (w > 1) {
            w >>= 1;
            r >>= 1;
        }
        if (h > 1)
            h >>= 1;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (rowBytes)
        *rowBytes = r;
    if (!fImage)
        return nullptr;
    return fImage + std::min<uint64_t>(offset, fTotalSize);
}

void voMipmap::SetCurrLevel(uint8_t level) {
    fCurrLevel = level;
    fCurrLevelPtr = GetLevelPtr(level, &fCurrLevelWidth, &fCurrLevelHeight, &fCurrLevelRowBytes);
}

void voMipmap::IRefreshCurrLevel() {
    voMipmap::SetCurrLevel(fCurrLevel < fNumLevels ? fCurrLevel : 0);
}

void voMipmap::Reset() {
    fLevelSizes.clear();
    IFreeImage();
}

// ---- Buffer ----

void voMipmap::IAllocateImage() {
    IFreeImage();
    if (fTotalSize == 0)
        return;
    fImageStorage = std::make_unique<uint8_t[]>(fTotalSize); // zeroed
    fImage = fImageStorage.get();
}

void voMipmap::IFreeImage() {
    // A lent or viewed buffer is never in fImageStorage, so only our own
    // allocation is freed here.
    fImageStorage.reset();
    fImage = nullptr;
    fCurrLevelPtr = nullptr;
}

void voMipmap::IClearToEmpty() {
    IFreeImage();
    fLevelSizes.clear();
    fTotalSize = 0;
    fNumLevels = 0;
    fCurrLevel = 0;
    fCurrLevelWidth = fCurrLevelHeight = fCurrLevelRowBytes = 0;
}

// ---- Record ----

bool voMipmap::IValidateBody(crStream* stream) {
    auto refuse = [this](const char* why) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("{}: {} ({}x{}, {} levels, {} bytes)", GetKeyName(),
                                             why, fWidth, fHeight, fNumLevels, fTotalSize));
        return false;
    };

    if (fCompressionType == kUncompressed && fPixelSize != 16 && fPixelSize != 32) {
        // Whoever catches this finds the mipmap empty, not with a header
        // that promises pixels it does not hold.
        IClearToEmpty();
        throw crBadParamException();
    }
    if (fCompressionType > kPNGCompression)
        return refuse("unknown compression type");
    if (fWidth == 0 || fHeight == 0 || !IsSizeAcceptable(fWidth, fHeight))
        return refuse("unusable size");
    if (fNumLevels == 0)
        return refuse("no levels");
    if (fCompressionType == kUncompressed &&
        uint64_t(fRowBytes) * 8 < uint64_t(fWidth) * fPixelSize)
        return refuse("rows shorter than the width");
    if (fTotalSize > kMaxTotalSize)
        return refuse("too large");

    const std::vector<uint64_t> sizes =
        IComputeLevelSizes(fWidth, fHeight, fRowBytes, fNumLevels, fCompressionType,
                           IHasBlockInfo(fCompressionType) ? fDirectXInfo.fBlockSize : 0);
    const uint64_t sum = std::accumulate(sizes.begin(), sizes.end(), uint64_t(0));
    if (sum != fTotalSize)
        return refuse("levels do not add up to the total size");

    // Raw and block-compressed levels are stored whole, so they must all be
    // there; the other kinds hold compressed parts that their own readers
    // bound.
    if ((fCompressionType == kUncompressed || fCompressionType == kDirectXCompression) &&
        !crCheckedReader(stream).Fits(fTotalSize, 1))
        return refuse("fewer bytes left than the levels need");
    return true;
}

uint32_t voMipmap::Read(crStream* stream) {
    IClearToEmpty();

    uint32_t count = voBitmap::Read(stream);
    if (!crCheckedReader(stream).Fits(17, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{}: record cut short", GetKeyName()));
        fWidth = fHeight = fRowBytes = 0;
        return count;
    }
    fWidth = stream->ReadLE32();
    fHeight = stream->ReadLE32();
    fRowBytes = stream->ReadLE32();
    fTotalSize = stream->ReadLE32();
    fNumLevels = stream->ReadByte();
    count += 17;
    if (fTotalSize == 0)
        return count;

    if (!IValidateBody(stream)) {
        IClearToEmpty();
        return count;
    }
    IBuildLevelSizes();

    // Drop the top level when the client asked for smaller textures.
    uint32_t skip = 0;
    if (fCompressionType != kJPEGCompression && !(fFlags & kNoMaxSize) &&
        fGlobalNumLevelsToChop > 0 && fNumLevels >= 2 && fWidth > 4 && fHeight > 4) {
        skip = fLevelSizes[0];
        --fNumLevels;
        fWidth >>= 1;
        fHeight >>= 1;
        fRowBytes >>= 1;
        fTotalSize -= skip;
        IBuildLevelSizes();
    }

    // JPEG- and PNG-stored images take the size of what they decode to, so
    // no buffer is made from the header for them; one that cannot be decoded
    // is refused rather than kept as a blank buffer of the header's size.
    bool decoded = true;
    switch (fCompressionType) {
    case kUncompressed:
        IAllocateImage();
        stream->Skip(skip);
        IReadRawImage(stream);
        break;
    case kDirectXCompression:
        IAllocateImage();
        stream->Skip(skip);
        stream->Read(fTotalSize, fImage);
        break;
    case kJPEGCompression:
        decoded = IReadJPEGImage(stream);
        break;
    case kPNGCompression:
        decoded = IReadPNGImage(stream);
        break;
    default:
        break;
    }
    if (!decoded) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{}: its stored image cannot be decoded", GetKeyName()));
        IClearToEmpty();
        return count;
    }

    IRefreshCurrLevel();
    return count + fTotalSize;
}

uint32_t voMipmap::Write(crStream* stream) {
    // A mipmap without pixels writes a total size of 0, so that the body
    // ends after its size fields just as the reader expects.
    const uint32_t totalSize = fImage ? fTotalSize : 0;
    if (totalSize != 0 && fCompressionType == kUncompressed && fPixelSize != 16 && fPixelSize != 32)
        throw crBadParamException();

    uint32_t count = voBitmap::Write(stream);
    stream->WriteLE32(fWidth);
    stream->WriteLE32(fHeight);
    stream->WriteLE32(fRowBytes);
    stream->WriteLE32(totalSize);
    stream->WriteByte(fNumLevels);
    count += 17;
    if (totalSize == 0)
        return count;

    switch (fCompressionType) {
    case kUncompressed:
        IWriteRawImage(stream);
        break;
    case kDirectXCompression:
        stream->Write(fTotalSize, fImage);
        break;
    case kJPEGCompression:
        IWriteJPEGImage(stream);
        break;
    case kPNGCompression:
        IWritePNGImage(stream);
        break;
    default:
        return count;
    }
    return count + fTotalSize;
}

void voMipmap::IReadRawImage(crStream* stream) {
    const uint32_t wordSize = fPixelSize / 8;
    for (uint8_t level = 0; level < fNumLevels; ++level) {
        uint8_t* ptr = GetLevelPtr(level);
        const uint32_t size = GetLevelSize(level) / wordSize * wordSize;
        stream->Read(size, ptr);
    }
}

void voMipmap::IWriteRawImage(crStream* stream) {
    if (fPixelSize != 16 && fPixelSize != 32)
        throw crBadParamException();
    const uint32_t wordSize = fPixelSize / 8;
    for (uint8_t level = 0; level < fNumLevels; ++level) {
        const uint8_t* ptr = GetLevelPtr(level);
        const uint32_t size = GetLevelSize(level) / wordSize * wordSize;
        stream->Write(size, ptr);
    }
}

// ---- JPEG-stored bodies ----

bool voMipmap::IReadJPEGImage(crStream* stream) {
    if (!crCheckedReader(stream).Fits(1, 1))
        return false;
    const uint8_t flags = stream->ReadByte();

    auto readPart = [&](bool rle) -> crRef<voMipmap> {
        if (rle)
            return crRef<voMipmap>(IReadRLEImage(stream, fWidth, fHeight), crStealRef);
        voJPEG::ResetLastError();
        return crRef<voMipmap>(voJPEG::Instance().IRead(stream), crStealRef);
    };

    crRef<voMipmap> color = readPart(flags & kColorDataRLE);
    if (!color)
        return false;
    CopyFrom(color.Get());

    // Without a usable alpha part the colour image stays as it is.
    crRef<voMipmap> alpha = readPart(flags & kAlphaDataRLE);
    if (!alpha)
        return true;
    // An alpha part of another size cannot be laid over the colour part.
    if (alpha->fWidth != fWidth || alpha->fHeight != fHeight || alpha->fPixelSize != 32 ||
        alpha->fTotalSize < fTotalSize || !alpha->fImage)
        return true;

    if (fUncompressedInfo.fType == kRGB8888 && fImage) {
        const uint32_t pixels = fTotalSize / 4;
        for (uint32_t i = 0; i < pixels; ++i)
            fImage[i * 4 + 3] = alpha->fImage[i * 4 + 2]; // alpha byte from red byte
    }
    fFlags |= kAlphaChannelFlag;
    return true;
}

void voMipmap::IWriteJPEGImage(crStream* stream) {
    // The alpha image: this image's alpha in the red byte of a black image.
    crRef<voMipmap> alpha(new voMipmap, crStealRef);
    alpha->CopyFrom(this);
    if (alpha->fImage) {
        std::memset(alpha->fImage, 0, alpha->fTotalSize);
        if (fUncompressedInfo.fType == kRGB8888) {
            const uint32_t pixels = fTotalSize / 4;
            for (uint32_t i = 0; i < pixels; ++i)
                alpha->fImage[i * 4 + 2] = fImage[i * 4 + 3];
        }
    }

    crNullStream colorCount, alphaCount;
    IWriteRLEImage(&colorCount);
    alpha->IWriteRLEImage(&alphaCount);

    bool colorRLE = colorCount.GetEOF() <= kMaxRLEPartSize;
    bool alphaRLE = alphaCount.GetEOF() <= kMaxRLEPartSize;

    // Encode the JPEG parts before anything is written: a part that cannot
    // be encoded is stored run-length instead of leaving a broken record.
    voJPEG& jpeg = voJPEG::Instance();
    crRAMStream colorJPEG, alphaJPEG;
    if (!colorRLE) {
        jpeg.SetWriteQuality(kColorJPEGQuality);
        colorRLE = !jpeg.IWrite(this, &colorJPEG);
    }
    if (!alphaRLE) {
        jpeg.SetWriteQuality(kAlphaJPEGQuality);
        alphaRLE = !jpeg.IWrite(alpha.Get(), &alphaJPEG);
    }

    uint8_t flags = 0;
    if (colorRLE)
        flags |= kColorDataRLE;
    if (alphaRLE)
        flags |= kAlphaDataRLE;
    stream->WriteByte(flags);

    if (colorRLE)
        IWriteRLEImage(stream);
    else
        stream->Write(colorJPEG.GetEOF(), colorJPEG.GetData());
    if (alphaRLE)
        alpha->IWriteRLEImage(stream);
    else
        stream->Write(alphaJPEG.GetEOF(), alphaJPEG.GetData());
}

// ---- PNG-stored bodies ----

bool voMipmap::IReadPNGImage(crStream* stream) {
    crRef<voMipmap> png(voPNG::Instance().IRead(stream), crStealRef);
    if (!png)
        return false;
    CopyFrom(png.Get());
    return true;
}

void voMipmap::IWritePNGImage(crStream* stream) {
    voPNG::Instance().IWrite(this, stream, voPNG::TextFields());
}

// ---- Run-length images ----

voMipmap* voMipmap::IReadRLEImage(crStream* stream, uint32_t width, uint32_t height) {
    if (!IsSizeAcceptable(width, height))
        return nullptr;
    crRef<voMipmap> image(new voMipmap(width, height, kARGB32Config, 1, kUncompressed, kRGB8888),
                          crStealRef);

    const uint64_t pixels = uint64_t(width) * height;
    uint64_t filled = 0;
    uint8_t* out = image->fImage;
    for (;;) {
        if (!crCheckedReader(stream).Fits(8, 1))
            return nullptr; // the runs never ended
        const uint32_t count = stream->ReadLE32();
        const uint32_t color = stream->ReadLE32();
        if (count == 0)
            break;
        // Runs past the last pixel are read but fill nothing.
        const uint64_t n = std::min<uint64_t>(count, pixels - filled);
        for (uint64_t i = 0; i < n; ++i)
            voPixel32::Store(out + (filled + i) * 4, color);
        filled += n;
    }
    return image.Release();
}

void voMipmap::IWriteRLEImage(crStream* stream) const {
    const uint32_t levelSize = fLevelSizes.empty() ? 0 : fLevelSizes[0];
    const uint32_t pixels = fImage ? std::min(levelSize, fTotalSize) / 4 : 0;

    uint32_t count = 0;
    uint32_t color = 0;
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint32_t pixel = voPixel32::Load(fImage + i * 4) & 0x00FFFFFF;
        if (count != 0 && pixel == color) {
            ++count;
            continue;
        }
        if (count != 0) {
            stream->WriteLE32(count);
            stream->WriteLE32(color);
        }
        color = pixel;
        count = 1;
    }
    if (count != 0) {
        stream->WriteLE32(count);
        stream->WriteLE32(color);
    }
    stream->WriteLE32(0);
    stream->WriteLE32(0);
}
