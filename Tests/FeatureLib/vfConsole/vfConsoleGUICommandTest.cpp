// Console lines that a GUI control carries in its record, as a downloaded
// page brings them: a button whose record (written by the engine's writer
// and read back into a new button) holds a console handler, pressed, and
// the real console overlay and engine that run the line. Only the commands
// that drive the game's interface and the local avatar's emotes run; every
// other line is refused with the console's report and changes nothing. The
// same lines sent by this client's own code still run.
#include "ConsoleTestClient.h"
#include "ConsoleTestSupport.h"

#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfConsole/vfConsoleClient.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voArmatureModBase.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voNetClient/voNetTransport.h"
#include "voPipeline/voShadowCaster.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"

#include <functional>
#include <optional>

VF_CONSOLE_USE_FILE(Game)
VF_CONSOLE_USE_FILE(Net)
VF_CONSOLE_USE_FILE(Graphics)
VF_CONSOLE_USE_FILE(AppCamera)
VF_CONSOLE_USE_FILE(Keyboard)
VF_CONSOLE_USE_FILE(Audio)

namespace contest {
namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using Rows = std::vector<std::string>;

class GUICommandTest : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        auto* tak = fScope->AddLoaded<test::RecordingReceiver>("Tak");
        tak->fOnReceive = [this](voMessage* msg) {
            if (auto* takMsg = vfTakMsg::ConvertNoRef(msg))
                fTak.push_back(takMsg->fCommand);
        };
        fScope->GetDispatch()->RegisterForExactType(vfTakMsgIDX, tak->GetKey());
        auto* client = fScope->AddLoaded<test::RecordingReceiver>("Client");
        client->fOnReceive = [this](voMessage* msg) {
            if (auto* clientMsg = voClientMsg::ConvertNoRef(msg))
                fClient.push_back(clientMsg->GetClientMsgFlag());
        };
        fView.emplace().fKey = client->GetKey();
    }

    // A button as a page brings it: a button with a console handler for
    // the line, its record written and read into a new button (which the
    // test holds; the record names no key).
    vfGUIButtonMod* RecordedButton(const std::string& line) {
        crRef<vfGUIButtonMod> made(new vfGUIButtonMod, crStealRef);
        made->SetHandler(new vfGUIConsoleCmdProc(ST::string(line)));
        crRAMStream record;
        made->Write(&record, fScope.Get());
        made->SetHandler(nullptr);
        record.Rewind();
        crRef<vfGUIButtonMod> button(new vfGUIButtonMod, crStealRef);
        button->Read(&record, fScope.Get());
        fButtons.push_back(button);
        return button.Get();
    }
    void TearDown() override {
        for (const crRef<vfGUIButtonMod>& button : fButtons)
            button->SetHandler(nullptr);
        fButtons.clear();
        fView.reset();
        ConsoleFixture::TearDown();
    }

    std::optional<test::ConsoleTestClient> fView; // installed while a test runs
    std::vector<int> fTak;
    std::vector<int32_t> fClient;
    std::vector<crRef<vfGUIButtonMod>> fButtons;
};

TEST_F(GUICommandTest, AControlRecordRunsOnlyTheInterfaceCommands) {
    struct Case {
        const char* line;
        bool runs;
        // What the line would change, as text: the same before and after a
        // refused line.
        std::function<std::string()> state;
    };
    const auto tak = [this] { return std::to_string(fTak.size()); };
    const auto quits = [this] { return std::to_string(fClient.size()); };
    const Case cases[] = {
        {"Game.TakTakePicture", true, tak},
        {"Game.TakCreateMarker", true, tak},
        {"Game.SetChatFadeDelay 2.5", true, tak},
        {"game.enterchatmode", true, tak},
        {"Game.Emote.Wave", true, nullptr}, // no local avatar: nothing to see
        {"App.Quit", false, quits},
        {"Net.Voice.SetMaxNumListeningTo 7", false,
         [] { return std::to_string(voNetListenList::kMaxListenListSize); }},
        {"Audio.MuteAll true", false, [] { return std::to_string(vogAudioSys::fMuted); }},
        {"Graphics.Shadow.Disable", false,
         [] { return std::to_string(voShadowCaster::ShadowCastDisabled()); }},
        {"Game.LimitAvatarLOD 0", false, [] { return std::to_string(voArmatureModBase::fMinLOD); }},
        {"Game.TakeScreenshot 64 64", false, nullptr},
        {"Keyboard.ClearBindings", false, nullptr},
        {"Net.Auth.SetAccountName mallory", false, nullptr},
    };
    const int32_t lod = voArmatureModBase::fMinLOD;
    voArmatureModBase::fMinLOD = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        vfGUIButtonMod* button = RecordedButton(c.line);
        const std::string before = c.state ? c.state() : "";
        button->DoSomething(); // what a press calls
        const Rows report = Last(3);
        const bool refused = report == (Rows{"Command not allowed here:", "",
                                             std::string("Command: '") + c.line + "'"});
        EXPECT_EQ(refused, !c.runs) << report[0] << "|" << report[2];
        if (c.state && c.runs) {
            EXPECT_NE(c.state(), before);
        }
        if (c.state && !c.runs) {
            EXPECT_EQ(c.state(), before);
        }
        vfConsole::IAddLineCallback("--");
    }
    voArmatureModBase::fMinLOD = lod;
}

// This client's own lines by message still run what they always could: the
// quit dialog's App.Quit, a script's pop-up menu item (a handler made in
// code), an age's settings line.
TEST_F(GUICommandTest, TheClientsOwnLinesStillRun) {
    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "App.Quit"))->Send();
    EXPECT_EQ(fClient, std::vector<int32_t>{voClientMsg::kQuit});

    crRef<vfGUIButtonMod> item(new vfGUIButtonMod, crStealRef);
    item->SetHandler(new vfGUIConsoleCmdProc("App.Quit"));
    item->DoSomething();
    item->SetHandler(nullptr);
    EXPECT_EQ(fClient, (std::vector<int32_t>{voClientMsg::kQuit, voClientMsg::kQuit}));

    const int32_t before = voNetListenList::kMaxListenListSize;
    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "Net.Voice.SetMaxNumListeningTo 7"))->Send();
    EXPECT_EQ(voNetListenList::kMaxListenListSize, 7);
    voNetListenList::kMaxListenListSize = before;

    // The mark belongs to the handler read from a record, not to its line.
    vfGUIButtonMod* button = RecordedButton("App.Quit");
    auto* handler = static_cast<vfGUIConsoleCmdProc*>(button->GetHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->IsFromRecord());
    button->DoSomething();
    EXPECT_EQ(fClient.size(), 2u);
}

} // namespace
} // namespace contest
