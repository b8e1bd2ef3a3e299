// The logging, App, Camera, Mouse, Python, Keyboard and Game command groups,
// run through the client's engine with the overlay's print function, and
// the overlay's screenshots.
#include "ConsoleTestClient.h"
#include "ConsoleTestSupport.h"

#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfConsole/vfConsoleClient.h"
#include "vfPython/koMisc.h"
#include "voAvatar/voArmatureModBase.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voCaptureRender.h"
#include "voPipeline/voRenderTarget.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

#include "CoreLib/voFileSystem.h"

#include <filesystem>
#include <fstream>

namespace contest {
namespace {

// Nothing reads this pointer; the call is made for its effect during static initialization, before
// any test runs. The dumps and screenshots below write real files under the log and user data
// folders.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Lines run with the overlay's own callback, so a command's reply becomes rows that LastRow and
// Last can read. Many commands set process-wide statics, which outlive the fixture: a test that
// changes one saves it first and puts it back at its end. An ASSERT between those two points would
// return early and skip the restore.
class CommandsTest : public ConsoleFixture {
protected:
    // The result says whether the engine could run the line, not whether the command achieved
    // anything. Too few parameters or an unknown name give false, while BindKey with an unknown
    // action prints an error and still gives true.
    bool Run(const std::string& line) {
        return fEngine.RunCommand(ST::string(line), vfConsole::IAddLineCallback);
    }
    // Hands the input manager an avatar layer, so that avatar controls have a key map to be routed
    // to. The fixture keeps its own reference, which lets a test look into that key map directly.
    void AddAvatarLayer() {
        fAvatar = crRef<voAvatarInputInterface>(new voAvatarInputInterface, crStealRef);
        auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
        add->SetIFace(fAvatar.Get());
        add->Send();
    }

    // Null until AddAvatarLayer has run.
    crRef<voAvatarInputInterface> fAvatar;
};

// ---- Logging -------------------------------------------------------------------------

TEST_F(CommandsTest, LoggingSwitchesAndDumpsOnlyBelowTheLogFolder) {
    // The order matters: the pair ends with logging switched on again before a line is logged for
    // the dump.
    EXPECT_TRUE(Run("DisableLogging"));
    EXPECT_EQ(voStatusLog::fLoggingOff.load(), 1u);
    EXPECT_TRUE(Run("EnableLogging"));
    EXPECT_EQ(voStatusLog::fLoggingOff.load(), 0u);

    voStatusLog::AddLineS("consoletest.log", "a line to dump");
    const fs::path logDir = test::LogDir();
    // The argument names a folder below the log folder, and the log opened as consoletest.log is
    // found there as consoletest.0.log.
    EXPECT_TRUE(Run("DumpLogs dumped"));
    EXPECT_TRUE(fs::exists(logDir / "dumped" / "consoletest.0.log"));

    // A refused path still gives true, so only the absent folder shows the refusal.
    EXPECT_TRUE(Run("DumpLogs ../x"));
    EXPECT_FALSE(fs::exists(logDir.parent_path() / "x"));
    // Here the climb is hidden inside the path: the first .. cancels a, the second leaves the log
    // folder, and y would land beside it. A check of the leading characters alone would miss this.
    EXPECT_TRUE(Run("DumpLogs \"a/../../y\""));
    EXPECT_FALSE(fs::exists(logDir.parent_path() / "y"));
    EXPECT_FALSE(Run("App.DumpLogs z")) << "a command of the base group";

    EXPECT_TRUE(Run("App.BounceLogs"));
    EXPECT_NE(test::ReadLog("consoletest.0.log").find("--------- Bounced Log ---------"),
              std::string::npos);
}

// ---- App -------------------------------------------------------------------------------

TEST_F(CommandsTest, AppQuitReachesTheClientAndTheLanguageIsForTheIniFiles) {
    EXPECT_TRUE(Run("App.Quit")) << "no client: nothing happens";

    std::vector<int32_t> received;
    auto* client = fScope->AddLoaded<test::RecordingReceiver>("Client");
    // ConvertNoRef gives null for a message of another type, so only client messages are recorded.
    client->fOnReceive = [&](voMessage* msg) {
        if (auto* clientMsg = voClientMsg::ConvertNoRef(msg))
            received.push_back(clientMsg->GetClientMsgFlag());
    };
    {
        // The block bounds the view's lifetime, so the language commands further down run after it
        // has been destroyed.
        test::ConsoleTestClient view;
        view.fKey = client->GetKey();
        EXPECT_TRUE(Run("App.Quit"));
    }
    // Exactly one entry: the App.Quit that ran before there was a client left nothing behind to be
    // delivered late.
    EXPECT_EQ(received, std::vector<int32_t>{voClientMsg::kQuit});

    const voLocalization::Language before = voLocalization::GetLanguage();
    const std::string lastRow = LastRow();
    EXPECT_TRUE(Run("App.SetLanguage GERMAN"));
    EXPECT_EQ(voLocalization::GetLanguage(), voLocalization::kGerman);
    // An unknown language name is accepted without a word and leaves the current language, German
    // from the line before, as it was.
    EXPECT_TRUE(Run("App.SetLanguage Deutsch"));
    EXPECT_EQ(voLocalization::GetLanguage(), voLocalization::kGerman);
    EXPECT_EQ(LastRow(), lastRow) << "nothing printed";

    int pipelineStandIn = 0; // the command only asks whether there is one
    // The pointer leads to a plain int, so it may be compared with null but never followed. It has
    // to be cleared before the int goes out of scope, or later commands would see a dangling
    // pipeline.
    vfConsole::SetPipeline(reinterpret_cast<voPipeline*>(&pipelineStandIn));
    // A valid name this time, so the language staying German is due to the pipeline being set.
    EXPECT_TRUE(Run("App.SetLanguage french"));
    EXPECT_EQ(voLocalization::GetLanguage(), voLocalization::kGerman);
    EXPECT_EQ(LastRow(), "This command must be used in an .ini file");
    vfConsole::SetPipeline(nullptr);
    voLocalization::SetLanguage(before);
}

// ---- Camera, Mouse, Python -------------------------------------------------------------

TEST_F(CommandsTest, CameraMouseAndPythonSettings) {
    // The order of these entries is the order in which the restore at the end indexes them; change
    // both together.
    const float fall[] = {voCameraBrain1::fFallAccel,       voCameraBrain1::fFallVelocity,
                          voCameraBrain1::fFallDecel,       voCameraBrain1::fFallPOAAccel,
                          voCameraBrain1::fFallPOAVelocity, voCameraBrain1::fFallPOADecel};
    const float global[] = {voVirtualCam1::fAccel, voVirtualCam1::fDecel, voVirtualCam1::fVel};
    const bool flags[] = {voVirtualCam1::fUseAccelOverride, voVirtualCam1::WalkPan3rdPerson,
                          voVirtualCam1::StayInFirstPersonForever};
    const uint32_t level = koMisc::fPythonLoggingLevel;

    // Six different values across the two commands, so swapped parameters or a mix-up of the plain
    // and POA sets would show.
    EXPECT_TRUE(Run("Camera.SetFallSpeeds 1 2 3"));
    EXPECT_TRUE(Run("Camera.SetFallPOASpeeds 4 5 6"));
    EXPECT_EQ((std::vector<float>{voCameraBrain1::fFallAccel, voCameraBrain1::fFallVelocity,
                                  voCameraBrain1::fFallDecel, voCameraBrain1::fFallPOAAccel,
                                  voCameraBrain1::fFallPOAVelocity, voCameraBrain1::fFallPOADecel}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Run("Camera.SetGlobalAccel 7"));
    EXPECT_TRUE(Run("Camera.SetGlobalDecel 8"));
    EXPECT_TRUE(Run("Camera.SetGlobalVelocity 9.5"));
    EXPECT_EQ(
        (std::vector<float>{voVirtualCam1::fAccel, voVirtualCam1::fDecel, voVirtualCam1::fVel}),
        (std::vector<float>{7, 8, 9.5f}));
    // The flags are given as words and as a digit, since the bool parameter takes both forms.
    EXPECT_TRUE(Run("Camera.UseSpeedOverrides false"));
    EXPECT_TRUE(Run("Camera.VerticalPanAlways true"));
    EXPECT_TRUE(Run("Camera.FirstPersonAlways 1"));
    EXPECT_FALSE(voVirtualCam1::fUseAccelOverride);
    EXPECT_TRUE(voVirtualCam1::WalkPan3rdPerson);
    EXPECT_TRUE(voVirtualCam1::StayInFirstPersonForever);
    // Two values for three parameters: the engine refuses the line itself and prints two rows, the
    // complaint and the usage.
    EXPECT_FALSE(Run("Camera.SetFallSpeeds 1 2"));
    EXPECT_EQ(Last(2), (Rows{"Invalid parameters to command",
                             "Usage: SetFallSpeeds [float accel], [float vel], [float decel]"}));

    EXPECT_TRUE(Run("Mouse.Invert"));
    EXPECT_TRUE(voMouseDevice::GetInverted());
    EXPECT_TRUE(Run("Mouse.UnInvert"));
    EXPECT_FALSE(voMouseDevice::GetInverted());

    EXPECT_TRUE(Run("Python.SetLoggingLevel 9"));
    EXPECT_EQ(koMisc::fPythonLoggingLevel, 9u) << "no range check";

    voCameraBrain1::fFallAccel = fall[0];
    voCameraBrain1::fFallVelocity = fall[1];
    voCameraBrain1::fFallDecel = fall[2];
    voCameraBrain1::fFallPOAAccel = fall[3];
    voCameraBrain1::fFallPOAVelocity = fall[4];
    voCameraBrain1::fFallPOADecel = fall[5];
    voVirtualCam1::fAccel = global[0];
    voVirtualCam1::fDecel = global[1];
    voVirtualCam1::fVel = global[2];
    voVirtualCam1::fUseAccelOverride = flags[0];
    voVirtualCam1::WalkPan3rdPerson = flags[1];
    voVirtualCam1::StayInFirstPersonForever = flags[2];
    koMisc::fPythonLoggingLevel = level;
}

// ---- Keyboard --------------------------------------------------------------------------

TEST_F(CommandsTest, KeyboardBindingsGoToTheRoutedKeyMap) {
    AddAvatarLayer();
    // END_CONTROLS is the answer for a name that is not known, so the check below stops the test
    // before a meaningless code is used.
    const ControlEventCode jump = voInputMap::ConvertCharToControlCode("Jump Key");
    ASSERT_NE(jump, END_CONTROLS);
    // The bind commands write to the map the manager routes a control to. This makes sure that it
    // is the avatar layer's map, which the checks below read.
    ASSERT_EQ(fInputMgr->IGetRoutedKeyMap(jump), fAvatar->GetKeyMap());

    // The suffixes after the key name are modifiers: _S is shift and _C is ctrl, in this case both
    // on the space bar.
    EXPECT_TRUE(Run("Keyboard.BindKey SpaceBar_S_C \"Jump Key\""));
    const voKeyCombo spaceShiftCtrl(KEY_SPACE, voKeyCombo::kShift | voKeyCombo::kCtrl);
    const voKeyBinding* row = fAvatar->GetKeyMap()->FindBinding(jump);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->HasKey(spaceShiftCtrl));
    // Looking up by key must lead to the very same row as looking up by control code.
    EXPECT_EQ(fAvatar->GetKeyMap()->FindBindingByKey(spaceShiftCtrl), row);

    EXPECT_TRUE(Run("Keyboard.BindKey SpaceBar \"No Such Action\""));
    EXPECT_EQ(LastRow(), "ERROR: Invalid command name");
    // BindAction takes two keys, and the unknown action is reported twice.
    EXPECT_TRUE(Run("Keyboard.BindAction A B \"Jumping\""));
    EXPECT_EQ(Last(2), (Rows{"ERROR: Invalid command name", "ERROR: Invalid command name"}));

    const ControlEventCode forward = voInputMap::ConvertCharToControlCode("Walk Forward");
    // UNDEFINED in the second place leaves that key unmapped rather than failing the command.
    EXPECT_TRUE(Run("Keyboard.BindAction UpArrow UNDEFINED \"Walk Forward\""));
    const voKeyBinding* walk = fAvatar->GetKeyMap()->FindBinding(forward);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetKey1(), voKeyCombo(KEY_UP, 0));
    EXPECT_EQ(walk->GetKey2(), voKeyCombo::kUnmapped);

    // A console command has no control code, so its binding is found through the manager by the
    // command's text.
    EXPECT_TRUE(Run("Keyboard.BindConsoleCmd F_C \"Game.TakHelp\""));
    const voKeyBinding* help = fInputMgr->FindBindingByConsoleCmd("Game.TakHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetKey1(), voKeyCombo(KEY_F, voKeyCombo::kCtrl));

    // Cleared, then the defaults again.
    const voKeyCombo forwardDefault = [&] {
        // The lambda is called on the spot, so the reset is done before the key is read, and the
        // value is the default rather than the binding made above.
        EXPECT_TRUE(Run("Keyboard.ResetBindings"));
        return fAvatar->GetKeyMap()->FindBinding(forward)->GetKey1();
    }();
    EXPECT_EQ(LastRow(), "Keyboard bindings reset");
    EXPECT_NE(forwardDefault, voKeyCombo::kUnmapped);
    EXPECT_TRUE(Run("Keyboard.ClearBindings"));
    EXPECT_EQ(LastRow(), "Keyboard bindings destroyed");
    // Clearing unmaps the keys but keeps the rows, which is why FindBinding can be followed here
    // without a null check.
    EXPECT_EQ(fAvatar->GetKeyMap()->FindBinding(forward)->GetKey1(), voKeyCombo::kUnmapped);
    EXPECT_EQ(fAvatar->GetKeyMap()->FindBinding(jump)->GetKey1(), voKeyCombo::kUnmapped);
    // The overlay's own layer never binds a key.
    EXPECT_EQ(fConsole->GetInputInterface()->GetKeyMap()->GetNumBindings(), 0u);

    // Without the manager the bindings change nothing; the replies stay.
    fInputMgr->Shutdown();
    EXPECT_TRUE(Run("Keyboard.BindKey SpaceBar \"Jump Key\""));
    EXPECT_TRUE(Run("Keyboard.ResetBindings"));
    EXPECT_EQ(LastRow(), "Keyboard bindings reset");
    EXPECT_TRUE(Run("Keyboard.ClearBindings"));
    EXPECT_EQ(LastRow(), "Keyboard bindings destroyed");
}

// ---- Game --------------------------------------------------------------------------------

TEST_F(CommandsTest, GameCommandsSendTheTakMessages) {
    // The defaulted comparison lets whole vectors be compared, so a missing, extra or reordered
    // message fails as well as a wrong value. The delays used, 0 and 2.5, are exact as floats.
    struct Sent {
        int command;
        float delay;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    auto* tak = fScope->AddLoaded<test::RecordingReceiver>("TakReceiver");
    tak->fOnReceive = [&](voMessage* msg) {
        if (auto* takMsg = vfTakMsg::ConvertNoRef(msg))
            sent.push_back({takMsg->fCommand, takMsg->fDelay});
    };
    // The commands know nothing of this receiver's key; registering for the message type is what
    // brings their messages to it.
    fScope->GetDispatch()->RegisterForExactType(vfTakMsgIDX, tak->GetKey());

    // The codes are written as plain numbers, so a change to a command's value fails here.
    const std::pair<const char*, int> table[] = {
        {"Game.EnterChatMode", 1},
        {"Game.TakToggleMini", 15},
        {"Game.TakPutAway", 16},
        {"Game.TakChatPageUp", 17},
        {"Game.TakChatPageDown", 18},
        {"Game.TakChatToStart", 19},
        {"Game.TakChatToEnd", 20},
        {"Game.TakTakePicture", 21},
        {"Game.TakCreateJournal", 22},
        {"Game.TakChatToggleFaded", 23},
        {"Game.TakChatToggleFadeEnable", 24},
        {"Game.TakUpSizeFont", 27},
        {"Game.TakDownSizeFont", 28},
        {"Game.TakOpenIlvaneBook", 29},
        {"Game.TakOpenTak", 30},
        {"Game.TakHelp", 31},
        {"Game.TakCreateMarker", 32},
        {"Game.TakCreateMarkerFolder", 33},
    };
    for (const auto& [line, command] : table) {
        // Emptied for each row, so the comparison proves that one line sends one message.
        sent.clear();
        EXPECT_TRUE(Run(line)) << line;
        EXPECT_EQ(sent, (std::vector<Sent>{{command, 0.f}})) << line;
    }
    sent.clear();
    // The only command here with a value to carry: it travels in fDelay beside code 2.
    EXPECT_TRUE(Run("Game.SetChatFadeDelay 2.5"));
    EXPECT_EQ(sent, (std::vector<Sent>{{2, 2.5f}}));

    const int32_t lod = voArmatureModBase::fMinLOD;
    // The rows depend on their order, because a refused value leaves the last accepted one. After
    // 2, both 3 and -1 keep 2; after 1, 70000 keeps 1. Only 0 to 2 are taken.
    const std::pair<const char*, int32_t> lods[] = {
        {"Game.LimitAvatarLOD 2", 2},  {"Game.LimitAvatarLOD 3", 2},
        {"Game.LimitAvatarLOD -1", 2}, {"Game.LimitAvatarLOD 0", 0},
        {"Game.LimitAvatarLOD 1", 1},  {"Game.LimitAvatarLOD 70000", 1},
    };
    for (const auto& [line, expected] : lods) {
        EXPECT_TRUE(Run(line));
        EXPECT_EQ(voArmatureModBase::fMinLOD, expected) << line;
    }
    voArmatureModBase::fMinLOD = lod;

    // No local avatar yet: the emotes do nothing.
    for (const char* emote : {"Wave", "Sneeze", "Dance", "Laugh", "Clap", "Talk", "Sit"})
        EXPECT_TRUE(Run(std::string("Game.Emote.") + emote)) << emote;
}

// Width and height are kept in 16 bits, so 70000 becomes 70000 - 65536 = 4464, while 800 and 600
// pass unchanged.
TEST_F(CommandsTest, TakeScreenshotAsksForTheSizeCutTo16Bits) {
    std::vector<crRef<voRenderRequest>> queued;
    auto* client = new test::RecordingReceiver;
    // The receiver takes the client's fixed key, which is where the command addresses its render
    // request.
    client->SetKey(fScope->AddKey(voUoid(kClient_KEY)));
    client->fOnReceive = [&](voMessage* msg) {
        if (auto* request = voRenderRequestMsg::ConvertNoRef(msg))
            queued.emplace_back(request->Request());
    };
    voCaptureRender::ResetCounters();

    EXPECT_TRUE(Run("Game.TakeScreenshot 70000 600"));
    EXPECT_TRUE(Run("Game.TakeScreenshot 800 600"));
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->GetRenderTarget()->GetWidth(), 4464u);
    EXPECT_EQ(queued[0]->GetRenderTarget()->GetHeight(), 600u);
    EXPECT_EQ(queued[1]->GetRenderTarget()->GetWidth(), 800u);
    // The finished capture goes back to this key, the same one the screenshot test below sends its
    // captures to.
    EXPECT_EQ(queued[0]->GetAck(), fConsole->GetKey()) << "answered to the overlay";

    // Without the overlay nothing is asked.
    fConsole->UnRegisterAs(kConsoleObject_KEY);
    EXPECT_TRUE(Run("Game.TakeScreenshot 800 600"));
    EXPECT_EQ(queued.size(), 2u);
    // The held requests are let go before the queue runs, so anything their release posts is
    // handled while the fixture still stands.
    queued.clear();
    fScope->GetDispatch()->MsgQueueProcess();
}

// ---- Screenshots -----------------------------------------------------------------------

TEST_F(CommandsTest, ACaptureIsSavedUnderTheFirstFreeNumber) {
    const fs::path folder =
        fs::path(voFileSystem::GetUserDataPath().AsString().c_str()) / vfConsole::kScreenshotFolder;
    fs::create_directories(folder);
    // Only names count, not contents. Numbers 0 and 2 are taken, ZelLive.png falls on 0 again, and
    // Other0001.png has another prefix and so does not take 1. The free numbers are therefore 1,
    // then 3.
    std::ofstream(folder / "ZelLive0000.png") << "x";
    std::ofstream(folder / "ZelLive0002.png") << "x";
    std::ofstream(folder / "ZelLive.png") << "x"; // no digits: number 0
    std::ofstream(folder / "Other0001.png") << "x";

    crRef<voMipmap> image(new voMipmap(8, 4, voMipmap::kARGB32Config, 1), crStealRef);
    // Stands in for a finished render: each call sends the overlay a new message with the same
    // image, and no pipeline is needed.
    const auto capture = [&] {
        auto* msg = new voCaptureRenderMsg;
        msg->SetMipmap(image.Get());
        msg->Send(fConsole->GetKey());
    };

    capture();
    EXPECT_EQ(LastRow(), "Saved screenshot as 'ZelLive0001.png'");
    // Reading the file back shows that a real PNG of 8 by 4 was written, not merely that the name
    // was printed.
    crRef<voMipmap> read(voPNG::Instance().ReadFromFile(
                             voFileName(ST::string((folder / "ZelLive0001.png").string()))),
                         crStealRef);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), 8u);
    EXPECT_EQ(read->GetHeight(), 4u);
    // Number 1 was filled by the capture before and 2 was there from the start, so the search goes
    // on to 3.
    capture();
    EXPECT_EQ(LastRow(), "Saved screenshot as 'ZelLive0003.png'");

    // A folder that cannot be written: the failure is reported as one.
    fs::remove_all(folder);
    // A plain file under the folder's name means the folder can be neither listed nor created.
    // With no numbers found the name falls back to 0000.
    std::ofstream(folder) << "not a folder";
    capture();
    EXPECT_EQ(LastRow(), "Could not save screenshot as 'ZelLive0000.png'");
    // The blocking file has to go first, or the folder could not be made for the next capture.
    fs::remove(folder);

    // Into a fresh folder, made on demand.
    capture();
    // Back to 0000 although higher numbers were used earlier: the number comes from what the
    // folder holds, not from a running count.
    EXPECT_EQ(LastRow(), "Saved screenshot as 'ZelLive0000.png'");
    fs::remove_all(folder);
}

} // namespace
} // namespace contest
