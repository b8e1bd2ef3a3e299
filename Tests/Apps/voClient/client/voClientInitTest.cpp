// The end of start-up on data the tests write: the log-in result starts the
// update of the global ages, the update's result continues start-up or
// disables the network, and IOnAsyncInitComplete runs its steps in order
// (state descriptions from the data-file table, custom fonts, the global
// clothing and animation ages held, the marker manager, the final console
// files, the fade-out) until ICompleteInit resumes physics and announces
// the end, again at every later end of a progress operation.
#include "ClientPagesSupport.h"

#include "Tests/PubUtilLib/voGImage/FontTestSupport.h"
#include "support/UserData.h"
#include "vfAnimation/voAnimDebugList.h"
#include "vfCharacter/vfMarkerMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfPython/PythonInterface.h"
#include "voAvatar/voClothingMgr.h"
#include "voFile/voStreamSource.h"
#include "voGImage/voFontCache.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPatcherIface.h"
#include "voPhysX/voSimulationMgr.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voSDL/voSDLMgr.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace clienttest;

// An updater that only notes what it was asked for.
class RecordingPatcher : public voPatcherIface {
public:
    void OnCompletion(CompletionFunc) override {}
    void OnFindBundleExe(FindBundleExeFunc) override {}
    void OnFileDownloadBegin(FileDownloadFunc) override {}
    void OnFileDownloadDesired(FileDesiredFunc) override {}
    void OnFileDownloaded(FileDownloadFunc) override {}
    void OnGameCodeDiscovery(GameCodeDiscoverFunc) override {}
    void OnProgressTick(ProgressTickFunc) override {}
    void OnRedistUpdate(FileDownloadFunc) override {}
    void OnSelfPatch(FileDownloadFunc) override {}
    void RequestManifest(const ST::string& name) override { gRequests.push_back({name.c_str()}); }
    void RequestManifest(const std::vector<ST::string>& names) override {
        std::vector<std::string> list;
        for (const ST::string& name : names)
            list.push_back(name.c_str());
        gRequests.push_back(list);
    }
    void RequestGameCode(bool, bool) override {}
    void Start() override { ++gStarts; }

    inline static std::vector<std::vector<std::string>> gRequests;
    inline static int gStarts = 0;
};

class ClientInit : public ClientPagesTest {
protected:
    void SetUp() override {
        ClientPagesTest::SetUp();
        RecordingPatcher::gRequests.clear();
        RecordingPatcher::gStarts = 0;
        voPatcherIface::SetFactory([] { return std::make_unique<RecordingPatcher>(); });
    }
    void TearDown() override {
        ClientPagesTest::TearDown();
        voPatcherIface::SetFactory(nullptr);
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->SetNetApp(nullptr);
        voStreamSource::GetInstance()->Cleanup();
    }

    // The global ages' data: one room each, their descriptions, a state
    // description in the data-file table, a custom font and two console
    // files of the init folder.
    void WriteGlobalData() {
        WriteRoom("GlobalClothing", "Closet", voLocation(0x41), 4);
        WriteRoom("GlobalAnimations", "Moves", voLocation(0x42), 2);
        WriteAgeFile("GlobalClothing", "Page=Closet,1\n");
        WriteAgeFile("GlobalAnimations", "Page=Moves,1\n");
        const std::vector<uint8_t> font =
            fonttest::BuildV2F(fonttest::BlockFontSpec("Custom", 12, 0, 'a', 'c'));
        WriteFile("dat/custom.v2f", std::string(font.begin(), font.end()));
        const std::string sdl = "STATEDESC Lamp\n{\n    VERSION 2\n    VAR int lit[1]\n}\n";
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(sdl.size()), sdl.data());
        stream->Rewind();
        ASSERT_TRUE(voStreamSource::GetInstance()->InsertFile("SDL/lamp.sdl", std::move(stream)));
        WriteFile(InitFile("netstart.fni"), "ClientTest.Ran netstart\n");
        WriteFile(InitFile("final.fni"), "ClientTest.Ran final\n");
        RestartManager();
    }

    // What a receiver of each class saw: client commands, fades.
    void ListenForTheEnd() {
        test::RecordingReceiver* commands = Listen(voClientMsg::Index());
        commands->fOnReceive = [this](voMessage* msg) {
            if (voClientMsg::ConvertNoRef(msg)->GetClientMsgFlag() == voClientMsg::kInitComplete)
                ++fInitCompletes;
        };
        test::RecordingReceiver* fades = Listen(voTransitionMsg::Index());
        fades->fOnReceive = [this](voMessage* msg) {
            auto* fade = voTransitionMsg::ConvertNoRef(msg);
            fFades.push_back({fade->GetEffect(), fade->GetLengthInSecs(), fade->GetHoldState()});
            fInitCompletesAtFade = fInitCompletes;
        };
    }

    struct Fade {
        uint32_t fEffect;
        float fLength;
        bool fHold;
    };
    int fInitCompletes = 0;
    int fInitCompletesAtFade = -1;
    std::vector<Fade> fFades;
};

TEST_F(ClientInit, TheLogInResultUpdatesTheGlobalAgesOnce) {
    voClient* client = StartClient();
    auto* failed = new voNetCommAuthMsg;
    failed->result = kNetErrTimeout;
    failed->SetBCastFlag(voMessage::kBCastByExactType);
    failed->Send();
    EXPECT_TRUE(RecordingPatcher::gRequests.empty()) << "a failed log-in starts nothing";

    // The client heard its one log-in result: a later one does not reach it.
    auto* ok = new voNetCommAuthMsg;
    ok->SetBCastFlag(voMessage::kBCastByExactType);
    ok->Send();
    EXPECT_TRUE(RecordingPatcher::gRequests.empty());

    // Addressed to it alone, a success starts the update.
    auto* direct = new voNetCommAuthMsg;
    direct->SetBCastFlag(voMessage::kBCastByExactType, false);
    SendToClient(direct);
    ASSERT_EQ(RecordingPatcher::gRequests.size(), 1u);
    EXPECT_EQ(RecordingPatcher::gRequests[0],
              (std::vector<std::string>{"CustomAvatars", "GlobalAnimations", "GlobalAvatars",
                                        "GlobalClothing", "GlobalMarkers", "GUI", "StartUp"}));
    EXPECT_EQ(RecordingPatcher::gStarts, 1);
    EXPECT_FALSE(client->GetDone());
}

TEST_F(ClientInit, AFailedUpdateDisablesTheNetworkWithItsText) {
    voClient* client = StartClient();
    SendToClient(new voNetCommAuthMsg);
    auto* result = new voResPatcherMsg(false, "Update Failed: timeout");
    result->Send();
    ASSERT_NE(voNetClientMgr::GetInstance(), nullptr);
    EXPECT_TRUE(voNetClientMgr::GetInstance()->GetFlagsBit(voNetClientApp::kDisabled));
    // Not playing yet: the network's end asks the client to quit.
    EXPECT_TRUE(client->GetDone());
    EXPECT_FALSE(client->HasFlag(voClient::kFlagAsyncInitComplete));

    // The client heard its one update result.
    (new voResPatcherMsg(true, ""))->Send();
    EXPECT_FALSE(client->HasFlag(voClient::kFlagAsyncInitComplete));
}

TEST_F(ClientInit, StartUpCompletesInOrderOnTheWrittenData) {
    // The interpreter starts once per process: only the process's first
    // start writes its line, and a test before this one may have made it.
    const bool interpreterStarts = PythonInterface::FirstTimeInit;
    WriteGlobalData();
    ASSERT_TRUE(voSimulationMgr::Init());
    voClient* client = StartClient();
    ListenForTheEnd();
    ASSERT_TRUE(voSimulationMgr::GetInstance()->IsSuspended());

    client->IOnAsyncInitComplete();

    // State descriptions, the interpreter and the custom fonts.
    EXPECT_NE(voSDLMgr::GetInstance()->FindDescriptor("Lamp", 2), nullptr);
    EXPECT_EQ(voSDLMgr::GetInstance()->GetNetApp(), voNetClientMgr::GetInstance());
    EXPECT_FALSE(voSDLMgr::GetInstance()->AllowTimeStamping());
    const std::string scriptLog = test::ReadLog("Python.0.log") + test::ReadLog("Python.log");
    if (interpreterStarts) {
        EXPECT_NE(scriptLog.find("interpreter is now alive!"), std::string::npos);
    }
    EXPECT_FALSE(PythonInterface::FirstTimeInit) << "the start-up asked for the interpreter";
    EXPECT_NE(client->GetFontCache()->GetFont("Custom", 12, 0), nullptr);
    // The journal books, clothing, markers and the animation debug list.
    EXPECT_NE(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    EXPECT_NE(voClothingMgr::GetClothingMgr(), nullptr);
    EXPECT_NE(vfMarkerMgr::Peek(), nullptr);
    ASSERT_NE(client->GetAnimDebugList(), nullptr);
    EXPECT_FALSE(client->GetAnimDebugList()->GetEnabled());
    EXPECT_EQ(client->GetAnimDebugList()->GetNumObjects(), 0u);
    // The console files: "net*.fni" first, each file once.
    EXPECT_EQ(RanFiles(), (std::vector<std::string>{"netstart", "final"}));

    // Both global ages are held rooms, and their keys were held while they
    // were asked for.
    ASSERT_EQ(client->GetRooms().size(), 2u);
    EXPECT_EQ(client->GetRooms()[0].fNode->GetKeyName(), ST::string("ClosetNode"));
    EXPECT_EQ(client->GetRooms()[1].fNode->GetKeyName(), ST::string("MovesNode"));
    for (const voClient::voRoomRec& room : client->GetRooms())
        EXPECT_EQ(room.fFlags, uint32_t(voClient::voRoomRec::kHeld));
    EXPECT_EQ(fMgr->GetAgeHoldCount("GlobalClothing"), 1);
    EXPECT_EQ(fMgr->GetAgeHoldCount("GlobalAnimations"), 1);
    EXPECT_FALSE(client->GetHoldLoadRequests());
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);

    // The fade-out came before the end, which came once.
    ASSERT_EQ(fFades.size(), 1u);
    EXPECT_EQ(fFades[0].fEffect, uint32_t(voTransitionMsg::kFadeOut));
    EXPECT_EQ(fFades[0].fLength, 0.f);
    EXPECT_TRUE(fFades[0].fHold);
    EXPECT_EQ(fInitCompletesAtFade, 0);
    EXPECT_EQ(fInitCompletes, 1);
    EXPECT_TRUE(client->HasFlag(voClient::kFlagAsyncInitComplete));
    EXPECT_TRUE(client->HasFlag(voClient::kFlagGlobalDataLoaded));
    EXPECT_FALSE(client->HasFlag(voClient::kFlagIniting));
    EXPECT_FALSE(voSimulationMgr::GetInstance()->IsSuspended());
    EXPECT_EQ(client->GetProgressBar(), nullptr);

    // Every later end of a progress operation announces it again.
    voSimulationMgr::GetInstance()->Suspend();
    client->IStartProgress("Garden...", 0.f);
    client->IStopProgress();
    EXPECT_EQ(fInitCompletes, 2);
    EXPECT_FALSE(voSimulationMgr::GetInstance()->IsSuspended());
}

TEST_F(ClientInit, TheUpdatesSuccessCompletesStartUpAfterTheGlobalRooms) {
    // From the updater's result, inside message handling: the global rooms
    // load after IOnAsyncInitComplete, and their end completes start-up.
    WriteGlobalData();
    voClient* client = StartClient();
    ListenForTheEnd();
    SendToClient(new voNetCommAuthMsg);
    (new voResPatcherMsg(true, ""))->Send();

    EXPECT_EQ(client->GetRooms().size(), 2u);
    EXPECT_EQ(fInitCompletes, 1);
    EXPECT_EQ(fFades.size(), 1u);
    EXPECT_TRUE(client->HasFlag(voClient::kFlagAsyncInitComplete));
    EXPECT_TRUE(client->HasFlag(voClient::kFlagGlobalDataLoaded));
    EXPECT_FALSE(client->HasFlag(voClient::kFlagIniting));
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);
    EXPECT_FALSE(client->GetDone());
}

TEST_F(ClientInit, AnEmptyInitFolderAndNoGlobalPagesStillComplete) {
    voClient* client = StartClient();
    ListenForTheEnd();
    client->IOnAsyncInitComplete();
    EXPECT_TRUE(RanFiles().empty());
    EXPECT_TRUE(client->GetRooms().empty());
    EXPECT_EQ(fInitCompletes, 1);
    EXPECT_EQ(fFades.size(), 1u);
    EXPECT_FALSE(client->HasFlag(voClient::kFlagIniting));
}

TEST_F(ClientInit, ARunningProgressOperationIsReused) {
    voClient* client = StartClient();
    voOperationProgress* running = client->IStartProgress("Loading...", 5.f);
    ASSERT_NE(running, nullptr);
    running->SetHowMuch(3.f);
    // Extended by 0 and then cut down to its value: the global loads end it.
    EXPECT_EQ(client->IStartProgress("Other", 0.f), running);
    EXPECT_EQ(running->GetMax(), 5.f);
    client->IOnAsyncInitComplete();
    EXPECT_EQ(client->GetProgressBar(), nullptr);
    EXPECT_FALSE(client->HasFlag(voClient::kFlagIniting));
}

} // namespace
