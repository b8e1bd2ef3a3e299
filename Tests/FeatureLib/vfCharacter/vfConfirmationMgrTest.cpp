// The confirmation manager over a "TakYesNo" page written by the page
// writer and read by the real resource manager, with the real GUI manager,
// timer callback manager and input interface manager: the four layouts
// with their localized labels, the answer of each button, one question at
// a time with the half-second pause, quitting and logging out, key
// callbacks told through a notify message, cancelling everything when the
// in-game device goes, and a dialog hidden or destroyed before its answer.
#include "vfCharacter/vfConfirmationMgr.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnInputCore/voKeyDef.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voPipeline/voPostEffectMod.h"
#include "voScene/voSceneNode.h"

#include <map>
#include <optional>

namespace {

using M = vfConfirmationMgr;
using Result = voConfirmationMsg::Result;
using Type = voConfirmationMsg::Type;

// The network client as the manager sees it, noting the game messages
// addressed to it.
class NetApp : public test::NetAppDouble {
public:
    // Takes link messages out of the stream and keeps each as one line: age file name, spawn point
    // title, spawn point name, flags. The last number is the message's flags, not the player id.
    // Other messages go on to the base double.
    bool MsgReceive(voMessage* msg) override {
        if (auto* link = voLinkToAgeMsg::ConvertNoRef(msg)) {
            fLinks.push_back(
                ST::format("{} {} {} {}", link->GetAgeLink()->GetAgeInfo()->GetAgeFilename(),
                           link->GetAgeLink()->SpawnPoint().GetTitle(),
                           link->GetAgeLink()->SpawnPoint().GetName(), link->GetFlags())
                    .c_str());
            return true;
        }
        return NetAppDouble::MsgReceive(msg);
    }
    std::vector<std::string> fLinks;
};

// The fixture drives the manager from outside: Ask sends a question by type, Arrive loads the
// dialog page, Click, ExitKey and Wait answer it or let the pause run out. Answers end in fResults
// and fOrder. Most helpers run the message queue before they return, so a test can check the
// effects on its next line.
class ConfirmationTest : public test::PageResMgrFixture {
protected:
    // The dialog's page is kept apart from the receivers' page, so the dialog can be unloaded and
    // loaded again while the receivers stay registered.
    static constexpr voLocation kLoc = voLocation(0x1C0);
    static constexpr voLocation kOwnLoc = voLocation(0x1C1);

    // The order matters: the receivers, the network client, the GUI and input managers, the label
    // texts and the dialog page are all in place before the confirmation manager starts.
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kOwnLoc, "Test", "Receivers"));
        // This recorder sits under the client's fixed key. It reads no page, so a dialog that was
        // asked for stays unloaded until Arrive runs, and AskFirst can see the waiting state.
        auto* client = new test::RecordingReceiver;
        fOwnKeys.push_back(client->RegisterAs(kClient_KEY));
        fConsole = new test::RecordingReceiver;
        fOwnKeys.push_back(fMgr->NewKey("Console", fConsole, kOwnLoc));
        // The quit line reaches the recorder through this registration by type; it is not
        // addressed to the recorder's key.
        Dispatch()->RegisterForExactType(voConsoleMsg::Index(), fConsole->GetKey());
        fConsole->fOnReceive = [this](voMessage* msg) {
            if (auto* c = voConsoleMsg::ConvertNoRef(msg))
                fOrder.push_back(ST::format("console {} {}", c->GetCmd(), c->GetString()).c_str());
        };
        fScript = new test::RecordingReceiver;
        fOwnKeys.push_back(fMgr->NewKey("Script", fScript, kOwnLoc));
        // Turns a notify message into one line, such as "notify state 1 YesNo=1". Messages of
        // other types are ignored.
        fScript->fOnReceive = [this](voMessage* msg) {
            auto* n = voNotifyMsg::ConvertNoRef(msg);
            if (!n)
                return;
            std::string heard = "notify state " + std::to_string(int(n->fState));
            for (size_t i = 0; i < n->GetEventCount(); ++i) {
                // Event records of another kind give a null cast and are left out of the line. The
                // value is read as an integer.
                auto* v = dynamic_cast<proVariableEventData*>(n->GetEventRecord(i));
                if (v)
                    heard +=
                        " " + std::string(v->fName.c_str()) + "=" + std::to_string(v->fNumber.i);
            }
            // The suffix makes the exact comparison in the key test fail if the message was marked
            // to go over the network.
            heard += n->HasBCastFlag(voMessage::kNetPropagate) ? " net" : "";
            fOrder.push_back(heard);
        };
        fNet = new NetApp;
        fOwnKeys.push_back(fMgr->NewKey("NetClient", fNet, kOwnLoc));
        voNetApp::SetInstance(fNet);

        fGUI = new vfGameGUIMgr;
        fOwnKeys.push_back(fGUI->RegisterAs(kGameGUIMgr_KEY));
        fInput = new voInputInterfaceMgr;
        fInput->Init(); // its fixed key holds it
        Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables));

        // The file must exist before the localization manager is initialized with its directory.
        fLocDir.WriteFile("Tak.loc", LocFile());
        vfLocalizationMgr::Initialize(fLocDir.Path().c_str());
        WriteDialogPage();
        vfConfirmationMgr::Init();
        ASSERT_NE(M::Instance(), nullptr);
    }
    // Undoes SetUp from the top down: the confirmation manager goes first, while the dialog, the
    // input manager and the network client it works with still exist. The queue is run between the
    // steps so that messages already sent are delivered before their receivers are unloaded.
    void TearDown() override {
        vfConfirmationMgr::Shutdown();
        // fDlg is null when a test never loaded the dialog or has already unloaded it.
        if (fDlg && fDlg->IsVisible())
            fDlg->Hide();
        Process();
        fInput->Shutdown();
        UnloadLoaded(fKeys);
        fKeys.clear();
        Process();
        // The global instance is cleared before the key that holds the network client is unloaded,
        // so it never points at a destroyed object.
        voNetApp::SetInstance(nullptr);
        for (const voKey& key : fOwnKeys)
            fMgr->Unload(key);
        fOwnKeys.clear();
        Process();
        vfLocalizationMgr::Shutdown();
        PageResMgrFixture::TearDown();
    }

    static voDispatchBase* Dispatch() { return crgResMgr::Dispatch(); }
    static void Process() { Dispatch()->MsgQueueProcess(); }
    // Sends and then runs the queue, so what the message sets off has happened when this returns.
    static void Send(voMessage* msg) {
        msg->Send();
        Process();
    }

    // The nesting of age, set and element gives the path of a text, for example
    // Tak.YesNoDialog.Delete, and "%1s" is the place of the first argument. There is no element
    // for the logout label, so the "Logout" the layout test expects does not come from this file.
    static std::string LocFile() {
        std::string elements;
        for (auto [name, text] : {std::pair("OKButton", "Okay"), std::pair("QuitButton", "Quit"),
                                  std::pair("NoButton", "No"), std::pair("YESButton", "Yes")})
            elements += std::string("<element name=\"") + name +
                        "\"><translation language=\"English\">" + text + "</translation></element>";
        std::string ask = "<element name=\"Delete\"><translation language=\"English\">"
                          "Delete %1s?</translation></element>";
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations><age name=\"Tak\">"
               "<set name=\"YesNoDialog\">" +
               elements + ask + "</set></age></localizations>\n";
    }

    // The dialog page: a scene node, a render modifier, the buttons 10, 11
    // and 62 and the text boxes 12, 60, 61 and 63, each on its own object,
    // and the modal dialog "TakYesNo" holding them.
    void WriteDialogPage() {
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GUI", "TakYesNo"));
        // The positions count: the scene node is keys[0] and the render modifier keys[1], and the
        // dialog below refers to them by index. Anything new belongs after these two.
        std::vector<voKey> keys;
        keys.push_back(fMgr->NewKey("YesNoNode", new voSceneNode, kLoc));
        auto* render = new voPostEffectMod;
        render->SetFovX(60.f);
        render->SetFovY(45.f);
        keys.push_back(fMgr->NewKey("YesNoRender", render, kLoc));
        std::vector<voKey> controls;
        for (uint32_t tag : {10u, 11u, 62u, 12u, 60u, 61u, 63u}) {
            auto* so = new voSceneObject;
            keys.push_back(fMgr->NewKey(ST::format("Obj{}", tag), so, kLoc));
            // The cast gives both arms of the conditional a common type; pointers to two sibling
            // classes would not compile.
            vfGUIControlMod* ctrl = (tag == 10 || tag == 11 || tag == 62)
                                        ? static_cast<vfGUIControlMod*>(new vfGUIButtonMod)
                                        : new vfGUITextBoxMod;
            ctrl->SetTagID(tag);
            // With this flag the control uses the dialog's handler, so a click on it reaches
            // whoever set a handler on the dialog.
            ctrl->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
            keys.push_back(fMgr->NewKey(ST::format("Ctrl{}", tag), ctrl, kLoc));
            controls.push_back(keys.back());
            so->AddModifier(ctrl);
        }
        auto* dlg = new vfGUIDialogMod;
        keys.push_back(fMgr->NewKey("TakYesNo", dlg, kLoc));
        dlg->SetName("TakYesNo");
        dlg->SetFlag(vfGUIDialogMod::kModal);
        dlg->SetRenderModKey(keys[1]);
        dlg->SetControlKeys(controls);
        dlg->SetSceneNodeKey(keys[0]);
        const std::string path = WritePageFile(keys, kLoc, "GUI", "TakYesNo");
        // The objects built here are dropped once the file is written. The ones the tests use are
        // then read from the page file, not left over from memory.
        for (const voKey& key : keys)
            fMgr->Unload(key);
        Process();
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    }
    // The client reads the page the GUI manager asked for.
    void Arrive() {
        // The whole page, as room loading reads it: the controls first.
        for (uint32_t tag : {10u, 11u, 62u, 12u, 60u, 61u, 63u}) {
            const bool button = tag == 10 || tag == 11 || tag == 62;
            // The class index is part of the name a key is found by, so a button and a text box
            // have to be looked up with different indices.
            const voKey ctrl = fMgr->FindKey(
                voUoid(kLoc, button ? vfGUIButtonMod::Index() : vfGUITextBoxMod::Index(),
                       ST::format("Ctrl{}", tag)));
            ASSERT_TRUE(ctrl);
            fKeys.push_back(ctrl);
            ctrl->VerifyLoaded();
        }
        const voKey key = fMgr->FindKey(voUoid(kLoc, vfGUIDialogMod::Index(), "TakYesNo"));
        ASSERT_TRUE(key);
        // The dialog is loaded last but put at the front, so it stands before its controls in the
        // list given to UnloadLoaded.
        fKeys.insert(fKeys.begin(), key);
        fDlg = vfGUIDialogMod::ConvertNoRef(key->VerifyLoaded());
        Process();
    }

    // Asks; the answer goes to fResults (or to fScript's key).
    void Ask(Type type, const char* text = "Sure?", bool toKey = false) {
        // The message takes either a key, which is told by a notify message, or a function, which
        // is called with the result. The function captures the text as a bare pointer, so the text
        // must outlive the answer; the tests pass string literals.
        voConfirmationMsg::Callback cb;
        if (toKey)
            cb = fScript->GetKey();
        else
            cb = std::function<void(Result)>([this, text](Result r) {
                fResults.push_back(int(r));
                fOrder.push_back(std::string("callback ") + text);
            });
        auto* msg = new voConfirmationMsg(text, type, std::move(cb));
        // The question names no receiver. It goes out by type and reaches the manager that way.
        msg->SetBCastFlag(voMessage::kBCastByType);
        Send(msg);
    }
    // The first question: the dialog loads and shows.
    void AskFirst(Type type, const char* text = "Sure?", bool toKey = false) {
        // Works only while the dialog is not loaded, because it expects the loading state right
        // after asking. Once the dialog is there, tests call Ask alone.
        Ask(type, text, toKey);
        EXPECT_EQ(M::Instance()->GetState(), M::State::WaitingForDialogLoad);
        Arrive();
        // A failed assertion inside Arrive leaves only Arrive, so the dialog is checked again here
        // before it is used.
        ASSERT_NE(fDlg, nullptr);
        EXPECT_EQ(M::Instance()->GetState(), M::State::WaitingForInput);
    }
    // Uses fDlg without a check, so it may be called only after Arrive.
    vfGUIControlMod* Ctrl(uint32_t tag) const { return fDlg->GetControlFromTag(tag); }
    // The tags of the visible controls, in tag order.
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> out;
        for (uint32_t tag : {10u, 11u, 12u, 60u, 61u, 62u, 63u})
            if (Ctrl(tag) && Ctrl(tag)->IsVisible())
                out.push_back(tag);
        return out;
    }
    std::string Text(uint32_t tag) const {
        // For a tag that is missing or is not a text box this gives "?", so the comparison fails
        // with a readable value instead of a crash.
        auto* box = vfGUITextBoxMod::ConvertNoRef(Ctrl(tag));
        return box ? box->GetText().c_str() : "?";
    }
    // A click on a button ends in its handler, the dialog's.
    void Click(uint32_t tag) {
        // Triggers the control directly, with no mouse position involved. That is how a test can
        // also "click" text box 12.
        Ctrl(tag)->DoSomething();
        Process();
    }
    // The exit key through the input interface manager and the GUI layer.
    void ExitKey() {
        crRef<voKeyEventMsg> msg(new voKeyEventMsg, crStealRef);
        msg->SetKeyCode(KEY_ESCAPE);
        msg->SetKeyDown(true);
        // The event is handed straight to the input manager, and IEval then lets it act on what it
        // received. The local reference keeps the message alive through both calls.
        fInput->MsgReceive(msg.Get());
        fInput->IEval(0.0, 0.f, 0);
        Process();
    }
    // Moves the game clock and lets the timers fire.
    void Wait(double seconds) {
        // Moving the clock alone fires nothing; the time message makes the timer manager look at
        // it. Tests pass 0.6 to get past the pause of 0.5 seconds.
        fClock.Advance(seconds);
        Send(new voTimeMsg(voKey(), voKey(), nullptr, nullptr));
    }

    test::TempDir fLocDir;
    test::GameClock fClock;
    // These plain pointers do not own anything; the objects live by their keys. fDlg must be set
    // to null when its page is unloaded.
    vfGameGUIMgr* fGUI = nullptr;
    voInputInterfaceMgr* fInput = nullptr;
    test::RecordingReceiver* fConsole = nullptr;
    test::RecordingReceiver* fScript = nullptr;
    NetApp* fNet = nullptr;
    vfGUIDialogMod* fDlg = nullptr;
    std::vector<voKey> fOwnKeys;
    // Results as numbers, as the tests see them: 0 for no or cancelled, 1 for yes or okay, 62 for
    // logout. fOrder puts callbacks, console lines and notifies in one list so their sequence can
    // be compared.
    std::vector<int> fResults;
    std::vector<std::string> fOrder;
};

// The last two cases differ only in the player id: with 0 the quit question has two buttons, with
// 7 the logout button 62 and its label 63 appear as well.
TEST_F(ConfirmationTest, EachKindLaysTheDialogOut) {
    struct Case {
        Type type;
        uint32_t playerID;
        std::vector<uint32_t> shown;
        std::map<uint32_t, std::string> labels;
    };
    const std::vector<Case> cases = {
        {Type::OK, 0, {11, 12, 61}, {{61, "Okay"}}},
        {Type::ForceQuit, 0, {11, 12, 61}, {{61, "Quit"}}},
        {Type::YesNo, 0, {10, 11, 12, 60, 61}, {{60, "Yes"}, {61, "No"}}},
        {Type::ConfirmQuit, 0, {10, 11, 12, 60, 61}, {{60, "Quit"}, {61, "No"}}},
        {Type::ConfirmQuit,
         7,
         {10, 11, 12, 60, 61, 62, 63},
         {{60, "Quit"}, {61, "No"}, {63, "Logout"}}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " player " << c.playerID);
        fNet->fPlayerID = c.playerID;
        if (first)
            AskFirst(c.type, "Question");
        else
            Ask(c.type, "Question");
        first = false;
        ASSERT_TRUE(fDlg->IsVisible());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Text(12), "Question");
        for (const auto& [tag, label] : c.labels)
            EXPECT_EQ(Text(tag), label) << tag;
        // The answer that changes nothing: the exit key.
        ExitKey();
        EXPECT_FALSE(fDlg->IsVisible());
        Wait(0.6);
    }
    // The round brackets make a vector of five zeros, one per case. The exit key gives 0 even for
    // the kinds whose single button gives 1.
    EXPECT_EQ(fResults, std::vector<int>(cases.size(), 0));
}

// Button 11 means different things: 0 where there is also a button 10, but 1 for OK and ForceQuit,
// where it is the only button. A tag other than 10 and 11 gives 62, even that of a text box.
TEST_F(ConfirmationTest, EachButtonGivesItsAnswer) {
    struct Case {
        Type type;
        uint32_t tag;
        int result;
    };
    const std::vector<Case> cases = {
        {Type::YesNo, 10, 1},        {Type::YesNo, 11, 0},       {Type::OK, 11, 1},
        {Type::ForceQuit, 11, 1},    {Type::ConfirmQuit, 11, 0}, {Type::ConfirmQuit, 10, 1},
        {Type::ConfirmQuit, 62, 62}, {Type::YesNo, 62, 62},      {Type::YesNo, 12, 62},
    };
    fNet->fPlayerID = 7;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " button " << c.tag);
        // Cleared for each case, so the comparison below also catches a second answer to the same
        // question.
        fResults.clear();
        if (first)
            AskFirst(c.type);
        else
            Ask(c.type);
        first = false;
        Click(c.tag);
        EXPECT_EQ(fResults, std::vector<int>{c.result});
        EXPECT_FALSE(fDlg->IsVisible());
        Wait(0.6);
    }
}

TEST_F(ConfirmationTest, QuestionsComeOneAtATimeHalfASecondApart) {
    AskFirst(Type::YesNo, "First");
    Ask(Type::YesNo, "Second");
    // The question on screen counts as pending until it is answered, hence two and not one.
    EXPECT_EQ(M::Instance()->GetNumPending(), 2u);
    EXPECT_EQ(Text(12), "First");
    Click(10);
    EXPECT_EQ(fResults, std::vector<int>{1});
    EXPECT_FALSE(fDlg->IsVisible()) << "never both at once";
    EXPECT_EQ(M::Instance()->GetState(), M::State::Delaying);

    // The pause is a timer message with id 2 to the manager.
    voTimerCallbackManager* timers = vogTimerCallbackMgr::Mgr();
    ASSERT_NE(timers, nullptr);
    ASSERT_EQ(timers->GetNumCallbacks(), 1u);
    auto* timer = voTimerCallbackMsg::ConvertNoRef(timers->GetCallback(0)->fMsg);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->fID, 2);
    EXPECT_EQ(timer->GetReceiver(0), M::Instance()->GetKey());
    // The callback holds an absolute game time, so the current time is taken off to get the length
    // of the pause.
    EXPECT_NEAR(timers->GetCallback(0)->fTime - test::GameClock::Now(), 0.5, 1e-6);

    // A question arriving during the pause waits too.
    Ask(Type::OK, "Third");
    EXPECT_FALSE(fDlg->IsVisible());
    Wait(0.6);
    EXPECT_TRUE(fDlg->IsVisible());
    EXPECT_EQ(Text(12), "Second");
    Click(11);
    Wait(0.6);
    EXPECT_EQ(Text(12), "Third");
    Click(11);
    // "First" got button 10, which is 1; "Second", a yes or no question, got button 11, which is
    // 0; "Third", an OK question, got the same button 11, which is 1.
    EXPECT_EQ(fResults, (std::vector<int>{1, 0, 1}));
    // The pause follows the last answer too, so the manager is ready again only after this wait.
    Wait(0.6);
    EXPECT_FALSE(fDlg->IsVisible()) << "nothing left to ask";
    EXPECT_EQ(M::Instance()->GetState(), M::State::Ready);
}

TEST_F(ConfirmationTest, QuittingQueuesTheQuitLineBeforeTheCallback) {
    AskFirst(Type::ConfirmQuit, "Leave?");
    // Queued messages go at once, so that the order shows.
    Dispatch()->MsgQueueOnOff(false);
    Click(10);
    // The queue must be on again before the rest of the test, which relies on queued delivery:
    // there the callback is noted first and the console line when the queue runs.
    Dispatch()->MsgQueueOnOff(true);
    EXPECT_EQ(fOrder, (std::vector<std::string>{"console 2 App.Quit", "callback Leave?"}));
    EXPECT_TRUE(fNet->fLinks.empty());

    // A forced quit quits whichever button answers.
    fOrder.clear();
    Wait(0.6);
    Ask(Type::ForceQuit, "Bye");
    ExitKey();
    EXPECT_EQ(fOrder, (std::vector<std::string>{"callback Bye", "console 2 App.Quit"}))
        << "queued first, delivered when the queue runs";
}

TEST_F(ConfirmationTest, LogoutLinksToTheStartUpAge) {
    fNet->fPlayerID = 3;
    AskFirst(Type::ConfirmQuit);
    Click(62);
    EXPECT_EQ(fResults, std::vector<int>{62});
    EXPECT_EQ(fNet->fLinks, std::vector<std::string>{"StartUp Default LinkInPointDefault 3"});
    // The one entry is the callback's own line; a console line would make it two.
    EXPECT_TRUE(fOrder.size() == 1) << "no quit line";
}

TEST_F(ConfirmationTest, AKeyHearsYesNoInANotify) {
    AskFirst(Type::YesNo, "Key?", true);
    ExitKey();
    EXPECT_EQ(fOrder, std::vector<std::string>{"notify state 0 YesNo=0"}) << "never to the net";
    Wait(0.6);
    Ask(Type::YesNo, "Again?", true);
    Click(10);
    // Only the last line is compared, because the first question's notify is still in the list.
    EXPECT_EQ(fOrder.back(), "notify state 1 YesNo=1");
}

TEST_F(ConfirmationTest, DisablingTheDeviceCancelsEveryQuestion) {
    AskFirst(Type::YesNo, "One");
    Ask(Type::YesNo, "Two");
    Ask(Type::OK, "Three");
    Send(new vfTakMsg(vfTakMsg::kDisableTakandBB)); // registered by exact type
    // Cancelling gives 0 to the question on screen and to the two waiting, including the OK
    // question, whose button would have given 1.
    EXPECT_EQ(fResults, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(M::Instance()->GetNumPending(), 0u);
    EXPECT_FALSE(fDlg->IsVisible());
    // Another command, or no question up: nothing.
    Wait(0.6);
    Send(new vfTakMsg(vfTakMsg::kDisableTakandBB));
    EXPECT_EQ(fResults.size(), 3u);
}

TEST_F(ConfirmationTest, HiddenFromElsewhereTheQuestionComesBack) {
    AskFirst(Type::YesNo);
    // Hides the dialog through the GUI manager, without an answer. The question is still open, so
    // the manager shows the dialog again and calls no callback.
    fGUI->HideDialog(fDlg);
    Process();
    EXPECT_TRUE(fDlg->IsVisible());
    EXPECT_EQ(M::Instance()->GetState(), M::State::WaitingForInput);
    EXPECT_TRUE(fResults.empty());
}

TEST_F(ConfirmationTest, ALocalizedQuestionFillsItsArguments) {
    auto* msg = new voLocalizedConfirmationMsg(
        "Tak.YesNoDialog.Delete", {"Bob"}, Type::YesNo,
        std::function<void(Result)>([this](Result r) { fResults.push_back(int(r)); }));
    msg->SetBCastFlag(voMessage::kBCastByType);
    Send(msg);
    Arrive();
    ASSERT_NE(fDlg, nullptr);
    EXPECT_EQ(Text(12), "Delete Bob?");
    EXPECT_EQ(Text(60), "Yes");
    EXPECT_EQ(Text(61), "No");
}

TEST_F(ConfirmationTest, ALoadedDialogIsUsedAtOnceAndADestroyedOneCancels) {
    AskFirst(Type::YesNo, "First");
    // The page goes while the question is up.
    UnloadLoaded(fKeys);
    fKeys.clear();
    // TearDown looks at fDlg, so it must not keep pointing at the destroyed dialog.
    fDlg = nullptr;
    Process();
    EXPECT_EQ(fResults, std::vector<int>{0});
    // Back to Alive and not Ready: the manager no longer has a dialog, so the next question goes
    // through loading again.
    EXPECT_EQ(M::Instance()->GetState(), M::State::Alive);
    // The next question loads it again.
    Ask(Type::OK, "Next");
    EXPECT_EQ(M::Instance()->GetState(), M::State::WaitingForDialogLoad);
    Arrive();
    EXPECT_EQ(Text(12), "Next");
}

TEST_F(ConfirmationTest, ShutdownCancelsFunctionCallbacksOnly) {
    AskFirst(Type::YesNo, "One");
    Ask(Type::YesNo, "Two", true);
    Ask(Type::OK, "Three");
    vfConfirmationMgr::Shutdown();
    Process();
    EXPECT_EQ(M::Instance(), nullptr);
    // Two answers for three questions: "One" and "Three" have functions and get 0, while "Two" was
    // asked with a key and gets no notify line in fOrder.
    EXPECT_EQ(fResults, (std::vector<int>{0, 0}));
    EXPECT_EQ(fOrder, (std::vector<std::string>{"callback One", "callback Three"}));
    // The dialog outlives the manager here, so a handler left on it would still be called after
    // the manager had gone.
    EXPECT_EQ(fDlg->GetHandler(), nullptr) << "the handler is taken off the dialog";
    // Init makes a new manager afterwards.
    vfConfirmationMgr::Init();
    EXPECT_NE(M::Instance(), nullptr);
}

} // namespace
