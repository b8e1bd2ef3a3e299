/*
 * Draws the sample once per change, not once per paint: Update renders into an engine surface and
 * copies that into a QImage, which paintEvent only blits. The font and text are kept so that a
 * resize can run Update again at the new size.
 */
#include "Tools/voFontConverter/voFontPreview.h"

#include "Tools/voQtCommon/voQtString.h"
#include "voGImage/voFont.h"
#include "voGImage/voMipmap.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

voFontPreview::voFontPreview(QWidget* parent) : QFrame(parent) {}

voFontPreview::~voFontPreview() = default;

void voFontPreview::Update(voFont* font, const QString& text) {
    fFont = font;
    fText = text;
    // At least one pixel each way: a widget of size 0 would give a null image and an empty range
    // for the baseline clamp.
    const int width = std::max(1, this->width());
    const int height = std::max(1, this->height());
    fPreview = QImage(width, height, QImage::Format_ARGB32);
    if (!fFont) {
        fPreview.fill(GetBackgroundColor());
        update();
        return;
    }

    const std::wstring wide = voFromQString(text).to_wchar();
    voMipmap surface(uint32_t(width), uint32_t(height), voMipmap::kARGB32Config, 1);
    const uint32_t background = GetBackgroundColor().rgba();
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(surface.GetImage() + size_t(y) * surface.GetRowBytes());
        std::fill(row, row + width, background);
    }

    fFont->SetRenderColor(GetFontColor().rgba());
    fFont->SetRenderFlag(voFont::kRenderClip, true);
    fFont->SetRenderClipRect(0, 0, int16_t(std::min(width, 0x7FFF)),
                             int16_t(std::min(height, 0x7FFF)));
    // Measure first, to centre the line.
    fFont->IRenderString(nullptr, 0, 0, wide.c_str(), true);
    const int textHeight =
        fFont->GetRenderInfo().fY + static_cast<uint16_t>(fFont->GetFontDescent());
    const int ascent = fFont->GetRenderInfo().fMaxAscent;
    // Height 100, text height 20 and ascent 15 put the baseline at 40 + 15 = 55. Text taller than
    // the panel could push it outside, so the clamp keeps the guide's row within the surface.
    const int baseline = std::clamp((height - textHeight) / 2 + ascent, 0, height - 1);

    auto* guide =
        reinterpret_cast<uint32_t*>(surface.GetImage() + size_t(baseline) * surface.GetRowBytes());
    for (int x = 8; x < width; ++x)
        guide[x] = 0xC0C0C0C0u;
    fFont->IRenderString(&surface, 8, uint16_t(baseline), wide.c_str(), false);

    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(surface.GetImage() +
                                                            size_t(y) * surface.GetRowBytes());
        auto* dst = reinterpret_cast<uint32_t*>(fPreview.scanLine(y));
        // Alpha is forced to opaque, as the guide's pixels, for one, carry only 0xC0.
        for (int x = 0; x < width; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    update();
}

void voFontPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, fPreview);
}

// Before the first Update there is no font, so this just fills the background.
void voFontPreview::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Update(fFont.Get(), fText);
}
