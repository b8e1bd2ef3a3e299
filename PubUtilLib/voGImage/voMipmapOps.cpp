// The pixel operations of voMipmap: copying, compositing, resampling and the
// level-colouring aid.
#include "voGImage/crCodecManager.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using voPixel32::kA;
using voPixel32::kB;
using voPixel32::kG;
using voPixel32::kR;

// Takes 64 bits so that a negative or oversized result is limited before it is narrowed: 300 gives
// 255 and -5 gives 0, where a bare cast would wrap to 44 and 251.
uint8_t ClampChannel(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Colours of the levels for Colorize: red, green and blue selectors
// (0 off, 1 half, 2 full).
constexpr uint8_t kLevelColors[10][3] = {
    {2, 0, 0}, {0, 2, 2}, {2, 0, 2}, {0, 2, 0}, {0, 0, 2},
    {2, 2, 0}, {2, 2, 2}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2},
};

} // namespace

// ---- Copies ----

void voMipmap::CopyFrom(const voMipmap* source) {
    // Copying an image onto itself has to stop here, because the next step would free the very
    // pixels to be copied.
    if (!source || source == this)
        return;

    IFreeImage();
    fFlags = source->fFlags;
    fPixelSize = source->fPixelSize;
    fSpace = source->fSpace;
    fWidth = source->fWidth;
    fHeight = source->fHeight;
    fRowBytes = source->fRowBytes;
    // A source without pixels counts as size 0, so no buffer is allocated and the memcpy is
    // skipped.
    fTotalSize = source->fImage ? source->fTotalSize : 0;
    fCompressionType = source->fCompressionType;
    fNumLevels = source->fNumLevels;
    if (fCompressionType == kDirectXCompression)
        fDirectXInfo = source->fDirectXInfo;
    else if (!IHasBlockInfo(fCompressionType))
        fUncompressedInfo.fType = source->fUncompressedInfo.fType;

    // Allocates fTotalSize bytes, so the size must be set before this call. The copy gets its own
    // buffer even when the source is only a view into another mipmap's pixels.
    IAllocateImage();
    if (fTotalSize)
        std::memcpy(fImage, source->fImage, fTotalSize);
    IBuildLevelSizes();
    MakeDirty();
    // The old buffer is gone; keep the level cache off it.
    IRefreshCurrLevel();
}

// The crRef holds the single reference while CopyFrom runs, so an exception there does not leak
// the object; Release then hands that reference to the caller. The result is a plain voMipmap even
// for a subclass.
voMipmap* voMipmap::Clone() const {
    crRef<voMipmap> copy(new voMipmap, crStealRef);
    copy->CopyFrom(this);
    return copy.Release();
}

// ---- Composite ----

void voMipmap::Composite(voMipmap* source, uint32_t x, uint32_t y,
                         const CompositeOptions* options) {
    if (!source || source == this || !fImage || !source->fImage)
        return;
    if (fPixelSize != 32 || source->fPixelSize != 32 || fCompressionType == kDirectXCompression ||
        source->fCompressionType == kDirectXCompression)
        return;

    const CompositeOptions defaults;
    const CompositeOptions& opts = options ? *options : defaults;

    // Source start, after the skipped top levels.
    const unsigned skip = opts.fSrcLevelsToSkip;
    // At least one source level must remain after the skip. With 6 levels and a skip of 2, source
    // level 2 is drawn on destination level 0 and four levels are left to pair up.
    if (skip >= source->fNumLevels)
        return;
    uint32_t srcW, srcH;
    source->GetLevelPtr(static_cast<uint8_t>(skip), &srcW, &srcH);
    const unsigned srcLevels = source->fNumLevels - skip;

    // Clip the source rectangle to the source image.
    uint32_t clipX = opts.fSrcClipX, clipY = opts.fSrcClipY;
    // Besides rejecting an empty rectangle, this keeps the unsigned subtractions below from
    // wrapping.
    if (clipX >= srcW || clipY >= srcH)
        return;
    uint32_t width = srcW - clipX;
    if (opts.fSrcClipWidth)
        width = std::min<uint32_t>(opts.fSrcClipWidth, width);
    uint32_t height = srcH - clipY;
    if (opts.fSrcClipHeight)
        height = std::min<uint32_t>(opts.fSrcClipHeight, height);

    // The destination does not clip: the whole rectangle must fit in level 0 or nothing is drawn.
    // At x = 40 a width of 32 needs 72 pixels, so a 64-pixel image is left alone. The sums are
    // 64-bit so that a huge x or y cannot wrap past the test.
    if (uint64_t(fWidth) < uint64_t(x) + width || uint64_t(fHeight) < uint64_t(y) + height)
        return;

    const unsigned levels = std::min<unsigned>(fNumLevels, srcLevels);
    for (unsigned level = 0; level < levels; ++level) {
        uint32_t dW, dH, dRB, sW, sH, sRB;
        uint8_t* dst = GetLevelPtr(static_cast<uint8_t>(level), &dW, &dH, &dRB);
        uint8_t* src = source->GetLevelPtr(static_cast<uint8_t>(skip + level), &sW, &sH, &sRB);

        // The halved rectangle of this level, kept inside both levels.
        const uint32_t w = std::min({width, sW - std::min(clipX, sW), dW - std::min(x, dW)});
        // Offsets and sizes round down separately, so an offset can reach the edge of a smaller
        // level; the inner min then yields 0 instead of a wrapped difference. With 5 destination
        // rows, y = 4 and height 1, the next level has 2 rows and y = 2, so h is 0 and the level
        // is skipped.
        const uint32_t h = std::min({height, sH - std::min(clipY, sH), dH - std::min(y, dH)});
        if (w != 0 && h != 0 && dst && src) {
            for (uint32_t row = 0; row < h; ++row) {
                const uint8_t* s = src + uint64_t(clipY + row) * sRB + uint64_t(clipX) * 4;
                uint8_t* d = dst + uint64_t(y + row) * dRB + uint64_t(x) * 4;

                // The first matching flag wins, in the order opaque, copy, mask; without any of
                // them the pixels are blended. Opacity counts only for mask and blend, the tints
                // only for blend.
                if (opts.fFlags & kForceOpaque) {
                    std::memcpy(d, s, uint64_t(w) * 4);
                    for (uint32_t i = 0; i < w; ++i)
                        d[i * 4 + kA] = 0xFF;
                } else if (opts.fFlags & kCopySrcAlpha) {
                    std::memcpy(d, s, uint64_t(w) * 4);
                    // Scales the copied colours by their own alpha; adding 127 rounds to nearest.
                    // A channel of 201 at alpha 128 becomes 25855 / 255 = 101.
                    if (opts.fFlags & kDestPremultiplied) {
                        for (uint32_t i = 0; i < w; ++i) {
                            uint8_t* p = d + i * 4;
                            const unsigned a = p[kA];
                            for (int c : {kB, kG, kR})
                                p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
                        }
                    }
                } else if (opts.fFlags & kMaskSrcAlpha) {
                    for (uint32_t i = 0; i < w; ++i) {
                        const uint8_t* sp = s + i * 4;
                        uint8_t* dp = d + i * 4;
                        // Mask mode replaces pixels rather than mixing them. Alpha 128 at opacity
                        // 128 gives g = 64, which becomes the stored alpha; a g of 0 leaves the
                        // destination pixel as it was.
                        const unsigned g = sp[kA] * unsigned(opts.fOpacity) / 255;
                        if (g == 0)
                            continue;
                        for (int c : {kB, kG, kR}) {
                            dp[c] = (opts.fFlags & kDestPremultiplied)
                                        ? static_cast<uint8_t>((sp[c] * g + 127) / 255)
                                        : sp[c];
                        }
                        dp[kA] = static_cast<uint8_t>(g);
                    }
                } else {
                    // Listed blue, green, red because the loop below indexes this array with the
                    // channel's byte offset.
                    const float tints[3] = {opts.fBlueTint, opts.fGreenTint, opts.fRedTint};
                    for (uint32_t i = 0; i < w; ++i) {
                        const uint8_t* sp = s + i * 4;
                        uint8_t* dp = d + i * 4;
                        if (sp[kA] == 0)
                            continue;
                        // The blend weight, 0 to 255, applied in 256ths. At h8 = 128 a destination
                        // of 100 and a source of 200 give 50 + 100 = 150.
                        const int64_t h8 = int64_t(opts.fOpacity) * sp[kA] / 255;
                        for (int c : {kB, kG, kR}) {
                            const int64_t t = static_cast<int64_t>(sp[c] * tints[c]);
                            // Tints above 1 could push a channel past 255:
                            // clamp rather than wrap.
                            dp[c] = ClampChannel(dp[c] * (256 - h8) / 256 + h8 * t / 256);
                        }
                        // The weight itself is stored, not a mix with the old alpha; without the
                        // flag the destination alpha stays unchanged.
                        if (opts.fFlags & kBlendWriteAlpha)
                            dp[kA] = static_cast<uint8_t>(h8);
                    }
                }
            }
        }

        // Next level: everything halves, the processed size not below 1.
        x >>= 1;
        y >>= 1;
        clipX >>= 1;
        clipY >>= 1;
        // A size of 0 would end the drawing on all further levels, so a width of 3 goes 1, 1 and
        // not 1, 0. The offsets may reach 0.
        if (width > 1)
            width >>= 1;
        if (height > 1)
            height >>= 1;
    }

    MakeDirty();
}

// ---- Resampling ----

bool voMipmap::ScaleNicely(uint32_t* destPtr, uint32_t destWidth, uint32_t destHeight,
                           uint32_t destStride, ScaleFilter filter) const {
    (void)filter; // the tent filter is the only one
    if (!destPtr || destWidth == 0 || destHeight == 0 || destStride < destWidth)
        return false;
    if (fPixelSize != 32 || fCompressionType == kDirectXCompression || !fImage)
        return false;
    // The loops below read without bounds checks, so level 0 must be shown to lie inside the
    // buffer first; 64-bit products keep the test itself from overflowing.
    if (fWidth == 0 || fHeight == 0 || uint64_t(fRowBytes) < uint64_t(fWidth) * 4 ||
        uint64_t(fRowBytes) * fHeight > fTotalSize)
        return false;

    // Level 0 is the source; the row pointer is taken from the buffer rather
    // than the level cache so that a stale cache cannot be read.
    const uint8_t* srcBase = fImage;
    const uint32_t srcW = fWidth, srcH = fHeight, srcRB = fRowBytes;

    const float xRatio = float(srcW) / float(destWidth);
    const float yRatio = float(srcH) / float(destHeight);
    // Radius of the tent in source pixels. When shrinking it grows with the ratio, so that no
    // source pixel is passed over; when enlarging it stays 1, so that neighbours are interpolated.
    const float rx = std::max(1.0f, xRatio);
    const float ry = std::max(1.0f, yRatio);
    constexpr float kByteToUnit = 0.003921569f;

    std::vector<float> colWeights;
    std::vector<float> rowWeights;
    for (uint32_t dy = 0; dy < destHeight; ++dy) {
        const float cy = float(dy) * yRatio;
        const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(cy - ry));
        const int64_t y1 = std::min<int64_t>(srcH - 1, static_cast<int64_t>(cy + ry));
        // The row weights do not depend on dx, so they are worked out once per destination row.
        // Entry 0 belongs to source row y0, hence the index sy - y0 later.
        rowWeights.clear();
        for (int64_t sy = y0; sy <= y1; ++sy)
            rowWeights.push_back(1.0f - std::fabs(float(sy) - cy) / ry);

        uint32_t* out = destPtr + uint64_t(dy) * destStride;
        for (uint32_t dx = 0; dx < destWidth; ++dx) {
            const float cx = float(dx) * xRatio;
            // From 8 to 4 pixels, dx = 1 has its centre at 2 and radius 2, so pixels 0 to 4 get
            // weights 0, 0.5, 1, 0.5, 0. From 4 to 8, dx = 1 has its centre at 0.5 and takes half
            // each of pixels 0 and 1.
            const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(cx - rx));
            const int64_t x1 = std::min<int64_t>(srcW - 1, static_cast<int64_t>(cx + rx));
            colWeights.clear();
            for (int64_t sx = x0; sx <= x1; ++sx)
                colWeights.push_back(1.0f - std::fabs(float(sx) - cx) / rx);

            float sum[4] = {0, 0, 0, 0};
            float total = 0.0f;
            for (int64_t sy = y0; sy <= y1; ++sy) {
                const float wy = rowWeights[sy - y0];
                // A pixel outside the tent in either direction gives nothing,
                // even when both factors are negative.
                if (wy <= 0.0f)
                    continue;
                const uint8_t* row = srcBase + uint64_t(sy) * srcRB;
                for (int64_t sx = x0; sx <= x1; ++sx) {
                    const float wx = colWeights[sx - x0];
                    if (wx <= 0.0f)
                        continue;
                    const float weight = wx * wy;
                    const uint8_t* p = row + sx * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c] * kByteToUnit * weight;
                    // Dividing by the weight actually used makes up for a tent cut off at the
                    // border. For dx = 0 in the 8 to 4 case only 1 and 0.5 remain; without the
                    // division by 1.5 the sum would not be an average.
                    total += weight;
                }
            }

            uint32_t pixel = 0;
            if (total > 0.0f) {
                for (int c = 0; c < 4; ++c) {
                    // The cast truncates, so the .99 absorbs small float losses: a uniform area of
                    // 255 stays 255 instead of dropping to 254.
                    const float v = sum[c] / total * 255.99f;
                    pixel |= uint32_t(ClampChannel(static_cast<int64_t>(v))) << (c * 8);
                }
            }
            out[dx] = pixel;
        }
    }
    return true;
}

bool voMipmap::ResizeNicely(uint32_t newWidth, uint32_t newHeight, ScaleFilter filter) {
    if (newWidth == 0 || newHeight == 0 || !IsSizeAcceptable(newWidth, newHeight))
        return false;
    if (fPixelSize != 32 || fCompressionType == kDirectXCompression || !fImage)
        return false;

    // A byte array from new[] is suitably aligned for the 32-bit pixels that
    // the resampler writes into it.
    const uint64_t bytes = uint64_t(newWidth) * newHeight * 4;
    // The result goes to a separate buffer first, since the old pixels are still the source and
    // must survive a failed resample.
    std::unique_ptr<uint8_t[]> pixels = std::make_unique<uint8_t[]>(bytes);
    if (!ScaleNicely(reinterpret_cast<uint32_t*>(pixels.get()), newWidth, newHeight, newWidth,
                     filter))
        return false;

    // From here on the old image is given up. Size, row bytes and level count must all be set
    // before IBuildLevelSizes, which derives the level table from them.
    Reset();
    fNumLevels = 1;
    fWidth = newWidth;
    fHeight = newHeight;
    fRowBytes = newWidth * fPixelSize / 8;
    // Cannot overflow 32 bits: the size limit allows at most 4096 x 4096 x 4 = 67108864 bytes.
    fTotalSize = newHeight * fRowBytes;
    IBuildLevelSizes();
    fImageStorage = std::move(pixels);
    fImage = fImageStorage.get();
    SetCurrLevel(0);
    return true;
}

// ---- Colorize ----

void voMipmap::Colorize() {
    if (fFlags & kForceOneMipLevel)
        return;
    if (fPixelSize != 32 && fCompressionType != kDirectXCompression)
        return;
    if (!fImage)
        return;

    // Shared by both loops: the second one carries on at the level where the first stopped.
    uint8_t level = 0;
    if (fCompressionType == kDirectXCompression) {
        crCodecManager& codecs = crCodecManager::Instance();
        for (; level < fNumLevels; ++level) {
            SetCurrLevel(level);
            // Levels whose sides are not multiples of 4 are handled as plain pixels. A 16x16 image
            // has block levels 16, 8 and 4, while 2 and 1 go to the second loop.
            if (fCurrLevelWidth % 4 != 0 || fCurrLevelHeight % 4 != 0)
                break;
            codecs.ColorizeCompMipmap(this, kLevelColors[level % 10]);
        }
    }

    // Plain 32-bit pixels, from the first level that is not block data.
    for (; level < fNumLevels; ++level) {
        const uint32_t size = GetLevelSize(level);
        if (size < 4)
            continue;
        uint8_t* p = GetLevelPtr(level);
        const uint8_t* sel = kLevelColors[level % 10];
        for (uint32_t i = 0; i < size / 4; ++i, p += 4) {
            const unsigned grey = (p[kR] + p[kG] + p[kB]) / 3;
            // Lifts the brightness into the range 128 to 255, so that the picture stays
            // recognisable under the level's colour. Grey 100 gives 255 - 77 = 178, and a half
            // selector gives 89. Alpha is not touched.
            const unsigned f = 255 - ((255 - grey) >> 1);
            auto pick = [f](uint8_t selector) -> uint8_t {
                return selector == 2 ? uint8_t(f) : selector == 1 ? uint8_t(f >> 1) : 0;
            };
            p[kR] = pick(sel[0]);
            p[kG] = pick(sel[1]);
            p[kB] = pick(sel[2]);
        }
    }

    // The block loop moved the current level, so the cache is set back to the largest one.
    SetCurrLevel(0);
}
