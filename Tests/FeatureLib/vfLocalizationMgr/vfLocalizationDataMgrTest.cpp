/*
 * Writes .loc files into a temporary folder, loads them through the data manager and checks three
 * results: the tree of elements, the text a dotted path gives in the current language, and the
 * lines written to the log. Files have to be in the folder before loading. The managers and the
 * language are shared by the whole process, so the fixture resets them after each test. One test
 * starts vfLocalizationMgr instead, which brings up the data manager itself.
 */
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "CoreLib/voFileSystem.h"
#include "LocalizationTestSupport.h"
#include "support/TempDir.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "voFile/voEncryptedStream.h"
#include "voResMgr/voLocalization.h"

#include <gtest/gtest.h>

namespace {

using loctest::Document;
using loctest::HasLine;
using loctest::LineIndex;
using loctest::LogLines;

// The text goes in unescaped, so a test can plant raw tags, a bare "&" or an entity reference in
// it.
std::string Tr(const std::string& language, const std::string& text) {
    return "<translation language=\"" + language + "\">" + text + "</translation>";
}

// Every usable language, so an element that has them all warns about none.
std::string AllUsable(const std::string& text) {
    // Tests that expect 6 languages count on this list.
    std::string out;
    for (const char* lang : {"English", "French", "German", "Spanish", "Italian", "Russian"})
        out += Tr(lang, text);
    return out;
}

// The data manager over one folder, ended with the test.
class LocalizationFolder : public testing::Test {
protected:
    // Both Shutdown calls run whichever manager the test started, also after a test that has
    // already shut them down, so they have to allow that. A language left at French would change
    // what later tests look up.
    void TearDown() override {
        vfLocalizationMgr::Shutdown();
        vfLocalizationDataMgr::Shutdown();
        voLocalization::SetLanguage(voLocalization::kEnglish);
    }
    // Mgr and Text need this or another Initialize before them, since they dereference the
    // instance.
    void Load() { vfLocalizationDataMgr::Initialize(fDir.Path().c_str()); }
    vfLocalizationDataMgr& Mgr() { return *vfLocalizationDataMgr::Instance(); }
    // Looks up in the current language and gives "" for a path that is not found.
    std::string Text(const char* path) { return Mgr().GetElement(path).ToXML().to_std_string(); }

    test::TempDir fDir;
};

TEST_F(LocalizationFolder, ReaderReportsMisplacedAndUnknownTags) {
    // A root that is not "localizations", and a raw tag inside a text: each
    // is skipped with what it holds and ends the file's reading.
    fDir.WriteFile("Root.loc", "<age name=\"Lost\"><set name=\"S\"><element name=\"E\">" +
                                   Tr("English", "x") + "</element></set></age>");
    fDir.WriteFile("Raw.loc", Document("Raw", "S",
                                       {{"Good", Tr("English", "kept")},
                                        {"Bad", Tr("English", "a <b>bold</b> move")},
                                        {"After", Tr("English", "same chunk")}}));
    // 150 characters end inside the closing translation tag, just after "kept"; the "<<<" then
    // makes the XML malformed.
    fDir.WriteFile("Broken.loc",
                   Document("Broken", "S", {{"Good", Tr("English", "kept")}}).substr(0, 150) +
                       "<<<");
    fDir.WriteFile("NoName.loc", "<localizations><age><set name=\"S\"/></age></localizations>");
    Load();
    const auto lines = LogLines();

    EXPECT_TRUE(HasLine(lines, "ERROR (line 1): age tag can only be directly inside a "
                               "localizations tag"));
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Lost.S.E"));

    EXPECT_TRUE(HasLine(lines, "ERROR (line 6): Unknown tag b found"));
    EXPECT_EQ(Text("Raw.S.Good"), "kept");
    // Only the raw tag and what it holds are skipped.
    EXPECT_EQ(Text("Raw.S.Bad"), "a  move");
    // The rest of the piece being read is still parsed outside the skipped tag.
    EXPECT_EQ(Text("Raw.S.After"), "same chunk");

    EXPECT_TRUE(HasLine(lines, "ERROR (line 1): age tag is missing the name attribute"));

    // Malformed XML: the file is refused whole.
    bool parseError = false;
    // Only the beginning is compared, because a line number follows.
    for (const std::string& line : lines)
        parseError = parseError || line.rfind("ERROR: Parse error at line ", 0) == 0;
    EXPECT_TRUE(parseError);
    EXPECT_EQ(Text("Broken.S.Good"), "");
    EXPECT_TRUE(HasLine(lines, "File Broken.loc does not parse and was refused"));
    EXPECT_FALSE(HasLine(lines, "File Broken.loc parsed and added to database"));

    // These files are well-formed XML, so what was read of them is merged despite the errors.
    for (const char* name : {"Root.loc", "Raw.loc", "NoName.loc"})
        EXPECT_TRUE(HasLine(lines, std::string("File ") + name + " parsed and added to database"));
}

// A file that is not well-formed XML (here an "&" that is not escaped) is
// refused whole: nothing of it is merged, so no part of it passes for the
// whole file, and the log says it was refused. Its reader keeps what it
// read, for the editor to show.
TEST_F(LocalizationFolder, AFileThatDoesNotParseIsRefusedWhole) {
    fDir.WriteFile("Menu.loc", Document("Menu", "Dishes",
                                        {{"Starter", AllUsable("Soup")},
                                         {"Main", AllUsable("Fish & Chips")},
                                         {"Dessert", AllUsable("Cake")}}));
    fDir.WriteFile("Other.loc", Document("Other", "S", {{"E", AllUsable("fine")}}));
    Load();
    const auto lines = LogLines();
    // Starter stood complete before the error, yet it is left out as well.
    for (const char* path : {"Menu.Dishes.Starter", "Menu.Dishes.Main", "Menu.Dishes.Dessert"})
        EXPECT_FALSE(Mgr().GetLocalizedElements().exists(path)) << path;
    EXPECT_TRUE(Mgr().GetLocalizedElements().getAgeList() == std::vector<ST::string>{"Other"});
    EXPECT_EQ(Text("Other.S.E"), "fine");

    EXPECT_TRUE(HasLine(lines, "WARNING: Errors in file Menu.loc"));
    EXPECT_TRUE(HasLine(lines, "File Menu.loc does not parse and was refused"));
    EXPECT_FALSE(HasLine(lines, "File Menu.loc parsed and added to database"));
    EXPECT_TRUE(HasLine(lines, "File Other.loc parsed and added to database"));
    EXPECT_FALSE(HasLine(lines, "WARNING: Errors in file Other.loc"));

    // Guards the loop: without the flag, a list lacking Menu.loc would pass with the inner checks
    // never run.
    bool found = false;
    // The database still lists the refused file, though nothing of it was merged.
    for (const LocalizationXMLFile& file : Mgr().GetDatabase()->GetFiles()) {
        if (file.GetFilename().GetFileName() != "Menu.loc") {
            EXPECT_TRUE(file.ReadWhole());
            continue;
        }
        found = true;
        EXPECT_TRUE(file.ParseFailed());
        EXPECT_FALSE(file.ReadWhole());
        EXPECT_EQ(file.GetData().at("Menu").at("Dishes").at("Starter").at("English"), "Soup");
        // Parsing stopped at the bare "&", so the text ends after "Fish ".
        EXPECT_EQ(file.GetData().at("Menu").at("Dishes").at("Main").at("English"), "Fish ");
    }
    EXPECT_TRUE(found);
}

TEST_F(LocalizationFolder, ErrorEndsReadingAfterTheCurrentPiece) {
    // An error in the first 8192 bytes: the rest of that piece still counts,
    // the next piece is never read.
    std::vector<loctest::ElementXML> elements = {{"Bad", "<oops/>"}};
    // Each of these elements is 313 bytes long, about 125,000 in all, so the first piece of 8192
    // bytes holds about 25 whole ones and E1399 lies far beyond it.
    for (int i = 0; i < 400; ++i)
        elements.push_back({"E" + std::to_string(1000 + i), AllUsable("t")});
    const std::string doc = Document("Big", "S", elements);
    ASSERT_GT(doc.size(), 3u * LocalizationXMLFile::kReadSize);
    fDir.WriteFile("Big.loc", doc);
    Load();
    EXPECT_TRUE(HasLine(LogLines(), "ERROR (line 5): Unknown tag oops found"));
    EXPECT_TRUE(Mgr().GetLocalizedElements().exists("Big.S.E1000"));
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Big.S.E1399"));
    const size_t kept = Mgr().GetLocalizedElements().getNameList("Big", "S").size();
    // Loose bounds, so the test does not depend on exactly which element the piece ends in.
    EXPECT_GT(kept, 5u);
    EXPECT_LT(kept, 400u);
}

TEST_F(LocalizationFolder, MergeAndCheckReportTheirLines) {
    // Each element sets up one case: Dup a translation that Two.loc repeats, FrOnly no English, Kl
    // an unsupported language, and Args different argument counts. In Args the repeated
    // translations join, giving "x %1s %2s" in English, three arguments in French and one in
    // German.
    fDir.WriteFile("One.loc",
                   Document("Age", "Set",
                            {{"Dup", Tr("English", "en") + Tr("French", "premier")},
                             {"FrOnly", Tr("French", "seul")},
                             {"Kl", Tr("English", "hello") + Tr("Klingon", "nuqneH")},
                             {"Args", AllUsable("x") + Tr("English", " %1s %2s") +
                                          Tr("French", " %1s %2s %3s") + Tr("German", " %1s")}}));
    fDir.WriteFile("Two.loc", Document("Age", "Set", {{"Dup", Tr("French", "second")}}));
    // A name that is not UTF-8 cannot be opened by name: it is passed over.
    fDir.WriteFile("Bad\xff.loc", Document("Hidden", "Set", {{"E", AllUsable("x")}}));
    Load();
    const auto lines = LogLines();

    // The file listed first wins; the other is named in the message.
    const auto listed = voFileSystem::ListDir(fDir.Path().c_str(), "*.loc");
    // One.loc and Two.loc; the file with the bad name is not listed.
    ASSERT_EQ(listed.size(), 2u);
    // The listing order is not assumed, so the expected winner is worked out from it.
    const bool oneFirst = listed[0].GetFileName() == "One.loc";
    // Only One.loc has English, so this holds in either order: files are merged translation by
    // translation, and only the repeated French one is dropped.
    EXPECT_EQ(Text("Age.Set.Dup"), "en");
    EXPECT_EQ(Mgr().GetLocalizedElements()["Age.Set.Dup"].at("French").ToXML(),
              oneFirst ? "premier" : "second");
    EXPECT_TRUE(HasLine(lines, "Duplicate French translation for Age.Set.Dup found in file " +
                                   listed[1].AsString().to_std_string() +
                                   ". Ignoring second translation."));

    EXPECT_TRUE(HasLine(lines, "ERROR: Default language English is missing from the "
                               "translations in element Age.Set.FrOnly. Deleting element."));
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Age.Set.FrOnly"));
    // Asking in French, the one language it had, shows that the element is really gone.
    voLocalization::SetLanguage(voLocalization::kFrench);
    EXPECT_EQ(Text("Age.Set.FrOnly"), "");
    voLocalization::SetLanguage(voLocalization::kEnglish);

    EXPECT_TRUE(HasLine(lines, "ERROR: The language Klingon used by Age.Set.Kl is not "
                               "supported. Discarding translation."));
    EXPECT_EQ(Text("Age.Set.Kl"), "hello");
    // Each position must lie past the last, which fixes the order of the warnings; a missing one
    // gives -1 and fails too.
    int previous = -1;
    for (const char* lang : {"French", "German", "Spanish", "Italian", "Russian"}) {
        const int at = LineIndex(lines, std::string("WARNING: Language ") + lang +
                                            " is missing from the translations in element "
                                            "Age.Set.Kl. You'll want to get translations for "
                                            "that!");
        EXPECT_GT(at, previous) << lang;
        previous = at;
    }
    // No warning is due for these four, which are not among the usable languages.
    for (const char* lang : {"Japanese", "Dutch", "Polish", "Czech"})
        EXPECT_FALSE(HasLine(lines, std::string("WARNING: Language ") + lang +
                                        " is missing from the translations in element "
                                        "Age.Set.Kl. You'll want to get translations for that!"));

    // Each translation is compared with the first in byte order (English).
    const int french =
        LineIndex(lines, "WARNING: Argument number mismatch in element Age.Set.Args for French");
    const int german =
        LineIndex(lines, "WARNING: Argument number mismatch in element Age.Set.Args for German");
    EXPECT_GE(french, 0);
    EXPECT_GT(german, french);
    // A mismatch is only a warning: all six translations stay.
    EXPECT_EQ(Mgr().GetLocalizedElements()["Age.Set.Args"].size(), 6u);

    EXPECT_TRUE(HasLine(lines, "File reading complete, converting to native data format"));
    EXPECT_TRUE(HasLine(lines, "Localization tree:"));
    EXPECT_TRUE(HasLine(lines, "\tAge"));
    EXPECT_TRUE(HasLine(lines, "\t\tSet"));
    EXPECT_TRUE(HasLine(lines, "\t\t\tArgs"));
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Hidden.Set.E"));
}

TEST_F(LocalizationFolder, PathsAreSplitAtFullStops) {
    fDir.WriteFile("A.loc", Document("Age", "Set", {{"Elem", AllUsable("found")}}));
    Load();
    // Empty parts between full stops are dropped, and parts after the third are ignored.
    for (const char* path : {"Age.Set.Elem", ".Age..Set.Elem.", "Age.Set.Elem.Extra"})
        EXPECT_EQ(Text(path), "found") << path;
    // Fewer than three parts, an unknown name, or known names in the wrong order give an empty
    // text.
    for (const char* path : {"Age.Set", "", "...", "Age.Set.Other", "Set.Elem.Age"})
        EXPECT_EQ(Text(path), "") << path;

    const auto& tree = Mgr().GetLocalizedElements();
    EXPECT_FALSE(tree.exists("Age.Set"));
    EXPECT_TRUE(tree.getNameList("Age", "Missing").empty());
    EXPECT_TRUE(tree.getSetList("Missing").empty());
    EXPECT_EQ(tree.getAgeList(), std::vector<ST::string>{"Age"});
    EXPECT_TRUE(Mgr().GetLanguages("Age", "Set", "Missing").empty());
    EXPECT_EQ(Mgr().GetLanguages("Age", "Set", "Elem").size(), 6u);
    EXPECT_EQ(Mgr().GetLanguages("Age", "Set", "Elem").front(), "English");
}

TEST_F(LocalizationFolder, EmptyOrMissingFolderGivesEmptyLookups) {
    // A missing folder still has to leave an instance, otherwise Mgr would dereference null.
    vfLocalizationDataMgr::Initialize((fDir / "missing").c_str());
    EXPECT_TRUE(Mgr().GetLocalizedElements().getAgeList().empty());
    EXPECT_EQ(Text("Age.Set.Elem"), "");
}

TEST_F(LocalizationFolder, FrontGivesTheCurrentLanguageThenEnglish) {
    fDir.WriteFile("Front.loc",
                   Document("Front", "Set",
                            {{"Hello", Tr("English", "Hello") + Tr("French", "Bonjour")},
                             {"Delete", Tr("English", "Delete %1s?")}}));
    vfLocalizationMgr::Initialize(fDir.Path().c_str());
    ASSERT_TRUE(vfLocalizationMgr::InstanceValid());
    ASSERT_TRUE(vfLocalizationDataMgr::InstanceValid());
    // A second start-up reads nothing again.
    vfLocalizationMgr* front = vfLocalizationMgr::Instance();
    vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
    vfLocalizationMgr::Initialize("elsewhere");
    EXPECT_EQ(vfLocalizationMgr::Instance(), front);
    EXPECT_EQ(vfLocalizationDataMgr::Instance(), data);

    voLocalization::SetLanguage(voLocalization::kFrench);
    EXPECT_EQ(front->GetString("Front.Set.Hello"), "Bonjour");
    // Japanese is not a usable language, and German is usable but has no translation here; both
    // fall back to English.
    voLocalization::SetLanguage(voLocalization::kJapanese);
    EXPECT_EQ(front->GetString("Front.Set.Hello"), "Hello");
    voLocalization::SetLanguage(voLocalization::kGerman);
    EXPECT_EQ(front->GetString("Front.Set.Hello"), "Hello");

    EXPECT_EQ(front->GetString("Front.Set.Delete", {"the note"}), "Delete the note?");
    // A parameter without a value becomes nothing; the space before it stays.
    EXPECT_EQ(front->GetString("Front.Set.Delete"), "Delete ?");
    EXPECT_EQ(front->GetString("NoSuchAge.Set.Element"), "");

    // Shutting down the front takes the data manager and its log with it.
    vfLocalizationMgr::Shutdown();
    EXPECT_FALSE(vfLocalizationMgr::InstanceValid());
    EXPECT_FALSE(vfLocalizationDataMgr::InstanceValid());
    EXPECT_EQ(vfLocalizationDataMgr::GetLog(), nullptr);
}

TEST_F(LocalizationFolder, EncipheredFilesAreRead) {
    const std::string path = fDir / "Enc.loc";
    ASSERT_TRUE(
        loctest::WriteEnciphered(path, Document("Enc", "Set", {{"E", AllUsable("secret")}})));
    // Without this check a file written as plain text would pass the test too.
    ASSERT_TRUE(voEncryptedStream::IsEncryptedFile(path.c_str()));
    Load();
    EXPECT_EQ(Text("Enc.Set.E"), "secret");
}

TEST_F(LocalizationFolder, EntitiesNeitherExplodeNorLoadFiles) {
    // Ten levels of ten references each would expand to 10^10 characters.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE localizations [\n"
                         "<!ENTITY l0 \"ha\">\n";
    // Each entity repeats the one below it ten times, so l1 stands for ten "ha" and every further
    // level multiplies that by ten.
    for (int level = 1; level <= 10; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<localizations><age name=\"Laugh\"><set name=\"S\"><element name=\"E\">"
              "<translation language=\"English\">&l10;</translation></element></set></age>"
              "</localizations>\n";
    fDir.WriteFile("Laugh.loc", laughs);
    // WriteFile returns the path, which goes into the entity below; the .txt name keeps the file
    // from being loaded as a .loc by itself.
    const std::string secret = fDir.WriteFile("secret.txt", "do not read");
    // An XML declaration may stand only at the start of a document, so substr(39) cuts off the one
    // Document writes, 39 characters with its line break.
    fDir.WriteFile(
        "Xxe.loc",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE localizations [\n<!ENTITY x SYSTEM \"file://" + secret +
            "\">\n]>\n" + Document("Xxe", "S", {{"E", Tr("English", "[&x;]")}}).substr(39));
    Load();
    bool parseError = false;
    for (const std::string& line : LogLines())
        parseError = parseError || line.rfind("ERROR: Parse error at line ", 0) == 0;
    EXPECT_TRUE(parseError);
    // Expat lets expansions grow to its threshold of 8 MiB, then stops the
    // document.
    EXPECT_LT(Text("Laugh.S.E").size(), size_t{9} << 20);
    // Looks for the file's content only, so it passes whether the reference is dropped or the
    // whole document is refused.
    EXPECT_EQ(Text("Xxe.S.E").find("do not read"), std::string::npos);
}

TEST_F(LocalizationFolder, WhiteSpaceInsideTranslationsIsKept) {
    // Twice repeats a language within one element, where the texts are joined; across files the
    // second would be ignored.
    fDir.WriteFile("Ws.loc", Document("Ws", "Set",
                                      {{"E", Tr("English", "  two\nlines ")},
                                       {"Twice", Tr("English", "a") + Tr("English", "b")},
                                       {"Empty", Tr("English", "") + "<translation "
                                                                     "language=\"French\"/>"}}));
    Load();
    EXPECT_EQ(Text("Ws.Set.E"), "  two\nlines ");
    EXPECT_EQ(Text("Ws.Set.Twice"), "ab");
    // An empty translation leaves no entry, so the element has no English.
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Ws.Set.Empty"));
}

} // namespace
