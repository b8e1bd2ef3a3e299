// The resource browser's window on pages written by the engine's page
// writer: the tree, the info page, the find dialog, the export, dropping
// files, and files that are not readable pages.
#include "BrowserTestSupport.h"

#include "CoreLib/crRefCnt.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace browsertest {
namespace {

namespace fs = std::filesystem;

// Replaces the file's whole content. The string's own length counts, so zero bytes in a page
// survive. The temporary stream is closed at the end of the statement, so the bytes can be read
// back on the next line.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A class index without a class name.
uint16_t UnnamedClass() {
    // Runs down from 0x3FF0 to 0x301 and takes the first index for which the factory has no name.
    // The index depends on which classes are registered, so the callers compare against the
    // returned value and not a fixed number.
    for (uint16_t index = 0x3FF0; index > 0x300; --index) {
        if (!voFactory::GetNameOfClass(index))
            return index;
    }
    // This failure does not end the test, so a value still has to be returned and the caller goes
    // on with class index 0.
    ADD_FAILURE() << "every class index has a name";
    return 0;
}

// ---- The tree ----

TEST_F(BrowserTest, ArgumentPageShowsAgeArrowPageWithClassesAndObjectsInNameOrder) {
    // Pages have to be written before StartBrowser: it shuts the writer's manager down and clears
    // fWriter, which WritePage needs.
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadArguments({"voResBrowser", QString::fromStdString(fPageAB)});

    // Key lists come in class index order (the sound buffer's is lower), and
    // upper case sorts before lower case.
    EXPECT_EQ(TreeText(), "A->B\n"
                          "  voMsgForwarder\n"
                          "    Zeta\n"
                          "    alpha\n"
                          "  voSoundBuffer\n"
                          "    Room\n"
                          "    myroom1\n");
    EXPECT_EQ(fWindow->windowTitle().toStdString(), "voResBrowser - " + fPageAB);
}

TEST_F(BrowserTest, ArgumentsOtherThanALowerCaseVrpFileOpenNothing) {
    WriteStandardPages();
    const std::string upper = fDir / "Upper.VRP";
    // A byte-for-byte copy of a readable page, so only the case of its extension can be the reason
    // that it is not opened.
    fs::copy_file(fPageAB, upper);
    StartBrowser();
    // The three lists hold two, one and three arguments, so the size printed on failure tells
    // which one it was. In the last, the page is a valid one but stands second, after "-v".
    for (const std::vector<QString>& args :
         {std::vector<QString>{"voResBrowser", QString::fromStdString(upper)},
          std::vector<QString>{"voResBrowser"},
          std::vector<QString>{"voResBrowser", "-v", QString::fromStdString(fPageAB)}}) {
        fWindow->LoadArguments(QStringList(args.begin(), args.end()));
        EXPECT_EQ(Tree()->topLevelItemCount(), 0) << args.size();
        EXPECT_EQ(fWindow->windowTitle(), "voResBrowser");
    }
}

TEST_F(BrowserTest, OpenDirectoryShowsEveryPageOfTheDirectory) {
    WriteStandardPages();
    StartBrowser();
    const QString dir = QString::fromStdString(fDir.Path().string());
    // Queues one answer only. The first trigger uses it up, and the two choosers opened further
    // down find none, which counts as cancelling them.
    fDialogs.fDirectories = {dir};
    Widget<QAction>("fOpenDirectoryAction")->trigger();

    ASSERT_EQ(fDialogs.fShown.size(), 1u);
    EXPECT_EQ(fDialogs.fShown[0].fCaption, "Select a Vosmar 2 Data Directory:");
    EXPECT_EQ(TreeText(), "A->B\n"
                          "  voMsgForwarder\n"
                          "    Zeta\n"
                          "    alpha\n"
                          "  voSoundBuffer\n"
                          "    Room\n"
                          "    myroom1\n"
                          "Other->Second\n"
                          "  voMsgForwarder\n"
                          "    Forwarder\n");
    EXPECT_EQ(fWindow->windowTitle(), "voResBrowser - " + dir);

    // A cancelled chooser leaves everything as it was.
    Widget<QAction>("fOpenDirectoryAction")->trigger();
    Widget<QAction>("fOpenAction")->trigger();
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(fWindow->windowTitle(), "voResBrowser - " + dir);
    // The last dialog shown is the file chooser of fOpenAction, so this also proves that the
    // action did ask before it was cancelled.
    EXPECT_EQ(fDialogs.fShown.back().fFilter, "Vosmar 2 Pack Files (*.vrp);;All files (*.*)");
}

TEST_F(BrowserTest, AClassWithoutANameIsShownAsUnknown) {
    const std::string path =
        WritePage(voLocation(0x30), "A", "Strange", {{voMsgForwarder::Index(), "Stranger"}},
                  "A_District_Strange.vrp");
    const uint16_t unnamed = UnnamedClass();
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(path)));
    PageIndex::Class* entry = index.Find(voMsgForwarder::Index());
    ASSERT_NE(entry, nullptr);
    // The class index stands in the class entry and again in the uoid of each key below it, so
    // both are changed to keep the index consistent.
    entry->fClass = unnamed;
    for (PageIndex::Key& key : entry->fKeys) {
        // The new uoid is built from location, class and name only. The object ID is not among
        // these, so it is saved first and put back afterwards.
        const uint32_t id = key.fUoid.GetObjectID();
        key.fUoid = voUoid(key.fUoid.GetLocation(), unnamed, key.fUoid.GetObjectName());
        key.fUoid.SetObjectID(id);
    }
    WriteBytes(path, index.Write());
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(path));

    EXPECT_EQ(TreeText(), "A->Strange\n  <unknown>\n    Stranger\n");
    Tree()->setCurrentItem(Item("A->Strange/<unknown>/Stranger"));
    // The number in brackets is the class index in decimal, which still identifies a class that
    // has no name to show.
    EXPECT_EQ(Field("fObjectClass"), QString("<unknown> (%1)").arg(unnamed));
}

TEST_F(BrowserTest, ShowOnlyLoadableHidesObjectsAndKeepsPagesAndTitle) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    const QString title = fWindow->windowTitle();

    Widget<QAction>("fShowOnlyLoadableAction")->trigger();
    // The class entries stay although they are now empty; only the third level of the tree
    // disappears.
    EXPECT_EQ(TreeText(), "A->B\n  voMsgForwarder\n  voSoundBuffer\n");
    EXPECT_EQ(fWindow->windowTitle(), title);

    Widget<QAction>("fShowOnlyLoadableAction")->trigger();
    // Child 1 is voSoundBuffer, since voMsgForwarder sorts before it. Its two objects, Room and
    // myroom1, are back after the second trigger.
    EXPECT_EQ(Tree()->topLevelItem(0)->child(1)->childCount(), 2);
    EXPECT_EQ(fWindow->windowTitle(), title);
}

// ---- The info page ----

TEST_F(BrowserTest, InfoPageShowsPageHeaderInDecimalAndHex) {
    WriteStandardPages();
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(fPageAB)));
    // Writes the page back without padding and with 255 as its checksum, a value that reads
    // differently in the two number forms: "255" and "0xff".
    WriteBytes(fPageAB, index.Write(0, 255));
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));

    Tree()->setCurrentItem(Item("A->B"));
    EXPECT_EQ(Field("fAgeName"), "A");
    EXPECT_EQ(Field("fPageName"), "B");
    // The location's text form: the sequence number and the flags in
    // hexadecimal with "0x" (a zero would be written "0").
    EXPECT_EQ(Field("fLocation"), "S0x21F0x8");
    EXPECT_EQ(Field("fChecksum"), "255");
    EXPECT_EQ(Field("fChecksumType"), "Basic (file size)");
    // The version is not compared with a fixed text, only required to be there. It is kept to show
    // below that the hexadecimal switch leaves it unchanged.
    const QString version = Field("fDataVersion");
    EXPECT_FALSE(version.isEmpty());
    const std::pair<const char*, bool> flags[] = {
        {"fLocalOnly", false}, {"fVolatile", false}, {"fReserved", false}, {"fBuiltIn", true}};
    // Only fBuiltIn is set, matching the voLocation::kBuiltIn flag that WriteStandardPages gives
    // this page and the "F0x8" in the location text above.
    for (const auto& [name, checked] : flags)
        EXPECT_EQ(Widget<QCheckBox>(name)->isChecked(), checked) << name;
    // A page entry is selected and no object, so the object fields are empty and there is nothing
    // to save.
    EXPECT_TRUE(Field("fObjectName").isEmpty());
    EXPECT_FALSE(Widget<QPushButton>("fSaveButton")->isEnabled());

    Widget<QCheckBox>("fHexValues")->click();
    EXPECT_EQ(Field("fChecksum"), "0xff");
    EXPECT_EQ(Field("fDataVersion"), version);
}

// The four sizes lie on either side of the unit limits. The unit follows from the exact size, not
// the rounded one: 1048575 / 1024 is 1023.999, shown as "1024.00 kB", and just one byte more gives
// "1.00 MB".
TEST_F(BrowserTest, ObjectSizesInBytesKilobytesMegabytesAndHex) {
    const std::string path = WritePage(voLocation(0x40), "Sizes", "Page",
                                       {{voSoundBuffer::Index(), "s1023"},
                                        {voSoundBuffer::Index(), "s1024"},
                                        {voSoundBuffer::Index(), "s1048575"},
                                        {voSoundBuffer::Index(), "s1048576"}},
                                       "Sizes_District_Page.vrp");
    // The index claims longer records; the padding keeps them inside the file.
    const std::pair<const char*, uint32_t> sizes[] = {
        {"s1023", 1023}, {"s1024", 1024}, {"s1048575", 1048575}, {"s1048576", 1048576}};
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(path)));
    // Keys are matched by name because their order in the index need not be the order in which
    // they were written.
    for (PageIndex::Key& key : index.Find(voSoundBuffer::Index())->fKeys) {
        for (const auto& [name, size] : sizes) {
            if (key.fUoid.GetObjectName() == name)
                key.fLength = size;
        }
    }
    // The padding has to exceed the largest claimed length, 1048576. A record starting anywhere in
    // the original page then still ends inside the file; otherwise its key would be dropped as
    // lying outside the file and its entry would be missing.
    WriteBytes(path, index.Write(1100000));
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(path));

    const struct {
        const char* fName;
        const char* fDecimal;
        const char* fHex;
    } cases[] = {{"s1023", "1023 bytes", "0x3ff"},
                 {"s1024", "1.00 kB", "0x400"},
                 {"s1048575", "1024.00 kB", "0xfffff"},
                 {"s1048576", "1.00 MB", "0x100000"}};
    for (const auto& c : cases) {
        Tree()->setCurrentItem(Item(std::string("Sizes->Page/voSoundBuffer/") + c.fName));
        // Each pass ends with the box ticked, so the next one has to untick it before it can read
        // the decimal texts.
        if (Widget<QCheckBox>("fHexValues")->isChecked())
            Widget<QCheckBox>("fHexValues")->click();
        EXPECT_EQ(Field("fObjectSize").toStdString(), c.fDecimal);
        EXPECT_EQ(Field("fObjectName").toStdString(), c.fName);
        EXPECT_EQ(Field("fObjectClass"), QString("voSoundBuffer (%1)").arg(voSoundBuffer::Index()));
        // The start position depends on how the page was laid out, so it is not written into the
        // cases. The hexadecimal text is checked against the decimal one instead: a start of 300
        // has to become "0x12c".
        const QString start = Field("fStartPos");
        Widget<QCheckBox>("fHexValues")->click();
        EXPECT_EQ(Field("fObjectSize").toStdString(), c.fHex);
        EXPECT_EQ(Field("fStartPos"), "0x" + QString::number(start.toUInt(), 16));
    }
}

TEST_F(BrowserTest, ClassEntryKeepsPageFieldsAndEmptiesObjectFields) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    // An object is selected first, so that the fields are filled and saving is enabled. Without
    // this step the empty fields checked below could simply never have been set.
    Tree()->setCurrentItem(Item("A->B/voSoundBuffer/Room"));
    EXPECT_EQ(Field("fObjectName"), "Room");
    EXPECT_TRUE(Widget<QAction>("fSaveSelectedAction")->isEnabled());
    EXPECT_TRUE(Widget<QPushButton>("fSaveButton")->isEnabled());

    Tree()->setCurrentItem(Item("A->B/voSoundBuffer"));
    EXPECT_EQ(Field("fAgeName"), "A");
    EXPECT_EQ(Field("fPageName"), "B");
    for (const char* name : {"fObjectName", "fObjectClass", "fStartPos", "fObjectSize"})
        EXPECT_TRUE(Field(name).isEmpty()) << name;
    EXPECT_FALSE(Widget<QAction>("fSaveSelectedAction")->isEnabled());
    EXPECT_FALSE(Widget<QPushButton>("fSaveButton")->isEnabled());
}

// ---- Finding objects ----

TEST_F(BrowserTest, FindFoldsAsciiLettersAndWalksOnToNoObjectsFound) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    // Gives the label of the selected entry, or an empty string when nothing is selected, so a
    // search without a result fails the comparison and does not crash.
    auto current = [&] {
        QTreeWidgetItem* item = Tree()->currentItem();
        return item ? item->text(0).toStdString() : std::string();
    };

    // The answer has to be set up before the action is triggered, because trigger() does not
    // return until the dialog is closed. The helper's timer fires inside the dialog's own event
    // loop.
    AnswerFindDialog("ROOM");
    Widget<QAction>("fFindAction")->trigger();
    EXPECT_EQ(current(), "Room");
    EXPECT_EQ(Field("fObjectName"), "Room");

    // Goes on from Room in tree order without asking for a name. The next object containing "room"
    // in any letter case is myroom1.
    Widget<QAction>("fFindNextAction")->trigger();
    EXPECT_EQ(current(), "myroom1");

    // A cancelled dialog keeps the search position.
    AnswerFindDialog("alpha", false);
    Widget<QPushButton>("fFindButton")->click();
    EXPECT_EQ(current(), "myroom1");

    // No object follows myroom1, so the walk runs off the end and reports it. Had the cancelled
    // dialog sent the search back to the start, Room would have been found again instead.
    Widget<QPushButton>("fFindNextButton")->click();
    ASSERT_EQ(fDialogs.Criticals().size(), 1u);
    EXPECT_EQ(fDialogs.Criticals()[0].fCaption, "Find Objects");
    EXPECT_EQ(fDialogs.Criticals()[0].fText, "No objects found");

    // The walk ended: the next step asks for a name again.
    AnswerFindDialog("oom");
    Widget<QAction>("fFindNextAction")->trigger();
    // The new search starts at the top again and matches inside names: "oom" is found in Room,
    // which comes before myroom1. The count of error boxes stays at one.
    EXPECT_EQ(current(), "Room");
    EXPECT_EQ(fDialogs.Criticals().size(), 1u);
}

TEST_F(BrowserTest, FindMatchesOnlyObjectsAndOtherBytesExactly) {
    // Page and age are both called "Room", so a search that looked at page entries would stop
    // there and not at myroom1. In the other name the escape \xA4 ends at "r" only because "r" is
    // no hexadecimal digit; a following letter from a to f would be taken into it.
    WritePage(voLocation(0x50), "Room", "Room",
              {{voMsgForwarder::Index(), "B\xC3\xA4ren"}, {voMsgForwarder::Index(), "myroom1"}},
              "Room_District_Room.vrp");
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fDir / "Room_District_Room.vrp"));
    ASSERT_EQ(TreeText(), "Room->Room\n  voMsgForwarder\n    B\xC3\xA4ren\n    myroom1\n");

    const struct {
        const char* fText;
        const char* fFound; // null: "No objects found"
    } cases[] = {{"ROOM", "myroom1"},
                 {"b\xC3\xA4R", "B\xC3\xA4ren"},
                 {"\xC3\x84R", nullptr},
                 {"", nullptr},
                 {"voMsgForwarder", nullptr}};
    // Only the letters A to Z are folded. "b\xC3\xA4R" finds the first object since its two middle
    // bytes are equal, while "\xC3\x84R", the capital form of the same letter, differs in a byte
    // and finds nothing. An empty text matches no object, and a class label is not searched.
    for (const auto& c : cases) {
        // Clears the selection left by the previous case, so that an entry found selected
        // afterwards comes from this search.
        Tree()->setCurrentItem(nullptr);
        // The error boxes add up over the cases, so each case compares with the count taken just
        // before it.
        const size_t before = fDialogs.Criticals().size();
        AnswerFindDialog(QString::fromUtf8(c.fText));
        Widget<QAction>("fFindAction")->trigger();
        if (c.fFound) {
            ASSERT_NE(Tree()->currentItem(), nullptr) << c.fText;
            EXPECT_EQ(Tree()->currentItem()->text(0), QString::fromUtf8(c.fFound));
            EXPECT_EQ(fDialogs.Criticals().size(), before) << c.fText;
        } else {
            EXPECT_EQ(fDialogs.Criticals().size(), before + 1) << c.fText;
        }
    }

    // With object entries hidden nothing can match.
    Widget<QAction>("fShowOnlyLoadableAction")->trigger();
    const size_t before = fDialogs.Criticals().size();
    // The first case above found this same object, so hiding the object entries is the only reason
    // for the search to fail now.
    AnswerFindDialog("myroom1");
    Widget<QAction>("fFindAction")->trigger();
    EXPECT_EQ(fDialogs.Criticals().size(), before + 1);
}

// ---- Saving an object's record ----

TEST_F(BrowserTest, SaveObjectWritesExactlyTheStoredRecord) {
    WriteStandardPages();
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    PageIndex index;
    // The page's raw bytes are the reference: the part from fStart over fLength bytes, as the
    // index gives them, has to equal the exported file.
    const std::string page = test::TempDir::ReadFile(fPageAB);
    ASSERT_TRUE(index.Read(page));

    for (const PageIndex::Key& key : index.Find(voSoundBuffer::Index())->fKeys) {
        const std::string name = key.fUoid.GetObjectName().c_str();
        Tree()->setCurrentItem(Item("A->B/voSoundBuffer/" + name));
        // The chosen name ends in ".out" while the dialog suggests ".bin". Reading back exactly
        // this path shows that the export keeps the chosen name and appends nothing.
        const std::string target = fDir / (name + ".out");
        // One answer for each pass. After the loop the list is used up, so the save action
        // triggered there gets no file name.
        fDialogs.fFileNames = {QString::fromStdString(target)};
        Widget<QPushButton>("fSaveButton")->click();
        EXPECT_EQ(fDialogs.fShown.back().fCaption, "Export object");
        EXPECT_EQ(fDialogs.fShown.back().fText, QString::fromStdString(name + ".bin"));
        EXPECT_EQ(fDialogs.fShown.back().fFilter, "Binary Files (*.bin);;All files (*.*)");
        EXPECT_EQ(test::TempDir::ReadFile(target), page.substr(key.fStart, key.fLength)) << name;
    }
    EXPECT_TRUE(fDialogs.Criticals().empty());

    // No name chosen: nothing written.
    Widget<QAction>("fSaveSelectedAction")->trigger();
    EXPECT_TRUE(fDialogs.Criticals().empty());
}

TEST_F(BrowserTest, ExportOfAnEmptyRecordMakesNoFile) {
    WriteStandardPages();
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(fPageAB)));
    // Only the length becomes zero and the start stays as it was. This differs from a key without
    // a record, which has both set to 0xFFFFFFFF and whose export is an error.
    index.Find(voMsgForwarder::Index())->fKeys[0].fLength = 0;
    const std::string name =
        index.Find(voMsgForwarder::Index())->fKeys[0].fUoid.GetObjectName().c_str();
    WriteBytes(fPageAB, index.Write());
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));

    Tree()->setCurrentItem(Item("A->B/voMsgForwarder/" + name));
    const std::string target = fDir / "empty.bin";
    fDialogs.fFileNames = {QString::fromStdString(target)};
    Widget<QPushButton>("fSaveButton")->click();
    // An empty record is neither written as a file of zero bytes nor reported as an error.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fDialogs.Criticals().empty());
}

TEST_F(BrowserTest, FailedExportShowsAnErrorAndLeavesTheTargetAlone) {
    WriteStandardPages();
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(fPageAB)));
    // A key without a record (start and length unknown) is a key like any
    // other in the index.
    PageIndex::Key& noRecord = index.Find(voMsgForwarder::Index())->fKeys[0];
    // With both values at 0xFFFFFFFF the key is kept and gets its entry in the tree, unlike a key
    // whose record has a known start but runs past the end of the file, which is dropped.
    noRecord.fStart = noRecord.fLength = 0xFFFFFFFF;
    const std::string noRecordName = noRecord.fUoid.GetObjectName().c_str();
    WriteBytes(fPageAB, index.Write());
    StartBrowser();
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    const std::string target = fDir / "kept.bin";
    // Content that has to survive each failed export. A target truncated before the record was
    // read would show up as an empty file.
    WriteBytes(target, "old content");

    struct Case {
        const char* fWhat;
        std::string fItem;
        std::function<void()> fBefore;
        std::string fTarget;
    };
    // A local copy, because a lambda can capture a local variable by value but not a member such
    // as fPageAB.
    const std::string page = fPageAB;
    // The order matters, since the cases share one page file and spoil it step by step. The first
    // two need it whole, the third cuts it to 64 bytes, and the last removes it; resize_file would
    // throw on a file already gone.
    const Case cases[] = {
        {"no record", "A->B/voMsgForwarder/" + noRecordName, [] {}, target},
        {"target in a missing folder", "A->B/voSoundBuffer/Room", [] {},
         fDir / "missing/folder/x.bin"},
        // The page cut short after its index was read.
        {"page cut short", "A->B/voSoundBuffer/myroom1", [page] { fs::resize_file(page, 64); },
         target},
        {"page gone", "A->B/voSoundBuffer/Room", [page] { fs::remove(page); }, target},
    };
    size_t errors = 0;
    for (const Case& c : cases) {
        // Runs after the page was loaded: the tree still has its entries, and the damage is met
        // only when the record is read for the export.
        c.fBefore();
        Tree()->setCurrentItem(Item(c.fItem));
        // Item gives null for an unknown path, and the selection would then be empty. Stopping
        // here keeps a wrong path from passing as a failed export.
        ASSERT_NE(Tree()->currentItem(), nullptr) << c.fWhat;
        fDialogs.fFileNames = {QString::fromStdString(c.fTarget)};
        Widget<QAction>("fSaveSelectedAction")->trigger();
        // Exactly one more error box for each case, so neither a silent failure nor a second
        // message gets through.
        ASSERT_EQ(fDialogs.Criticals().size(), ++errors) << c.fWhat;
        EXPECT_EQ(fDialogs.Criticals().back().fCaption, "Export object");
        EXPECT_EQ(test::TempDir::ReadFile(target), "old content") << c.fWhat;
    }
    // No temporary file is left behind either.
    for (const auto& entry : fs::directory_iterator(fDir.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// ---- Files that are not readable pages ----

// A file that is not a page, a page whose key index or one of whose records
// cannot be read whole: the entry shows what was read, marked incomplete,
// and one message names every such page and says why; the reader's refusal
// is in the log as well. A whole page says nothing.
TEST_F(BrowserTest, PagesNotReadWholeShowWhatWasReadMarkedIncompleteAndSayWhy) {
    WriteStandardPages();
    const std::string whole = test::TempDir::ReadFile(fPageAB);
    PageIndex index;
    ASSERT_TRUE(index.Read(whole));
    // Taken from the page as written, but also used below as a position in the output of
    // index.Write(). That holds only as long as the page is written back without moving its index.
    const uint32_t at = index.fInfo.GetIndexStart();

    // The class count at the index start, and the first entry's length.
    std::string damaged = index.Write();
    // Read with the low byte first, the count becomes 0x7FFFFFFF, far more classes than the file
    // could hold.
    damaged.replace(at, 4, std::string("\xff\xff\xff\x7f", 4));
    // Offset 6 skips the four bytes of the count and the two bytes in front of the entry's length.
    // The replacement is as long as what it replaces, so nothing behind it moves.
    damaged.replace(at + 6, 4, std::string("\xff\xff\xff\xff", 4));
    const std::string damagedIndex = fDir.WriteFile("damaged.vrp", damaged);
    // Cut short before its index: the header is whole, the keys are gone.
    const std::string cut = fDir.WriteFile("cut.vrp", whole.substr(0, at));
    // Cut short inside its index, in the last class's last key record: the
    // classes before the cut are read.
    const std::string cutIndex = fDir.WriteFile("cutindex.vrp", whole.substr(0, whole.size() - 5));
    // One record said to run past the end of the file.
    PageIndex far = index;
    // The change is made in the copy, so the index read from the whole page stays as it was. Start
    // plus 0x7FFFFFFF lies far past the end of this small file.
    far.Find(voSoundBuffer::Index())->fKeys[0].fLength = 0x7FFFFFFF;
    // The name of the key that will be dropped. Which of the two sound buffers comes first in the
    // index is not assumed, and otherSound below is derived from this name.
    const std::string farName =
        far.Find(voSoundBuffer::Index())->fKeys[0].fUoid.GetObjectName().c_str();
    const std::string farRecord = fDir.WriteFile("far.vrp", far.Write());
    const std::string junk = fDir.WriteFile("junk.vrp", "this is no page at all");
    // The first ten bytes end inside the header, so not even the age name can be read.
    const std::string header = fDir.WriteFile("header.vrp", whole.substr(0, 10));
    StartBrowser();

    struct Case {
        const char* fWhat;
        std::string fFile;
        std::string fTree; // the tree as text
        std::string fWhy;  // in the message, after the file's name
    };
    const std::string forwarder = voFactory::GetNameOfClass(voMsgForwarder::Index());
    const std::string sound = voFactory::GetNameOfClass(voSoundBuffer::Index());
    const std::string otherSound = farName == "Room" ? "myroom1" : "Room";
    // In the page cut inside its index the last class is voMsgForwarder, as classes are stored by
    // index. Its entry is lost as a whole, Zeta included, although only the last key record was
    // cut; voSoundBuffer before it is complete. The reason for the record past the end stops at
    // "(id" because the rest of that message varies.
    const Case cases[] = {
        {"a damaged key index", damagedIndex, "A->B (incomplete)\n",
         "its key index: 0 key records dropped, 0 class entries cut short; the index ends in a "
         "damaged class entry"},
        {"a page cut short before its index", cut, "A->B (incomplete)\n",
         "the file ends before its key index"},
        {"a page cut short inside its index", cutIndex,
         "A->B (incomplete)\n  " + sound + "\n    Room\n    myroom1\n",
         "its key index: 0 key records dropped, 0 class entries cut short; the index ends in a "
         "damaged class entry"},
        {"a record past the end of the file", farRecord,
         "A->B (incomplete)\n  " + forwarder + "\n    Zeta\n    alpha\n  " + sound + "\n    " +
             otherSound + "\n",
         "its key index: 1 key records dropped, 0 class entries cut short (first: record outside "
         "the file (id"},
        {"a file that is not a page", junk, "-> (incomplete)\n", "its header names no page"},
        {"a page cut short in its header", header, "-> (incomplete)\n",
         "its header is cut short or damaged"},
        {"a file that is not there", fDir / "absent.vrp", "-> (incomplete)\n",
         "the file cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        const size_t criticals = fDialogs.Criticals().size();
        // The log grows over the whole test, so a new refusal shows only as an increase over this
        // count.
        const size_t refusals = test::RefusalLines().size();
        fWindow->LoadVrpFile(QString::fromStdString(c.fFile));
        EXPECT_EQ(TreeText(), c.fTree);
        ASSERT_EQ(fDialogs.Criticals().size(), criticals + 1);
        const std::string text = fDialogs.Criticals().back().fText.toStdString();
        // The file has to come directly after the heading line, which also shows that pages loaded
        // in earlier cases are not named again.
        EXPECT_NE(text.find("These pages could not be read whole:\n" + c.fFile + ": " + c.fWhy),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("marked incomplete"), std::string::npos) << text;
        if (c.fFile == damagedIndex) {
            EXPECT_GT(test::RefusalLines().size(), refusals) << test::ResourcesLog();
        }
        // The entry still shows the page's header as far as it was read.
        Tree()->setCurrentItem(Tree()->topLevelItem(0));
        // Trees starting with "A" belong to pages whose header was read, so the age is known. For
        // the others the label is just "-> (incomplete)" and the age field is empty.
        EXPECT_EQ(Field("fAgeName"), c.fTree.starts_with("A") ? "A" : "");
    }

    // Shown again without a reset: the same pages, nothing new to say.
    const size_t criticals = fDialogs.Criticals().size();
    fWindow->LoadVrpFile(QString::fromStdString(farRecord));
    ASSERT_EQ(fDialogs.Criticals().size(), criticals + 1);
    Widget<QAction>("fShowOnlyLoadableAction")->trigger();
    // The page keeps its mark when the tree is built again. Both classes still appear, since the
    // dropped record was only one of two sound buffers.
    EXPECT_EQ(TreeText(), "A->B (incomplete)\n  " + forwarder + "\n  " + sound + "\n");
    EXPECT_EQ(fDialogs.Criticals().size(), criticals + 1);
    Widget<QAction>("fShowOnlyLoadableAction")->trigger();

    // A whole page is not marked and says nothing.
    fWindow->LoadVrpFile(QString::fromStdString(fPageAB));
    // Five characters are enough: a marked page would give "A->B " with a blank where the line
    // break has to be.
    EXPECT_EQ(TreeText().substr(0, 5), "A->B\n");
    EXPECT_EQ(fDialogs.Criticals().size(), criticals + 1);
}

// ---- Dropping files ----

void Drop(QWidget* window, const QList<QUrl>& urls) {
    // The events keep only a pointer to this object. That works because sendEvent delivers
    // directly and returns after the window has handled the event.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // The drag has to be accepted first, as a real drag that is refused on entering never leads to
    // a drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

TEST_F(BrowserTest, DroppedPagesFromSeveralFoldersAreAllShown) {
    WriteStandardPages();
    fs::create_directories(fDir / "second");
    const std::string moved = fDir / "second/Other_District_Second.vrp";
    // Moves the second page away, so that the two dropped pages come from different folders and
    // listing one folder could not show both.
    fs::rename(fPageOther, moved);
    StartBrowser();

    // Four items are dropped and two are shown. The web address and the text file are passed over
    // without stopping the pages after them, and the title names the folder of the page dropped
    // last.
    Drop(fWindow.get(), {QUrl::fromLocalFile(QString::fromStdString(fPageAB)),
                         QUrl("http://example.invalid/x.vrp"),
                         QUrl::fromLocalFile(QString::fromStdString(fDir / "notes.txt")),
                         QUrl::fromLocalFile(QString::fromStdString(moved))});
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(fWindow->windowTitle().toStdString(), "voResBrowser - " + (fDir / "second"));
}

TEST_F(BrowserTest, DroppedFolderWithoutFullStopsIsListed) {
    WriteStandardPages();
    const std::string folder = fDir / "pages";
    fs::create_directories(folder);
    fs::copy_file(fPageAB, folder + "/A_District_B.vrp");
    fs::copy_file(fPageOther, folder + "/Other_District_Second.vrp");
    StartBrowser();

    Drop(fWindow.get(), {QUrl::fromLocalFile(QString::fromStdString(folder))});
    // The temporary folder's own path decides which branch runs, as it may contain a full stop of
    // its own. The title is the dropped path in both cases.
    if (folder.find('.') == std::string::npos) {
        EXPECT_EQ(Tree()->topLevelItemCount(), 2);
    } else {
        // A full stop anywhere in the path makes it a file without the
        // extension "vrp".
        EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    }
    EXPECT_EQ(fWindow->windowTitle().toStdString(), "voResBrowser - " + folder);
}

TEST_F(BrowserTest, DroppedPagesOfOneSequenceNumberShowTheLaterOne) {
    WriteStandardPages();
    const std::string copy = fDir / "copy";
    fs::create_directories(copy);
    // The same page under another age name, in the same place.
    PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(fPageAB)));
    // Only the age name changes. The location stays the one read from the first page, so both
    // files claim the same sequence number.
    index.fInfo.SetAge("Later");
    WriteBytes(copy + "/Later.vrp", index.Write());
    StartBrowser();

    Drop(fWindow.get(), {QUrl::fromLocalFile(QString::fromStdString(fPageAB)),
                         QUrl::fromLocalFile(QString::fromStdString(copy + "/Later.vrp"))});
    // The page dropped second replaces the first, so one entry is left and it carries the new age
    // name.
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Later->B");
}

// ---- About ----

// The About box goes through the dialog provider like every other dialog,
// so a test (or anything else in place of a person) answers it.
TEST_F(BrowserTest, AboutIsAskedOfTheDialogProvider) {
    StartBrowser();
    // Shown by Qt itself instead, the box would wait for a person: closed
    // here, the test then fails rather than hangs. The timer goes with the
    // window: left over, it would close a later test's dialog.
    QTimer::singleShot(500, fWindow.get(), [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QString text;
    // The function runs inside trigger() below, while the box is being asked for, so capturing the
    // local text by reference is sound. It collects the text of all labels and returns a result in
    // place of a person closing the box.
    fDialogs.fDialogs.push_back([&text](QDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text();
        // The cast makes the lambda return a plain int, the type of a dialog's result code, and
        // not the enumeration.
        return int(QDialog::Accepted);
    });
    Widget<QAction>("fAboutAction")->trigger();
    ASSERT_EQ(fDialogs.fShown.size(), 1u);
    EXPECT_EQ(fDialogs.fShown[0].fKind, "dialog");
    // Only the first line is fixed, so the rest of the About text can change without breaking the
    // test.
    EXPECT_TRUE(text.startsWith("voResBrowser\n")) << text.toStdString();
}

} // namespace
} // namespace browsertest
