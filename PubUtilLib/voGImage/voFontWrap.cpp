// The font's word-wrapped layout: lines broken at spaces and punctuation
// inside the wrap box, justified per line, with an ellipsis kept with its
// word.
#include "voGImage/voFont.h"

#include "voGImage/voFontRender.h"

#include <algorithm>
#include <cstddef>

namespace {

using voFontRender::kMaxRenderValue;
using voFontRender::Sat16;
using voFontRender::Trunc;

bool IsBreakChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L',' || c == L'.' || c == L';' || c == L'\n';
}

// Break characters that stay at the end of the line they break.
bool StaysOnLine(wchar_t c) {
    return c == L',' || c == L'.' || c == L';';
}

int32_t LeftKern(const voFont::voCharacter* c, bool halve) {
    const int32_t k = c ? Trunc(c->fLeftKern) : 0;
    return halve ? k >> 1 : k;
}

int32_t CellWidth(const voFont::voCharacter* c, uint32_t cellWidth, bool halve) {
    const int32_t w = Trunc(double(cellWidth) + (c ? c->fRightKern : 0.f));
    return halve ? w >> 1 : w;
}

} // namespace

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

voFont::voLineBreak voFont::IFindLineBreak(const wchar_t* p, int32_t available,
                                           bool indentedFirstLine) const {
    const bool halve = (fRenderInfo.fFlags & kRenderScaleAA) != 0;
    const voCharacter* firstGlyph = fCharacters.empty() ? nullptr : &fCharacters[0];
    voLineBreak found;
    int32_t width = 0;
    const wchar_t* lastBreak = nullptr;
    const wchar_t* breakBeforeDots = nullptr; // last break before the current run of dots
    int dots = 0;
    for (const wchar_t* q = p;; ++q) {
        if (*q == 0 || *q == L'\n') {
            found.fDrawEnd = found.fResume = q;
            return found;
        }
        const voCharacter* c = IGetChar(*q);
        if (!c)
            c = firstGlyph; // characters without a glyph take the first one's metrics
        const int32_t before = width + LeftKern(c, halve);
        const int32_t cell = CellWidth(c, fWidth, halve);
        if (before + int32_t(fWidth) >= available || before + cell >= available) {
            // Full: a word and its ellipsis move down together.
            const wchar_t* at = lastBreak;
            if (*q == L'.' && ((dots == 1 && q[1] == L'.') || dots == 2))
                at = breakBeforeDots;
            if (at) {
                found.fDrawEnd = StaysOnLine(*at) ? at + 1 : at;
                found.fResume = at + 1;
            } else if (indentedFirstLine) {
                found.fDrawEnd = found.fResume = p; // the indent leaves no room: start below
                found.fWholeTextDown = true;
            } else if (q == p) {
                found.fDrawEnd = found.fResume = q + 1; // a glyph wider than the box still goes
            } else {
                found.fDrawEnd = found.fResume = q; // no break: split the word
            }
            return found;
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

    bool firstLine = true;
    int16_t firstAscent = 0;
    int32_t lastBaseline = ri.fY;

    for (;;) {
        const int32_t indent = firstLine ? ri.fFirstLineIndent : 0;
        const int32_t available = boxWidth - indent;

        // Find where the line ends and where the next one starts.
        const voLineBreak lineBreak = IFindLineBreak(p, available, firstLine && indent != 0);
        const wchar_t* drawEnd = lineBreak.fDrawEnd;
        const wchar_t* resume = lineBreak.fResume;
        const bool wholeTextDown = lineBreak.fWholeTextDown;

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
                lineX -= LeftKern(IGetChar(*p), halve);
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
