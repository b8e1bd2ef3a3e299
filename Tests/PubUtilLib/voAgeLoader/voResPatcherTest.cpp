/*
 * Runs the resource patcher against file and auth servers set up by the test and checks what ends
 * up on disk, in the page registry and in the stream source. An update works in the background and
 * reports its end as a message, so the tests pump the network and the dispatcher's queue together
 * until a recording receiver has seen it. The patcher's static callbacks are also called directly,
 * to check texts and progress without a download. Paths such as "dat/..." are relative, so the
 * fixture moves the whole process into a temporary folder and back. The patcher asks for the game
 * code once per instance, which is why each test starts with a new one.
 */
#include "voAgeLoader/voResPatcher.h"

#include "NetClientFixture.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/ClientDh.h"
#include "support/servers/FilePeer.h"
#include "support/servers/KeyExchange.h"
#include "vfPatcher/vfPatcher.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voDispatchBase.h"
#include "voFile/voSecureStream.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voResPatcherMsg.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace test {
namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

const voLocation kPageLoc(0x2101);
const voLocation kWatcherLoc(0x7777);

// Generated on first use and then shared by every test in the process. The client's constants and
// the auth server must both come from this one exchange to agree on a key.
const KeyExchange& TestKex() {
    static const KeyExchange kex = KeyExchange::Generate(kNetAuthDefaultDhGValue);
    return kex;
}

// Rewinds first, so the result does not depend on earlier reads. The stream is left at its end.
std::string Contents(crStream* stream) {
    stream->Rewind();
    std::string bytes(stream->GetEOF(), '\0');
    stream->Read(uint32_t(bytes.size()), bytes.data());
    return bytes;
}

class ResPatcherTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliFileInstall();
        NetCliAuthInstall();
        // Credentials go only over an enciphered auth channel.
        fSavedDh = gNetAuthDhConstants;
        gNetAuthDhConstants = test::ClientDhConstants(TestKex());
        fAuth.SetKeyExchange(TestKex());
        StartCore(Fast());
        fOldDir = std::filesystem::current_path();
        // Must come before the resource manager is made, because its "dat" folder is looked up
        // relative to the working directory.
        std::filesystem::current_path(fDir.Path());
        std::filesystem::create_directories("dat");

        voResMgrSettings::Get().Reset();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        fMgr = new voResManager("dat");
        crgResMgr::Init(fMgr);
        // Gives up the reference that came with new. crgResMgr keeps the manager alive from here
        // on, so fMgr is only a borrowed pointer until crgResMgr::Shutdown.
        fMgr->UnRef();
        vfPatcher::InstallFactory();
        voResPatcher::Shutdown(); // a fresh instance: the game code not yet asked for
        fProgressMgr = std::make_unique<voProgressMgr>();
        // The receiver's key needs a registered page to live in. This page also counts in the page
        // totals that the tests check.
        fMgr->CreatePage(kWatcherLoc, "Test", "Watchers");

        fReceiver = new RecordingReceiver;
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (auto* result = voResPatcherMsg::ConvertNoRef(msg))
                fResults.push_back({result->Success(), result->GetError().c_str()});
        };
        fReceiverKey = fMgr->NewKey("patcher-watcher", fReceiver, kWatcherLoc);
        crgResMgr::Dispatch()->RegisterForExactType(voResPatcherMsgIDX, fReceiverKey);
        // The group the patcher asks for to get the game code. It exists but is empty, so tests
        // without game code still get an answer for it.
        fPeer.AddGroup("SecurePreloader");
    }
    void TearDown() override {
        // Undone in reverse: the receiver leaves the dispatcher before its object is unloaded, and
        // the key is dropped before the resource manager shuts down.
        crgResMgr::Dispatch()->UnRegisterForExactType(voResPatcherMsgIDX, fReceiverKey);
        if (fReceiverKey->ObjectIsLoaded())
            fMgr->Unload(fReceiverKey);
        fReceiverKey = voKey();
        fReceiver = nullptr;
        voResPatcher::Shutdown();
        fProgressMgr.reset();
        crgResMgr::Shutdown();
        fMgr = nullptr;
        voResMgrSettings::Get().Reset();
        // Leaves the temporary folder while fDir still exists, since members are destroyed only
        // after TearDown.
        std::filesystem::current_path(fOldDir);
        StopCore();
        // Restored only once the core has stopped, so that no connection is still at work while
        // the constants change.
        gNetAuthDhConstants = fSavedDh;
    }

    bool ConnectFile() {
        const ST::string addr = Text(fPeer.Address());
        NetCliFileStartConnect(&addr, 1, false);
        return PumpUntil([] { return NetCliFileQueryConnected(); });
    }

    // The bytes of an empty page at kPageLoc named age/page.
    std::string PageBytes(const std::string& page) {
        // The location is the same for every name, so two results of this method describe the same
        // page with different contents. That is what lets a test tell a replaced page from its
        // predecessor.
        voPageInfo info;
        info.SetLocation(kPageLoc);
        info.SetAge("Age");
        info.SetPage(page.c_str());
        voPageWriter writer(fMgr, info);
        // Written outside "dat" and under a name of its own, so building the bytes neither
        // registers a page nor overwrites an earlier result.
        const std::string path = fDir / ("written-" + page + ".vrp");
        EXPECT_TRUE(writer.WriteFile(path.c_str()));
        return TempDir::ReadFile(path);
    }

    // Pumps the network and the main thread's message queue until the
    // update's result arrived.
    bool PumpUntilResult(size_t count = 1) {
        return PumpUntil([&] {
            // Pumping the network alone would never end the wait, because the result message sits
            // in the dispatcher's queue until this call delivers it.
            crgResMgr::Dispatch()->MsgQueueProcess();
            // The receiver's count is never reset, so a test that waits for its second update has
            // to pass 2.
            return fReceiver->Count(voResPatcherMsgIDX) >= count;
        });
    }
    struct Result {
        bool success;
        std::string error;
    };
    // The pointer goes into fResults and is no longer valid once another result is added.
    const Result* LastResult() const { return fResults.empty() ? nullptr : &fResults.back(); }
    // Counts requests of all groups since the test began, so callers compare running totals.
    size_t ManifestRequests() {
        size_t n = 0;
        for (const auto& received : fPeer.Messages())
            n += received.id == kCli2File_ManifestRequest;
        return n;
    }

    TempDir fDir;
    FilePeer fPeer;
    AuthPeer fAuth;
    std::filesystem::path fOldDir;
    voResManager* fMgr = nullptr;
    RecordingReceiver* fReceiver = nullptr;
    voKey fReceiverKey;
    std::vector<Result> fResults; // main thread only
    std::unique_ptr<voProgressMgr> fProgressMgr;
    NetDhConstants fSavedDh;
};

TEST_F(ResPatcherTest, AFailedUpdateReadsUpdateFailedWithTheCodesName) {
    struct Case {
        ENetError result;
        const char* msg;
        const char* expected;
    };
    // 60 is a code without a name and falls back to "ErrUnknown". Success and pending are not
    // failures and give an empty text whatever the message says.
    const Case cases[] = {
        {ENetError(60), "Age", "Update Failed: ErrUnknown\nAge"},
        {kNetErrFileNotFound, "Age", "Update Failed: kNetErrFileNotFound\nAge"},
        {kNetSuccess, "ignored", ""},
        {kNetPending, "ignored", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voResPatcher::FailureText(c.result, c.msg), c.expected) << c.result;

    // Result 60 as the dispatcher delivers it.
    voResPatcher::OnCompletion(ENetError(60), "Age");
    ASSERT_TRUE(PumpUntilResult());
    ASSERT_NE(LastResult(), nullptr);
    EXPECT_FALSE(LastResult()->success);
    EXPECT_EQ(LastResult()->error, "Update Failed: ErrUnknown\nAge");
}

TEST_F(ResPatcherTest, ProgressTicksMoveTheOperationOnlyWithATotal) {
    voResPatcher::UpdateState state;
    state.fProgress = fProgressMgr->RegisterOperation(0.f, nullptr, voProgressMgr::kUpdateText);
    voOperationProgress* op = state.fProgress.get();
    voResPatcher::OnFileDownloadBegin(&state, "dat/Some_Page.txt");
    // Only the file name is shown; the folder is cut off.
    EXPECT_EQ(op->GetTitle(), "Downloading Some_Page.txt...");

    voResPatcher::OnProgressTick(&state, 500, 2000, "1 KiB/s");
    EXPECT_EQ(op->GetMax(), 2000.f);
    EXPECT_EQ(op->GetProgress(), 500.f);
    // 2000 / 1024 is about 1.95, which is displayed rounded as 2 KiB, while 500 stays below one
    // KiB and is shown in bytes.
    EXPECT_EQ(op->GetStatusText(), "500 B / 2 KiB");
    EXPECT_EQ(op->GetInfoText(), "1 KiB/s");

    // A total of 0 means the size is unknown. Maximum and position keep their values of 2000 and
    // 500, and only the two texts follow the tick.
    voResPatcher::OnProgressTick(&state, 900, 0, "idle");
    EXPECT_EQ(op->GetMax(), 2000.f);
    EXPECT_EQ(op->GetProgress(), 500.f);
    EXPECT_EQ(op->GetStatusText(), "900 B / 0 B");
    EXPECT_EQ(op->GetInfoText(), "idle");
}

// The updater's worker names each file it starts to download while the
// display reads the operation's texts on the main thread.
TEST_F(ResPatcherTest, TitlesSetOnTheWorkerReachTheDisplayWhole) {
    voResPatcher::UpdateState state;
    state.fProgress = fProgressMgr->RegisterOperation(0.f, nullptr, voProgressMgr::kUpdateText);
    voOperationProgress* op = state.fProgress.get();
    // Written by the main thread and read by the worker, so it must be atomic. It also keeps the
    // worker renaming for as long as the main thread is reading.
    std::atomic<int> reads = 0;
    std::thread worker([&] {
        // Renames until the display has read a good number of times.
        for (int i = 0; reads < 2000 || i < 10; ++i)
            voResPatcher::OnFileDownloadBegin(&state, ST::format("dat/File{}.txt", i % 10));
        voResPatcher::OnFileDownloadBegin(&state, "dat/Last.txt");
    });
    for (; reads < 2000; ++reads) {
        const ST::string title = op->GetTitle();
        // "Downloading " is 12 characters, "File3.txt" 9 and "..." 3, together 24. A title caught
        // half changed would fail one of these checks; an empty one is allowed because the first
        // read may come before the first rename.
        EXPECT_TRUE(title.empty() || (title.starts_with("Downloading File") &&
                                      title.ends_with(".txt...") && title.size() == 24))
            << title.c_str();
    }
    // "Last.txt" is set only after the loop has ended, so the worker must be joined before the
    // final title is checked.
    worker.join();
    EXPECT_EQ(op->GetTitle(), "Downloading Last.txt...");
}

TEST_F(ResPatcherTest, ADownloadedPageReplacesTheRegisteredOneOnTheMainThread) {
    std::ofstream("dat/Age_District_Room.VRP", std::ios::binary) << PageBytes("OldRoom");
    ASSERT_NE(fMgr->AddSinglePage("dat/Age_District_Room.VRP"), nullptr);
    // Same path and same location as the registered page, but a different page name inside.
    fPeer.AddFile("Age", {"dat/Age_District_Room.VRP", "dat/Age_District_Room.VRP.gz",
                          PageBytes("NewRoom"), 0});
    fPeer.AddFile("Age", {"dat/Age.fni", "dat/Age.fni", "fog", 0});
    ASSERT_TRUE(ConnectFile());

    voResPatcher::GetInstance()->Update("Age");
    ASSERT_TRUE(PumpUntilResult());
    ASSERT_NE(LastResult(), nullptr);
    EXPECT_TRUE(LastResult()->success);
    EXPECT_EQ(LastResult()->error, "");
    voRegistryPageNode* page = fMgr->FindPage(kPageLoc);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageInfo().GetPage(), "NewRoom");
    EXPECT_EQ(page->GetPagePath(), voFileName("dat/Age_District_Room.VRP"));
    // The total would be 4 if the new page had been added beside the old one.
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), 3u); // with the fixed keys' and the watcher's
    EXPECT_EQ(TempDir::ReadFile("dat/Age.fni"), "fog");
    ASSERT_NE(voResPatcher::GetInstance()->GetProgress(), nullptr);
}

TEST_F(ResPatcherTest, RemovingAPageIsTheInverseOfAddingIt) {
    std::ofstream("dat/One.vrp", std::ios::binary) << PageBytes("One");
    voRegistryPageNode* page = fMgr->AddSinglePage("dat/One.vrp");
    ASSERT_NE(page, nullptr);
    // With its keys loaded, the page has more to undo on removal than a bare registry entry.
    fMgr->LoadPageKeys(page);
    EXPECT_FALSE(fMgr->RemoveSinglePage("dat/Other.vrp"));
    EXPECT_TRUE(fMgr->RemoveSinglePage("dat/One.vrp"));
    EXPECT_EQ(fMgr->FindPage(kPageLoc), nullptr);
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), 2u); // the fixed keys' and the watcher's
    EXPECT_FALSE(fMgr->RemoveSinglePage("dat/One.vrp"));
    // Removal only takes the page out of the registry. The file is still on disk, so it can be
    // added again and its location is free.
    ASSERT_NE(fMgr->AddSinglePage("dat/One.vrp"), nullptr);
    EXPECT_EQ(fMgr->FindPage(kPageLoc)->GetPageInfo().GetPage(), "One");
}

TEST_F(ResPatcherTest, GameCodeIsDecipheredWithTheServersKeyAndAskedForOnce) {
    const std::array<uint32_t, 4> key{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    fAuth.SetEncryptionKey(key);
    fAuth.AddAccount("player@example.com", "pw");
    const ST::string authAddr = Text(fAuth.Address());
    NetCliAuthStartConnect(&authAddr, 1);
    ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
    // Pending serves as "no answer yet": the callback overwrites it through the captured
    // reference, and the wait below ends on any other value, failure included.
    ENetError login = kNetPending;
    ShaDigest hash;
    NetCliAuthHashAccountPassword("player@example.com", "pw", hash);
    NetCliAuthLoginRequest("player@example.com", hash, u"", u"linux",
                           [&](ENetError r, const voUUID&, uint32_t, uint32_t,
                               const NetCliAuthPlayerInfo[], uint32_t) { login = r; });
    ASSERT_TRUE(PumpUntil([&] { return login != kNetPending; }));
    ASSERT_EQ(login, kNetSuccess);
    // What the client's log-in does with the key.
    NetCliAuthGetEncryptionKey(voStreamSource::GetInstance()->GetEncryptionKey(), 4);

    // A script pack secured with that key by the secure-file tool.
    const std::string plain(20000, 'p');
    const std::string work = fDir / "secure-work";
    std::filesystem::create_directories(work + "/Python");
    {
        std::string keyBytes;
        // Writes four words of four bytes, low byte first, which makes a key file of 16 bytes for
        // the tool.
        for (uint32_t word : key)
            for (int i = 0; i < 4; ++i)
                keyBytes.push_back(char((word >> (8 * i)) & 0xFF));
        std::ofstream(work + "/encryption.key", std::ios::binary) << keyBytes;
        std::ofstream(work + "/Python/scripts.pak", std::ios::binary) << plain;
    }
    const ToolResult tool = RunTool(VOFILESECURE_PATH, {"Python", "pak"}, work);
    ASSERT_EQ(tool.status, 0) << tool.out << tool.err;
    const std::string secured = TempDir::ReadFile(work + "/Python/scripts.pak");
    // The tool rewrites the file in place. The 12-byte mark at its start shows that it is now in
    // the secured form, so the server does not offer the plain text by mistake.
    ASSERT_EQ(secured.substr(0, 12), voSecureStream::kMagicString);
    // Covers a secured file, one that is not secured and has to come through unchanged, and one
    // cut to 300 bytes that still begins with a valid mark.
    FileEntry entries[] = {
        {"Python/scripts.pak", "Python/scripts.pak", secured, 0},
        {"SDL/states.sdl", "SDL/states.sdl", "plain states", 0},
        // Cut short on its way: refused, never stored as a shorter file.
        {"Python/cut.pak", "Python/cut.pak", secured.substr(0, 300), 0},
    };
    for (const auto& entry : entries)
        fPeer.AddFile("SecurePreloader", entry);
    // An empty group for the age itself, so this update has only game code to fetch.
    fPeer.AddGroup("Age");
    ASSERT_TRUE(ConnectFile());

    voResPatcher::GetInstance()->Update("Age");
    ASSERT_TRUE(PumpUntilResult(1));
    // The refused file does not fail the update as a whole; it shows only in its absence from the
    // stream source.
    EXPECT_TRUE(LastResult()->success);
    EXPECT_EQ(ManifestRequests(), 2u); // "SecurePreloader" and the age
    crStream* scripts = voStreamSource::GetInstance()->GetFile("Python/scripts.pak");
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(Contents(scripts), plain);
    crStream* states = voStreamSource::GetInstance()->GetFile("SDL/states.sdl");
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(Contents(states), "plain states");
    EXPECT_EQ(voStreamSource::GetInstance()->GetFile("Python/cut.pak"), nullptr);

    // A second update of the same process leaves the game code alone.
    voResPatcher::GetInstance()->Update("Age");
    ASSERT_TRUE(PumpUntilResult(2));
    // Two requests from the first update plus one for the age make 3; asking for the game code
    // again would make it 4.
    EXPECT_EQ(ManifestRequests(), 3u);
    // The stream source is shared by the whole process, so the stored files would otherwise stay
    // behind for later tests.
    voStreamSource::GetInstance()->Cleanup();
}

} // namespace
} // namespace test
