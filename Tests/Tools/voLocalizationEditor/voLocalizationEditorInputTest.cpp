// The editor driven by real input: pointer and key events sent to the X
// server with XTest reach the window as they would from a person.
#include "EditorTestSupport.h"

#include <QWindow>

#include <string>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace editortest {
namespace {

class EditorInputTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        fX = XOpenDisplay(Server()->DisplayName().c_str());
        ASSERT_NE(fX, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(fX, &event, &error, &major, &minor));
    }
    void TearDown() override {
        if (fX)
            XCloseDisplay(fX);
        EditorTest::TearDown();
    }

    void Click(const QPoint& global) {
        XTestFakeMotionEvent(fX, DefaultScreen(fX), global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(fX, 1, True, CurrentTime);
        XTestFakeButtonEvent(fX, 1, False, CurrentTime);
        XFlush(fX);
    }
    void Key(KeySym sym, KeySym modifier = 0) {
        const KeyCode code = XKeysymToKeycode(fX, sym);
        if (modifier)
            XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, modifier), True, CurrentTime);
        XTestFakeKeyEvent(fX, code, True, CurrentTime);
        XTestFakeKeyEvent(fX, code, False, CurrentTime);
        if (modifier)
            XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, modifier), False, CurrentTime);
        XFlush(fX);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            if (c == ' ') {
                Key(XK_space);
                continue;
            }
            Key(XStringToKeysym(std::string(1, upper ? char(c - 'A' + 'a') : c).c_str()),
                upper ? XK_Shift_L : 0);
        }
    }
    QPoint CentreOf(QTreeWidgetItem* item) {
        return Tree()->viewport()->mapToGlobal(Tree()->visualItemRect(item).center());
    }

    Display* fX = nullptr;
};

TEST_F(EditorInputTest, ClickTypeAndSaveShortcutWriteTheText) {
    Open(fData.Path().string());
    fWindow->show();
    ASSERT_TRUE(
        WaitFor([&] { return fWindow->windowHandle() && fWindow->windowHandle()->isExposed(); }));
    Tree()->expandAll();
    QApplication::processEvents();

    QTreeWidgetItem* french = Item("Garden.Signs.Welcome.French");
    ASSERT_NE(french, nullptr);
    Click(CentreOf(french));
    ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == french; }));
    EXPECT_TRUE(Pane()->isEnabled());
    EXPECT_EQ(Pane()->toPlainText(), "Bienvenue");

    // The keyboard follows the pointer while no window manager runs.
    fWindow->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return fWindow->isActiveWindow(); }));
    Click(Pane()->mapToGlobal(Pane()->rect().center()));
    Pane()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Pane()->hasFocus(); }))
        << "active: " << fWindow->isActiveWindow();
    Key(XK_End, XK_Control_L);
    Type(" Salut");
    ASSERT_TRUE(WaitFor([&] { return Pane()->toPlainText() == "Bienvenue Salut"; }))
        << Pane()->toPlainText().toStdString();

    QTreeWidgetItem* exit = Item("Garden.Signs.Exit");
    Click(CentreOf(exit));
    ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == exit; }));

    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    Key(XK_s, XK_Control_L);
    ASSERT_TRUE(WaitFor([&] { return !fDialogs.fShown.empty() && fDialogs.fAnswers.empty(); }));
    EXPECT_EQ(fDialogs.fShown.back().fCaption, "Save to Current Directory");
    EXPECT_EQ(ReadBack(fData.Path().string())["Garden.Signs.Welcome.French"], "Bienvenue Salut");
}

} // namespace
} // namespace editortest
