// The editor driven by real input: pointer and key events sent to the X
// server with XTest reach the window as they would from a person.
#include "EditorTestSupport.h"

#include "support/TempDir.h"

#include <QWindow>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

// Last: the X headers define plain macros (None, Bool, Status...).
#include "support/XTestInput.h"

namespace editortest {
namespace {

// Every file of a folder with its bytes.
using Bytes = std::map<std::string, std::string>;

Bytes FolderBytes(const test::TempDir& dir) {
    Bytes out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        out[entry.path().filename().string()] = test::TempDir::ReadFile(entry.path().string());
    return out;
}

class EditorInputTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(fInput.Valid());
    }

    // Shows the window with the keyboard on it.
    void ShowWindow() {
        ASSERT_TRUE(test::ShowExposed(fWindow.get()));
        Tree()->expandAll();
        QApplication::processEvents();
        ASSERT_TRUE(fInput.GiveKeyboardTo(fWindow.get()));
    }
    QPoint CentreOf(QTreeWidgetItem* item) {
        return Tree()->viewport()->mapToGlobal(Tree()->visualItemRect(item).center());
    }
    void ClickItem(const QString& path) {
        Tree()->expandAll();
        QApplication::processEvents();
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        fInput.Click(CentreOf(item));
        ASSERT_TRUE(WaitFor([&] { return Tree()->currentItem() == item; })) << path.toStdString();
    }
    // Types text at the end of the text pane.
    void TypeIntoPane(const std::string& text) {
        fInput.Click(test::XTestInput::CentreOf(Pane()));
        Pane()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return Pane()->hasFocus(); }));
        const QString before = Pane()->toPlainText();
        fInput.Key(XK_End, XK_Control_L);
        fInput.Type(text);
        ASSERT_TRUE(WaitFor([&] {
            return Pane()->toPlainText() == before + QString::fromStdString(text);
        })) << Pane()->toPlainText().toStdString();
    }
    // Ctrl and a letter, with the pointer back over the window.
    void Shortcut(KeySym letter) {
        fInput.MoveTo(test::XTestInput::CentreOf(fWindow.get()));
        fInput.Key(letter, XK_Control_L);
    }

    // Writes a second folder to open, then opens the first with an entry
    // picked. Gives the bytes of the second and the first before.
    std::pair<Bytes, Bytes> OpenFirstBesideSecond(const test::TempDir& second) {
        WriteData(second, {{"Other.Place.Sign", "English", "Elsewhere"}}, {});
        std::pair<Bytes, Bytes> before{FolderBytes(second), FolderBytes(fData)};
        Open(fData.Path().string());
        ShowWindow();
        ClickItem("Garden.Signs.Welcome.French");
        return before;
    }

    test::XTestInput fInput{Server()->DisplayName()};
};

TEST_F(EditorInputTest, ClickTypeAndSaveShortcutWriteTheText) {
    Open(fData.Path().string());
    ShowWindow();

    ClickItem("Garden.Signs.Welcome.French");
    EXPECT_TRUE(Pane()->isEnabled());
    EXPECT_EQ(Pane()->toPlainText(), "Bienvenue");
    TypeIntoPane(" Salut");
    ClickItem("Garden.Signs.Exit");

    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    Shortcut(XK_s);
    ASSERT_TRUE(WaitFor([&] { return !fDialogs.fShown.empty() && fDialogs.fAnswers.empty(); }));
    EXPECT_EQ(fDialogs.fShown.back().fCaption, "Save to Current Directory");
    EXPECT_EQ(ReadBack(fData.Path().string())["Garden.Signs.Welcome.French"], "Bienvenue Salut");
}

// An "&" that is not escaped makes the file malformed: it is refused whole,
// the window names it, and saving into its folder leaves it as it was instead
// of rewriting it with what was read before the "&".
TEST_F(EditorInputTest, AFileThatDoesNotParseIsNamedAndNeverWrittenOver) {
    const std::string menu = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n"
                             "<age name=\"Menu\"><set name=\"Dishes\">"
                             "<element name=\"Starter\"><translation language=\"English\">"
                             "Soup</translation></element>"
                             "<element name=\"Main\"><translation language=\"English\">"
                             "Fish & Chips</translation></element>"
                             "<element name=\"Dessert\"><translation language=\"English\">"
                             "Cake</translation></element></set></age></localizations>\n";
    fData.WriteFile("MenuEnglish.loc", menu);
    ShowWindow();
    fDialogs.fDirectories.push_back(QString::fromStdString(fData.Path().string()));
    Shortcut(XK_o);
    ASSERT_TRUE(WaitFor([&] { return !fWindow->CurrentSavePath().isEmpty(); }));

    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    const QString shown = fDialogs.Criticals()[0].fText;
    EXPECT_TRUE(shown.contains("MenuEnglish.loc (does not parse)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("None of them will be written over")) << shown.toStdString();
    EXPECT_EQ(Item("Menu"), nullptr);
    EXPECT_NE(Item("Garden.Signs.Welcome.French"), nullptr);

    ClickItem("Garden.Signs.Welcome.French");
    TypeIntoPane(" encore");
    ClickItem("Garden.Signs.Exit");
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    Shortcut(XK_s);
    ASSERT_TRUE(WaitFor([&] { return fDialogs.fAnswers.empty(); }));
    EXPECT_EQ(fDialogs.Criticals().size(), 1u) << "the save itself fails nowhere";
    EXPECT_EQ(test::TempDir::ReadFile(fData / "MenuEnglish.loc"), menu);
    EXPECT_EQ(ReadBack(fData.Path().string())["Garden.Signs.Welcome.French"], "Bienvenue encore");
}

// Without an edit, opening another folder asks nothing: Return pressed on a
// question would otherwise write the old database over the folder chosen.
TEST_F(EditorInputTest, OpeningAnotherFolderWithoutEditsAsksNothing) {
    test::TempDir second;
    const auto [secondBefore, firstBefore] = OpenFirstBesideSecond(second);

    fDialogs.fShowMessageBoxes = true;
    fInput.WhenModalShown([this](QWidget*) { fInput.Key(XK_Return); });
    fDialogs.fDirectories.push_back(QString::fromStdString(second.Path().string()));
    Shortcut(XK_o);
    EXPECT_TRUE(WaitFor([&] { return Item("Other.Place.Sign") != nullptr; }))
        << "the second folder is open";
    for (const auto& shown : fDialogs.fShown)
        EXPECT_NE(shown.fKind, "question") << shown.fCaption.toStdString();
    EXPECT_EQ(FolderBytes(second), secondBefore);
    EXPECT_EQ(FolderBytes(fData), firstBefore);
}

// With an edit not yet saved the question comes, and Return gives the answer
// that writes nothing and keeps the edit: Cancel.
TEST_F(EditorInputTest, WithAnUnsavedEditReturnOnTheQuestionWritesNothing) {
    test::TempDir second;
    const auto [secondBefore, firstBefore] = OpenFirstBesideSecond(second);
    TypeIntoPane(" Salut");

    fDialogs.fShowMessageBoxes = true;
    bool answered = false;
    fInput.WhenModalShown([&](QWidget*) {
        answered = true;
        fInput.Key(XK_Return);
    });
    fDialogs.fDirectories.push_back(QString::fromStdString(second.Path().string()));
    Shortcut(XK_o);
    ASSERT_TRUE(WaitFor([&] { return answered && !QApplication::activeModalWidget(); }));
    QApplication::processEvents();

    ASSERT_FALSE(fDialogs.fShown.empty());
    EXPECT_EQ(fDialogs.fShown.back().fCaption, "Save Changes");
    EXPECT_EQ(fDialogs.fShown.back().fDefault, QMessageBox::Cancel);
    EXPECT_EQ(fWindow->CurrentSavePath(), QString::fromStdString(fData.Path().string()));
    EXPECT_EQ(Pane()->toPlainText(), "Bienvenue Salut");
    EXPECT_EQ(Item("Other.Place.Sign"), nullptr);
    EXPECT_EQ(FolderBytes(second), secondBefore);
    EXPECT_EQ(FolderBytes(fData), firstBefore);
}

} // namespace
} // namespace editortest
