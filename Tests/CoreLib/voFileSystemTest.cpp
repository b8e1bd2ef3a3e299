/*
 * Tests path handling in voFileName and the file operations of voFileSystem against real files in
 * temporary directories. The name tests are pure text tables, while the file tests check each
 * result through std::filesystem or direct system calls rather than through the class under test.
 * Cases that need a second file system or /dev/full run where the machine offers them. The user
 * data path depends on the environment and is remembered by the process, so those checks run in
 * child processes that report through their exit code.
 */
#include "CoreLib/voFileSystem.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both overloads turn a result into std::string, which GoogleTest can compare with literals and
// print readably on failure.
std::string S(const ST::string& s) {
    return s.to_std_string();
}
std::string S(const voFileName& n) {
    return n.AsString().to_std_string();
}

// ---------------------------------------------------------------------------
// voFileName

TEST(voFileName, SplitsAtEitherSeparator) {
    struct Case {
        const char* name;
        const char* fileName;
        const char* ext;
        const char* noExt;
        const char* stripName;
        const char* stripExt;
    };
    // Either slash separates, and only the last dot after the last separator starts an extension,
    // so "dir.d/file" has none. A leading dot counts as well: ".hidden" is all extension with an
    // empty stem. For "a/b/" GetFileName skips the trailing separator and gives "b", while
    // StripFileName and GetFileNameNoExt treat the name after it as empty.
    const Case cases[] = {
        {"dir\\sub/file.txt", "file.txt", "txt", "file", "dir\\sub", "dir\\sub/file"},
        {"a\\b\\c", "c", "", "c", "a\\b", "a\\b\\c"},
        {"a/b/", "b", "", "", "a/b", "a/b/"},
        {"/", "", "", "", "", "/"},
        {"dir.d/file", "file", "", "file", "dir.d", "dir.d/file"},
        {"file.tar.gz", "file.tar.gz", "gz", "file.tar", "", "file.tar"},
        {"dir/file.tar.gz", "file.tar.gz", "gz", "file.tar", "dir", "dir/file.tar"},
        {".hidden", ".hidden", "hidden", "", "", ""},
        {"file", "file", "", "file", "", "file"},
        {"/file", "file", "", "file", "", "/file"},
        {"Python/foo.pak", "foo.pak", "pak", "foo", "Python", "Python/foo"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const voFileName name(c.name);
        EXPECT_EQ(S(name.GetFileName()), c.fileName) << c.name;
        EXPECT_EQ(S(name.GetFileExt()), c.ext) << c.name;
        EXPECT_EQ(S(name.GetFileNameNoExt()), c.noExt) << c.name;
        EXPECT_EQ(S(name.StripFileName()), c.stripName) << c.name;
        EXPECT_EQ(S(name.StripFileExt()), c.stripExt) << c.name;
    }
}

TEST(voFileName, Join) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Exactly one separator remains at the seam. If both sides bring one, the left one stays, so
    // "a\" and "/b" give "a\b"; if neither does, '/' is added. An empty part adds no separator, as
    // "" and "b" would otherwise become the absolute path "/b".
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a\\", "b", "a\\b"},  {"a", "\\b", "a\\b"},
        {"", "b", "b"},      {"a", "", "a"},    {"a\\", "/b", "a\\b"}, {"/", "x", "/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(voFileName::Join(c.a, c.b)), c.joined) << c.a << " + " << c.b;
    EXPECT_EQ(S(voFileName::Join("a", "b/", "/c")), "a/b/c");
    // The empty part in the middle must not leave a doubled slash.
    EXPECT_EQ(S(voFileName::Join("a", "", "c", "d.txt")), "a/c/d.txt");
}

TEST(voFileName, BasicsAndFormatting) {
    // A null pointer gives an invalid, empty name that can still be appended to.
    voFileName name(static_cast<const char*>(nullptr));
    EXPECT_FALSE(name.IsValid());
    name += "dat";
    name += ST::string("\\x.age");
    EXPECT_TRUE(name.IsValid());
    EXPECT_EQ(name.GetSize(), 9u);
    // Normalize returns a new name and leaves its object alone; the formatted output further down
    // still shows the backslash.
    EXPECT_EQ(S(name.Normalize()), "dat/x.age");
    EXPECT_EQ(S(voFileName("a/b\\c").Normalize('\\')), "a\\b\\c");
    EXPECT_EQ(voFileName("caf\xC3\xA9").WideString(), L"caf\u00E9");
    EXPECT_EQ(S(ST::format("[{}]", name)), "[dat\\x.age]");
    EXPECT_EQ(S(ST::format("[{>6}]", voFileName("ab"))), "[    ab]");
}

TEST(voFileName, StaysInsideFolder) {
    struct Case {
        const char* name;
        bool inside;
    };
    // A ".." is refused only as a whole path component, so "..x" and "x..y" pass. It is refused
    // wherever it stands, even where the path would resolve to a place inside, as in "a\..\b".
    // Absolute paths, drive prefixes with or without a slash, and the empty name are refused too,
    // and both slashes count as separators on every platform.
    const Case cases[] = {
        {"x.webm", true},  {"avi/x.webm", true}, {"a\\b.wav", true},   {"..x", true},
        {"x..y", true},    {"a/./b", true},      {"a//b", true},       {"", false},
        {"/etc/x", false}, {"\\x", false},       {"C:x", false},       {"c:\\x", false},
        {"..", false},     {"../x", false},      {"a/../../x", false}, {"a\\..\\b", false},
        {"avi/..", false}, {"avi\\..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voFileName(c.name).StaysInsideFolder(), c.inside) << c.name;
}

TEST(voFileName, LessIgnoresAsciiCase) {
    voFileName::less_i less;
    // Neither name sorts before the other, in this check and the next, which is how a std::map
    // recognises equal keys.
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_TRUE(less("ab", "ABC"));
    EXPECT_FALSE(less("ABC", "ab"));
    EXPECT_TRUE(less("Apple", "banana"));
    // This fixes the direction of folding. Against 'b' (0x62) the underscore (0x5F) sorts first;
    // folding to upper case would compare it with 'B' (0x42) and reverse the order.
    EXPECT_TRUE(less("_", "B")); // '_' lies between 'Z' and 'a'
    std::map<voFileName, int, voFileName::less_i> table;
    table["Dat/Page.VRP"] = 1;
    EXPECT_EQ(table.count("dat/page.vrp"), 1u);
}

// ---------------------------------------------------------------------------
// File information and directories

TEST(voFileInfo, DescribesFilesDirectoriesAndMissingPaths) {
    test::TempDir dir;
    const std::string file = dir.WriteFile("f.bin", "12345");
    const voFileInfo fileInfo(file.c_str());
    EXPECT_TRUE(fileInfo.Exists());
    EXPECT_TRUE(fileInfo.IsFile());
    EXPECT_FALSE(fileInfo.IsDirectory());
    EXPECT_EQ(fileInfo.FileSize(), 5);
    EXPECT_GT(fileInfo.ModifyTime(), 0u);
    EXPECT_FALSE(fileInfo.FileName().IsValid());

    const voFileInfo dirInfo(dir.Path().c_str());
    EXPECT_TRUE(dirInfo.Exists());
    EXPECT_TRUE(dirInfo.IsDirectory());
    EXPECT_FALSE(dirInfo.IsFile());

    // An empty path must behave like a missing file. The size is -1 because 0 is a valid size for
    // an existing file, whereas the times use 0 for unknown.
    for (const voFileInfo& none : {voFileInfo((dir / "missing").c_str()), voFileInfo("")}) {
        EXPECT_FALSE(none.Exists());
        EXPECT_EQ(none.FileSize(), -1);
        EXPECT_EQ(none.ModifyTime(), 0u);
        EXPECT_EQ(none.CreateTime(), 0u);
    }
}

TEST(voFileSystem, CreateDir) {
    test::TempDir dir;
    const voFileName nested = voFileName::Join(dir.Path().c_str(), "x/y/z/");
    // Without the second argument, missing parents make the call fail, and the next check shows
    // that nothing is left half created.
    EXPECT_FALSE(voFileSystem::CreateDir(nested));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_TRUE(voFileSystem::CreateDir(nested, true));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    // A folder that already exists counts as success, so callers may repeat the call.
    EXPECT_TRUE(voFileSystem::CreateDir(nested));

    // Any existing entry counts; a parent that is a file cannot hold one.
    const std::string file = dir.WriteFile("plain", "x");
    EXPECT_TRUE(voFileSystem::CreateDir(file.c_str()));
    EXPECT_FALSE(voFileSystem::CreateDir((file + "/sub/dir").c_str(), true));
}

TEST(voFileSystem, ListDirMatchesFilesOnly) {
    test::TempDir dir;
    dir.WriteFile("a.ini", "");
    dir.WriteFile("b.INI", "");
    dir.WriteFile("c.fni", "");
    dir.WriteFile("net.ini/inner", ""); // a directory whose name matches
    // Directory order is not fixed, so names are reduced to their last component and sorted before
    // comparing.
    auto names = [](const std::vector<voFileName>& list) {
        std::vector<std::string> out;
        for (const voFileName& n : list)
            out.push_back(S(n.GetFileName()));
        std::sort(out.begin(), out.end());
        return out;
    };
    const voFileName path(dir.Path().c_str());
    // The pattern is case-sensitive, which leaves out "b.INI", and the directory "net.ini" matches
    // by name but is no file.
    EXPECT_EQ(names(voFileSystem::ListDir(path, "*.ini")), std::vector<std::string>{"a.ini"});
    EXPECT_EQ(names(voFileSystem::ListDir(path)),
              (std::vector<std::string>{"a.ini", "b.INI", "c.fni"}));
    // An empty pattern means the same as no pattern, not "match nothing".
    EXPECT_EQ(names(voFileSystem::ListDir(path, "")).size(), 3u);

    const auto listed = voFileSystem::ListDir(path, "c.*");
    // Must be an ASSERT: the next line reads the first element, which an empty list does not have.
    ASSERT_EQ(listed.size(), 1u);
    // Entries come back with the listed folder in front, ready to be opened.
    EXPECT_EQ(S(listed[0]), S(voFileName::Join(path, "c.fni")));
    EXPECT_TRUE(voFileSystem::ListDir(voFileName::Join(path, "missing")).empty());

    // A name that is not UTF-8 is left out; the entries beside it still list.
    dir.WriteFile("bad\xff.ini", "");
    EXPECT_EQ(names(voFileSystem::ListDir(path, "*.ini")), std::vector<std::string>{"a.ini"});
    EXPECT_EQ(names(voFileSystem::ListDir(path)).size(), 3u);
}

// ---------------------------------------------------------------------------
// Copying, moving and deleting

TEST(voFileSystem, CopyCopiesEveryByte) {
    test::TempDir dir;
    // 12305 bytes: three blocks of 4096 and a remainder of 17, so a copy loop has to handle a
    // partly filled last block.
    std::string data(4096 * 3 + 17, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values, including NUL and 0xFF, which would
    // expose any text-style handling of the data.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const std::string from = dir.WriteFile("from", data);
    EXPECT_TRUE(voFileSystem::Copy(from.c_str(), (dir / "to").c_str()));
    EXPECT_EQ(test::TempDir::ReadFile(dir / "to"), data);

    dir.WriteFile("empty", "");
    // The destination still holds the 12305 bytes from before, so an empty result also proves that
    // it was truncated.
    EXPECT_TRUE(voFileSystem::Copy((dir / "empty").c_str(), (dir / "to").c_str()));
    EXPECT_EQ(test::TempDir::ReadFile(dir / "to"), "");
}

TEST(voFileSystem, CopyFailures) {
    test::TempDir dir;
    const std::string from = dir.WriteFile("from", "data");
    // A missing source leaves the destination alone.
    const std::string keep = dir.WriteFile("keep", "old");
    EXPECT_FALSE(voFileSystem::Copy((dir / "missing").c_str(), keep.c_str()));
    EXPECT_EQ(test::TempDir::ReadFile(keep), "old");
    // A destination that cannot be opened.
    EXPECT_FALSE(voFileSystem::Copy(from.c_str(), (dir / "no/such/dir").c_str()));
    // A destination that takes no bytes: the failure shows only at the flush.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(voFileSystem::Copy(from.c_str(), "/dev/full"));
    }
}

// Tells whether a rename between the two places could work, as rename does not cross devices. If
// either stat fails the answer is false, and the && chain then leaves the unfilled structures
// unread.
bool SameDevice(const std::string& a, const std::string& b) {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev;
}

TEST(voFileSystem, MoveRenamesWithinAFileSystem) {
    test::TempDir dir;
    const std::string from = dir.WriteFile("from", "payload");
    // The mode serves as a marker: a copy into a new file would normally take its mode from the
    // umask instead.
    chmod(from.c_str(), 0640);
    EXPECT_TRUE(voFileSystem::Move(from.c_str(), (dir / "to").c_str()));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::TempDir::ReadFile(dir / "to"), "payload");
    // A rename keeps the file itself, mode included.
    EXPECT_EQ(fs::status(dir / "to").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A failed move must not leave an empty destination behind.
    EXPECT_FALSE(voFileSystem::Move((dir / "missing").c_str(), (dir / "other").c_str()));
    EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(voFileSystem, MoveAcrossFileSystemsCopiesAndKeepsTheSourceOnFailure) {
    test::TempDir dir;
    const std::string from = dir.WriteFile("from", "payload");

    // /dev/full lives on another file system, so rename fails and the copy
    // into it fails at the flush: the source must survive.
    if (access("/dev/full", W_OK) == 0 && !SameDevice(dir.Path(), "/dev")) {
        EXPECT_FALSE(voFileSystem::Move(from.c_str(), "/dev/full"));
        EXPECT_EQ(test::TempDir::ReadFile(from), "payload");
    }

    // A successful move to another file system.
    const std::string shm = "/dev/shm";
    // On a single device the move would be a plain rename and prove nothing about copying.
    // GTEST_SKIP leaves the test at this point, but the checks above have already run.
    if (access(shm.c_str(), W_OK) != 0 || SameDevice(dir.Path(), shm))
        GTEST_SKIP() << "no second writable file system";
    // The target lies outside the temporary directory, so the process id keeps parallel runs apart
    // and the file must be removed by hand at the end.
    const std::string to = shm + "/voFileSystemTest-" + std::to_string(getpid());
    EXPECT_TRUE(voFileSystem::Move(from.c_str(), to.c_str()));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::TempDir::ReadFile(to), "payload");
    unlink(to.c_str());
}

TEST(voFileSystem, UnlinkRemovesReadOnlyFilesAndNeverChangesALinkTarget) {
    test::TempDir dir;
    const std::string target = dir.WriteFile("target", "keep me");
    chmod(target.c_str(), 0444);
    const std::string link = dir / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    // chmod follows symbolic links. If Unlink made the path writable before removing it, the
    // target's mode would change, which the check for 0444 below would reveal.
    EXPECT_TRUE(voFileSystem::Unlink(link.c_str()));
    // is_symlink looks at the link itself; exists would follow it and report on the target.
    EXPECT_FALSE(fs::is_symlink(link));
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0444u);

    EXPECT_TRUE(voFileSystem::Unlink(target.c_str()));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(voFileSystem::Unlink(target.c_str()));
    // A directory must be refused, and TempDir still needs this one.
    EXPECT_FALSE(voFileSystem::Unlink(dir.Path().c_str()));
}

TEST(voFileSystem, OpenWrapsFopen) {
    test::TempDir dir;
    FILE* file = voFileSystem::Open((dir / "f").c_str(), "wb");
    // An ASSERT, because fclose must not be given a null pointer.
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(voFileSystem::Open((dir / "missing").c_str(), "rb"), nullptr);
}

// ---------------------------------------------------------------------------
// Places and sizes

TEST(voFileSystem, WorkingDirectoryAndProgramPath) {
    EXPECT_EQ(S(voFileSystem::GetCWD()), fs::current_path().string());
    // On Linux this link points to the running executable, which gives a value independent of the
    // class under test.
    EXPECT_EQ(S(voFileSystem::GetCurrentAppPath()), fs::read_symlink("/proc/self/exe").string());
}

TEST(voFileSystem, ConvertFileSize) {
    // The rows show B and KiB without decimals and larger units with two. The largest uint64_t is
    // one byte short of 16 EiB, 15.999... after division, and rounds to "16.00 EiB".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KiB"},
        {10 * 1024, "10 KiB"},
        {5ull * 1024 * 1024, "5.00 MiB"},
        {3ull * 1024 * 1024 * 1024 / 2, "1.50 GiB"},
        {~0ull, "16.00 EiB"},
    };
    for (auto [size, text] : cases)
        EXPECT_EQ(S(voFileSystem::ConvertFileSize(size)), text) << size;
}

// The user data path is worked out once per process, so each case runs in a
// child process of its own with the environment it needs.
struct UserPathCase {
    const char* xdg;  // nullptr: unset; relative to the temporary directory
    const char* home; // likewise
    // nullptr means that no path can be worked out: an empty result is expected and no folder is
    // checked.
    const char* expected;
};

// Meant for a child process, since it changes the environment and fixes the remembered path. The
// result becomes the exit code: 0 for success, 1 for a wrong path, 2 if the folder is missing, 3
// for a wrong Init or Log path or state, 4 if the path moved later. Details go to stderr.
int CheckUserPaths(const fs::path& root, const UserPathCase& c) {
    auto place = [&](const char* rel) { return (root / rel).string(); };
    // Both variables are cleared first so that the settings of whoever runs the tests cannot leak
    // into a case.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    if (c.xdg)
        setenv("XDG_CONFIG_HOME", *c.xdg ? place(c.xdg).c_str() : "", 1);
    if (c.home)
        setenv("HOME", place(c.home).c_str(), 1);

    // The first call settles the path for this process, so the environment has to be complete
    // before it.
    const std::string got = S(voFileSystem::GetUserDataPath());
    const std::string expected = c.expected ? place(c.expected) : "";
    if (got != expected) {
        fprintf(stderr, "user data path '%s', expected '%s'\n", got.c_str(), expected.c_str());
        return 1;
    }
    if (!c.expected)
        return 0;
    // Asking for the path must also have created the folder.
    if (!fs::is_directory(expected)) {
        fprintf(stderr, "'%s' was not created\n", expected.c_str());
        return 2;
    }
    const std::string init = S(voFileSystem::GetInitPath());
    // The two differ: asking for the Init path creates its folder, while the Log path is just
    // named, and the check fails if that folder exists.
    const std::string log = S(voFileSystem::GetLogPath());
    if (init != expected + "/Init" || !fs::is_directory(init) || log != expected + "/Log" ||
        fs::exists(log)) {
        fprintf(stderr, "init '%s', log '%s'\n", init.c_str(), log.c_str());
        return 3;
    }
    // Kept: a changed environment does not move it.
    setenv("HOME", "/nonexistent", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    return S(voFileSystem::GetUserDataPath()) == expected ? 0 : 4;
}

TEST(voFileSystemDeathTest, UserDataPathFromTheEnvironment) {
    // XDG_CONFIG_HOME wins when it is set and not empty, and is used directly. HOME is the
    // fallback and gets ".config" added.
    const UserPathCase cases[] = {
        // A fresh account: neither ~/.config nor anything below it exists.
        {nullptr, "home", "home/.config/Zel Live"},
        {"xdg/conf", "home", "xdg/conf/Zel Live"},
        {"xdg/conf", nullptr, "xdg/conf/Zel Live"},
        {"", "home", "home/.config/Zel Live"}, // empty counts as unset
        {nullptr, nullptr, nullptr},
    };
    for (const UserPathCase& c : cases) {
        // Each row gets a new directory, so folders made by an earlier row cannot hide a failure
        // to create them.
        test::TempDir dir;
        // EXPECT_EXIT runs its statement in a child process, so the parent's environment and
        // remembered path stay untouched. _exit ends that child at once with the returned code,
        // without running exit handlers. The empty pattern accepts any stderr output.
        EXPECT_EXIT(_exit(CheckUserPaths(dir.Path(), c)), ::testing::ExitedWithCode(0), "")
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST(voFileSystemDeathTest, UserDataPathIsNotKeptWhileUnknown) {
    test::TempDir dir;
    // With neither variable set the first call must give an invalid path, and that failure must
    // not be remembered: once HOME is set, the second call has to find the folder. Exit code 1
    // means that the first step went wrong, 2 the second.
    auto body = [&] {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        if (voFileSystem::GetUserDataPath().IsValid())
            return 1;
        setenv("HOME", dir.Path().c_str(), 1);
        return S(voFileSystem::GetUserDataPath()) == (dir.Path() / ".config/Zel Live").string() ? 0
                                                                                                : 2;
    };
    EXPECT_EXIT(_exit(body()), ::testing::ExitedWithCode(0), "");
}

} // namespace
