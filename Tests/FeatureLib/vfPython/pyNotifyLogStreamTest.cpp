// Python code calling vtNotify, vtStatusLog and vtStream: what the sent
// notifications carry, the colours and display lines of script logs, the
// files scripts may open and how their lines read back, and the texts
// scripts see.
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyNotify.h"
#include "vfPython/pyStatusLog.h"
#include "vfPython/pyStream.h"

#include "CoreLib/voFileSystem.h"
#include "vnMessage/voNotifyMsg.h"
#include "voFile/voEncryptedStream.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Runs short Python snippets in the embedded interpreter and compares the text they return, or the
// exception they raise, with fixed strings. The notification tests go further and let the
// dispatcher deliver what a script sent to a recording receiver, which turns each notification
// into one line of text. The log and stream tests look at the C++ log object and at the bytes on
// disk as well. Objects that scripts must share with C++ live as names in "__main__", so both
// fixtures set those names to None when a test ends. This variable is initialised before main, so
// the user data folder is chosen before a test can start the engine or open a file.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// One expression and the text expected from it. A plain value is compared in its str() form, so a
// docstring has no quotes, and an exception reads "TypeError: message".
struct Case {
    std::string fExpression;
    std::string fResult;
};

// Evaluates the cases in order in one interpreter, so a case may rely on what an earlier one did
// to a shared name such as log. EXPECT lets the remaining cases run after a mismatch, and the
// expression is printed because the line number of the failure is the same for the whole table.
void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(test::EvalScript(c.fExpression), c.fResult) << c.fExpression;
}

// Returns a borrowed reference, so callers must not release it, and it may dangle once a script
// rebinds the name. The result is null when "__main__" has no such name.
PyObject* MainValue(const char* name) {
    return PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name);
}

// Makes name a vtKey of key in "__main__".
void Bind(const char* name, const voKey& key) {
    voKey copy = key;
    pyObjectRef obj(pyKey::New(copy));
    ASSERT_TRUE(obj);
    // The dictionary takes its own reference, so the one held by obj can be dropped at the end of
    // this function. A failing ASSERT here returns from Bind alone; the calling SetUp carries on.
    ASSERT_EQ(
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name, obj.Get()), 0);
}

// Tests the key before dereferencing it, because events may carry null keys: scripts can pass None
// to addContainerEvent, for example.
std::string KeyName(const voKey& key) {
    return key ? key->GetName().c_str() : "nil";
}

// One delivered notification as text: flags, sender, type, state, id and
// its events.
std::string Describe(const voNotifyMsg* msg) {
    // The flags come first and in hex so that single bits can be compared. A message of type 4
    // with state 1 and id 0 from Other starts "0x840 Other 4 1 0".
    std::string text = ST::format("{#x} {} {} {} {}", msg->GetAllBCastFlags(),
                                  KeyName(msg->GetSender()), msg->fType, msg->fState, msg->fID)
                           .c_str();
    for (size_t i = 0; i < msg->GetEventCount(); ++i) {
        const proEventData* ed = msg->GetEventRecord(i);
        switch (ed->fEventType) {
        // Just the X of the hit point is printed, which is enough to tell two picks apart: (1, 2,
        // 3) would end in 1 and (5, 0, 0) ends in 5.
        case proEventData::kPicked: {
            const auto* e = static_cast<const proPickedEventData*>(ed);
            text += ST::format(" pick({},{},{},{})", KeyName(e->fPicker), KeyName(e->fPicked),
                               e->fEnabled, e->fHitPoint.fX)
                        .c_str();
            break;
        }
        // fDataType decides which field holds the value. For a null variable none of the branches
        // applies, so the value stays empty and the text ends in a bare comma, as in
        // "var(none,4,)".
        case proEventData::kVariable: {
            const auto* e = static_cast<const proVariableEventData*>(ed);
            std::string value;
            if (e->fDataType == proEventData::kInt)
                value = std::to_string(e->fNumber.i);
            else if (e->fDataType == proEventData::kFloat)
                value = ST::format("{}", e->fNumber.f).c_str();
            else if (e->fDataType == proEventData::kKey)
                value = KeyName(e->fKey);
            text += ST::format(" var({},{},{})", e->fName, e->fDataType, value).c_str();
            break;
        }
        case proEventData::kContained: {
            const auto* e = static_cast<const proContainedEventData*>(ed);
            text += ST::format(" contained({},{},{})", KeyName(e->fContained),
                               KeyName(e->fContainer), e->fEntering)
                        .c_str();
            break;
        }
        case proEventData::kActivate:
            text += ST::format(" activate({},{})",
                               static_cast<const proActivateEventData*>(ed)->fActive,
                               static_cast<const proActivateEventData*>(ed)->fActivate)
                        .c_str();
            break;
        // Kinds without a case of their own show just their number, without their data. A callback
        // event added with 3 therefore reads " kind8", and the 3 is not visible.
        default:
            text += " kind" + std::to_string(ed->fEventType);
            break;
        }
    }
    return text;
}

// Sets up two keyed receivers and binds them for scripts as rk and ok. The receiver behind rk
// records the notifications it gets, while the one behind ok has no callback and mostly serves as
// sender or as a key inside events. A test runs a script that sends, then calls Sent() to pump the
// queue and collect the descriptions.
class NotifyClassTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        // The base fixture must run first, since fMgr is used below to make the keys.
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport VosmarConstants\n"));
        fReceiver = new test::RecordingReceiver;
        fReceiverKey = fMgr->NewKey("Receiver", fReceiver, kScriptLoc);
        fOther = fMgr->NewKey("Other", new test::RecordingReceiver, kScriptLoc);
        // The message is described while it is being delivered, and just the text is kept, because
        // ConvertNoRef takes no reference that would keep the message alive afterwards. Messages
        // that are not notifications are ignored. The lambda captures the fixture, so the receiver
        // must not get messages once the fixture is gone.
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (auto* notify = voNotifyMsg::ConvertNoRef(msg))
                fSeen.push_back(Describe(notify));
        };
        fKeys = {fReceiverKey, fOther};
        Bind("rk", fReceiverKey);
        Bind("ok", fOther);
    }
    void TearDown() override {
        // Python objects in "__main__" outlive a test, and these ones hold keys. They are dropped
        // first, then the C++ handles, and the base fixture tears down last. Chained assignment
        // also works for names the test never defined, such as n2.
        EXPECT_TRUE(test::RunScript("rk = ok = n = n2 = None\n"));
        fReceiverKey = voKey();
        fOther = voKey();
        ScriptPageFixture::TearDown();
    }
    std::vector<std::string> Sent() {
        // Processing the queue runs the callback that fills fSeen. The exchange then empties
        // fSeen, so the next call reports just what has arrived since this one.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fSeen, {});
    }

    test::RecordingReceiver* fReceiver = nullptr; // its key owns it
    voKey fReceiverKey;
    voKey fOther;
    std::vector<std::string> fSeen;
};

// Builds one message step by step and sends it repeatedly. The first send has no receiver and must
// reach nobody; the later ones show which additions replace an earlier event, which pile up, and
// how the two net switches alter the flags.
TEST_F(NotifyClassTest, SendsCarryTheBuiltMessageWithTheFlagsOfEachCase) {
    EXPECT_EQ(test::ExecScript("n = vtNotify(ok)\nn.send()\n"), "");
    EXPECT_TRUE(Sent().empty()) << "a key other than a script modifier's brings no receivers";
    EXPECT_EQ(
        test::ExecScript("n.addReceiver(rk)\n"
                         "n.setActivate(1.0)\n"
                         "n.setType(VosmarConstants.VtNotificationType.kResponderChangeState)\n"
                         "n.addPickEvent(1, rk, ok, vtPoint3(1, 2, 3))\n"
                         "n.addPickEvent(0, ok, rk, vtPoint3(5, 0, 0))\n"
                         "n.addVarInt('a', 1)\n"
                         "n.addVarInt('a', 2)\n"
                         "n.addVarNumber('none')\n"
                         "n.addVarNumber('null', None)\n"
                         "n.addVarNumber('flag', True)\n"
                         "n.addVarNumber('big', 2**32 + 7)\n"
                         "n.addVarNumber('half', 2.5)\n"
                         "n.addVarNull('nothing')\n"
                         "n.addVarKey('who', ok)\n"
                         "n.addContainerEvent(1, None, rk)\n"
                         "n.addActivateEvent(0, 1)\n"
                         "n.send()\n"
                         "n.netPropagate(0)\n"
                         "n.send()\n"
                         "n.netForce(1)\n"
                         "n.send()\n"
                         "n.netPropagate(1)\n"
                         "n.send()\n"),
        "");
    // The second pick replaces the first, so a single pick with X 5 remains, while the two
    // variables named 'a' both stay. addVarNumber chooses the type from its argument: nothing or
    // None gives null (4), True gives the integer 1 (type 3), and 2.5 gives a float (1). The
    // integer 2**32 + 7 keeps its low 32 bits and arrives as 7.
    const std::string events =
        " 4 1 0 pick(Other,Receiver,false,5) var(a,3,1) var(a,3,2) var(none,4,) var(null,4,) "
        "var(flag,3,1) var(big,3,7) var(half,1,2.5) var(nothing,4,) var(who,2,Other) "
        "contained(nil,Receiver,true) activate(true,true)";
    // The events stay on n from one send to the next, so just the flags differ. Starting from
    // 0x840, netPropagate(0) clears 0x40 and gives 0x800, netForce(1) adds 0x200 and gives 0xa00,
    // and netPropagate(1) puts 0x40 back for 0xa40.
    const std::vector<std::string> expected = {"0x840 Other" + events, "0x800 Other" + events,
                                               "0xa00 Other" + events, "0xa40 Other" + events};
    EXPECT_EQ(Sent(), expected);

    // The building message stays: changing the type keeps the state.
    EXPECT_EQ(test::ExecScript("n.setType(0)\nn.clearReceivers()\nn.addReceiver(rk)\n"
                               "n.addReceiver(rk)\nn.addContainerEvent(0, None, None)\nn.send()\n"),
              "");
    const std::vector<std::string> twice = Sent();
    // This must be an ASSERT, because the lines below index into the vector.
    ASSERT_EQ(twice.size(), 2u) << "a receiver named twice gets the message twice";
    // Type 0 comes from the new setType call, and state 1 is left from the earlier
    // setActivate(1.0). The flags also survive clearReceivers.
    EXPECT_NE(twice[0].find("0xa40 Other 0 1 0 "), std::string::npos) << twice[0];
    EXPECT_NE(twice[0].find("contained(nil,nil,false)"), std::string::npos) << twice[0];
}

// Counterpart to the empty first send above: here the script never calls addReceiver, and the
// receivers come from the notify list of the modifier whose key is passed to vtNotify.
TEST_F(NotifyClassTest, TheModifiersOwnKeyBringsItsReceivers) {
    const voKey door = AddSceneObject("Door_01");
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {door});
    // The object and its modifier are described first, then written as pages, and can be loaded
    // only after that. The modifier pointer is looked up once the load has created it.
    WritePages();
    ASSERT_NE(LoadObject("Door_01"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyDoor_01");
    ASSERT_NE(mod, nullptr);
    // Registering the same key twice is deliberate: it shows that the list is used as it stands,
    // with no removal of duplicates.
    mod->AddToNotifyList(fReceiverKey);
    mod->AddToNotifyList(fReceiverKey);
    // The module name is made of the object and modifier names with their underscores left out:
    // Door_01 and cPyDoor_01 give Door01cPyDoor01.
    EXPECT_EQ(test::ExecScript("n2 = vtNotify(__import__('sys').modules['Door01cPyDoor01']."
                               "glue_inst.key)\nn2.addCallbackEvent(3)\nn2.send()\n"),
              "");
    // Two equal entries, one per registration. Type, state and id are all 0 because the script
    // sets neither type nor state.
    const std::vector<std::string> expected(2, "0x840 cPyDoor_01 0 0 0 kind8");
    EXPECT_EQ(Sent(), expected);
}

// Pins the error messages, docstrings and enum values that scripts can observe. A reworded
// message, a reordered method or a renumbered constant fails here and needs the expected text
// changed with it.
TEST_F(NotifyClassTest, ScriptsSeeTheExactTexts) {
    ASSERT_EQ(test::ExecScript("n = vtNotify(rk)\n"), "");
    // A docstring evaluated on its own contains real newlines, written \n here. Inside a list
    // Python shows the repr of each string, so the same newline appears as a backslash and an n,
    // written \\n. The list follows the order of vtNotify.__dict__, so the order in which the
    // methods are defined counts too. netForce is left out of the list because it is compared with
    // the docstring of vtKey.netForce instead.
    Check({
        {"vtNotify()", "TypeError: __init__ expects a vtKey"},
        {"vtNotify(None)", "TypeError: __init__ expects a vtKey"},
        {"n.addReceiver(1)", "TypeError: addReceiver expects a vtKey"},
        {"n.netPropagate('x')", "TypeError: netPropagate expects a boolean"},
        {"n.netForce(300)", "TypeError: netForce expects a boolean"},
        {"n.setActivate('x')", "TypeError: setActivate expects a float"},
        {"n.setType(1.5)", "TypeError: setType expects a long"},
        {"n.addCollisionEvent(1, rk, None)",
         "TypeError: addCollisionEvent expects a boolean, and two vtKeys"},
        {"n.addPickEvent(1, rk, rk, vtVector3())",
         "TypeError: addPickEvent expects a boolean, two vtKeys and a vtPoint3"},
        {"n.addControlKeyEvent('k', 1)",
         "TypeError: addControlKeyEvent expects a long and a boolean"},
        {"n.addVarNumber('x', 'y')",
         "TypeError: addVarNumber expects a string and optional number"},
        {"n.addVarNumber(1, 2)", "TypeError: addVarNumber expects a string and optional number"},
        {"n.addVarFloat('x', 'y')", "TypeError: addVarFloat expects a string and a float"},
        {"n.addVarInt('x', 1.5)", "TypeError: addVarInt expects a string and a integer"},
        {"n.addVarNull('x', 1)", "TypeError: addVarNull expects a string"},
        {"n.addVarKey('x', None)", "TypeError: addVarKey expects a string and a vtKey"},
        {"n.addFacingEvent(1, rk, rk)",
         "TypeError: addFacingEvent expects a boolean, two vtKeys, and a float"},
        {"n.addContainerEvent(1, rk, 5)",
         "TypeError: addContainerEvent expects a boolean, and two vtKeys"},
        {"n.addActivateEvent(1)", "TypeError: addActivateEvent expects two booleans"},
        {"n.addCallbackEvent(None)", "TypeError: addCallbackEvent expects a long"},
        {"n.addResponderState('s')", "TypeError: addResponderState expects a long"},
        {"vtNotify.__doc__",
         "Params: selfKey\nCreates a Notify message\n- selfKey is vtKey of your PythonFile "
         "modifier"},
        {"vtNotify.netForce.__doc__ == vtKey.netForce.__doc__", "True"},
        {"[(m, getattr(vtNotify, m).__doc__) for m in vtNotify.__dict__ if not "
         "m.startswith('_') and m != 'netForce']",
         "[('clearReceivers', 'Remove all the receivers that this Notify message has\\n- "
         "receivers are automatically added if from a vtAttribActivator'), ('addReceiver', "
         "'Params: key\\nAdd a receivers key to receive this Notify message'), ('netPropagate', "
         "'Params: netFlag\\nSets the net propagate flag - default to set'), ('setActivate', "
         "'Params: state\\nSet the activate state to true(1.0) or false(0.0)'), ('setType', "
         "'Params: type\\nSets the message type'), ('addCollisionEvent', 'Params: "
         "enterFlag,hitterKey,hitteeKey\\nAdd a collision event record to the Notify message'), "
         "('addPickEvent', 'Params: enabledFlag,pickerKey,pickeeKey,hitPoint\\nAdd a pick event "
         "record to the Notify message'), ('addControlKeyEvent', 'Params: "
         "keynumber,downFlag\\nAdd a keyboard event record to the Notify message'), "
         "('addVarNumber', 'Params: name,number\\nAdd a number variable event record to the "
         "Notify message\\nMethod will try to pick appropriate variable type\\nThis event record "
         "is used to pass a number variable to another python program'), ('addVarFloat', "
         "'Params: name,number\\nAdd a float variable event record to the Notify message\\nThis "
         "event record is used to pass a number variable to another python program'), "
         "('addVarInt', 'Params: name,number\\nAdd a int variable event record to the Notify "
         "message\\nThis event record is used to pass a number variable to another python "
         "program'), ('addVarNull', 'Params: name,number\\nAdd a null (no data) variable event "
         "record to the Notify message\\nThis event record is used to pass a number variable to "
         "another python program'), ('addVarKey', 'Params: name,key\\nAdd a vtKey variable event "
         "record to the Notify message\\nThis event record is used to pass a vtKey variable to "
         "another python program'), ('addFacingEvent', 'Params: enabledFlag,facerKey, faceeKey, "
         "dotProduct\\nAdd a facing event record to the Notify message'), ('addContainerEvent', "
         "'Params: enteringFlag,containerKey,containedKey\\nAdd a container event record to the "
         "notify message'), ('addActivateEvent', 'Params: activeFlag,activateFlag\\nAdd an "
         "activate event record to the notify message'), ('addCallbackEvent', 'Params: "
         "eventNumber\\nAdd a callback event record to the notify message'), "
         "('addResponderState', 'Params: state\\nAdd a responder state event record to the "
         "notify message'), ('send', 'Send the notify message')]"},
        {"[(e.__name__, [(m.name, m.value) for m in e]) for e in "
         "(VosmarConstants.VtNotificationType, VosmarConstants.VtNotifyDataType, "
         "VosmarConstants.VtMultiStageEventType)]",
         "[('VtNotificationType', [('kActivator', 0), ('kVarNotification', 1), ('kNotifySelf', "
         "2), ('kResponderFF', 3), ('kResponderChangeState', 4)]), ('VtNotifyDataType', "
         "[('kFloat', 1), ('kInt', 3), ('kNull', 4), ('kKey', 2)]), ('VtMultiStageEventType', "
         "[('kEnterStage', 1), ('kBeginingOfLoop', 2), ('kAdvanceNextStage', 3), "
         "('kRegressPrevStage', 4)])]"},
        {"[(m.name, m.value) for m in VosmarConstants.VtEventType]",
         "[('kCollision', 1), ('kPicked', 2), ('kControlKey', 3), ('kVariable', 4), ('kFacing', "
         "5), ('kContained', 6), ('kActivate', 7), ('kCallback', 8), ('kResponderState', 9), "
         "('kMultiStage', 10), ('kSpawned', 11), ('kClickDrag', 12), ('kOfferLinkingBook', 14), "
         "('kBook', 15)]"},
    });
}

// ---------------------------------------------------------------------------
// Status logs

// Reads what a log keeps for its display.
class LogPeek : public voStatusLogDrawerStub {
public:
    void Draw(voStatusLog*, voStatusLog*) override {}
    // Deriving from the drawer stub gives access to its IGet functions. These wrappers are static,
    // so no drawer has to be created or attached to the log.
    static uint32_t Lines(const voStatusLog* log) { return IGetMaxNumLines(log); }
    // The colours of the last count lines, oldest first.
    static std::vector<uint32_t> Colors(const voStatusLog* log, size_t count) {
        const std::vector<uint32_t>& all = IGetColors(log);
        // count must not exceed the number of stored lines, or the start would lie before the
        // beginning of the vector. The cast keeps the subtraction in the signed type that
        // iterators use. The result is a copy, so later writes to the log do not change it.
        return std::vector<uint32_t>(all.end() - static_cast<std::ptrdiff_t>(count), all.end());
    }
};

// Needs just the script engine, with no scene or receivers. Tests leave their objects in log and
// s, or let a lambda create one that is gone when the expression ends.
class ScriptFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport VosmarConstants, pathlib\n"));
    }
    // Releases the last script objects, so that a log or stream left open by one test does not
    // stay open into the next.
    void TearDown() override { EXPECT_TRUE(test::RunScript("log = s = None\n")); }

    static voStatusLog* ScriptLog() {
        pyStatusLog* log = pyStatusLog::ConvertFrom(MainValue("log"));
        // Clears an exception that a failed conversion may have left behind, which would otherwise
        // surface in the next Python call. The caller then just sees null.
        PyErr_Clear();
        return log ? log->GetLog() : nullptr;
    }
    static std::filesystem::path UserData() {
        return std::filesystem::path(voFileSystem::GetUserDataPath().AsString().c_str());
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        // Binary mode keeps \r\n and NUL bytes exactly as given. The stream is closed when the
        // function returns, so the bytes are on disk before a script opens the file.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        // A file that cannot be opened reads as an empty string, so a caller cannot tell a missing
        // file from an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Enciphered(const std::filesystem::path& path) {
        // rfind with position 0 tries just the start of the text, which makes this a prefix test.
        // A missing file counts as not enciphered.
        return ReadFile(path).rfind(voEncryptedStream::kMagicString, 0) == 0;
    }
};

TEST_F(ScriptFileTest, StatusLogLinesColoursAndNames) {
    // Python evaluates the tuple from left to right, so this is a sequence of calls on a log that
    // was never opened: write reports False and close does no harm.
    Check({
        {"(lambda l: (l.isOpen(), l.write('x'), l.close(), l.isOpen()))(vtStatusLog())",
         "(False, False, None, False)"},
    });
    ASSERT_EQ(test::ExecScript("log = vtStatusLog()\n"
                               "opened = log.open('scripted.log', 300, "
                               "VosmarConstants.VtStatusLogFlags.kTimestamp)\n"),
              "");
    EXPECT_EQ(test::EvalScript("(opened, log.isOpen())"), "(True, True)");
    voStatusLog* log = ScriptLog();
    ASSERT_NE(log, nullptr);
    // The line count is kept in 8 bits: 300 - 256 = 44.
    EXPECT_EQ(LogPeek::Lines(log), 44u) << "300 modulo 256";
    EXPECT_TRUE(log->GetForceLog());

    // A forced log writes while logging is switched off.
    voStatusLog::fLoggingOff = 1;
    Check({
        {"log.write('red line', vtColor(1, 0, 0, 1))", "True"},
        {"log.write('gray line', vtColor(0.5, 0.5, 0.5, 1))", "True"},
        {"log.write('plain line')", "True"},
        {"log.write('over', vtColor(2, 0, 0, 0.5))", "True"},
    });
    // The switch is static and affects other logs too, so it must be reset. The checks above use
    // EXPECT, so a mismatch there still reaches this line.
    voStatusLog::fLoggingOff = 0;
    // Colours are packed as alpha, red, green, blue, with each part times 255 and truncated: 0.5
    // gives 127, or 0x7F. A line without a colour is white. Parts are not clamped but added: red 2
    // gives 510, which is 0x1FE and spills one into alpha, so 0x7F000000 + 0x01FE0000 =
    // 0x80FE0000.
    const std::vector<uint32_t> colors = {0xFFFF0000u, 0xFF7F7F7Fu, 0xFFFFFFFFu,
                                          0x7F000000u + (510u << 16)};
    EXPECT_EQ(LogPeek::Colors(log, colors.size()), colors);
    // The log opened as scripted.log is found under a name with an index, scripted.0.log. The text
    // is searched rather than compared whole, because the timestamp flag adds changing text.
    const std::string text = test::ReadLog("scripted.0.log");
    EXPECT_NE(text.find("red line"), std::string::npos) << text;
    EXPECT_NE(text.find("plain line"), std::string::npos) << text;

    // The order of these cases matters. A refused open also closes the log that was open before,
    // as isOpen shows after '../escape.log', so the C++ pointer taken above must not be used from
    // here on. The later open of 'again.log' shows that the same object can be opened again.
    Check({
        {"log.write('x', None)", "TypeError: write expects a string and an optional vtColor"},
        {"log.write(1)", "TypeError: write expects a string and an optional vtColor"},
        {"log.open('x.log', 'a', 0)", "TypeError: open expects a string and two unsigned longs"},
        // Names stay inside the log folder.
        {"(log.open('../escape.log', 1, 0), log.isOpen())", "(False, False)"},
        {"[log.open(n, 1, 0) for n in ('sub/x.log', '.', '..', '/tmp/x.log')]",
         "[False, False, False, False]"},
        {"(log.open('again.log', 1, 0), log.close(), log.isOpen())", "(True, None, False)"},
        {"vtStatusLog.__doc__", "A status log class"},
        {"[(m, getattr(vtStatusLog, m).__doc__) for m in vtStatusLog.__dict__ if not "
         "m.startswith('_')]",
         "[('open', \"Params: logName,numLines,flags\\nOpen a status log for writing "
         "to\\n'logname' is the name of the log file (example: special.log)\\n'numLines' is the "
         "number of lines to display on debug screen\\n'flags' is a "
         "VosmarConstants.VtStatusLogFlags\"), ('write', \"Params: text,color=None\\nIf the "
         "status log is open, write 'text' to log\\n'color' is the display color in debug "
         "screen\"), ('close', 'Close the status log file'), ('isOpen', 'Returns whether the "
         "status log is currently opened')]"},
        {"[(m.name, m.value) for m in VosmarConstants.VtStatusLogFlags]",
         "[('kFilledBackground', 1), ('kAppendToLast', 2), ('kDontWriteFile', 4), "
         "('kDeleteForMe', 8), ('kAlignToTop', 16), ('kDebugOutput', 32), ('kTimestamp', 64), "
         "('kStdout', 128), ('kTimeInSeconds', 256), ('kTimeAsDouble', 512)]"},
    });
    // Looks one level above the log folder, where '../escape.log' would have ended up, and uses
    // the indexed name that log files get.
    EXPECT_FALSE(std::filesystem::exists(UserData() / "escape.0.log"));
}

// ---------------------------------------------------------------------------
// Streams

TEST_F(ScriptFileTest, StreamsWriteAndReadLinesPlainOrEnciphered) {
    const std::filesystem::path dir = UserData();
    Check({
        {"(lambda s: (s.open('plain.txt', 'w'), s.writelines(['a\\n', 'b']), s.close(), "
         "s.isOpen()))(vtStream())",
         "(True, True, None, False)"},
    });
    // writelines adds no line ends of its own; the one newline here was part of the first string.
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "a\nb");
    EXPECT_FALSE(Enciphered(dir / "plain.txt"));

    WriteFile(dir / "lines.txt", "a\r\n\r\nb");
    // Line ends are stripped and the empty line between them is dropped, so three lines in the
    // file give two strings. Flags without a known letter, such as 'xyz', still open for reading.
    // A path object and an absolute path into the user data folder work like the plain name.
    Check({
        {"(lambda s: (s.open('lines.txt', 'r'), s.readlines()))(vtStream())", "(True, ['a', 'b'])"},
        {"(lambda s: (s.open(pathlib.Path('lines.txt'), 'xyz'), s.readlines()))(vtStream())",
         "(True, ['a', 'b'])"},
        {"(lambda s: (s.open(" + std::string("'") + (dir / "lines.txt").string() +
             "', 'r'), s.readlines()))(vtStream())",
         "(True, ['a', 'b'])"},
    });

    // Upper and lower case flags must behave alike. The second round writes over the enciphered
    // file from the first.
    for (const char* flags : {"we", "WE"}) {
        const std::string statements = std::string("s = vtStream()\ns.open('secret.txt', '") +
                                       flags +
                                       "')\ns.writelines(['hidden\\n', 'text'])\n"
                                       "s.close()\n";
        ASSERT_EQ(test::ExecScript(statements), "") << flags;
        EXPECT_TRUE(Enciphered(dir / "secret.txt")) << flags;
        EXPECT_EQ(ReadFile(dir / "secret.txt").find("hidden"), std::string::npos) << flags;
        // Reading needs no special flag: 'r' alone returns the plain text of an enciphered file.
        EXPECT_EQ(test::EvalScript("(lambda s: (s.open('secret.txt', 'r'), s.readlines()))"
                                   "(vtStream())"),
                  "(True, ['hidden', 'text'])")
            << flags;
    }
    // "w" over an enciphered file keeps it enciphered.
    ASSERT_EQ(test::ExecScript("s = vtStream()\ns.open('secret.txt', 'w')\n"
                               "s.writelines(['again'])\ns = None\n"),
              "");
    // The script did not call close; setting s to None destroyed the stream, and that alone must
    // have finished the file.
    EXPECT_TRUE(Enciphered(dir / "secret.txt"));
    EXPECT_EQ(test::EvalScript("(lambda s: (s.open('secret.txt', 'r'), s.readlines()))"
                               "(vtStream())"),
              "(True, ['again'])");

    // Lines: one cut at 4096 bytes, one that is not UTF-8 skipped and noted.
    WriteFile(dir / "odd.txt",
              std::string(5000, 'x') + std::string("\n\xff\xfe\n\0\0ok\r\xc3\xa9", 11));
    // The explicit length of 11 keeps the NUL bytes in the test string. The 5000 x's come back as
    // 4096 and the other 904 are lost rather than returned as another line. The line of \xff\xfe
    // is skipped, the NULs before "ok" do not count, a lone \r ends a line, and the two bytes
    // \xc3\xa9 are one character.
    EXPECT_EQ(test::EvalScript("(lambda s: (s.open('odd.txt', 'r'), [len(l) for l in "
                               "s.readlines()]))(vtStream())"),
              "(True, [4096, 2, 1])");
    EXPECT_NE(test::ReadLog("Python.0.log").find("skipped a line that is not UTF-8"),
              std::string::npos);
}

// Puts a file next to the user data folder and tries to reach it by a relative path, an absolute
// path, a symlink and a detour through a subfolder. Names that contain '..' but end up inside the
// folder must still open.
TEST_F(ScriptFileTest, StreamsStayInsideTheUserDataFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = UserData();
    const fs::path outside = dir.parent_path() / "outside.txt";
    WriteFile(outside, "secret");
    std::error_code error;
    // Creating a symlink fails if the name is already taken, so an old one has to go first. The
    // error is not checked here, since having nothing to remove is fine, and the next call sets
    // the variable anew.
    fs::remove(dir / "link.txt", error); // an earlier run's, in the same folder
    fs::create_symlink(outside, dir / "link.txt", error);
    // Without the link, the 'link.txt' case would return False merely because the file is missing
    // and would prove nothing.
    ASSERT_FALSE(error);
    fs::create_directories(dir / "sub", error);
    WriteFile(dir / "sub" / "inner.txt", "inner");
    const std::string outsidePath = outside.string();
    const std::string opened = "(lambda s: (s.open(";
    // The refusals cover reading and writing. 'link.txt' lies inside the folder by name, so its
    // refusal shows that the link's target counts. After a failed open, readlines gives an empty
    // list and writelines gives False instead of raising. The folder itself, an empty name and
    // empty flags are refused too.
    Check({
        {"(lambda s: (s.open('../outside.txt', 'r'), s.isOpen(), s.readlines()))(vtStream())",
         "(False, False, [])"},
        {opened + "'" + outsidePath + "', 'r'), s.isOpen()))(vtStream())", "(False, False)"},
        {"(lambda s: s.open('link.txt', 'r'))(vtStream())", "False"},
        {"(lambda s: s.open('sub/../../outside.txt', 'w'))(vtStream())", "False"},
        {"(lambda s: (s.open('sub/../sub/inner.txt', 'r'), s.readlines()))(vtStream())",
         "(True, ['inner'])"},
        {"(lambda s: (s.open('.', 'r'), s.open('', 'r'), s.open('sub/inner.txt', '')))"
         "(vtStream())",
         "(False, False, False)"},
        {"(lambda s: (s.open('missing.txt', 'r'), s.writelines(['x'])))(vtStream())",
         "(False, False)"},
    });
    // An open with 'w' that got through would have emptied or replaced this file, so its contents
    // confirm that the refusal came before anything was touched.
    EXPECT_EQ(ReadFile(outside), "secret");

    // writelines insists on a real list, so a tuple of strings is refused, and so is a list with
    // one wrong item. The constructor accepts and ignores extra arguments.
    Check({
        {"vtStream().writelines(('a',))", "TypeError: writelines expects a list of strings"},
        {"vtStream().writelines(['a', 1])", "TypeError: writelines expects a list of strings"},
        {"vtStream().open(1, 'r')",
         "TypeError: open expects a pathlike object or string, and a string"},
        {"vtStream().open('x', None)",
         "TypeError: open expects a pathlike object or string, and a string"},
        {"vtStream(1, x=2).readlines()", "[]"},
        {"vtStream.__doc__", "A basic stream class"},
        {"[(m, getattr(vtStream, m).__doc__) for m in vtStream.__dict__ if not "
         "m.startswith('_')]",
         "[('open', 'Params: fileName,flags\\nOpen a stream file for reading or writing'), "
         "('readlines', 'Reads a list of strings from the file'), ('writelines', 'Params: "
         "lines\\nWrite a list of strings to the file'), ('close', 'Close the status log file'), "
         "('isOpen', 'Returns whether the stream file is currently opened')]"},
    });
}

} // namespace
