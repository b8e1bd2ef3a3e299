/*
 * Runs whole updates against a loopback file server and checks the files on disk, the reported
 * outcome and the log. A test puts files or a ready-made manifest on the server, connects, queues
 * a manifest request on a patcher and moves the patcher into Run, which gives the result. Details
 * such as the downloaded names and the failing item are then read from fOutcome, which belongs to
 * the fixture and so carries over between runs within one test.
 */
#include "PatcherFixture.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vfPatcher/vfPatcherWorker.h"

#include <gtest/gtest.h>

#include <fstream>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Repeatable content that differs in every byte between neighbouring seeds. The i >> 7 term keeps
// the pattern from repeating every 256 bytes: with seed 'a', byte 0 is 'a' but byte 256 is 'c', so
// a chunk put in the wrong place shows up.
std::string Bytes(size_t size, char seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + i * 13 + (i >> 7));
    return out;
}

// Replaces an existing file. The stream is a temporary, so it is flushed and closed before the
// function returns and the patcher sees the whole content.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A manifest reply record as the file server writes it.
std::string ManifestReply(uint32_t transId, uint32_t numFiles, std::string data) {
    // The closing zero unit is added before the length is taken and so is counted in it: an empty
    // list has length 1, in 16-bit units.
    PutU16(data, 0);
    std::string fields;
    PutU32(fields, transId);
    PutU32(fields, kNetSuccess);
    PutU32(fields, 7);
    PutU32(fields, numFiles);
    PutU32(fields, static_cast<uint32_t>(data.size() / 2));
    return FileRecord(kFile2Cli_ManifestReply, fields + data);
}

class PatcherTest : public PatcherFixture {
protected:
    // Answers manifest requests with these entries, whatever the server holds.
    void AnswerManifest(std::string data, uint32_t numFiles) {
        // The captures are copies because the handler runs later, when the caller's strings may be
        // gone. Each reply repeats the transId found at byte 8 of its request.
        fPeer.SetHandler(
            kCli2File_ManifestRequest, [this, data, numFiles](LoopbackServer::ConnId conn, uint32_t,
                                                              const std::string& message) {
                fPeer.Send(conn, ManifestReply(GetInt(message.data() + 8, 4), numFiles, data));
            });
    }
};

TEST_F(PatcherTest, AnEmptyQueueCompletesAtOnce) {
    EXPECT_EQ(Run(MakePatcher()), kNetSuccess);
    const std::string log = Log();
    const auto started = log.find("--- Patch Started (0 requests) ---");
    ASSERT_NE(started, std::string::npos);
    // Searching from the start line proves the order of the two lines, not just their presence.
    EXPECT_NE(log.find("--- Patch Complete ---", started), std::string::npos);
}

TEST_F(PatcherTest, MissingAndChangedFilesAreFetchedCurrentOnesStay) {
    const std::string missing = Bytes(3000, 'a'), changed = Bytes(2000, 'b'),
                      current = Bytes(1500, 'c'), zipped = Bytes(40000, 'd');
    // The client name is given with a backslash, yet the download list and the file on disk are
    // expected under the slash form.
    fPeer.AddFile("Client", {"dat\\missing.vrp", "dat/missing.vrp", missing, 0});
    fPeer.AddFile("Client", {"dat/changed.vrp", "dat/changed.vrp", changed, 0});
    fPeer.AddFile("Client", {"dat/current.vrp", "dat/current.vrp", current, 0});
    fPeer.AddFile("Client", {"dat/zipped.vrp", "dat/zipped.vrp.gz", zipped, 0});
    // At 1024 bytes a chunk the 3000-byte file takes three, so its content has to be joined from
    // several pieces.
    fPeer.SetChunkBytes(1024);
    WriteFile("dat/changed.vrp", "old, and shorter");
    WriteFile("dat/current.vrp", current);
    ASSERT_TRUE(ConnectFile());

    auto patcher = MakePatcher();
    patcher->RequestManifest("Client");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);

    EXPECT_EQ(Read("dat/missing.vrp"), missing);
    EXPECT_EQ(Read("dat/changed.vrp"), changed);
    EXPECT_EQ(Read("dat/current.vrp"), current);
    EXPECT_EQ(Read("dat/zipped.vrp"), zipped);
    EXPECT_EQ(fOutcome.downloaded,
              (std::vector<std::string>{"dat/missing.vrp", "dat/changed.vrp", "dat/zipped.vrp"}));
    // Progress counts what came over the wire: the compressed bytes of the
    // gzip download.
    const uint64_t wire = missing.size() + changed.size() + GzipBytes(zipped).size();
    EXPECT_EQ(fOutcome.lastDone, wire);
    EXPECT_EQ(fOutcome.lastTotal, wire);
    EXPECT_TRUE(fOutcome.lastStatus.ends_with("/s")) << fOutcome.lastStatus;

    // The count covers the manifest request alone; the three file downloads are queued after the
    // manifest has arrived.
    EXPECT_TRUE(Logged("--- Patch Started (1 requests) ---"));
    EXPECT_TRUE(Logged("\tDownloaded Manifest 'Client'"));
    EXPECT_TRUE(Logged("\tEnqueuing 'dat/missing.vrp'"));
    // Enqueuing lines show the server path, here with .gz, while the Downloaded line below shows
    // the client path.
    EXPECT_TRUE(Logged("\tEnqueuing 'dat/zipped.vrp.gz'"));
    EXPECT_FALSE(Logged("\tEnqueuing 'dat/current.vrp'"));
    EXPECT_TRUE(Logged("\tDownloaded File 'dat/zipped.vrp'"));
    EXPECT_TRUE(Logged("--- Patch Complete ---"));
    // Only the finished files remain in the folder.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("dat"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);
}

TEST_F(PatcherTest, AManifestDigestThatIsNotHexCountsAsChanged) {
    const std::string content = Bytes(100, 'e');
    std::string data = ManifestEntryData({"dat/e.vrp", "dat/e.vrp", content, 0});
    // The first digest (of the stored file) becomes "zz..." in UTF-16.
    std::string digest, bad;
    // The manifest holds the digest as text in 16-bit units, so the search string is built the
    // same way.
    for (char c : Md5Hex(content))
        PutU16(digest, static_cast<uint8_t>(c));
    for (int i = 0; i < 32; ++i)
        PutU16(bad, 'z');
    // Both strings are 64 bytes (32 digits of two bytes), so the fields after the digest keep
    // their offsets. If the digest were not found, replace would throw instead of leaving the
    // entry intact.
    data.replace(data.find(digest), digest.size(), bad);
    AnswerManifest(data, 1);
    fPeer.AddFile("Files", {"dat/e.vrp", "dat/e.vrp", content, 0});
    // The local file already equals the served one, so nothing but the unreadable digest can cause
    // the download.
    WriteFile("dat/e.vrp", content);
    ASSERT_TRUE(ConnectFile());

    auto patcher = MakePatcher();
    patcher->RequestManifest("Files");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(fOutcome.downloaded, std::vector<std::string>{"dat/e.vrp"});
    EXPECT_EQ(Read("dat/e.vrp"), content);
}

TEST_F(PatcherTest, ABadOrCutDownloadLeavesTheOldFileAndEndsTheUpdate) {
    const std::string served = Bytes(4000, 'f');
    struct Case {
        const char* what;
        std::string announced; // what the manifest says the file holds
        bool cut;              // the connection drops halfway
        ENetError expected;
    };
    // In the first two cases the server sends the same 4000 bytes and just the manifest differs:
    // other content of equal size, then the same content with one more byte at the end.
    const Case cases[] = {
        {"other bytes of the same size", Bytes(4000, 'g'), false, kNetErrBadServerData},
        {"fewer bytes than announced", Bytes(4001, 'f').substr(0, 4001), false,
         kNetErrBadServerData},
        {"a dropped connection", served, true, kNetErrTimeout},
    };
    fPeer.AddFile("Files", {"dat/f.vrp", "dat/f.vrp", served, 0});
    fPeer.SetChunkBytes(1000);
    ASSERT_TRUE(ConnectFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outcome of the previous case is still in the fixture, so its done flag is cleared
        // before the next run.
        fOutcome.done = false;
        WriteFile("dat/f.vrp", "the old file");
        AnswerManifest(ManifestEntryData({"dat/f.vrp", "dat/f.vrp", c.announced, 0}), 1);
        if (c.cut) {
            // This handler is not taken back, so the cut case has to stay last in the table.
            fPeer.SetHandler(
                kCli2File_FileDownloadRequest,
                [this, served](LoopbackServer::ConnId conn, uint32_t, const std::string& message) {
                    std::string fields;
                    PutU32(fields, GetInt(message.data() + 8, 4));
                    PutU32(fields, kNetSuccess);
                    PutU32(fields, 1);
                    // The reply promises 4000 bytes in all and carries the first 1000; the
                    // connection then closes before the rest.
                    PutU32(fields, 4000);
                    PutU32(fields, 1000);
                    fields += served.substr(0, 1000);
                    fPeer.Send(conn, FileRecord(kFile2Cli_FileDownloadReply, fields));
                    fPeer.Close(conn);
                });
        }
        ASSERT_TRUE(PumpUntil([] { return NetCliFileQueryConnected(); }));
        auto patcher = MakePatcher();
        patcher->RequestManifest("Files");
        EXPECT_EQ(Run(std::move(patcher)), c.expected);
        EXPECT_EQ(fOutcome.msg, "dat/f.vrp");
        EXPECT_EQ(Read("dat/f.vrp"), "the old file");
        EXPECT_TRUE(Logged("\tDownloaded Failed: File 'dat/f.vrp'"));
        EXPECT_TRUE(Logged("--- Patch Killed by Error ---"));
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator("dat"))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 1u); // no temporary file left behind
    }
}

TEST_F(PatcherTest, ClientPathsOutsideTheGameFoldersAreRefused) {
    // Unique names, so that a file that escaped is found and is ours.
    const std::string tag = fDir.Path().filename().string();
    // In order: a parent path, an absolute path, two climbs that start in an allowed folder (with
    // slashes and with backslashes), an unknown folder, no folder at all, and a "." component.
    const std::string escapes[] = {
        "../" + tag + "-a",
        (fDir.Path() / "abs").string(),
        "dat/../../" + tag + "-b",
        "dat\\..\\..\\" + tag + "-c",
        "other/" + tag,
        "plain-" + tag,
        "dat/./x",
    };
    std::string data;
    for (const std::string& name : escapes)
        data += ManifestEntryData({name, "x", "evil", 0});
    // The good entry comes after the seven bad ones, which shows that a refusal skips its entry
    // without ending the update.
    data += ManifestEntryData({"sfx/ok.ogg", "ok", "fine", 0});
    AnswerManifest(data, std::size(escapes) + 1);
    // The server really holds the file behind the bad entries, so it is the path check, not a
    // failed download, that keeps them off the disk.
    fPeer.AddFile("Files", {"x", "x", "evil", 0});
    fPeer.AddFile("Files", {"ok", "ok", "fine", 0});
    ASSERT_TRUE(ConnectFile());

    // Refusals are counted as a difference, so lines logged earlier do not matter.
    const size_t refusals = RefusalLines().size();
    auto patcher = MakePatcher();
    patcher->RequestManifest("Files");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(RefusalLines().size(), refusals + std::size(escapes));
    EXPECT_EQ(fOutcome.downloaded, std::vector<std::string>{"sfx/ok.ogg"});
    EXPECT_EQ(Read("sfx/ok.ogg"), "fine");
    for (const char* suffix : {"-a", "-b", "-c"})
        EXPECT_FALSE(Exists((fDir.Path().parent_path() / (tag + suffix)).string())) << suffix;
    EXPECT_FALSE(Exists("abs"));
    EXPECT_FALSE(Exists("other"));
    EXPECT_FALSE(Exists("plain-" + tag));

    // The same table, case by case.
    for (const std::string& name : escapes) {
        // The check is given paths with slashes, so backslashes are converted before the call.
        const ST::string text = ST::string(name.c_str()).replace("\\", "/");
        EXPECT_FALSE(vfPatcherWorker::IsSafeClientPath(text, false)) << name;
    }
    EXPECT_TRUE(vfPatcherWorker::IsSafeClientPath("Python/a.pak", false));
    EXPECT_TRUE(vfPatcherWorker::IsSafeClientPath("avi/a/b.webm", false));
    EXPECT_FALSE(vfPatcherWorker::IsSafeClientPath("plain.exe", false));
    // The second argument admits a bare file name without a folder, but an empty path is refused
    // even then.
    EXPECT_TRUE(vfPatcherWorker::IsSafeClientPath("plain.exe", true));
    EXPECT_FALSE(vfPatcherWorker::IsSafeClientPath("", true));
}

TEST_F(PatcherTest, AFailedManifestEndsTheUpdateWithItsName) {
    ASSERT_TRUE(ConnectFile());
    auto patcher = MakePatcher();
    // The server was given no such manifest; the error must carry the requested name as its
    // message.
    patcher->RequestManifest("Missing");
    EXPECT_EQ(Run(std::move(patcher)), kNetErrFileNotFound);
    EXPECT_EQ(fOutcome.msg, "Missing");
    EXPECT_TRUE(Logged("\tDownload Failed: Manifest 'Missing'"));
    EXPECT_TRUE(Logged("\tNetwork Error: "));
}

} // namespace
} // namespace test
