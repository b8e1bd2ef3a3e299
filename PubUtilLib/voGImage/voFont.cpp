#include "voGImage/voFont.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fixed parts of the ".v2f" record.
constexpr uint32_t kFaceBytes = 256;
constexpr uint32_t kHeaderBytes = kFaceBytes + 1 + 4 + 4 + 4 + 4 + 1;
constexpr uint32_t kCharRecordBytes = 20;

// The render state keeps positions and sizes in 16 bits, so every size a
// font brings along must fit there: cell width, glyph heights, baselines and
// kerning.
constexpr int32_t kMaxRenderValue = std::numeric_limits<int16_t>::max();

int16_t Sat16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Truncates a kerning value (or a cell width with its kerning) towards 0; a
// value that is not a number counts as 0.
int32_t Trunc(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(
        std::clamp(value, -double(kMaxRenderValue), double(kMaxRenderValue)));
}

bool IsBreakChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L',' || c == L'.' || c == L';' || c == L'\n';
}

// Break characters that stay at the end of the line they break.
bool StaysOnLine(wchar_t c) {
    return c == L',' || c == L'.' || c == L';';
}

using voPixel32::kA;
using voPixel32::kB;
using voPixel32::kG;
using voPixel32::kR;

} // namespace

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

uint32_t voFont::IRowBytes() const {
    return static_cast<uint32_t>(uint64_t(fWidth) * fBPP / 8);
}

bool voFont::IGlyphFits(const voCharacter& c) const {
    const uint64_t end = uint64_t(c.fBitmapOff) + uint64_t(c.fHeight) * IRowBytes();
    return c.fBitmapOff <= fBMapData.size() && end <= fBMapData.size();
}

void voFont::ICalcFontAscent() {
    fFontAscent = 0;
    fFontDescent = 0;
    fMaxCharHeight = 0;
    for (size_t i = 0; i < fCharacters.size(); ++i) {
        const voCharacter& c = fCharacters[i];
        const uint64_t code = uint64_t(fFirstChar) + i;
        if (code <= 127 && c.fBaseline > fFontAscent)
            fFontAscent = c.fBaseline;
        const int64_t descent = int64_t(c.fHeight) - c.fBaseline;
        if (descent > fFontDescent)
            fFontDescent = static_cast<int32_t>(std::min<int64_t>(descent, kMaxRenderValue));
        if (c.fHeight > fMaxCharHeight)
            fMaxCharHeight = c.fHeight;
    }
}

bool voFont::ReadRaw(crStream* stream) {
    IClearFontData();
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
        fFace = ST::string(face, strnlen(face, kFaceBytes));
    } catch (const ST::unicode_error&) {
        return refuse("face name is not UTF-8 text");
    }
    fSize = stream->ReadByte();
    fFlags = stream->ReadLE32();
    fWidth = stream->ReadLE32();
    fHeight = stream->ReadLE32();
    fMaxCharHeight = stream->ReadLE32(); // replaced below
    fBPP = stream->ReadByte();

    if (fWidth > uint32_t(kMaxRenderValue))
        return refuse("cell width too large");
    // The format stores the bitmap's size as a 32-bit product.
    const uint64_t bits = uint64_t(fWidth) * fHeight * fBPP;
    if (bits > std::numeric_limits<uint32_t>::max())
        return refuse("bitmap too large");
    if (bits >= 8) {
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
    if (!crCheckedReader(stream).Fits(count, kCharRecordBytes))
        return refuse("character table cut short");

    fCharacters.resize(count);
    for (voCharacter& c : fCharacters) {
        c.fBitmapOff = stream->ReadLE32();
        c.fHeight = stream->ReadLE32();
        c.fBaseline = static_cast<int32_t>(stream->ReadLE32());
        c.fLeftKern = stream->ReadLEFloat();
        c.fRightKern = stream->ReadLEFloat();

        if (c.fHeight > uint32_t(kMaxRenderValue) || c.fBaseline > kMaxRenderValue ||
            c.fBaseline < -kMaxRenderValue)
            return refuse("glyph size out of range");
        if (!std::isfinite(c.fLeftKern) || !std::isfinite(c.fRightKern) ||
            std::fabs(c.fLeftKern) > kMaxRenderValue || std::fabs(c.fRightKern) > kMaxRenderValue)
            return refuse("kerning out of range");
        if (!IGlyphFits(c))
            return refuse("glyph outside the bitmap");
    }

    ICalcFontAscent();
    return true;
}

bool voFont::WriteRaw(crStream* stream) const {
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

void voFont::RenderString(voMipmap* mip, uint16_t x, uint16_t y, const ST::string& text,
                          uint16_t* lastX, uint16_t* lastY) {
    RenderString(mip, x, y, text.to_wchar(), lastX, lastY);
    fRenderInfo.fVolatileStringPtr = nullptr; // the wide copy is gone
}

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
    fDestWidth = fDestHeight = 0;

    const bool clipOrWrap = (ri.fFlags & (kRenderClip | kRenderWrap)) != 0;
    const voClipRect& clip = ri.fClipRect;
    const int32_t imageWidth =
        mip ? static_cast<int32_t>(std::min<uint32_t>(mip->GetWidth(), kMaxRenderValue)) : 0;
    const int32_t imageHeight =
        mip ? static_cast<int32_t>(std::min<uint32_t>(mip->GetHeight(), kMaxRenderValue)) : 0;
    const int32_t right = clipOrWrap ? clip.fX + clip.fWidth : imageWidth;
    const int32_t bottom = clipOrWrap ? clip.fY + clip.fHeight - 1 : imageHeight - 1;
    const int32_t maxCharHeight =
        static_cast<int32_t>(std::min<uint32_t>(fMaxCharHeight, kMaxRenderValue));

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
        const voCharacter* first = IGetChar(text[0]);
        if (!first && !fCharacters.empty())
            first = &fCharacters[0];
        const int32_t kern = first ? Trunc(first->fLeftKern) : 0;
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

        if (!mip || mip->GetPixelSize() != 32 || mip->IsCompressed() || !mip->GetImage())
            return;

        if (fBPP == 1) {
            ri.fRenderFunc = (ri.fFlags & kRenderScaleAA) ? &voFont::IRenderChar1To32AA
                                                          : &voFont::IRenderChar1To32;
        } else if (fBPP == 8) {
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
        if (!ri.fRenderFunc)
            return;

        ri.fDestPtr = mip->GetImage();
        ri.fDestStride = mip->GetRowBytes();
        ri.fDestBPP = 4;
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
    ri.fFarthestX = ri.fX;
    ri.fLastX = ri.fX;
    ri.fLastY = ri.fY;
}

void voFont::IRenderLoop(const wchar_t* text, int32_t maxCount) {
    voRenderInfo& ri = fRenderInfo;
    const bool halve = (ri.fFlags & kRenderScaleAA) != 0;
    const wchar_t* p = text;
    for (int32_t n = 0; *p != 0 && (maxCount < 0 || n < maxCount); ++n, ++p) {
        const voCharacter* c = IGetChar(*p);
        if (!c)
            continue;

        int32_t kern = Trunc(c->fLeftKern);
        if (halve)
            kern >>= 1;
        if (kern != 0) {
            ri.fX = Sat16(int32_t(ri.fX) + kern);
            ri.fMaxWidth = Sat16(int32_t(ri.fMaxWidth) - kern);
        }

        if (ri.fRenderFunc && IGlyphFits(*c))
            (this->*ri.fRenderFunc)(*c);

        int32_t advance = Trunc(double(fWidth) + c->fRightKern);
        if (halve)
            advance >>= 1;
        ri.fX = Sat16(int32_t(ri.fX) + advance);
        ri.fMaxWidth = Sat16(int32_t(ri.fMaxWidth) - advance);

        const int32_t baseline = halve ? c->fBaseline >> 1 : c->fBaseline;
        ri.fMaxAscent = std::max(ri.fMaxAscent, Sat16(baseline));
        ri.fMaxDescent = std::max(ri.fMaxDescent, Sat16(int64_t(c->fHeight) - baseline));
    }
    ri.fVolatileStringPtr = p;
}

int32_t voFont::IMeasureRun(const wchar_t* begin, const wchar_t* end) {
    voRenderInfo& ri = fRenderInfo;
    const voRenderInfo saved = ri;
    ri.fRenderFunc = &voFont::IRenderCharNull;
    ri.fX = 0;
    ri.fMaxWidth = kMaxRenderValue;
    IRenderLoop(begin, static_cast<int32_t>(std::min<ptrdiff_t>(end - begin, kMaxRenderValue)));
    const int32_t width = ri.fX;
    ri = saved;
    return width;
}

void voFont::IRenderWrapped(const wchar_t* text, int32_t x) {
    voRenderInfo& ri = fRenderInfo;
    const wchar_t* p = text;
    ri.fVolatileStringPtr = p;
    if (*p == 0 || ri.fMaxHeight < fFontDescent)
        return;

    const bool halve = (ri.fFlags & kRenderScaleAA) != 0;
    const int32_t maxCharHeight =
        static_cast<int32_t>(std::min<uint32_t>(fMaxCharHeight, kMaxRenderValue));
    const int32_t lineHeight = (halve ? maxCharHeight >> 1 : maxCharHeight) + ri.fLineSpacing;
    const int32_t penX = ri.fX;
    const int32_t boxWidth = ri.fMaxWidth;
    const int32_t rightBound = x + boxWidth;
    const uint32_t justify = ri.fFlags & kRenderJustXMask;
    const voCharacter* firstGlyph = fCharacters.empty() ? nullptr : &fCharacters[0];

    auto leftKern = [halve](const voCharacter* c) {
        const int32_t k = c ? Trunc(c->fLeftKern) : 0;
        return halve ? k >> 1 : k;
    };
    auto cellWidth = [this, halve](const voCharacter* c) {
        const int32_t w = Trunc(double(fWidth) + (c ? c->fRightKern : 0.f));
        return halve ? w >> 1 : w;
    };

    bool firstLine = true;
    int16_t firstAscent = 0;
    int32_t lastBaseline = ri.fY;

    for (;;) {
        const int32_t indent = firstLine ? ri.fFirstLineIndent : 0;
        const int32_t available = boxWidth - indent;

        // Find where the line ends and where the next one starts.
        const wchar_t* drawEnd = nullptr;
        const wchar_t* resume = nullptr;
        bool wholeTextDown = false;
        {
            int32_t width = 0;
            const wchar_t* lastBreak = nullptr;
            const wchar_t* breakBeforeDots = nullptr; // last break before the current run of dots
            int dots = 0;
            const wchar_t* q = p;
            for (;; ++q) {
                if (*q == 0 || *q == L'\n') {
                    drawEnd = resume = q;
                    break;
                }
                const voCharacter* c = IGetChar(*q);
                if (!c)
                    c = firstGlyph; // characters without a glyph take the first one's metrics
                const int32_t before = width + leftKern(c);
                const int32_t cell = cellWidth(c);
                if (before + int32_t(fWidth) >= available || before + cell >= available) {
                    // Full: a word and its ellipsis move down together.
                    const wchar_t* at = lastBreak;
                    if (*q == L'.' && ((dots == 1 && q[1] == L'.') || dots == 2))
                        at = breakBeforeDots;
                    if (at) {
                        drawEnd = StaysOnLine(*at) ? at + 1 : at;
                        resume = at + 1;
                    } else if (firstLine && indent != 0) {
                        drawEnd = resume = p; // the indent leaves no room: start below
                        wholeTextDown = true;
                    } else if (q == p) {
                        drawEnd = resume = q + 1; // a glyph wider than the box still goes
                    } else {
                        drawEnd = resume = q; // no break: split the word
                    }
                    break;
                }
                width = before + cell;
                if (IsBreakChar(*q)) {
                    if (*q == L'.') {
                        if (dots == 0)
                            breakBeforeDots = lastBreak;
                        if (++dots == 3)
                            dots = 0;
                    } else {
                        dots = 0;
                    }
                    lastBreak = q;
                }
            }
        }

        // Draw the line.
        int32_t lineX = penX + indent;
        if (drawEnd > p) {
            switch (justify) {
            case kRenderJustXRight:
                lineX -= IMeasureRun(p, drawEnd);
                break;
            case kRenderJustXCenter:
                lineX -= IMeasureRun(p, drawEnd) >> 1;
                break;
            case kRenderJustXForceLeft:
                lineX -= leftKern(IGetChar(*p));
                break;
            default:
                break;
            }
            ri.fX = Sat16(lineX);
            ri.fMaxWidth = Sat16(int64_t(rightBound) - ri.fX);
            IRenderLoop(p, static_cast<int32_t>(std::min<ptrdiff_t>(drawEnd - p, kMaxRenderValue)));
        } else {
            ri.fX = Sat16(lineX);
        }
        ri.fLastX = ri.fX;
        ri.fFarthestX = std::max(ri.fFarthestX, ri.fX);
        lastBaseline = ri.fY;
        if (firstLine) {
            firstAscent = ri.fMaxAscent;
            firstLine = false;
        }

        // Skip the break characters after the break. The line feeds among
        // them (the one that ended the line included) each start a line;
        // a line that ended without one still takes one step down.
        const wchar_t* r = resume;
        int32_t lineFeeds = 0;
        if (!wholeTextDown) {
            for (; *r != 0 && IsBreakChar(*r); ++r) {
                if (*r == L'\n')
                    ++lineFeeds;
            }
        }
        p = r;
        ri.fVolatileStringPtr = p;
        if (*p == 0)
            break;

        bool stop = false;
        for (int32_t i = 0; i < std::max(1, lineFeeds); ++i) {
            const int32_t height = ri.fMaxHeight - lineHeight;
            if (height < fFontDescent) {
                stop = true;
                break;
            }
            ri.fY = Sat16(int32_t(ri.fY) + lineHeight);
            ri.fMaxHeight = Sat16(height);
            ri.fX = Sat16(penX);
            ri.fLastX = ri.fX;
            ri.fLastY = ri.fY;
            lastBaseline = ri.fY;
        }
        if (stop)
            break;
    }

    ri.fMaxAscent = firstAscent;
    ri.fY = Sat16(int64_t(lastBaseline) + fFontDescent);
}

// ---- Glyph renderers ----

uint8_t* voFont::IDestPixel(int32_t x, int32_t y) const {
    if (!fRenderInfo.fDestPtr || x < 0 || y < 0 || x >= fDestWidth || y >= fDestHeight)
        return nullptr;
    return fRenderInfo.fDestPtr + uint64_t(y) * fRenderInfo.fDestStride + uint64_t(x) * 4;
}

void voFont::IRenderCharNull(const voCharacter& c) {
    (void)c;
}

template <class Op>
void voFont::IForEach8BitPixel(const voCharacter& c, Op op) {
    const voRenderInfo& ri = fRenderInfo;
    const int32_t top = ri.fY - c.fBaseline;
    int32_t rowStart = std::max(0, ri.fClipRect.fY - top);
    int32_t rowEnd =
        static_cast<int32_t>(std::min<int64_t>(c.fHeight, int64_t(c.fBaseline) + ri.fMaxHeight));
    int32_t colStart = std::max(0, ri.fClipRect.fX - ri.fX);
    int32_t colEnd = static_cast<int32_t>(std::min<int64_t>(fWidth, ri.fMaxWidth));
    // Never outside the destination image.
    rowStart = std::max(rowStart, -top);
    rowEnd = std::min(rowEnd, fDestHeight - top);
    colStart = std::max(colStart, -int32_t(ri.fX));
    colEnd = std::min(colEnd, fDestWidth - ri.fX);

    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    for (int32_t row = rowStart; row < rowEnd; ++row) {
        const uint8_t* src = glyph + uint64_t(row) * fWidth;
        uint8_t* dst = ri.fDestPtr + uint64_t(top + row) * ri.fDestStride;
        for (int32_t col = colStart; col < colEnd; ++col) {
            const uint32_t g = src[col];
            if (g != 0)
                op(g, dst + uint64_t(ri.fX + col) * 4);
        }
    }
}

void voFont::IRenderChar8To32(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        if (g == 255) {
            voPixel32::Store(d, color);
            return;
        }
        const uint32_t u = alpha * g / 255;
        for (int ch : {kB, kG, kR})
            d[ch] = static_cast<uint8_t>(((d[ch] * (255 - u)) >> 8) +
                                         (voPixel32::Channel(color, ch) * u / 256));
    });
}

void voFont::IRenderChar8To32Alpha(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        if (g == 255)
            voPixel32::Store(d, color);
        else
            voPixel32::Store(d, (alpha * g / 255) << 24 | (color & 0x00FFFFFF));
    });
}

void voFont::IRenderChar8To32FullAlpha(const voCharacter& c) {
    const uint32_t rgb = fRenderInfo.fColor & 0x00FFFFFF;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) { voPixel32::Store(d, g << 24 | rgb); });
}

void voFont::IRenderChar8To32AlphaPremultiplied(const voCharacter& c) {
    const uint32_t color = fRenderInfo.fColor;
    const uint32_t alpha = color >> 24;
    IForEach8BitPixel(c, [&](uint32_t g, uint8_t* d) {
        const uint32_t a = alpha == 255 ? g : (g * alpha + 127) / 255;
        for (int ch : {kB, kG, kR})
            d[ch] = static_cast<uint8_t>((voPixel32::Channel(color, ch) * a + 127) / 255);
        d[kA] = static_cast<uint8_t>(a);
    });
}

void voFont::IRenderChar8To32AlphaPremShadow(const voCharacter& c) {
    // Weights of the 5x5 neighbourhood, by vertical then horizontal offset
    // -2..+2: the rows just above a pixel weigh most, so the shadow falls
    // below the glyph.
    static constexpr uint32_t kKernel[5][5] = {
        {1, 2, 2, 2, 1}, {1, 13, 13, 13, 1}, {1, 10, 10, 10, 1}, {1, 7, 7, 7, 1}, {1, 1, 1, 1, 1},
    };

    const voRenderInfo& ri = fRenderInfo;
    const uint32_t color = ri.fColor;
    const uint32_t alpha = color >> 24;
    if (alpha == 0)
        return;
    const int32_t strength =
        220 - ((voPixel32::Channel(color, kB) + 2 * voPixel32::Channel(color, kR) +
                4 * voPixel32::Channel(color, kG)) >>
               4);

    const int32_t height = static_cast<int32_t>(c.fHeight);
    const int32_t width = static_cast<int32_t>(fWidth);
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    auto value = [&](int32_t gx, int32_t gy) -> uint32_t {
        if (gx < 0 || gy < 0 || gx >= width || gy >= height)
            return 0;
        return glyph[uint64_t(gy) * fWidth + gx];
    };

    const int32_t top = ri.fY - c.fBaseline;
    int32_t rowStart = std::max(-2, ri.fClipRect.fY - top);
    int32_t rowEnd =
        static_cast<int32_t>(std::min<int64_t>(height + 2, int64_t(c.fBaseline) + ri.fMaxHeight));
    int32_t colStart = std::max(-2, ri.fClipRect.fX - ri.fX);
    int32_t colEnd = std::min<int32_t>(width + 2, ri.fMaxWidth);
    rowStart = std::max(rowStart, -top);
    rowEnd = std::min(rowEnd, fDestHeight - top);
    colStart = std::max(colStart, -int32_t(ri.fX));
    colEnd = std::min(colEnd, fDestWidth - ri.fX);

    for (int32_t gy = rowStart; gy < rowEnd; ++gy) {
        for (int32_t gx = colStart; gx < colEnd; ++gx) {
            uint32_t sum = 0;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    sum += kKernel[dy + 2][dx + 2] * value(gx + dx, gy + dy);
            uint32_t v = std::min<uint32_t>(strength, (sum * strength) >> 13);
            uint32_t w = value(gx, gy);
            if (alpha < 255) {
                v = (alpha * v + 127) / 255;
                w = (w * alpha + 127) / 255;
            }
            const uint32_t combined = v + w - (v * w + 127) / 255;
            uint8_t* d = IDestPixel(ri.fX + gx, top + gy);
            if (!d || combined <= d[kA])
                continue;
            for (int ch : {kB, kG, kR})
                d[ch] = static_cast<uint8_t>((voPixel32::Channel(color, ch) * w + 127) / 255);
            d[kA] = static_cast<uint8_t>(combined);
        }
    }
}

void voFont::IRenderChar1To32(const voCharacter& c) {
    const voRenderInfo& ri = fRenderInfo;
    const int64_t height = c.fHeight;
    const int32_t baseline = c.fBaseline;
    if (!(height - baseline < ri.fMaxHeight && ri.fY >= baseline))
        return;

    const uint32_t color = ri.fColor;
    const bool italic = (ri.fFlags & kRenderItalic) != 0;
    const int32_t cols = ri.fNumCols;
    const int32_t top = ri.fY - baseline;
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    for (int64_t row = 0; row < height; ++row) {
        const int32_t shift = italic ? static_cast<int32_t>((height - row) >> 1) : 0;
        const uint8_t* src = glyph + row * cols;
        for (int32_t b = 0; b < cols; ++b) {
            const uint8_t bits = src[b];
            for (int32_t bit = 0; bits != 0 && bit < 8; ++bit) {
                if (!(bits & (0x80 >> bit)))
                    continue;
                // Whole rows are drawn, but never past the destination row.
                if (uint8_t* d = IDestPixel(ri.fX + b * 8 + bit + shift, top + int32_t(row)))
                    voPixel32::Store(d, color);
            }
        }
    }
}

void voFont::IRenderChar1To32AA(const voCharacter& c) {
    const voRenderInfo& ri = fRenderInfo;
    const int64_t height = c.fHeight;
    const int32_t baseline = c.fBaseline >> 1;
    if (!((height >> 1) - baseline < ri.fMaxHeight && ri.fY >= baseline))
        return;

    const uint32_t color = ri.fColor;
    const bool italic = (ri.fFlags & kRenderItalic) != 0;
    const int32_t cols = ri.fNumCols;
    const int32_t bitsWide = cols * 8;
    const int32_t top = ri.fY - baseline;
    const uint8_t* glyph = fBMapData.data() + c.fBitmapOff;
    auto bit = [&](int64_t row, int32_t col) -> uint32_t {
        if (row >= height || col >= bitsWide)
            return 0;
        return (glyph[row * cols + (col >> 3)] >> (7 - (col & 7))) & 1;
    };

    for (int64_t row = 0; row < height; row += 2) {
        const int32_t shift = italic ? static_cast<int32_t>((height - row) >> 2) : 0;
        const int32_t y = top + static_cast<int32_t>(row >> 1);
        for (int32_t col = 0; col < bitsWide; col += 2) {
            const uint32_t count =
                bit(row, col) + bit(row, col + 1) + bit(row + 1, col) + bit(row + 1, col + 1);
            if (count == 0)
                continue;
            uint8_t* d = IDestPixel(ri.fX + (col >> 1) + shift, y);
            if (!d)
                continue;
            if (count == 4) {
                voPixel32::Store(d, color);
                continue;
            }
            for (int ch : {kB, kG, kR, kA}) {
                const uint32_t s = voPixel32::Channel(color, ch);
                const uint32_t o = d[ch];
                uint32_t v;
                if (count == 3)
                    v = (s >> 1) + (s >> 2) + (o >> 2);
                else if (count == 2)
                    v = (s >> 1) + (o >> 1);
                else
                    v = (s >> 2) + (o >> 1) + (o >> 2);
                d[ch] = static_cast<uint8_t>(v);
            }
        }
    }
}
