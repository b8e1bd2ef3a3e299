// A script's synchronised state: the state modifier its script modifier
// makes from a state description the engine parsed, the vtSDL the script
// writes through, the send requests and records that follow, a received
// record and the Load event, and the end of the state before the script.
#include "vfPython/voPythonSDLModifier.h"
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyKey.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voSynchStateMsg.h"
#include "voModifier/voResponderSDLModifier.h"
#include "voNetMessage/voNetMessage.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A door object with a recording script is set up so that both ends of its state can be watched.
// Scripts write tuples through "sdl" in "__main__"; the state modifier turns them into send
// requests, which RecordingSceneObject notes, and SendState writes them into the record returned
// by GetStateCache. In the other direction, a received record is handed to MsgReceive and read
// back as tuples. SetUp must have parsed the description before AttachDoor runs, because attaching
// the script is what makes the state. Several tests then end the state early, by removing the
// modifier, unloading the door, or from inside a conversion.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// The script xRecorder's state: its description is named after the file.
constexpr const char* kStateDesc = R"(STATEDESC xRecorder
{
    VERSION 1
    VAR INT      fixed[3]
    VAR INT      open[]
    VAR BOOL     flag[1]
    VAR FLOAT    level[1]
    VAR string32 label[1]
    VAR voKey    who[1]
    VAR POINT3   where[1]
    VAR TIME     when[1]
}
)";
// A folder name of the tests' own, under which SetUp places the description in memory; TearDown
// sets the manager back to "SDL".
constexpr const char* kSDLDir = "SDL_vfPythonTests";

// A scene object that notes every send request of its state.
class RecordingSceneObject : public voSceneObject {
public:
    // The request is noted and then passed on, so the object answers and sends as a plain scene
    // object would.
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override {
        fRequests.emplace_back(sdlName.c_str(), sendFlags);
        return voSceneObject::DirtySynchState(sdlName, sendFlags);
    }
    // State name and send flags, in the order of the requests.
    std::vector<std::pair<std::string, uint32_t>> fRequests;
};

class PythonSDLTest : public test::ScriptPageFixture {
protected:
    // The manager is emptied and pointed at the test folder, the description is put into the
    // stream source under that folder, and only then does Init parse it. Inserted after Init, the
    // file would come too late to be found.
    void SetUp() override {
        ScriptPageFixture::SetUp();
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetSDLDir(kSDLDir);
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(std::char_traits<char>::length(kStateDesc)),
                      kStateDesc);
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(kSDLDir, "xRecorder.sdl"),
                                                  std::move(stream));
        // The double stands in as the application during parsing, to collect what the parser
        // reports. It is a local, so the manager must let go of it before SetUp returns.
        test::NetAppDouble parserLog;
        mgr->SetNetApp(&parserLog);
        mgr->Init();
        mgr->SetNetApp(nullptr);
        // A line from the parser means that the description did not parse cleanly, which would
        // make later failures hard to read.
        for (const std::string& line : parserLog.fLines)
            ADD_FAILURE() << line;
        ASSERT_NE(mgr->FindDescriptor("xRecorder", voSDL::kLatestVersion), nullptr);
    }
    void TearDown() override {
        // The script's names go first, so that "__main__" holds no vtSDL or key into the next
        // test. The manager is emptied last, after the fixture has ended the page.
        EXPECT_TRUE(test::RunScript("sdl = kept = other = None\n"));
        fDoorKey = voKey();
        ScriptPageFixture::TearDown();
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->SetSDLDir("SDL");
    }

    // "Door_01" with "cPyDoor_01" running xRecorder; its vtSDL is "sdl" in
    // "__main__".
    voPythonFileMod* AttachDoor() {
        // The source file and both keys must be in place before AddModifier, which starts the
        // script. The module name comes from the two key names without their underscores:
        // "Door_01" and "cPyDoor_01" give "Door01cPyDoor01".
        fDoor = new RecordingSceneObject;
        fDoorKey = fMgr->NewKey("Door_01", fDoor, kScriptLoc);
        auto* mod = new voPythonFileMod;
        mod->SetSourceFile("xRecorder");
        const voKey modKey = fMgr->NewKey("cPyDoor_01", mod, kScriptLoc);
        // These copies hold on to both keys after this call, so a test can still use the modifier
        // once it is off the door.
        fKeys = {fDoorKey, modKey};
        fDoor->AddModifier(mod);
        // A script without a description has no SDL attribute; "sdl" is then None and the
        // statement does not raise. The imports also give later statements "sys" and vtSDL.
        EXPECT_TRUE(test::RunScript(
            "import sys\nfrom Vosmar import *\n"
            "sdl = getattr(sys.modules['Door01cPyDoor01'].glue_inst, 'SDL', None)\n"));
        return mod;
    }
    static std::string Log() { return test::ReadLog("Python.0.log"); }
    // The log is read anew at each call and keeps growing, so callers compare a count taken before
    // with one taken after.
    static size_t Occurrences(const std::string& part) {
        const std::string text = Log();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // The class names of the network messages the application is handed.
    static void RecordNetClasses(test::NetAppScope& app, std::vector<std::string>& classes) {
        // The callback refers to the caller's vector, so it must not run once that vector is gone.
        app->fOnNetMessage = [&classes](voNetMessage* msg) { classes.push_back(msg->ClassName()); };
    }
    // Checks on the way that each request names this script's state.
    std::vector<uint32_t> RequestFlags() const {
        std::vector<uint32_t> flags;
        for (const auto& [name, f] : fDoor->fRequests) {
            EXPECT_EQ(name, "xRecorder");
            flags.push_back(f);
        }
        return flags;
    }

    // A plain pointer that is not reset when the door is unloaded.
    RecordingSceneObject* fDoor = nullptr; // its key owns it
    voKey fDoorKey;
};

TEST_F(PythonSDLTest, TheScriptWritesItsTuplesThroughTheRules) {
    voPythonFileMod* mod = AttachDoor();
    voPythonSDLModifier* state = mod->GetSDLMod();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetTarget(), fDoor);
    EXPECT_STREQ(state->GetSDLName(), "xRecorder");
    // A variable declared with [] has size 0, which marks it as one whose tuple may grow.
    std::vector<std::pair<std::string, int32_t>> sizes;
    for (const auto& [name, entry] : state->GetMap())
        sizes.emplace_back(name.c_str(), entry.size);
    const std::vector<std::pair<std::string, int32_t>> expectedSizes = {
        {"fixed", 3}, {"flag", 1}, {"label", 1}, {"level", 1},
        {"open", 0},  {"when", 1}, {"where", 1}, {"who", 1}};
    EXPECT_EQ(sizes, expectedSizes) << "byte order of the names";

    struct Step {
        const char* fStatements;
        const char* fExpression;
        const char* fResult;
    };
    // The log is the program's: only this test's lines count.
    const char* const kRefusals[] = {"[SDL] Wrong size for a fixed size SDL value",
                                     "[SDL] Trying to resize a SDL value that can't be",
                                     "[SDL] Tried to set a nonexistent SDL value",
                                     "[SDL] Trying to set a SDL value at a negative index"};
    std::vector<size_t> before;
    for (const char* line : kRefusals)
        before.push_back(Occurrences(line));
    // The steps run in order on one state, and later results rest on earlier ones: the (7, 2, 3)
    // at the end is the (1, 2, 3) stored first, with index 0 replaced. Reading an unknown name
    // raises KeyError, while writing one only logs a line.
    for (const Step& s : {
             Step{"", "(type(sdl).__name__, sdl['fixed'], sdl['open'])", "('vtSDL', (), ())"},
             Step{"", "sdl['nope']", "KeyError: 'SDL key nope not found'"},
             Step{"", "sdl['Fixed']", "KeyError: 'SDL key Fixed not found'"},
             Step{"", "sdl[1]", "TypeError: SDL indexes must be strings"},
             Step{"sdl['fixed'] = (1, 2, 3)\n", "sdl['fixed']", "(1, 2, 3)"},
             Step{"sdl['fixed'] = (1, 2)\n", "sdl['fixed']", "(1, 2, 3)"},
             Step{"sdl.setIndex('fixed', 3, 9)\n", "sdl['fixed']", "(1, 2, 3)"},
             Step{"sdl.setIndex('open', 2, 5)\n", "sdl['open']", "(None, None, 5)"},
             Step{"sdl.setIndex('open', -1, 7)\n", "sdl['open']", "(None, None, 5)"},
             Step{"sdl.setIndex('open', 4, 'x')\n", "sdl['open']", "(None, None, 5, None, 'x')"},
             // A tuple the script kept never changes under it.
             Step{"kept = sdl['fixed']\nsdl.setIndex('fixed', 0, 7)\n", "(kept, sdl['fixed'])",
                  "((1, 2, 3), (7, 2, 3))"},
             Step{"sdl.setDefault('flag', (True,))\n", "sdl['flag']", "(True,)"},
             Step{"sdl.setIndex('ghost', 0, 1)\nsdl['ghost'] = (1,)\n", "sdl['fixed']",
                  "(7, 2, 3)"},
         }) {
        // A refused write must not raise either, so the statements are expected to run to their
        // end.
        ASSERT_EQ(test::ExecScript(s.fStatements), "") << s.fStatements;
        EXPECT_EQ(test::EvalScript(s.fExpression), s.fResult) << s.fStatements;
    }
    // In the order of kRefusals: the tuple (1, 2) for fixed[3], index 3 of the same variable, the
    // two writes to 'ghost', and index -1.
    const size_t made[] = {1, 1, 2, 1};
    for (size_t i = 0; i < std::size(kRefusals); ++i)
        EXPECT_EQ(Occurrences(kRefusals[i]), before[i] + made[i]) << kRefusals[i] << "\n" << Log();
    // Every write asked for a send but the default, the refused index writes
    // and the unknown names; the wrong-sized tuple still asked.
    EXPECT_EQ(RequestFlags(), std::vector<uint32_t>(5, 0u));

    // These misuses raise, unlike the refused values above, and the last check shows that they
    // leave the stored tuple alone.
    EXPECT_EQ(test::ExecScript("del sdl['fixed']\n"), "RuntimeError: Cannot remove sdl records");
    EXPECT_EQ(test::ExecScript("sdl['fixed'] = [1, 2, 3]\n"),
              "TypeError: SDL values must be tuples");
    EXPECT_EQ(test::ExecScript("sdl[2] = (1,)\n"), "TypeError: SDL indexes must be strings");
    EXPECT_EQ(test::EvalScript("sdl['fixed']"), "(7, 2, 3)");
}

TEST_F(PythonSDLTest, SendOptionsAndTheRecordWritten) {
    test::NetAppScope app;
    // As in the running client, where synchronisation is on outside the
    // application of received state.
    voSynchedObject::PushSynchDisabled(false);
    std::vector<std::string> netClasses;
    RecordNetClasses(app, netClasses);
    voPythonFileMod* mod = AttachDoor();
    voPythonSDLModifier* state = mod->GetSDLMod();
    ASSERT_NE(state, nullptr);
    // Drops whatever attaching the script asked for, so the flags below come from the statements
    // alone.
    fDoor->fRequests.clear();
    // The calls on 'nope' must pass without an exception. The values that follow are chosen so
    // that some cannot be stored in their variable: a str in an INT, a vtSDL in a key, numbers in
    // a point and a time.
    ASSERT_EQ(test::ExecScript("sdl.sendToClients('fixed')\n"
                               "sdl.setFlags('fixed', 1, 1)\n"
                               "sdl.sendToClients('nope')\n"
                               "sdl.setFlags('nope', 1, 1)\n"
                               "sdl.setTagString('level', 'hint')\n"
                               "sdl.setIndex('fixed', 1, 4)\n"
                               "sdl['fixed'] = (1, 2, 3)\n"
                               "sdl.setIndexNow('open', 0, 'x')\n"
                               "sdl.setIndex('open', 1, 5.9)\n"
                               "sdl['flag'] = (True,)\n"
                               "sdl['level'] = (0.25,)\n"
                               "sdl.setDefault('label', ('hello',))\n"
                               "sdl['who'] = (sdl,)\n"
                               "sdl['where'] = (1,)\n"
                               "sdl['when'] = (2.0,)\n"),
              "");
    // 'fixed' is written twice with 0xD, which is 8 | 4 | 1: the 8 is the immediate send, also
    // seen alone from setIndexNow, and the other two bits come from sendToClients and the skipped
    // ownership check. The six plain writes that follow have no flags.
    EXPECT_EQ(RequestFlags(), (std::vector<uint32_t>{0xD, 0xD, 8, 0, 0, 0, 0, 0, 0}))
        << "the default asked for no send";
    // The requests with kSendImmediately went out at once.
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The variable sent to the clients went out broadcast, twice; the third
    // request asked whether this client owns the door, and it does not.
    EXPECT_EQ(netClasses, std::vector<std::string>(2, "voNetMsgSDLStateBCast"));

    // The checks below read the cached record, so the tuples have to be written into it first.
    state->SendState(0);
    const voStateDataRecord* cache = state->GetStateCache();
    ASSERT_NE(cache, nullptr);
    // A value that cannot be read stays -1, and an unknown variable gives an empty list, so
    // neither passes for a stored 0.
    auto ints = [cache](const char* name) {
        std::vector<int> values;
        const voSimpleStateVariable* var = cache->FindVar(name);
        for (int i = 0; var && i < var->GetCount(); ++i) {
            int value = -1;
            var->Get(&value, i);
            values.push_back(value);
        }
        return values;
    };
    EXPECT_EQ(ints("fixed"), (std::vector<int>{1, 2, 3}));
    // The tuple is ('x', 5.9). The str leaves element 0 at 0, and 5.9 is cut to 5.
    EXPECT_EQ(ints("open"), (std::vector<int>{0, 5})) << "a str element is left as it was";
    bool flag = false;
    EXPECT_TRUE(cache->FindVar("flag")->Get(&flag) && flag);
    float level = 0.f;
    EXPECT_TRUE(cache->FindVar("level")->Get(&level));
    // 0.25 has an exact float form, so it can be compared for equality.
    EXPECT_EQ(level, 0.25f);
    ST::string label;
    EXPECT_TRUE(cache->FindVar("label")->Get(&label));
    EXPECT_EQ(label, "hello") << "a later send carries the default too";
    EXPECT_EQ(cache->FindVar("level")->GetNotificationInfo().GetHintString(), "hint");
    EXPECT_FALSE(cache->FindVar("who")->IsUsed()) << "a vtSDL is no key";
    EXPECT_FALSE(cache->FindVar("where")->IsUsed()) << "points are never written by scripts";
    EXPECT_FALSE(cache->FindVar("when")->IsUsed()) << "times are never written by scripts";

    // A key element: the script's vtKey of the door.
    voKey door = fDoorKey;
    // The reference owns the new vtKey. The dictionary takes one of its own, which TearDown gives
    // back by setting "other" to None.
    pyObjectRef key(pyKey::New(door));
    ASSERT_EQ(
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "other", key.Get()),
        0);
    ASSERT_EQ(test::ExecScript("sdl['who'] = (other,)\n"), "");
    state->SendState(0);
    voKey stored;
    EXPECT_TRUE(state->GetStateCache()->FindVar("who")->Get(&stored));
    EXPECT_EQ(stored, fDoorKey);
    // Undoes the push at the start of the test; the setting is not tied to one object and would
    // otherwise reach later tests.
    voSynchedObject::PopSynchDisabled();
}

TEST_F(PythonSDLTest, AReceivedRecordBecomesTuplesAndCallsLoad) {
    voPythonFileMod* mod = AttachDoor();
    voPythonSDLModifier* state = mod->GetSDLMod();
    ASSERT_NE(state, nullptr);
    // 'fixed' is still the empty tuple here. "kept" holds on to it, to show at the end that the
    // received values came in a new tuple. The events are cleared so that only Load can appear.
    ASSERT_EQ(test::ExecScript("kept = sdl['fixed']\nimport xRecord\nxRecord.events.clear()\n"),
              "");

    auto* rec = new voStateDataRecord("xRecorder");
    rec->FindVar("fixed")->Set(4, 0);
    rec->FindVar("fixed")->Set(5, 1);
    rec->FindVar("fixed")->Set(6, 2);
    // Both elements exist after this but only the second is set, so the script reads (0, 8).
    rec->FindVar("open")->Alloc(2);
    rec->FindVar("open")->Set(8, 1);
    rec->FindVar("flag")->Set(true);
    rec->FindVar("label")->Set(ST::string("there"));
    rec->FindVar("who")->Set(fDoorKey);
    const float where[3] = {1.f, 2.f, 3.f};
    rec->FindVar("where")->Set(where);
    rec->FindVar("when")->Set(12.0);
    // crStealRef takes over the reference that new returned, so the message is released once, at
    // the end of the test.
    crRef<voSDLModifierStateMsg> msg(
        new voSDLModifierStateMsg("xRecorder", voSDLModifierMsg::kRecv), crStealRef);
    msg->SetState(rec, true);
    fDoor->fRequests.clear();
    // The message is handed straight to the state modifier, so the result does not depend on the
    // dispatcher or the door passing it on.
    EXPECT_TRUE(state->MsgReceive(msg.Get()));

    EXPECT_EQ(Events(), "[('Load', (4, 5, 6))]") << "Load runs after every variable is there";
    // 'level' was not set in the record and stays (). The point and the time were set, yet the
    // script sees None in their place.
    EXPECT_EQ(test::EvalScript("(sdl['open'], sdl['flag'], sdl['label'], sdl['who'][0].getName(), "
                               "sdl['where'], sdl['when'], sdl['level'], kept)"),
              "((0, 8), (True,), ('there',), 'Door_01', (None,), (None,), (), ())");
    // Each applied variable asks for a send, which the held-off
    // synchronisation refuses.
    EXPECT_EQ(RequestFlags().size(), 7u);
}

TEST_F(PythonSDLTest, AKeptVtSDLOutlivesItsStateSafely) {
    voPythonFileMod* mod = AttachDoor();
    ASSERT_NE(mod->GetSDLMod(), nullptr);
    ASSERT_EQ(test::ExecScript("sdl['fixed'] = (1, 2, 3)\nkept = sdl['fixed']\n"), "");

    // The first target removed takes the state along.
    fDoor->RemoveModifier(mod);
    EXPECT_EQ(mod->GetSDLMod(), nullptr);
    EXPECT_EQ(fDoor->GetNumModifiers(), 0u) << "the state left the scene object too";
    const size_t lines = Occurrences("[SDL] Tried to set a nonexistent SDL value");
    // Without a state each read gives (), even for 'nope', which raises KeyError while the state
    // is there. "kept" is a tuple of its own and keeps its values.
    EXPECT_EQ(test::EvalScript("(sdl['fixed'], sdl['nope'], kept)"), "((), (), (1, 2, 3))");
    EXPECT_EQ(test::ExecScript("sdl['fixed'] = (4, 5, 6)\nsdl.setIndex('fixed', 0, 1)\n"
                               "sdl.setDefault('fixed', (1,))\nsdl.sendToClients('fixed')\n"
                               "sdl.setFlags('fixed', 1, 1)\nsdl.setTagString('fixed', 't')\n"
                               "sdl.setNotify(sys.modules['Door01cPyDoor01'].glue_inst.key, "
                               "'fixed', 0.5)\n"),
              "");
    // Three, for the tuple, setIndex and setDefault. The other four calls do nothing and log
    // nothing of this kind.
    EXPECT_EQ(Occurrences("[SDL] Tried to set a nonexistent SDL value"), lines + 3);
    // A vtSDL made by a script has no state either.
    EXPECT_EQ(test::EvalScript("(lambda s: (s['x'], s.setIndex('x', 0, 1)))(vtSDL(1, y=2))"),
              "((), None)");
}

// An element's conversion (its __int__) runs script code in the middle of
// writing the state. Stored anew, the tuple being written goes: the walk
// writes the tuple it began with, and the next send the new one.
TEST_F(PythonSDLTest, AConversionThatReplacesTheTupleBeingWrittenDoesNoHarm) {
    test::NetAppScope app;
    voPythonFileMod* mod = AttachDoor();
    voPythonSDLModifier* state = mod->GetSDLMod();
    ASSERT_NE(state, nullptr);
    // The first element replaces the very tuple it sits in while that tuple is being written.
    ASSERT_EQ(test::ExecScript("class _Sly:\n"
                               "    def __int__(self):\n"
                               "        sdl['open'] = (7,)\n"
                               "        return 1\n"
                               "sdl['open'] = (_Sly(), 2, 3)\n"),
              "");
    // Asks for the cache again at each call, so it shows the latest send.
    auto open = [state] {
        std::vector<int> values;
        const voSimpleStateVariable* var = state->GetStateCache()->FindVar("open");
        for (int i = 0; var && i < var->GetCount(); ++i) {
            int value = -1;
            var->Get(&value, i);
            values.push_back(value);
        }
        return values;
    };
    state->SendState(0);
    // __int__ gave 1 and the walk went on with the 2 and 3 of the old tuple, although the script
    // already reads (7,).
    EXPECT_EQ(open(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(test::EvalScript("sdl['open']"), "(7,)");
    state->SendState(0);
    // The record shrinks with the new tuple, from three elements to one.
    EXPECT_EQ(open(), std::vector<int>{7});
    ASSERT_TRUE(test::RunScript("del _Sly\n"));
}

// What "__main__".dropDoor does, as a page going out: the door lets go of its
// script modifier, and the modifier goes, the state with them. Once only.
voKey gDroppedMod;

// The key is taken out of the global before anything else, so a second call finds it empty and
// returns without touching the modifier. That matters below, where three elements call it in one
// send.
PyObject* IDropDoor(PyObject*, PyObject*) {
    const voKey key = std::exchange(gDroppedMod, voKey());
    auto* mod = key ? voPythonFileMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    // GetTarget(0) needs a target, and the modifier may already have been taken off.
    if (mod && mod->GetNumTargets() > 0)
        mod->GetTarget(0)->RemoveModifier(mod);
    // Unloading comes after the removal, so the door no longer lists the modifier when it goes.
    if (key)
        crgResMgr::ResMgr()->Unload(key);
    Py_RETURN_NONE;
}

// Python keeps a pointer to this definition for as long as the function object lives, so it cannot
// be a local of the test.
PyMethodDef sDropDoorDef = {"dropDoor", IDropDoor, METH_NOARGS, nullptr};

// The conversion ends the script, and the state being written with it: the
// state goes only once its send is over, and sends nothing for the object
// it no longer belongs to.
TEST_F(PythonSDLTest, AConversionThatEndsTheStateItselfDoesNoHarm) {
    test::NetAppScope app;
    std::vector<std::string> netClasses;
    RecordNetClasses(app, netClasses);
    voPythonFileMod* mod = AttachDoor();
    voPythonSDLModifier* state = mod->GetSDLMod();
    ASSERT_NE(state, nullptr);
    // Must be set before the send, as dropDoor does nothing while it is empty.
    gDroppedMod = mod->GetKey();
    test::PublishInMain("dropDoor", PyCFunction_New(&sDropDoorDef, nullptr));
    // Two variables hold such elements, so whichever is written first, the walk still has elements
    // to convert after the script has ended.
    ASSERT_EQ(test::ExecScript("class _Leaving:\n"
                               "    def __int__(self):\n"
                               "        dropDoor()\n"
                               "        return 1\n"
                               "sdl['fixed'] = (_Leaving(), _Leaving(), 3)\n"
                               "sdl['open'] = (_Leaving(),)\n"),
              "");
    state->SendState(0); // its last use: the state is gone after it
    // From here on neither mod nor state may be used. The checks go through the door, which stays,
    // and through the script's names.
    EXPECT_FALSE(gDroppedMod) << "the conversion ran";
    EXPECT_EQ(fDoor->GetNumModifiers(), 0u);
    EXPECT_EQ(netClasses.size(), 0u) << "nothing sent for the door it left";
    EXPECT_NE(Events().find("('glue_delInst', 'xRecorder')"), std::string::npos) << Events();
    EXPECT_EQ(test::EvalScript("sdl['fixed']"), "()") << "the kept vtSDL has no state";
    // Takes the helper names out of "__main__", where a later test would find them.
    ASSERT_TRUE(test::RunScript("del _Leaving, dropDoor\n"));
}

TEST_F(PythonSDLTest, TheSceneObjectDestroyedFirstTakesTheStateWithIt) {
    voPythonFileMod* mod = AttachDoor();
    ASSERT_NE(mod->GetSDLMod(), nullptr);
    ASSERT_EQ(test::ExecScript("sdl['open'] = (1,)\n"), "");
    // The scene object goes while both modifiers are still on it; the
    // script keeps its vtSDL.
    fMgr->Unload(fDoorKey);
    // Lets queued messages be delivered before the result is checked.
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The modifier can still be asked, since fKeys holds its key. fDoor must not be used any more.
    EXPECT_EQ(mod->GetSDLMod(), nullptr);
    EXPECT_EQ(test::EvalScript("sdl['open']"), "()");
}

TEST_F(PythonSDLTest, ScriptsWithoutADescriptionGetNoState) {
    // Empties the manager that SetUp filled, so the attach finds no description for xRecorder.
    voSDLMgr::GetInstance()->DeInit();
    voPythonFileMod* mod = AttachDoor();
    EXPECT_EQ(mod->GetSDLMod(), nullptr);
    EXPECT_EQ(test::EvalScript("hasattr(sys.modules['Door01cPyDoor01'].glue_inst, 'SDL')"),
              "False");
    // The script's own modifier alone.
    EXPECT_EQ(fDoor->GetNumModifiers(), 1u);
}

TEST_F(PythonSDLTest, TheAgeStateOfTheNetworkApplication) {
    // AttachDoor, which imports the module's names, runs only later in this test.
    ASSERT_TRUE(test::RunScript("import Vosmar\n"));
    EXPECT_EQ(test::EvalScript("Vosmar.VtGetAgeSDL()"), "None") << "no network application";
    test::NetAppScope app;
    EXPECT_EQ(test::EvalScript("Vosmar.VtGetAgeSDL()"), "None") << "no age";
    // A state modifier of another class: there is an age state, but none that a script can use,
    // which raises KeyError where a missing one gives None.
    voResponderSDLModifier other;
    app->fAgeSDLModifier = &other;
    EXPECT_EQ(test::EvalScript("Vosmar.VtGetAgeSDL()"),
              "KeyError: 'Age Global SDL for Responder does not exist!'");
    voPythonFileMod* mod = AttachDoor();
    ASSERT_NE(mod->GetSDLMod(), nullptr);
    app->fAgeSDLModifier = mod->GetSDLMod();
    // Written through the age's vtSDL and read through the script's own, which shows that both
    // reach the same state.
    ASSERT_EQ(test::ExecScript("Vosmar.VtGetAgeSDL()['fixed'] = (3, 2, 1)\n"), "");
    EXPECT_EQ(test::EvalScript("sdl['fixed']"), "(3, 2, 1)");
    // The application double is made to let go of the state before the page ends and takes it
    // away.
    app->fAgeSDLModifier = nullptr;
    EXPECT_EQ(test::EvalScript("Vosmar.VtGetAgeSDL.__doc__"),
              "Returns the global vtSDL for the current Age");
}

TEST_F(PythonSDLTest, NotificationsOfChangesGoToTheScriptsKey) {
    voPythonFileMod* mod = AttachDoor();
    ASSERT_NE(mod->GetSDLMod(), nullptr);
    ASSERT_EQ(test::ExecScript("sdl.setNotify(sys.modules['Door01cPyDoor01'].glue_inst.key, "
                               "'level', 0.5)\n"),
              "");
    // The notifier sits on the cached record's variable, which is there before anything has been
    // sent.
    voSimpleStateVariable* var = mod->GetSDLMod()->GetStateCache()->FindVar("level");
    ASSERT_NE(var, nullptr);
    ASSERT_EQ(var->GetChangeNotifiers().size(), 1u);
    // 0.5 is exact as a float, so the tolerance passes from Python unchanged.
    EXPECT_EQ(var->GetChangeNotifiers()[0].fDelta, 0.5f);
    EXPECT_EQ(var->GetChangeNotifiers()[0].fKeys, std::vector<voKey>{mod->GetKey()});
}

TEST_F(PythonSDLTest, TheFactoryKnowsTheStateClass) {
    EXPECT_EQ(voPythonSDLModifier::Index(), 0x00DC);
    // The reference owns the created object; state below is a plain pointer to it.
    crRef<voCreatable> made(voFactory::Create(0x00DC), crStealRef);
    auto* state = voPythonSDLModifier::ConvertNoRef(made.Get());
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->ClassName(), "voPythonSDLModifier");
    EXPECT_TRUE(state->GetMap().empty()) << "no owner, no variables";
    EXPECT_STREQ(state->GetSDLName(), "");
    // Each base class must answer with this same object, and a class outside the chain, below,
    // with null.
    for (uint16_t base : {voSDLModifier::Index(), voSingleModifier::Index(), voModifier::Index(),
                          voSynchedObject::Index(), crKeyedObject::Index()})
        EXPECT_EQ(state->GetInterface(base), state) << base;
    EXPECT_EQ(state->GetInterface(voPythonFileMod::Index()), nullptr);
}

TEST_F(PythonSDLTest, ScriptsSeeTheExactTexts) {
    AttachDoor();
    // Wrong argument types raise even though the description has no variable 'x'; with the right
    // types an unknown name would not. For setFlags, 256 is refused although it is an int. The
    // last case lists the methods in the order in which the type holds them and leaves out names
    // that start with an underscore, so adding or moving a method changes the expected text.
    for (const auto& [expression, text] : std::vector<std::pair<std::string, std::string>>{
             {"sdl.setIndex('x', 'y', 1)",
              "TypeError: setIndex expects a string, int, and an object"},
             {"sdl.setIndexNow(1, 0, 1)",
              "TypeError: setIndexNow expects a string, int, and an object"},
             {"sdl.setDefault('x', [1])", "TypeError: setDefault expects a string and a tuple"},
             {"sdl.sendToClients(None)", "TypeError: sendToClients expects a string"},
             {"sdl.setNotify(sdl, 'x', 1.0)",
              "TypeError: setNotify expects a vtKey, string, and float"},
             {"sdl.setFlags('x', 1, 256)", "TypeError: setFlags expects a string and two booleans"},
             {"sdl.setTagString('x', 1)", "TypeError: setTagString expects two strings"},
             {"vtSDL.__doc__", "SDL accessor"},
             {"[(m, getattr(vtSDL, m).__doc__) for m in vtSDL.__dict__ if not "
              "m.startswith('_')]",
              "[('setIndex', \"Params: key,idx,value\\nSets the value at a specific index in "
              "the tuple,\\nso you don't have to pass the whole thing in\"), ('setIndexNow', "
              "'Params: key,idx,value\\nSame as setIndex but sends immediately'), "
              "('setDefault', \"Params: key,value\\nLike setitem, but doesn't broadcast over "
              "the net.\\nOnly use for setting defaults that everyone will\\nalready know "
              "(from reading it off disk)\"), ('sendToClients', 'Params: key\\nSets it so "
              "changes to this key are sent to the\\nserver AND the clients. (Normally it just "
              "goes\\nto the server.)'), ('setNotify', \"Params: "
              "selfkey,key,tolerance\\nSets the OnSDLNotify to be called when 'key'\\nSDL "
              "variable changes by 'tolerance' (if number)\"), ('setFlags', 'Params: "
              "name,sendImmediate,skipOwnershipCheck\\nSets the flags for a variable in this "
              "SDL'), ('setTagString', 'Params: name,tag\\nSets the tag string for a "
              "variable')]"},
         }) {
        EXPECT_EQ(test::EvalScript(expression), text) << expression;
    }
}

} // namespace
