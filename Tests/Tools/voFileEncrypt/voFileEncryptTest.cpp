// voFileEncrypt run as a process over real folders.

#include "support/ToolProcess.h"

#include "CoreLib/voProduct.h"
#include "support/TempDir.h"
#include "voFile/voEncryptedStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

const std::string kTool = VOFILEENCRYPT_PATH;

std::string VersionText() {
    return voProduct::ProductString().to_std_string() + "\n\n";
}

std::string HelpText() {
    return "voFileEncrypt - Encrypts and Decrypts Zel Files.\n\n" + VersionText() +
           "Usage: voFileEncrypt \t[(encrypt|-e)|(decrypt|-d|)|(--help|-h|-?|/h)|(-v)]\n"
           "\tencrypt|-e\t - Encrypts All .age, .fni, .ini, .csv, and .sdl files in the current "
           "folder.\n"
           "\tdecrypt|-d\t - Decrypts All .age, .fni, .ini, .csv, and .sdl files in the current "
           "folder.\n"
           "\t--help|-h|-?|/h\t - Prints Help. This Screen.\n"
           "\t-v|--version\t - Prints build version information\n";
}

std::string Content(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i * 3);
    return data;
}

std::string Plain(const std::string& path) {
    auto stream = voEncryptedStream::OpenEncryptedFile(voFileName(path.c_str()));
    if (!stream)
        return "<cannot open>";
    std::string out(stream->GetEOF(), '\0');
    out.resize(stream->Read(static_cast<uint32_t>(out.size()), out.data()));
    return out;
}

bool IsEnciphered(const std::string& path) {
    return test::TempDir::ReadFile(path).substr(0, 12) == "fzklwzolmysu";
}

// The progress lines, split by line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A folder of every kind of file the tool cares about and some it must not.
class voFileEncryptTest : public ::testing::Test {
protected:
    void SetUp() override {
        fFiles = {
            {"empty.age", ""},
            {"nine.fni", Content(9, 'a')},
            {"block.ini", Content(16, 'b')},
            {"big.sdl", Content(10241, 'c')},
            {"table.csv", Content(1000, 'd')},
        };
        for (const auto& [name, data] : fFiles)
            fDir.WriteFile(name, data);
        fDir.WriteFile("notes.txt", "left alone");
        fDir.WriteFile("UPPER.AGE", "upper case extension");
        fDir.WriteFile("sub/inner.ini", "inside a sub-folder");
    }

    std::string Cwd() const { return fDir.Path().string(); }

    void ExpectUntouchedExtras() {
        EXPECT_EQ(test::TempDir::ReadFile(fDir / "notes.txt"), "left alone");
        EXPECT_EQ(test::TempDir::ReadFile(fDir / "UPPER.AGE"), "upper case extension");
        EXPECT_EQ(test::TempDir::ReadFile(fDir / "sub/inner.ini"), "inside a sub-folder");
        EXPECT_FALSE(std::filesystem::exists(fDir / "crypt.dat"));
    }

    test::TempDir fDir;
    std::map<std::string, std::string> fFiles;
};

} // namespace

TEST_F(voFileEncryptTest, HelpAndVersion) {
    for (const char* option : {"--help", "-h", "-?", "/?", "/h"}) {
        ToolResult result = RunTool(kTool, {option}, Cwd());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, HelpText()) << option;
    }
    for (const char* option : {"-v", "--version"}) {
        ToolResult result = RunTool(kTool, {option}, Cwd());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, VersionText()) << option;
    }
    EXPECT_FALSE(IsEnciphered(fDir / "block.ini"));
}

TEST_F(voFileEncryptTest, EnciphersAndDeciphersInPlace) {
    ToolResult first = RunTool(kTool, {}, Cwd());
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    // One line per file, pattern by pattern: age, fni, ini, sdl, csv.
    EXPECT_EQ(Lines(first.out),
              (std::vector<std::string>{"encrypting: empty.age", "encrypting: nine.fni",
                                        "encrypting: block.ini", "encrypting: big.sdl",
                                        "encrypting: table.csv"}));
    std::map<std::string, std::string> enciphered;
    for (const auto& [name, data] : fFiles) {
        const std::string path = fDir / name;
        EXPECT_TRUE(IsEnciphered(path)) << name;
        EXPECT_EQ(test::TempDir::ReadFile(path).size(), 16 + (data.size() + 7) / 8 * 8);
        EXPECT_EQ(Plain(path), data) << name; // the engine's reader agrees
        enciphered[name] = test::TempDir::ReadFile(path);
    }
    ExpectUntouchedExtras();

    // A second run takes every file up again and changes none.
    ToolResult second = RunTool(kTool, {"encrypt"}, Cwd());
    EXPECT_EQ(second.out, first.out);
    for (const auto& [name, bytes] : enciphered)
        EXPECT_EQ(test::TempDir::ReadFile(fDir / name), bytes) << name;

    ToolResult back = RunTool(kTool, {"-d"}, Cwd());
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(Lines(back.out),
              (std::vector<std::string>{"decrypting: empty.age", "decrypting: nine.fni",
                                        "decrypting: block.ini", "decrypting: big.sdl",
                                        "decrypting: table.csv"}));
    for (const auto& [name, data] : fFiles)
        EXPECT_EQ(test::TempDir::ReadFile(fDir / name), data) << name;
    ExpectUntouchedExtras();

    // Deciphering plain files changes nothing.
    ToolResult again = RunTool(kTool, {"decrypt"}, Cwd());
    EXPECT_EQ(again.out, back.out);
    for (const auto& [name, data] : fFiles)
        EXPECT_EQ(test::TempDir::ReadFile(fDir / name), data) << name;
}

TEST_F(voFileEncryptTest, AFolderArgumentLeavesTheWorkingDirectoryAlone) {
    test::TempDir other;
    other.WriteFile("far.ini", "far away");
    ToolResult result = RunTool(kTool, {"-e", other.Path().string()}, Cwd());
    EXPECT_EQ(result.out, "encrypting: far.ini\n");
    EXPECT_TRUE(IsEnciphered(other / "far.ini"));
    EXPECT_FALSE(IsEnciphered(fDir / "block.ini"));

    ToolResult back = RunTool(kTool, {"decrypt", other.Path().string()}, Cwd());
    EXPECT_EQ(back.out, "decrypting: far.ini\n");
    EXPECT_EQ(test::TempDir::ReadFile(other / "far.ini"), "far away");
    EXPECT_FALSE(std::filesystem::exists(fDir / "crypt.dat"));
    EXPECT_FALSE(std::filesystem::exists(other / "crypt.dat"));
}

// A folder that cannot be opened converts nothing and says so in one line,
// with status 1.
TEST_F(voFileEncryptTest, AFolderThatCannotBeOpenedIsAnError) {
    const std::string missing = fDir / "no-such-folder";
    const std::string file = fDir / "block.ini";
    const std::vector<std::vector<std::string>> cases = {
        {"-e", missing}, {"decrypt", missing}, {"encrypt", file}, {"-d", file}};
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult result = RunTool(kTool, args, Cwd());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "voFileEncrypt: cannot open the folder " + args[1] + "\n");
    }
    EXPECT_FALSE(IsEnciphered(file));
    EXPECT_FALSE(std::filesystem::exists(fDir / "crypt.dat"));
}

// A folder given alone is the folder to encipher, absolute or relative.
TEST_F(voFileEncryptTest, AFolderGivenAloneIsEnciphered) {
    test::TempDir other;
    other.WriteFile("far.ini", "far away");
    other.WriteFile("near/close.ini", "close by");
    for (const std::string& folder : {other.Path().string(), std::string("near")}) {
        SCOPED_TRACE(folder);
        const ToolResult result = RunTool(kTool, {folder}, other.Path().string());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(IsEnciphered(other / "far.ini"));
    EXPECT_TRUE(IsEnciphered(other / "near/close.ini"));
    EXPECT_FALSE(IsEnciphered(fDir / "block.ini"));
}

// Only the exact mode and option words count; an argument the tool does not
// understand, a mode word in another case, a path that is not there or a
// word too many changes nothing: the help goes to standard error and the
// status is 1.
TEST_F(voFileEncryptTest, AnArgumentTheToolDoesNotUnderstandChangesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"-E"},           {"Decrypt"},           {"--decrypt"}, {"../no-such-folder"},
        {"/no/such/dir"}, {"decrypt", ".", "x"}, {"-h", "x"},   {"--version", "x"},
        {".", "."},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        test::TempDir dir;
        dir.WriteFile("one.ini", "text");
        const ToolResult result = RunTool(kTool, args, dir.Path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, HelpText());
        EXPECT_EQ(test::TempDir::ReadFile(dir / "one.ini"), "text");
    }
}

// Files made by the engine's own writer, under either signature, are
// deciphered by the tool; the second signature counts as enciphered already.
TEST_F(voFileEncryptTest, ReadsFilesOfTheEngineWriter) {
    test::TempDir dir;
    const std::string path = dir / "engine.age";
    {
        voEncryptedStream stream;
        ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
        stream.Write(11, "engine data");
    }
    std::string raw = test::TempDir::ReadFile(path);
    raw.replace(0, 12, "LbpgbVtEbden");
    dir.WriteFile("engine.age", raw);

    RunTool(kTool, {"-e"}, dir.Path().string());
    EXPECT_EQ(test::TempDir::ReadFile(path), raw);
    RunTool(kTool, {"-d"}, dir.Path().string());
    EXPECT_EQ(test::TempDir::ReadFile(path), "engine data");
}
