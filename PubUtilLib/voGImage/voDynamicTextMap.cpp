/*
 * Keeps a 32-bit image that text, rectangles and other images are drawn into. Create only settles
 * sizes and default text settings; the pixels are made by IIsValid when the first drawing call
 * needs them. Text goes through a font from the font cache, and IPropagateFlags hands it this
 * map's settings before each use. Drawing changes memory only, and FlushToHost then marks the
 * device copy for a new upload. MsgReceive turns the command bits of a text message into these
 * same calls.
 */
#include "voGImage/voDynamicTextMap.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontCache.h"
#include "voGImage/voPixel32.h"
#include "voMessage/voDynamicTextMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

const char kResLogName[] = "resources.log";
const char kFallbackFace[] = "Arial";

// Opaque black, the colour of a freshly made image without init pixels.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// NaN is caught first because std::clamp would let it through, and converting it to an integer is
// undefined.
float Clamp01(float value) {
    return std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
}

// The plain packing of a colour channel: value * 255.99, truncated.
uint32_t PackChannel(float value) {
    // 1.0 gives 255 and 0.5 gives 127 (127.995 cut off). The clamp keeps the result within a byte,
    // so channels cannot run into each other when shifted.
    return static_cast<uint32_t>(Clamp01(value) * 255.99f);
}

// Packs as alpha, red, green, blue from the top byte down: opaque blue becomes 0xFF0000FF.
uint32_t PackPlain(const crColorRGBA& color) {
    return PackChannel(color.a) << 24 | PackChannel(color.r) << 16 | PackChannel(color.g) << 8 |
           PackChannel(color.b);
}

// Rounds half up.
uint32_t RoundChannel(float value) {
    // 0.5 gives 128 here, where PackChannel gives 127.
    return static_cast<uint32_t>(std::floor(Clamp01(value) * 255.f + 0.5f));
}

// Smallest power of two not below the value: 0 gives 1, 300 gives 512 and 512 stays. Callers pass
// at most the sum of two 32-bit numbers, so the 64-bit shift cannot overflow.
uint64_t NextPowerOfTwo(uint64_t value) {
    uint64_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Width or height of an inclusive span of a message (right and bottom are
// the last pixel); an inverted span is empty.
uint16_t InclusiveSpan(uint16_t first, uint16_t last) {
    // 10 to 19 is 10 pixels, 5 to 5 is one, and 5 to 4 is none.
    return last < first ? 0 : static_cast<uint16_t>(last - first + 1);
}

} // namespace

voDynamicTextMap::voDynamicTextMap() = default;

voDynamicTextMap::~voDynamicTextMap() {
    Reset();
}

// ---- Creation and pixels ----

void voDynamicTextMap::Create(uint32_t width, uint32_t height, bool hasAlpha, uint32_t extraWidth,
                              uint32_t extraHeight, bool premultipliedAlpha) {
    // Widened before adding, so a large width plus its extra cannot wrap to a small size that
    // would pass the check below. A width of 300 with no extra becomes 512.
    const uint64_t imageWidth = NextPowerOfTwo(uint64_t(width) + extraWidth);
    const uint64_t imageHeight = NextPowerOfTwo(uint64_t(height) + extraHeight);

    // The old image goes before the size check, so a refused Create leaves no pixels of the
    // earlier size behind.
    IFreeImage();
    fLevelSizes.clear();
    fTotalSize = 0;
    if (!IsSizeAcceptable(imageWidth, imageHeight)) {
        voStatusLog::AddLineSF(kResLogName, "Text map {}: size {}x{} is too large", GetKeyName(),
                               imageWidth, imageHeight);
        // With the flag off and no image, IIsValid stays false and the drawing calls do nothing.
        fHasCreateBeenCalled = false;
        SetDeviceRef(nullptr);
        return;
    }

    // The visible size is the one asked for, without the extra or the rounding. Init pixels and
    // the default text clip use it, while fills and clears work on the full image.
    fVisWidth = width;
    fVisHeight = height;
    fHasAlpha = hasAlpha;
    fPremultipliedAlpha = premultipliedAlpha;

    fPixelSize = 32;
    fSpace = kDirectSpace;
    fCompressionType = kUncompressed;
    fUncompressedInfo.fType = kRGB8888;
    fWidth = static_cast<uint32_t>(imageWidth);
    fHeight = static_cast<uint32_t>(imageHeight);
    fRowBytes = fWidth * 4;
    fNumLevels = 1;
    // The flags are set afresh, so those that Read took from the header do not survive.
    fFlags = kDontThrowAwayImage | kIsTexture;
    if (hasAlpha)
        fFlags |= kAlphaChannelFlag;

    // No pixels exist yet; IIsValid makes them on the first drawing call.
    fHasCreateBeenCalled = true;
    // The pipeline makes a device copy that suits the new size.
    SetDeviceRef(nullptr);

    // This replaces a font and colour chosen earlier, so callers set theirs after Create. The
    // justification is kept, as SetFont applies the stored one again.
    SetFont(kFallbackFace, 12, 0, true);
    SetTextColor(crColorRGBA(0.f, 0.f, 1.f, 1.f), false);
    SetCurrLevel(0);
}

// More than a test: it makes the image if Create has run and none exists, so the drawing methods
// call it before touching fImage. It returns false before Create, after a refused one, or when no
// image could be allocated.
bool voDynamicTextMap::IIsValid() {
    if (!fImage && fHasCreateBeenCalled) {
        IBuildLevelSizes();
        // There is just one level, so its size is the total.
        fTotalSize = fLevelSizes.empty() ? 0 : fLevelSizes[0];
        IAllocateImage(); // zeroed

        if (fImage) {
            const uint64_t visiblePixels = uint64_t(fVisWidth) * fVisHeight;
            // The buffer was sized by the visible area at the time of SetInitBuffer. If a later
            // Create changed that area the pixel count may differ, and the image then starts
            // black.
            if (!fInitBuffer.empty() && fInitBuffer.size() == visiblePixels) {
                for (uint32_t row = 0; row < fVisHeight; ++row) {
                    // Copied row by row because the strides differ: with 300 visible pixels in a
                    // 512 pixel image, a source row is 1200 bytes and an image row 2048. The
                    // padding keeps its zeros.
                    std::memcpy(fImage + uint64_t(row) * fRowBytes,
                                fInitBuffer.data() + uint64_t(row) * fVisWidth,
                                uint64_t(fVisWidth) * 4);
                }
            } else {
                IFillPixels(0, 0, fWidth, fHeight, kOpaqueBlack);
                FlushToHost();
            }
        }
        SetCurrLevel(0);
        SetDeviceRef(nullptr);
    }
    return fImage != nullptr;
}

// Frees the pixels but keeps the created flag and the init pixels, so the next drawing call makes
// a new image. Whatever had been drawn is lost.
void voDynamicTextMap::PurgeImage() {
    IFreeImage();
    fTotalSize = 0;
    SetCurrLevel(0);
    SetDeviceRef(nullptr);
}

// Goes further than PurgeImage: the created flag and init pixels go too, so nothing can be drawn
// until Create runs again.
void voDynamicTextMap::Reset() {
    voMipmap::Reset();
    fTotalSize = 0;
    fInitBuffer.clear();
    // clear alone would keep the memory allocated.
    fInitBuffer.shrink_to_fit();
    fFontFace = ST::string();
    fHasCreateBeenCalled = false;
    SetDeviceRef(nullptr);
}

void voDynamicTextMap::FlushToHost() {
    if (fImage)
        MakeDirty();
}

// Copies the pixels, tightly packed rows of the visible width, so the caller keeps its own buffer.
// Call it after Create, which sets the size that decides how many are read. They are used when the
// next image is made; one that already exists is not changed. Null drops the stored pixels.
void voDynamicTextMap::SetInitBuffer(const uint32_t* pixels) {
    if (!pixels) {
        fInitBuffer.clear();
        return;
    }
    fInitBuffer.assign(pixels, pixels + uint64_t(fVisWidth) * fVisHeight);
}

// ---- Records ----

uint32_t voDynamicTextMap::Read(crStream* stream) {
    // Starting from an empty map means a refused record leaves one that cannot be drawn into, not
    // the previous contents.
    Reset();
    // Only the bitmap header is shared with other images; the body that follows is the text map's
    // own, not a mipmap's.
    uint32_t count = voBitmap::Read(stream);

    // Logs the reason and returns the bytes counted so far; count is captured by reference, so
    // later additions are included.
    auto refuse = [&](const char* why) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{}: {}", GetKeyName(), why));
        return count;
    };

    // The header reader returns 0 or 6 when it stops early, and 7 or 8 for a whole header.
    if (count < 7) // the header itself was cut short
        return refuse("record cut short");
    if (!crCheckedReader(stream).Fits(4 + 4 + 1 + 4, 1))
        return refuse("record cut short");
    const uint32_t visWidth = stream->ReadLE32();
    const uint32_t visHeight = stream->ReadLE32();
    const bool hasAlpha = stream->ReadBool();
    const uint32_t initCount = stream->ReadLE32(); // in pixels
    count += 13;

    // The init pixels are read past: a map read from a page starts cleared.
    if (initCount != 0) {
        // Tested before the skip, so a count larger than what is left in the stream is refused.
        if (!crCheckedReader(stream).Fits(initCount, 4))
            return refuse("init pixels cut short");
        stream->Skip(initCount * 4);
        count += initCount * 4;
    }

    // Create makes the same test but would only log it; testing here as well makes a bad size a
    // refused record.
    if (!IsSizeAcceptable(NextPowerOfTwo(visWidth), NextPowerOfTwo(visHeight)))
        return refuse("unusable size");
    // The record holds the visible size, and Create rounds it up again: 300x200 gives a 512x256
    // image. Extra space and premultiplied alpha are not in the record, so they come back as none.
    Create(visWidth, visHeight, hasAlpha, 0, 0, false);
    return count;
}

// Mirrors the layout that Read expects. What has been drawn is not saved, only the size, the alpha
// setting and the init pixels.
uint32_t voDynamicTextMap::Write(crStream* stream) {
    uint32_t count = voBitmap::Write(stream);
    stream->WriteLE32(fVisWidth);
    stream->WriteLE32(fVisHeight);
    stream->WriteBool(fHasAlpha);

    // Reader and writer both count the init pixels in pixels.
    const uint64_t visiblePixels = uint64_t(fVisWidth) * fVisHeight;
    // Init pixels that do not match the visible size are left out and a count of 0 is written.
    // With a matching 2x2 buffer the body is 13 + 16 = 29 bytes.
    if (!fInitBuffer.empty() && fInitBuffer.size() == visiblePixels) {
        const uint32_t pixels = static_cast<uint32_t>(visiblePixels);
        stream->WriteLE32(pixels);
        stream->WriteLE32(pixels, fInitBuffer.data());
        count += 13 + pixels * 4;
    } else {
        stream->WriteLE32(0);
        count += 13;
    }
    return count;
}

// ---- Messages ----

bool voDynamicTextMap::MsgReceive(voMessage* msg) {
    // One message may carry several command bits. They run in the fixed order below, settings
    // before drawing and flush and purge last, so a message can set a colour, draw with it and
    // upload the result.
    voDynamicTextMsg* text = voDynamicTextMsg::ConvertNoRef(msg);
    if (!text)
        return voMipmap::MsgReceive(msg);

    const uint16_t cmd = text->GetCmd();
    const ST::string& string = text->GetString();
    const uint16_t rectWidth = InclusiveSpan(text->GetLeft(), text->GetRight());
    const uint16_t rectHeight = InclusiveSpan(text->GetTop(), text->GetBottom());
    const uint16_t x = static_cast<uint16_t>(text->GetX());
    const uint16_t y = static_cast<uint16_t>(text->GetY());

    if (cmd & voDynamicTextMsg::kClear)
        ClearToColor(text->GetClearColor());
    if (cmd & voDynamicTextMsg::kSetTextColor)
        SetTextColor(text->GetColor(), text->GetBlockRGB());
    // A font command borrows the text fields: the string is the face name, X the size and the low
    // byte of the flags the style.
    if ((cmd & voDynamicTextMsg::kSetFont) && !string.empty())
        SetFont(string, static_cast<uint16_t>(text->GetX()),
                static_cast<uint8_t>(text->GetFlags() & 0xFF), true);
    if (cmd & voDynamicTextMsg::kSetLineSpacing)
        SetLineSpacing(text->GetLineSpacing());
    // The justification travels in the flags field too.
    if (cmd & voDynamicTextMsg::kSetJustify)
        SetJustify(static_cast<Justify>(text->GetFlags()));
    if (cmd & voDynamicTextMsg::kFillRect)
        FillRect(text->GetLeft(), text->GetTop(), rectWidth, rectHeight, text->GetColor());
    if (cmd & voDynamicTextMsg::kFrameRect)
        FrameRect(text->GetLeft(), text->GetTop(), rectWidth, rectHeight, text->GetColor());

    if (!string.empty()) {
        if (cmd & voDynamicTextMsg::kDrawString)
            DrawString(x, y, string);
        if (cmd & voDynamicTextMsg::kDrawClippedString)
            DrawClippedString(text->GetX(), text->GetY(), string.to_wchar(), text->GetLeft(),
                              text->GetTop(), rectWidth, rectHeight);
        if (cmd & voDynamicTextMsg::kDrawWrappedString)
            DrawWrappedString(x, y, string, text->GetRight(), text->GetBottom());
    }

    // An image command without an image skips the image commands.
    const bool noImage = (cmd & voDynamicTextMsg::kDrawImage) && !text->GetImageKey();
    if (!noImage && (cmd & (voDynamicTextMsg::kDrawImage | voDynamicTextMsg::kDrawClippedImage))) {
        const voKey& key = text->GetImageKey();
        // With no key, or a key that yields no mipmap, image is null and the drawing below is
        // skipped.
        voMipmap* image = key ? voMipmap::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
        // Any nonzero flags value asks for blending.
        const DrawMethods method = text->GetFlags() != 0 ? kImgBlend : kImgNoAlpha;
        if (image && (cmd & voDynamicTextMsg::kDrawImage))
            DrawImage(x, y, image, method);
        if (image && (cmd & voDynamicTextMsg::kDrawClippedImage))
            DrawClippedImage(x, y, image, text->GetLeft(), text->GetTop(), text->GetRight(),
                             text->GetBottom(), method);
    }

    // The flush has to come before the purge, because FlushToHost does nothing once the image is
    // gone.
    if (cmd & voDynamicTextMsg::kFlush) {
        FlushToHost();
        if (cmd & voDynamicTextMsg::kPurgeImage)
            PurgeImage();
    } else if (cmd & voDynamicTextMsg::kPurgeImage) {
        PurgeImage();
    }
    // A text message counts as handled even if nothing could be drawn.
    return true;
}

// ---- Fonts and text ----

void voDynamicTextMap::SetFont(const ST::string& face, uint16_t size, uint8_t fontFlags,
                               bool antiAliasRGB) {
    fFontFace = face;
    fFontSize = size;
    fFontFlags = fontFlags;
    fFontAntiAliasRGB = antiAliasRGB;

    voFontCache* cache = voFontCache::GetInstance();
    // Only bold and italic choose a different font; the shadow is a render flag set further down.
    const uint32_t faceFlags = fontFlags & (kFontBold | kFontItalic);
    voFont* font = cache ? cache->GetFont(face, size, faceFlags) : nullptr;
    if (!font) {
        // fFontFace then names the fallback, while the size and style asked for stay. If the
        // fallback is missing as well, fCurrFont is null: text drawing is skipped and string
        // widths measure as 0.
        fFontFace = kFallbackFace;
        font = cache ? cache->GetFont(fFontFace, size, faceFlags) : nullptr;
    }
    fCurrFont = font;
    if (!font)
        return;

    font->SetRenderYJustify(voFont::kRenderJustYTop);
    // The flag is only switched on here; IPropagateFlags sets it either way before text is drawn
    // or measured.
    if (fontFlags & kFontShadowed)
        font->SetRenderFlag(voFont::kRenderShadow, true);
    SetJustify(fJustify);
}

void voDynamicTextMap::SetTextColor(const crColorRGBA& color, bool blockRGB) {
    fFontColor = color;
    fFontBlockRGB = blockRGB;
    // The colour is packed without premultiplying even for a premultiplied map, since the font is
    // told of that by its own render flag.
    if (fCurrFont)
        fCurrFont->SetRenderColor(PackPlain(color));
}

// The choice is stored even without a font, and SetFont applies it once there is one.
void voDynamicTextMap::SetJustify(Justify justify) {
    fJustify = justify;
    if (!fCurrFont)
        return;
    switch (justify) {
    case kLeftJustify:
        fCurrFont->SetRenderXJustify(voFont::kRenderJustXForceLeft);
        break;
    case kCenter:
        fCurrFont->SetRenderXJustify(voFont::kRenderJustXCenter);
        break;
    case kRightJustify:
        fCurrFont->SetRenderXJustify(voFont::kRenderJustXRight);
        break;
    // A message can carry any number here; an unknown one leaves the font's justification as it
    // was.
    default:
        break;
    }
}

void voDynamicTextMap::SetLineSpacing(int16_t spacing) {
    fLineSpacing = spacing;
    if (fCurrFont)
        fCurrFont->SetRenderLineSpacing(spacing);
}

// The font comes from the cache and holds render settings of its own, so this map's settings are
// handed over before each draw or measurement instead of relying on what the last use left there.
void voDynamicTextMap::IPropagateFlags() {
    if (!fCurrFont)
        return;
    SetJustify(fJustify);
    fCurrFont->SetRenderFlag(voFont::kRenderShadow, (fFontFlags & kFontShadowed) != 0);
    fCurrFont->SetRenderFlag(voFont::kRenderIntoAlpha, fFontBlockRGB);
    fCurrFont->SetRenderFlag(voFont::kRenderAlphaPremultiplied, fPremultipliedAlpha);
    fCurrFont->SetRenderColor(PackPlain(fFontColor));
}

// IIsValid comes first because it may have to make the image that the text is drawn into.
bool voDynamicTextMap::ICanDrawText() {
    return IIsValid() && fCurrFont && !IsCompressed() && fPixelSize == 32;
}

void voDynamicTextMap::DrawString(uint16_t x, uint16_t y, const std::wstring& text) {
    if (!ICanDrawText())
        return;
    IPropagateFlags();
    // An earlier wrapped or clipped draw may have left these flags on the font. The rectangle set
    // next is the visible area, not the padded image.
    fCurrFont->SetRenderFlag(voFont::kRenderWrap | voFont::kRenderClip, false);
    fCurrFont->SetRenderClipRect(0, 0, static_cast<int16_t>(fVisWidth),
                                 static_cast<int16_t>(fVisHeight));
    fCurrFont->RenderString(this, x, y, text);
}

void voDynamicTextMap::DrawString(uint16_t x, uint16_t y, const ST::string& text) {
    DrawString(x, y, text.to_wchar());
}

void voDynamicTextMap::DrawClippedString(int16_t x, int16_t y, const std::wstring& text,
                                         uint16_t clipX, uint16_t clipY, uint16_t clipWidth,
                                         uint16_t clipHeight) {
    if (!ICanDrawText())
        return;
    IPropagateFlags();
    // The font takes signed 16-bit sizes, so the cap matters: 40000 would otherwise turn into
    // -25536.
    fCurrFont->SetRenderClipping(static_cast<int16_t>(clipX), static_cast<int16_t>(clipY),
                                 static_cast<int16_t>(std::min<uint16_t>(clipWidth, 0x7FFF)),
                                 static_cast<int16_t>(std::min<uint16_t>(clipHeight, 0x7FFF)));
    fCurrFont->RenderString(this, static_cast<uint16_t>(x), static_cast<uint16_t>(y), text);
}

void voDynamicTextMap::DrawClippedString(int16_t x, int16_t y, const ST::string& text,
                                         uint16_t width, uint16_t height) {
    // The clip box starts at the drawing position itself.
    DrawClippedString(x, y, text.to_wchar(), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                      width, height);
}

void voDynamicTextMap::DrawWrappedString(uint16_t x, uint16_t y, const std::wstring& text,
                                         uint16_t width, uint16_t height, uint16_t* lastX,
                                         uint16_t* lastY) {
    if (!ICanDrawText())
        return;
    IPropagateFlags();
    // The wrap box has its top left corner at the drawing position; its size is capped like the
    // clip size above.
    fCurrFont->SetRenderWrapping(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                 static_cast<int16_t>(std::min<uint16_t>(width, 0x7FFF)),
                                 static_cast<int16_t>(std::min<uint16_t>(height, 0x7FFF)));
    fCurrFont->RenderString(this, x, y, text, lastX, lastY);
}

void voDynamicTextMap::DrawWrappedString(uint16_t x, uint16_t y, const ST::string& text,
                                         uint16_t width, uint16_t height, uint16_t* lastX,
                                         uint16_t* lastY) {
    DrawWrappedString(x, y, text.to_wchar(), width, height, lastX, lastY);
}

uint16_t voDynamicTextMap::CalcStringWidth(const std::wstring& text, uint16_t* height) {
    // Measuring needs a font but no image, so IIsValid is not called and no pixels are allocated.
    if (!fCurrFont) {
        if (height)
            *height = 0;
        return 0;
    }
    IPropagateFlags();
    // Wrapping or clipping left over from an earlier call would limit the measured size.
    fCurrFont->SetRenderFlag(voFont::kRenderWrap | voFont::kRenderClip, false);
    uint16_t width = 0, textHeight = 0, ascent = 0, lastX = 0, lastY = 0;
    uint32_t firstClipped = 0;
    fCurrFont->CalcStringExtents(text, width, textHeight, ascent, firstClipped, lastX, lastY);
    if (height)
        *height = textHeight;
    return width;
}

uint16_t voDynamicTextMap::CalcStringWidth(const ST::string& text, uint16_t* height) {
    return CalcStringWidth(text.to_wchar(), height);
}

void voDynamicTextMap::CalcWrappedStringSize(const ST::string& text, uint16_t* width,
                                             uint16_t* height, uint32_t* firstClippedChar,
                                             uint16_t* maxAscent, uint16_t* lastX,
                                             uint16_t* lastY) {
    // The width and height are read as the limits of the wrap box and then overwritten with the
    // measured size, so both are required. Without them or without a font, no output is written.
    if (!fCurrFont || !width || !height)
        return;
    IPropagateFlags();
    fCurrFont->SetRenderWrapping(0, 0, static_cast<int16_t>(std::min<uint16_t>(*width, 0x7FFF)),
                                 static_cast<int16_t>(std::min<uint16_t>(*height, 0x7FFF)));
    uint16_t w = 0, h = 0, ascent = 0, endX = 0, endY = 0;
    uint32_t fitted = 0;
    fCurrFont->CalcStringExtents(text, w, h, ascent, fitted, endX, endY);
    *width = w;
    *height = h;
    if (firstClippedChar)
        *firstClippedChar = fitted;
    if (maxAscent)
        *maxAscent = ascent;
    if (lastX)
        *lastX = endX;
    if (lastY)
        *lastY = endY;
}

// ---- Rectangles and images ----

uint32_t voDynamicTextMap::IPackColor(const crColorRGBA& color) const {
    // A premultiplied map stores each colour already scaled by alpha. Red at half alpha becomes
    // 0x80800000 there and 0x7FFF0000 in a plain map.
    if (!fPremultipliedAlpha)
        return PackPlain(color);
    const float a = Clamp01(color.a);
    return RoundChannel(a) << 24 | RoundChannel(a * Clamp01(color.r)) << 16 |
           RoundChannel(a * Clamp01(color.g)) << 8 | RoundChannel(a * Clamp01(color.b));
}

// Overwrites without blending or bounds checks, so the image must exist. A width or height of 0
// writes nothing.
void voDynamicTextMap::IFillPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   uint32_t pixel) {
    // Callers cut the rectangle to the image already.
    for (uint32_t row = y; row < y + height; ++row) {
        uint8_t* p = fImage + uint64_t(row) * fRowBytes + uint64_t(x) * 4;
        for (uint32_t i = 0; i < width; ++i)
            voPixel32::Store(p + uint64_t(i) * 4, pixel);
    }
}

// Covers the padding beyond the visible area too. The device copy changes only after a flush.
void voDynamicTextMap::ClearToColor(const crColorRGBA& color) {
    if (!IIsValid())
        return;
    IFillPixels(0, 0, fWidth, fHeight, IPackColor(color));
}

void voDynamicTextMap::FillRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                const crColorRGBA& color) {
    // The position is tested before the subtractions below, which are unsigned and would wrap for
    // a start beyond the edge.
    if (!IIsValid() || x >= fWidth || y >= fHeight)
        return;
    // In a 512 pixel wide image, 40 pixels from x = 500 are cut to 12.
    const uint32_t w = std::min<uint32_t>(width, fWidth - x);
    const uint32_t h = std::min<uint32_t>(height, fHeight - y);
    IFillPixels(x, y, w, h, IPackColor(color));
}

void voDynamicTextMap::FrameRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                 const crColorRGBA& color) {
    if (!IIsValid() || x >= fWidth || y >= fHeight)
        return;
    const uint32_t w = std::min<uint32_t>(width, fWidth - x);
    const uint32_t h = std::min<uint32_t>(height, fHeight - y);
    // An empty rectangle has to stop here, since h - 1 and w - 1 below would step outside it.
    if (w == 0 || h == 0)
        return;
    const uint32_t pixel = IPackColor(color);
    // The sides follow the cut rectangle: 40 pixels from x = 500 in a 512 wide image put the right
    // side at 511. Corners are written twice, which changes nothing because pixels are replaced,
    // not blended.
    IFillPixels(x, y, w, 1, pixel);
    IFillPixels(x, y + h - 1, w, 1, pixel);
    IFillPixels(x, y, 1, h, pixel);
    IFillPixels(x + w - 1, y, 1, h, pixel);
}

void voDynamicTextMap::DrawImage(uint16_t x, uint16_t y, voMipmap* image, DrawMethods method) {
    if (!IIsValid() || !image)
        return;
    CompositeOptions options;
    // Without blending, a map with alpha is made opaque where the image lands, and one without
    // takes the source's alpha. Other methods keep the default options.
    if (method == kImgNoAlpha)
        options.fFlags = fHasAlpha ? kForceOpaque : kCopySrcAlpha;
    // Added with |= after the choice above, which assigns the flags and would wipe it out.
    if (fPremultipliedAlpha)
        options.fFlags |= kDestPremultiplied;
    Composite(image, x, y, &options);
}

void voDynamicTextMap::DrawClippedImage(uint16_t x, uint16_t y, voMipmap* image, uint16_t srcClipX,
                                        uint16_t srcClipY, uint16_t srcClipWidth,
                                        uint16_t srcClipHeight, DrawMethods method) {
    if (!IIsValid() || !image)
        return;
    CompositeOptions options;
    if (method == kImgNoAlpha)
        options.fFlags = fHasAlpha ? kForceOpaque : kCopySrcAlpha;
    else if (method == kImgSprite)
        options.fFlags = kCopySrcAlpha;
    if (fPremultipliedAlpha)
        options.fFlags |= kDestPremultiplied;
    // The clip values pick the part of the source image, while x and y stay the position in this
    // map.
    options.fSrcClipX = srcClipX;
    options.fSrcClipY = srcClipY;
    options.fSrcClipWidth = srcClipWidth;
    options.fSrcClipHeight = srcClipHeight;
    Composite(image, x, y, &options);
}

void voDynamicTextMap::Swap(voDynamicTextMap* other) {
    // Width, height and pixel size are not exchanged below, so they have to match; otherwise the
    // call does nothing.
    if (!other || other == this || fWidth != other->fWidth || fHeight != other->fHeight ||
        fPixelSize != other->fPixelSize)
        return;

    // Storage, pixel pointer and sizes move together, and each map then refreshes its current
    // level to fit the image it received.
    std::swap(fImageStorage, other->fImageStorage);
    std::swap(fImage, other->fImage);
    std::swap(fTotalSize, other->fTotalSize);
    std::swap(fLevelSizes, other->fLevelSizes);
    IRefreshCurrLevel();
    other->IRefreshCurrLevel();
    // The device copies stay with their maps and now show the other's pixels, so both need a new
    // upload.
    MakeDirty();
    other->MakeDirty();

    // The alpha and text settings go with the pixels they belong to; premultiplied pixels, for
    // one, must keep the flag that says so.
    std::swap(fHasAlpha, other->fHasAlpha);
    std::swap(fPremultipliedAlpha, other->fPremultipliedAlpha);
    std::swap(fShadowed, other->fShadowed);
    std::swap(fJustify, other->fJustify);
    std::swap(fFontFace, other->fFontFace);
    std::swap(fFontSize, other->fFontSize);
    std::swap(fFontFlags, other->fFontFlags);
    std::swap(fFontAntiAliasRGB, other->fFontAntiAliasRGB);
    std::swap(fFontColor, other->fFontColor);
    std::swap(fFontBlockRGB, other->fFontBlockRGB);
    std::swap(fCurrFont, other->fCurrFont);
    std::swap(fInitBuffer, other->fInitBuffer);
}

// ---- voMipmap ----

void voDynamicTextMap::CopyFrom(const voMipmap* source) {
    (void)source; // a text map is only ever drawn into
}

// Text maps are not cloned, so callers have to expect null.
voMipmap* voDynamicTextMap::Clone() const {
    return nullptr;
}
