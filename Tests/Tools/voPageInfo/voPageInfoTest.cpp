// voPageInfo run as a process on pages that the page writer wrote: its
// command line, the sound listing and the object listing.
#include "support/PageIndex.h"
#include "support/PageResMgr.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voProduct.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "voAudioCore/voAudioCoreCreatable.h"
#include "voAudioCore/voSoundBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

const std::string kTool = VOPAGEINFO_PATH;

std::string VersionText() {
    return voProduct::ProductString().to_std_string() + "\n\n";
}

std::string HelpText() {
    return "\n" + VersionText() +
           "\n"
           "Usage: voPageInfo [-s -i] pageFile\n"
           "       voPageInfo -v\n"
           "Where:\n"
           "       -v print version and exit.\n"
           "       -s dump sounds in page to the console\n"
           "       -i dump object size info to .csv files\n"
           "       pageFile is the path to the .vrp file\n"
           "\n";
}

std::multiset<std::string> Lines(const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// A sound buffer to write: file name and flags.
struct Sound {
    const char* fObject;
    const char* fFile;
    uint32_t fFlags;
};

class voPageInfoTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kLoc = voLocation(0x2345);

    // Writes a page of forwarders named forwarders and of these sound
    // buffers, as file in the test folder ("{age}_District_{page}.vrp" when
    // empty); returns its path.
    std::string WritePage(const std::string& age, const std::string& page,
                          const std::vector<std::string>& forwarders,
                          const std::vector<Sound>& sounds = {}, const voLocation& loc = kLoc,
                          const std::string& file = {}) {
        fMgr->CreatePage(loc, age.c_str(), page.c_str());
        std::vector<voKey> keys;
        for (const std::string& name : forwarders)
            keys.push_back(fMgr->NewKey(name.c_str(), new voMsgForwarder, loc));
        for (const Sound& sound : sounds) {
            auto* buffer = new voSoundBuffer;
            buffer->SetFileName(sound.fFile);
            buffer->SetFlag(sound.fFlags | voSoundBuffer::kIsExternal);
            keys.push_back(fMgr->NewKey(sound.fObject, buffer, loc));
        }
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge(age.c_str());
        info.SetPage(page.c_str());
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys)
            EXPECT_TRUE(writer.AddObject(key));
        const std::string path = fDir / (file.empty() ? age + "_District_" + page + ".vrp" : file);
        EXPECT_TRUE(writer.WriteFile(path.c_str())) << path;
        fKeys.insert(fKeys.end(), keys.begin(), keys.end());
        return path;
    }
};

TEST_F(voPageInfoTest, CommandLinesWithoutAListing) {
    const std::string page = WritePage("Age", "Room", {"One"});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Every misuse prints the help on standard error and ends with 255.
    const std::vector<Case> cases = {
        {{}, 255, "", HelpText()},
        {{"-v"}, 0, VersionText(), ""},
        {{"-v", page, "-s"}, 0, VersionText(), ""},
        {{page}, 255, "", HelpText()},
        {{"-s"}, 255, "", HelpText()},
        {{"-s", "-i"}, 255, "", HelpText()},
        {{"-i", "-s", "-i"}, 255, "", HelpText()},
        // Options are case-sensitive: "-S" is no option, and names no file.
        {{"-S", page}, 255, "", HelpText()},
        {{"-s", "-x", page}, 255, "", HelpText()},
        // Nothing may follow the page.
        {{page, "-s", "-i"}, 255, "", HelpText()},
        {{"-i", page, page}, 255, "", HelpText()},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        const ToolResult result = RunTool(kTool, c.args, fDir.Path().string());
        EXPECT_EQ(result.status, c.status) << joined;
        EXPECT_EQ(result.out, c.out) << joined;
        EXPECT_EQ(result.err, c.err) << joined;
    }
    EXPECT_FALSE(std::filesystem::exists(fDir / "Age_Room.csv"))
        << "no listing from a command line the tool does not understand";

    // A page named "-i.vrp" is a page: a word that names a file is a path.
    std::filesystem::copy_file(page, fDir / "-i.vrp");
    const ToolResult dashed = RunTool(kTool, {"-s", "-i.vrp"}, fDir.Path().string());
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.err, "");
}

// The flag of each sound follows its extension first, then its channel and
// compression flags; buffers without a file name and other objects print
// nothing.
TEST_F(voPageInfoTest, SoundListingPrintsEachSoundWithItsUpdaterFlag) {
    using SB = voSoundBuffer;
    const std::string page =
        WritePage("Age", "Sounds", {"NotASound"},
                  {{"S1", "plain.wav", SB::kStreamCompressed | SB::kOnlyLeftChannel},
                   {"S2", "LOUD.WAV", 0},
                   {"S3", "mixed.WaV", SB::kOnlyRightChannel},
                   {"S4", "long.wave", SB::kOnlyLeftChannel},
                   {"S5", "split.ogg", SB::kOnlyLeftChannel | SB::kStreamCompressed},
                   {"S6", "right.ogg", SB::kOnlyRightChannel},
                   {"S7", "stream.ogg", SB::kStreamCompressed},
                   {"S8", "stereo.ogg", 0},
                   {"S9", "noext", 0},
                   {"S10", "", SB::kStreamCompressed}});

    const ToolResult result = RunTool(kTool, {"-s", page}, fDir.Path().string());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(Lines(result.out),
              (std::multiset<std::string>{"plain.wav,0", "LOUD.WAV,0", "mixed.WaV,0", "long.wave,1",
                                          "split.ogg,1", "right.ogg,1", "stream.ogg,2",
                                          "stereo.ogg,4", "noext,4"}));
    EXPECT_FALSE(std::filesystem::exists(fDir / "Age_Sounds.csv"));
}

// The listing comes from the key index alone: one line per object, classes
// ascending, each class in id order, with the record length of the index.
TEST_F(voPageInfoTest, ObjectListingWritesNameClassAndRecordLength) {
    const std::string page = WritePage("Age", "Room", {"Zeta", "alpha"},
                                       {{"Sound", "a.ogg", 0}, {"Second", "b.ogg", 0}});
    test::PageIndex index;
    ASSERT_TRUE(index.Read(test::TempDir::ReadFile(page)));
    std::string expected;
    for (const test::PageIndex::Class& entry : index.fClasses) {
        for (const test::PageIndex::Key& key : entry.fKeys)
            expected += ST::format("{},{},{}\n", key.fUoid.GetObjectName(),
                                   voFactory::GetNameOfClass(entry.fClass), key.fLength)
                            .to_std_string();
    }
    EXPECT_EQ(expected.substr(0, 6), "Sound,") << "the sound buffers' class comes first";

    // A listing there already is replaced; with -s too the sound lines come
    // first on standard output, and the listing is the same.
    const std::string listing = fDir.WriteFile("Age_Room.csv", "an older listing\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", page}, std::vector<std::string>{"-i", "-s", page}}) {
        const ToolResult result = RunTool(kTool, args, "/");
        EXPECT_EQ(result.status, 0) << result.out;
        const std::multiset<std::string> sounds =
            args.size() == 2 ? std::multiset<std::string>{}
                             : std::multiset<std::string>{"a.ogg,4", "b.ogg,4"};
        EXPECT_EQ(Lines(result.out), sounds);
        EXPECT_EQ(test::TempDir::ReadFile(listing), expected);
    }

    // A page named without a folder puts its listing in the working folder.
    const ToolResult relative =
        RunTool(kTool, {"-i", "Age_District_Room.vrp"}, fDir.Path().string());
    EXPECT_EQ(relative.status, 0) << relative.out;
    EXPECT_EQ(test::TempDir::ReadFile(listing), expected);
}

// A page cut off before its key index cannot be listed: one line, status 1,
// and the listing written from the whole page before stays as it was.
TEST_F(voPageInfoTest, APageCutOffBeforeItsIndexIsAnErrorAndKeepsTheEarlierListing) {
    const std::string page = WritePage("Age", "Cut", {"One", "Two"}, {{"Sound", "a.ogg", 0}});
    const std::string whole = test::TempDir::ReadFile(page);
    ASSERT_EQ(RunTool(kTool, {"-i", page}, fDir.Path().string()).status, 0);
    const std::string listing = test::TempDir::ReadFile(fDir / "Age_Cut.csv");
    ASSERT_NE(listing.find("One,"), std::string::npos) << listing;

    test::PageIndex index;
    ASSERT_TRUE(index.Read(whole));
    const std::string cut = fDir.WriteFile("cut.vrp", whole.substr(0, index.fInfo.GetIndexStart()));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", cut}, std::vector<std::string>{"-s", cut},
          std::vector<std::string>{"-s", "-i", cut}}) {
        const ToolResult result = RunTool(kTool, args, fDir.Path().string());
        EXPECT_EQ(result.status, 1) << args[0] << " " << result.err;
        EXPECT_EQ(result.out, "") << "errors go to standard error";
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find("voPageInfo: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(cut), std::string::npos) << result.err;
        EXPECT_EQ(test::TempDir::ReadFile(fDir / "Age_Cut.csv"), listing) << args[0];
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fDir.Path()),
                            std::filesystem::directory_iterator()),
              3)
        << "the two pages and the listing, no temporary file";
}

// A name holding a comma, a quote or a line break is quoted, so every line
// still has three fields.
TEST_F(voPageInfoTest, ObjectListingQuotesNamesThatWouldSplitALine) {
    const std::string page = WritePage("Age", "Odd", {"a,b", "say \"hi\"", "two\nlines", "plain"});
    const ToolResult result = RunTool(kTool, {"-i", page}, fDir.Path().string());
    EXPECT_EQ(result.status, 0) << result.out;
    const std::string listing = test::TempDir::ReadFile(fDir / "Age_Odd.csv");
    const std::string cls = voFactory::GetNameOfClass(voMsgForwarder::Index());
    EXPECT_NE(listing.find("\"a,b\"," + cls + ","), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"say \"\"hi\"\"\"," + cls + ","), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"two\nlines\"," + cls + ","), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nplain," + cls + ","), std::string::npos) << listing;
}

// A page that cannot be read is reported instead of listed as "_.csv"; a
// listing name that would leave the page's folder or hold a control
// character is refused. Either ends with status 1.
TEST_F(voPageInfoTest, UnreadablePagesAndUnsafeListingNamesAreReported) {
    const std::string notAPage = fDir.WriteFile("junk.vrp", "not a page at all");
    // A page that claims the number of the fixed keys' page is never
    // registered.
    test::PageIndex fixed;
    ASSERT_TRUE(fixed.Read(test::TempDir::ReadFile(WritePage("Fixed", "Room", {"One"}))));
    fixed.fInfo.SetLocation(voLocation(0));
    const std::string fixedPage = fDir.WriteFile("fixed.vrp", fixed.Write());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", fDir / "missing.vrp"},
          std::vector<std::string>{"-s", notAPage}, std::vector<std::string>{"-i", fixedPage}}) {
        const ToolResult result = RunTool(kTool, args, fDir.Path().string());
        EXPECT_EQ(result.status, 1) << args[1];
        EXPECT_EQ(result.out, "") << "errors go to standard error";
        EXPECT_NE(result.err.find("voPageInfo: cannot read the page "), std::string::npos)
            << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(fDir / "_.csv"));
    EXPECT_FALSE(std::filesystem::exists(fDir / "Fixed_Room.csv"));

    std::filesystem::create_directories(fDir / "pages");
    struct Case {
        std::string age, page;
        uint32_t seq;
    };
    const std::vector<Case> cases = {{"..", "escape", 0x3001},
                                     {"Age", "sub/dir", 0x3002},
                                     {"Age", "back\\slash", 0x3003},
                                     {"Bell\a", "Room", 0x3004},
                                     {"Age", "a..b", 0x3005}};
    for (const Case& c : cases) {
        const std::string path = WritePage(c.age, c.page, {"One"}, {}, voLocation(c.seq),
                                           "pages/" + std::to_string(c.seq) + ".vrp");
        const ToolResult result = RunTool(kTool, {"-i", path}, fDir.Path().string());
        EXPECT_EQ(result.status, 1) << c.age << "_" << c.page;
        EXPECT_EQ(result.out, "") << "errors go to standard error";
        EXPECT_NE(result.err.find("not a plain file name"), std::string::npos) << result.err;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fDir / "pages"),
                            std::filesystem::directory_iterator()),
              static_cast<long>(cases.size()))
        << "nothing but the pages in their folder";
}

// A listing that cannot be written: the sound lines stay alone on standard
// output, so a listing piped to a file stays clean, and the error is one
// line on standard error. The tests run as root: the tool runs without
// root's rights over files, so that the folder's mode holds.
TEST_F(voPageInfoTest, AListingThatCannotBeWrittenIsAnErrorOnStandardError) {
    const std::string page = WritePage("Age", "Room", {"One"}, {{"Sound", "a.ogg", 0}});
    std::filesystem::permissions(fDir.Path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    ToolOptions options;
    options.withoutFileRights = true;
    const ToolResult result = RunTool(kTool, {"-s", "-i", page}, "/", options);
    std::filesystem::permissions(fDir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "a.ogg,4\n");
    EXPECT_EQ(result.err, "voPageInfo: cannot write " + (fDir / "Age_Room.csv") + "\n");
    EXPECT_FALSE(std::filesystem::exists(fDir / "Age_Room.csv"));
}

} // namespace
