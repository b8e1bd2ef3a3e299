/*
 * Loads and saves bitmap fonts and turns wide text into a run of pen moves that either draws
 * glyphs or only measures them. Reading fills the bitmap and the character table, checks each
 * glyph against the bitmap and then derives the metrics that layout depends on. Drawing and
 * measuring both go through IRenderString, which resets the per-call state in fRenderInfo, picks a
 * glyph renderer and hands the text to IRenderLoop or IRenderWrapped; the public calls then read
 * their results back from fRenderInfo. Flags, colour and clip rectangle persist between calls, so
 * they must be set before the call that relies on them, and the results must be read before the
 * next one.
 */
#include "voGImage/voFont.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voGImage/voFontRender.h"
#include "voGImage/voMipmap.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fixed parts of the ".v2f" record.
constexpr uint32_t kFaceBytes = 256;
// Adds up to 274 bytes, in stored order: face, size, flags, width, height, largest glyph height
// and bits per pixel. It must match the reads in ReadRaw and the writes in WriteRaw.
constexpr uint32_t kHeaderBytes = kFaceBytes + 1 + 4 + 4 + 4 + 4 + 1;
// Five 4-byte fields: bitmap offset, height, baseline, left and right kerning.
constexpr uint32_t kCharRecordBytes = 20;

} // namespace

using voFontRender::kMaxRenderValue;
using voFontRender::Sat16;
using voFontRender::Trunc;

voFont::voFont() = default;
voFont::~voFont() = default;

// ---- Records ----

void voFont::IClearFontData() {
    fFace = ST::string();
    fSize = 0;
    fFlags = 0;
    fWidth = 0;
    fHeight = 0;
    fBPP = 0;
    fBMapData.clear();
    fBMapData.shrink_to_fit();
    fFirstChar = 0;
    fCharacters.clear();
    fMaxCharHeight = 0;
    fFontAscent = 0;
    fFontDescent = 0;
}

// Bytes from one glyph row to the next: a 16-pixel cell takes 2 bytes at 1 bit per pixel and 16
// bytes at 8 bits. The product is formed in 64 bits so that it cannot wrap before the division.
uint32_t voFont::IRowBytes() const {
    return static_cast<uint32_t>(uint64_t(fWidth) * fBPP / 8);
}

// The sum is formed in 64 bits, so a huge offset or height cannot wrap round to a small end. A
// glyph ending exactly at the end of the bitmap fits, and so does one without rows whose offset
// equals the bitmap's size.
bool voFont::IGlyphFits(const voCharacter& c) const {
    const uint64_t end = uint64_t(c.fBitmapOff) + uint64_t(c.fHeight) * IRowBytes();
    return c.fBitmapOff <= fBMapData.size() && end <= fBMapData.size();
}

// Depends on fFirstChar as well as the characters, so it runs after both are in place. Metrics
// start at 0 and only grow: a glyph whose baseline lies below its last row adds no descent.
void voFont::ICalcFontAscent() {
    fFontAscent = 0;
    fFontDescent = 0;
    fMaxCharHeight = 0;
    for (size_t i = 0; i < fCharacters.size(); ++i) {
        const voCharacter& c = fCharacters[i];
        const uint64_t code = uint64_t(fFirstChar) + i;
        // Only character codes up to 127 raise the ascent, so a tall glyph with a higher code does
        // not push down the first line of top-justified text.
        if (code <= 127 && c.fBaseline > fFontAscent)
            fFontAscent = c.fBaseline;
        // Rows below the baseline: a glyph of 12 rows with its baseline at 9 has a descent of 3.
        const int64_t descent = int64_t(c.fHeight) - c.fBaseline;
        if (descent > fFontDescent)
            fFontDescent = static_cast<int32_t>(std::min<int64_t>(descent, kMaxRenderValue));
        if (c.fHeight > fMaxCharHeight)
            fMaxCharHeight = c.fHeight;
    }
}

bool voFont::ISizesFit(uint64_t width, uint64_t height, uint64_t bpp) {
    // The format stores the bitmap's size as a 32-bit product; the factors
    // are bounded first so that the product itself cannot wrap.
    if (width > uint64_t(kMaxRenderValue) || height > std::numeric_limits<uint32_t>::max() ||
        bpp > 32)
        return false;
    return width * height * bpp <= std::numeric_limits<uint32_t>::max();
}

bool voFont::ReadRaw(crStream* stream) {
    IClearFontData();
    // The message is built before the font is cleared, since clearing also empties the face name
    // that the log entry shows.
    auto refuse = [this](const char* why) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{}: {}", fFace, why));
        IClearFontData();
        return false;
    };

    if (!crCheckedReader(stream).Fits(kHeaderBytes, 1))
        return refuse("record cut short");

    char face[kFaceBytes];
    stream->Read(kFaceBytes, face);
    try {
        // strnlen stops at the end of the field, so a name that fills all 256 bytes without a
        // terminating zero is still read correctly.
        fFace = ST::string(face, strnlen(face, kFaceBytes));
    } catch (const ST::unicode_error&) {
        return refuse("face name is not UTF-8 text");
    }
    fSize = stream->ReadByte();
    fFlags = stream->ReadLE32();
    fWidth = stream->ReadLE32();
    fHeight = stream->ReadLE32();
    // The value has to be consumed to keep the stream in step, but it is not relied on:
    // ICalcFontAscent works it out from the glyphs.
    fMaxCharHeight = stream->ReadLE32(); // replaced below
    fBPP = stream->ReadByte();

    if (fWidth > uint32_t(kMaxRenderValue))
        return refuse("cell width too large");
    if (!ISizesFit(fWidth, fHeight, fBPP))
        return refuse("bitmap too large");
    const uint64_t bits = uint64_t(fWidth) * fHeight * fBPP;
    if (bits >= 8) {
        // A 16 by 100 bitmap at 1 bit per pixel has 1600 bits and so 200 bytes. The size is
        // checked against the stream before the buffer is allocated.
        const uint32_t bytes = static_cast<uint32_t>(bits / 8);
        if (!crCheckedReader(stream).Fits(bytes, 1))
            return refuse("bitmap cut short");
        fBMapData.resize(bytes);
        stream->Read(bytes, fBMapData.data());
    }

    if (!crCheckedReader(stream).Fits(2 + 4, 1))
        return refuse("character table cut short");
    fFirstChar = stream->ReadLE16();
    const uint32_t count = stream->ReadLE32();
    // Checked before the resize, so a damaged count cannot ask for a table larger than the record
    // could hold.
    if (!crCheckedReader(stream).Fits(count, kCharRecordBytes))
        return refuse("character table cut short");

    fCharacters.resize(count);
    for (voCharacter& c : fCharacters) {
        c.fBitmapOff = stream->ReadLE32();
        c.fHeight = stream->ReadLE32();
        // Stored as 32 raw bits and read back as signed, because a baseline may lie above the
        // glyph's top row.
        c.fBaseline = static_cast<int32_t>(stream->ReadLE32());
        c.fLeftKern = stream->ReadLEFloat();
        c.fRightKern = stream->ReadLEFloat();

        if (c.fHeight > uint32_t(kMaxRenderValue) || c.fBaseline > kMaxRenderValue ||
            c.fBaseline < -kMaxRenderValue)
            return refuse("glyph size out of range");
        // The finiteness test is needed beside the range test: every ordered comparison with NaN
        // is false, so NaN would pass the limit and reach the integer pen arithmetic.
        if (!std::isfinite(c.fLeftKern) || !std::isfinite(c.fRightKern) ||
            std::fabs(c.fLeftKern) > kMaxRenderValue || std::fabs(c.fRightKern) > kMaxRenderValue)
            return refuse("kerning out of range");
        // Needs fBMapData, fWidth and fBPP, which is why the bitmap comes before the characters.
        if (!IGlyphFits(c))
            return refuse("glyph outside the bitmap");
    }

    ICalcFontAscent();
    return true;
}

bool voFont::WriteRaw(crStream* stream) const {
    // Computed before the first write, so that a refusal leaves the stream untouched.
    const uint64_t bits = uint64_t(fWidth) * fHeight * fBPP;
    if (bits > std::numeric_limits<uint32_t>::max())
        return false;

    // The face is cut at a character boundary, so that the stored name stays
    // valid UTF-8 that the reader accepts.
    char face[kFaceBytes] = {};
    const size_t length = ST::utf8_cut_length(fFace.view(), kFaceBytes);
    std::memcpy(face, fFace.c_str(), length);
    stream->Write(kFaceBytes, face);

    stream->WriteByte(fSize);
    stream->WriteLE32(fFlags);
    stream->WriteLE32(fWidth);
    stream->WriteLE32(fHeight);
    stream->WriteLE32(fMaxCharHeight);
    stream->WriteByte(fBPP);

    if (bits >= 8) {
        const uint32_t bytes = static_cast<uint32_t>(bits / 8);
        // The record must hold exactly the bytes its sizes announce, or the reader would look for
        // the character table in the wrong place. Missing bitmap bytes are written as zeros and
        // surplus ones are left out.
        const uint32_t have = static_cast<uint32_t>(std::min<size_t>(fBMapData.size(), bytes));
        stream->Write(have, fBMapData.data());
        for (uint32_t i = have; i < bytes; ++i)
            stream->WriteByte(0);
    }

    stream->WriteLE16(fFirstChar);
    stream->WriteLE32(static_cast<uint32_t>(fCharacters.size()));
    for (const voCharacter& c : fCharacters) {
        stream->WriteLE32(c.fBitmapOff);
        stream->WriteLE32(c.fHeight);
        stream->WriteLE32(static_cast<uint32_t>(c.fBaseline));
        stream->WriteLEFloat(c.fLeftKern);
        stream->WriteLEFloat(c.fRightKern);
    }
    return true;
}

// A refused record shows up here only as an empty font and a log entry; the key has been read by
// then.
void voFont::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    ReadRaw(stream);
}

void voFont::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    WriteRaw(stream);
}

// ---- Render settings ----

void voFont::SetRenderFlag(uint32_t flag, bool on) {
    if (on)
        fRenderInfo.fFlags |= flag;
    else
        fRenderInfo.fFlags &= ~flag;
}

// Both sides are masked, so only the horizontal bits change: flags 0x0120 with kRenderJustXCenter
// become 0x0140, and the vertical 0x0100 stays.
void voFont::SetRenderXJustify(uint32_t justify) {
    fRenderInfo.fFlags =
        (fRenderInfo.fFlags & ~uint32_t(kRenderJustXMask)) | (justify & kRenderJustXMask);
}

void voFont::SetRenderYJustify(uint32_t justify) {
    fRenderInfo.fFlags =
        (fRenderInfo.fFlags & ~uint32_t(kRenderJustYMask)) | (justify & kRenderJustYMask);
}

void voFont::SetRenderClipRect(int16_t x, int16_t y, int16_t width, int16_t height) {
    fRenderInfo.fClipRect = voClipRect{x, y, width, height};
}

void voFont::SetRenderClipping(int16_t x, int16_t y, int16_t width, int16_t height) {
    // The other mode has to be switched off because the flags persist and IRenderString tests
    // wrapping first: with both set, the text would be wrapped.
    SetRenderFlag(kRenderWrap, false);
    SetRenderFlag(kRenderClip, true);
    SetRenderClipRect(x, y, width, height);
}

void voFont::SetRenderWrapping(int16_t x, int16_t y, int16_t width, int16_t height) {
    SetRenderFlag(kRenderWrap, true);
    SetRenderFlag(kRenderClip, false);
    SetRenderClipRect(x, y, width, height);
}

// ---- Drawing and measuring ----

void voFont::RenderString(voMipmap* mip, uint16_t x, uint16_t y, const std::wstring& text,
                          uint16_t* lastX, uint16_t* lastY) {
    IRenderString(mip, x, y, text.c_str(), false);
    if (lastX)
        *lastX = static_cast<uint16_t>(fRenderInfo.fLastX);
    if (lastY)
        *lastY = static_cast<uint16_t>(fRenderInfo.fLastY);
}

// Converts to wide text and forwards. The conversion lives only for that call, so the pointer left
// in fRenderInfo must not outlast it.
void voFont::RenderString(voMipmap* mip, uint16_t x, uint16_t y, const ST::string& text,
                          uint16_t* lastX, uint16_t* lastY) {
    RenderString(mip, x, y, text.to_wchar(), lastX, lastY);
    fRenderInfo.fVolatileStringPtr = nullptr; // the wide copy is gone
}

// Measures from (0, 0). The caller's string must be the one laid out, as firstClippedChar is the
// distance from its start to where layout stopped.
void voFont::CalcStringExtents(const std::wstring& text, uint16_t& width, uint16_t& height,
                               uint16_t& ascent, uint32_t& firstClippedChar, uint16_t& lastX,
                               uint16_t& lastY) {
    IRenderString(nullptr, 0, 0, text.c_str(), true);
    width = static_cast<uint16_t>(fRenderInfo.fFarthestX);
    height = static_cast<uint16_t>(fRenderInfo.fY + fFontDescent);
    ascent = static_cast<uint16_t>(fRenderInfo.fMaxAscent);
    lastX = static_cast<uint16_t>(fRenderInfo.fLastX);
    lastY = static_cast<uint16_t>(fRenderInfo.fLastY);
    firstClippedChar = static_cast<uint32_t>(fRenderInfo.fVolatileStringPtr - text.c_str());
}

void voFont::CalcStringExtents(const ST::string& text, uint16_t& width, uint16_t& height,
                               uint16_t& ascent, uint32_t& firstClippedChar, uint16_t& lastX,
                               uint16_t& lastY) {
    const std::wstring wide = text.to_wchar();
    uint32_t chars = 0;
    CalcStringExtents(wide, width, height, ascent, chars, lastX, lastY);
    fRenderInfo.fVolatileStringPtr = nullptr; // the wide copy is gone
    // Converts the laid-out part back to UTF-8 to count its bytes: two wide characters "aé" give
    // 3.
    firstClippedChar = static_cast<uint32_t>(ST::string::from_wchar(wide.c_str(), chars).size());
}

uint16_t voFont::CalcStringWidth(const std::wstring& text) {
    IRenderString(nullptr, 0, 0, text.c_str(), true);
    return static_cast<uint16_t>(fRenderInfo.fFarthestX);
}

uint16_t voFont::CalcStringWidth(const ST::string& text) {
    const uint16_t width = CalcStringWidth(text.to_wchar());
    fRenderInfo.fVolatileStringPtr = nullptr; // the wide copy is gone
    return width;
}

// With fFirstChar 32, code 65 gives index 33. Codes below the first or past the last character
// give null, and so does a negative wchar_t, which becomes a very large unsigned code. The pointer
// is valid only while fCharacters is unchanged.
const voFont::voCharacter* voFont::IGetChar(wchar_t c) const {
    const uint32_t code = static_cast<uint32_t>(c);
    if (code < fFirstChar)
        return nullptr;
    const uint64_t index = uint64_t(code) - fFirstChar;
    return index < fCharacters.size() ? &fCharacters[index] : nullptr;
}

void voFont::IRenderString(voMipmap* mip, uint16_t x, uint16_t y, const wchar_t* text,
                           bool justCalc) {
    static const wchar_t kEmpty[] = L"";
    if (!text)
        text = kEmpty;
    voRenderInfo& ri = fRenderInfo;

    // Positions are 16-bit signed in the render state: a caller's 0xFFFB is
    // five pixels left of the image.
    const int32_t xi = static_cast<int16_t>(x);
    const int32_t yi = static_cast<int16_t>(y);

    // Every per-call field is reset before the first early return, so a call that cannot draw
    // reports its starting pen rather than the results of the previous text.
    ri.fMipmap = mip;
    ri.fX = ri.fFarthestX = static_cast<int16_t>(xi);
    ri.fY = static_cast<int16_t>(yi);
    ri.fMaxAscent = 0;
    ri.fMaxDescent = 0;
    ri.fNumCols = fBPP > 8 ? 0 : Sat16(IRowBytes());
    ri.fFloatWidth = static_cast<float>(fWidth);
    ri.fVolatileStringPtr = text;
    ri.fDestPtr = nullptr;
    ri.fDestStride = 0;
    ri.fDestBPP = 0;
    ri.fRenderFunc = nullptr;
    // Stays 0 until the destination has been accepted; the glyph renderers are bounded by these
    // two.
    fDestWidth = fDestHeight = 0;

    const bool clipOrWrap = (ri.fFlags & (kRenderClip | kRenderWrap)) != 0;
    const voClipRect& clip = ri.fClipRect;
    const int32_t imageWidth =
        mip ? static_cast<int32_t>(std::min<uint32_t>(mip->GetWidth(), kMaxRenderValue)) : 0;
    const int32_t imageHeight =
        mip ? static_cast<int32_t>(std::min<uint32_t>(mip->GetHeight(), kMaxRenderValue)) : 0;
    // right is one past the last column, while bottom is the last row itself. When measuring
    // without an image or rectangle they are 0 and -1.
    const int32_t right = clipOrWrap ? clip.fX + clip.fWidth : imageWidth;
    const int32_t bottom = clipOrWrap ? clip.fY + clip.fHeight - 1 : imageHeight - 1;
    const int32_t maxCharHeight =
        static_cast<int32_t>(std::min<uint32_t>(fMaxCharHeight, kMaxRenderValue));

    // Turns the requested placement into a baseline. Top with y 10 and ascent 9 gives 19. Centre
    // and bottom ignore y: in an image of 64 rows without a rectangle, with largest glyph height
    // 13 and ascent 10, centring gives (63 - 13) / 2 + 10 = 35.
    switch (ri.fFlags & kRenderJustYMask) {
    case kRenderJustYTop:
        ri.fY = Sat16(int64_t(yi) + fFontAscent);
        break;
    case kRenderJustYCenter:
        ri.fY = Sat16(((bottom - maxCharHeight) >> 1) + int64_t(fFontAscent));
        break;
    case kRenderJustYBottom:
        ri.fY = Sat16(int64_t(bottom) + fFontAscent - maxCharHeight);
        break;
    default: // the baseline
        break;
    }
    ri.fLastX = ri.fX;
    ri.fLastY = ri.fY;

    if (justCalc) {
        // The first character's kerning does not count in the measured width.
        const int32_t kern = IFirstKern(text[0]);
        // The pen starts ahead by what the first kerning takes back: with kerning -2 it starts at
        // 2 and returns to 0 before the first advance. The clamp keeps a positive kerning from
        // starting it left of 0. BeginMeasure uses the same start and must stay in step.
        ri.fX = Sat16(std::max(0, xi - kern));
        ri.fRenderFunc = &voFont::IRenderCharNull;
        if (clipOrWrap) {
            ri.fMaxWidth = Sat16(right - xi);
            ri.fMaxHeight = Sat16(int64_t(clip.fY) + clip.fHeight - ri.fY);
        } else {
            ri.fMaxWidth = Sat16(int64_t(kern) + kMaxRenderValue);
            ri.fMaxHeight = Sat16(maxCharHeight);
        }
    } else {
        switch (ri.fFlags & kRenderJustXMask) {
        case kRenderJustXRight:
            ri.fX = Sat16(right);
            break;
        case kRenderJustXCenter:
            ri.fX = Sat16((xi + right) >> 1);
            break;
        default: // left and force-left start at x
            break;
        }

        // Checked before any pixel pointer is taken. The results set so far remain readable after
        // this return.
        if (!mip || mip->GetPixelSize() != 32 || mip->IsCompressed() || !mip->GetImage())
            return;

        if (fBPP == 1) {
            ri.fRenderFunc = (ri.fFlags & kRenderScaleAA) ? &voFont::IRenderChar1To32AA
                                                          : &voFont::IRenderChar1To32;
        } else if (fBPP == 8) {
            // The order of the tests matters. Premultiplied with shadow must come before plain
            // premultiplied, which would match it too; shadow without premultiplied alpha falls
            // through to the plain alpha renderers. The full-alpha form is taken only for a colour
            // whose top byte is 0xFF.
            if (!(ri.fFlags & kRenderIntoAlpha))
                ri.fRenderFunc = &voFont::IRenderChar8To32;
            else if ((ri.fFlags & (kRenderAlphaPremultiplied | kRenderShadow)) ==
                     (kRenderAlphaPremultiplied | kRenderShadow))
                ri.fRenderFunc = &voFont::IRenderChar8To32AlphaPremShadow;
            else if (ri.fFlags & kRenderAlphaPremultiplied)
                ri.fRenderFunc = &voFont::IRenderChar8To32AlphaPremultiplied;
            else if ((ri.fColor >> 24) == 0xFF)
                ri.fRenderFunc = &voFont::IRenderChar8To32FullAlpha;
            else
                ri.fRenderFunc = &voFont::IRenderChar8To32Alpha;
        }
        // A glyph depth other than 1 or 8 has no renderer, so nothing is drawn.
        if (!ri.fRenderFunc)
            return;

        ri.fDestPtr = mip->GetImage();
        ri.fDestStride = mip->GetRowBytes();
        ri.fDestBPP = 4;
        // The usable size is the smaller of what the image claims and what its row bytes and level
        // size really hold, so that writes stay inside the buffer. The test for a zero stride
        // avoids dividing by it.
        fDestWidth = std::min<int32_t>(imageWidth, ri.fDestStride / 4);
        fDestHeight = ri.fDestStride
                          ? std::min<int64_t>(imageHeight, mip->GetLevelSize(0) / ri.fDestStride)
                          : 0;

        if (clipOrWrap) {
            ri.fMaxWidth = Sat16(right - xi);
            ri.fMaxHeight = Sat16(int64_t(clip.fY) + clip.fHeight - ri.fY);
        } else {
            ri.fMaxWidth = Sat16(imageWidth - xi);
            ri.fMaxHeight = Sat16(int64_t(imageHeight) - ri.fY);
        }
    }

    if (ri.fFlags & kRenderWrap) {
        IRenderWrapped(text, xi);
        return;
    }

    const wchar_t* p = text;
    if (ri.fFlags & kRenderClip) {
        // Lay characters out without drawing until the pen passes the clip
        // rectangle's left edge, then go back to the start of that character.
        const CharRenderFunc draw = ri.fRenderFunc;
        ri.fRenderFunc = &voFont::IRenderCharNull;
        // With the clip edge at 10 and advances of 4, the pen goes 4, 8, 12; 12 is past the edge,
        // so pen and remaining width go back to 8 and the third character is drawn, cut at the
        // edge. A pen landing exactly on 10 needs no step back.
        while (*p != 0 && ri.fX < clip.fX) {
            const int16_t savedX = ri.fX;
            const int16_t savedWidth = ri.fMaxWidth;
            IRenderLoop(p, 1);
            if (ri.fX > clip.fX) {
                ri.fX = savedX;
                ri.fMaxWidth = savedWidth;
                break;
            }
            ++p;
        }
        ri.fRenderFunc = draw;
    }
    IRenderLoop(p, -1);
    // Unwrapped text is a single line, so its final pen is also its farthest right end.
    ri.fFarthestX = ri.fX;
    ri.fLastX = ri.fX;
    ri.fLastY = ri.fY;
}

int32_t voFont::IFirstKern(wchar_t first) const {
    const voCharacter* glyph = IGetChar(first);
    if (!glyph && !fCharacters.empty())
        glyph = &fCharacters[0];
    return glyph ? Trunc(glyph->fLeftKern) : 0;
}

// The shift rounds down, not towards zero: at half size a kerning of 3 becomes 1 and -3 becomes
// -2.
int32_t voFont::IKernBefore(const voCharacter& c) const {
    const int32_t kern = Trunc(c.fLeftKern);
    return (fRenderInfo.fFlags & kRenderScaleAA) ? kern >> 1 : kern;
}

// Cell width and kerning are added before halving: a width of 9 with right kerning 2 advances 11,
// or 5 at half size.
int32_t voFont::IAdvanceAfter(const voCharacter& c) const {
    const int32_t advance = Trunc(double(fWidth) + c.fRightKern);
    return (fRenderInfo.fFlags & kRenderScaleAA) ? advance >> 1 : advance;
}

voFont::voMeasurePen voFont::BeginMeasure(wchar_t first) const {
    voMeasurePen pen;
    pen.fX = Sat16(std::max(0, -IFirstKern(first)));
    return pen;
}

// Repeats the pen moves of IRenderLoop, including the saturation after each step and the skipping
// of characters without a glyph. A change to either must be made in both, or Width() no longer
// agrees with CalcStringWidth.
void voFont::MeasureChar(voMeasurePen& pen, wchar_t c) const {
    if (c == 0)
        pen.fEnded = true;
    if (pen.fEnded)
        return;
    if (const voCharacter* glyph = IGetChar(c)) {
        pen.fX = Sat16(int32_t(pen.fX) + IKernBefore(*glyph));
        pen.fX = Sat16(int32_t(pen.fX) + IAdvanceAfter(*glyph));
    }
}

// Each glyph is kerned, drawn and then advanced past, with fMaxWidth shrinking by what fX gains,
// so that their sum, the right bound, stays put unless a value saturates. Left kerning -1, cell
// width 8 and right kerning 2 move the pen by 9 in all.
void voFont::IRenderLoop(const wchar_t* text, int32_t maxCount) {
    voRenderInfo& ri = fRenderInfo;
    const bool halve = (ri.fFlags & kRenderScaleAA) != 0;
    const wchar_t* p = text;
    for (int32_t n = 0; *p != 0 && (maxCount < 0 || n < maxCount); ++n, ++p) {
        const voCharacter* c = IGetChar(*p);
        // A character without a glyph takes no room, yet it counts towards maxCount and as laid
        // out.
        if (!c)
            continue;

        const int32_t kern = IKernBefore(*c);
        if (kern != 0) {
            ri.fX = Sat16(int32_t(ri.fX) + kern);
            ri.fMaxWidth = Sat16(int32_t(ri.fMaxWidth) - kern);
        }

        // Drawing is skipped for a glyph whose rows leave the bitmap, but the pen still advances,
        // so measured and drawn text keep the same layout.
        if (ri.fRenderFunc && IGlyphFits(*c))
            (this->*ri.fRenderFunc)(*c);

        const int32_t advance = IAdvanceAfter(*c);
        ri.fX = Sat16(int32_t(ri.fX) + advance);
        ri.fMaxWidth = Sat16(int32_t(ri.fMaxWidth) - advance);

        const int32_t baseline = halve ? c->fBaseline >> 1 : c->fBaseline;
        ri.fMaxAscent = std::max(ri.fMaxAscent, Sat16(baseline));
        ri.fMaxDescent = std::max(ri.fMaxDescent, Sat16(int64_t(c->fHeight) - baseline));
    }
    // Points at the terminating zero or, when maxCount ended the loop, at the next character;
    // CalcStringExtents derives its character count from it.
    ri.fVolatileStringPtr = p;
}
