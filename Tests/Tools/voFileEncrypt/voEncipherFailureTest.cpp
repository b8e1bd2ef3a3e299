// The two encipherers as processes where they cannot do their work: folders
// they may not list or write, a working directory they may not write, a
// read-only file system, a full disk, and Ctrl-C or SIGTERM in the middle.
// Every case ends with the right status and one line on standard error,
// leaves the files as they were and no temporary file behind.
//
// The tests run as root, whom file modes do not stop: the cases that rest
// on modes run the tool without root's rights over files; the full and
// read-only disks are small file systems of the test's own.

#include "support/ToolProcess.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "voFile/voEncryptedStream.h"
#include "voFile/voSecureStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include <cstring>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

const std::string kEncrypt = VOFILEENCRYPT_PATH;
const std::string kSecure = VOFILESECURE_PATH;

std::string Content(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    return data;
}

// The bytes the engine's own writer makes of data in the encrypted-stream
// format.
std::string Enciphered(const std::string& data) {
    test::TempDir dir;
    const std::string path = dir / "made";
    {
        voEncryptedStream stream;
        EXPECT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
        stream.Write(static_cast<uint32_t>(data.size()), data.data());
    }
    return test::TempDir::ReadFile(path);
}

// Every file of a folder (not below it) with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        files[entry.path().filename().string()] = test::TempDir::ReadFile(entry.path().string());
    return files;
}

// One run of a tool on one file: what it is, the program, its arguments and
// the file's name.
struct ToolRun {
    const char* fWhat;
    std::string fProgram;
    std::vector<std::string> fArgs;
    std::string fName;
};

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Where a case runs: the folder of the files, the working directory, and
// what the case changed that must be put back before the files are looked
// at (modes, a disk of its own).
struct Place {
    test::TempDir fFolderDir, fCwdDir;
    std::unique_ptr<test::SmallDisk> fDisk;
    fs::path fFolder = fFolderDir.Path();
    fs::path fCwd = fCwdDir.Path();
    std::vector<fs::path> fModesToRestore;

    bool OnSmallDisk(size_t bytes) {
        fDisk = std::make_unique<test::SmallDisk>(bytes);
        fFolder = fDisk->Path();
        return fDisk->Mounted();
    }
    void Restrict(const fs::path& dir, fs::perms perms) {
        fs::permissions(dir, perms);
        fModesToRestore.push_back(dir);
    }
    void Restore() {
        for (const fs::path& dir : fModesToRestore)
            fs::permissions(dir, fs::perms::owner_all);
        fModesToRestore.clear();
    }
};

// A case of the table: how the place is made hostile (false: it cannot be
// made here, the case is skipped with a note) and the line the tool is to
// end with, %F standing for the folder and %C for the converted file.
struct FailureCase {
    const char* fWhat;
    std::function<bool(Place&)> fPrepare;
    bool fWithoutFileRights;
    std::string fLine;
};

std::string Expand(std::string line, const fs::path& folder, const fs::path& file) {
    for (size_t at; (at = line.find("%F")) != std::string::npos;)
        line.replace(at, 2, folder.string());
    for (size_t at; (at = line.find("%C")) != std::string::npos;)
        line.replace(at, 2, file.string());
    return line;
}

// The hostile places every conversion meets. The folder holds the one file
// to convert, big enough that a copy of it does not fit on the small disk
// beside it.
constexpr size_t kDiskBytes = 64 * 1024;
constexpr size_t kFileBytes = 40000;

std::vector<FailureCase> Cases(const std::string& tool) {
    const std::string replace = tool + ": cannot replace %C";
    return {
        {"a folder of mode 000",
         [](Place& p) {
             p.Restrict(p.fFolder, fs::perms::none);
             return true;
         },
         true,
         tool == "voFileEncrypt" ? tool + ": cannot open the folder %F\n"
                                 : tool + ": cannot open the directory %F\n"},
        {"a read-only folder",
         [](Place& p) {
             p.Restrict(p.fFolder, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         true, replace + " (Permission denied); it is left as it was\n"},
        {"a read-only file system", [](Place& p) { return p.fDisk->MakeReadOnly(); }, false,
         replace + " (Read-only file system); it is left as it was\n"},
        {"a full disk that is the working directory",
         [](Place& p) {
             p.fCwd = p.fFolder;
             return true;
         },
         false, replace + " (No space left on device); it is left as it was\n"},
        {"a full disk under the folder", [](Place&) { return true; }, false,
         replace + " (No space left on device); it is left as it was\n"},
    };
}

// Runs every case with the file to convert put in place by put (its name
// and bytes) and the tool's arguments made by args from the folder.
void RunTable(const std::string& program, const std::string& tool, const std::string& name,
              const std::string& bytes,
              const std::function<std::vector<std::string>(const fs::path&)>& args,
              const std::string& progressLine) {
    for (const FailureCase& c : Cases(tool)) {
        SCOPED_TRACE(c.fWhat);
        Place place;
        const bool onDisk = std::string(c.fWhat).find("disk") != std::string::npos ||
                            std::string(c.fWhat).find("file system") != std::string::npos;
        if (onDisk && !place.OnSmallDisk(kDiskBytes)) {
            std::cout << "[ SKIPPED  ] " << c.fWhat << ": no file system can be mounted here\n";
            continue;
        }
        const fs::path file = place.fFolder / name;
        {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        {
            std::ofstream out(place.fFolder / "notes.txt", std::ios::binary);
            out << "not the tool's";
        }
        const std::map<std::string, std::string> before = Files(place.fFolder);
        const std::map<std::string, std::string> cwdBefore = Files(place.fCwd);
        ASSERT_TRUE(c.fPrepare(place));

        // Named from the working directory, as a user in a neighbouring
        // folder would.
        const fs::path folderArg = fs::relative(place.fFolder, place.fCwd);
        ToolOptions options;
        options.withoutFileRights = c.fWithoutFileRights;
        const ToolResult result = RunTool(program, args(folderArg), place.fCwd.string(), options);
        place.Restore();

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(Lines(result.err), 1u) << result.err;
        EXPECT_EQ(result.err, Expand(c.fLine, folderArg, folderArg / name));
        const bool listed = c.fLine.find("cannot open") == std::string::npos;
        EXPECT_EQ(result.out, listed ? progressLine : "");
        EXPECT_EQ(Files(place.fFolder), before) << "the files changed, or a temporary one stayed";
        if (place.fCwd != place.fFolder) {
            EXPECT_EQ(Files(place.fCwd), cwdBefore) << "a temporary file stayed";
        }
    }
}

} // namespace

TEST(voEncipherFailureTest, EncipheringThatCannotBeDoneChangesNothingAndSaysWhy) {
    RunTable(
        kEncrypt, "voFileEncrypt", "a.ini", Content(kFileBytes, 'a'),
        [](const fs::path& folder) {
            return std::vector<std::string>{"-e", folder};
        },
        "encrypting: a.ini\n");
}

TEST(voEncipherFailureTest, DecipheringThatCannotBeDoneChangesNothingAndSaysWhy) {
    RunTable(
        kEncrypt, "voFileEncrypt", "a.age", Enciphered(Content(kFileBytes, 'd')),
        [](const fs::path& folder) {
            return std::vector<std::string>{"decrypt", folder};
        },
        "decrypting: a.age\n");
}

TEST(voEncipherFailureTest, SecuringThatCannotBeDoneChangesNothingAndSaysWhy) {
    RunTable(
        kSecure, "voFileSecure", "a.pak", Content(kFileBytes, 's'),
        [](const fs::path& folder) {
            return std::vector<std::string>{folder, "pak", "/default"};
        },
        "securing: a.pak\n");
}

// The key file is replaced only by a whole new key: a working directory
// that cannot be written, or a full disk, leaves the old key.
TEST(voEncipherFailureTest, AKeyFileThatCannotBeWrittenKeepsTheOldKey) {
    const std::string oldKey = "0123456789abcdef";
    struct KeyCase {
        const char* fWhat;
        bool fOnDisk;
        std::string fWhy;
    };
    const KeyCase cases[] = {
        {"a read-only working directory", false, "Permission denied"},
        {"a full disk", true, "No space left on device"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        Place place;
        if (c.fOnDisk && !place.OnSmallDisk(kDiskBytes)) {
            std::cout << "[ SKIPPED  ] " << c.fWhat << ": no file system can be mounted here\n";
            continue;
        }
        const fs::path cwd = c.fOnDisk ? place.fFolder : place.fCwd;
        {
            std::ofstream out(cwd / "encryption.key", std::ios::binary);
            out << oldKey;
        }
        if (c.fOnDisk)
            ASSERT_TRUE(place.fDisk->Fill());
        else
            place.Restrict(cwd, fs::perms::owner_read | fs::perms::owner_exec);
        const std::map<std::string, std::string> before = Files(cwd);

        ToolOptions options;
        options.withoutFileRights = !c.fOnDisk;
        const ToolResult result = RunTool(kSecure, {"/generate"}, cwd.string(), options);
        place.Restore();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "voFileSecure: cannot write encryption.key (" + c.fWhy +
                                  "); it is left as it was\n");
        EXPECT_EQ(Files(cwd), before);
    }
}

// Ctrl-C (SIGINT), SIGTERM, a closed terminal (SIGHUP) or Ctrl-\ (SIGQUIT)
// while a big file is being enciphered: the temporary files go, the file
// stays as it was, and the tool ends with the signal, as a program without
// a handler would.
TEST(voEncipherFailureTest, AnInterruptRemovesTheTemporaryFilesAndEndsWithTheSignal) {
    const std::string data = Content(48u << 20, 'i');
    const ToolRun runs[] = {
        {"voFileEncrypt", kEncrypt, {"-e", "."}, "big.sdl"},
        {"voFileSecure", kSecure, {".", "dat", "/default"}, "big.dat"},
    };
    // SIGQUIT's default action dumps core; no core file may land among the
    // files looked at.
    rlimit coreBefore{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &coreBefore), 0);
    rlimit noCore = coreBefore;
    noCore.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const ToolRun& run : runs) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(run.fWhat) + " " + strsignal(sig));
            // In memory where a file system can be mounted: the file and its
            // two copies need room.
            test::SmallDisk disk(256u << 20);
            test::TempDir plain;
            const fs::path at = disk.Mounted() ? disk.Path() : plain.Path();
            {
                std::ofstream out(at / run.fName, std::ios::binary);
                out << data;
                ASSERT_TRUE(out.flush()) << "no room for the file";
            }
            RunningTool tool(run.fProgram, run.fArgs, at.string());
            ASSERT_TRUE(tool.Started());

            // The signal comes once the enciphered copy is being written.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            const auto writing = [&at] {
                for (const fs::directory_entry& entry : fs::directory_iterator(at)) {
                    if (entry.path().filename().string().ends_with(".tmp"))
                        return true;
                }
                return false;
            };
            bool seen = false;
            while (!(seen = writing()) && tool.Running() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(seen) << "the tool ended, or wrote no temporary file";
            ASSERT_TRUE(tool.SignalWhile(writing, sig))
                << "the tool finished its copy before it was held";
            const ToolResult& result = tool.Wait(std::chrono::seconds(60));
            EXPECT_EQ(result.status, -1);
            EXPECT_EQ(result.signal, sig);
            EXPECT_EQ(result.err, "");
            const std::map<std::string, std::string> files = Files(at);
            ASSERT_EQ(files.size(), 1u) << "a temporary file stayed: " << files.rbegin()->first;
            EXPECT_TRUE(files.begin()->second == data) << "the file changed";
        }
    }
    setrlimit(RLIMIT_CORE, &coreBefore);
}

// An enciphered file cut short (a broken copy or download) is refused by
// every mode that meets it: deciphering would replace it by a shorter plain
// file, and enciphering would pass it over as finished. One line names the
// file and what it holds; the file stays as it was and no temporary file is
// left.
TEST(voEncipherFailureTest, AFileCutShortIsRefusedAndLeftAsItWas) {
    const std::string data = Content(300, 'c');
    struct CutCase {
        const char* fWhat;
        std::string fProgram;
        std::string fTool;
        std::string fName;
        std::string fBytes; // the whole enciphered file
        std::vector<std::string> fArgs;
        std::string fProgress;
    };
    std::string secured;
    {
        test::TempDir dir;
        const std::string path = dir / "made";
        {
            voSecureStream stream;
            EXPECT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
            stream.Write(static_cast<uint32_t>(data.size()), data.data());
        }
        secured = test::TempDir::ReadFile(path);
    }
    const CutCase tools[] = {
        {"deciphering",
         kEncrypt,
         "voFileEncrypt",
         "a.ini",
         Enciphered(data),
         {"decrypt", "."},
         "decrypting: a.ini\n"},
        {"enciphering",
         kEncrypt,
         "voFileEncrypt",
         "a.ini",
         Enciphered(data),
         {"-e", "."},
         "encrypting: a.ini\n"},
        {"securing",
         kSecure,
         "voFileSecure",
         "a.pak",
         secured,
         {".", "pak", "/default"},
         "securing: a.pak\n"},
    };
    // File bytes kept, and the data bytes a reader could still take.
    const std::pair<size_t, std::string> cuts[] = {
        {200, "184 of 300"}, {319, "296 of 300"}, {17, "0 of 300"}, {16, "0 of 300"}};
    for (const CutCase& t : tools) {
        for (const auto& [cutTo, holds] : cuts) {
            SCOPED_TRACE(std::string(t.fWhat) + " cut to " + std::to_string(cutTo));
            test::TempDir dir;
            const std::string cut = t.fBytes.substr(0, cutTo);
            dir.WriteFile(t.fName, cut);
            const ToolResult result = RunTool(t.fProgram, t.fArgs, dir.Path().string());
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, t.fProgress);
            EXPECT_EQ(result.err, t.fTool + ": ./" + t.fName + " is cut short: it holds " + holds +
                                      " bytes; it is left as it was\n");
            EXPECT_EQ(Files(dir.Path()), (std::map<std::string, std::string>{{t.fName, cut}}));
        }
    }

    // A header that claims 2 GB over no data.
    test::TempDir dir;
    const std::string header = "fzklwzolmysu" + std::string("\x00\x00\x00\x80", 4);
    dir.WriteFile("huge.ini", header);
    const ToolResult result = RunTool(kEncrypt, {"-d"}, dir.Path().string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "voFileEncrypt: ./huge.ini is cut short: it holds 0 of 2147483648 "
                          "bytes; it is left as it was\n");
    EXPECT_EQ(Files(dir.Path()), (std::map<std::string, std::string>{{"huge.ini", header}}));
}

// The copy is made beside the file it replaces: a working directory the
// user may not write does not stop the tools, and a file of the user's
// there that happens to be called crypt.dat is never touched.
TEST(voEncipherFailureTest, TheWorkingDirectoryIsNeverWritten) {
    const ToolRun runs[] = {
        {"enciphering", kEncrypt, {"-e", "../data"}, "a.ini"},
        {"deciphering", kEncrypt, {"decrypt", "../data"}, "a.ini"},
        {"securing", kSecure, {"../data", "ini", "/default"}, "a.ini"},
    };
    test::TempDir root;
    root.WriteFile("cwd/crypt.dat", "the user's own notes");
    const fs::path cwd = root / "cwd";
    const std::string plain = Content(5000, 'w');
    for (bool readOnly : {false, true}) {
        root.WriteFile("data/a.ini", plain);
        for (const ToolRun& run : runs) {
            SCOPED_TRACE(std::string(run.fWhat) + (readOnly ? " from a read-only folder" : ""));
            Place place; // for its mode bookkeeping
            if (readOnly)
                place.Restrict(cwd, fs::perms::owner_read | fs::perms::owner_exec);
            ToolOptions options;
            options.withoutFileRights = readOnly;
            const ToolResult result = RunTool(run.fProgram, run.fArgs, cwd.string(), options);
            place.Restore();
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(Files(cwd),
                      (std::map<std::string, std::string>{{"crypt.dat", "the user's own notes"}}));
            const std::map<std::string, std::string> data = Files(root / "data");
            ASSERT_EQ(data.size(), 1u) << "a temporary file stayed";
            if (std::string(run.fWhat) == "deciphering")
                EXPECT_EQ(data.at(run.fName), plain);
            else
                EXPECT_NE(data.at(run.fName), plain);
        }
    }
}
