#include "Tools/voFontConverter/voFontConverter.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "Tools/voFontConverter/voFontFreeType.h"
#include "Tools/voQtCommon/voAboutDialog.h"
#include "Tools/voQtCommon/voDialogProvider.h"
#include "Tools/voQtCommon/voQtString.h"
#include "ui_voFontConverter.h"
#include "ui_voFreeType.h"
#include "ui_voFreeTypeBatch.h"
#include "voFile/voFileReplacer.h"
#include "voGImage/voBDFConvertCallback.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QValidator>

#include <vector>

static void InitConverterResources() {
    // The resources live in a static library, whose initialiser the linker
    // would drop: registered by name instead.
    Q_INIT_RESOURCE(voFontConverter);
}

namespace {

// A progress dialog for the length of a scope, with its window disabled.
class ProgressRAII {
public:
    explicit ProgressRAII(QWidget* parent)
        : fParent(parent),
          fProgress(new QProgressDialog("Importing Font...", QString(), 0, 100, parent)) {
        fProgress->setAttribute(Qt::WA_DeleteOnClose);
        fProgress->setCancelButton(nullptr);
        fParent->setEnabled(false);
    }
    ~ProgressRAII() {
        fProgress->close();
        fParent->setEnabled(true);
    }
    ProgressRAII(const ProgressRAII&) = delete;
    ProgressRAII& operator=(const ProgressRAII&) = delete;

    void SetRange(int maximum) { fProgress->setRange(0, maximum); }
    void SetValue(int value) { fProgress->setValue(value); }

private:
    QWidget* fParent;
    QProgressDialog* fProgress; // deleted when it closes
};

// The importers' progress, shown in the progress dialog.
class voMyBDFCallback : public voBDFConvertCallback {
public:
    explicit voMyBDFCallback(QWidget* window) : fProgress(window) {}
    void NumChars(uint16_t count) override { fProgress.SetRange(count); }
    void CharDone() override {
        fProgress.SetValue(++fPoint);
        QApplication::processEvents();
    }

private:
    ProgressRAII fProgress;
    uint16_t fPoint = 0;
};

// Digits and spaces only; the empty text too.
class NumListValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input) {
            if (!(c.isDigit() && c.unicode() < 0x80) && c != ' ')
                return Invalid;
        }
        return Acceptable;
    }
};

constexpr int kBatchResult = 100;

void Error(QWidget* parent, const char* title, const char* text) {
    voDialogProvider::Get().Critical(parent, title, text);
}

// Writes the font as a ".v2f" file, which replaces the file there only once
// it is complete (a full disk leaves the old one); the message for a
// failure, or null.
const char* WriteFontFile(voFont* font, const voFileName& file) {
    bool opened = false;
    const bool written = voFileReplacer::WriteFileReplacing(file, [&](crStream* out) {
        opened = true;
        return font->WriteRaw(out);
    });
    if (written)
        return nullptr;
    return opened ? "Couldn't write the whole V2F file" : "Can't open file for writing";
}

// Wide enough for a number of count digits, whatever the style and font.
void FitDigits(QLineEdit* field, int count) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins text = field->textMargins();
    const QMargins contents = field->contentsMargins();
    // QLineEdit keeps two pixels free on either side of its text.
    const int width = field->fontMetrics().horizontalAdvance(QString(count, '0')) + 4 +
                      text.left() + text.right() + contents.left() + contents.right();
    field->setMinimumWidth(field->style()
                               ->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                  QSize(width, field->sizeHint().height()), field)
                               .width());
}

} // namespace

void voFontConverter::InitResources() {
    InitConverterResources();
}

voFontConverter::voFontConverter(QWidget* parent) : QMainWindow(parent), fUI(new Ui_MainDialog) {
    fUI->setupUi(this);
    setAcceptDrops(true);
    connect(fUI->fImportFNTAction, &QAction::triggered, this, &voFontConverter::OpenFNT);
    connect(fUI->fImportBDFAction, &QAction::triggered, this, &voFontConverter::OpenBDF);
    connect(fUI->fImportFONAction, &QAction::triggered, this, &voFontConverter::OpenFON);
    connect(fUI->fImportTTFAction, &QAction::triggered, this, &voFontConverter::OpenTTF);
    connect(fUI->fOpenAction, &QAction::triggered, this, &voFontConverter::OpenV2F);
    connect(fUI->fExportAction, &QAction::triggered, this, &voFontConverter::ExportV2F);
    connect(fUI->fExitAction, &QAction::triggered, this, &QWidget::close);
    connect(fUI->fAboutAction, &QAction::triggered, this, [this] {
        voShowAboutDialog(this, "voFontConverter\n\nA simple Vosmar 2.0 utility for converting "
                                "public\nfont formats into our own bitmap font format.");
    });
    connect(fUI->fExportButton, &QPushButton::clicked, this, &voFontConverter::ExportV2F);
    // The numbers shown whole: a bitmap of a large font is tens of
    // thousands of rows high.
    FitDigits(fUI->fStartingGlyph, 5);
    FitDigits(fUI->fGlyphCount, 5);
    FitDigits(fUI->fBitmapWidth, 5);
    FitDigits(fUI->fBitmapHeight, 7);
    FitDigits(fUI->fBPP, 2);
    fUI->fBPP->setMaximumWidth(fUI->fBPP->minimumWidth());
    connect(fUI->fSampleText, &QLineEdit::textChanged, this,
            [this](const QString& text) { fUI->fPreview->Update(fFont.Get(), text); });
}

voFontConverter::~voFontConverter() {
    fUI->fPreview->Update(nullptr, QString());
    IDropFont();
}

voFont* voFontConverter::GetFont() const {
    return fFont.Get();
}

// ---- Opening and importing ----

QString voFontConverter::IChooseFile(const QString& title, const QString& filter) {
    return voDialogProvider::Get().GetOpenFileName(this, title, QString(), filter);
}

void voFontConverter::OpenFNT() {
    const QString path =
        IChooseFile("Choose a FNT file to convert", "Windows FNT files (*.fnt);;All files (*.*)");
    if (!path.isEmpty())
        IImportFNT(path);
}

void voFontConverter::OpenBDF() {
    const QString path =
        IChooseFile("Choose a BDF file to convert", "Adobe BDF files (*.bdf);;All files (*.*)");
    if (!path.isEmpty())
        IImportBDF(path);
}

void voFontConverter::OpenFON() {
    const QString path = IChooseFile("Choose a FON file to convert",
                                     "Windows FON files (*.fon *.exe);;All files (*.*)");
    if (!path.isEmpty())
        IImportFON(path);
}

void voFontConverter::OpenTTF() {
    const QString path = IChooseFile("Choose a TrueType font to convert",
                                     "TrueType files (*.ttf *.ttc);;All files (*.*)");
    if (!path.isEmpty())
        IImportFreeType(path);
}

void voFontConverter::OpenV2F() {
    const QString path =
        IChooseFile("Choose a V2F file to open", "Vosmar 2 font files (*.v2f);;All files (*.*)");
    if (!path.isEmpty())
        IOpenV2F(path);
}

void voFontConverter::IDropFont() {
    fFont = nullptr;
}

void voFontConverter::IMakeNewFont() {
    fFont.Steal(new voFontFreeType);
}

void voFontConverter::IUpdateInfo() {
    if (fFont && fFont->GetNumChars() > 0) {
        fUI->fExportAction->setEnabled(true);
        fUI->fExportButton->setEnabled(true);
        fUI->fFaceName->setText(voToQString(fFont->GetFace()));
        fUI->fFontSize->setValue(fFont->GetSize());
        fUI->fStartingGlyph->setText(QString::number(fFont->GetFirstChar()));
        fUI->fGlyphCount->setText(QString::number(fFont->GetNumChars()));
        fUI->fBitmapWidth->setText(QString::number(fFont->GetWidth()));
        fUI->fBitmapHeight->setText(QString::number(fFont->GetHeight()));
        fUI->fBPP->setText(QString::number(fFont->GetBPP()));
        fUI->fBold->setChecked(fFont->IsFlagSet(voFont::kFlagBold));
        fUI->fItalic->setChecked(fFont->IsFlagSet(voFont::kFlagItalic));
        fUI->fPreview->Update(fFont.Get(), fUI->fSampleText->text());
        return;
    }
    IDropFont();
    fUI->fExportAction->setEnabled(false);
    fUI->fExportButton->setEnabled(false);
    for (QLineEdit* field : {fUI->fFaceName, fUI->fStartingGlyph, fUI->fGlyphCount,
                             fUI->fBitmapWidth, fUI->fBitmapHeight, fUI->fBPP})
        field->clear();
    fUI->fFontSize->setValue(0);
    fUI->fBold->setChecked(false);
    fUI->fItalic->setChecked(false);
    fUI->fPreview->Update(nullptr, QString());
}

void voFontConverter::IImportFNT(const QString& path) {
    IMakeNewFont();
    crUNIXStream stream;
    bool loaded = false;
    if (stream.Open(voFromQString(path), "rb"))
        loaded = fFont->LoadFromFNTStream(&stream);
    if (!loaded)
        Error(this, "ERROR", "Failure converting FNT file");
    IUpdateInfo();
}

void voFontConverter::IImportBDF(const QString& path) {
    IMakeNewFont();
    bool loaded = false;
    {
        // Closed before the font is shown: while it is up the window is
        // disabled, and the preview would take the disabled colours.
        voMyBDFCallback callback(this);
        loaded = fFont->LoadFromBDF(voFromQString(path), &callback);
    }
    if (!loaded)
        Error(this, "ERROR", "Failure converting BDF file");
    IUpdateInfo();
}

void voFontConverter::IImportFON(const QString& path) {
    (void)path; // no FON reader: the resources sit inside a Windows executable
    Error(this, "ERROR", "FON import is currently only available on 32-bit Windows OSes");
}

void voFontConverter::IOpenV2F(const QString& path) {
    IMakeNewFont();
    crUNIXStream stream;
    if (!stream.Open(voFromQString(path), "rb") || !fFont->ReadRaw(&stream))
        Error(this, "ERROR", "Failure opening V2F file");
    IUpdateInfo();
}

void voFontConverter::IImportFreeType(const QString& path) {
    voFontFreeType::Options options;
    QDialog dialog;
    Ui_FreeType form;
    form.setupUi(&dialog);
    auto* batch = form.fButtons->addButton("&Batch...", QDialogButtonBox::ResetRole);
    connect(form.fButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(form.fButtons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(batch, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kBatchResult); });
    form.fPointSize->setValue(options.fSize);
    form.fResolution->setValue(int(options.fScreenRes));
    form.fMonochrome->setChecked(options.fBitDepth == 1);
    form.fGrayscale->setChecked(options.fBitDepth != 1);

    const int result = voDialogProvider::Get().RunDialog(&dialog);
    options.fSize = static_cast<uint8_t>(form.fPointSize->value());
    options.fScreenRes = static_cast<uint32_t>(form.fResolution->value());
    options.fBitDepth = form.fMonochrome->isChecked() ? 1 : 8;
    if (result == QDialog::Rejected)
        return;
    if (result == kBatchResult) {
        IBatchFreeType(path);
        return;
    }

    IMakeNewFont();
    bool imported = false;
    {
        voMyBDFCallback callback(this); // closed before the font is shown
        imported = fFont->ImportFreeType(voFromQString(path), options, &callback);
    }
    if (!imported)
        Error(this, "ERROR", "Failure converting TrueType file");
    IUpdateInfo();
}

void voFontConverter::IBatchFreeType(const QString& path) {
    voFontFreeType::Options options;
    QDialog dialog;
    Ui_FreeTypeBatch form;
    form.setupUi(&dialog);
    form.fPointSizes->setValidator(new NumListValidator(form.fPointSizes));
    form.fPointSizes->setText(QString::number(options.fSize));
    form.fResolution->setValue(96);
    form.fFontName->setText(voToQString(voFileName(voFromQString(path)).GetFileNameNoExt()));
    if (voDialogProvider::Get().RunDialog(&dialog) != QDialog::Accepted)
        return;

    std::vector<int> sizes;
    for (const QString& part : form.fPointSizes->text().split(' ', Qt::SkipEmptyParts))
        sizes.push_back(part.toInt()); // no number: 0
    options.fScreenRes = static_cast<uint32_t>(form.fResolution->value());
    options.fBitDepth = form.fMonochrome->isChecked() ? 1 : 8;

    const QString dir = voDialogProvider::Get().GetExistingDirectory(
        this, "Select a path to write the V2F fonts to:", QDir::current().absolutePath());
    if (dir.isEmpty())
        return;

    const ST::string face = voFromQString(form.fFontName->text());
    {
        ProgressRAII progress(this); // closed before the last font is shown
        progress.SetRange(int(sizes.size()));
        int done = 0;
        for (int size : sizes) {
            IMakeNewFont();
            options.fSize = static_cast<uint8_t>(size);
            if (!fFont->ImportFreeType(voFromQString(path), options, nullptr)) {
                Error(this, "ERROR", "Failure converting TrueType file");
                continue;
            }
            fFont->SetFace(face);
            const voFileName file = voFileName::Join(
                voFromQString(dir), ST::format("{}-{}.v2f", face, fFont->GetSize()));
            if (const char* failure = WriteFontFile(fFont.Get(), file))
                Error(this, "ERROR", failure);
            progress.SetValue(++done);
            QApplication::processEvents();
        }
    }
    IUpdateInfo();
}

// ---- Exporting ----

void voFontConverter::ExportV2F() {
    if (!fFont)
        return;
    fFont->SetFace(voFromQString(fUI->fFaceName->text()));
    fFont->SetSize(static_cast<uint8_t>(fUI->fFontSize->value()));
    fFont->SetFlag(voFont::kFlagBold, fUI->fBold->isChecked());
    fFont->SetFlag(voFont::kFlagItalic, fUI->fItalic->isChecked());

    const QString proposed =
        QString("%1-%2.v2f").arg(voToQString(fFont->GetFace())).arg(fFont->GetSize());
    const QString target = voDialogProvider::Get().GetSaveFileName(
        this, "Specify a file to export to", proposed, "Vosmar 2 font files (*.v2f)");
    if (target.isEmpty())
        return;
    if (const char* failure = WriteFontFile(fFont.Get(), voFromQString(target)))
        Error(this, "Error", failure);
}

// ---- Dropping files ----

void voFontConverter::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void voFontConverter::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const ST::string ext = voFileName(voFromQString(path)).GetFileExt();
        auto is = [&ext](const char* name) { return ext.compare_i(name) == 0; };
        if (is("fnt"))
            IImportFNT(path);
        else if (is("bdf"))
            IImportBDF(path);
        else if (is("fon") || is("exe"))
            IImportFON(path);
        else if (is("v2f"))
            IOpenV2F(path);
        else
            IImportFreeType(path);
    }
    IUpdateInfo();
}
