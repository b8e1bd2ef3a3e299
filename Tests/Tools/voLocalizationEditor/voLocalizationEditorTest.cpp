// The editor's window driven through its widgets, with dialogs answered by
// the test, over data folders written by the localization writer.
#include "EditorTestSupport.h"

#include "Tools/voLocalizationEditor/voLocalizationAddDlg.h"
#include "Tools/voLocalizationEditor/voLocalizationPath.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <functional>

namespace editortest {
namespace {

// The tree as text: one line per item, indented by level, with its path.
std::string TreeText(QTreeWidget* tree) {
    std::string out;
    // The lambda calls itself for the children, so it needs a named std::function captured by
    // reference; an auto lambda cannot refer to its own name in its body. A parent is written
    // before its children, two blanks deeper per level: a language, at depth 3, starts after six
    // blanks, as in "      English = Cave.Walls.Carving.English".
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out += std::string(depth * 2, ' ') + item->text(0).toStdString() + " = " +
               item->data(0, voLocTreeView::kLocPathRole).toString().toStdString() + "\n";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    // Top-level items have no parent item to start from, so the walk is begun once for each of
    // them, in the order the tree holds them. That order is part of the result, which lets a test
    // check the sorting by comparing text.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// Types text into a widget as key events, so its validator sees each key.
void TypeInto(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // The key code is 0, so the character travels in the event's text alone. sendEvent
        // delivers before it returns, so a caller can check the widget's text right after TypeInto
        // without running the event loop.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Empty names between dots are skipped and do not hold a place: "Age..Element" gives "Element" as
// the set, not as the element. Names after the fourth are dropped, as "Extra" is.
TEST(LocalizationPath, SplitsIntoUpToFourNames) {
    struct Case {
        const char* path;
        const char* age;
        const char* set;
        const char* element;
        const char* language;
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"Age", "Age", "", "", ""},
        {"Age..Element", "Age", "Element", "", ""},
        {".Age.Set.", "Age", "Set", "", ""},
        {"A.S.E.French", "A", "S", "E", "French"},
        {"A.S.E.French.Extra", "A", "S", "E", "French"},
        {"...", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The four results start as "x", not empty, so a name the split leaves untouched shows up
        // as a failure. For the path "" all four must have been cleared.
        ST::string age = "x", set = "x", element = "x", language = "x";
        SplitLocalizationPath(c.path, age, set, element, language);
        EXPECT_EQ(age, c.age);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(element, c.element);
        EXPECT_EQ(language, c.language);
    }
}

// Refused text is Invalid, not Intermediate, which is what makes a line edit reject the key at
// once. The dot must be among the refused characters because it separates the names of a path. The
// empty text is Acceptable, so an empty name has to be held back elsewhere: the add dialog does it
// by disabling its Ok button.
TEST(AlphaNumericValidator, TakesAsciiLettersAndDigitsOnly) {
    AlphaNumericValidator validator;
    const std::pair<const char*, QValidator::State> cases[] = {
        {"", QValidator::Acceptable},    {"Sign1", QValidator::Acceptable},
        {"Sign-1", QValidator::Invalid}, {"Garden.Signs", QValidator::Invalid},
        {"a b", QValidator::Invalid},    {"\xc3\xa9t\xc3\xa9", QValidator::Invalid},
    };
    for (const auto& [text, state] : cases) {
        QString input = QString::fromUtf8(text);
        // validate() takes both the text and the cursor position by non-const reference, so each
        // needs a variable of its own.
        int pos = 0;
        EXPECT_EQ(validator.validate(input, pos), state) << text;
    }
}

TEST_F(EditorTest, OpeningFillsTheSortedTreeAndSetsTitleAndSetting) {
    // These two checks are about the fixture: SetUp wrote the French file of Garden enciphered and
    // the others plain, and the open below has to read both kinds.
    EXPECT_TRUE(voEncryptedStream::IsEncryptedFile((fData / "GardenFrench.loc").c_str()));
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile((fData / "GardenEnglish.loc").c_str()));
    EXPECT_EQ(fWindow->windowTitle(), "voLocalizationEditor");
    EXPECT_FALSE(Widget<QAction>("fSaveCurrentAction")->isEnabled());

    Open(fData.Path().string());
    const QString dir = QString::fromStdString(fData.Path().string());
    // StandardData() names Garden before Cave and Welcome before Exit, so this text matches only
    // if the tree sorts its items and does not keep the order of the data.
    EXPECT_EQ(TreeText(Tree()), "Cave = Cave\n"
                                "  Walls = Cave.Walls\n"
                                "    Carving = Cave.Walls.Carving\n"
                                "      English = Cave.Walls.Carving.English\n"
                                "      French = Cave.Walls.Carving.French\n"
                                "Garden = Garden\n"
                                "  Notes = Garden.Notes\n"
                                "    Old = Garden.Notes.Old\n"
                                "      English = Garden.Notes.Old.English\n"
                                "  Signs = Garden.Signs\n"
                                "    Exit = Garden.Signs.Exit\n"
                                "      English = Garden.Signs.Exit.English\n"
                                "    Welcome = Garden.Signs.Welcome\n"
                                "      English = Garden.Signs.Welcome.English\n"
                                "      French = Garden.Signs.Welcome.French\n");
    // 256 is Qt::UserRole, the first role Qt leaves to applications. A lower number could collide
    // with a role Qt itself uses for display.
    EXPECT_EQ(voLocTreeView::kLocPathRole, 256);
    EXPECT_EQ(Tree()->currentItem(), nullptr);
    EXPECT_EQ(fWindow->windowTitle(), "voLocalizationEditor - " + dir);
    // The value is read through a separate QSettings object, so it is the stored setting that is
    // checked and not a member of the window.
    EXPECT_EQ(QSettings("Veskaworks", "voLocalizationEditor").value("dataDir").toString(), dir);
    ASSERT_FALSE(fDialogs.fShown.empty());
    EXPECT_EQ(fDialogs.fShown[0].fCaption, "Select a localization data directory:");
    EXPECT_TRUE(Widget<QAction>("fSaveCurrentAction")->isEnabled());
    EXPECT_TRUE(Widget<QAction>("fSaveOtherAction")->isEnabled());
    // The open leaves no item current, so there is nothing yet to add beside or to delete.
    EXPECT_FALSE(AddButton()->isEnabled());
    EXPECT_FALSE(DeleteButton()->isEnabled());
}

// LoadData() takes the path to select after filling the tree. An element's path goes on to its
// English item; a path whose later names are not found stops at the last part that was, so
// "Garden.Nothing.Welcome" leaves "Garden" current. Names are compared with their case, so
// "garden" finds nothing.
TEST_F(EditorTest, SelectionPathsLeaveThePartsItemCurrent) {
    Open(fData.Path().string());
    // An element without English, which the tree shows without a language.
    vfLocalizationDataMgr::Instance()->DeleteLocalization("Garden.Notes.Old", "English");
    const std::pair<const char*, const char*> cases[] = {
        {"", "(none)"},
        {"Garden", "Garden"},
        {"Garden.Signs", "Garden.Signs"},
        {"Garden.Signs.Welcome", "Garden.Signs.Welcome.English"},
        {"Garden.Signs.Welcome.French", "Garden.Signs.Welcome.French"},
        {"Garden.Notes.Old", "Garden.Notes.Old"},
        {"Garden.Nothing.Welcome", "Garden"},
        {"Nothing.Signs", "(none)"},
        {"garden", "(none)"},
    };
    for (const auto& [selection, current] : cases) {
        SCOPED_TRACE(selection);
        // Clearing first removes the current item of the case before, so "(none)" cannot be
        // spoiled by a selection left over from it.
        Tree()->clear();
        Tree()->LoadData(selection);
        EXPECT_EQ(Current(), current);
        // The two helpers differ when nothing is current: Current() gives the marker "(none)",
        // while the tree's own CurrentPath() gives an empty string.
        EXPECT_EQ(Tree()->CurrentPath(), Current() == "(none)" ? "" : current);
    }
}

TEST_F(EditorTest, AnEmptyDatabaseGivesAnEmptyTree) {
    test::TempDir empty;
    Open(empty.Path().string());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Tree()->currentItem(), nullptr);
}

TEST_F(EditorTest, SelectionDrivesThePaneAndTheButtons) {
    Open(fData.Path().string());
    struct Case {
        const char* path;
        bool paneEnabled;
        const char* text;
        const char* add;
        bool deleteEnabled;
    };
    // A language item enables the text pane and makes the add button offer a localization; any
    // higher level offers an element. English cannot be deleted, while French can. An element can
    // be deleted when its set has another: Exit has Welcome beside it in Signs, but Old is alone
    // in Notes.
    const Case cases[] = {
        {"Garden.Signs.Welcome.French", true, "Bienvenue", "&Add Localization", true},
        {"Garden.Signs.Welcome.English", true, "Welcome", "&Add Localization", false},
        {"Garden", false, "", "&Add Element", false},
        {"Garden.Signs", false, "", "&Add Element", false},
        {"Garden.Notes.Old", false, "", "&Add Element", false}, // only element of its set
        {"Garden.Signs.Exit", false, "", "&Add Element", true},
        {"Cave.Walls.Carving.French", true, "Gravure", "&Add Localization", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Select() makes the item current on the tree, and the window follows from there. The
        // cases share one window, so they also check the changes between states, such as the pane
        // being emptied and disabled when "Garden" follows a language item.
        Select(c.path);
        EXPECT_EQ(Pane()->isEnabled(), c.paneEnabled);
        EXPECT_EQ(Pane()->toPlainText(), c.text);
        EXPECT_EQ(AddButton()->text(), c.add);
        EXPECT_TRUE(AddButton()->isEnabled());
        EXPECT_EQ(DeleteButton()->isEnabled(), c.deleteEnabled);
        EXPECT_EQ(Widget<QLabel>("fTextPathLabel")->text(), QString("&Text (%1):").arg(c.path));
    }
}

TEST_F(EditorTest, AnEditStoredBySelectingAnotherItemIsSavedAndReadBack) {
    Open(fData.Path().string());
    Select("Garden.Signs.Welcome.French");
    // "%1s" looks like a placeholder of QString::arg(). The text must pass through the window, the
    // database and the file without being taken for one.
    Pane()->setPlainText("Salut %1s");
    // Moving to another item is what stores the pane's text. The database is read next, before the
    // save, so the check shows that the selection did it and not the save.
    Select("Garden.Signs.Exit");
    EXPECT_EQ(vfLocalizationDataMgr::Instance()->GetElementPlainTextData("Garden.Signs.Welcome",
                                                                         "French"),
              "Salut %1s");
    // The answer is queued before the action is triggered, because the question is asked and
    // answered inside trigger().
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    Widget<QAction>("fSaveCurrentAction")->trigger();
    EXPECT_TRUE(fDialogs.Criticals().empty());
    EXPECT_EQ(ReadBack(fData.Path().string())["Garden.Signs.Welcome.French"], "Salut %1s");
    // The enciphered file stays enciphered.
    EXPECT_TRUE(voEncryptedStream::IsEncryptedFile((fData / "GardenFrench.loc").c_str()));
}

TEST_F(EditorTest, SaveToCurrentAnsweredNoChoosesADirectory) {
    Open(fData.Path().string());
    test::TempDir other;
    const QString dir = QString::fromStdString(other.Path().string());
    // No to saving in the current directory does not give up the save: it leads on to the
    // directory chooser. Both replies are therefore queued before the call.
    fDialogs.fAnswers.push_back(QMessageBox::No);
    fDialogs.fDirectories.push_back(dir);
    fWindow->SaveToCurrent();
    // The chosen directory becomes the window's current one, so the title and the stored setting
    // have to move with it.
    EXPECT_EQ(fWindow->CurrentSavePath(), dir);
    EXPECT_EQ(fWindow->windowTitle(), "voLocalizationEditor - " + dir);
    EXPECT_EQ(QSettings("Veskaworks", "voLocalizationEditor").value("dataDir").toString(), dir);
    // The folders are compared by the texts read from them and not by their bytes, since the
    // French file of Garden is enciphered in one and plain in the other.
    EXPECT_EQ(ReadBack(other.Path().string()), ReadBack(fData.Path().string()));
    // Into a folder without enciphered files everything is written plain.
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile((other / "GardenFrench.loc").c_str()));
}

TEST_F(EditorTest, AddElementDialogRefusesOtherCharactersAndAddsTheElement) {
    Open(fData.Path().string());
    Select("Garden.Signs.Exit");
    bool checked = false;
    // The callback plays the user while the dialog is up, and the value it returns becomes the
    // dialog's result. It is queued before the click, because the click returns after the dialog
    // has ended.
    fDialogs.fDialogs.push_back([&](QDialog* dialog) {
        auto* age = dialog->findChild<QComboBox*>("fParentAge");
        auto* set = dialog->findChild<QComboBox*>("fParentSet");
        auto* name = dialog->findChild<QLineEdit*>("fElementName");
        EXPECT_EQ(age->currentText(), "Garden");
        EXPECT_EQ(set->currentText(), "Signs");
        // The two ages are Cave and Garden, and the two sets are Garden's Notes and Signs.
        EXPECT_EQ(age->count(), 2);
        EXPECT_EQ(set->count(), 2);
        // The name starts empty although the path label still shows the selected element,
        // "Garden.Signs.Exit". The label changes to the new path once a name is typed.
        EXPECT_EQ(name->text(), "");
        EXPECT_EQ(dialog->findChild<QLabel*>("fPathLabel")->text(), "Garden.Signs.Exit");
        // The hyphen is refused as a single key, so the letters before it stay and typing can go
        // on: "Sign-" leaves "Sign", and "1" then makes "Sign1".
        TypeInto(name, "Sign-");
        EXPECT_EQ(name->text(), "Sign");
        TypeInto(name, "1");
        EXPECT_EQ(name->text(), "Sign1");
        EXPECT_EQ(dialog->findChild<QLabel*>("fPathLabel")->text(), "Garden.Signs.Sign1");
        checked = true;
        return int(QDialog::Accepted);
    });
    AddButton()->click();
    // Without this flag a dialog that never came up would skip all the checks in the callback and
    // the test could still pass them by.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(fDialogs.Criticals().empty());
    // The tree moves on to the new element's English item, while the window's own path names the
    // element without a language.
    EXPECT_EQ(Current(), "Garden.Signs.Sign1.English");
    EXPECT_EQ(fWindow->CurrentLocPath(), "Garden.Signs.Sign1");
}

TEST_F(EditorTest, AddingAnExistingElementIsRefused) {
    Open(fData.Path().string());
    Select("Garden.Signs.Exit");
    // Accepted untouched, the dialog still stands for the path it opened with,
    // "Garden.Signs.Exit", which exists. That is what brings the refusal.
    fDialogs.fDialogs.push_back([](QDialog*) { return int(QDialog::Accepted); });
    AddButton()->click();
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fText,
              "Couldn't add new element because one already exists with that name!");
}

// With an age current, the dialog can fill in the age alone. Ok stays disabled until the set and
// the element name are there too.
TEST_F(EditorTest, AddElementWithAnAgeCurrentWaitsForSetAndName) {
    Open(fData.Path().string());
    Select("Cave");
    fDialogs.fDialogs.push_back([](QDialog* dialog) {
        auto* ok = dialog->findChild<QDialogButtonBox*>("fButtons")->button(QDialogButtonBox::Ok);
        EXPECT_EQ(dialog->findChild<QComboBox*>("fParentAge")->currentText(), "Cave");
        EXPECT_EQ(dialog->findChild<QComboBox*>("fParentSet")->currentText(), "");
        EXPECT_FALSE(ok->isEnabled());
        // Cave has no set "Floor", so the box has to take a new name as well as the listed ones.
        // The set comes into being with its first element.
        dialog->findChild<QComboBox*>("fParentSet")->setCurrentText("Floor");
        EXPECT_FALSE(ok->isEnabled());
        TypeInto(dialog->findChild<QLineEdit*>("fElementName"), "Tile");
        EXPECT_TRUE(ok->isEnabled());
        return int(QDialog::Accepted);
    });
    AddButton()->click();
    EXPECT_EQ(Current(), "Cave.Floor.Tile.English");
}

TEST_F(EditorTest, AddLocalizationOffersTheMissingLanguagesInTableOrder) {
    Open(fData.Path().string());
    Select("Garden.Signs.Welcome.French");
    // The offered languages are gathered here and compared after the click, because the dialog and
    // its list are there for the callback only.
    QStringList offered;
    QString chosen;
    fDialogs.fDialogs.push_back([&](QDialog* dialog) {
        auto* list = dialog->findChild<QComboBox*>("fLanguage");
        for (int i = 0; i < list->count(); ++i)
            offered.append(list->itemText(i));
        chosen = list->currentText();
        EXPECT_EQ(dialog->findChild<QLabel*>("fPathLabel")->text(), "Garden.Signs.Welcome");
        return int(QDialog::Accepted);
    });
    AddButton()->click();
    // Welcome already has English and French, so these two are missing from the list. The first
    // language left, German, is the one preselected.
    EXPECT_EQ(offered, QStringList({"German", "Spanish", "Italian", "Japanese", "Dutch", "Russian",
                                    "Polish", "Czech"}));
    EXPECT_EQ(chosen, "German");
    EXPECT_EQ(Current(), "Garden.Signs.Welcome.German");
    EXPECT_TRUE(Pane()->isEnabled());
    // A new localization starts with the element's English text, so the translator has something
    // to work from and the pane is not empty.
    EXPECT_EQ(Pane()->toPlainText(), "Welcome");
}

TEST_F(EditorTest, DeletingFrenchAndSavingRemovesItsFile) {
    Open(fData.Path().string());
    ASSERT_TRUE(std::filesystem::exists(fData / "GardenFrench.loc"));
    // This is the one French text Garden has. With it gone, the save has nothing to put into
    // GardenFrench.loc and must remove the file, or the deleted text would come back at the next
    // open. CaveFrench.loc still has the text of Carving and stays.
    Select("Garden.Signs.Welcome.French");
    fDialogs.fAnswers.push_back(QMessageBox::Yes); // delete
    DeleteButton()->click();
    EXPECT_EQ(fDialogs.fShown.back().fText,
              "Are you sure that you want to delete Garden.Signs.Welcome.French?");
    // After the deletion the selection falls back to the element's English item and not to
    // nothing.
    EXPECT_EQ(Current(), "Garden.Signs.Welcome.English");
    fDialogs.fAnswers.push_back(QMessageBox::Yes); // save to current
    fWindow->SaveToCurrent();
    EXPECT_FALSE(std::filesystem::exists(fData / "GardenFrench.loc"));
    EXPECT_TRUE(std::filesystem::exists(fData / "CaveFrench.loc"));
    // count() asks whether the key is there; operator[] would insert it and give an empty text for
    // a missing entry.
    EXPECT_EQ(ReadBack(fData.Path().string()).count("Garden.Signs.Welcome.French"), 0u);
}

TEST_F(EditorTest, DeletingAnElementAnsweredNoKeepsIt) {
    Open(fData.Path().string());
    Select("Garden.Signs.Exit");
    fDialogs.fAnswers.push_back(QMessageBox::No);
    DeleteButton()->click();
    EXPECT_NE(Item("Garden.Signs.Exit"), nullptr);
    // The refused deletion leaves Exit current, so the second click asks about the same element
    // without selecting it again.
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    DeleteButton()->click();
    EXPECT_EQ(Item("Garden.Signs.Exit"), nullptr);
    EXPECT_NE(Item("Garden.Signs.Welcome"), nullptr);
}

TEST_F(EditorTest, ClosingAsksOnlyOnceADirectoryIsOpen) {
    // No directory has been opened, so there is nothing to save and the window closes without a
    // question.
    EXPECT_TRUE(fWindow->close());
    EXPECT_TRUE(fDialogs.fShown.empty());

    fWindow = std::make_unique<EditDialog>();
    Open(fData.Path().string());
    // The open left its directory chooser in the record. Emptying it makes the indexes below count
    // from the first close: 0 is the question answered Cancel, 1 the question answered Yes, 2 the
    // chooser that follows Yes.
    fDialogs.fShown.clear();
    fDialogs.fAnswers.push_back(QMessageBox::Cancel);
    EXPECT_FALSE(fWindow->close());
    // Yes with a cancelled chooser keeps the window and its edits.
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    // No directory is queued, so the chooser ends as if cancelled. The save did not happen, and
    // the close must be refused.
    EXPECT_FALSE(fWindow->close());
    ASSERT_EQ(fDialogs.fShown.size(), 3u);
    EXPECT_EQ(fDialogs.fShown[0].fCaption, "Save Changes");
    EXPECT_EQ(fDialogs.fShown[0].fText, "Do you wish to save your changes?");
    EXPECT_EQ(fDialogs.fShown[2].fKind, "directory");
    fDialogs.fAnswers.push_back(QMessageBox::No);
    EXPECT_TRUE(fWindow->close());
}

TEST_F(EditorTest, OpeningAnotherDirectoryAsksFirstAndStoresNothingIntoIt) {
    test::TempDir second;
    // The second folder has the same paths as the first. If the typed text were stored after the
    // switch it would land on an existing entry there, and the check for "Bienvenue" below would
    // catch it.
    WriteData(second, StandardData(), {});
    Open(fData.Path().string());
    Select("Garden.Signs.Welcome.French");
    Pane()->setPlainText("Typed before the open");

    // Cancel keeps everything.
    fDialogs.fAnswers.push_back(QMessageBox::Cancel);
    // The directory is queued once for two opens. Cancel ends the first before the chooser comes
    // up, so the entry is still waiting when the second, answered No, gets that far.
    fDialogs.fDirectories.push_back(QString::fromStdString(second.Path().string()));
    fWindow->OpenDataDirectory();
    EXPECT_EQ(fWindow->CurrentSavePath(), QString::fromStdString(fData.Path().string()));
    EXPECT_EQ(Current(), "Garden.Signs.Welcome.French");

    fDialogs.fAnswers.push_back(QMessageBox::No);
    fWindow->OpenDataDirectory();
    // The last dialog shown is the chooser, so the question is the one before it: asking comes
    // first.
    EXPECT_EQ(fDialogs.fShown[fDialogs.fShown.size() - 2].fCaption, "Save Changes");
    EXPECT_EQ(fWindow->CurrentSavePath(), QString::fromStdString(second.Path().string()));
    EXPECT_EQ(vfLocalizationDataMgr::Instance()->GetElementPlainTextData("Garden.Signs.Welcome",
                                                                         "French"),
              "Bienvenue");
    // Nothing of the old selection may survive the switch, neither the path nor the pane's text.
    // Otherwise a later selection could store the old text into the new database.
    EXPECT_TRUE(fWindow->CurrentLocPath().empty());
    EXPECT_FALSE(Pane()->isEnabled());
    EXPECT_TRUE(Pane()->toPlainText().isEmpty());
    EXPECT_EQ(fWindow->GetEditMode(), EditDialog::kEditElement);
    EXPECT_TRUE(AddButton()->isEnabled());
    EXPECT_FALSE(DeleteButton()->isEnabled());
}

TEST_F(EditorTest, AFailedSaveNamesTheFileAndIsNotTakenForSaved) {
    Open(fData.Path().string());
    // The parent "no" does not exist either, so the writer cannot create its files there.
    const std::string missing = fData / "no/such";
    fDialogs.fDirectories.push_back(QString::fromStdString(missing));
    // The result is false, and closing relies on it: a save that failed must not let the window go
    // with the edits still in it.
    EXPECT_FALSE(fWindow->SaveToDirectory());
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fCaption, "Error");
    EXPECT_TRUE(fDialogs.Criticals()[0].fText.contains(
        QString::fromStdString(missing + "/GardenEnglish.loc")))
        << fDialogs.Criticals()[0].fText.toStdString();
    // Close with Yes and the same failure: the window stays.
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    fDialogs.fDirectories.push_back(QString::fromStdString(missing));
    EXPECT_FALSE(fWindow->close());
    fDialogs.fAnswers.push_back(QMessageBox::No);
    EXPECT_TRUE(fWindow->close());
}

TEST_F(EditorTest, SavingAnEmptyEnglishTextWarnsAndLetsTheUserGoBack) {
    Open(fData.Path().string());
    Select("Garden.Signs.Exit.English");
    Pane()->setPlainText("");
    // The bytes are taken before any save, so they show whether going back from the warning left
    // the file alone and whether saving anyway changed it.
    const std::string before = test::TempDir::ReadFile(fData / "GardenEnglish.loc");
    fDialogs.fAnswers.push_back(QMessageBox::Yes); // save to current
    fDialogs.fAnswers.push_back(QMessageBox::No);  // go back
    fWindow->SaveToCurrent();
    // The three are the directory chooser of the open, the question about the current directory
    // and the warning about the empty text.
    ASSERT_EQ(fDialogs.fShown.size(), 3u);
    EXPECT_EQ(fDialogs.fShown[2].fCaption, "Empty English Text");
    EXPECT_TRUE(fDialogs.fShown[2].fText.contains("Garden.Signs.Exit"));
    EXPECT_EQ(test::TempDir::ReadFile(fData / "GardenEnglish.loc"), before);

    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    fDialogs.fAnswers.push_back(QMessageBox::Yes); // save anyway
    fWindow->SaveToCurrent();
    EXPECT_NE(test::TempDir::ReadFile(fData / "GardenEnglish.loc"), before);
}

// A file that does not parse and one whose name is not UTF-8 do not stop the
// open. The malformed file is refused whole and named in the window, and
// saving into its folder leaves it as it was; a file read only in part
// (reading stopped at a misplaced tag) shows what was read and is not
// written over either.
TEST_F(EditorTest, AMalformedFileAndANameThatIsNotUtf8DoNotStopTheOpen) {
    // The text ends inside the second translation, with the tags still open. Element E before it
    // is complete, yet it must not appear in the tree: what was read from a file that does not
    // parse is thrown away.
    const std::string broken = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n"
                               "<age name=\"Broken\"><set name=\"S\"><element name=\"E\">"
                               "<translation language=\"English\">Kept</translation></element>"
                               "<element name=\"F\"><translation language=\"English\">cut";
    fData.WriteFile("BrokenEnglish.loc", broken);
    // The XML itself is well formed; "oops" is merely a tag that has no place in a set. Element E
    // comes before it and is therefore shown.
    const std::string part = "<localizations><age name=\"Part\"><set name=\"S\">"
                             "<element name=\"E\"><translation language=\"English\">Read"
                             "</translation></element><oops/></set></age></localizations>";
    fData.WriteFile("PartEnglish.loc", part);
    // The bytes FF and FE occur nowhere in UTF-8, so this name cannot be turned into text without
    // loss.
    fData.WriteFile("\xff\xfe.loc", "<localizations/>");
    Open(fData.Path().string());
    EXPECT_NE(Item("Garden.Signs.Welcome.French"), nullptr);
    EXPECT_EQ(Item("Broken"), nullptr);
    // Both troubled files are named in one message box, not in one box each.
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    const QString shown = fDialogs.Criticals()[0].fText;
    EXPECT_TRUE(shown.contains("BrokenEnglish.loc (does not parse)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("PartEnglish.loc (read in part)")) << shown.toStdString();
    Select("Part.S.E.English");
    EXPECT_EQ(Pane()->toPlainText(), "Read");

    // Saved into the same folder: both files stay as they were, and the one
    // the database would have written is named as not written.
    Pane()->setPlainText("Read again");
    fDialogs.fAnswers.push_back(QMessageBox::Yes);
    fWindow->SaveToCurrent();
    EXPECT_EQ(test::TempDir::ReadFile(fData / "BrokenEnglish.loc"), broken);
    EXPECT_EQ(test::TempDir::ReadFile(fData / "PartEnglish.loc"), part);
    // The second message comes from the save; the first was the one shown by the open.
    ASSERT_EQ(fDialogs.Criticals().size(), 2u);
    EXPECT_TRUE(
        fDialogs.Criticals()[1].fText.contains(QString::fromStdString(fData / "PartEnglish.loc")))
        << fDialogs.Criticals()[1].fText.toStdString();
    // The refusal of one file does not spoil the others: Garden's French text is still there after
    // the save.
    EXPECT_EQ(ReadBack(fData.Path().string())["Garden.Signs.Welcome.French"], "Bienvenue");
}

TEST_F(EditorTest, ChoosingTheShownPathAgainDoesNothing) {
    Open(fData.Path().string());
    Select("Garden.Signs.Welcome.French");
    Pane()->setPlainText("Not stored yet");
    // The path is the one already shown, so the call must neither store the pane nor reload it. A
    // reload would put "Bienvenue" back over the typed text, and a store would change the
    // database.
    fWindow->LoadLocalization("Garden.Signs.Welcome.French");
    EXPECT_EQ(Pane()->toPlainText(), "Not stored yet");
    EXPECT_EQ(vfLocalizationDataMgr::Instance()->GetElementPlainTextData("Garden.Signs.Welcome",
                                                                         "French"),
              "Bienvenue");
}

TEST_F(EditorTest, AddElementWithNoCurrentPathStartsEmpty) {
    Open(fData.Path().string());
    Select("Garden.Signs.Exit");
    // Opening the same folder again drops the current path. The dialog then has nothing to fill
    // its boxes with, which is the state this test needs.
    Open(fData.Path().string()); // nothing edited: no question
    EXPECT_TRUE(fDialogs.Criticals().empty());
    ASSERT_TRUE(fWindow->CurrentLocPath().empty());
    bool checked = false;
    fDialogs.fDialogs.push_back([&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>("fParentAge")->currentText(), "");
        EXPECT_EQ(dialog->findChild<QComboBox*>("fParentSet")->currentText(), "");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fElementName")->text(), "");
        EXPECT_FALSE(dialog->findChild<QDialogButtonBox*>("fButtons")
                         ->button(QDialogButtonBox::Ok)
                         ->isEnabled());
        checked = true;
        // The dialog is rejected, so the empty names never reach the database.
        return int(QDialog::Rejected);
    });
    AddButton()->click();
    EXPECT_TRUE(checked);
}

TEST_F(EditorTest, PathsKeepNamesThatLookLikePlaceholders) {
    Open(fData.Path().string());
    // The element is added through the data manager, because the dialog's validator would refuse
    // the "%". A path put together by chained QString::arg() calls would replace the "%1" inside
    // the name with the next part.
    ASSERT_TRUE(vfLocalizationDataMgr::Instance()->AddElement("Garden.Signs.A%1B"));
    // The tree does not know of an element added behind its back until it is loaded again.
    Tree()->clear();
    Tree()->LoadData("Garden.Signs.A%1B");
    EXPECT_EQ(Current(), "Garden.Signs.A%1B.English");
}

TEST_F(EditorTest, AboutBoxRunsModally) {
    Widget<QAction>("fAboutAction")->trigger();
    // No directory was opened in this test, so the about box is the single entry in the record.
    ASSERT_EQ(fDialogs.fShown.size(), 1u);
    EXPECT_EQ(fDialogs.fShown[0].fKind, "dialog");
}

} // namespace
} // namespace editortest
