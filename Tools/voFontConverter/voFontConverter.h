// voFontConverter: the font converter's main window.
//
// Turns Windows FNT, BDF and outline fonts into the engine's bitmap font and
// saves them as ".v2f" files; opens ".v2f" files too. The window owns the
// current font (one reference on the keyed object; replacing the font or
// destroying the window lets it go; the preview holds a reference of its
// own on the font it shows), shows its properties, lets the face
// name, point size, bold and italic flags be changed and renders a sample
// line with it. Every open or import first replaces the font by an empty
// one; a font without characters is dropped, so export is possible exactly
// while the current font has characters.
//
// File choosers, the import dialogs and message boxes go through
// voDialogProvider. GUI thread only; imports run on it under a progress
// dialog with the window disabled, and the window shows the new font once
// the dialog has gone. A font file is written through a temporary file and
// replaces its target only when complete; a write that fails is reported.
#pragma once

#include "CoreLib/crRefCnt.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class Ui_MainDialog;
class voFont;
class voFontFreeType;

class voFontConverter : public QMainWindow {
    Q_OBJECT

public:
    explicit voFontConverter(QWidget* parent = nullptr);
    ~voFontConverter() override;

    // The image compiled in as ":/icon1.ico".
    static void InitResources();
    // The current font, or null.
    voFont* GetFont() const;

public slots:
    void OpenFNT();
    void OpenBDF();
    void OpenFON();
    void OpenTTF();
    void OpenV2F();
    void ExportV2F();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void IMakeNewFont();
    void IDropFont();
    void IUpdateInfo();
    void IImportFNT(const QString& path);
    void IImportBDF(const QString& path);
    void IImportFON(const QString& path);
    void IOpenV2F(const QString& path);
    void IImportFreeType(const QString& path);
    void IBatchFreeType(const QString& path);
    // One file chosen with the open dialog, or empty.
    QString IChooseFile(const QString& title, const QString& filter);

    std::unique_ptr<Ui_MainDialog> fUI;
    crRef<voFontFreeType> fFont; // the current font, or null
};
