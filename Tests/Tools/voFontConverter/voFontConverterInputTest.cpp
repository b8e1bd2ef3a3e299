// The font converter's window driven by real input: menus opened with their
// mnemonics, message boxes shown by Qt and answered with keys, the window
// resized through the X server as a window manager would.
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "Tools/voFontConverter/voFontConverter.h"
#include "Tools/voFontConverter/voFontFreeType.h"
#include "Tools/voFontConverter/voFontPreview.h"
#include "support/FontFiles.h"
#include "support/QtDialogAnswers.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "voGImage/voFont.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWindow>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

// Last: the X headers define plain macros (None, Bool, Status...).
#include "support/XTestInput.h"

namespace {

namespace fs = std::filesystem;

using test::WaitFor;

// Files written while in scope can grow to limit bytes only, as on a disk
// that is full: the writes beyond it fail (SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &fSignal);
        getrlimit(RLIMIT_FSIZE, &fSaved);
        rlimit small = fSaved;
        small.rlim_cur = limit;
        fSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fSaved);
        sigaction(SIGXFSZ, &fSignal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return fSet; }

private:
    rlimit fSaved = {};
    struct sigaction fSignal = {};
    bool fSet = false;
};

class ConverterInputTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fInput.Valid());
        fWindow = std::make_unique<voFontConverter>();
        ASSERT_TRUE(test::ShowExposed(fWindow.get()));
        ASSERT_TRUE(fInput.GiveKeyboardTo(fWindow.get()));
    }

    template <typename T>
    T* Widget(const char* name) {
        T* widget = fWindow->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    voFontPreview* Preview() { return Widget<voFontPreview>("fPreview"); }

    // A File menu entry chosen with the keyboard, the chooser it opens
    // answered with path; returns once the window has done with it.
    void FileMenu(KeySym entry, const std::string& path) {
        fDialogs.fFileNames.push_back(QString::fromStdString(path));
        const size_t shown = fDialogs.fShown.size();
        fInput.PickMenuEntry(fWindow.get(), XK_f, entry);
        ASSERT_TRUE(WaitFor([&] {
            return fDialogs.fShown.size() > shown && fDialogs.fFileNames.empty() &&
                   !QApplication::activePopupWidget() && fWindow->isEnabled();
        }));
        QApplication::processEvents();
    }

    std::string FntFile(const std::string& name, uint16_t pixHeight = 16) {
        test::FNTResource fnt = test::StandardFNT(0x0300);
        fnt.pixHeight = pixHeight;
        return fDir.WriteFile(name, fnt.Bytes());
    }
    std::string V2FFile(const std::string& name) {
        voFontFreeType font;
        test::FNTResource fnt = test::StandardFNT(0x0300);
        crRAMStream in;
        const std::string bytes = fnt.Bytes();
        in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        in.Rewind();
        EXPECT_TRUE(font.LoadFromFNTStream(&in));
        const std::string path = fDir / name;
        crUNIXStream out;
        EXPECT_TRUE(out.Open(path.c_str(), "wb"));
        EXPECT_TRUE(font.WriteRaw(&out));
        return path;
    }

    test::TempDir fDir;
    test::QtDialogAnswers fDialogs;
    test::XTestInput fInput{test::QtTestApp::Server()->DisplayName()};
    std::unique_ptr<voFontConverter> fWindow;
};

// A V2F that cannot be opened replaces the shown font by an empty one while
// its message box is up; the window resized then redraws the preview, which
// must not draw the font that was let go.
TEST_F(ConverterInputTest, ResizingWhileTheFailureBoxIsUpDrawsNoFreedFont) {
    FileMenu(XK_o, V2FFile("good.v2f"));
    ASSERT_NE(fWindow->GetFont(), nullptr);
    const QImage shown = Preview()->GetImage();

    fDialogs.fShowMessageBoxes = true;
    bool resized = false;
    fInput.WhenModalShown([&](QWidget*) {
        const QSize before = Preview()->size();
        XResizeWindow(fInput.X(), fWindow->winId(), fWindow->width() + 80, fWindow->height() + 60);
        XFlush(fInput.X());
        fInput.Poll([&, before] {
            if (Preview()->size() == before)
                return false;
            resized = true;
            fInput.Key(XK_Return);
            return true;
        });
    });
    FileMenu(XK_o, fDir / "missing.v2f");
    ASSERT_TRUE(WaitFor([&] { return resized && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fText, "Failure opening V2F file");
    EXPECT_EQ(fWindow->GetFont(), nullptr);
    EXPECT_NE(Preview()->GetImage(), shown);
}

// The preview is drawn once the import's progress dialog has gone and the
// window takes input again, in the window's own colours, not greyed out.
TEST_F(ConverterInputTest, ThePreviewIsDrawnInTheWindowsColoursAfterAnImport) {
    ASSERT_NE(Preview()->palette().color(QPalette::Disabled, QPalette::Text),
              Preview()->palette().color(QPalette::Active, QPalette::Text));
    const std::string bdf = fDir.WriteFile(
        "a.bdf", test::BDFFile("2.1", "", test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"})));
    FileMenu(XK_b, bdf);
    ASSERT_NE(fWindow->GetFont(), nullptr);
    EXPECT_TRUE(fWindow->isEnabled());
    const QImage afterImport = Preview()->GetImage();
    Preview()->Update(fWindow->GetFont(), Widget<QLineEdit>("fSampleText")->text());
    EXPECT_TRUE(afterImport == Preview()->GetImage()) << "drawn while the window was disabled";
}

// Exporting to a disk that cannot take the whole font says so, and leaves no
// file; so does the batch of outline sizes.
TEST_F(ConverterInputTest, AnExportThatCannotBeWrittenWholeIsReported) {
    FileMenu(XK_o, V2FFile("good.v2f"));
    ASSERT_NE(fWindow->GetFont(), nullptr);
    const std::string target = fDir / "exported.v2f";
    fDialogs.fFileNames.push_back(QString::fromStdString(target));
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.Set());
        fInput.Key(XK_e, XK_Alt_L);
        ASSERT_TRUE(WaitFor([&] { return fDialogs.fFileNames.empty(); }));
        EXPECT_TRUE(WaitFor([&] { return !fDialogs.Criticals().empty(); }));
    }
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fCaption, "Error");
    EXPECT_EQ(fDialogs.Criticals()[0].fText, "Couldn't write the whole V2F file");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(fDir.Path()), fs::directory_iterator()), 1)
        << "no temporary file is left";

    // The batch: the options dialog asks for it, the batch dialog is taken as
    // it comes, the fonts go to the test's folder.
    fDialogs.fDialogs.push_back([](QDialog*) { return 100; });
    fDialogs.fDialogs.push_back([](QDialog*) { return int(QDialog::Accepted); });
    fDialogs.fDirectories.push_back(QString::fromStdString(fDir.Path().string()));
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.Set());
        FileMenu(XK_t, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(WaitFor([&] { return fDialogs.fDirectories.empty() && fWindow->isEnabled(); }));
    }
    ASSERT_EQ(fDialogs.Criticals().size(), 2u);
    EXPECT_EQ(fDialogs.Criticals()[1].fText, "Couldn't write the whole V2F file");
    EXPECT_EQ(std::distance(fs::directory_iterator(fDir.Path()), fs::directory_iterator()), 1);
}

// The bitmap height of a tall font has five digits; the field shows all of
// them at the window's first size.
TEST_F(ConverterInputTest, TheInfoFieldsShowFiveDigitNumbersWhole) {
    FileMenu(XK_f, FntFile("tall.fnt", 200));
    ASSERT_NE(fWindow->GetFont(), nullptr);
    QApplication::processEvents();
    for (const char* name : {"fBitmapHeight", "fBitmapWidth", "fStartingGlyph", "fGlyphCount"}) {
        SCOPED_TRACE(name);
        QLineEdit* field = Widget<QLineEdit>(name);
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect contents =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // QLineEdit keeps two pixels free on either side of its text.
        const int room =
            contents.width() - field->textMargins().left() - field->textMargins().right() - 4;
        EXPECT_LE(field->fontMetrics().horizontalAdvance("00000"), room) << "room " << room;
    }
    EXPECT_EQ(Widget<QLineEdit>("fBitmapHeight")->text(), "19200");
}

} // namespace
