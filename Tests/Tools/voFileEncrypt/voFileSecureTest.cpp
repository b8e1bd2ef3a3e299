// voFileSecure run as a process over real folders.

#include "support/ToolProcess.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voProduct.h"
#include "support/TempDir.h"
#include "voFile/voSecureStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

const std::string kTool = VOFILESECURE_PATH;

std::string HelpText() {
    return "voFileSecure - Secures Zel files and generates encryption.key files.\n\n" +
           voProduct::ProductString().to_std_string() +
           "\n"
           "\n"
           "Usage:\n"
           "\tvoFileSecure (<directory> <ext>)|[/generate /default]\n"
           "\n"
           "<directory> <ext>    : The directory and extension of files to secure. Cannot\n"
           "                       be used with /generate. Uses the encryption.key file in\n"
           "                       the current directory (or default key if no file exists)\n"
           "/generate            : Generates a random key and writes it to a encryption.key\n"
           "                       file in the current directory. Cannot be used with\n"
           "                       <directory> <ext>\n"
           "/default             : If used with /generate, creates a encryption.key file\n"
           "                       with the default key. If used with <directory> <ext>, it\n"
           "                       secures with the default key instead of the\n"
           "                       encryption.key file's key\n"
           "\n";
}

bool IsSecured(const std::string& path) {
    return test::TempDir::ReadFile(path).substr(0, 12) == "ewiajkuktvob";
}

// The content of a secure file, deciphered the way the client does it:
// from memory through voSecureStream::Open(source).
std::string Unsecure(const std::string& path, const uint32_t* key) {
    const std::string bytes = test::TempDir::ReadFile(path);
    crReadOnlyStream source(static_cast<int>(bytes.size()), bytes.data());
    voSecureStream stream(false, key);
    if (!stream.Open(&source))
        return "<not secure>";
    std::string out(stream.GetEOF(), '\0');
    out.resize(stream.Read(static_cast<uint32_t>(out.size()), out.data()));
    return out;
}

std::set<std::string> LineSet(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

std::string DefaultKeyBytes() {
    std::string bytes;
    for (uint32_t word : voSecureStream::kDefaultKey) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(word >> (8 * i));
    }
    return bytes;
}

} // namespace

// Without arguments the help is what the user asked for; any misuse prints
// it on standard error, ends with status 1 and writes nothing.
TEST(voFileSecureTest, OptionsThatPrintTheHelp) {
    {
        test::TempDir dir;
        const ToolResult result = RunTool(kTool, {}, dir.Path().string());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, HelpText());
        EXPECT_EQ(result.err, "");
    }
    const std::vector<std::vector<std::string>> cases = {
        {"/x"},
        {"--generate"},
        {"/g", "/generate"},
        {"-d", "/DEFAULT"},
        {"/generate", "dir"},
        {"/generate", "dir", "ext"},
        {"dir", "ext", "third"},
        {"/no/such/dir", "pak"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        test::TempDir dir;
        dir.WriteFile("dir/a.ext", "plain");
        ToolResult result = RunTool(kTool, args, dir.Path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, HelpText());
        EXPECT_FALSE(std::filesystem::exists(dir / "encryption.key"));
        EXPECT_EQ(test::TempDir::ReadFile(dir / "dir/a.ext"), "plain");
    }
}

// An argument that names an existing folder is the directory, even when it
// begins with "/" as every absolute path does.
TEST(voFileSecureTest, AnAbsolutePathIsTheDirectory) {
    test::TempDir cwd;
    const std::string code = cwd.WriteFile("data/code.pak", "compiled code");
    const std::string data = cwd / "data";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{data, "pak"},
          std::vector<std::string>{"/default", data, "pak"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        cwd.WriteFile("data/code.pak", "compiled code");
        const ToolResult result = RunTool(kTool, args, cwd.Path().string());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "securing: code.pak\n");
        EXPECT_EQ(Unsecure(code, nullptr), "compiled code");
    }
}

TEST(voFileSecureTest, GeneratesKeyFiles) {
    std::set<std::string> keys;
    for (const char* option : {"-generate", "/G", "/GENERATE"}) {
        test::TempDir dir;
        ToolResult result = RunTool(kTool, {option}, dir.Path().string());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        const std::string key = test::TempDir::ReadFile(dir / "encryption.key");
        EXPECT_EQ(key.size(), 16u) << option;
        keys.insert(key);
        // The key is a secret: readable by its owner only.
        EXPECT_EQ(std::filesystem::status(dir / "encryption.key").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(keys.size(), 3u);

    test::TempDir dir;
    RunTool(kTool, {"/default", "/generate"}, dir.Path().string());
    EXPECT_EQ(test::TempDir::ReadFile(dir / "encryption.key"), DefaultKeyBytes());
}

TEST(voFileSecureTest, SecuresMatchingFilesInPlace) {
    for (const char* ext : {"vrp", ".vrp", "*.vrp"}) {
        SCOPED_TRACE(ext);
        // The directory is given relative to the working directory: a path
        // that begins with "/" would be read as an option.
        test::TempDir cwd;
        const std::string text(1000, 'p');
        cwd.WriteFile("data/a.vrp", text);
        cwd.WriteFile("data/empty.vrp", "");
        cwd.WriteFile("data/other.txt", "not matched");
        cwd.WriteFile("data/sub/inner.vrp", "in a sub-folder");
        const std::string data = cwd / "data";

        ToolResult result = RunTool(kTool, {"data", ext}, cwd.Path().string());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(LineSet(result.out),
                  (std::set<std::string>{"securing: a.vrp", "securing: empty.vrp"}));
        EXPECT_EQ(Unsecure(data + "/a.vrp", nullptr), text);
        EXPECT_EQ(test::TempDir::ReadFile(data + "/empty.vrp"),
                  std::string("ewiajkuktvob\0\0\0\0", 16));
        EXPECT_EQ(test::TempDir::ReadFile(data + "/other.txt"), "not matched");
        EXPECT_EQ(test::TempDir::ReadFile(data + "/sub/inner.vrp"), "in a sub-folder");
        EXPECT_FALSE(std::filesystem::exists(cwd / "crypt.dat"));

        // A second run takes each file up and changes none.
        const std::string secured = test::TempDir::ReadFile(data + "/a.vrp");
        ToolResult again = RunTool(kTool, {"data", ext}, cwd.Path().string());
        EXPECT_EQ(LineSet(again.out), LineSet(result.out));
        EXPECT_EQ(test::TempDir::ReadFile(data + "/a.vrp"), secured);
    }
}

TEST(voFileSecureTest, UsesTheKeyFile) {
    test::TempDir cwd;
    RunTool(kTool, {"/generate"}, cwd.Path().string());
    const std::string keyBytes = test::TempDir::ReadFile(cwd / "encryption.key");
    uint32_t key[4];
    for (int w = 0; w < 4; ++w) {
        key[w] = 0;
        for (int i = 3; i >= 0; --i)
            key[w] = (key[w] << 8) | static_cast<uint8_t>(keyBytes[4 * w + i]);
    }

    const std::string code = cwd.WriteFile("data/code.pak", "compiled code");
    cwd.WriteFile("data/other.pak", "more code");
    RunTool(kTool, {"data", "pak"}, cwd.Path().string());
    EXPECT_EQ(Unsecure(code, key), "compiled code");
    EXPECT_NE(Unsecure(code, nullptr), "compiled code");

    // /default ignores the key file.
    cwd.WriteFile("data/code.pak", "compiled code");
    RunTool(kTool, {"data", "/d", "pak"}, cwd.Path().string());
    EXPECT_EQ(Unsecure(code, nullptr), "compiled code");

    // A key file too short to hold a key secures nothing: one line, status 1.
    cwd.WriteFile("encryption.key", "short");
    cwd.WriteFile("data/code.pak", "compiled code");
    ToolResult result = RunTool(kTool, {"data", "pak"}, cwd.Path().string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "voFileSecure: encryption.key does not hold a 16-byte key; nothing "
                          "secured\n");
    EXPECT_EQ(test::TempDir::ReadFile(code), "compiled code");
}

// A directory that cannot be opened secures nothing and says so in one line,
// with status 1.
TEST(voFileSecureTest, ADirectoryThatCannotBeOpenedIsAnError) {
    test::TempDir cwd;
    const std::string file = cwd.WriteFile("code.pak", "compiled code");
    const std::vector<std::vector<std::string>> cases = {
        {"missing", "pak"}, {"missing", "pak", "/default"}, {"code.pak", "pak"}};
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0]);
        const ToolResult result = RunTool(kTool, args, cwd.Path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "voFileSecure: cannot open the directory " + args[0] + "\n");
    }
    EXPECT_FALSE(IsSecured(file));
    EXPECT_FALSE(std::filesystem::exists(cwd / "crypt.dat"));
}

TEST(voFileSecureTest, PatternEdges) {
    test::TempDir cwd;
    const std::string dotted = cwd.WriteFile("data/dotted.", "ends with a dot");
    const std::string plain = cwd.WriteFile("data/plain.txt", "no");
    // A directory without an extension gives the pattern "*.".
    ToolResult result = RunTool(kTool, {"data"}, cwd.Path().string());
    EXPECT_EQ(result.out, "securing: dotted.\n");
    EXPECT_TRUE(IsSecured(dotted));
    EXPECT_FALSE(IsSecured(plain));

    // /default alone secures nothing and prints nothing.
    cwd.WriteFile("x.", "in the working directory");
    ToolResult alone = RunTool(kTool, {"/default"}, cwd.Path().string());
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, "");
    EXPECT_FALSE(IsSecured(cwd / "x."));
}
