// The pack reader: the merge rule of several packs, refused indexes, bounded
// records, disk times, and packs made under a non-ASCII folder.
#include "support/ScriptPacks/ScriptPackTree.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/voPythonPack.h"

#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

// Pack images are built in memory byte by byte and fed to voPythonPack, so a test can spoil one
// field and see what the reader makes of it. PutLE32, PutName, MakePack and IntRecord write the
// layout, and Stream wraps the bytes for IndexPack. LoadedInt and RunPacked then fetch a module
// through OpenPacked and turn it into a value to compare. The last two tests use real files
// instead: one calls Open from a temporary working directory, the other indexes a pack the packer
// has just written. The fixture starts the script engine first, because these paths create Python
// objects.
[[maybe_unused]] const auto* const gPackUserData = test::UseTemporaryUserData();

namespace {

namespace fs = std::filesystem;

// Lowest byte first, whatever the host's byte order: 1000 (0x3E8) becomes E8 03 00 00.
void PutLE32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length word has 0xF000 set above the length, and the characters are stored inverted: "m.py"
// gives 04 F0, then 92 for 'm' (0x6D). A name over 4095 bytes would run into the marked bits.
void PutName(std::string& bytes, const std::string& name) {
    const uint16_t word = static_cast<uint16_t>(name.size() | 0xF000);
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
    for (char c : name)
        bytes.push_back(static_cast<char>(~c));
}

// A pack of (name, record) entries with correct offsets.
std::string MakePack(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Offsets count from the start of the pack and the records follow the whole index, so the
    // index size is summed first. For "m.py" and "only1.py" that is 4 + (2 + 4 + 4) + (2 + 8 + 4)
    // = 28, the offset of the first record.
    uint32_t offset = 4;
    for (const auto& [name, record] : entries)
        offset += 2 + static_cast<uint32_t>(name.size()) + 4;
    std::string bytes;
    PutLE32(bytes, static_cast<uint32_t>(entries.size()));
    for (const auto& [name, record] : entries) {
        PutName(bytes, name);
        PutLE32(bytes, offset);
        // The records are appended below in entry order, so the next one starts where this one
        // ends: 28, then 37 after a 9-byte IntRecord.
        offset += static_cast<uint32_t>(record.size());
    }
    for (const auto& [name, record] : entries)
        bytes += record;
    return bytes;
}

// A code record holding the marshalled int value (marshal type 'i').
std::string IntRecord(uint32_t value) {
    std::string record;
    // The size counts the marshal bytes after it, one for the type and four for the value, and not
    // its own four.
    PutLE32(record, 5);
    record += 'i';
    PutLE32(record, value);
    return record;
}

// IndexPack takes a plain pointer, so the tests keep the returned stream alive as long as the
// reader they give it to.
std::unique_ptr<crRAMStream> Stream(const std::string& bytes) {
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream->Rewind();
    return stream;
}

// The module is asked for without ".py", though its entry has it. -1 means that nothing was loaded
// and -2 that the object is no int, so the test values stay positive.
long LoadedInt(voPythonPack& reader, const char* module) {
    PyObject* value = reader.OpenPacked(module);
    if (!value) {
        PyErr_Clear();
        return -1;
    }
    const long result = PyLong_Check(value) ? PyLong_AsLong(value) : -2;
    Py_DECREF(value);
    return result;
}

// The value of `name` after running a packed module's code.
std::string RunPacked(voPythonPack& reader, const char* module, const char* name) {
    PyObject* code = reader.OpenPacked(module);
    if (!code || !PyCode_Check(code)) {
        Py_XDECREF(code);
        PyErr_Clear();
        return "<no code>";
    }
    PyObject* dict = PyDict_New();
    // The code finds builtin names through this entry, and also the __import__ that its import
    // statements call.
    PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    PyObject* result = PyEval_EvalCode(code, dict, dict);
    std::string text = "<raised>";
    if (result) {
        // This reference is borrowed from dict, so only str and the objects made here are
        // released.
        PyObject* value = PyDict_GetItemString(dict, name);
        PyObject* str = value ? PyObject_Str(value) : nullptr;
        // PyUnicode_AsUTF8 points into str, so the text is copied before str is released.
        text = str ? PyUnicode_AsUTF8(str) : "<missing>";
        Py_XDECREF(str);
    }
    PyErr_Clear();
    Py_XDECREF(result);
    Py_DECREF(dict);
    Py_DECREF(code);
    return text;
}

class voPythonPackReaderTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without an interpreter.
    void SetUp() override { ASSERT_TRUE(test::StartScriptEngine()); }
};

TEST_F(voPythonPackReaderTest, NewestDiskTimeWinsThenReadingOrder) {
    const struct {
        uint64_t firstTime;
        uint64_t secondTime;
        long expected;
    } cases[] = {
        {0, 0, 1}, // neither on disk: the first read
        {7, 7, 1}, // equal times: the first read
        {9, 3, 1}, // the first is newer
        {3, 9, 2}, // the second is newer
    };
    for (const auto& c : cases) {
        auto first = Stream(MakePack({{"m.py", IntRecord(1)}, {"only1.py", IntRecord(10)}}));
        auto second = Stream(MakePack({{"m.py", IntRecord(2)}, {"only2.py", IntRecord(20)}}));
        voPythonPack reader;
        ASSERT_TRUE(reader.IndexPack(first.get(), c.firstTime));
        ASSERT_TRUE(reader.IndexPack(second.get(), c.secondTime));
        EXPECT_EQ(LoadedInt(reader, "m"), c.expected) << c.firstTime << " " << c.secondTime;
        // Packs are merged name by name: the pack that loses "m.py" still serves the module only
        // it has.
        EXPECT_EQ(LoadedInt(reader, "only1"), 10);
        EXPECT_EQ(LoadedInt(reader, "only2"), 20);
    }
    // Within one pack the first occurrence wins.
    auto twice = Stream(MakePack({{"m.py", IntRecord(5)}, {"m.py", IntRecord(6)}}));
    voPythonPack reader;
    ASSERT_TRUE(reader.IndexPack(twice.get(), 0));
    EXPECT_EQ(LoadedInt(reader, "m"), 5);
    // A repeated name is also listed once.
    EXPECT_EQ(reader.GetEntryNames(), std::vector<ST::string>{"m.py"});
}

TEST_F(voPythonPackReaderTest, BadIndexesAreRefusedAndTheirPackSkipped) {
    const std::string good = MakePack({{"m.py", IntRecord(1)}});
    std::string hugeCount = good;
    // The top byte of the count turns 1 into 0x7F000001 entries.
    hugeCount[3] = '\x7F';
    std::string offsetOutside = good;
    // The record's offset goes from 14 to 127, in a pack of 23 bytes.
    offsetOutside[4 + 2 + 4] = '\x7F'; // the first entry's offset, low byte
    // 0xC3 opens a two-byte UTF-8 sequence, and 0x28 cannot continue one.
    std::string notText = MakePack({{std::string("\xC3\x28.py", 5), IntRecord(1)}});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"count cut short", std::string("\x01\x00", 2)},
        {"count beyond the bytes", hugeCount},
        {"name cut short", good.substr(0, 7)},
        {"offset cut short", good.substr(0, 4 + 2 + 4 + 2)},
        {"offset outside the pack", offsetOutside},
        {"name not UTF-8", notText},
    };
    for (const auto& c : cases) {
        // The refusals are counted from here, as earlier cases have added lines of their own.
        const size_t refusals = test::RefusalLines().size();
        auto stream = Stream(c.bytes);
        voPythonPack reader;
        EXPECT_FALSE(reader.IndexPack(stream.get(), 0)) << c.what;
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1) << c.what;
        EXPECT_TRUE(reader.GetEntryNames().empty()) << c.what;
    }
    // An empty pack still counts as found.
    auto empty = Stream(MakePack({}));
    voPythonPack reader;
    EXPECT_TRUE(reader.IndexPack(empty.get(), 0));
    EXPECT_TRUE(reader.Open());
    EXPECT_FALSE(reader.IsPacked("m"));
}

TEST_F(voPythonPackReaderTest, RecordsThatDoNotFitGiveNoCode) {
    std::string tooLong;
    // The record claims 1000 bytes, and only a few follow.
    PutLE32(tooLong, 1000);
    tooLong += "i\x01\0\0\0";
    std::string negative;
    // Read as a signed number this size is -16.
    PutLE32(negative, 0xFFFFFFF0u);
    auto stream = Stream(MakePack(
        {{"long.py", tooLong}, {"negative.py", negative}, {"zero.py", std::string(4, '\0')}}));
    voPythonPack reader;
    ASSERT_TRUE(reader.IndexPack(stream.get(), 0));
    for (const char* module : {"long", "negative", "zero", "missing"}) {
        EXPECT_TRUE(module == std::string("missing") || reader.IsPacked(module)) << module;
        EXPECT_EQ(reader.OpenPacked(module), nullptr) << module;
        // A record that does not fit looks the same as a missing module: null with no Python error
        // set. Bad marshal data inside a fitting record does set one, as the next test shows.
        EXPECT_FALSE(PyErr_Occurred()) << module;
    }
}

// Marshal data whose counts ask for more than the record holds is refused
// before the unmarshaller sizes anything by them.
TEST_F(voPythonPackReaderTest, MarshalCountsMustFitTheRecord) {
    auto record = [](const std::string& marshal) {
        std::string bytes;
        PutLE32(bytes, static_cast<uint32_t>(marshal.size()));
        return bytes + marshal;
    };
    std::string deep;
    // Each round opens a small tuple of one element, so the final None sits 2500 levels down. The
    // 100 levels of the other string must still load.
    for (int i = 0; i < 2500; ++i)
        deep += std::string(")\x01", 2);
    deep += 'N';
    std::string shallow;
    for (int i = 0; i < 100; ++i)
        shallow += std::string(")\x01", 2);
    shallow += 'N';
    // F0 FF FF 7F is a count of 0x7FFFFFF0, and 00 00 00 80 is the lowest 32-bit value, which has
    // no positive counterpart. "opendict" lacks the '0' that ends a dict. The string of the "dict"
    // case is split because "\x01a" would be read as a single escape.
    const struct {
        const char* name;
        std::string marshal;
        bool loads;
    } cases[] = {
        {"hugetuple", std::string("(\xF0\xFF\xFF\x7F", 5), false},
        {"hugelist", std::string("[\xF0\xFF\xFF\x7F", 5), false},
        {"hugelong", std::string("l\xF0\xFF\xFF\x7F\x01\x00", 7), false},
        {"negativelong", std::string("l\x00\x00\x00\x80", 5), false},
        {"hugestring", std::string("s\xF0\xFF\xFF\x7F", 5), false},
        {"opendict", std::string("{NN", 3), false},
        {"unknowntype", std::string("?", 1), false},
        {"deep", deep, false},
        {"shallow", shallow, true},
        {"smalllong", std::string("l\x01\x00\x00\x00\x05\x00", 7), true},
        {"dict",
         std::string("{z\x01"
                     "aN0",
                     6),
         true},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& c : cases)
        entries.emplace_back(std::string(c.name) + ".py", record(c.marshal));
    auto stream = Stream(MakePack(entries));
    voPythonPack reader;
    ASSERT_TRUE(reader.IndexPack(stream.get(), 0));
    for (const auto& c : cases) {
        PyObject* value = reader.OpenPacked(c.name);
        EXPECT_EQ(value != nullptr, c.loads) << c.name;
        EXPECT_EQ(PyErr_Occurred() != nullptr, !c.loads) << c.name;
        Py_XDECREF(value);
        // An error left set would be taken for the next case's.
        PyErr_Clear();
    }
}

TEST_F(voPythonPackReaderTest, APackNewerOnDiskServesItsModules) {
    // The table's packs are read by name; a file of the same relative name
    // on disk gives its pack the file's time.
    test::TempDir dir;
    fs::create_directories(dir.Path() / "python");
    // The text is no pack. The file matters for its time alone, and the module still comes from
    // the table's pack.
    dir.WriteFile("python/dupb.pak", "on disk");
    const std::string previous = fs::current_path().string();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    voPythonPack reader;
    const bool opened = reader.Open();
    // The working directory belongs to the whole process, so it is restored before the result of
    // Open is checked: a failed check leaves the test at once.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(RunPacked(reader, "dupmod", "WHO"), "b");
    // The process's reader sees neither on disk: the first in the table's order.
    EXPECT_EQ(RunPacked(voPythonPack::Instance(), "dupmod", "WHO"), "a");
}

TEST_F(voPythonPackReaderTest, APackMadeUnderANonAsciiFolderLoads) {
    test::TempDir parent;
    // The literal is split after \x9C, since the 'b' and 'e' that follow are hex digits and would
    // join the escape.
    const fs::path root = parent.Path() / "\xC3\x9C"
                                          "ber \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_TRUE(test::WriteScriptTree(root));
    // The packer runs inside the script tree and leaves python.pak there.
    const ToolResult result = test::RunPacker({"-q"}, root.string());
    ASSERT_EQ(result.status, 0) << result.err;
    auto stream = Stream(test::TempDir::ReadFile((root / "python.pak").string()));
    voPythonPack reader;
    ASSERT_TRUE(reader.IndexPack(stream.get(), 0));
    EXPECT_EQ(RunPacked(reader, "importmod", "VALUE"), "42");
    EXPECT_EQ(RunPacked(reader, "pkg.deep.__init__", "DEEP"), "deep");
}

} // namespace
