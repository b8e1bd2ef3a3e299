// Python code calling the engine module's utility functions, with a script
// modifier from an engine-written page running xUtility (which takes control
// key events) and one running xRecorder (which does not): the console
// command events and their flags, timer callbacks one a frame, control-event
// subscriptions as the input interface manager sees them, the forced cursor,
// log dumps, localized text from a file the localization writer wrote, the
// logging level and the folders and files scripts may reach.
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyKey.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voTimeMsg.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNetClient/voNetClientMsgScreener.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"
#include "voPlate.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Short Python snippets run against a loaded script page, and the tests look at what comes out the
// other side: messages caught by recording receivers, state in the engine's managers, or files on
// disk. The fixture puts the script instance, the two script modifiers' keys and two plain
// receivers' keys into Python as global names, so a snippet can name any of them. Messages from a
// snippet are queued, so a test runs the dispatch queue before it looks at its receivers. User
// data is redirected to a temporary place during static initialization, before any test body runs.
// Several tests change process-wide state, such as singletons, cursor flags and the logging level,
// and put it back before they end.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

namespace fs = std::filesystem;

using Case = test::ScriptCase;
// Each case pairs a Python expression with the text expected from it: the value as str() gives it,
// or "ExceptionType: message" when it raises. An empty text is therefore checked through repr(),
// where it shows as ''.
constexpr auto Check = test::CheckScript;

// Makes name a vtKey of key in "__main__".
void Bind(const char* name, const voKey& key) {
    // The dictionary takes its own reference to the object, so obj may drop its one on return. The
    // ASSERTs here leave Bind alone, not the SetUp that called it.
    pyObjectRef obj(pyKey::NewCopy(key));
    ASSERT_TRUE(obj);
    ASSERT_EQ(
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name, obj.Get()), 0);
}

// Loads one scene object, Panel, that carries both script modifiers, and gives the tests a way to
// hear whole message classes through fReceiver. Its script names live in "__main__", which is why
// TearDown has to clear them.
class UtilityTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        // The snippets use the engine module's functions without a prefix, and reach loaded script
        // modules through sys.modules and paths through pathlib. These imports have to come before
        // any of them.
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys, pathlib\n"));
        const voKey panel = AddSceneObject("Panel");
        AddScriptMod("cPyUtility", "xUtility", {}, {panel});
        AddScriptMod("cPyRecorder", "xRecorder", {}, {panel});
        // The object and both modifiers have to be added before the pages are written, because
        // LoadObject then brings them back from what was written.
        WritePages();
        ASSERT_NE(LoadObject("Panel"), nullptr);
        fUtility = LoadedScriptMod("cPyUtility");
        fRecorder = LoadedScriptMod("cPyRecorder");
        ASSERT_NE(fUtility, nullptr);
        ASSERT_NE(fRecorder, nullptr);
        // A loaded script's module is registered under the object's name followed by the
        // modifier's name, as in "Panel" + "cPyUtility". u and r are keys, while ui is the script
        // instance whose methods wrap the utility functions. ExecScript returns the error text, so
        // an empty string means the code ran without raising.
        ASSERT_EQ(test::ExecScript("u = sys.modules['PanelcPyUtility'].glue_inst.key\n"
                                   "r = sys.modules['PanelcPyRecorder'].glue_inst.key\n"
                                   "ui = sys.modules['PanelcPyUtility'].glue_inst\n"),
                  "");

        fReceiver = new test::RecordingReceiver;
        // These receivers are keyed objects but not script modifiers, so the tests can tell
        // functions that take any key from functions that need a script.
        fReceiverKey = fMgr->NewKey("Receiver", fReceiver, kScriptLoc);
        fOther = new test::RecordingReceiver;
        fOtherKey = fMgr->NewKey("Other", fOther, kScriptLoc);
        fKeys.push_back(fReceiverKey);
        fKeys.push_back(fOtherKey);
        Bind("rk", fReceiverKey);
        Bind("ok", fOtherKey);
    }
    void TearDown() override {
        // The order matters. The Python names hold key objects and are released first, the
        // dispatch registrations are undone while fReceiverKey is still set, and the base fixture
        // tears down after the fixture's own keys are cleared.
        EXPECT_TRUE(test::RunScript("u = r = rk = ok = ui = None\n"));
        UnRegister();
        fReceiverKey = voKey();
        fOtherKey = voKey();
        ScriptPageFixture::TearDown();
    }

    // The receiver hears every message of the class.
    void Listen(uint16_t classIndex, bool exact) {
        // An exact registration hears just the named class, the other form its derived classes
        // too. The choice is stored with the class index because a registration has to be undone
        // by the matching call.
        if (exact)
            crgResMgr::Dispatch()->RegisterForExactType(classIndex, fReceiverKey);
        else
            crgResMgr::Dispatch()->RegisterForType(classIndex, fReceiverKey);
        fListening.push_back({classIndex, exact});
    }
    void UnRegister() {
        for (const auto& [classIndex, exact] : fListening) {
            if (exact)
                crgResMgr::Dispatch()->UnRegisterForExactType(classIndex, fReceiverKey);
            else
                crgResMgr::Dispatch()->UnRegisterForType(classIndex, fReceiverKey);
        }
        // Emptying the list makes a second call harmless, since nothing is then unregistered
        // twice.
        fListening.clear();
    }
    voPythonFileMod* fUtility = nullptr;
    voPythonFileMod* fRecorder = nullptr;
    test::RecordingReceiver* fReceiver = nullptr; // its key owns it
    test::RecordingReceiver* fOther = nullptr;
    voKey fReceiverKey;
    voKey fOtherKey;
    // Pairs of class index and exact flag, one for each Listen call not yet undone.
    std::vector<std::pair<uint16_t, bool>> fListening;
};

// ---------------------------------------------------------------------------
// Console

TEST_F(UtilityTest, ConsoleCommandsGoOutAsControlEventsWithTheirFlags) {
    // The values of one control event, copied out while it is being delivered, so that the checks
    // after the queue has run do not depend on the message still existing.
    struct Seen {
        uint32_t fFlags;
        std::string fCmd;
        int32_t fEvent, fCode;
        bool fActivated;
        float fPct;
        crPoint3 fTurnTo;
    };
    std::vector<Seen> seen;
    fReceiver->fOnReceive = [&seen](voMessage* msg) {
        if (auto* ev = voControlEventMsg::ConvertNoRef(msg))
            seen.push_back({ev->GetAllBCastFlags(), ev->GetCmdString().c_str(), ev->GetEvent(),
                            ev->GetControlCode(), ev->ControlActivated(), ev->GetPct(),
                            ev->GetTurnToPt()});
    };
    Listen(voControlEventMsg::Index(), false);

    // Without a network application nothing marks the net forms sent.
    EXPECT_EQ(test::ExecScript("ui.console('Game.Say hello')\n"
                               "ui.console('Game.Wave', 0)\n"
                               "ui.console('Game.Wave', 1)\n"),
              "");
    // The three commands are waiting in the queue until this call, and they come out in the order
    // the script issued them.
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(seen.size(), 3u);
    // In order: the local command, the network command, and the network command with a true second
    // argument. The second value is the first plus 64 (2065 + 64 = 2129), and the forced form adds
    // 512 more (2129 + 512 = 2641).
    const uint32_t expected[] = {2065, 2129, 2641};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].fFlags, expected[i]);
        EXPECT_EQ(seen[i].fEvent, -1);
        EXPECT_EQ(seen[i].fCode, 40);
        EXPECT_TRUE(seen[i].fActivated);
        EXPECT_EQ(seen[i].fPct, 1.0f);
        EXPECT_EQ(seen[i].fTurnTo, crPoint3(0.f, 0.f, 0.f));
    }
    EXPECT_EQ(seen[0].fCmd, "Game.Say hello");
    EXPECT_EQ(seen[2].fCmd, "Game.Wave");

    // With one, only the net forms reach it, with the flags they were sent
    // with; the local copy arrives marked sent. Whether the command runs
    // (only while playing) is the developer console's decision.
    seen.clear();
    // The application double exists from here to the end of the test body, so the block above ran
    // without one and the commands below run with one.
    test::NetAppScope app;
    std::vector<uint32_t> toNetwork;
    // The flags are copied inside the hook because the state at sending is what counts: the event
    // delivered locally has kNetSent added.
    app->fOnGameMessage = [&toNetwork](voMessage* msg) {
        toNetwork.push_back(msg->GetAllBCastFlags());
    };
    // Two rounds of three commands give six local events, of which the two network commands of
    // each round also reach the application, four in all. Both rounds give the same flags, so
    // sending does not depend on the playing flag. The last command passes 5 and still gets 2641,
    // so a nonzero number other than 1 also counts as true.
    for (bool playing : {false, true}) {
        app->SetFlagsBit(voNetClientApp::kPlayingGame, playing);
        EXPECT_EQ(test::ExecScript("ui.console('Game.Say hello')\nui.console('Game.Wave', 0)\n"
                                   "ui.console('Game.Wave', 5)\n"),
                  "");
    }
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(toNetwork, (std::vector<uint32_t>{2129, 2641, 2129, 2641}));
    EXPECT_EQ(app->fSentClasses, std::vector<std::string>(4, "voControlEventMsg"));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].fFlags, 2065u);
    EXPECT_EQ(seen[1].fFlags, 2129u | voMessage::kNetSent);
}

// A command sent to every client arrives at the others as it left: each
// client's screener lets it run only when it is one of the safe commands.
TEST_F(UtilityTest, ANetworkConsoleCommandPassesOtherClientsOnlyWhenSafe) {
    test::NetAppScope app;
    app->SetFlagsBit(voNetClientApp::kPlayingGame, true);
    std::vector<crRef<voMessage>> toNetwork;
    // The references keep the messages alive after the queue has been processed, since they are
    // written to a stream further down.
    app->fOnGameMessage = [&toNetwork](voMessage* msg) { toNetwork.emplace_back(msg); };
    EXPECT_EQ(test::ExecScript("VtConsoleNet('Nav.PageInNode Page01', 0)\n"
                               "VtConsoleNet('Console.Quit', 1)\n"
                               "VtConsoleNet('Nav.PageInNode Page01;Console.Quit', 0)\n"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(toNetwork.size(), 3u);

    voNetClientMsgScreener screener;
    const voNetClientMsgScreener::Sender player{true, 0, {}};
    // The second command is refused although it was sent with the force argument set. The third
    // starts with the very command that is allowed on its own, yet is refused because another is
    // chained to it after the semicolon, so the screener cannot be satisfied by a safe beginning.
    const bool allowed[] = {true, false, false};
    for (size_t i = 0; i < toNetwork.size(); ++i) {
        SCOPED_TRACE(i);
        // What the other client reads from the record this one wrote.
        crRAMStream stream;
        toNetwork[i]->Write(&stream, fMgr);
        stream.Rewind();
        crRef<voControlEventMsg> arrived(new voControlEventMsg, crStealRef);
        arrived->Read(&stream, fMgr);
        // Comparing the command first shows that the text survived the stream, so a refusal below
        // is about the command itself and not about damaged data.
        EXPECT_EQ(arrived->GetCmdString(),
                  voControlEventMsg::ConvertNoRef(toNetwork[i].Get())->GetCmdString());
        EXPECT_EQ(screener.AllowIncomingMessage(arrived.Get(), &player), allowed[i]);
    }
}

// ---------------------------------------------------------------------------
// Timers

TEST_F(UtilityTest, TimerCallbacksFireOneAFrameAndClearOnlyTheirKey) {
    test::GameClock clock;
    std::vector<int32_t> receiverIds, otherIds;
    // Builds a hook that appends the id of each timer message to the given list and ignores other
    // messages. The list is taken by pointer, so the two receivers can share the code and still
    // keep separate lists.
    auto note = [](std::vector<int32_t>* out) {
        return [out](voMessage* msg) {
            if (auto* timer = voTimerCallbackMsg::ConvertNoRef(msg))
                out->push_back(timer->fID);
        };
    };
    fReceiver->fOnReceive = note(&receiverIds);
    fOther->fOnReceive = note(&otherIds);
    // Runs the queue, then hands over the ids collected so far and leaves the list empty, so each
    // call reports only what arrived since the one before.
    auto ids = [](std::vector<int32_t>& seen) {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(seen, {});
    };
    // One frame as the timer manager sees it: a time message, followed by the queue, which
    // delivers whatever callback the manager sent in answer.
    auto frame = [] {
        crgResMgr::Dispatch()->MsgSend(new voTimeMsg(voKey(), voKey(), nullptr, nullptr));
        crgResMgr::Dispatch()->MsgQueueProcess();
    };

    // Time 0: due now, yet sent only by the next time message.
    EXPECT_EQ(test::ExecScript("ui.timer(rk, 0, 1)\n"), "");
    EXPECT_TRUE(ids(receiverIds).empty());
    frame();
    EXPECT_EQ(ids(receiverIds), std::vector<int32_t>{1});

    // Three due in the same frame go out in three frames, the earliest first.
    EXPECT_EQ(test::ExecScript("ui.timer(rk, 0.7, 4)\nui.timer(ok, 0.6, 3)\n"
                               "ui.timer(rk, 0.5, 2)\n"),
              "");
    clock.Advance(1.0);
    std::vector<int32_t> order;
    for (int i = 0; i < 3; ++i) {
        frame();
        for (int32_t id : ids(receiverIds))
            order.push_back(id);
        for (int32_t id : ids(otherIds))
            order.push_back(id);
        // This check also makes the combined order meaningful. The receivers keep separate lists,
        // and the first is read before the second, so two callbacks in one frame could be joined
        // in the wrong order.
        EXPECT_EQ(order.size(), static_cast<size_t>(i + 1)) << "one a frame";
    }
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 4}));
    const voTimerCallbackManager* mgr = vogTimerCallbackMgr::Mgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->GetNumCallbacks(), 0u);

    // Clearing one key's callbacks leaves the other key's.
    EXPECT_EQ(test::ExecScript("ui.timer(rk, 0.5, 5)\nui.timer(ok, 0.6, 6)\n"
                               "ui.timer(rk, 0.7, 7)\nui.clearTimers(rk)\n"),
              "");
    // Ids 5 and 7 belong to rk and are gone, which leaves id 6 for ok.
    EXPECT_EQ(mgr->GetNumCallbacks(), 1u);
    clock.Advance(1.0);
    // One callback is left, but three frames are run: with one callback sent a frame, any that had
    // wrongly survived the clearing would also have time to show up.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(ids(receiverIds).empty());
    EXPECT_EQ(ids(otherIds), std::vector<int32_t>{6});

    // The script modifier's own key is an ordinary receiver.
    EXPECT_EQ(test::ExecScript("ui.timer(u, 0, 9)\nui.clearTimers(u)\n"), "");
    EXPECT_EQ(mgr->GetNumCallbacks(), 0u);
}

// ---------------------------------------------------------------------------
// Control events

TEST_F(UtilityTest, ControlEventSubscriptionsReachTheInputInterfaceManager) {
    auto* input = new voInputInterfaceMgr; // its fixed key holds it after Init
    input->Init();
    // Shuts the manager down when the test body ends, before the fixture's TearDown. It asks for
    // the current instance instead of keeping a pointer, and does nothing if there is none.
    struct Shut {
        ~Shut() {
            if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
                mgr->Shutdown();
        }
    } shut;
    std::vector<std::string> seen;
    fReceiver->fOnReceive = [&seen](voMessage* msg) {
        // Each message becomes one line of flags in hex, sender and action, for example "0x808
        // cPyUtility add". The sender matters because it is the key being subscribed, not the
        // script that made the call. Anything without kAdd is written as "remove".
        if (auto* cmd = voCmdIfaceModMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("{#x} {} {}", cmd->GetAllBCastFlags(),
                                      cmd->GetSender() ? cmd->GetSender()->GetName() : "nil",
                                      cmd->Cmd(voCmdIfaceModMsg::kAdd) ? "add" : "remove")
                               .c_str());
    };
    Listen(voCmdIfaceModMsg::Index(), true);
    // Names the manager's current receivers in its own order, so the tests check the effect on the
    // manager as well as the messages sent to it.
    auto receivers = [input] {
        std::vector<std::string> out;
        for (const voKey& key : input->GetReceivers())
            out.emplace_back(key->GetName().c_str());
        return out;
    };

    // Only a script that defines OnControlKeyEvent is enabled.
    EXPECT_EQ(test::ExecScript("ui.controlKeys(r, True)\nui.controlKeys(rk, True)\n"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(test::ExecScript("ui.controlKeys(u, True)\nui.controlKeys(u, True)\n"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Enabling twice sends two messages. It is the manager that drops the duplicate, not the
    // script function.
    EXPECT_EQ(seen, std::vector<std::string>(2, "0x808 cPyUtility add"));
    EXPECT_EQ(receivers(), std::vector<std::string>{"cPyUtility"}) << "added once";

    // Disabling needs a script modifier, not the method; VtGetControlEvents
    // needs neither.
    seen.clear();
    EXPECT_EQ(test::ExecScript("ui.controlKeys(rk, False)\nui.controlKeys(r, False)\n"
                               "ui.controlEvents(True, r)\nui.controlEvents(1, rk)\n"
                               "ui.controlKeys(u, False)\n"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Five calls give four messages: the first, for the plain receiver, sends nothing. The
    // recorder's remove goes out even though it was never subscribed, and the manager accepts
    // that. The add that follows then puts the recorder ahead of the plain receiver in the list.
    EXPECT_EQ(seen, (std::vector<std::string>{"0x808 cPyRecorder remove", "0x808 cPyRecorder add",
                                              "0x808 Receiver add", "0x808 cPyUtility remove"}));
    EXPECT_EQ(receivers(), (std::vector<std::string>{"cPyRecorder", "Receiver"}));
    seen.clear();
    EXPECT_EQ(test::ExecScript("ui.controlEvents(0, r)\n"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(seen, std::vector<std::string>{"0x808 cPyRecorder remove"});
    EXPECT_EQ(receivers(), std::vector<std::string>{"Receiver"});
}

// ---------------------------------------------------------------------------
// Cursor and window

TEST_F(UtilityTest, TheForcedCursorIsShownAgainOnlyByTheForcedShow) {
    crG3DDeviceModeRecord record;
    voNullPipeline pipe(nullptr, 0, &record); // its plate manager makes cursors
    // The hidden state is static and outlives a device, so the test starts from a known shown
    // state and leaves the cursor shown at its end.
    voMouseDevice::ShowCursor(true);
    {
        voMouseDevice mouse;
        // Gives this device a plate right away, so that the visibility of the plate can be
        // compared with the static flag at every step.
        mouse.CreateCursor(mouse.GetCursorID());
        ASSERT_NE(mouse.GetCursorPlate(), nullptr);
        EXPECT_TRUE(mouse.GetCursorPlate()->IsVisible());

        EXPECT_EQ(test::ExecScript("VtForceCursorShown()\n"), "");
        EXPECT_FALSE(voMouseDevice::IsCursorHidden()) << "a show without a hide does nothing";
        EXPECT_EQ(test::ExecScript("VtForceCursorHidden()\n"), "");
        EXPECT_TRUE(voMouseDevice::IsCursorHidden());
        EXPECT_FALSE(mouse.GetCursorPlate()->IsVisible());
        voMouseDevice::ShowCursor(); // the engine's own show
        EXPECT_TRUE(voMouseDevice::IsCursorHidden()) << "the script's hide overrides it";
        EXPECT_EQ(test::ExecScript("VtForceCursorShown()\n"), "");
        EXPECT_FALSE(voMouseDevice::IsCursorHidden());
        EXPECT_TRUE(mouse.GetCursorPlate()->IsVisible());
    }
    {
        // A device without a plate gets one from its cursor id.
        voMouseDevice mouse;
        // Hiding does not create a plate, and showing does. The device of the block above is gone
        // by now, so the plate cannot be left over from it.
        EXPECT_EQ(test::ExecScript("VtForceCursorHidden()\n"), "");
        EXPECT_EQ(mouse.GetCursorPlate(), nullptr);
        EXPECT_EQ(test::ExecScript("VtForceCursorShown()\n"), "");
        ASSERT_NE(mouse.GetCursorPlate(), nullptr);
        EXPECT_TRUE(mouse.GetCursorPlate()->IsVisible());
    }
    // Without a device only the flags change.
    EXPECT_EQ(test::ExecScript("VtForceCursorHidden()\n"), "");
    EXPECT_TRUE(voMouseDevice::IsCursorHidden());
    EXPECT_EQ(test::ExecScript("VtForceCursorShown()\n"), "");
    EXPECT_FALSE(voMouseDevice::IsCursorHidden());
}

// ---------------------------------------------------------------------------
// Logs and text

TEST_F(UtilityTest, LogsAreDumpedOnlyIntoAPlainSubFolderOfTheLogFolder) {
    const fs::path logDir = test::LogDir();
    voStatusLog::AddLineS("dumptest.log", "a line to copy");
    // The log's file on disk has a number put before the extension, so "dumptest.log" is looked
    // for as "dumptest.0.log" both here and in the dumped copy.
    ASSERT_TRUE(fs::exists(logDir / "dumptest.0.log"));
    Check({
        {"VtDumpLogs('dumped')", "True"},
        {"VtDumpLogs('../outside')", "False"},
        {"VtDumpLogs('a/b')", "False"},
        {"VtDumpLogs('..')", "False"},
        {"VtDumpLogs('')", "False"},
        {"VtDumpLogs(5)", "TypeError: VtDumpLogs expects a string"},
    });
    EXPECT_TRUE(fs::exists(logDir / "dumped" / "dumptest.0.log"));
    EXPECT_FALSE(fs::exists(logDir.parent_path() / "outside"));
    EXPECT_FALSE(fs::exists(logDir / "a"));
}

TEST_F(UtilityTest, LocalizedStringsComeFromTheManagerWithTheirArguments) {
    // No manager: every name gives an empty text; the arguments are still
    // checked.
    ASSERT_FALSE(vfLocalizationMgr::InstanceValid());
    constexpr const char* kError =
        "TypeError: VtGetLocalizedString expects a string and a list of strings";
    Check({
        {"repr(ui.localized('Foo.S.E'))", "''"},
        {"repr(ui.localized('Foo.S.E', None))", "''"},
        {"ui.localized('')", kError},
        {"ui.localized(5)", kError},
        {"ui.localized('Foo.S.E', ('a',))", kError},
        {"ui.localized('Foo.S.E', 'a')", kError},
    });

    // A ".loc" file as the localization editor writes it.
    test::TempDir empty, data;
    // The editor starts on an empty folder, so the database it writes holds just the elements
    // added here. The output goes to a second folder, and the file is named by the first part of
    // the element name and the language: "Foo" + "English".
    vfLocalizationDataMgr::Initialize(empty.Path().c_str());
    vfLocalizationDataMgr& editor = *vfLocalizationDataMgr::Instance();
    ASSERT_TRUE(editor.AddElement("Foo.S.E"));
    ASSERT_TRUE(editor.SetElementPlainTextData("Foo.S.E", "English", "<%1s|%2s|%3s|%4s>"));
    ASSERT_TRUE(editor.AddElement("Foo.S.Plain"));
    ASSERT_TRUE(editor.SetElementPlainTextData("Foo.S.Plain", "English", "Hello"));
    ASSERT_TRUE(editor.WriteDatabaseToDisk(data.Path().c_str()));
    // The editor is closed before the manager opens the folder, so the texts below can have come
    // only from the file.
    vfLocalizationDataMgr::Shutdown();
    ASSERT_TRUE(fs::exists(data / "FooEnglish.loc"));

    vfLocalizationMgr::Initialize(data.Path().c_str());
    ASSERT_TRUE(vfLocalizationMgr::InstanceValid());
    // The text is "<%1s|%2s|%3s|%4s>". With [None, 'x', 5], None gives nothing, 'x' is inserted,
    // the number becomes INVALID ARG, and the fourth place, which has no argument, stays empty:
    // "<|x|INVALID ARG|>". A lone surrogate has no UTF-8 form, so Python's own encoding error
    // reaches the script instead of the function's usual text.
    Check({
        {"ui.localized('Foo.S.Plain')", "Hello"},
        {"ui.localized('Foo.S.E', [None, 'x', 5])", "<|x|INVALID ARG|>"},
        {"ui.localized('Foo.S.E', [])", "<|||>"},
        {"repr(ui.localized('Foo.S.Missing'))", "''"},
        {"ui.localized('Foo.S.E', ['\\ud800'])",
         "UnicodeEncodeError: 'utf-8' codec can't encode character '\\ud800' in position 0: "
         "surrogates not allowed"},
    });
    // The manager is a process-wide singleton, and the start of this test requires that none
    // exists, so it must not stay behind.
    vfLocalizationMgr::Shutdown();
}

TEST_F(UtilityTest, TheLoggingLevelKeepsTheLow32Bits) {
    // Values wrap modulo 2**32: -1 becomes 4294967295, and 2**32 + 2 becomes 2. A float or a
    // string raises and leaves the level as it was, which the last read shows.
    Check({
        {"VtGetPythonLoggingLevel()", "3"},
        {"VtSetPythonLoggingLevel(-1)", "None"},
        {"VtGetPythonLoggingLevel()", "4294967295"},
        {"VtSetPythonLoggingLevel(2**32 + 2)", "None"},
        {"VtGetPythonLoggingLevel()", "2"},
        {"VtSetPythonLoggingLevel(1.5)",
         "TypeError: VtSetPythonLoggingLevel expects an unsigned long"},
        {"VtSetPythonLoggingLevel('x')",
         "TypeError: VtSetPythonLoggingLevel expects an unsigned long"},
        {"VtGetPythonLoggingLevel()", "2"},
    });
    EXPECT_EQ(koMisc::fPythonLoggingLevel, 2u);
    // The level is a static member that outlives the script page, so it is put back for the tests
    // that run afterwards.
    koMisc::fPythonLoggingLevel = koMisc::kErrorLevel;
}

// ---------------------------------------------------------------------------
// Folders and files

TEST_F(UtilityTest, FoldersAndFilesStayInsideTheUserDataDirectory) {
    const fs::path user = voFileSystem::GetUserDataPath().AsString().c_str();
    test::TempDir outside;
    // Relative names are taken from the user data directory, and str, bytes and Path objects are
    // accepted. The outside folder and "/" do exist, so False from the existence check means "not
    // there or not within reach". A path that leads out gives False, while an argument of the
    // wrong type raises.
    Check({
        {"VtGetUserPath() == " + std::string("'") + user.string() + "'", "True"},
        {"VtGetInitPath()", voFileSystem::GetInitPath().AsString().c_str()},
        {"ui.makeDir('made/with/parents')", "True"},
        {"ui.exists('made/with')", "True"},
        {"ui.exists(pathlib.Path(VtGetUserPath()) / 'made' / 'with' / 'parents')", "True"},
        {"ui.exists(b'made')", "True"},
        {"ui.exists('made/none')", "False"},
        {"ui.makeDir('../x')", "False"},
        {"ui.exists('../x')", "False"},
        {"ui.makeDir('" + (outside / "deep") + "')", "False"},
        {"ui.exists('" + outside.Path().string() + "')", "False"},
        {"ui.exists('/')", "False"},
        {"ui.makeDir('')", "False"},
        {"ui.makeDir(None)", "TypeError: VtCreateDir expects a pathlike object or string"},
        {"ui.exists(3)", "TypeError: VtFileExists expects a pathlike object or string"},
    });
    EXPECT_TRUE(fs::is_directory(user / "made" / "with" / "parents"));
    EXPECT_FALSE(fs::exists(user.parent_path() / "x"));
    EXPECT_FALSE(fs::exists(outside / "deep"));

    // A link inside that leads out does not count as inside.
    fs::create_symlink(outside.Path(), user / "escape");
    // The link itself is there under the user directory, yet it is reported as not existing,
    // because what counts is the place it leads to. Creating a folder through it is refused for
    // the same reason.
    Check({
        {"ui.makeDir('escape/y')", "False"},
        {"ui.exists('escape')", "False"},
    });
    EXPECT_FALSE(fs::exists(outside / "y"));
    // This removes the link and not the folder it points to. The user directory is shared by the
    // tests in this program, so the link should not stay in it.
    fs::remove(user / "escape");
}

// ---------------------------------------------------------------------------
// Texts

TEST_F(UtilityTest, ScriptsSeeTheExactTexts) {
    // Scripts can depend on these texts, so a change in wording counts as a change in behavior.
    // The number 300 is refused as the second argument of VtConsoleNet, though 5 is accepted
    // elsewhere, so that argument is not simply tested for truth. The long case reads all the doc
    // strings in one expression and compares the list's repr, which is why texts containing an
    // apostrophe stand in double quotes and the others in single ones.
    Check({
        {"VtConsole(5)", "TypeError: VtConsole expects a string"},
        {"VtConsoleNet('x')", "TypeError: VtConsoleNet expects a string and a boolean"},
        {"VtConsoleNet('x', 300)", "TypeError: VtConsoleNet expects a string and a boolean"},
        {"VtAtTimeCallback(rk, 1.0)",
         "TypeError: VtAtTimeCallback expects a vtKey, a float, and an int"},
        {"VtAtTimeCallback(None, 1.0, 1)",
         "TypeError: VtAtTimeCallback expects a vtKey, a float, and an int"},
        {"VtClearTimerCallbacks(1)", "TypeError: VtClearTimerCallbacks expects a vtKey"},
        {"VtEnableControlKeyEvents(None)", "TypeError: VtEnableControlKeyEvents expects a vtKey"},
        {"VtDisableControlKeyEvents()", "TypeError: VtDisableControlKeyEvents expects a vtKey"},
        {"VtGetControlEvents(rk, 1)",
         "TypeError: VtGetControlEvents expects a boolean and a vtKey"},
        {"VtFlashWindow(1)", "TypeError: Vosmar.VtFlashWindow() takes no arguments (1 given)"},
        {"[(f, getattr(sys.modules['Vosmar'], f).__doc__) for f in ('VtConsole', 'VtConsoleNet', "
         "'VtAtTimeCallback', 'VtClearTimerCallbacks', 'VtEnableControlKeyEvents', "
         "'VtDisableControlKeyEvents', 'VtGetControlEvents', 'VtForceCursorHidden', "
         "'VtForceCursorShown', 'VtFlashWindow', 'VtDumpLogs', 'VtGetLocalizedString', "
         "'VtSetPythonLoggingLevel', 'VtGetPythonLoggingLevel', 'VtCreateDir', 'VtGetUserPath', "
         "'VtGetInitPath', 'VtFileExists')]",
         "[('VtConsole', \"Params: command\\nThis will execute 'command' as if it were typed into "
         "the Vosmar console.\"), ('VtConsoleNet', \"Params: command,netForce\\nThis will execute "
         "'command' on the console, over the network, on all clients.\\nIf 'netForce' is true "
         "then force command to be sent over the network.\"), ('VtAtTimeCallback', \"Params: "
         "selfkey,time,id\\nThis will create a timer callback that will call OnTimer when "
         "complete\\n- 'selfkey' is the vtKey of the PythonFile component\\n- 'time' is how much "
         "time from now (in seconds) to call back\\n- 'id' is an integer id that will be "
         "returned in the OnTimer call\"), ('VtClearTimerCallbacks', 'Params: key\\nThis will "
         "remove timer callbacks to the specified key'), ('VtEnableControlKeyEvents', 'Params: "
         "selfKey\\nEnable control key events to call "
         "OnControlKeyEvent(controlKey,activateFlag)'), ('VtDisableControlKeyEvents', 'Params: "
         "selfKey\\nDisable the control key events from calling OnControlKeyEvent'), "
         "('VtGetControlEvents', 'Params: on, key\\nRegisters or unregisters for control event "
         "messages'), ('VtForceCursorHidden', \"Forces the cursor to hide, overriding "
         "everything.\\nOnly call if other methods won't work. The only way to show the cursor "
         "after this call is VtForceMouseShown()\"), ('VtForceCursorShown', \"Forces the cursor "
         "to show, overriding everything.\\nOnly call if other methods won't work. This is the "
         "only way to show the cursor after a call to VtForceMouseHidden()\"), "
         "('VtFlashWindow', 'Flashes the client window if it is not focused'), ('VtDumpLogs', "
         "'Params: folder\\nDumps all current log files to the specified folder (a sub-folder to "
         "the log folder)'), ('VtGetLocalizedString', 'Params: name, arguments=None\\nReturns "
         "the localized string specified by name (format is Age.Set.Name) and substitutes the "
         "arguments in the list of strings passed in as arguments.'), "
         "('VtSetPythonLoggingLevel', 'Params: level\\nSets the current level of python "
         "logging'), ('VtGetPythonLoggingLevel', 'Returns the current level of python logging'), "
         "('VtCreateDir', 'Params: directory\\nCreates the directory and all parent folders. "
         "Returns false on failure'), ('VtGetUserPath', \"Returns the path to the client's root "
         "user directory.\"), ('VtGetInitPath', \"Returns the path to the client's init "
         "directory.\"), ('VtFileExists', 'Params: filename\\nReturns true if the specified file "
         "exists')]"},
    });
}

} // namespace
