// vfGUIMultiLineEditCtrl: measuring ranges of the coded text, wrapping the
// text into display lines, shifting line starts after an edit, and finding
// the position under a point.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "vfGameGUIMgr/vfGUIMultiLineEditCodes.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"

#include <algorithm>

using vfMLEdit::IsBreakChar;
using vfMLEdit::IsCodeChar;

void vfGUIMultiLineEditCtrl::IFindStateAt(int32_t start, crColorRGBA* color, uint8_t* style) {
    start = std::clamp(start, 0, ISize());
    // The nearest earlier walk to end at.
    int32_t knownPos = -1;
    WalkState known;
    if (auto it = fWalkStates.upper_bound(start); it != fWalkStates.begin()) {
        --it;
        knownPos = it->first;
        known = it->second;
    }
    int32_t colorAt = -1, styleAt = -1;
    bool haveColor = false, haveStyle = false;
    for (int32_t p = start; !(haveColor && haveStyle);) {
        if (p == knownPos) {
            if (!haveColor)
                colorAt = known.colorAt;
            if (!haveStyle)
                styleAt = known.styleAt;
            break;
        }
        if (ICodeAt(p)) {
            if (IAt(p) == kColorCodeChar && !haveColor) {
                colorAt = p;
                haveColor = true;
            } else if (IAt(p) == kStyleCodeChar && !haveStyle) {
                styleAt = p;
                haveStyle = true;
            }
        }
        if (p <= 0)
            break;
        p = std::max(0, p - IUnitBefore(p));
    }
    if (knownPos != start) {
        if (fWalkStates.size() >= kMaxWalkStates)
            fWalkStates.clear();
        fWalkStates[start] = WalkState{colorAt, styleAt};
    }
    *color = colorAt >= 0 ? IColorOfCode(colorAt) : fFontColor;
    *style = styleAt >= 0 ? static_cast<uint8_t>(IAt(styleAt + 1) & 0xFF) : fFontStyle;
}

void vfGUIMultiLineEditCtrl::ISetMapFont(uint8_t style) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return;
    vfGUIColorScheme* scheme = GetColorScheme();
    const uint8_t flags = static_cast<uint8_t>(style | (scheme ? scheme->fFontFlags : 0));
    const bool antiAlias = !HasFlag(kXparentBgnd);
    // The cache lookup is skipped when nothing changes: layout sets the
    // font for every measured range.
    if (map->GetCurrFont() && map->GetFontFace() == fFontFace && map->GetFontSize() == fFontSize &&
        map->GetFontFlags() == flags && map->GetFontAntiAliasRGB() == antiAlias)
        return;
    map->SetFont(fFontFace, fFontSize, flags, antiAlias);
}

uint16_t vfGUIMultiLineEditCtrl::IRenderLine(uint16_t x, uint16_t y, int32_t start, int32_t end,
                                             bool measureOnly) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return x;
    const int32_t n = ISize();
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    crColorRGBA color;
    uint8_t style = 0;
    IFindStateAt(start, &color, &style);
    const bool block = HasFlag(kXparentBgnd);
    map->SetTextColor(color, block);
    ISetMapFont(style);

    int32_t pen = x;
    for (int32_t p = start; p < end;) {
        const wchar_t c = fBuffer[static_cast<size_t>(p)];
        if (const int32_t code = ICodeAt(p)) {
            if (c == kColorCodeChar && !measureOnly)
                map->SetTextColor(IColorOfCode(p), block);
            else if (c == kStyleCodeChar && !measureOnly)
                ISetMapFont(static_cast<uint8_t>(IAt(p + 1) & 0xFF));
            p += code;
            continue;
        }
        if (c == L'\t') {
            pen += kTabWidth;
            ++p;
            continue;
        }
        if (c == L'\n')
            break;
        int32_t q = p + 1;
        while (q < end) {
            const wchar_t d = fBuffer[static_cast<size_t>(q)];
            if (d == L'\t' || d == L'\n' || (IsCodeChar(d) && ICodeAt(q)))
                break;
            ++q;
        }
        const std::wstring run(fBuffer.data() + p, static_cast<size_t>(q - p));
        if (!measureOnly && pen >= 0 && pen <= 0xFFFF)
            map->DrawString(static_cast<uint16_t>(pen), y, run);
        pen += map->CalcStringWidth(run);
        p = q;
    }
    return static_cast<uint16_t>(pen);
}

// ---- Layout ------------------------------------------------------------------------

// Measures the coded text from a fixed start as IRenderLine measures it (in
// the style in force at the start; codes measure nothing, a tab 16 pixels,
// a newline ends the measure, and the runs between them measure as the font
// measures them), growing one unit at a time: the layout finds where a line
// passes its width, and a point its position, in one pass forward instead
// of measuring every leading part of the line anew.
class vfMLLineMeasure {
public:
    vfMLLineMeasure(vfGUIMultiLineEditCtrl& ctrl, int32_t start) : fCtrl(ctrl) {
        fPos = std::clamp(start, 0, ctrl.ISize());
        crColorRGBA color;
        uint8_t style = 0;
        ctrl.IFindStateAt(fPos, &color, &style);
        ctrl.ISetMapFont(style);
        voDynamicTextMap* map = ctrl.GetDynTextMap();
        fFont = map ? map->GetCurrFont() : nullptr;
    }

    // The measure of [start, to), for a to at or after the one asked
    // before: what IRenderLine(0, 0, start, to, true) adds to its x.
    int32_t To(int32_t to) {
        to = std::min(to, fCtrl.ISize());
        while (fPos < to && !fStopped) {
            const wchar_t c = fCtrl.fBuffer[static_cast<size_t>(fPos)];
            if (const int32_t code = fCtrl.ICodeAt(fPos)) {
                IEndRun();
                fPos += code;
            } else if (c == L'\t') {
                IEndRun();
                fDone += vfGUIMultiLineEditCtrl::kTabWidth;
                ++fPos;
            } else if (c == L'\n') {
                IEndRun();
                fStopped = true;
            } else {
                if (!fInRun && fFont)
                    fRun = fFont->BeginMeasure(c);
                fInRun = true;
                if (fFont)
                    fFont->MeasureChar(fRun, c);
                ++fPos;
            }
        }
        return fDone + (fInRun ? fRun.Width() : 0);
    }

private:
    void IEndRun() {
        if (fInRun)
            fDone += fRun.Width();
        fInRun = false;
        fRun = voFont::voMeasurePen();
    }

    vfGUIMultiLineEditCtrl& fCtrl;
    const voFont* fFont = nullptr; // null: every run measures 0
    int32_t fPos = 0;              // measured up to here
    int32_t fDone = 0;             // the finished runs and tabs
    bool fInRun = false;           // fRun measures the run that fPos is in
    voFont::voMeasurePen fRun;
    bool fStopped = false; // a newline ended the measure
};

int32_t vfGUIMultiLineEditCtrl::INextLineStart(int32_t pos, int32_t usable) {
    const int32_t n = ISize();
    vfMLLineMeasure measure(*this, pos);
    const auto fits = [&](int32_t to) {
        return fLeftMargin + int32_t(uint16_t(measure.To(to))) < usable;
    };
    // Words join the line while it fits. Each word, with the break
    // characters after it, is measured one unit at a time and only as far
    // as the line still fits, so that a word far wider than the line costs
    // what the part of it on this line costs.
    for (int32_t p = pos;;) {
        const wchar_t c = IAt(p);
        if (p >= n || c == L'\n' || c == L'\0')
            return p + 1;
        int32_t q = p;
        bool fitted = true;
        while (fitted && q < n && !IsBreakChar(IAt(q)) && IAt(q) != L'\0') {
            const int32_t to = q + IUnitAt(q);
            if ((fitted = fits(to)))
                q = to;
        }
        while (fitted && q < n && (IsBreakChar(IAt(q)) || IAt(q) == L'\0') && IAt(q) != L'\n') {
            if ((fitted = fits(q + 1)))
                ++q;
        }
        if (fitted) {
            p = q;
            continue;
        }
        if (p > pos)
            return p; // the word that does not fit starts the next line
        // Not even the first word fits: it is cut after its last unit that
        // does. Every line takes at least one unit, so a width of nothing or
        // a glyph wider than the control still ends the layout.
        const int32_t next = q > pos ? q : pos + IUnitAt(pos);
        // A cut that leaves nothing after it ends the text on this line.
        return next >= n ? n + 1 : next;
    }
}

int32_t vfGUIMultiLineEditCtrl::IRecalcLineStarts(int32_t startLine, bool force) {
    if (fPrevCtrl) {
        // The chain's line starts live in its first control, which hands
        // them down to every later one.
        IUpdateBuffer();
        return IFirst()->IRecalcLineStarts(startLine, force);
    }
    voDynamicTextMap* map = GetDynTextMap();
    if (!map) {
        fLineStarts.clear();
        IUpdateScrollRange();
        return -1;
    }
    const int32_t n = ISize();
    const int32_t stored = static_cast<int32_t>(fLineStarts.size());
    int32_t line = 0, pos = 0;
    if (startLine >= stored) {
        force = true;
    } else if (startLine > 0) {
        line = startLine - 1;
        pos = fLineStarts[static_cast<size_t>(line)];
    }
    startLine = std::max(startLine, 0);
    int32_t firstRedraw = line;
    const int32_t usable = std::max(0, int32_t(uint16_t(map->GetVisibleWidth())) - fRightMargin);

    bool whole = true;
    while (pos <= n) {
        if (line < static_cast<int32_t>(fLineStarts.size())) {
            if (fLineStarts[static_cast<size_t>(line)] == pos) {
                if (line == startLine)
                    firstRedraw = startLine;
                else if (line > startLine && !force) {
                    whole = false;
                    break;
                }
            }
            fLineStarts[static_cast<size_t>(line)] = pos;
        } else {
            fLineStarts.push_back(pos);
        }
        ++line;
        pos = INextLineStart(pos, usable);
    }
    if (whole)
        fLineStarts.resize(static_cast<size_t>(line));
    const int32_t lastLaid = line - 1;

    IUpdateScrollRange();
    if (fReadyToRender && fCanUpdate)
        IUpdate(firstRedraw,
                whole ? std::max(lastLaid, int32_t(fLineStarts.size()) - 1) : lastLaid);
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(fLineStarts);
    return line;
}

void vfGUIMultiLineEditCtrl::IRecalcFromCursor(bool force) {
    IRecalcLineStarts(ILineOf(fCursorPos), force);
}

void vfGUIMultiLineEditCtrl::IOffsetLineStarts(int32_t position, int32_t offset) {
    if (fPrevCtrl) {
        IFirst()->IOffsetLineStarts(position, offset);
        return;
    }
    if (fLineStarts.empty())
        return;
    const int32_t line = ILineOf(position);
    if (line + 1 < static_cast<int32_t>(fLineStarts.size()) &&
        fLineStarts[static_cast<size_t>(line)] >=
            fLineStarts[static_cast<size_t>(line) + 1] + offset) {
        IRecalcLineStarts(line, true);
        return;
    }
    for (int32_t& start : fLineStarts) {
        if (start > position)
            start += offset;
    }
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(fLineStarts);
}

int32_t vfGUIMultiLineEditCtrl::ILineOf(int32_t position) const {
    const auto it = std::upper_bound(fLineStarts.begin(), fLineStarts.end(), position);
    return it == fLineStarts.begin() ? 0 : static_cast<int32_t>(it - fLineStarts.begin()) - 1;
}

int32_t vfGUIMultiLineEditCtrl::ILineEnd(int32_t i) const {
    if (i + 1 < static_cast<int32_t>(fLineStarts.size()))
        return fLineStarts[static_cast<size_t>(i) + 1];
    return ISize() + 1;
}

int32_t vfGUIMultiLineEditCtrl::ICalcNumVisibleLines() const {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || fLineHeight == 0)
        return 0;
    const int32_t h = static_cast<int32_t>(map->GetVisibleHeight()) + fLineHeight - 1 -
                      fBottomMargin - fTopMargin;
    return h > 0 ? h / fLineHeight : 0;
}

int32_t vfGUIMultiLineEditCtrl::GetLastVisibleLine() const {
    const int32_t first = fPrevCtrl ? fPrevCtrl->GetLastVisibleLine() : fScrollPos;
    if (!GetDynTextMap() || fLineHeight == 0)
        return first - 1;
    return first + ICalcNumVisibleLines() - 1;
}

bool vfGUIMultiLineEditCtrl::ShowingEndOfBuffer() const {
    const int32_t first = fPrevCtrl ? fPrevCtrl->GetLastVisibleLine() : fScrollPos;
    return static_cast<int32_t>(fLineStarts.size()) < first + ICalcNumVisibleLines();
}

int32_t vfGUIMultiLineEditCtrl::IPointToPosition(int16_t x, int16_t y, bool searchOutside) {
    if (fPrevCtrl)
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    const int32_t n = ISize();
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    if (lines == 0 || fLineHeight == 0)
        return n;
    int32_t from = 0, to = lines - 1;
    if (!searchOutside) {
        from = std::max(fScrollPos, 0);
        to = std::min(fScrollPos + ICalcNumVisibleLines(), lines - 1);
    }
    for (int32_t i = from; i <= to; ++i) {
        const int32_t lineY = fTopMargin + (i - fScrollPos) * fLineHeight;
        if (y < lineY || y >= lineY + fLineHeight)
            continue;
        const int32_t start = fLineStarts[static_cast<size_t>(i)];
        const int32_t end = ILineEnd(i);
        if (end <= start)
            return std::max(start - 1, 0);
        // The first unit whose right edge passes x holds the point; a point
        // left of the text stays on its own line.
        vfMLLineMeasure measure(*this, start);
        const int32_t left = static_cast<uint16_t>(fLeftMargin);
        for (int32_t p = start; p < end - 1;) {
            const int32_t next = std::min(p + IUnitAt(p), end - 1);
            if (x < static_cast<uint16_t>(left + measure.To(next)))
                return std::clamp(p, 0, n);
            p = next;
        }
        return std::clamp(end - 1, 0, n);
    }
    return n;
}
