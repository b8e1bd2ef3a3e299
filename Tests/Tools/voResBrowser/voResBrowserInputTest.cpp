// The browser's window driven by real input: pointer and key events sent to
// the X server with XTest reach the window as they would from a person.
#include "BrowserTestSupport.h"

#include <QAction>
#include <QWindow>

#include <string>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace browsertest {
namespace {

class BrowserInputTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        fX = XOpenDisplay(Server()->DisplayName().c_str());
        ASSERT_NE(fX, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(fX, &event, &error, &major, &minor));
    }
    void TearDown() override {
        if (fX)
            XCloseDisplay(fX);
        BrowserTest::TearDown();
    }

    void ShowWindow() {
        fWindow->show();
        ASSERT_TRUE(WaitFor(
            [&] { return fWindow->windowHandle() && fWindow->windowHandle()->isExposed(); }));
        Tree()->expandAll();
        QApplication::processEvents();
    }

    void MoveTo(const QPoint& global) {
        XTestFakeMotionEvent(fX, DefaultScreen(fX), global.x(), global.y(), CurrentTime);
        XFlush(fX);
    }
    void Click(const QPoint& global) {
        MoveTo(global);
        XTestFakeButtonEvent(fX, 1, True, CurrentTime);
        XTestFakeButtonEvent(fX, 1, False, CurrentTime);
        XFlush(fX);
    }
    void Key(KeySym sym, bool shift = false) {
        const KeyCode shiftCode = XKeysymToKeycode(fX, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(fX, sym);
        if (shift)
            XTestFakeKeyEvent(fX, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(fX, code, True, CurrentTime);
        XTestFakeKeyEvent(fX, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(fX, shiftCode, False, CurrentTime);
        XFlush(fX);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            Key(XStringToKeysym(std::string(1, upper ? char(c - 'A' + 'a') : c).c_str()), upper);
        }
    }

    // The centre of an entry on the screen.
    QPoint CentreOf(QTreeWidgetItem* item) {
        const QRect rect = Tree()->visualItemRect(item);
        return Tree()->viewport()->mapToGlobal(rect.center());
    }

    Display* fX = nullptr;
};

TEST_F(BrowserInputTest, ClickOnAnObjectShowsItsInfoPage) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    ShowWindow();

    QTreeWidgetItem* item = Item("A->B/voSoundBuffer/myroom1");
    ASSERT_NE(item, nullptr);
    Click(CentreOf(item));
    ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == item; }));
    EXPECT_EQ(Field("fObjectName"), "myroom1");
    EXPECT_EQ(Field("fAgeName"), "A");
    EXPECT_TRUE(Widget<QAction>("fSaveSelectedAction")->isEnabled());
}

// The location text writes a zero as "0", anything else in hexadecimal with
// "0x".
TEST_F(BrowserInputTest, ClickOnAPageShowsItsLocationText) {
    WriteStandardPages();
    StartBrowser();
    fDialogs.fDirectories.push_back(QString::fromStdString(fDir.Path().string()));
    Widget<QAction>("fOpenDirectoryAction")->trigger();
    ShowWindow();

    const std::pair<const char*, const char*> pages[] = {{"Other->Second", "S0x10021F0"},
                                                         {"A->B", "S0x21F0x8"}};
    for (const auto& [page, location] : pages) {
        QTreeWidgetItem* item = Item(page);
        ASSERT_NE(item, nullptr) << page;
        Click(CentreOf(item));
        ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == item; })) << page;
        EXPECT_EQ(Field("fLocation").toStdString(), location) << page;
    }
}

TEST_F(BrowserInputTest, TypedNameInTheFindDialogSelectsTheObject) {
    WritePage(voLocation(0x50), "Room", "Room",
              {{voMsgForwarder::Index(), "Zeta"}, {voMsgForwarder::Index(), "myroom1"}},
              "Room_District_Room.vrp");
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fDir / "Room_District_Room.vrp"));
    ShowWindow();
    // The keyboard follows the pointer while no window manager runs.
    MoveTo(fWindow->mapToGlobal(fWindow->rect().center()));
    fWindow->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return fWindow->isActiveWindow(); }));

    // The dialog runs its own event loop: the name is typed from inside it,
    // once the dialog has the keyboard.
    bool typed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (typed || !dialog || dialog->objectName() != "FindDialog" || !dialog->isActiveWindow())
            return;
        typed = true;
        MoveTo(dialog->mapToGlobal(dialog->rect().center()));
        Type("ROOM");
        Key(XK_Return);
    });
    poll.start(20);

    XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, XK_Control_L), True, CurrentTime);
    Key(XK_f);
    XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, XK_Control_L), False, CurrentTime);
    XFlush(fX);

    ASSERT_TRUE(WaitFor([&] {
        return Tree()->currentItem() && Tree()->currentItem()->text(0) == "myroom1";
    })) << "typed: "
        << typed;
    EXPECT_TRUE(typed);
    EXPECT_TRUE(fDialogs.Criticals().empty());
}

} // namespace
} // namespace browsertest
