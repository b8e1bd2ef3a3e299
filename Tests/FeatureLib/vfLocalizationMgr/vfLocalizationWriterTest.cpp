/*
 * Fills the data manager's tree directly, has WriteDatabaseToDisk save it and then checks the
 * folder: which files exist, their exact bytes, the return value and the log lines. The files are
 * named after age and language, as in FooEnglish.loc. Several tests start the manager again over
 * the written folder to show that the tree survives the trip. The rest cover saves that must not
 * go through: a write that fails part-way, a missing folder, age names that would lead out of the
 * folder, and files that were not read whole. The manager is a singleton, so it has to be shut
 * down before it is started over another folder.
 */
#include "CoreLib/voFileSystem.h"
#include "LocalizationTestSupport.h"
#include "support/TempDir.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voFile/voEncryptedStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

using loctest::Blocks;
using loctest::HasLine;
using loctest::LogLines;
using Tree = std::map<std::string, std::map<std::string, std::string>>; // path -> lang -> blocks

// Lists everything in the folder, so comparing with an exact list also catches temporary files
// left behind. The names are sorted because directory_iterator promises no order.
std::vector<std::string> Files(const test::TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The data manager, started over an empty folder and filled by the test as
// the localization editor fills it.
class LocalizationWriter : public testing::Test {
protected:
    void SetUp() override { Start(fEmpty); }
    void TearDown() override { vfLocalizationDataMgr::Shutdown(); }

    // Drops the tree in memory and reads the given folder; edits that were not written are lost.
    // SetUp comes through here too, so Shutdown runs before this fixture has started anything.
    void Start(const test::TempDir& dir) {
        vfLocalizationDataMgr::Shutdown();
        vfLocalizationDataMgr::Initialize(dir.Path().c_str());
    }
    vfLocalizationDataMgr& Mgr() { return *vfLocalizationDataMgr::Instance(); }
    // Indexing creates the missing age, set, element and language, so a test needs no call to add
    // them first.
    void Set(const char* path, const char* language, const ST::string& plain) {
        Mgr().GetLocalizedElements()[path][language].IConvertFromPlainText(plain);
    }
    bool Write(const test::TempDir& dir) { return Mgr().WriteDatabaseToDisk(dir.Path().c_str()); }
    // Holds the parsed blocks rather than the plain text, so two trees are equal only if text
    // pieces and parameters were split the same way. Elements without a translation do not appear.
    Tree Snapshot() {
        Tree out;
        for (const auto& [age, sets] : Mgr().GetLocalizedElements().GetData())
            for (const auto& [set, elements] : sets)
                for (const auto& [element, languages] : elements)
                    for (const auto& [language, str] : languages)
                        out[(age + "." + set + "." + element).to_std_string()]
                           [language.to_std_string()] = Blocks(str);
        return out;
    }

    test::TempDir fEmpty, fOut;
};

// Compared byte for byte, so tabs, line ends and the declaration are part of the expectation. The
// enciphered test uses the same text for what it deciphers.
constexpr char kFooEnglish[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<localizations>\n"
                               "\t<age name=\"Foo\">\n"
                               "\t\t<set name=\"S\">\n"
                               "\t\t\t<element name=\"E\">\n"
                               "\t\t\t\t<translation language=\"English\">Hi</translation>\n"
                               "\t\t\t</element>\n"
                               "\t\t</set>\n"
                               "\t</age>\n"
                               "</localizations>\n";

TEST_F(LocalizationWriter, OneTranslationWritesExactlyOneFile) {
    Set("Foo.S.E", "English", "Hi");
    EXPECT_TRUE(Write(fOut));
    EXPECT_EQ(Files(fOut), std::vector<std::string>{"FooEnglish.loc"});
    EXPECT_EQ(test::TempDir::ReadFile(fOut / "FooEnglish.loc"), kFooEnglish);
}

TEST_F(LocalizationWriter, EmptyDatabaseWritesNothing) {
    // With no translations there is no file at all, not even one with an empty root, and that
    // counts as success.
    EXPECT_TRUE(Write(fOut));
    EXPECT_TRUE(Files(fOut).empty());
}

TEST_F(LocalizationWriter, LanguageFilesHoldOnlyTheirSets) {
    Set("Age.A.One", "English", "one");
    Set("Age.A.One", "French", "un");
    Set("Age.A.Two", "English", "two");
    Set("Age.B.Three", "English", "three");
    // Klingon is not among the languages that get written: its text reaches no file, yet the save
    // still reports success.
    Set("Age.B.Three", "Klingon", "wej");
    // An empty text is still a translation and is written as an empty tag, unlike a missing one.
    Set("Age.B.Empty", "English", "");
    EXPECT_TRUE(Write(fOut));
    EXPECT_EQ(Files(fOut), (std::vector<std::string>{"AgeEnglish.loc", "AgeFrench.loc"}));
    const std::string french = test::TempDir::ReadFile(fOut / "AgeFrench.loc");
    // Set A holds French, so its untranslated element is written bare; set
    // B holds none and is left out.
    EXPECT_NE(french.find("\t\t\t<element name=\"Two\">\n\t\t\t</element>\n"), std::string::npos);
    EXPECT_EQ(french.find("<set name=\"B\">"), std::string::npos);
    const std::string english = test::TempDir::ReadFile(fOut / "AgeEnglish.loc");
    EXPECT_NE(english.find("<translation language=\"English\"></translation>"), std::string::npos);
    EXPECT_EQ(english.find("Klingon"), std::string::npos);
}

TEST_F(LocalizationWriter, DatabaseReadsBackAsTheSameTree) {
    // Each text strains a different part of the file form: "]]>" would end a CDATA section early,
    // a doubled backslash before %1s must not turn the parameter into text, and parameters may
    // stand in reverse order. The last one is UTF-8 beyond ASCII.
    const char* texts[] = {"Hello %1s, you have %2s new messages",
                           "<b>x]]>y</b> \\\\%1s and 100\\% sure",
                           "a \\\\ b & c < d > e \"quoted\"",
                           "two\nlines",
                           "ends with a backslash \\\\",
                           "%2s %1s",
                           "\xc3\xa9t\xc3\xa9"};
    // Walks through texts as translations are set: Alpha.S1.E1 takes texts[0] for English and
    // texts[1] for French, and the checks at the end of the test rely on the latter.
    int i = 0;
    for (const char* age : {"Alpha", "Beta"}) {
        for (const char* set : {"S1", "S2"}) {
            for (const char* element : {"E1", "E2", "E3"}) {
                const std::string path = std::string(age) + "." + set + "." + element;
                for (const char* language : {"English", "French", "Russian", "Czech"}) {
                    if (std::string(language) != "English" && (i % 3) == 0)
                        continue;
                    Set(path.c_str(), language, texts[i++ % std::size(texts)]);
                }
            }
        }
    }
    // Names that need escaping in an attribute.
    Set("Odd.A&B.<q\">", "English", "odd names");
    // Taken before the restart, which throws away the tree it describes.
    const Tree written = Snapshot();
    EXPECT_TRUE(Write(fOut));

    Start(fOut);
    EXPECT_EQ(Snapshot(), written);
    const vfLocalizedString& note = Mgr().GetLocalizedElements()["Alpha.S1.E1"].at("French");
    // The "]]>" inside the text is split over two CDATA sections: the first ends after "]]" and
    // the second begins with ">". The backslash escapes stay as typed in the file form.
    EXPECT_EQ(note.ToXML(), "<![CDATA[<b>x]]]]><![CDATA[>y</b> \\\\%1s and 100\\% sure]]>");
    // In the blocks the escapes are resolved: the doubled backslash becomes one, %1s becomes
    // parameter 0 and \% a plain per cent sign.
    EXPECT_EQ(Blocks(note), "[<b>x]]>y</b> \\][#0][ and 100% sure]");
}

TEST_F(LocalizationWriter, EncipheredDestinationStaysEnciphered) {
    // Only the English file exists beforehand, and it is enciphered. The form of the file being
    // replaced decides the form of the new one, so French, which replaces nothing, comes out
    // plain.
    ASSERT_TRUE(loctest::WriteEnciphered(fOut / "FooEnglish.loc", "old"));
    Set("Foo.S.E", "English", "Hi");
    Set("Foo.S.E", "French", "Salut");
    EXPECT_TRUE(Write(fOut));

    EXPECT_TRUE(voEncryptedStream::IsEncryptedFile((fOut / "FooEnglish.loc").c_str()));
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile((fOut / "FooFrench.loc").c_str()));
    // Read back through the deciphering stream, to show that the content is the same document a
    // plain save gives and that "old" is gone.
    std::unique_ptr<crStream> in =
        voEncryptedStream::OpenEncryptedFile((fOut / "FooEnglish.loc").c_str());
    ASSERT_TRUE(in);
    std::string text(in->GetEOF(), '\0');
    EXPECT_EQ(in->Read(static_cast<uint32_t>(text.size()), text.data()), text.size());
    EXPECT_EQ(text, kFooEnglish);
}

// A file system that refuses to let a file grow past a few bytes: writing
// fails part-way, so nothing may replace the old file.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one, since an unprivileged process may raise
    // the soft limit again but not the hard one. The limit holds for every file the process
    // writes, the log included.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, so this has to come before the
        // limit is set.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first; restoring the handler before it would leave a moment in which
        // a large write could end the process.
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

TEST_F(LocalizationWriter, FailedWriteKeepsTheOldFile) {
    // Both forms of file are tried, since an enciphered target must survive a failed save just as
    // a plain one does.
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        test::TempDir out;
        const std::string target = out / "FooEnglish.loc";
        std::string old = "old content";
        if (enciphered) {
            ASSERT_TRUE(loctest::WriteEnciphered(target, old));
            // From here on old holds the raw bytes on disk, which differ from the text once
            // enciphered; the comparison below reads raw bytes too.
            old = test::TempDir::ReadFile(target);
        } else {
            out.WriteFile("FooEnglish.loc", old);
        }
        // The limit stays far above the log, which must still take its line.
        Set("Foo.S.E", "English", std::string(256 * 1024, 'x'));
        // Declared outside the block so that the limit is lifted before any check runs. The text
        // of 256 KiB cannot fit under the limit of 64 KiB, so the write is certain to break off.
        bool written = true;
        {
            FileSizeLimit limit(64 * 1024);
            written = Write(out);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(test::TempDir::ReadFile(target), old);
        // The half-written data must not stay behind under another name either.
        EXPECT_EQ(Files(out), std::vector<std::string>{"FooEnglish.loc"});
        EXPECT_TRUE(HasLine(LogLines(), "ERROR: Can't write file " + target));
    }
}

// The first failure does not end the save: English and German each get their own log line, and the
// missing folder is not created.
TEST_F(LocalizationWriter, MissingFolderReportsEveryFile) {
    Set("Foo.S.E", "English", "Hi");
    Set("Foo.S.E", "German", "Hallo");
    const std::string missing = fOut / "missing";
    EXPECT_FALSE(Mgr().WriteDatabaseToDisk(missing.c_str()));
    const auto lines = LogLines();
    EXPECT_TRUE(
        HasLine(lines, "ERROR: Can't open file write stream for " + missing + "/FooEnglish.loc"));
    EXPECT_TRUE(
        HasLine(lines, "ERROR: Can't open file write stream for " + missing + "/FooGerman.loc"));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(LocalizationWriter, AgeNamesThatLeaveTheFolderAreRefused) {
    // Such names can only come from a file; a full stop cuts the path, so
    // "../Up" arrives as "/Up".
    test::TempDir data;
    std::string doc;
    for (const char* age : {"../Up", "a/b", "a\\b", "tab&#9;here", "Good"})
        doc += loctest::Document(age, "S",
                                 {{"E", "<translation language=\"English\">t</translation>"}});
    // Each Document call gives a whole document, but a file may have one declaration and one root.
    // The search starts at 1 to spare the declaration at position 0; the + 2 takes the ">" and the
    // line end after it.
    for (size_t at; (at = doc.find("<?xml", 1)) != std::string::npos;)
        doc.erase(at, doc.find('>', at) + 2 - at);
    // Runs after the declarations are gone, since only then do a closing and an opening root tag
    // meet. 32 is the length of the searched text: 16 + 1 + 15.
    for (size_t at; (at = doc.find("</localizations>\n<localizations>")) != std::string::npos;)
        doc.erase(at, 32);
    data.WriteFile("Ages.loc", doc);
    Start(data);
    // All five names are accepted on reading, so what is refused below is refused by the writer.
    ASSERT_EQ(Mgr().GetLocalizedElements().getAgeList().size(), 5u);

    // The result is false although Good is written: a refused age does not hold back the others.
    EXPECT_FALSE(Write(fOut));
    EXPECT_EQ(Files(fOut), std::vector<std::string>{"GoodEnglish.loc"});
    EXPECT_FALSE(std::filesystem::exists(fOut.Path().parent_path() / "UpEnglish.loc"));
    EXPECT_TRUE(HasLine(LogLines(), "ERROR: The age name /Up would leave the folder; its "
                                    "files are not written"));
}

TEST_F(LocalizationWriter, SavingIntoTheReadFolderRemovesEmptiedLanguages) {
    test::TempDir data;
    Set("Foo.S.E", "English", "Hi");
    Set("Foo.S.E", "French", "Salut");
    Set("Foo.S.Other", "English", "x");
    Set("Bar.S.E", "English", "bar");
    Set("Bar.S.E", "German", "bar");
    ASSERT_TRUE(Write(data));
    // A file that gave the tree nothing. It must survive the save, which may remove only files of
    // languages that were emptied.
    data.WriteFile("Unrelated.loc", "<localizations/>");

    Start(data);
    Mgr().GetLocalizedElements()["Foo.S.E"].erase("French");
    Mgr().GetLocalizedElements()["Bar.S.E"].clear();
    Mgr().GetLocalizedElements()["Bar.S.E"]; // left as an empty element
    // Saved elsewhere first: the folder that was read keeps its files.
    EXPECT_TRUE(Write(fOut));
    // Bar still has an element but no translation, so it gets no file.
    EXPECT_EQ(Files(fOut), std::vector<std::string>{"FooEnglish.loc"});
    EXPECT_TRUE(std::filesystem::exists(data / "FooFrench.loc"));

    EXPECT_TRUE(Write(data));
    // Of the four files first written only FooEnglish.loc remains. FooFrench.loc and both Bar
    // files would otherwise bring the deleted texts back at the next start.
    EXPECT_EQ(Files(data), (std::vector<std::string>{"FooEnglish.loc", "Unrelated.loc"}));
    Start(data);
    EXPECT_EQ(Mgr().GetLanguages("Foo", "S", "E"), std::vector<ST::string>{"English"});
    // An element without any translation has no file to live in, so it does not outlast a save.
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Bar.S.E"));
}

// A file that was not read whole (one that does not parse, one whose reading
// stopped at a misplaced tag) is never written over or removed by a save into
// the folder it was read from: what it holds beyond the fault is known only to
// the file.
TEST_F(LocalizationWriter, SavingIntoTheReadFolderNeverWritesOverAFileNotReadWhole) {
    test::TempDir data;
    Set("Foo.S.E", "English", "Hi");
    Set("Foo.S.E", "French", "Salut");
    ASSERT_TRUE(Write(data));
    // The bare ampersand makes this not well formed, so its French text never reaches the tree.
    const std::string frenchText =
        "<localizations><age name=\"Foo\"><set name=\"S\"><element name=\"E\">"
        "<translation language=\"French\">Fish & Chips</translation></element></set></age>"
        "</localizations>";
    // Reading stops at the oops tag: element A before it is taken, while B after it stays known
    // only to the file.
    const std::string englishText =
        "<localizations><age name=\"Bar\"><set name=\"S\"><element name=\"A\">"
        "<translation language=\"English\">a</translation></element><oops/>"
        "<element name=\"B\"><translation language=\"English\">b</translation></element>"
        "</set></age></localizations>";
    const std::string brokenFrench = data.WriteFile("FooFrench.loc", frenchText);
    const std::string partEnglish = data.WriteFile("BarEnglish.loc", englishText);
    Start(data);
    // exists() comes first so that the indexing after it cannot create the element.
    ASSERT_FALSE(Mgr().GetLocalizedElements().exists("Foo.S.E") &&
                 Mgr().GetLocalizedElements()["Foo.S.E"].count("French"));
    ASSERT_TRUE(Mgr().GetLocalizedElements().exists("Bar.S.A"));

    std::vector<ST::string> failed;
    EXPECT_FALSE(Mgr().WriteDatabaseToDisk(data.Path().c_str(), &failed));
    // Only the Bar file is listed. The tree holds no French for Foo, so nothing was to be written
    // there, and the broken file is simply left in place instead of being removed as an emptied
    // language.
    EXPECT_EQ(failed, std::vector<ST::string>{(data / "BarEnglish.loc").c_str()});
    EXPECT_TRUE(HasLine(LogLines(),
                        "ERROR: " + partEnglish + " was not read whole; it is not written over"));
    EXPECT_EQ(test::TempDir::ReadFile(brokenFrench), frenchText);
    EXPECT_EQ(test::TempDir::ReadFile(partEnglish), englishText);
    EXPECT_EQ(Files(data),
              (std::vector<std::string>{"BarEnglish.loc", "FooEnglish.loc", "FooFrench.loc"}));

    // A French text typed for the refused file is not written over it either.
    Set("Foo.S.E", "French", "Bonjour");
    // Emptied so that a path from the first save cannot satisfy the search below.
    failed.clear();
    EXPECT_FALSE(Mgr().WriteDatabaseToDisk(data.Path().c_str(), &failed));
    EXPECT_NE(std::find(failed.begin(), failed.end(), ST::string(brokenFrench.c_str())),
              failed.end());
    EXPECT_EQ(test::TempDir::ReadFile(brokenFrench), frenchText);

    // Saved elsewhere, everything that was read is written.
    EXPECT_TRUE(Write(fOut));
    // No unread file stands in the way here. BarEnglish.loc can hold A alone, as B was never read,
    // and FooFrench.loc comes from the typed "Bonjour".
    EXPECT_EQ(Files(fOut),
              (std::vector<std::string>{"BarEnglish.loc", "FooEnglish.loc", "FooFrench.loc"}));
}

} // namespace
