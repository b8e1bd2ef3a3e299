// The built script packer where a pack cannot be made whole or cannot be
// written: the glue or a script that cannot be read, folders it may not
// list or write, a read-only file system, a full disk, and Ctrl-C or SIGTERM
// while it packs. Each case ends with status 1 (or the signal), the line
// that names what was missing, the old pack as it was and no temporary file
// left.
//
// The tests run as root, whom file modes do not stop: the cases that rest on
// modes run the packer without root's rights over files; the full and
// read-only disks are small file systems of the test's own.
#include "support/ScriptPacks/ScriptPackTree.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kOldPack = "the pack of an earlier run";

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A small tree the packer can pack: the glue, the three modules of the
// standard library its interpreter needs to start, one script, and the pack
// of an earlier run.
void WriteSmallTree(const fs::path& root) {
    Write(root / "vosmar/glue.py", test::kScriptGlue);
    fs::create_directories(root / "system/encodings");
    for (const char* module : {"__init__.py", "aliases.py", "utf_8.py"})
        fs::copy_file(fs::path(test::kDebianPythonLib) / "encodings" / module,
                      root / "system/encodings" / module);
    Write(root / "a.py", "A = 1\n");
    Write(root / "python.pak", kOldPack);
}

// Every file below a folder, and the bytes of its packs.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = fs::relative(it->path(), root).string();
        files[name] = it->path().extension() == ".pak"
                          ? test::TempDir::ReadFile(it->path().string())
                          : std::string();
    }
    return files;
}

// Where a case runs: the tree, on a disk of its own for the disk cases, and
// the modes the case changed.
struct Tree {
    test::TempDir fDir;
    std::unique_ptr<test::SmallDisk> fDisk;
    fs::path fRoot = fDir.Path();
    std::vector<fs::path> fModesToRestore;

    void Restrict(const fs::path& path, fs::perms perms) {
        fs::permissions(path, perms);
        fModesToRestore.push_back(path);
    }
    void Restore() {
        for (const fs::path& path : fModesToRestore)
            fs::permissions(path, fs::perms::owner_all);
    }
};

} // namespace

TEST(voPythonPackFailureTest, APackThatCannotBeMadeWholeOrWrittenLeavesTheOldPack) {
    const std::string kept = " is left as it was\n";
    const std::string oldKept = "; the old pack is left as it was\n";
    // %R stands for the packed folder, %P for its python.pak.
    struct Case {
        const char* fWhat;
        bool fOnDisk;
        bool fWithoutFileRights;
        std::function<bool(Tree&)> fPrepare;
        std::string fErr;
    };
    const Case cases[] = {
        {"the glue is missing", false, false,
         [](Tree& t) { return fs::remove(t.fRoot / "vosmar/glue.py"); },
         "ERROR: Unable to read vosmar/glue.py (No such file or directory); %P" + kept},
        {"a script that links to nothing", false, false,
         [](Tree& t) {
             fs::create_symlink("gone.py", t.fRoot / "b.py");
             return true;
         },
         "ERROR: Unable to read %R/b.py (No such file or directory); %P" + kept},
        {"a script of mode 000", false, true,
         [](Tree& t) {
             t.Restrict(t.fRoot / "a.py", fs::perms::none);
             return true;
         },
         "ERROR: Unable to read %R/a.py (Permission denied); %P" + kept},
        // A package's scripts belong in python.pak; one that cannot be
        // listed could be a package, and gets no pack of its own.
        {"a sub-folder of mode 000", false, true,
         [](Tree& t) {
             Write(t.fRoot / "pkg/__init__.py", "P = 1\n");
             t.Restrict(t.fRoot / "pkg", fs::perms::none);
             return true;
         },
         "ERROR: Unable to read %R/pkg (Permission denied); %P" + kept},
        {"a read-only folder", false, true,
         [](Tree& t) {
             t.Restrict(t.fRoot, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         "ERROR: Unable to create %P (Permission denied)" + oldKept},
        {"a read-only file system", true, false, [](Tree& t) { return t.fDisk->MakeReadOnly(); },
         "ERROR: Unable to create %P (Read-only file system)" + oldKept},
        {"a full disk", true, false, [](Tree& t) { return t.fDisk->Fill(); },
         "ERROR: Unable to create %P (No space left on device)" + oldKept},
        // The packed folder itself: one line that names it and why.
        {"a packed folder of mode 000", false, true,
         [](Tree& t) {
             t.Restrict(t.fRoot, fs::perms::none);
             return true;
         },
         "ERROR: Unable to enter %R (Permission denied); %P" + kept},
        // A script the pack could not name would be left out of it.
        {"a script whose name is not UTF-8", false, false,
         [](Tree& t) {
             Write(t.fRoot / "b\xFF\xC3.py", "B = 1\n");
             return true;
         },
         "ERROR: %R holds the script b\\xFF\\xC3.py, whose name is not UTF-8 text; %P" + kept},
        // The standard library's codecs, without which no interpreter starts.
        {"no system/encodings", false, false,
         [](Tree& t) { return fs::remove_all(t.fRoot / "system") > 0; },
         "ERROR: Python cannot start: %R/system/encodings holds no __init__.py\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        Tree tree;
        if (c.fOnDisk) {
            tree.fDisk = std::make_unique<test::SmallDisk>(1u << 20);
            if (!tree.fDisk->Mounted()) {
                std::cout << "[ SKIPPED  ] " << c.fWhat << ": no file system can be mounted here\n";
                continue;
            }
            tree.fRoot = tree.fDisk->Path();
        }
        WriteSmallTree(tree.fRoot);
        const fs::path root = fs::canonical(tree.fRoot);
        ASSERT_TRUE(c.fPrepare(tree));
        const std::map<std::string, std::string> before = Files(root);

        ToolOptions options;
        options.withoutFileRights = c.fWithoutFileRights;
        // Named from its parent: the working directory may be the folder
        // that cannot be entered.
        const ToolResult result =
            test::RunPacker({root.filename().string()}, root.parent_path().string(), options);
        tree.Restore();

        std::string err = c.fErr;
        for (size_t at; (at = err.find("%P")) != std::string::npos;)
            err.replace(at, 2, (root / "python.pak").string());
        for (size_t at; (at = err.find("%R")) != std::string::npos;)
            err.replace(at, 2, root.string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.out.find("Python Package written"), std::string::npos) << result.out;
        EXPECT_EQ(Files(root), before) << "a pack changed, or a temporary file stayed";
    }
}

// Ctrl-C (SIGINT) or SIGTERM while the pack is being written: its temporary
// file goes, the old pack stays, and the packer ends with the signal.
TEST(voPythonPackFailureTest, AnInterruptRemovesThePartPackAndEndsWithTheSignal) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        // A small pack is written in a moment: a run that got past its
        // temporary file before it could be held is tried again afresh.
        bool signalled = false;
        for (int attempt = 0; attempt < 20 && !signalled; ++attempt) {
            test::TempDir dir;
            ASSERT_TRUE(test::WriteScriptTree(dir.Path()));
            Write(dir.Path() / "python.pak", kOldPack);
            const std::map<std::string, std::string> before = Files(dir.Path());
            const auto writing = [&dir] {
                for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
                    if (entry.path().filename().string().starts_with("python.pak."))
                        return true;
                }
                return false;
            };

            RunningTool packer(test::kPackerPath, {"-q", "."}, dir.Path().string());
            ASSERT_TRUE(packer.Started());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool seen = false;
            while (!(seen = writing()) && packer.Running() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!seen || !packer.SignalWhile(writing, sig)) {
                packer.Wait(std::chrono::seconds(60));
                continue;
            }
            signalled = true;
            const ToolResult& result = packer.Wait(std::chrono::seconds(60));
            EXPECT_EQ(result.status, -1);
            EXPECT_EQ(result.signal, sig);
            EXPECT_EQ(Files(dir.Path()), before) << "the pack changed, or a temporary file stayed";
        }
        EXPECT_TRUE(signalled) << "no run of the packer was caught writing its temporary file";
    }
}
