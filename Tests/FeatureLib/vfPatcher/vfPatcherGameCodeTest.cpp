/*
 * Runs whole updates against loopback file and auth servers and checks which script packs and
 * state descriptions reach the game-code callback, and what ends up on disk. A test publishes
 * files on the peers, connects only the servers it wants reachable, wires a patcher through
 * MakePatcher and TakeGameCode, queues its requests and hands the patcher to Run, which gives back
 * the result. The callback's writes and the test's reads of the collected bytes share
 * fOutcome.mutex.
 */
#include "PatcherFixture.h"
#include "support/servers/AuthPeer.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace test {
namespace {

// Called for its effect during static initialisation, ahead of the first test; the pointer itself
// is never read.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Relative paths land in the fixture's temporary folder, which is the working directory by then.
// An ofstream creates no folders, so they are made first, and callers pass names with a folder
// part. The temporary stream closes at the end of its statement, so the bytes are on disk before
// an update starts.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class GameCodeTest : public PatcherFixture {
protected:
    void SetUp() override {
        // Installed before the base SetUp, because that starts the network core.
        NetCliAuthInstall();
        PatcherFixture::SetUp();
    }

    // Gives false if the connection does not come up while pumping. A test that leaves this or
    // ConnectFile out runs its update without that server.
    bool ConnectAuth() {
        const ST::string addr = Text(fAuth.Address());
        NetCliAuthStartConnect(&addr, 1);
        return PumpUntil([] { return NetCliAuthQueryConnected(); });
    }

    // Records every file the game-code callback is handed, with its bytes.
    void TakeGameCode(vfPatcher* patcher, bool accept = true) {
        // The callback captures the fixture, so the fixture has to outlive the update. With accept
        // false the bytes are still recorded, but the file is refused.
        patcher->OnGameCodeDiscovery(
            [this, accept](const voFileName& file, std::unique_ptr<crStream> stream) {
                std::string bytes(stream->GetEOF() - stream->GetPosition(), '\0');
                stream->Read(uint32_t(bytes.size()), bytes.data());
                std::lock_guard lock(fOutcome.mutex);
                // Keyed by file name: a file handed over twice would show up once, with its last
                // bytes.
                fGameCode[file.AsString().c_str()] = bytes;
                return accept;
            });
    }

    // Returns a copy made under the lock, so a test can compare it without holding the mutex.
    std::map<std::string, std::string> GameCode() {
        std::lock_guard lock(fOutcome.mutex);
        return fGameCode;
    }

    AuthPeer fAuth;
    std::map<std::string, std::string> fGameCode;
};

// Two entries come from the SecurePreloader group, which RequestGameCode fetches without being
// given its name, and one from the Client manifest. The .gz entry must arrive unpacked as "state
// b", and dat/x.vrp must not arrive at all, as it is no game code.
TEST_F(GameCodeTest, ScriptPacksAndStateDescriptionsReachTheCallbackCurrentOrDownloaded) {
    fPeer.AddFile("SecurePreloader", {"Python/a.pak", "Python/a.pak", "pack a", 0});
    fPeer.AddFile("SecurePreloader", {"SDL/b.sdl", "SDL/b.sdl.gz", "state b", 0});
    fPeer.AddFile("Client", {"python/c.pak", "python/c.pak", "pack c", 0});
    fPeer.AddFile("Client", {"dat/x.vrp", "dat/x.vrp", "page", 0});
    WriteFile("Python/a.pak", "pack a"); // current: handed over from the disk
    ASSERT_TRUE(ConnectFile());

    auto patcher = MakePatcher();
    TakeGameCode(patcher.get());
    patcher->RequestGameCode(true, true);
    patcher->RequestManifest("Client");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(GameCode(), (std::map<std::string, std::string>{{"Python/a.pak", "pack a"},
                                                              {"SDL/b.sdl", "state b"},
                                                              {"python/c.pak", "pack c"}}));
    // RequestGameCode counts as one request for both kinds here, and the Client manifest is the
    // second.
    EXPECT_TRUE(Logged("--- Patch Started (2 requests) ---"));
    EXPECT_TRUE(Logged("\tDownloaded Manifest 'SecurePreloader'"));
    EXPECT_FALSE(Logged("Falling back"));
}

// The callback is set but RequestGameCode is not called, so both kinds are unwanted. One file is
// already current and the other would need a download; declining them still leaves the update a
// success.
TEST_F(GameCodeTest, UnwantedGameCodeIsDeclinedEvenWhenCurrent) {
    fPeer.AddFile("Client", {"python/c.pak", "python/c.pak", "pack c", 0});
    fPeer.AddFile("Client", {"SDL/d.sdl", "SDL/d.sdl", "state d", 0});
    WriteFile("python/c.pak", "pack c");
    ASSERT_TRUE(ConnectFile());

    auto patcher = MakePatcher();
    TakeGameCode(patcher.get());
    patcher->RequestManifest("Client");
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_TRUE(GameCode().empty());
    EXPECT_TRUE(Logged("\tDeclined unwanted Python code 'python/c.pak'"));
    EXPECT_TRUE(Logged("\tDeclined unwanted SDL 'SDL/d.sdl'"));
    EXPECT_FALSE(Exists("SDL/d.sdl"));
}

TEST_F(GameCodeTest, ARefusedFileEndsTheUpdate) {
    fPeer.AddFile("SecurePreloader", {"Python/a.pak", "Python/a.pak", "pack a", 0});
    ASSERT_TRUE(ConnectFile());
    auto patcher = MakePatcher();
    TakeGameCode(patcher.get(), false);
    patcher->RequestGameCode(true, false);
    EXPECT_EQ(Run(std::move(patcher)), kNetErrInternalError);
    EXPECT_EQ(fOutcome.msg, "SecurePreloader failed.");
    EXPECT_TRUE(Logged("--- Patch Killed by Error ---"));
}

TEST_F(GameCodeTest, WithoutTheFileServerTheAuthListsAreKeptInMemory) {
    // With chunks of 1000 bytes this file takes three, so it has to be put together in memory
    // before it is handed over.
    fAuth.AddFile("Python", "Python/g.pak", std::string(3000, 'g'));
    fAuth.AddFile("SDL", "SDL/h.sdl", "state h");
    fAuth.AddFile("SDL", "../escape.sdl", "evil");
    fAuth.SetChunkBytes(1000);
    ASSERT_TRUE(ConnectAuth());
    // Counted before the run, so that the one line more checked below belongs to "../escape.sdl",
    // which is refused without failing the update.
    const size_t refusals = RefusalLines().size();

    auto patcher = MakePatcher();
    TakeGameCode(patcher.get());
    patcher->RequestGameCode(true, true); // asks at once: no file connection
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(GameCode(), (std::map<std::string, std::string>{
                              {"Python/g.pak", std::string(3000, 'g')}, {"SDL/h.sdl", "state h"}}));
    EXPECT_EQ(RefusalLines().size(), refusals + 1);
    // Directories made, nothing written.
    EXPECT_TRUE(std::filesystem::is_directory("Python"));
    EXPECT_TRUE(std::filesystem::is_directory("SDL"));
    EXPECT_FALSE(Exists("Python/g.pak"));
    EXPECT_FALSE(Exists("SDL/h.sdl"));
    EXPECT_TRUE(Logged("\tWARNING: *** Falling back to AuthSrv file lists to get game code ***"));
    // Without the file server the same single call makes two requests.
    EXPECT_TRUE(Logged("--- Patch Started (2 requests) ---"));
    EXPECT_TRUE(Logged("\tEnqueuing Legacy File 'Python/g.pak'"));
    EXPECT_TRUE(Logged("\tDownloaded Legacy File 'SDL/h.sdl'"));
}

// A file server that is connected but cannot give the manifest leads to the same fallback as no
// file server, and the failed manifest does not become the update's result.
TEST_F(GameCodeTest, AFailedSecurePreloaderManifestFallsBackToTheAuthLists) {
    fAuth.AddFile("Python", "Python/g.pak", "pack g");
    ASSERT_TRUE(ConnectFile());
    ASSERT_TRUE(ConnectAuth());
    auto patcher = MakePatcher();
    TakeGameCode(patcher.get());
    patcher->RequestGameCode(true, false); // the file server has no such group
    ASSERT_EQ(Run(std::move(patcher)), kNetSuccess);
    EXPECT_EQ(GameCode(), (std::map<std::string, std::string>{{"Python/g.pak", "pack g"}}));
    EXPECT_TRUE(Logged("Falling back"));
}

} // namespace
} // namespace test

namespace test {
namespace {

TEST_F(GameCodeTest, AnUpdateEndedWithADownloadInFlightOutlivesItsCompletion) {
    // The download is queued and issued before the current script pack is
    // refused; its completion arrives after the update ended.
    fPeer.AddFile("Client", {"dat/big.vrp", "dat/big.vrp", std::string(200000, 'b'), 0});
    fPeer.AddFile("Client", {"python/a.pak", "python/a.pak", "pack a", 0});
    fPeer.SetChunkBytes(500);
    WriteFile("python/a.pak", "pack a");
    // Differs from the server's bytes, so a download is needed, and serves later as proof that the
    // file was not replaced.
    WriteFile("dat/big.vrp", "old");
    ASSERT_TRUE(ConnectFile());
    auto patcher = MakePatcher();
    TakeGameCode(patcher.get(), false);
    // Without this request the pack would be declined as unwanted, and the refusing callback would
    // not end the update.
    patcher->RequestGameCode(true, false);
    // An empty group lets the SecurePreloader request find its group, so the failure comes from
    // the refused pack.
    fPeer.AddGroup("SecurePreloader");
    patcher->RequestManifest("Client");
    EXPECT_EQ(Run(std::move(patcher)), kNetErrInternalError);
    // Let the download finish into the ended update.
    ASSERT_TRUE(PumpUntil([this] {
        size_t acks = 0;
        for (const auto& received : fPeer.Messages())
            acks += received.id == kCli2File_FileDownloadChunkAck;
        // 200000 bytes in chunks of 500 make 400 chunks, so 399 acks leave at most the last one
        // open; the short pump below gives it time to arrive.
        return acks >= 399;
    }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(TempDir::ReadFile("dat/big.vrp"), "old");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("dat"))
        files += entry.is_regular_file();
    // Only the old file may remain: a partial download left beside it would make two.
    EXPECT_EQ(files, 1u);
    EXPECT_FALSE(Logged("\tDownloaded File 'dat/big.vrp'"));
}

} // namespace
} // namespace test
