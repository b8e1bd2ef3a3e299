// The editing operations the localization editor calls, on a data manager
// read from files that the writer made.
#include "LocalizationTestSupport.h"
#include "support/TempDir.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Names = std::vector<ST::string>;
// path -> language -> plain text
using Tree = std::map<std::string, std::map<std::string, std::string>>;

// Each test starts from a tree that went through the writer and the reader, so it holds what a
// file can hold. The manager is a process-wide singleton, which is why SetUp and TearDown must
// pair Initialize with Shutdown.
class LocalizationEdit : public testing::Test {
protected:
    void SetUp() override {
        // Garden.Signs.{Welcome,Exit} in English and French, Garden.Notes.Old
        // and Cave.Walls.Carving in English only, read back from disk.
        vfLocalizationDataMgr::Initialize(fEmpty.Path().c_str());
        // Put fills the tree directly rather than through the editing calls under test, so a fault
        // in those cannot spoil the starting data.
        Put("Garden.Signs.Welcome", "English", "Welcome %1s");
        Put("Garden.Signs.Welcome", "French", "Bienvenue %1s");
        Put("Garden.Signs.Exit", "English", "Exit");
        Put("Garden.Signs.Exit", "French", "Sortie");
        Put("Garden.Notes.Old", "English", "Old note");
        Put("Cave.Walls.Carving", "English", "Carving");
        // The tree exists in memory only at this point, so it must be written before Shutdown. If
        // this assertion fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(Mgr().WriteDatabaseToDisk(fData.Path().c_str()));
        vfLocalizationDataMgr::Shutdown();
        vfLocalizationDataMgr::Initialize(fData.Path().c_str());
    }
    void TearDown() override { vfLocalizationDataMgr::Shutdown(); }

    // The instance is looked up on every call because tests restart the manager part-way. A
    // reference taken from it must not be used after a Shutdown.
    static vfLocalizationDataMgr& Mgr() { return *vfLocalizationDataMgr::Instance(); }
    // Indexing by path and then by language creates whatever is missing. SetElementPlainTextData
    // would not do here, as it refuses an element that does not exist.
    static void Put(const char* path, const char* language, const char* text) {
        Mgr().GetLocalizedElements()[path][language].IConvertFromPlainText(text);
    }
    // Flattens the four levels into one map that compares with a single ==, for instance
    // "Garden.Signs.Exit" -> {English: "Exit", French: "Sortie"}. An element without languages
    // never reaches the innermost loop and so leaves no entry, nor does an empty set or age.
    static Tree Snapshot() {
        Tree out;
        for (const auto& [age, sets] : Mgr().GetLocalizedElements().GetData())
            for (const auto& [set, elements] : sets)
                for (const auto& [element, languages] : elements)
                    for (const auto& [language, str] : languages)
                        out[(age + "." + set + "." + element).to_std_string()]
                           [language.to_std_string()] = str.GetPlainText().to_std_string();
        return out;
    }

    // fEmpty gives the first Initialize nothing to read; fData holds the files every restart
    // reads. As members they are destroyed after TearDown, so both outlive the manager.
    test::TempDir fEmpty, fData;
};

// Every row names an edit, its return value and the exact difference it makes to the tree. Rows
// that expect false list no change, which proves that a refused edit leaves everything as it was.
TEST_F(LocalizationEdit, EditingCases) {
    struct Case {
        const char* name;
        // Run only inside the loop, after the restart, so Mgr() finds the new instance and not the
        // one that was alive when the table was built.
        std::function<bool()> edit;
        bool result;
        // The change to the tree: entries set (text) or removed (nullptr).
        std::vector<std::tuple<const char*, const char*, const char*>> changes;
        // Kept apart from changes because erasing a language from the expected tree leaves its
        // path behind with an empty map, while Snapshot has no entry for such an element. A row
        // that takes an element's last language away therefore needs the path here too.
        std::vector<const char*> removedElements;
    };
    const std::vector<Case> cases = {
        {"a new element in an existing set",
         [] { return Mgr().AddElement("Garden.Signs.Gate"); },
         true,
         {{"Garden.Signs.Gate", "English", ""}},
         {}},
        {"a new age creates age, set and element",
         [] { return Mgr().AddElement("Island.Shore.Boat"); },
         true,
         {{"Island.Shore.Boat", "English", ""}},
         {}},
        {"an existing element is not added again",
         [] { return Mgr().AddElement("Garden.Signs.Exit"); },
         false,
         {},
         {}},
        {"a new language takes the English text",
         [] { return Mgr().AddLocalization("Garden.Signs.Welcome", "German"); },
         true,
         {{"Garden.Signs.Welcome", "German", "Welcome %1s"}},
         {}},
        {"a language already there takes the English text",
         [] { return Mgr().AddLocalization("Garden.Signs.Exit", "French"); },
         true,
         {{"Garden.Signs.Exit", "French", "Exit"}},
         {}},
        {"no language for an element that does not exist",
         [] { return Mgr().AddLocalization("Garden.Signs.Nothing", "French"); },
         false,
         {},
         {}},
        {"the text of a language is replaced",
         [] { return Mgr().SetElementPlainTextData("Garden.Signs.Exit", "French", "Issue"); },
         true,
         {{"Garden.Signs.Exit", "French", "Issue"}},
         {}},
        {"setting a missing language creates it",
         [] { return Mgr().SetElementPlainTextData("Cave.Walls.Carving", "Dutch", "Gravure"); },
         true,
         {{"Cave.Walls.Carving", "Dutch", "Gravure"}},
         {}},
        {"no text for an element that does not exist",
         [] { return Mgr().SetElementPlainTextData("Cave.Walls.Nothing", "English", "x"); },
         false,
         {},
         {}},
        {"a language is deleted",
         [] { return Mgr().DeleteLocalization("Garden.Signs.Welcome", "French"); },
         true,
         {{"Garden.Signs.Welcome", "French", nullptr}},
         {}},
        {"a language the element lacks is not deleted",
         [] { return Mgr().DeleteLocalization("Garden.Notes.Old", "French"); },
         false,
         {},
         {}},
        {"an element is deleted, its set stays",
         [] { return Mgr().DeleteElement("Garden.Signs.Exit"); },
         true,
         {},
         {"Garden.Signs.Exit"}},
        {"the last element of a set takes the set",
         [] { return Mgr().DeleteElement("Garden.Notes.Old"); },
         true,
         {},
         {"Garden.Notes.Old"}},
        {"the last element of an age takes the age",
         [] { return Mgr().DeleteElement("Cave.Walls.Carving"); },
         true,
         {},
         {"Cave.Walls.Carving"}},
        {"an element that does not exist is not deleted",
         [] { return Mgr().DeleteElement("Cave.Walls.Nothing"); },
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row writes to fData, so reading it again undoes the edit of the row before and the
        // rows may stand in any order.
        vfLocalizationDataMgr::Shutdown();
        vfLocalizationDataMgr::Initialize(fData.Path().c_str());
        // Must be taken before the edit runs: the expectation is the untouched tree plus the
        // listed changes, so a side effect on another element or language shows up as a
        // difference.
        Tree expected = Snapshot();
        for (const auto& [path, language, text] : c.changes) {
            // The pointer is tested, not the text: "" is a real, empty translation, as AddElement
            // gives to English, and only nullptr means removal.
            if (text)
                expected[path][language] = text;
            else
                expected[path].erase(language);
        }
        for (const char* path : c.removedElements)
            expected.erase(path);
        // The edit happens here, once per row; the comparison after it has to stay second.
        EXPECT_EQ(c.edit(), c.result);
        EXPECT_EQ(Snapshot(), expected);
    }
}

// Snapshot cannot show a set or age that was left behind empty, so the name lists are asked
// instead. Removing Old empties Notes but leaves Signs in Garden; removing Carving empties Walls
// and with it Cave.
TEST_F(LocalizationEdit, EmptySetsAndAgesGoWithTheirLastElement) {
    ASSERT_TRUE(Mgr().DeleteElement("Garden.Notes.Old"));
    EXPECT_EQ(Mgr().GetSetList("Garden"), Names({"Signs"}));
    ASSERT_TRUE(Mgr().DeleteElement("Cave.Walls.Carving"));
    EXPECT_EQ(Mgr().GetAgeList(), Names({"Garden"}));
    // The names come back sorted, not in the order SetUp added them.
    EXPECT_EQ(Mgr().GetElementList("Garden", "Signs"), Names({"Exit", "Welcome"}));
}

// English is the source of the text for a new language. With English gone, the French "Bienvenue
// %1s" is not used in its place: both English and Spanish end up present and empty.
TEST_F(LocalizationEdit, AddLocalizationWithoutEnglishFirstAddsAnEmptyEnglish) {
    ASSERT_TRUE(Mgr().DeleteLocalization("Garden.Signs.Welcome", "English"));
    ASSERT_TRUE(Mgr().AddLocalization("Garden.Signs.Welcome", "Spanish"));
    EXPECT_EQ(Mgr().GetLanguages("Garden", "Signs", "Welcome"),
              Names({"English", "French", "Spanish"}));
    EXPECT_EQ(Mgr().GetElementPlainTextData("Garden.Signs.Welcome", "English"), "");
    EXPECT_EQ(Mgr().GetElementPlainTextData("Garden.Signs.Welcome", "Spanish"), "");
}

TEST_F(LocalizationEdit, ANewLanguageCopiesTheParametersAndFileForm) {
    ASSERT_TRUE(Mgr().AddLocalization("Garden.Signs.Welcome", "Italian"));
    // The path is known to exist after the assertion above, which matters because indexing the
    // tree can create an element. at() on the languages throws for a missing one instead of adding
    // it.
    const auto& element = Mgr().GetLocalizedElements()["Garden.Signs.Welcome"];
    const vfLocalizedString& english = element.at("English");
    const vfLocalizedString& italian = element.at("Italian");
    // "Welcome %1s" has one parameter. Equal plain text alone would not show that the parsed
    // blocks and the file form were carried over as well.
    EXPECT_EQ(italian.GetArgumentCount(), 1);
    EXPECT_EQ(loctest::Blocks(italian), loctest::Blocks(english));
    EXPECT_EQ(italian.ToXML(), english.ToXML());
}

TEST_F(LocalizationEdit, SetTextRebuildsParametersAndFileForm) {
    // The old text "Exit" has no parameters, so a count left over from it would show. The new text
    // names its parameters out of order and holds an ampersand and tags, which have to be
    // protected in the file form.
    ASSERT_TRUE(
        Mgr().SetElementPlainTextData("Garden.Signs.Exit", "English", "Go to %2s & <b>%1s</b>"));
    // This reference is good only until the Shutdown below; the checks after the restart go
    // through Mgr() again.
    const vfLocalizedString& str = Mgr().GetLocalizedElements()["Garden.Signs.Exit"].at("English");
    EXPECT_EQ(str.GetArgumentCount(), 2);
    EXPECT_EQ(Mgr().GetElementPlainTextData("Garden.Signs.Exit", "English"),
              "Go to %2s & <b>%1s</b>");
    // The file form reads back as the same text.
    ASSERT_TRUE(Mgr().WriteDatabaseToDisk(fData.Path().c_str()));
    vfLocalizationDataMgr::Shutdown();
    vfLocalizationDataMgr::Initialize(fData.Path().c_str());
    EXPECT_EQ(Mgr().GetElementPlainTextData("Garden.Signs.Exit", "English"),
              "Go to %2s & <b>%1s</b>");
}

TEST_F(LocalizationEdit, NamesWithAnEmptyPartNeverExist) {
    // Compared again after each name, so that SCOPED_TRACE points at the very name that changed
    // the tree.
    const Tree before = Snapshot();
    for (const char* name :
         {"Garden..Welcome", "Garden.Signs.", ".Signs.Welcome", "Garden.Signs", "Garden", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Mgr().GetElementPlainTextData(name, "English"), "");
        EXPECT_FALSE(Mgr().SetElementPlainTextData(name, "English", "x"));
        EXPECT_FALSE(Mgr().AddLocalization(name, "French"));
        EXPECT_FALSE(Mgr().DeleteElement(name));
        EXPECT_FALSE(Mgr().DeleteLocalization(name, "English"));
        // Called on the tree itself, below the manager's own checks; its effect is judged by the
        // snapshot alone.
        Mgr().GetLocalizedElements().erase(name);
        EXPECT_EQ(Snapshot(), before);
    }
    // "Garden..Welcome" is read as Garden.Welcome with no element: never a
    // Garden.Signs.Welcome look-alike.
    EXPECT_EQ(Mgr().GetElementList("Garden", "Welcome"), Names());
}

// One language exactly, with no fall-back: the look-up the game makes falls
// back to English, the editor's does not.
TEST_F(LocalizationEdit, ASpecificElementIsThatLanguageOnly) {
    struct Case {
        const char* name;
        const char* language;
        const char* plain; // "" for the empty string
    };
    // The last three rows cover a missing language, a missing element and a name with only two
    // parts. All give the empty string, so a caller cannot tell "not there" from "there but empty"
    // by the text.
    const Case cases[] = {
        {"Garden.Signs.Welcome", "French", "Bienvenue %1s"},
        {"Garden.Signs.Welcome", "English", "Welcome %1s"},
        {"Garden.Notes.Old", "French", ""},
        {"Garden.Notes.Nothing", "English", ""},
        {"Garden.Signs", "English", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.language);
        const vfLocalizedString str = Mgr().GetSpecificElement(c.name, c.language);
        EXPECT_EQ(str.GetPlainText(), c.plain);
        // Both look-ups must agree for absent names too, where the file form is that of an empty
        // string.
        EXPECT_EQ(Mgr().GetElementXMLData(c.name, c.language), str.ToXML());
    }
    // The string found carries its parsed parameters, not just its text.
    EXPECT_EQ(Mgr().GetSpecificElement("Garden.Signs.Welcome", "French").GetArgumentCount(), 1);
}

// The file form goes out and comes back as the same translation, mark-up
// and escapes included; what the reader would not take changes nothing.
TEST_F(LocalizationEdit, TheFileFormRoundTrips) {
    ASSERT_TRUE(
        Mgr().SetElementPlainTextData("Garden.Signs.Exit", "English", "Go to %2s & <b>%1s</b>"));
    // The C++ literal stands for \%, an escaped per cent sign, next to an ampersand that the file
    // form has to protect.
    ASSERT_TRUE(Mgr().SetElementPlainTextData("Garden.Notes.Old", "English", "Fish & chips \\%"));
    for (const char* name : {"Garden.Signs.Exit", "Garden.Notes.Old"}) {
        SCOPED_TRACE(name);
        const vfLocalizedString before = Mgr().GetSpecificElement(name, "English");
        const ST::string xml = Mgr().GetElementXMLData(name, "English");
        // Neither element has German yet, so this also shows that setting the file form creates a
        // missing language, as setting plain text does.
        ASSERT_TRUE(Mgr().SetElementXMLData(name, "German", xml));
        const vfLocalizedString after = Mgr().GetSpecificElement(name, "German");
        EXPECT_EQ(loctest::Blocks(after), loctest::Blocks(before));
        EXPECT_EQ(after.ToXML(), xml);
        EXPECT_EQ(after.GetArgumentCount(), before.GetArgumentCount());
    }

    struct Case {
        const char* name;
        const char* xml;
        bool result;
        const char* french; // French plain text afterwards
    };
    // An entity is decoded and a CDATA section is taken literally. A bare ampersand, a bare tag
    // and an undeclared entity are refused, and so is "x</t><t>y", which is well formed only
    // inside an enclosing t element.
    const Case cases[] = {
        {"Garden.Signs.Welcome", "Salut &amp; %1s", true, "Salut & %1s"},
        {"Garden.Signs.Welcome", "<![CDATA[<i>%1s</i>]]>", true, "<i>%1s</i>"},
        {"Garden.Signs.Welcome", "a & b", false, "Bienvenue %1s"},
        {"Garden.Signs.Welcome", "<b>x</b>", false, "Bienvenue %1s"},
        {"Garden.Signs.Welcome", "x</t><t>y", false, "Bienvenue %1s"},
        {"Garden.Signs.Welcome", "&unknown;", false, "Bienvenue %1s"},
        {"Garden.Signs.Nothing", "x", false, ""},
    };
    // Every row edits French only; the English text is kept to show that neither an accepted nor a
    // refused edit reaches its neighbour.
    const std::string welcomeEnglish =
        Mgr().GetElementPlainTextData("Garden.Signs.Welcome", "English").to_std_string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Puts French back before each row. Without it the first refused row would find
        // "<i>%1s</i>" from the row before instead of "Bienvenue %1s".
        Mgr().SetElementPlainTextData("Garden.Signs.Welcome", "French", "Bienvenue %1s");
        EXPECT_EQ(Mgr().SetElementXMLData(c.name, "French", c.xml), c.result);
        EXPECT_EQ(Mgr().GetElementPlainTextData(c.name, "French"), c.french);
        EXPECT_EQ(Mgr().GetElementPlainTextData("Garden.Signs.Welcome", "English"),
                  ST::string(welcomeEnglish.c_str()));
    }
    // Asked with exists(), since indexing could create the very element whose absence is being
    // checked.
    EXPECT_FALSE(Mgr().GetLocalizedElements().exists("Garden.Signs.Nothing"));
}

TEST_F(LocalizationEdit, EditsAreWrittenAndReadBack) {
    // The order matters: Gate gets its English text before Czech is added, so Czech takes "Gate"
    // and not the empty text of a fresh element.
    ASSERT_TRUE(Mgr().AddElement("Garden.Signs.Gate"));
    ASSERT_TRUE(Mgr().SetElementPlainTextData("Garden.Signs.Gate", "English", "Gate"));
    ASSERT_TRUE(Mgr().AddLocalization("Garden.Signs.Gate", "Czech"));
    ASSERT_TRUE(Mgr().DeleteElement("Cave.Walls.Carving"));
    const Tree edited = Snapshot();
    // Written into the folder that was read. What that folder held for Cave has to go as well, or
    // the next read would bring Carving back.
    ASSERT_TRUE(Mgr().WriteDatabaseToDisk(fData.Path().c_str()));
    vfLocalizationDataMgr::Shutdown();
    vfLocalizationDataMgr::Initialize(fData.Path().c_str());
    EXPECT_EQ(Snapshot(), edited);
}

} // namespace
