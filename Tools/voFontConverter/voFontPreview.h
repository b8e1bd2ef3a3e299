// voFontPreview: the font converter's sample line, drawn with the engine's
// own font renderer.
//
// A framed panel that renders the sample text with the current font into an
// engine image as large as the widget, centred vertically on a grey
// baseline guide from x 8, and shows it; without a font it shows the
// background colour. It holds a reference on the font it shows, so that a
// redraw (a resize, say, while a message box is up) never draws a font the
// converter has let go; the converter, which owns the current font, calls
// Update whenever it replaces it. GUI thread only.
#pragma once

#include "CoreLib/crRefCnt.h"

#include <QFrame>
#include <QImage>
#include <QString>

class voFont;

class voFontPreview : public QFrame {
public:
    explicit voFontPreview(QWidget* parent = nullptr);
    ~voFontPreview() override;

    // Remembers font (or none) and text and redraws the image.
    void Update(voFont* font, const QString& text);
    const QImage& GetImage() const { return fPreview; }

    QColor GetBackgroundColor() const { return palette().color(QPalette::Window); }
    QColor GetFontColor() const { return palette().color(QPalette::Text); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    crRef<voFont> fFont; // the font shown, or none
    QString fText;
    QImage fPreview;
};
