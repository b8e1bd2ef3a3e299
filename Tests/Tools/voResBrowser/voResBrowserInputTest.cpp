// The browser's window driven by real input: pointer and key events sent to
// the X server with XTest reach the window as they would from a person.
#include "BrowserTestSupport.h"

#include <QAction>
#include <QWindow>

#include <string>

// Last: the X headers define plain macros (None, Bool, Status...).
#include "support/XTestInput.h"

namespace browsertest {
namespace {

class BrowserInputTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(fInput.Valid());
    }

    void ShowWindow() {
        ASSERT_TRUE(test::ShowExposed(fWindow.get()));
        Tree()->expandAll();
        QApplication::processEvents();
    }

    // The centre of an entry on the screen.
    QPoint CentreOf(QTreeWidgetItem* item) {
        const QRect rect = Tree()->visualItemRect(item);
        return Tree()->viewport()->mapToGlobal(rect.center());
    }

    test::XTestInput fInput{Server()->DisplayName()};
};

TEST_F(BrowserInputTest, ClickOnAnObjectShowsItsInfoPage) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    ShowWindow();

    QTreeWidgetItem* item = Item("A->B/voSoundBuffer/myroom1");
    ASSERT_NE(item, nullptr);
    fInput.Click(CentreOf(item));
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
        fInput.Click(CentreOf(item));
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
    ASSERT_TRUE(fInput.GiveKeyboardTo(fWindow.get()));

    // The dialog runs its own event loop: the name is typed from inside it,
    // once the dialog has the keyboard.
    bool typed = false;
    fInput.WhenModalShown([&](QWidget* dialog) {
        if (dialog->objectName() != "FindDialog")
            return;
        typed = true;
        fInput.Type("ROOM");
        fInput.Key(XK_Return);
    });
    fInput.Key(XK_f, XK_Control_L);

    ASSERT_TRUE(WaitFor([&] {
        return Tree()->currentItem() && Tree()->currentItem()->text(0) == "myroom1";
    })) << "typed: "
        << typed;
    EXPECT_TRUE(typed);
    EXPECT_TRUE(fDialogs.Criticals().empty());
}

} // namespace
} // namespace browsertest
