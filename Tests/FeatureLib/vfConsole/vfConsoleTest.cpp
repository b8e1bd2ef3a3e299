// The console overlay through the real input layer: modes, typing, help,
// history, completion, output, console messages, key-bound commands, the
// client's start-up and shutdown steps, and lines that come by message.
#include "ConsoleTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voResMgr/voLocalization.h"

#include <algorithm>

VF_CONSOLE_USE_FILE(Net)
VF_CONSOLE_USE_FILE(Logging)
VF_CONSOLE_USE_FILE(AppCamera)
VF_CONSOLE_USE_FILE(Keyboard)
VF_CONSOLE_USE_FILE(MousePython)
VF_CONSOLE_USE_FILE(Game)

namespace contest {
namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using Rows = std::vector<std::string>;

class OverlayTest : public ConsoleFixture {};

// ---- Modes and the input layer ------------------------------------------------

TEST_F(OverlayTest, TheModeControlCyclesAndKeysReachTheOverlayOnlyWhileShown) {
    voInputInterface* layer = fConsole->GetInputInterface();
    ASSERT_NE(layer, nullptr);
    ASSERT_GE(fInputMgr->GetNumInterfaces(), 1u);
    EXPECT_EQ(fInputMgr->GetInputInterface(0), layer);
    EXPECT_EQ(layer->GetPriorityLevel(), 100u);
    EXPECT_EQ(layer->GetCurrentCursorID(), voInputInterface::kCursorHidden);
    EXPECT_FALSE(layer->HasInterestingCursorID());

    // Hidden: typing goes past the overlay.
    Type("abc");
    EXPECT_EQ(fConsole->GetWorkingLine(), "");

    std::vector<uint8_t> modes;
    for (int i = 0; i < 4; ++i) {
        ModeControl();
        modes.push_back(fConsole->GetMode());
        EXPECT_EQ(fConsole->GetEffectCounter(), int32_t(vfConsole::kEffectDivisions));
        EXPECT_EQ(fConsole->GetMsgTimeoutTimer(), 0u);
    }
    EXPECT_EQ(modes, (std::vector<uint8_t>{1, 2, 0, 1}));

    Type("abc");
    EXPECT_EQ(fConsole->GetWorkingLine(), "abc");
    EXPECT_EQ(fConsole->GetWorkingCursor(), 3u);

    // Output while hidden asks for the new-output hint.
    ModeControl();
    ModeControl();
    ASSERT_EQ(fConsole->GetMode(), vfConsole::kModeHidden);
    vfConsole::IAddLineCallback("while hidden");
    EXPECT_EQ(fConsole->GetMsgTimeoutTimer(), uint32_t(vfConsole::kMsgHintTimeout));
}

TEST_F(OverlayTest, EightyTypedCharactersKeepSeventyEight) {
    Show();
    const std::string text(80, 'x');
    Type(text);
    EXPECT_EQ(fConsole->GetWorkingLine(), std::string(78, 'x'));
    EXPECT_EQ(fConsole->GetWorkingCursor(), 78u);
}

TEST_F(OverlayTest, EditingKeysMoveAndRemoveAtTheCursor) {
    Show();
    Type("abcd");
    Press(KEY_LEFT);
    Press(KEY_LEFT);
    Press(KEY_BACKSPACE, U'\b'); // the character before the cursor
    EXPECT_EQ(fConsole->GetWorkingLine(), "acd");
    EXPECT_EQ(fConsole->GetWorkingCursor(), 1u);
    Press(KEY_DELETE, 0x7F); // the window's DEL character is no text
    EXPECT_EQ(fConsole->GetWorkingLine(), "ad");
    Type("X");
    EXPECT_EQ(fConsole->GetWorkingLine(), "aXd");
    Press(KEY_HOME);
    EXPECT_EQ(fConsole->GetWorkingCursor(), 0u);
    Press(KEY_LEFT);
    EXPECT_EQ(fConsole->GetWorkingCursor(), 0u);
    Press(KEY_END);
    Press(KEY_RIGHT);
    EXPECT_EQ(fConsole->GetWorkingCursor(), 3u);
    // Copying keeps the line (the platform's clipboard holds nothing, so
    // pasting types nothing); cutting empties it.
    Ctrl(KEY_C, 0x03);
    EXPECT_EQ(fConsole->GetWorkingLine(), "aXd");
    Ctrl(KEY_V, 0x16);
    EXPECT_EQ(fConsole->GetWorkingLine(), "aXd");
    Ctrl(KEY_X, 0x18);
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
    Type("again");
    Press(KEY_ESCAPE, 0x1B);
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
    EXPECT_EQ(fConsole->GetWorkingCursor(), 0u);
}

TEST_F(OverlayTest, EditingKeysActOnceWhetherTheirCharacterComesApartOrWithTheKey) {
    Show();
    Type("abc");
    // The window's form: press, then the control character as its own event.
    Press(KEY_BACKSPACE, U'\b');
    EXPECT_EQ(fConsole->GetWorkingLine(), "ab");
    // One event that carries the key and its control character.
    fKeyboard->HandleKeyEvent(KEY_BACKSPACE, true, false, U'\b');
    EXPECT_EQ(fConsole->GetWorkingLine(), "a");

    fKeyboard->HandleKeyEvent(KEY_ENTER, true, false, U'\r');
    EXPECT_EQ(fConsole->GetWorkingLine(), "") << "Enter ran the line";
    EXPECT_EQ(LastRow(), "Invalid syntax: command not found");

    // A press without its character, released, then the one-event form of
    // the same key: two keystrokes.
    vfConsole::IAddLineCallback("marker");
    fKeyboard->HandleKeyEvent(KEY_ENTER, true, false, 0);
    fKeyboard->HandleKeyEvent(KEY_ENTER, false, false, 0);
    fKeyboard->HandleKeyEvent(KEY_ENTER, true, false, U'\r');
    EXPECT_EQ(Last(3), (Rows{"marker", "", ""}));

    // Other control characters are no text, and a character beyond Latin-1
    // is shown as '?' (not taken as its low byte, 0x10A would run the line).
    fKeyboard->HandleKeyEvent(KEY_UNMAPPED, true, false, 0x01);
    fKeyboard->HandleKeyEvent(KEY_UNMAPPED, true, false, U'z');
    fKeyboard->HandleKeyEvent(KEY_UNMAPPED, true, false, 0x10A);
    fKeyboard->HandleKeyEvent(KEY_UNMAPPED, true, false, U'\u00e9');
    EXPECT_EQ(fConsole->GetWorkingLine(), "z?\xE9");
    EXPECT_FALSE(fConsole->IsHelpMode());
}

// ---- Help -----------------------------------------------------------------------

TEST_F(OverlayTest, QuestionMarkThenEnterPrintsTheHelpText) {
    Show();
    Type("?");
    EXPECT_TRUE(fConsole->IsHelpMode());
    EXPECT_EQ(fConsole->GetWorkingLine(), "") << "nothing is inserted";
    Enter();
    EXPECT_FALSE(fConsole->IsHelpMode());

    const Rows rows = fConsole->GetOutput();
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[0], "How to use the console:"); // after one empty row
    EXPECT_EQ(rows[1],
              "  The console contains commands arranged under groups and subgroups. To use a");
    EXPECT_EQ(rows.back(), "");
    for (const std::string& row : rows)
        EXPECT_LE(row.size(), 79u);
    EXPECT_EQ(fConsole->GetDisplayLine(fConsole->GetNumDisplayLines() - uint32_t(rows.size()) - 1),
              "");
}

TEST_F(OverlayTest, QuestionMarkAndANameListsTheGroupOrCommand) {
    Show();
    Type("?net");
    Enter();
    EXPECT_EQ(Last(5),
              (Rows{"Group Net:", "  Subgroups:", "    Auth", "    Voice", "  Commands:"}));

    Type("?net.voice.echo");
    Enter();
    EXPECT_EQ(Last(4),
              (Rows{"", "Help for the command Echo:", "   Turn on/off echoing of voice packets",
                    "   Usage: Echo [bool on]"}));

    Type("?commands");
    Enter();
    EXPECT_EQ(LastRow(), "    DisableLogging: Turns off logging");

    Type("?nothing");
    Enter();
    EXPECT_EQ(LastRow(), "Invalid syntax: command not found");

    // Backspace at the start leaves help mode.
    Type("?");
    Press(KEY_BACKSPACE, U'\b');
    EXPECT_FALSE(fConsole->IsHelpMode());
}

// ---- History and completion ---------------------------------------------------

TEST_F(OverlayTest, UpRecallsTheLastSixteenLinesInACycle) {
    Show();
    for (char c = 'a'; c <= 'q'; ++c)
        TypeLine(std::string(1, c));
    std::string recalled;
    for (int i = 0; i < 17; ++i) {
        Press(KEY_UP);
        recalled += fConsole->GetWorkingLine();
    }
    EXPECT_EQ(recalled, "qponmlkjihgfedcbq");

    // Down from the newest line empties the working line; once more does
    // nothing.
    Press(KEY_DOWN);
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
    Press(KEY_DOWN);
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
    Press(KEY_UP);
    Press(KEY_UP);
    EXPECT_EQ(fConsole->GetWorkingLine(), "p");
    Press(KEY_DOWN);
    EXPECT_EQ(fConsole->GetWorkingLine(), "q");
    Press(KEY_DOWN);
    EXPECT_EQ(fConsole->GetWorkingLine(), "");
}

TEST_F(OverlayTest, EnterOnAnEmptyOrBlankLineAddsOneEmptyRow) {
    Show();
    vfConsole::IAddLineCallback("marker");
    Enter();
    EXPECT_EQ(Last(2), (Rows{"marker", ""}));
    Type("   ");
    Enter();
    EXPECT_EQ(Last(3), (Rows{"marker", "", ""}));
    EXPECT_EQ(fConsole->GetWorkingLine(), "   ") << "the blanks stay";
    EXPECT_EQ(fConsole->GetHistory(vfConsole::kCommandHistory, 0), "");
}

TEST_F(OverlayTest, TabCyclesTheCompletionsOfThePartialName) {
    Show();
    Type("Net.Voice.Se");
    std::vector<std::string> offered;
    for (int i = 0; i < 3; ++i) {
        Press(KEY_TAB, U'\t');
        offered.push_back(fConsole->GetWorkingLine());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Net.Voice.SetMaxNumListeningTo ",
                                                 "Net.Voice.SetMaxListeningRadius ",
                                                 "Net.Voice.SetMaxNumListeningTo "}));
    EXPECT_EQ(fConsole->GetLastHelpMsg(), "SetMaxNumListeningTo [int num]");
    EXPECT_EQ(fConsole->GetHelpTimer(), uint32_t(vfConsole::kHelpDelay));

    // Nothing in the typed group: the whole tree's command names.
    Press(KEY_ESCAPE, 0x1B);
    Type("Echo");
    Press(KEY_TAB, U'\t');
    EXPECT_EQ(fConsole->GetWorkingLine(), "Net.Voice.Echo ") << "the base group holds no Echo";
    Press(KEY_ESCAPE, 0x1B);
    Type("Net.Voice.E");
    Press(KEY_TAB, U'\t');
    EXPECT_EQ(fConsole->GetWorkingLine(), "Net.Voice.Echo ");
}

// ---- Output -------------------------------------------------------------------------

TEST_F(OverlayTest, ParagraphsWrapAtBlanksAndMarginsNeverOverrunARow) {
    // A word wider than the row shows its start and drops the rest.
    fConsole->IAddParagraph(std::string(100, 'w').c_str());
    EXPECT_EQ(LastRow(), std::string(79, 'w'));

    fConsole->IAddParagraph("\\ione two three", 1);
    EXPECT_EQ(LastRow(), "    one two three");

    fConsole->IAddParagraph("first\n\nsecond\n");
    EXPECT_EQ(Last(3), (Rows{"first", "", "second"}));

    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word ";
    fConsole->IAddParagraph(ST::string(words), 2);
    const Rows rows = Last(2); // 150 characters in rows of 75
    EXPECT_EQ(rows[0], "  " + words.substr(0, 74));
    for (const std::string& row : rows)
        EXPECT_LE(row.size(), 77u) << row;

    // Margins deeper than a row are clamped.
    fConsole->IAddLine("text", 500);
    EXPECT_EQ(LastRow(), std::string(79, ' '));
    fConsole->IAddParagraph("\\i\\i\\i\\i\\i\\i\\i\\i\\i\\i\\i\\i\\i\\i\\ideep words here", 30);
    for (const std::string& row : Last(5))
        EXPECT_LE(row.size(), 79u);
    fConsole->IAddLine("\ttabbed");
    EXPECT_EQ(LastRow(), "    tabbed");
}

// ---- Console messages ------------------------------------------------------------

TEST_F(OverlayTest, ConsoleMessagesRunFilesAddLinesAndReportFailingLines) {
    (new voConsoleMsg(voConsoleMsg::kAddLine, "added by message"))->Send();
    EXPECT_EQ(LastRow(), "added by message");

    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "No.Such.Command 1"))->Send();
    EXPECT_EQ(Last(3),
              (Rows{"Invalid syntax: command not found:", "", "Command: 'No.Such.Command 1'"}));

    const int32_t before = voNetListenList::kMaxListenListSize;
    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "Net.Voice.SetMaxNumListeningTo 7"))->Send();
    EXPECT_EQ(voNetListenList::kMaxListenListSize, 7);

    test::TempDir dir;
    const std::string file =
        dir.WriteFile("age.fni", "# an age's settings\nNet.Voice.SetMaxNumListeningTo 9\n");
    (new voConsoleMsg(voConsoleMsg::kExecuteFile, ST::string(file)))->Send();
    EXPECT_EQ(voNetListenList::kMaxListenListSize, 9);
    voNetListenList::kMaxListenListSize = before;

    // An empty text is not the overlay's.
    const std::string last = LastRow();
    (new voConsoleMsg(voConsoleMsg::kAddLine, ""))->Send();
    EXPECT_EQ(LastRow(), last);
}

TEST_F(OverlayTest, LinesByMessageCannotSetTheAccountOrBindConsoleCommands) {
    crRef<voNetClientMgr> mgr(new voNetClientMgr, crStealRef);
    crRef<voAvatarInputInterface> avatar(new voAvatarInputInterface, crStealRef);
    {
        auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
        add->SetIFace(avatar.Get());
        add->Send();
    }

    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "Net.Auth.SetAccountName mallory"))->Send();
    EXPECT_EQ(mgr->GetIniAccountName(), "");
    EXPECT_EQ(Last(3), (Rows{"Command not allowed here:", "",
                             "Command: 'Net.Auth.SetAccountName mallory'"}));

    // A password line is reported by its command alone.
    (new voConsoleMsg(voConsoleMsg::kExecuteLine, "Net.Auth.SetAccountPassword hunter2"))->Send();
    EXPECT_EQ(mgr->GetIniAccountPass(), "");
    EXPECT_EQ(LastRow(), "Command: 'Net.Auth.SetAccountPassword'");
    for (const std::string& row : fConsole->GetOutput())
        EXPECT_EQ(row.find("hunter2"), std::string::npos) << row;

    test::TempDir dir;
    const std::string file = dir.WriteFile("age.fni", "Keyboard.BindConsoleCmd F_C \"App.Quit\"\n");
    (new voConsoleMsg(voConsoleMsg::kExecuteFile, ST::string(file)))->Send();
    EXPECT_EQ(fInputMgr->FindBindingByConsoleCmd("App.Quit"), nullptr);
    EXPECT_EQ(fEngine.GetCmdFilter(), nullptr) << "the filter is for message lines alone";

    // The player's own typing may do both.
    Show();
    TypeLine("Net.Auth.SetAccountName alice");
    EXPECT_EQ(mgr->GetIniAccountName(), "alice");
    TypeLine("Net.Auth.SetAccountPassword hunter2");
    EXPECT_EQ(mgr->GetIniAccountPass(), "hunter2");
    TypeLine("Keyboard.BindConsoleCmd F_C \"App.Quit\"");
    EXPECT_NE(fInputMgr->FindBindingByConsoleCmd("App.Quit"), nullptr);

    // The password line is not kept for recall.
    Press(KEY_UP);
    EXPECT_EQ(fConsole->GetWorkingLine(), "Keyboard.BindConsoleCmd F_C \"App.Quit\"");
    Press(KEY_UP);
    EXPECT_EQ(fConsole->GetWorkingLine(), "Net.Auth.SetAccountName alice");
    for (uint32_t i = 0; i < vfConsole::kNumHistoryItems; ++i)
        EXPECT_EQ(fConsole->GetHistory(vfConsole::kCommandHistory, i).find("hunter2"), -1);
    mgr->Shutdown();
}

// ---- Key-bound console commands -------------------------------------------------

TEST_F(OverlayTest, AKeyBoundCommandRunsOnlyWhilePlaying) {
    crRef<voAvatarInputInterface> avatar(new voAvatarInputInterface, crStealRef);
    auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
    add->SetIFace(avatar.Get());
    add->Send();
    fConsole->AddToInputReceivers();
    ASSERT_TRUE(fEngine.RunCommand(
        "Keyboard.BindConsoleCmd F_C \"Net.Voice.SetMaxNumListeningTo 3\"", nullptr));

    crRef<test::NetAppDouble> app(new test::NetAppDouble, crStealRef);
    voNetApp::SetInstance(app.Get());
    const int32_t before = voNetListenList::kMaxListenListSize;
    voNetListenList::kMaxListenListSize = -1;

    // The overlay is hidden: the keys reach the avatar layer, whose binding
    // goes out as a control event at the frame.
    Ctrl(KEY_F, 0x06);
    SendEval();
    EXPECT_EQ(voNetListenList::kMaxListenListSize, -1) << "not in an age";

    app->SetFlagsBit(voNetClientApp::kPlayingGame);
    Ctrl(KEY_F, 0x06);
    SendEval();
    EXPECT_EQ(voNetListenList::kMaxListenListSize, 3);
    voNetListenList::kMaxListenListSize = before;

    // A console command sent as a control event (a script's) runs as the
    // message lines do: no binding of console commands from there.
    auto* event = new voControlEventMsg;
    event->SetControlCode(B_CONTROL_CONSOLE_COMMAND);
    event->SetControlActivated(true);
    event->SetCmdString("Keyboard.BindConsoleCmd G_C \"App.Quit\"");
    event->Send(fConsole->GetKey());
    EXPECT_EQ(fInputMgr->FindBindingByConsoleCmd("App.Quit"), nullptr);
    // A release is no command.
    auto* release = new voControlEventMsg;
    release->SetControlCode(B_CONTROL_CONSOLE_COMMAND);
    release->SetControlActivated(false);
    release->SetCmdString("Net.Voice.SetMaxNumListeningTo 11");
    release->Send(fConsole->GetKey());
    EXPECT_EQ(voNetListenList::kMaxListenListSize, before);
}

// ---- The client's start-up and shutdown steps --------------------------------------

TEST(ConsoleStartupTest, StartUpAddsTheLayerAndTheReceiverAndShutdownTakesThemAway) {
    test::TestResMgrScope scope;
    auto* inputMgr = new voInputInterfaceMgr; // the inputs, before the overlay
    inputMgr->Init();
    vfConsoleEngine engine;

    // The overlay: created, given the pipeline, registered, bound to the engine.
    auto* console = new vfConsole;
    int pipelineStandIn = 0; // the commands only ask whether there is one
    vfConsole::SetPipeline(reinterpret_cast<voPipeline*>(&pipelineStandIn));
    const voKey key = console->RegisterAs(kConsoleObject_KEY);
    console->Init(&engine);
    EXPECT_EQ(vfConsole::GetInstance(), console);
    EXPECT_EQ(key->ObjectIsLoaded(), console);
    ASSERT_EQ(inputMgr->GetNumInterfaces(), 1u);
    EXPECT_EQ(inputMgr->GetInputInterface(0), console->GetInputInterface());
    EXPECT_TRUE(inputMgr->GetReceivers().empty());

    // Later: the control events come to the overlay.
    console->AddToInputReceivers();
    EXPECT_EQ(inputMgr->GetReceivers(), std::vector<voKey>{key});

    (new voConsoleMsg(voConsoleMsg::kAddLine, "reached"))->Send();
    EXPECT_EQ(console->GetDisplayLine(31), "reached");

    // Shutdown: the overlay goes with its key, its layer with it.
    console->UnRegisterAs(kConsoleObject_KEY);
    EXPECT_EQ(vfConsole::GetInstance(), nullptr);
    EXPECT_EQ(inputMgr->GetNumInterfaces(), 0u);
    (new voConsoleMsg(voConsoleMsg::kAddLine, "nobody"))->Send(); // no receiver left
    vfConsole::SetPipeline(nullptr);
    inputMgr->Shutdown();
}

TEST(ConsoleStartupTest, TheInputManagerMayGoFirst) {
    test::TestResMgrScope scope;
    auto* inputMgr = new voInputInterfaceMgr;
    inputMgr->Init();
    vfConsoleEngine engine;
    auto* console = new vfConsole;
    console->RegisterAs(kConsoleObject_KEY);
    console->Init(&engine);
    crRef<vfConsoleInputInterface> layer(console->GetInputInterface());

    inputMgr->Shutdown(); // the client unregisters the inputs before the overlay
    ASSERT_EQ(voInputInterfaceMgr::GetInstance(), nullptr);
    console->UnRegisterAs(kConsoleObject_KEY);
    EXPECT_EQ(layer->GetConsole(), nullptr) << "the layer let go of the overlay";
    crRef<voKeyEventMsg> key(new voKeyEventMsg, crStealRef);
    key->SetKeyDown(true);
    key->SetKeyChar(U'a');
    EXPECT_FALSE(layer->InterpretInputEvent(key.Get()));
}

// ---- The command groups in registration order ----------------------------------

TEST(ConsoleGroupsTest, TheGroupsPresentListInRegistrationOrder) {
    // The base group's sub-groups, head first, as the command files register
    // them; the groups of files this program does not link are left out.
    const std::vector<std::string> order = {"Listener", "Audio",   "Avatar",   "Python", "Tak",
                                            "Mouse",    "Quality", "Movie",    "Nav",    "Keyboard",
                                            "Camera",   "App",     "Graphics", "Net",    "Game"};
    std::vector<std::string> present;
    for (const vfConsoleCmdGroup* group = vfConsoleCmdGroup::GetBaseGroup()->GetFirstSubGroup();
         group; group = group->GetNext())
        present.emplace_back(group->GetName().c_str());
    std::vector<std::string> expected;
    for (const std::string& name : order) {
        if (std::find(present.begin(), present.end(), name) != present.end())
            expected.push_back(name);
    }
    EXPECT_EQ(present, expected);
    for (const char* mine : {"Python", "Tak", "Mouse", "Keyboard", "Camera", "App", "Net", "Game"})
        EXPECT_NE(std::find(present.begin(), present.end(), mine), present.end()) << mine;

    std::vector<std::string> base;
    for (const vfConsoleCmd* cmd = vfConsoleCmdGroup::GetBaseGroup()->GetFirstCommand(); cmd;
         cmd = cmd->GetNext())
        base.emplace_back(cmd->GetName().c_str());
    EXPECT_EQ(base, (std::vector<std::string>{"DumpLogs", "EnableLogging", "DisableLogging"}));

    const vfConsoleCmdGroup* tak = vfConsoleCmdGroup::GetBaseGroup()->FindSubGroupNoCase("Tak");
    ASSERT_NE(tak, nullptr);
    EXPECT_EQ(tak->GetFirstCommand(), nullptr);
    vfConsoleEngine engine;
    EXPECT_FALSE(engine.RunCommand("Tak", nullptr));
    EXPECT_EQ(engine.GetErrorMsg(), "Invalid syntax: command not found");
}

} // namespace
} // namespace contest
