/*
 * Draws a scrolling line graph straight into the pixels of a 32-bit image. ClearData paints the
 * background and axes; each AddData call then shifts the plot left by one column and fills the
 * column freed at the right. fLastValues keeps the heights of the last column between calls, so
 * that neighbouring columns join into a line. Without a usable image the drawing methods return
 * early.
 */
#include "voPlate.h"

#include "CoreLib/stFormat.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"

#include <algorithm>
#include <cstring>

namespace {

// Digit patterns, 3 cells wide and 5 high, rows from the top; bit 2 is the
// left cell.
constexpr uint8_t kDigits[10][5] = {
    {07, 05, 05, 05, 07}, // 0
    {02, 06, 02, 02, 07}, // 1
    {07, 01, 02, 04, 07}, // 2
    {07, 01, 07, 01, 07}, // 3
    {05, 05, 07, 01, 01}, // 4
    {07, 04, 07, 01, 07}, // 5
    {07, 04, 07, 05, 07}, // 6
    {07, 01, 01, 01, 01}, // 7
    {07, 05, 07, 05, 07}, // 8
    {07, 05, 07, 01, 01}, // 9
};

// The pixels of a 32-bit image, with writes off the image dropped.
struct Pixels {
    // fBase stays null unless every test passes, so Valid() answers for all of them.
    explicit Pixels(voMipmap* mip) {
        if (mip && mip->GetImage() && mip->GetPixelSize() == 32 && mip->GetWidth() > 0 &&
            mip->GetHeight() > 0) {
            fBase = mip->GetImage();
            fWidth = mip->GetWidth();
            fHeight = mip->GetHeight();
            fRowBytes = mip->GetRowBytes();
        }
    }
    bool Valid() const { return fBase != nullptr; }
    uint8_t* At(uint32_t x, uint32_t y) const {
        return fBase + size_t(y) * fRowBytes + size_t(x) * 4;
    }
    // Signed 64-bit coordinates let callers subtract freely: with a width of 3, W - 4 is -1 and is
    // dropped instead of wrapping round.
    void Set(int64_t x, int64_t y, uint32_t argb) const {
        if (x >= 0 && y >= 0 && x < int64_t(fWidth) && y < int64_t(fHeight))
            voPixel32::Store(At(uint32_t(x), uint32_t(y)), argb);
    }

    uint8_t* fBase = nullptr;
    uint32_t fWidth = 0, fHeight = 0, fRowBytes = 0;
};

} // namespace

void voGraphPlate::SetDataRange(uint32_t min, uint32_t max) {
    // Resets the labels as well, so separate labels must be set after the range. AddData scales by
    // the labels, not by fMin and fMax.
    fMin = fLabelMin = min;
    fMax = fLabelMax = max;
}

void voGraphPlate::SetDataLabels(uint32_t min, uint32_t max) {
    fLabelMin = min;
    fLabelMax = max;
}

void voGraphPlate::SetColors(uint32_t bgHexColor, uint32_t axesHexColor, uint32_t graphHexColor) {
    fBGHexColor = bgHexColor;
    fAxesHexColor = axesHexColor;
    fGraphHexColor = graphHexColor;
}

void voGraphPlate::IMarkDirty() {
    if (fMipmap)
        fMipmap->MakeDirty();
}

void voGraphPlate::ClearData() {
    const Pixels px(fMipmap);
    if (!px.Valid())
        return;
    // In a 100 by 50 image the axes are column 1 and row 47, and the area that AddData scrolls is
    // columns 2 to 97 of rows 1 to 46.
    const int64_t W = px.fWidth, H = px.fHeight;
    for (uint32_t y = 0; y < px.fHeight; ++y)
        for (uint32_t x = 0; x < px.fWidth; ++x)
            voPixel32::Store(px.At(x, y), fBGHexColor);

    px.Set(0, 1, fAxesHexColor);
    for (int64_t y = 1; y <= H - 4; ++y)
        px.Set(1, y, fAxesHexColor);
    for (int64_t x = 1; x <= W - 4; ++x)
        px.Set(x, H - 3, fAxesHexColor);
    px.Set(0, H - 2, fAxesHexColor);
    px.Set(W - 4, H - 2, fAxesHexColor);
    IMarkDirty();
}

void voGraphPlate::AddData(int32_t value1, int32_t value2, int32_t value3, int32_t value4) {
    std::vector<int32_t> values;
    // -1 marks an unused value. The others close up, so 5, -1, 7, -1 becomes 5, 7 and the 7 takes
    // the second colour.
    for (int32_t v : {value1, value2, value3, value4})
        if (v != -1)
            values.push_back(v);
    AddData(values);
}

void voGraphPlate::AddData(const std::vector<int32_t>& values) {
    const Pixels px(fMipmap);
    // A graph needs its axes, one column to scroll and room for the labels.
    if (!px.Valid() || px.fWidth < 6 || px.fHeight < 5)
        return;
    const uint32_t W = px.fWidth, H = px.fHeight;
    const int32_t graphRows = int32_t(H) - 4;

    while (fDataHexColors.size() < values.size())
        fDataHexColors.push_back(0xFF00FF00);
    if (fLastValues.size() < values.size())
        fLastValues.resize(values.size(), 0);

    // Heights and the span each line covers in the new column, from the
    // previous column's height to this one's.
    const uint32_t lo = std::min(fLabelMin, fLabelMax), hi = std::max(fLabelMin, fLabelMax);
    // In doubles the + 1 cannot wrap, and it keeps the divisor above 0 when both labels are equal.
    // With labels 0 and 99 and 46 graph rows, a value of 50 gives height 23; if the last height
    // was also 23, the span is 22 to 23.
    const double range = double(hi) - double(lo) + 1.0;
    std::vector<int32_t> heights(values.size()), spanLo(values.size()), spanHi(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t v = std::clamp<int64_t>(values[i], lo, hi);
        heights[i] = int32_t(double(graphRows) * double(v) / range);
        spanLo[i] = std::min(heights[i], fLastValues[i]) - 1;
        spanHi[i] = std::max(heights[i], fLastValues[i]);
    }

    // The labels lie inside the scrolled area, so they are painted out first, or the shift would
    // smear them to the left; they are drawn again after the loop. For H below 13, H - 13 wraps to
    // a huge row and Set drops the pixels.
    IDrawNumber(3, H - 13, fLabelMin, fBGHexColor);
    IDrawNumber(3, 2, fLabelMax, fBGHexColor);

    // Grid: a counter that reaches 8 over the graph's rows; each step of its
    // integer part starts a two-row line, the middle one (4) opaque.
    const float step = 8.0f / float(graphRows);
    // With 64 graph rows step is 0.125: lines start at rows 8, 16 and so on, and the opaque one
    // covers rows 32 and 33.
    float counter = 0.0f;
    int32_t lastStep = 0;
    int32_t gridRowsLeft = 0;
    bool brightGrid = false;
    for (uint32_t row = 1; row <= H - 4; ++row) {
        const int32_t l = int32_t(H) - 3 - int32_t(row);
        // Source and destination overlap, which memmove allows and memcpy does not.
        std::memmove(px.At(2, row), px.At(3, row), size_t(W - 5) * 4);

        counter += step;
        if (int32_t(counter) != lastStep) {
            lastStep = int32_t(counter);
            gridRowsLeft = 2;
            brightGrid = lastStep == 4;
        }
        uint32_t color = fBGHexColor;
        // The first line that covers the row wins, so lower indexes lie on top.
        size_t line = 0;
        while (line < values.size() && !(l >= spanLo[line] && l <= spanHi[line]))
            ++line;
        if (line < values.size())
            color = fDataHexColors[line];
        else if (gridRowsLeft > 0)
            color = brightGrid ? (fGraphHexColor | 0xFF000000) : fGraphHexColor;
        if (gridRowsLeft > 0)
            --gridRowsLeft;
        voPixel32::Store(px.At(W - 3, row), color);
    }

    IDrawNumber(3, H - 13, fLabelMin, fAxesHexColor);
    IDrawNumber(3, 2, fLabelMax, fAxesHexColor);
    for (size_t i = 0; i < values.size(); ++i)
        fLastValues[i] = heights[i];
    IMarkDirty();
}

void voGraphPlate::IDrawNumber(uint32_t x, uint32_t y, uint32_t number, uint32_t color) {
    const Pixels px(fMipmap);
    if (!px.Valid())
        return;
    const ST::string text = ST::format("{}", number);
    int64_t left = x;
    for (char c : text.view()) {
        if (c < '0' || c > '9')
            continue;
        // Each cell becomes 2 by 2 pixels, so a digit is 6 wide and 10 high, and the advance of 7
        // leaves a gap of one. From x = 3, the number 42 fills columns 3 to 8 and 10 to 15.
        const uint8_t* rows = kDigits[c - '0'];
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 3; ++col) {
                if (!(rows[r] & (4 >> col)))
                    continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        px.Set(left + col * 2 + dx, int64_t(y) + r * 2 + dy, color);
            }
        left += 7;
    }
}
