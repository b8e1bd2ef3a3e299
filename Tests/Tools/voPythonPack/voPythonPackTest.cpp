// The built script packer on real trees: the bytes of small packs, the
// names and offsets of the fixture's packs, and the command line.
#include "support/ScriptPacks/ScriptPackTree.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// Assembles four bytes, lowest first, so 01 02 00 00 gives 0x0201 = 513. The inner cast to uint8_t
// must come before the widening: where char is signed, a byte such as 0xFF would otherwise extend
// to 0xFFFFFFFF and set every higher bit. Reading with at() makes a pack that is cut short throw,
// which fails the test, instead of reading past the end.
uint32_t LE32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    return value;
}

// One script of a pack. The name and the offset, counted from the start of the file, come from the
// directory; the size is stored only in front of the code itself, so it stays 0 until the second
// loop of ReadPack has visited the record.
struct PackEntry {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// Reads a pack the way the format defines it, checking every offset on the way.
std::vector<PackEntry> ReadPack(const std::string& bytes) {
    std::vector<PackEntry> entries;
    const uint32_t count = LE32(bytes, 0);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // The low 12 bits of this word are the length of the name, so a name has at most 4095
        // bytes; the upper four bits are masked off and not checked. The bytes 0A F0 give 0xF00A
        // and a length of 10.
        const uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                                                    static_cast<uint8_t>(bytes.at(at + 1)) << 8);
        const size_t length = word & 0x0FFF;
        std::string name = bytes.substr(at + 2, length);
        // Names are stored with every bit inverted: an 'a' (0x61) lies in the file as 0x9E.
        // Inverting again gives the plain name and leaves its length unchanged.
        for (char& c : name)
            c = static_cast<char>(~c);
        at += 2 + length;
        entries.push_back({name, LE32(bytes, at), 0});
        at += 4;
    }
    // The first record follows the directory; each further one follows the
    // code of the one before; the last ends the file.
    for (PackEntry& entry : entries) {
        // Here "at" stops being the directory cursor and becomes the place where the next record
        // must begin. A pack with the single name "glue.py" has a directory of 4 + 2 + 7 + 4 = 17
        // bytes, so its record starts at 17; with 10 bytes of code it ends at 31. An entry without
        // code still takes the four bytes of its size. The cursor moves on from the stored offset,
        // so one misplaced record does not make all later ones fail as well.
        EXPECT_EQ(entry.offset, at) << entry.name;
        entry.size = LE32(bytes, entry.offset);
        at = entry.offset + 4 + entry.size;
    }
    // Catches bytes left over after the last record. For a pack without entries the loops do
    // nothing, and this demands a file of exactly four bytes.
    EXPECT_EQ(at, bytes.size());
    return entries;
}

// Two upper-case digits for each byte with single spaces between, and an empty text for no bytes.
// The loop variable is unsigned because it is used as an index: a negative char would reach in
// front of the digit table.
std::string Hex(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        static const char* digits = "0123456789ABCDEF";
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

TEST(voPythonPackTest, SmallTreesGiveTheExpectedBytes) {
    test::TempDir empty;
    // Without arguments the packer takes its working directory. An empty folder needs neither the
    // glue nor "system": the pack is just a count of zero.
    ToolResult result = test::RunPacker({}, empty.Path().string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Hex(test::TempDir::ReadFile(empty / "python.pak")), "00 00 00 00");

    // A script needs the glue file, without which no pack is whole: none is
    // written, and one line says what is missing.
    test::TempDir single;
    single.WriteFile("a.py", "X = 1\n");
    result = test::RunPacker({"."}, single.Path().string());
    EXPECT_EQ(result.status, 1);
    // Only the folder goes through fs::canonical, which fails on a path that does not exist;
    // python.pak is not there and is appended afterwards. The glue is named by its relative path,
    // the pack by its full one.
    EXPECT_EQ(result.err, "ERROR: Unable to read vosmar/glue.py (No such file or directory); " +
                              (fs::canonical(single.Path()) / "python.pak").string() +
                              " is left as it was\n");
    EXPECT_FALSE(fs::exists(single.Path() / "python.pak"));

    // With the glue but without "system" the packer's interpreter cannot
    // start: no entry could have code, so no pack is written either.
    single.WriteFile("vosmar/glue.py", "");
    // The glue file is empty, but being readable is enough to get past the first error and reach
    // the start of the interpreter.
    result = test::RunPacker({"."}, single.Path().string());
    EXPECT_EQ(result.status, 1);
    // One line names what is missing, not a dump of the search path.
    EXPECT_EQ(result.err, "ERROR: Python cannot start: " +
                              (fs::canonical(single.Path()) / "system/encodings").string() +
                              " holds no __init__.py\n");
    EXPECT_EQ(result.out.find("Python Package written"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(single.Path() / "python.pak"));
}

TEST(voPythonPackTest, TheFixtureTreeGivesItsPacks) {
    const ToolResult& result = test::PackedTreeResult();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, ""); // quiet
    const std::string& dir = test::PackedTreeDir();

    std::set<std::string> paks;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".pak")
            paks.insert(entry.path().filename().string());
    // Packages, "system" and "vosmar" are in python.pak; every other folder
    // has a pack of its own.
    EXPECT_EQ(paks, (std::set<std::string>{"python.pak", "group.pak", "dupa.pak", "dupb.pak"}));

    const std::vector<PackEntry> entries = ReadPack(test::TempDir::ReadFile(dir + "/python.pak"));
    std::map<std::string, uint32_t> sizes;
    std::vector<std::string> order;
    for (const PackEntry& entry : entries) {
        sizes[entry.name] = entry.size;
        order.push_back(entry.name);
    }
    // Folders become dotted prefixes, as in "pkg.deep.leaf.py" for pkg/deep/leaf.py, while
    // "system" and "vosmar" themselves leave no prefix: the glue is plain "glue.py". A script
    // both.py and a package "both" can stand side by side because the package is entered as
    // "both.__init__.py".
    std::set<std::string> expected = {"modifier.py",
                                      "importmod.py",
                                      "failing.py",
                                      "both.py",
                                      "pkg.__init__.py",
                                      "pkg.sub.py",
                                      "pkg.deep.__init__.py",
                                      "pkg.deep.leaf.py",
                                      "both.__init__.py",
                                      "glue.py",
                                      "xHelper.py",
                                      "xRecord.py",
                                      "xRecorder.py",
                                      "xSwitch.py",
                                      "xNoInst.py",
                                      "xFaulty.py",
                                      "xSelfDelete.py",
                                      "xVaultPump.py",
                                      "xGoAway.py",
                                      "xThreaded.py",
                                      "xWorldTuning.py",
                                      "xVaultCases.py",
                                      "xMedia.py",
                                      "xUtility.py",
                                      "xSceneCases.py",
                                      "xViewCases.py",
                                      "xEvents.py",
                                      "xCensus.py"};
    // The codec names are taken from the installed library, so the expected set follows the Python
    // version of the machine.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(test::kDebianPythonLib) / "encodings"))
        if (entry.path().extension() == ".py")
            expected.insert("encodings." + entry.path().filename().string());
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), expected);
    // The set above hides repeated names; comparing the counts shows them. A second "glue.py"
    // would leave the set equal but make the order one longer.
    EXPECT_EQ(order.size(), expected.size());

    // Looking up an absent name in the map inserts it with size 0, so this check fails for a
    // missing entry as well as for one without code.
    for (const char* name :
         {"modifier.py", "importmod.py", "failing.py", "both.py", "pkg.__init__.py", "pkg.sub.py",
          "pkg.deep.__init__.py", "pkg.deep.leaf.py", "both.__init__.py", "xHelper.py",
          "encodings.__init__.py", "encodings.utf_8.py", "encodings.aliases.py"})
        EXPECT_GT(sizes[name], 0u) << name;
    // Windows-only codecs cannot be imported here: entries without code.
    EXPECT_EQ(sizes["encodings.mbcs.py"], 0u);

    // Position of a name in the directory. An absent name gives order.size(), which is behind
    // every entry, so the comparisons below rely on the set check above for presence.
    auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // Top-level scripts, then packages depth first, then "system", then "vosmar".
    EXPECT_LT(at("modifier.py"), at("pkg.__init__.py"));
    // A package's own modules come before those of its sub-packages.
    EXPECT_LT(at("pkg.sub.py"), at("pkg.deep.leaf.py"));
    EXPECT_LT(at("pkg.deep.leaf.py"), at("encodings.__init__.py"));
    EXPECT_LT(at("both.__init__.py"), at("encodings.__init__.py"));
    EXPECT_LT(at("encodings.utf_8.py"), at("glue.py"));

    const std::vector<PackEntry> group = ReadPack(test::TempDir::ReadFile(dir + "/group.pak"));
    // Must stop the test on a wrong count, since group[0] is read next. The entry carries no
    // "group." prefix, unlike the scripts of a package.
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].name, "grouped.py");
    EXPECT_GT(group[0].size, 0u);
}

TEST(voPythonPackTest, ProgressClassifiesScripts) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteScriptTree(tree.Path()));
    const ToolResult result = test::RunPacker({"."}, tree.Path().string());
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* text :
         {"The Python Pack Utility\n", "== Packing modifier, a PythonFile modifier(tm) \n",
          "== Packing importmod, an import file \n", "== Packing pkg.deep.leaf, an import file \n",
          "\nAdding the system and vosmar directories to this pack file...\n",
          "\nPython Package written to "})
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    // A script whose import fails is reported on standard error, yet the run still ends with
    // status 0, as asserted above.
    EXPECT_NE(result.err.find("......import failed ......blast! "), std::string::npos)
        << result.err;
}

TEST(voPythonPackTest, NonAsciiFoldersPack) {
    test::TempDir parent;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe"
    // would be read as one escape that includes the letter e.
    const fs::path root = parent.Path() / "Gr\xC3\xB6\xC3\x9F"
                                          "e \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(test::WriteScriptTree(root));
    const ToolResult result = test::RunPacker({"-q", "."}, root.string());
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, uint32_t> sizes;
    for (const PackEntry& entry : ReadPack(test::TempDir::ReadFile((root / "python.pak").string())))
        sizes[entry.name] = entry.size;
    // A size above 0 means the script was really turned into code under this path; a listed name
    // alone would not show that, as entries can be without code.
    EXPECT_GT(sizes["importmod.py"], 0u);
    EXPECT_GT(sizes["modifier.py"], 0u);
}

TEST(voPythonPackTest, SpecialFoldersInAnyCaseAreNotPacked) {
    test::TempDir tree;
    ASSERT_TRUE(test::WriteScriptTree(tree.Path()));
    tree.WriteFile("other.py", "");
    // Each folder gets a script, so it has something to pack. "Vosmar2" is the counterexample:
    // only the whole name is special, not a name that begins with it.
    for (const char* dir : {"Vosmar2", "SYSTEM", "VoSmAr", "__PyCache__"}) {
        fs::create_directories(tree.Path() / dir);
        tree.WriteFile(std::string(dir) + "/x.py", "X = 1\n");
    }
    const ToolResult result = test::RunPacker({"-q"}, tree.Path().string());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(tree.Path() / "Vosmar2.pak"));
    for (const char* pak : {"SYSTEM.pak", "VoSmAr.pak", "__PyCache__.pak", "pkg.pak", "both.pak"})
        EXPECT_FALSE(fs::exists(tree.Path() / pak)) << pak;
}

TEST(voPythonPackTest, CommandLine) {
    const std::string usage =
        "The Python Pack Utility\nUsage:\nvoPythonPack [options] <directory to "
        "pack...>\nNOTE: the directory to pack must have full system and "
        "vosmar dirs.\n\nAvailable options:\n\t-q\tQuiet  - Only print "
        "errors\n\t-h\tHelp   - Print this help\n";
    // A misuse prints the help on standard error.
    const std::string parseError = usage;
    test::TempDir dir;
    fs::create_directories(dir.Path() / "one");
    fs::create_directories(dir.Path() / "two");
    // The rows run in order in one folder, and "one" and "two" are empty, so packing them needs no
    // glue or interpreter.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-h"}, 0, usage, ""},
        {{"--help"}, 0, usage, ""},
        {{"-?"}, 0, usage, ""},
        {{"/?"}, 0, usage, ""},
        {{"-q", "-h"}, 0, usage, ""},
        {{"one", "two"}, 1, "", parseError},
        {{"-q", "one"}, 0, "", ""},
        {{"-x"}, 1, "", parseError},
        // An absolute path is the folder, not options.
        {{(dir.Path() / "two").string(), "-q"}, 0, "", ""},
    };
    for (const auto& c : cases) {
        const ToolResult result = test::RunPacker(c.args, dir.Path().string());
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
    }
    EXPECT_EQ(test::TempDir::ReadFile(dir / "one/python.pak"), std::string(4, '\0'));

    // A pack that cannot be created: one line and status 1, the other packs
    // made.
    ASSERT_TRUE(test::WriteScriptTree(dir.Path() / "blocked", true));
    // A folder in the place of the pack blocks it for any user, root included, because a file
    // cannot be renamed over or opened in place of a directory.
    fs::create_directories(dir.Path() / "blocked/python.pak");
    const ToolResult blocked = test::RunPacker({"-q", "blocked"}, dir.Path().string());
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "ERROR: Unable to create " +
                               (fs::canonical(dir.Path()) / "blocked/python.pak").string() +
                               " (Is a directory); the old pack is left as it was\n");
    EXPECT_TRUE(fs::is_directory(dir.Path() / "blocked/python.pak"));
    EXPECT_TRUE(fs::exists(dir.Path() / "blocked/group.pak"));

    // A folder that does not exist: no pack, one line that names it, status 1.
    const ToolResult missing = test::RunPacker({"-q", "missing"}, dir.Path().string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "ERROR: Unable to open the folder missing (No such file or directory)\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "missing.pak"));
    // Holds for all the runs above: neither help, nor a misuse, nor a missing folder makes the
    // packer fall back to its working directory.
    EXPECT_FALSE(fs::exists(dir.Path() / "python.pak"));
}

} // namespace
