// The font converter's outline import, preview and window: DejaVu Sans from
// the system's fonts, FNT and BDF files made by the tests, dropped onto the
// window or chosen through the answered dialogs.
#include "Tools/voFontConverter/voFontConverter.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "Tools/voFontConverter/voFontFreeType.h"
#include "Tools/voFontConverter/voFontPreview.h"
#include "support/FontFiles.h"
#include "support/QtDialogAnswers.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "voGImage/voFont.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <string>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XOtherWindows.h"

namespace {

namespace fs = std::filesystem;

// The outline tests import from this fixed path, so they need the font installed on the machine.
// The first of them asserts that the file exists, which tells a missing font from a failing
// import.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Owns the one reference that comes with a new font and gives it up through UnRef, because fonts
// are counted rather than deleted. Helpers that take a plain pointer get f, which stays valid as
// long as the FontRef does.
struct FontRef {
    voFontFreeType* f = new voFontFreeType;
    ~FontRef() { f->UnRef(); }
    voFontFreeType* operator->() const { return f; }
};

// Sets the point size and the bits per pixel only; the remaining options keep the values a fresh
// Options has.
voFontFreeType::Options Opts(uint8_t size, uint8_t depth) {
    voFontFreeType::Options o;
    o.fSize = size;
    o.fBitDepth = depth;
    return o;
}

// A ".v2f" file read back.
bool ReadV2F(const std::string& path, voFont* font) {
    // ReadRaw runs only when the file opened, so false stands for a missing file as well as for
    // one that can't be parsed.
    crUNIXStream in;
    return in.Open(path.c_str(), "rb") && font->ReadRaw(&in);
}

// ---- Outline import ----

TEST(OutlineImport, DejaVuSansInMonochromeAndGreyscale) {
    ASSERT_TRUE(fs::exists(kDejaVuSans));
    FontRef mono, grey;
    ASSERT_TRUE(mono->ImportFreeType(kDejaVuSans, Opts(12, 1), nullptr));
    ASSERT_TRUE(grey->ImportFreeType(kDejaVuSans, Opts(12, 8), nullptr));
    EXPECT_EQ(mono->GetBPP(), 1);
    // At one bit per pixel eight pixels share a byte, so a row fills whole bytes only if the width
    // is a multiple of 8. At 8 bits each pixel has its own byte, and the grey font isn't held to
    // this.
    EXPECT_EQ(mono->GetWidth() % 8, 0u);
    EXPECT_EQ(grey->GetBPP(), 8);
    for (voFontFreeType* font : {mono.f, grey.f}) {
        EXPECT_EQ(font->GetFace(), "DejaVu Sans");
        EXPECT_EQ(font->GetSize(), 12);
        EXPECT_EQ(font->GetFirstChar(), 0);
        // With a first character of 0 the index is the character code itself. More than 122
        // entries means that 'W', index 87, can be looked up below.
        EXPECT_GT(font->GetNumChars(), size_t('z'));
        const voFont::voCharacter& w = font->GetCharacter('W');
        EXPECT_GT(w.fHeight, 5u);
        // The pen moves by the glyph's advance.
        EXPECT_GT(w.fLeftKern + float(font->GetWidth()) + w.fRightKern, 5.f);
        EXPECT_GT(font->GetFontAscent(), 5);
    }

    // It writes and reads back.
    crRAMStream out;
    ASSERT_TRUE(grey->WriteRaw(&out));
    // Writing leaves the stream at its end; without the rewind ReadRaw would find nothing to read.
    out.Rewind();
    FontRef back;
    ASSERT_TRUE(back->ReadRaw(&out));
    EXPECT_EQ(back->GetNumChars(), grey->GetNumChars());
}

TEST(OutlineImport, BoldObliqueFaceGetsBothFlagsAndStyleName) {
    FontRef font;
    ASSERT_TRUE(font->ImportFreeType("/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
                                     Opts(10, 1), nullptr));
    EXPECT_TRUE(font->IsFlagSet(voFont::kFlagBold));
    EXPECT_TRUE(font->IsFlagSet(voFont::kFlagItalic));
    // The style becomes part of the face name here, while the regular font above gives just
    // "DejaVu Sans".
    EXPECT_EQ(font->GetFace(), "DejaVu Sans Bold Oblique");
}

TEST(OutlineImport, FileThatIsNoFontFails) {
    test::TempDir dir;
    FontRef font;
    // Two separate failures: a file that exists but holds no font, and then a path with no file at
    // all.
    EXPECT_FALSE(
        font->ImportFreeType(dir.WriteFile("x.ttf", "not a font").c_str(), Opts(12, 1), nullptr));
    EXPECT_FALSE(font->ImportFreeType((dir / "absent.ttf").c_str(), Opts(12, 1), nullptr));
}

// ---- Preview ----

TEST(FontPreview, BaselineGuideAndGlyphsOrBackgroundOnly) {
    FontRef font;
    ASSERT_TRUE(font->ImportFreeType(kDejaVuSans, Opts(12, 8), nullptr));
    voFontPreview preview;
    // The image is expected to match the widget's size, so the resize comes before Update.
    preview.resize(300, 40);
    preview.Update(font.f, "Hello");
    const QImage& image = preview.GetImage();
    ASSERT_EQ(image.size(), QSize(300, 40));

    // The guide is the one row that is 192 grey from x 8 wherever no glyph
    // covers it.
    int baseline = -1;
    // Column 299 is far right of where a 12 point "Hello" ends, so the guide is what shows there.
    // The loop stops at the first match, and -1 is left if no row has the colour.
    for (int y = 0; y < image.height() && baseline < 0; ++y) {
        if (image.pixel(299, y) == qRgb(192, 192, 192))
            baseline = y;
    }
    ASSERT_GE(baseline, 0);
    // Column 3 lies in the margin left of x 8, where the guide must not reach.
    EXPECT_NE(image.pixel(3, baseline), qRgb(192, 192, 192));
    // The glyphs stand on the guide: their last rows end just above it, from
    // x 8 on.
    ASSERT_GT(baseline, 0);
    // QColor::rgba gives the same packed form as QImage::pixel, so the two can be compared
    // directly.
    const QRgb background = preview.GetBackgroundColor().rgba();
    int glyphPixels = 0, firstGlyphX = -1;
    // Scans the row above the guide. If nothing is drawn there, firstGlyphX stays -1 and both
    // checks after the loop fail.
    for (int x = 0; x < 60; ++x) {
        if (image.pixel(x, baseline - 1) != background) {
            ++glyphPixels;
            if (firstGlyphX < 0)
                firstGlyphX = x;
        }
    }
    EXPECT_GT(glyphPixels, 0);
    EXPECT_GE(firstGlyphX, 8);

    // Without a font neither text nor guide may remain from the previous Update, so every pixel
    // has to be background.
    preview.Update(nullptr, "Hello");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(preview.GetImage().pixel(x, y), background) << x << "," << y;
    }
}

// ---- The window ----

class ConverterTest : public testing::Test {
protected:
    void SetUp() override { fWindow = std::make_unique<voFontConverter>(); }

    // Finds a child by its type and object name. The check is an EXPECT because ASSERT macros need
    // a function returning void; a wrong name is therefore reported and null is returned to the
    // caller.
    template <typename T>
    T* Widget(const char* name) {
        T* widget = fWindow->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Field(const char* name) { return Widget<QLineEdit>(name)->text(); }
    // True only when the menu action and the button are both enabled. A false result shows that at
    // least one of them is off, not necessarily both.
    bool ExportEnabled() {
        return Widget<QAction>("fExportAction")->isEnabled() &&
               Widget<QPushButton>("fExportButton")->isEnabled();
    }

    // Sends the drag enter and then the drop, as a real drag would. The enter has to be accepted,
    // since Qt delivers no drop to a widget that refused it. sendEvent calls the handlers
    // directly, so mime can live on the stack for both events.
    void Drop(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fWindow.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fWindow.get(), &drop);
    }

    std::string FntFile(const std::string& name, const std::string& face) {
        test::FNTResource fnt = test::StandardFNT(0x0300);
        fnt.face = face;
        return fDir.WriteFile(name, fnt.Bytes());
    }

    // Members are destroyed in reverse order, so fWindow, declared last, goes first, while the
    // dialog answers and the temporary directory still exist.
    test::TempDir fDir;
    test::QtDialogAnswers fDialogs;
    std::unique_ptr<voFontConverter> fWindow;
};

TEST_F(ConverterTest, StartsEmptyAndShowsTheLastOfThreeDroppedFonts) {
    EXPECT_FALSE(ExportEnabled());
    EXPECT_EQ(fWindow->GetFont(), nullptr);
    const std::string bdf = fDir.WriteFile(
        "b.bdf", test::BDFFile("2.1", "", test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"})));
    // The upper-case extension of the last file must be recognised like the lower-case one, or
    // "Third" would not be shown.
    Drop({FntFile("a.fnt", "First"), bdf, FntFile("c.FNT", "Third")});
    ASSERT_NE(fWindow->GetFont(), nullptr);
    EXPECT_EQ(Field("fFaceName"), "Third");
    EXPECT_EQ(Widget<QSpinBox>("fFontSize")->value(), 12);
    EXPECT_EQ(Field("fStartingGlyph"), "32");
    EXPECT_EQ(Field("fGlyphCount"), "96");
    // The widest glyph has 9 pixels, rounded up to whole bytes: 16. The glyphs are stacked, so 96
    // of them at 16 rows each give the height of 1536.
    EXPECT_EQ(Field("fBitmapWidth"), "16");
    EXPECT_EQ(Field("fBitmapHeight"), "1536");
    EXPECT_EQ(Field("fBPP"), "1");
    EXPECT_TRUE(ExportEnabled());
    EXPECT_TRUE(fDialogs.Criticals().empty());

    // BDF: face and bold from its full name.
    Drop({bdf});
    EXPECT_EQ(Field("fFaceName"), "Family");
    EXPECT_TRUE(Widget<QCheckBox>("fBold")->isChecked());
    EXPECT_FALSE(Widget<QCheckBox>("fItalic")->isChecked());
}

TEST_F(ConverterTest, DropsAreRoutedByExtension) {
    // "Kept" serves as a marker: as long as the field shows it, a later drop has not replaced the
    // font.
    const std::string fnt = FntFile("a.fnt", "Kept");
    Drop({fnt});
    ASSERT_NE(fWindow->GetFont(), nullptr);

    // FON: a message, and the font stays.
    for (const char* name : {"x.fon", "x.EXE"}) {
        Drop({fDir.WriteFile(name, "MZ")});
        EXPECT_EQ(Field("fFaceName"), "Kept") << name;
        ASSERT_FALSE(fDialogs.Criticals().empty());
        EXPECT_EQ(fDialogs.Criticals().back().fText,
                  "FON import is currently only available on 32-bit Windows OSes");
    }

    // Anything else goes to the outline import, whose options dialog is
    // cancelled here: the font stays too.
    for (const char* name : {"x.otf", "x.pcf.gz", "noextension", "y.TTF"}) {
        // The count is taken before the drop, so that the dialog inspected afterwards is known to
        // come from this file and not from the one before.
        const size_t dialogs = fDialogs.fShown.size();
        Drop({fDir.WriteFile(name, "x")});
        ASSERT_GT(fDialogs.fShown.size(), dialogs) << name;
        EXPECT_EQ(fDialogs.fShown.back().fKind, "dialog") << name;
        EXPECT_EQ(fDialogs.fShown.back().fText, "FreeType") << name;
        EXPECT_EQ(Field("fFaceName"), "Kept") << name;
    }

    // A damaged FNT: its message, and no font.
    Drop({fDir.WriteFile("bad.fnt", "short")});
    EXPECT_EQ(fDialogs.Criticals().back().fText, "Failure converting FNT file");
    EXPECT_EQ(fWindow->GetFont(), nullptr);
    EXPECT_FALSE(ExportEnabled());
}

TEST_F(ConverterTest, V2FWithAFaceThatIsNotUtf8FailsToOpen) {
    // The face field takes 256 bytes, and 0xFF can't occur in UTF-8. The 24 zero bytes added next
    // are the size, four 32-bit fields, the depth, the first character and the glyph count. The
    // record is thus complete, and the face is the only thing wrong with it.
    std::string v2f(256, '\0');
    v2f[0] = '\xff';
    v2f += std::string(1 + 4 * 4 + 1 + 2 + 4, '\0');
    const std::string path = fDir.WriteFile("bad.v2f", v2f);
    fDialogs.fFileNames = {QString::fromStdString(path)};
    Widget<QAction>("fOpenAction")->trigger();
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fCaption, "ERROR");
    EXPECT_EQ(fDialogs.Criticals()[0].fText, "Failure opening V2F file");
    EXPECT_EQ(fWindow->GetFont(), nullptr);

    // An empty font opens silently and leaves the window empty.
    FontRef empty;
    const std::string emptyPath = fDir / "empty.v2f";
    {
        // The inner scope ends the stream's life before the window opens the same path.
        crUNIXStream out;
        ASSERT_TRUE(out.Open(emptyPath.c_str(), "wb"));
        ASSERT_TRUE(empty->WriteRaw(&out));
    }
    fDialogs.fFileNames = {QString::fromStdString(emptyPath)};
    Widget<QAction>("fOpenAction")->trigger();
    // Still the one message from the bad file: opening the empty font added none.
    EXPECT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_FALSE(ExportEnabled());
}

TEST_F(ConverterTest, BatchWritesOneFilePerSize) {
    fDialogs.fFileNames = {kDejaVuSans};
    // The options dialog asks for the batch; the batch dialog gets sizes and
    // a name.
    fDialogs.fDialogs.push_back([](QDialog* dialog) {
        // QDialog's own results are 0 for Rejected and 1 for Accepted, so 100 can be told from
        // both.
        return 100;
        (void)dialog;
    });
    fDialogs.fDialogs.push_back([](QDialog* dialog) {
        // The double space is deliberate: it must not yield an extra or empty size.
        dialog->findChild<QLineEdit*>("fPointSizes")->setText("10  12 14");
        dialog->findChild<QLineEdit*>("fFontName")->setText("Sans");
        return int(QDialog::Accepted);
    });
    const QString out = QString::fromStdString(fDir.Path().string());
    // The answers have to be in place before trigger(), which runs the handlers before it returns.
    fDialogs.fDirectories = {out};
    Widget<QAction>("fImportTTFAction")->trigger();

    EXPECT_TRUE(fDialogs.Criticals().empty());
    for (int size : {10, 12, 14}) {
        FontRef font;
        // The file name joins the typed name and the size, as in "Sans-10.v2f". The face inside is
        // the typed "Sans" too, not the font's own "DejaVu Sans".
        EXPECT_TRUE(ReadV2F(fDir / ("Sans-" + std::to_string(size) + ".v2f"), font.f)) << size;
        EXPECT_EQ(font->GetFace(), "Sans");
        EXPECT_EQ(font->GetSize(), size);
    }
    // The last size of the batch is the one left in the window.
    EXPECT_EQ(Widget<QSpinBox>("fFontSize")->value(), 14);
    EXPECT_TRUE(fWindow->isEnabled());
}

TEST_F(ConverterTest, SingleOutlineImportUsesTheOptionsDialog) {
    fDialogs.fFileNames = {kDejaVuSans};
    fDialogs.fDialogs.push_back([](QDialog* dialog) {
        dialog->findChild<QSpinBox*>("fPointSize")->setValue(14);
        dialog->findChild<QRadioButton*>("fGrayscale")->setChecked(true);
        return int(QDialog::Accepted);
    });
    Widget<QAction>("fImportTTFAction")->trigger();
    EXPECT_TRUE(fDialogs.Criticals().empty());
    EXPECT_EQ(Field("fFaceName"), "DejaVu Sans");
    EXPECT_EQ(Widget<QSpinBox>("fFontSize")->value(), 14);
    // Choosing greyscale in the dialog is what gives 8 bits here.
    EXPECT_EQ(Field("fBPP"), "8");
    EXPECT_TRUE(ExportEnabled());
    EXPECT_TRUE(fWindow->isEnabled());
}

TEST_F(ConverterTest, TypedFaceAndExportMnemonicWriteTheNewFace) {
    Drop({FntFile("a.fnt", "Old")});
    ASSERT_TRUE(ExportEnabled());
    // The input is faked over a separate X connection, so clicks and keys reach the window through
    // the server, with real focus and shortcut handling.
    Display* x = test::OpenDisplayForOtherWindows(test::QtTestApp::Server()->DisplayName());
    ASSERT_NE(x, nullptr);
    fWindow->show();
    ASSERT_TRUE(test::WaitFor(
        [&] { return fWindow->windowHandle() && fWindow->windowHandle()->isExposed(); }));

    // Holds the modifier, if there is one, around the press and release of the key. Xlib buffers
    // requests, so without the flush the events might not be sent while the test waits for their
    // effect.
    auto key = [&](KeySym sym, KeySym modifier = 0) {
        if (modifier)
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), True, CurrentTime);
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), True, CurrentTime);
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), False, CurrentTime);
        if (modifier)
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, modifier), False, CurrentTime);
        XFlush(x);
    };
    // Click into the face field and replace its text.
    QLineEdit* face = Widget<QLineEdit>("fFaceName");
    const QPoint at = face->mapToGlobal(face->rect().center());
    XTestFakeMotionEvent(x, DefaultScreen(x), at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(test::WaitFor([&] { return face->hasFocus(); }));
    // Ctrl+A selects the old face, so the first typed letter replaces it. Capital S needs Shift
    // because a keycode names the key and not the letter's case.
    key(XK_a, XK_Control_L);
    key(XK_S, XK_Shift_L);
    for (KeySym k : {XK_e, XK_r, XK_i, XK_f})
        key(k);
    // Keys arrive asynchronously. Exporting before the whole word is in the field could write a
    // partial face.
    ASSERT_TRUE(test::WaitFor([&] { return face->text() == "Serif"; }))
        << face->text().toStdString();

    const std::string target = fDir / "exported.v2f";
    // Set before Alt+E is sent, because the save dialog asks for its answer as soon as the window
    // handles the key.
    fDialogs.fFileNames = {QString::fromStdString(target)};
    key(XK_e, XK_Alt_L);
    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(target); }));
    XCloseDisplay(x);

    ASSERT_FALSE(fDialogs.fShown.empty());
    EXPECT_EQ(fDialogs.fShown.back().fKind, "save");
    // The suggested name is built from the typed face and the size, 12 in the standard FNT.
    EXPECT_EQ(fDialogs.fShown.back().fText, "Serif-12.v2f");
    FontRef written;
    ASSERT_TRUE(ReadV2F(target, written.f));
    EXPECT_EQ(written->GetFace(), "Serif");
    EXPECT_EQ(written->GetNumChars(), 96u);
}

// The About box goes through the dialog provider like every other dialog.
TEST_F(ConverterTest, AboutIsAskedOfTheDialogProvider) {
    // Shown by Qt itself instead, the box would wait for a person: closed
    // here, the test then fails rather than hangs. The timer goes with the
    // window: left over, it would close a later test's dialog.
    QTimer::singleShot(500, fWindow.get(), [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QString text;
    // The text of all labels is joined, so the test need not know which one holds the name. The
    // lambda fills text by reference, which works because text outlives the trigger below.
    fDialogs.fDialogs.push_back([&text](QDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text();
        return int(QDialog::Accepted);
    });
    Widget<QAction>("fAboutAction")->trigger();
    ASSERT_EQ(fDialogs.fShown.size(), 1u);
    EXPECT_EQ(fDialogs.fShown[0].fKind, "dialog");
    EXPECT_TRUE(text.startsWith("voFontConverter\n")) << text.toStdString();
}

} // namespace
