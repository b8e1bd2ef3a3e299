// Script modifiers read from an engine-written page: attaching the script,
// its parameters and named components, the calls into it and the notify
// events it gets.
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"

#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voModifier/voResponderModifier.h"

#include <gtest/gtest.h>

#include <string>

// Builds pages of scene objects and script modifiers, loads them back and checks what the attached
// Python script and its modifier then hold. A test adds its objects, calls WritePages and loads
// the target object, which brings the modifier in with it. Results are read from three places: the
// script's module in sys.modules, the events the scripts record, and Python.0.log. The second
// fixture, NotifyEventsTest, starts from one loaded door and checks how notify messages turn into
// Python tuples. Interpreter and log outlive a single test, so tests compare counts with earlier
// ones and reset the script globals they set.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;

// The search goes on one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". An empty part matches at every position including the end, which gives 3 for
// "ab".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PythonFileModTest : public test::ScriptPageFixture {
protected:
    // The door of the attach tests: "Door_01" with "cPyDoor_01" running
    // xRecorder with params.
    voPythonFileMod* LoadDoor(const std::vector<voPythonParameter>& params = {}) {
        // Everything has to be added before WritePages. The modifier names the door as its target,
        // so loading the door by name is enough to attach the script.
        const voKey door = AddSceneObject("Door_01");
        AddScriptMod("cPyDoor_01", "xRecorder", params, {door});
        WritePages();
        // Callers check for null before they use the modifier.
        if (!LoadObject("Door_01"))
            return nullptr;
        return LoadedScriptMod("cPyDoor_01");
    }
    // Lists glue_params as (id, value) pairs. Numbers and strings show their value, anything else
    // its type name, so a key reads 'vtKey'. A Python bool would pass the int test and print as
    // True, so a 1 in the result means a plain int. The module must be in sys.modules, or the
    // expression raises KeyError.
    static std::string Params(const ST::string& module) {
        return Eval("repr([(i, v if isinstance(v, (int, float, str)) else type(v).__name__) for "
                    "i, v in __import__('sys').modules['" +
                    std::string(module.c_str()) + "'].glue_params])");
    }
    // Returns the whole log, lines of earlier tests included. A test that counts lines therefore
    // takes the count before it acts, or looks behind the last prefix.
    static std::string Log() { return test::ReadLog("Python.0.log"); }
};

TEST_F(PythonFileModTest, ScriptDisablesTheLogicModifierThatNotifiedIt) {
    const voKey switchKey = AddSceneObject("Switch");
    AddLogicMod("Clicker");
    // The parameter is stored as the plain string "Clicker". That it ends up as a key below shows
    // that the name was looked up while the script was attached.
    AddScriptMod("cPySwitch", "xSwitch", {StringParam(1, "Clicker")}, {switchKey});
    WritePages();

    ASSERT_NE(LoadObject("Switch"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPySwitch");
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(mod->GetInstance(), nullptr) << Log();
    auto* clicker = voLogicModifier::ConvertNoRef(Load("Clicker", voLogicModifier::Index()));
    ASSERT_NE(clicker, nullptr);
    ASSERT_EQ(clicker->GetReceivers().size(), 1u) << "the lookup made Clicker notify the script";
    EXPECT_EQ(clicker->GetReceivers()[0], mod->GetKey());
    EXPECT_EQ(Params(mod->GetModuleName()), "[(1, 'vtKey')]");

    const size_t notified = Occurrences(Log(), "xSwitch notified by 1"); // earlier tests'
    // The trigger is delivered when the queue is processed, and the script disables the clicker in
    // its handler. The second trigger below therefore has to add no line: with 2 lines from
    // earlier tests, 3 are expected after both.
    clicker->RequestTrigger();
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(clicker->Disabled());
    clicker->RequestTrigger();
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Occurrences(Log(), "xSwitch notified by 1"), notified + 1) << Log();
}

TEST_F(PythonFileModTest, ModuleNamesDropUnderscoresAndAvoidTakenNames) {
    const voKey first = AddSceneObject("Door_01");
    // The module name is the object's name followed by the modifier's, without underscores:
    // "Door_01" and "cPyDoor_01" give "Door01cPyDoor01". The second page repeats both names on
    // purpose.
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {first});
    const voKey second = AddSceneObject("Door_01", kOtherLoc);
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {second}, kOtherLoc);
    WritePages();
    // The order of the two loads matters: the first modifier gets the plain name, and the second
    // finds it taken and adds the sequence number of its location.
    ASSERT_NE(LoadObject("Door_01"), nullptr);
    ASSERT_NE(LoadObject("Door_01", kOtherLoc), nullptr);
    EXPECT_EQ(LoadedScriptMod("cPyDoor_01")->GetModuleName(), "Door01cPyDoor01");
    EXPECT_EQ(LoadedScriptMod("cPyDoor_01", kOtherLoc)->GetModuleName(),
              "Door01cPyDoor01" + std::to_string(kOtherLoc.GetSequenceNumber()));
    EXPECT_EQ(Eval("repr(__import__('sys').modules['Door01cPyDoor01'].glue_inst.key.getName())"),
              "'cPyDoor_01'");
}

TEST_F(PythonFileModTest, NamesTheImportSystemFindsAreTakenToo) {
    // "js" and "on" make a standard module's name, "xHel" and "per" that of
    // a packed module; neither is imported now.
    ASSERT_TRUE(test::RunScript("import sys\nfor _n in ('json', 'xHelper'):\n"
                                "    sys.modules.pop(_n, None)\n"));
    AddScriptMod("on", "xRecorder", {}, {AddSceneObject("js")});
    AddScriptMod("per", "xRecorder", {}, {AddSceneObject("xHel")});
    WritePages();
    ASSERT_NE(LoadObject("js"), nullptr);
    ASSERT_NE(LoadObject("xHel"), nullptr);
    const std::string seq = std::to_string(kScriptLoc.GetSequenceNumber());
    ASSERT_NE(LoadedScriptMod("on"), nullptr);
    ASSERT_NE(LoadedScriptMod("per"), nullptr);
    // A script module registered as plain "json" would be what the next import of json returns,
    // hence the sequence number at the end.
    EXPECT_EQ(LoadedScriptMod("on")->GetModuleName(), "json" + seq);
    EXPECT_EQ(LoadedScriptMod("per")->GetModuleName(), "xHelper" + seq);
    // Later imports anywhere still get the modules of those names.
    test::CheckScript(
        {{"__import__('json').dumps([1])", "[1]"},
         {"__import__('xHelper').twice(4)", "8"},
         {"__import__('sys').modules['json" + seq + "'].glue_inst.key.getName()", "on"}});
}

TEST_F(PythonFileModTest, CloneTargetAppendsItsIdAndMarksTheModifier) {
    voUoid uoid(kScriptLoc, voSceneObject::Index(), "Door_01");
    // The second number, 3, is the one that ends the module name: "Door01cPyDoor01" becomes
    // "Door01cPyDoor013". The 9 does not show in it. Just the object's uoid is a clone's; the
    // modifier gets an ordinary key.
    uoid.SetClone(9, 3);
    auto* so = new voSceneObject;
    const voKey soKey = fMgr->NewKey(uoid, so);
    auto* mod = new voPythonFileMod;
    mod->SetSourceFile("xRecorder");
    const voKey modKey = fMgr->NewKey("cPyDoor_01", mod, kScriptLoc);
    // The object's key stands before the modifier's, so that the object lets go of its modifier
    // first.
    fKeys = {soKey, modKey};
    // Attaching makes the module name out of both names, so both keys have to exist by now.
    so->AddModifier(mod);
    EXPECT_EQ(mod->GetModuleName(), "Door01cPyDoor013");
    EXPECT_TRUE(mod->AmIAttachedToClone());
    EXPECT_EQ(Eval("repr(__import__('sys').modules['Door01cPyDoor013'].glue_inst.key."
                   "isAttachedToClone())"),
              "True");
}

TEST_F(PythonFileModTest, InstanceGetsItsAttributesAndParameters) {
    const voKey other = AddSceneObject("Lamp");
    // Ten parameters go in and six reach the script. The empty string 4, the null key 13, and 9
    // and 10 leave no entry. The declared kind decides the Python type, not the object behind the
    // key: the lamp is a vtSceneobject under 11 but a vtKey under 12.
    voPythonFileMod* mod = LoadDoor(
        {IntParam(1, 7), BoolParam(2, true), BoolParam(3, false), StringParam(4, ""),
         StringParam(8, "hello"), Param(9, 24), Param(10, 0), KeyParam(11, P::kSceneObject, other),
         KeyParam(12, P::kMaterial, other), KeyParam(13, P::kMaterial, voKey())});
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Params(mod->GetModuleName()),
              "[(1, 7), (2, 1), (3, 0), (8, 'hello'), (11, 'vtSceneobject'), (12, 'vtKey')]");
    // Entry 1 of the list is (2, 1), the true flag, so this looks at the type of a boolean's
    // value.
    EXPECT_EQ(Eval("repr(type(__import__('sys').modules['Door01cPyDoor01'].glue_params[1][1]))"),
              "<class 'int'>");
    const std::string inst = "__import__('sys').modules['Door01cPyDoor01'].glue_inst";
    EXPECT_EQ(Eval("repr((type(" + inst + ".key).__name__, type(" + inst +
                   ".sceneobject).__name__, " + inst + ".isInitialStateLoaded))"),
              "('vtKey', 'vtSceneobject', 0)");
    // PyObject_GetAttrString returns a new reference, which handle owns. The pointer taken from it
    // is good only as long as handle lives.
    pyObjectRef handle(PyObject_GetAttrString(mod->GetInstance(), "sceneobject"));
    pySceneObject* so = pySceneObject::ConvertFrom(handle.Get());
    ASSERT_NE(so, nullptr);
    ASSERT_EQ(so->GetKeys().size(), 1u);
    EXPECT_EQ(so->GetKeys()[0]->GetName(), "Door_01");
    // The scene object handle carries the modifier's key as its sender.
    EXPECT_EQ(so->GetSenderKey(), mod->GetKey());
}

TEST_F(PythonFileModTest, TwoTargetsInitOnceAndShareTheSceneObject) {
    const voKey a = AddSceneObject("Door_01");
    const voKey b = AddSceneObject("Door_02");
    // One modifier with two targets: each object attaches it as it loads, so the modifier is given
    // a target twice.
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {a, b});
    WritePages();
    ASSERT_NE(LoadObject("Door_01"), nullptr);
    ASSERT_NE(LoadObject("Door_02"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyDoor_01");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetNumTargets(), 2u);
    // The second target joins the instance that the first one started, so OnInit must not run
    // again. Its key is added to the same scene object handle, which holds two keys below.
    EXPECT_EQ(Occurrences(Events(), "'OnInit'"), 1u) << Events();
    pyObjectRef handle(PyObject_GetAttrString(mod->GetInstance(), "sceneobject"));
    ASSERT_TRUE(pySceneObject::Check(handle.Get()));
    EXPECT_EQ(pySceneObject::ConvertFrom(handle.Get())->GetKeys().size(), 2u);

    // A script that replaced its handle gets no key through the other object.
    ASSERT_EQ(PyObject_SetAttrString(mod->GetInstance(), "sceneobject", Py_None), 0);
    auto* c = new voSceneObject;
    const voKey cKey = fMgr->NewKey("Door_03", c, kScriptLoc);
    // Goes to the front so that this object, like the others, is released before the modifier it
    // holds.
    fKeys.insert(fKeys.begin(), cKey);
    c->AddModifier(mod);
    EXPECT_EQ(mod->GetNumTargets(), 3u);
    // An exception left pending here would show up in some later, unrelated Python call.
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(PythonFileModTest, ThreeMatchingRespondersGiveThreeKeysWithOneId) {
    // "RespA" matches three of the four names. RespB stands between them to show that it is
    // skipped and does not end the search.
    for (const char* name : {"RespA_1", "RespA_2", "RespB", "RespA_3"})
        AddNamed(name, new voResponderModifier);
    voPythonFileMod* mod = LoadDoor({StringParam(6, "RespA")});
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Params(mod->GetModuleName()), "[(6, 'vtKey'), (6, 'vtKey'), (6, 'vtKey')]");
    // The string read from the page stays at index 0 and the three responders found are appended,
    // which makes four. The loop therefore starts at 1.
    ASSERT_EQ(mod->GetNumParameters(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(mod->GetParameter(i).fValueType, P::kResponderList);
        EXPECT_EQ(mod->GetParameter(i).fID, 6);
    }
}

TEST_F(PythonFileModTest, ActivatorsNamedWhileTheAgeLoadsWaitForIt) {
    test::NetAppScope app;
    // Has to be set before the door loads, because the name is looked up while the script
    // attaches.
    app->fLoadingAge = true;
    AddLogicMod("Clicker");
    voPythonFileMod* mod = LoadDoor({StringParam(5, "Clicker")});
    ASSERT_NE(mod, nullptr);
    // The name waits in the queue and the script sees no parameter yet, not even the plain string.
    EXPECT_EQ(mod->GetNamedComponentQueue().size(), 1u);
    EXPECT_EQ(Params(mod->GetModuleName()), "[]");

    // The flag falls before the message goes out, so that the lookup it sets off no longer finds
    // an age that is loading.
    app->fLoadingAge = false;
    auto* loaded = new voAgeLoadedMsg;
    loaded->fLoaded = true;
    crgResMgr::Dispatch()->MsgSend(loaded);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(mod->GetNamedComponentQueue().empty());
    EXPECT_EQ(Params(mod->GetModuleName()), "[(5, 'vtKey')]");
    auto* clicker = voLogicModifier::ConvertNoRef(Load("Clicker", voLogicModifier::Index()));
    ASSERT_NE(clicker, nullptr);
    ASSERT_EQ(clicker->GetReceivers().size(), 1u) << "the reference request completed the step";
    EXPECT_EQ(clicker->GetReceivers()[0], mod->GetKey());
}

TEST_F(PythonFileModTest, LogicModifiersComeBeforeScriptModifiersAmongActivators) {
    // Lever_B is added to the page first and still comes out second, so the order of adding does
    // not decide. It has no target, so no object attaches it, yet its name can be found.
    AddScriptMod("Lever_B", "xNoInst", {}, {});
    AddLogicMod("Lever_A");
    voPythonFileMod* mod = LoadDoor({StringParam(5, "Lever")});
    ASSERT_NE(mod, nullptr);
    // Three are the string from the page at index 0 and the two activators found for it.
    ASSERT_EQ(mod->GetNumParameters(), 3u);
    EXPECT_EQ(mod->GetParameter(1).fObjectKey->GetName(), "Lever_A");
    EXPECT_EQ(mod->GetParameter(2).fObjectKey->GetName(), "Lever_B");
    EXPECT_EQ(mod->GetParameter(2).fValueType, P::kActivatorList);
    auto* lever = voPythonFileMod::ConvertNoRef(Load("Lever_B", voPythonFileMod::Index()));
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(lever->GetReceivers().size(), 1u) << "the script modifier notifies this one";
    EXPECT_EQ(lever->GetReceivers()[0], mod->GetKey());
}

TEST_F(PythonFileModTest, FirstUpdateComesOnceBeforeTheUpdates) {
    voPythonFileMod* mod = LoadDoor();
    ASSERT_NE(mod, nullptr);
    // The first evaluation gives both OnFirstUpdate and an OnUpdate with the same time. The deltas
    // 0.5 and 0.25 are exact as floats and so print unchanged once Python holds them as doubles;
    // 0.1f would not.
    Evaluate(10.0, 0.5f);
    Evaluate(10.5, 0.25f);
    EXPECT_EQ(Events(), "[('OnInit', 'xRecorder', 0), ('OnFirstUpdate',), ('OnUpdate', 10.0, 0.5), "
                        "('OnUpdate', 10.5, 0.25)]");
}

TEST_F(PythonFileModTest, ServerInitCompleteAtOnceWhenPlaying) {
    test::NetAppScope app;
    // The flag is read while the script attaches, so it is set before the door loads. No message
    // is sent here: the event follows OnInit directly.
    app->SetFlagsBit(voNetClientApp::kPlayingGame);
    ASSERT_NE(LoadDoor(), nullptr);
    EXPECT_EQ(Events(), "[('OnInit', 'xRecorder', 0), ('OnServerInitComplete', 1)]");
}

TEST_F(PythonFileModTest, ServerInitCompleteWithTheInitialStateMessageOtherwise) {
    test::NetAppScope app;
    app->SetFlagsBit(voNetClientApp::kPlayingGame);
    // With both flags set the game counts as playing but the initial state is still on its way, so
    // the event is held back until the message below.
    app->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    ASSERT_NE(LoadDoor(), nullptr);
    EXPECT_EQ(Events(), "[('OnInit', 'xRecorder', 0)]");
    crgResMgr::Dispatch()->MsgSend(new voInitialAgeStateLoadedMsg);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Events(), "[('OnInit', 'xRecorder', 0), ('OnServerInitComplete', 1)]");
}

TEST_F(PythonFileModTest, MissingScriptsAndInstancesAreLogged) {
    struct Case {
        const char* fFile;
        const char* fLine;
    };
    // The two failures differ: one script has no file to be found, the other is found but yields
    // no instance. Either way the modifier stays attached with a null instance.
    for (const Case& c : {Case{"xMissing", "Python file xMissing.py was not found."},
                          Case{"xNoInst", "Python file xNoInst.py, instance not found."}}) {
        SCOPED_TRACE(c.fFile);
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey(std::string("Obj") + c.fFile, so, kScriptLoc);
        auto* mod = new voPythonFileMod;
        mod->SetSourceFile(c.fFile);
        const voKey modKey = fMgr->NewKey(std::string("Mod") + c.fFile, mod, kScriptLoc);
        fKeys.push_back(soKey); // the object lets go of its modifier first
        fKeys.push_back(modKey);
        so->AddModifier(mod);
        EXPECT_EQ(mod->GetInstance(), nullptr);
        EXPECT_NE(Log().find(c.fLine), std::string::npos) << Log();
        // The modifier still gets evaluated like one that works, so it has to cope with having no
        // instance to call.
        mod->IEval(1.0, 0.1f, 0xFFFFFFFF); // does nothing
    }
}

TEST_F(PythonFileModTest, ScriptErrorsCarryTheModifierNameOncePerEvaluation) {
    voPythonFileMod* mod = LoadDoor();
    ASSERT_NE(mod, nullptr);
    // Makes the recorder's update handler raise at each call, so both evaluations below fail.
    ASSERT_TRUE(test::RunScript("__import__('xRecord').failUpdate = True\n"));
    const size_t before = Occurrences(Log(), "cPyDoor_01 - ");
    Evaluate(1.0, 0.1f);
    Evaluate(2.0, 0.1f);
    const std::string log = Log();
    // One prefix for each failed evaluation, however many lines its traceback has: two evaluations
    // give before + 2.
    EXPECT_EQ(Occurrences(log, "cPyDoor_01 - "), before + 2) << log;
    // Searching behind the last prefix ties the error text to this test's failure and not to an
    // older line in the log.
    const size_t prefix = log.rfind("cPyDoor_01 - ");
    EXPECT_NE(log.find("ValueError: update failed", prefix), std::string::npos) << log;
}

TEST_F(PythonFileModTest, StringsWhoseNamedQuestionRaisesArePlainStrings) {
    const voKey box = AddSceneObject("Box");
    // The script raises when it is asked which of its parameters are names. The string then passes
    // as it is, and parameter 5 after it still arrives, so the error does not stop the rest.
    AddScriptMod("cPyFaulty", "xFaulty", {StringParam(4, "text"), IntParam(5, 1)}, {box});
    WritePages();
    ASSERT_NE(LoadObject("Box"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyFaulty");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Params(mod->GetModuleName()), "[(4, 'text'), (5, 1)]");
    const std::string log = Log();
    const size_t prefix = log.rfind("cPyFaulty - ");
    ASSERT_NE(prefix, std::string::npos) << log;
    EXPECT_NE(log.find("KeyError: 'no names'", prefix), std::string::npos) << log;
}

TEST_F(PythonFileModTest, DestructionCallsDelInstAndRemovesTheModule) {
    voPythonFileMod* mod = LoadDoor();
    ASSERT_NE(mod, nullptr);
    // The script keeps the modifier's key past the modifier.
    ASSERT_TRUE(
        test::RunScript("kept = __import__('sys').modules['Door01cPyDoor01'].glue_inst.key\n"));
    const voKey modKey = mod->GetKey(); // the modifier's own goes with it
    // Once the queue is processed the modifier is gone and mod must not be used again. What
    // follows looks only at the recorded events and at the interpreter.
    fMgr->Unload(modKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_NE(Events().find("('glue_delInst', 'xRecorder')"), std::string::npos) << Events();
    EXPECT_EQ(Eval("repr('Door01cPyDoor01' in __import__('sys').modules)"), "False");
    // The kept key still knows its name. The question about the clone has no modifier left to ask
    // and answers False.
    EXPECT_EQ(Eval("repr((kept.isAttachedToClone(), kept.getName()))"), "(False, 'cPyDoor_01')");
    // Drops the script's last hold on the key, so that it does not last into later tests.
    ASSERT_TRUE(test::RunScript("kept = None\n"));
}

// SystemExit is an error of the script that raised it, wherever it comes
// from: the client goes on (before, the interpreter's error print ended the
// program with the script's status).
TEST_F(PythonFileModTest, ASystemExitFromAScriptIsLoggedAndTheClientGoesOn) {
    // Runs on every way out of the test, also after a failed ASSERT. The flags live in the shared
    // interpreter and would otherwise make later scripts exit too.
    struct ResetMain {
        ~ResetMain() { EXPECT_TRUE(test::RunScript("exitIn = ()\nexitAtLoad = False\n")); }
    } reset;
    ASSERT_TRUE(test::RunScript("exitIn = ('OnNotify', 'OnFirstUpdate')\n"));
    AddScriptMod("cPyExit", "xGoAway", {}, {AddSceneObject("Exit_01")});
    AddScriptMod("cPyExitAtLoad", "xGoAway", {}, {AddSceneObject("Exit_02")});
    WritePages();
    // Only the first object is loaded now. Exit_02 has to wait until exitAtLoad is set, since its
    // script is meant to fail while it loads.
    ASSERT_NE(LoadObject("Exit_01"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyExit");
    ASSERT_NE(mod, nullptr) << Log();
    const size_t reported = test::ReportedTracebacks().size();
    // The log is the program's: only this test's lines count.
    const std::string earlier = Log();
    const size_t exits = Occurrences(earlier, "SystemExit: 3");
    const size_t prefixes = Occurrences(earlier, "cPyExit - ");
    const size_t loads = Occurrences(earlier, "SystemExit: 4");
    const size_t missing = Occurrences(earlier, "Python file xGoAway.py was not found.");

    // Two messages, so that the second shows that the handler is still called after the first one
    // exited.
    for (int i = 0; i < 2; ++i) {
        auto* notify = new voNotifyMsg;
        notify->AddReceiver(mod->GetKey());
        crgResMgr::Dispatch()->MsgSend(notify);
    }
    // OnFirstUpdate exits as well, and the OnUpdate of the same evaluation must still come.
    Evaluate(1.0, 0.1f);
    // Its code raises it while the script loads: a script that is not there.
    ASSERT_TRUE(test::RunScript("exitAtLoad = True\n"));
    ASSERT_NE(LoadObject("Exit_02"), nullptr);
    // The modifier itself is there; only its module is missing.
    EXPECT_EQ(LoadedScriptMod("cPyExitAtLoad")->GetModule(), nullptr);

    EXPECT_EQ(Events(), "[('OnInit',), ('OnNotify',), ('OnNotify',), ('OnFirstUpdate',), "
                        "('OnUpdate',)]")
        << "the events after each exit came";
    const std::string log = Log();
    // Three exits with status 3: two from OnNotify and one from OnFirstUpdate. The exit at load
    // has status 4 and is counted apart.
    EXPECT_EQ(Occurrences(log, "SystemExit: 3"), exits + 3) << log;
    EXPECT_EQ(Occurrences(log, "cPyExit - "), prefixes + 3) << log;
    EXPECT_EQ(Occurrences(log, "SystemExit: 4"), loads + 1) << log;
    EXPECT_EQ(Occurrences(log, "Python file xGoAway.py was not found."), missing + 1) << log;
    // Four new tracebacks are the three from the handlers and the one from loading. The first of
    // them sits at index reported, the size taken before.
    ASSERT_EQ(test::ReportedTracebacks().size(), reported + 4);
    EXPECT_NE(test::ReportedTracebacks()[reported].find("SystemExit: 3"), -1);
}

// A script's own thread that sends hands its message to the main loop: the
// handler runs on the main thread at the next pump, not on the script's
// thread (which before became the one delivering every message meanwhile).
TEST_F(PythonFileModTest, AScriptThreadsNotificationArrivesOnTheMainThreadAtItsPump) {
    AddScriptMod("cPyThreaded", "xThreaded", {}, {AddSceneObject("Threaded_01")});
    WritePages();
    ASSERT_NE(LoadObject("Threaded_01"), nullptr);
    ASSERT_NE(LoadedScriptMod("cPyThreaded"), nullptr) << Log();
    // The script waits for its thread with join, so the message has been sent for certain when the
    // events are checked. The module name is again object and modifier without underscores.
    ASSERT_EQ(test::ExecScript("import sys, threading, Vosmar\n"
                               "_key = sys.modules['Threaded01cPyThreaded'].glue_inst.key\n"
                               "def _send():\n"
                               "    n = Vosmar.vtNotify(_key)\n"
                               "    n.addReceiver(_key)\n"
                               "    n.addActivateEvent(1, 1)\n"
                               "    n.send()\n"
                               "_thread = threading.Thread(target=_send, name='scriptThread')\n"
                               "_thread.start()\n"
                               "_thread.join()\n"),
              "");
    EXPECT_EQ(Events(), "[]") << "nothing ran on the script's thread";
    // The handler records the name of the thread it runs on, which is how the test can tell that
    // this call delivered the message.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Events(), "[('OnNotify', 'MainThread')]");
    ASSERT_TRUE(test::RunScript("_key = _thread = _send = None\n"));
}

// A tool that reads pages without running scripts: the modifier attaches
// without loading its script, and going away does nothing in the
// interpreter, even one that runs.
TEST_F(PythonFileModTest, AtConvertTimeAModifierLoadsNoScriptAndLeavesNothingToRelease) {
    // Set before the door is loaded, because attaching is the moment at which the script would be
    // loaded.
    voPythonFileMod::fAtConvertTime = true;
    voPythonFileMod* mod = LoadDoor();
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Eval("repr('Door01cPyDoor01' in __import__('sys').modules)"), "False");
    const voKey modKey = mod->GetKey(); // the modifier's own goes with it
    fMgr->Unload(modKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The flag is static and would carry over into later tests. It stays set until the modifier is
    // gone, so that its destruction runs under it too.
    voPythonFileMod::fAtConvertTime = false;
    EXPECT_EQ(Events().find("glue_delInst"), std::string::npos) << Events();
}

// ---- Notifications ----

class NotifyEventsTest : public PythonFileModTest {
protected:
    void SetUp() override {
        PythonFileModTest::SetUp();
        // Both objects go in before LoadDoor, which writes the pages.
        fLamp = AddSceneObject("Lamp");
        fClicker = AddLogicMod("Clicker");
        // The clicker stands under two ids, 3 and 4, and the lamp under a kind that names no
        // sender. The tests of the sender's id rest on this choice.
        fMod = LoadDoor({KeyParam(3, P::kActivatorList, fClicker),
                         KeyParam(4, P::kBehavior, fClicker), KeyParam(5, P::kMaterial, fLamp)});
        // A fatal failure in SetUp makes the test framework skip the test's body, so the tests use
        // fMod without checking it.
        ASSERT_NE(fMod, nullptr);
        // From here on the keys are the ones found after loading, in place of those that served to
        // build the page.
        fLamp = Find("Lamp", voSceneObject::Index());
        fClicker = Find("Clicker", voLogicModifier::Index());
    }
    // The queue is processed before this returns, so LastNotify can be read straight after. The
    // message is handed over and must not be used afterwards.
    void Send(voNotifyMsg* msg) {
        msg->AddReceiver(fMod->GetKey());
        crgResMgr::Dispatch()->MsgSend(msg);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    // Shows the last recorded event: its name, the state, the id and the tuple of records. Inside
    // a record, objects are replaced by their type names; a record that is None stays None.
    static std::string LastNotify() {
        return Eval("repr(__import__('xRecord').events[-1][:3] + (tuple(tuple(x if isinstance(x, "
                    "(int, float, str, type(None))) else type(x).__name__ for x in e) if "
                    "isinstance(e, tuple) else e for e in __import__('xRecord').events[-1][3]),))");
    }

    void TearDown() override {
        // Lets go of the keys before the base fixture takes the pages down.
        fLamp = fClicker = voKey();
        PythonFileModTest::TearDown();
    }

    voKey fLamp;
    voKey fClicker;
    voPythonFileMod* fMod = nullptr;
};

TEST_F(NotifyEventsTest, IdOfTheLastMatchingSenderParameter) {
    // The clicker matches parameters 3 and 4, and the later match wins. An id of -1 below means
    // that no parameter matched.
    Send(new voNotifyMsg(fClicker, voKey()));
    EXPECT_EQ(LastNotify(), "('OnNotify', 0.0, 4, ())") << "the behaviour parameter came last";
    Send(new voNotifyMsg(fLamp, voKey()));
    EXPECT_EQ(LastNotify(), "('OnNotify', 0.0, -1, ())") << "a material names no sender";
    Send(new voNotifyMsg(voKey(), voKey()));
    EXPECT_EQ(LastNotify(), "('OnNotify', 0.0, -1, ())");
}

TEST_F(NotifyEventsTest, RecordsBecomeTuplesOfPlainValues) {
    auto* msg = new voNotifyMsg(voKey(), voKey());
    msg->SetState(1.f);
    // Each tuple starts with the number of its record's type, here 1. Flags arrive as 1 or 0, not
    // as Python bools.
    msg->AddCollisionEvent(true, fLamp, fClicker);
    msg->AddControlKeyEvent(12, true);
    // The C++ type of the value selects the overload and with it the third entry: 3 for an
    // integer, 1 for a float, 2 for a key and 4 for no value.
    msg->AddVariableEvent("count", int32_t{3});
    msg->AddVariableEvent("ratio", 0.5f);
    msg->AddVariableEvent("who", fLamp);
    msg->AddVariableEvent("nothing");
    msg->AddActivateEvent(true);
    msg->AddCallbackEvent(4);
    msg->AddResponderStateEvent(2);
    msg->AddMultiStageEvent(1, 2, fLamp);
    msg->AddSpawnedEvent(fLamp, fClicker);
    // Click-drag, coop and climbing blocker records have no tuple and give None. They keep their
    // place, so the 16 records added make 16 entries and later ones do not move up.
    msg->AddClickDragEvent(fLamp, fClicker, 0.5f);
    msg->AddCoopEvent(1, 2);
    msg->AddOfferBookEvent(fLamp, 5, 6);
    msg->AddBookEvent(7, 8);
    msg->AddHitClimbingBlockerEvent(fLamp);
    Send(msg);
    EXPECT_EQ(LastNotify(),
              "('OnNotify', 1.0, -1, ((1, 1, 'vtSceneobject', 'vtSceneobject'), (3, 12, 1), "
              "(4, 'count', 3, 3), (4, 'ratio', 1, 0.5), (4, 'who', 2, 'vtKey'), "
              "(4, 'nothing', 4, None), (7, 1, 1), (8, 4), (9, 2), (10, 1, 2, 'vtSceneobject'), "
              "(11, 'vtSceneobject', 'vtSceneobject'), None, None, "
              "(14, 'vtSceneobject', 5, 6), (15, 7, 8), None))");
}

TEST_F(NotifyEventsTest, PickOfAnUnloadedObjectHasAZeroLocalPoint) {
    // Not loaded, and loaded without a coordinate interface.
    const voKey door = Find("Door_01", voSceneObject::Index());
    ASSERT_EQ(fLamp->ObjectIsLoaded(), nullptr);
    ASSERT_NE(door->ObjectIsLoaded(), nullptr);
    for (int i = 0; i < 2; ++i) {
        // Lives on the stack because it is never sent: the tuple is made directly from it.
        voNotifyMsg msg{voKey(), voKey()};
        if (i == 0)
            msg.AddPickEvent(door, fLamp, true, crPoint3(1, 2, 3));
        else
            msg.AddPickEvent(door, door, false, crPoint3(4, 5, 6));
        // events owns the tuple. PyTuple_GET_ITEM only borrows, so pick, world and local are good
        // as long as events is.
        pyObjectRef events(fMod->IMakeNotifyEvents(&msg));
        ASSERT_TRUE(events);
        ASSERT_EQ(PyTuple_GET_SIZE(events.Get()), 1);
        PyObject* pick = PyTuple_GET_ITEM(events.Get(), 0);
        // The flag is entry 1, the world point entry 4 and the local point entry 5. The world
        // point comes through as given, 1 or 4 in X, while the local one is zero.
        ASSERT_EQ(PyTuple_GET_SIZE(pick), 6);
        EXPECT_EQ(PyLong_AsLong(PyTuple_GET_ITEM(pick, 1)), i == 0 ? 1 : 0);
        pyPoint3* world = pyPoint3::ConvertFrom(PyTuple_GET_ITEM(pick, 4));
        pyPoint3* local = pyPoint3::ConvertFrom(PyTuple_GET_ITEM(pick, 5));
        ASSERT_TRUE(world && local);
        EXPECT_EQ(world->fPoint.fX, i == 0 ? 1.f : 4.f);
        // The lamp is loaded but has no coordinate interface either.
        EXPECT_EQ(local->fPoint.fX, 0.f);
        EXPECT_EQ(local->fPoint.fZ, 0.f);
    }
}

TEST_F(NotifyEventsTest, NetworkMessagesClearTheLocalFlag) {
    // Handed over as the network layer delivers what other clients sent.
    crRef<voNotifyMsg> remote(new voNotifyMsg(fClicker, voKey()), crStealRef);
    remote->SetBCastFlag(voMessage::kNetNonLocal);
    EXPECT_TRUE(fMod->MsgReceive(remote.Get()));
    EXPECT_FALSE(fMod->IsLocallyNotified());
    EXPECT_EQ(LastNotify(), "('OnNotify', 0.0, 4, ())") << "handed over all the same";
    // A message without the network flag sets the answer back to true: it describes the latest
    // message and does not stick.
    crRef<voNotifyMsg> local(new voNotifyMsg(fClicker, voKey()), crStealRef);
    EXPECT_TRUE(fMod->MsgReceive(local.Get()));
    EXPECT_TRUE(fMod->IsLocallyNotified());
}

} // namespace
