// The browser's window driven by real input: pointer and key events sent to
// the X server with XTest reach the window as they would from a person.
#include "BrowserTestSupport.h"

#include <QAction>
#include <QMessageBox>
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

// A page one of whose records is said to run past the end of its file,
// opened from the File menu with real keys: a real message box names it and
// says why, the tree shows what was read with the page marked incomplete, and
// what was read can be clicked.
TEST_F(BrowserInputTest, APageNotReadWholeOpenedFromTheMenuSaysWhyAndShowsWhatWasRead) {
    WriteStandardPages();
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(fPageAB)));
    index.Find(voSoundBuffer::Index())->fKeys[0].fLength = 0x7FFFFFFF;
    const std::string page = fDir.WriteFile("far.vrp", index.Write());
    StartBrowser();
    ShowWindow();
    ASSERT_TRUE(fInput.GiveKeyboardTo(fWindow.get()));

    fDialogs.fFileNames.push_back(QString::fromStdString(page));
    fDialogs.fShowMessageBoxes = true;
    QString shown;
    fInput.WhenModalShown([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            shown = box->text();
        fInput.Key(XK_Return);
    });
    fInput.PickMenuEntry(fWindow.get(), XK_f, XK_o);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_NE(shown.toStdString().find(page + ": its key index: 1 key records dropped"),
              std::string::npos)
        << shown.toStdString();
    EXPECT_NE(shown.toStdString().find("record outside the file"), std::string::npos)
        << shown.toStdString();

    Tree()->expandAll();
    QApplication::processEvents();
    QTreeWidgetItem* pageItem = Item("A->B (incomplete)");
    ASSERT_NE(pageItem, nullptr);
    fInput.Click(CentreOf(pageItem));
    ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == pageItem; }));
    EXPECT_EQ(Field("fAgeName"), "A");
    QTreeWidgetItem* object = Item("A->B (incomplete)/voMsgForwarder/Zeta");
    ASSERT_NE(object, nullptr);
    fInput.Click(CentreOf(object));
    ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == object; }));
    EXPECT_EQ(Field("fObjectName"), "Zeta");
    EXPECT_EQ(fDialogs.Criticals().size(), 1u);
}

} // namespace
} // namespace browsertest
