// Script modifiers and what they hold across the interpreter boundary: a
// module the script takes out of sys.modules, modules whose names meet, a
// modifier that outlives the interpreter, a vault callback whose modifier
// goes while another script waits for the server, and a pipeline its owner
// takes back.
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/koMisc.h"
#include "vfPython/vfPythonKeyCatcher.h"

#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voNullPipeline.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The value of an expression evaluated in a module's own namespace, as its
// str().
std::string InModule(PyObject* module, const char* expression) {
    if (!module)
        return "<no module>";
    PyObject* dict = PyModule_GetDict(module);
    pyObjectRef value(PyRun_String(expression, Py_eval_input, dict, dict));
    pyObjectRef text(value ? PyObject_Str(value.Get()) : nullptr);
    if (!text) {
        PyErr_Clear();
        return "<raised>";
    }
    return PyUnicode_AsUTF8(text.Get());
}

// Hands the message to the modifier as the dispatcher would.
bool Deliver(voPythonFileMod* mod, voMessage* msg) {
    crRef<voMessage> held(msg, crStealRef);
    return mod->MsgReceive(msg);
}

class ScriptLifetimeTest : public test::ScriptPageFixture {
protected:
    // Loads the scene object and gives its modifier, which must have an
    // instance.
    voPythonFileMod* Attached(const std::string& object, const std::string& mod) {
        if (!LoadObject(object))
            return nullptr;
        voPythonFileMod* loaded = LoadedScriptMod(mod);
        return loaded && loaded->GetInstance() ? loaded : nullptr;
    }
    // The page lets the modifier go.
    void PageOut(voPythonFileMod* mod) {
        const voKey key = mod->GetKey(); // the modifier's own goes with it
        fMgr->Unload(key);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    static std::string Log() { return test::ReadLog("Python.0.log"); }
};

TEST_F(ScriptLifetimeTest, AScriptThatDropsItsModuleStillGetsItsKeysAndItsEnd) {
    test::NetAppScope app;
    app->fLoadingAge = true; // the activator is looked up once the age is in
    AddLogicMod("Clicker");
    AddScriptMod("cPySelf", "xSelfDelete", {StringParam(5, "Clicker")}, {AddSceneObject("Box")});
    WritePages();
    voPythonFileMod* mod = Attached("Box", "cPySelf");
    ASSERT_NE(mod, nullptr) << Log();
    ASSERT_EQ(mod->GetModuleName(), "BoxcPySelf");
    EXPECT_EQ(PythonInterface::FindModule("BoxcPySelf"), nullptr) << "OnInit took it out";
    // Another module takes the name meanwhile; it is not the modifier's.
    ASSERT_TRUE(test::RunScript("import sys, types\n"
                                "sys.modules['BoxcPySelf'] = types.ModuleType('BoxcPySelf')\n"));

    app->fLoadingAge = false;
    auto* loaded = new voAgeLoadedMsg;
    loaded->fLoaded = true;
    crgResMgr::Dispatch()->MsgSend(loaded);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(InModule(mod->GetModule(), "[(i, type(v).__name__) for i, v in glue_params]"),
              "[(5, 'vtKey')]");

    PageOut(mod);
    EXPECT_EQ(Occurrences(Events(), "('glue_delInst', 'xSelfDelete')"), 1u) << Events();
    EXPECT_EQ(Eval("repr(type(__import__('sys').modules.get('BoxcPySelf')).__name__)"), "'module'")
        << "the module that took the name stays";
    ASSERT_TRUE(test::RunScript("del sys.modules['BoxcPySelf']\n"));
}

TEST_F(ScriptLifetimeTest, ModifiersWhoseNamesMeetInOnePageKeepModulesOfTheirOwn) {
    // Without their underscores the three pairs of names are one.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Door01", "cPyA"}, {"D_oor01", "c_PyA"}, {"Do_or01", "cP_yA"}};
    for (const auto& [object, name] : pairs)
        AddScriptMod(name, "xRecorder", {}, {AddSceneObject(object)});
    WritePages();
    std::vector<voPythonFileMod*> mods;
    for (const auto& [object, name] : pairs) {
        mods.push_back(Attached(object, name));
        ASSERT_NE(mods.back(), nullptr) << name << "\n" << Log();
    }
    const std::string seq = std::to_string(kScriptLoc.GetSequenceNumber());
    EXPECT_EQ(mods[0]->GetModuleName(), "Door01cPyA");
    EXPECT_EQ(mods[1]->GetModuleName(), "Door01cPyA" + seq);
    EXPECT_EQ(mods[2]->GetModuleName(), "Door01cPyA" + seq + "_1");
    auto own = [](voPythonFileMod* mod) {
        // Its module is the one listed under its name, and the instance
        // there is its own.
        return PythonInterface::FindModule(mod->GetModuleName().c_str()) == mod->GetModule() &&
               InModule(mod->GetModule(), "glue_inst.key.getName()") == mod->GetKeyName().c_str();
    };
    for (voPythonFileMod* mod : mods)
        EXPECT_TRUE(own(mod)) << mod->GetKeyName().c_str();

    PageOut(mods[1]);
    EXPECT_EQ(Occurrences(Events(), "glue_delInst"), 1u) << Events();
    EXPECT_TRUE(own(mods[0]));
    EXPECT_TRUE(own(mods[2]));
    PageOut(mods[2]);
    EXPECT_EQ(Occurrences(Events(), "glue_delInst"), 2u) << Events();
    EXPECT_TRUE(own(mods[0]));
}

TEST_F(ScriptLifetimeTest, AModifierThatOutlivesTheInterpreterLeavesItAlone) {
    AddScriptMod("cPyRec", "xRecorder", {}, {AddSceneObject("Rec_01")});
    AddScriptMod("cPyEvents", "xEvents", {}, {AddSceneObject("Events_01")});
    WritePages();
    voPythonFileMod* rec = Attached("Rec_01", "cPyRec");
    voPythonFileMod* events = Attached("Events_01", "cPyEvents");
    ASSERT_NE(rec, nullptr) << Log();
    ASSERT_NE(events, nullptr) << Log();
    ASSERT_NE(events->GetVaultCallback(), nullptr);
    ASSERT_NE(events->GetKeyCatcher(), nullptr);
    crRef<RelVaultNode> node(new RelVaultNode, crStealRef);
    node->SetNodeId(77);
    node->SetNodeType(kNodeType_TextNote);

    // Finishing ends the interpreter for the program, so it runs in a child.
    EXPECT_EXIT(
        {
            PythonInterface::WeAreInShutdown();
            PythonInterface::finiPython();
            if (Py_IsInitialized())
                std::_Exit(2);
            // Every way an event reaches the scripts.
            Evaluate(1.0, 0.1f);
            auto* notify = new voNotifyMsg;
            notify->AddActivateEvent(true);
            Deliver(rec, notify);
            auto* control = new voControlEventMsg;
            control->SetControlCode(B_CONTROL_MOVE_FORWARD);
            Deliver(events, control);
            Deliver(events, new voInitialAgeStateLoadedMsg);
            voKeyEventMsg key;
            key.SetKeyChar(U'A');
            events->GetKeyCatcher()->HandleKeyEvent(&key);
            VaultNotifyChangedNode(node);
            // A new target, then the end of both.
            auto* so = new voSceneObject;
            fKeys.push_back(fMgr->NewKey("Events_02", so, kScriptLoc));
            so->AddModifier(events);
            PageOut(rec);
            PageOut(events);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// A page-out during a blocking vault call

// What the script's "__main__".pageOut does: the page lets go of one
// modifier, whose end waits in the dispatcher's queue.
voKey gPagedOut;

PyObject* IPageOut(PyObject*, PyObject*) {
    if (gPagedOut)
        crgResMgr::ResMgr()->Unload(gPagedOut);
    gPagedOut = voKey();
    Py_RETURN_NONE;
}

PyMethodDef sPageOutDef = {"pageOut", IPageOut, METH_NOARGS, nullptr};

class VaultPumpTest : public test::VaultPeerFixture<ScriptLifetimeTest> {
protected:
    static test::Uuid Bytes(const voUUID& uuid) {
        test::Uuid out{};
        std::memcpy(out.data(), uuid.fData, out.size());
        return out;
    }
    static constexpr uint32_t kNote = 41;
};

TEST_F(VaultPumpTest, AModifierPagedOutWhileAScriptWaitsIsToldNothingMore) {
    AddNode(kNote, kNodeType_TextNote);
    Download(kNote);
    // The waiting script's callback comes before that of the one paged out.
    AddScriptMod("cPyPump", "xVaultPump", {}, {AddSceneObject("Pump_01")});
    AddScriptMod("cPyGone", "xEvents", {}, {AddSceneObject("Gone_01")});
    WritePages();
    voPythonFileMod* pump = Attached("Pump_01", "cPyPump");
    voPythonFileMod* gone = Attached("Gone_01", "cPyGone");
    ASSERT_NE(pump, nullptr) << Log();
    ASSERT_NE(gone, nullptr) << Log();
    ASSERT_NE(gone->GetVaultCallback(), nullptr);
    gPagedOut = gone->GetKey();
    test::PublishInMain("pageOut", PyCFunction_New(&sPageOutDef, nullptr));

    const size_t created = Count(test::kCli2Auth_VaultNodeCreate);
    fPeer.SendVaultNodeChanged(Conn(), kNote, Bytes(VaultGetNode(kNote)->GetRevision()));
    ASSERT_TRUE(PumpUntil([&] { return !fRecorder.fEvents.empty(); }));
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeCreate), created + 1) << "the script waited";
    EXPECT_EQ(Events(), "[('pump', 2), ('glue_delInst', 'xEvents')]");
    EXPECT_FALSE(gPagedOut);
    ASSERT_TRUE(test::RunScript("del pageOut\n"));
}

// ---------------------------------------------------------------------------
// A script that ends its own modifier while it runs

// What "__main__".goAway does for the script xGoAway, as a pump inside a
// blocking call would when the page goes out: the running modifier is
// destroyed alone, or after its scene object (a page-out). Once only.
struct GoAway {
    voKey fTarget; // null: the modifier alone
    voKey fMod;
};
GoAway gGoAway;

PyObject* IGoAway(PyObject*, PyObject*) {
    const GoAway away = std::exchange(gGoAway, GoAway{});
    for (const voKey& key : {away.fTarget, away.fMod}) {
        if (key)
            crgResMgr::ResMgr()->Unload(key);
    }
    Py_RETURN_NONE;
}

PyMethodDef sGoAwayDef = {"goAway", IGoAway, METH_NOARGS, nullptr};

// The ways in from the engine to a script. Messages are handed to the
// modifier directly, as the dispatcher hands them when no delivery runs:
// what the page-out sends then reaches its receivers at once, and the
// modifier's last reference may go while its script still runs.
enum class Entry {
    kEval,       // OnFirstUpdate, then OnUpdate
    kNotify,     // MsgReceive, OnNotify
    kKeyCatcher, // OnDefaultKeyCaught; the catcher ends with the modifier
    kVault,      // OnVaultEvent; the callback ends with the modifier
    kParameters, // the attach's walk of the parameters (glue_isNamedAttribute)
    kKeyValue,   // a named activator's key once the age is in (glue_setParam)
};

struct SelfEndCase {
    const char* fName;
    Entry fEntry;
    bool fPageOut;
    bool fRaises;
    const char* fGoneIn;              // the event that ends the modifier
    std::vector<const char*> fEvents; // everything the script notes
};

void PrintTo(const SelfEndCase& c, std::ostream* os) {
    *os << c.fName;
}

class SelfEndTest : public ScriptLifetimeTest, public testing::WithParamInterface<SelfEndCase> {
protected:
    void TearDown() override {
        gGoAway = GoAway{};
        EXPECT_TRUE(test::RunScript("goAwayIn = ()\ngoAwayRaises = False\n"));
        ScriptLifetimeTest::TearDown();
    }
};

TEST_P(SelfEndTest, TheModifierGoesWhenItsScriptIsDoneAndHearsNothingMore) {
    const SelfEndCase& c = GetParam();
    test::NetAppScope app;
    app->fLoadingAge = c.fEntry == Entry::kKeyValue; // the activator waits for the age
    std::vector<voPythonParameter> params;
    if (c.fEntry == Entry::kParameters)
        params = {StringParam(7, "first"), IntParam(8, 1), IntParam(9, 2)};
    if (c.fEntry == Entry::kKeyValue) {
        AddLogicMod("Clicker");
        params = {StringParam(5, "Clicker")};
    }
    AddScriptMod("cPyAway", "xGoAway", params, {AddSceneObject("Away_01")});
    WritePages();
    gGoAway = {c.fPageOut ? Find("Away_01", voSceneObject::Index()) : voKey(),
               Find("cPyAway", voPythonFileMod::Index())};
    test::PublishInMain("goAway", PyCFunction_New(&sGoAwayDef, nullptr));
    ASSERT_TRUE(test::RunScript(("goAwayIn = ('" + std::string(c.fGoneIn) +
                                 "',)\ngoAwayRaises = " + (c.fRaises ? "True" : "False") + "\n")
                                    .c_str()));

    // The log is the program's: only this test's lines count.
    const std::string error = std::string("RuntimeError: gone in ") + c.fGoneIn;
    const size_t errors = Occurrences(Log(), error);
    const size_t prefixes = Occurrences(Log(), "cPyAway - ");

    ASSERT_NE(LoadObject("Away_01"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyAway");
    crRef<RelVaultNode> node(new RelVaultNode, crStealRef);
    node->SetNodeId(77);
    node->SetNodeType(kNodeType_TextNote);
    switch (c.fEntry) {
    case Entry::kEval: {
        ASSERT_NE(mod, nullptr) << Log();
        auto* eval = new voEvalMsg;
        eval->SetSeconds(1.0);
        eval->SetDelSeconds(0.1f);
        Deliver(mod, eval);
        break;
    }
    case Entry::kNotify: {
        ASSERT_NE(mod, nullptr) << Log();
        auto* notify = new voNotifyMsg;
        notify->AddActivateEvent(true);
        Deliver(mod, notify);
        break;
    }
    case Entry::kKeyCatcher: {
        ASSERT_NE(mod, nullptr) << Log();
        ASSERT_NE(mod->GetKeyCatcher(), nullptr);
        voKeyEventMsg key;
        key.SetKeyChar(U'A');
        mod->GetKeyCatcher()->HandleKeyEvent(&key); // its last act ends it
        break;
    }
    case Entry::kVault:
        ASSERT_NE(mod, nullptr) << Log();
        ASSERT_NE(mod->GetVaultCallback(), nullptr);
        VaultNotifyChangedNode(node); // likewise
        break;
    case Entry::kParameters:
        break; // the attach itself
    case Entry::kKeyValue: {
        ASSERT_NE(mod, nullptr) << Log();
        app->fLoadingAge = false;
        auto* loaded = new voAgeLoadedMsg;
        loaded->fLoaded = true;
        Deliver(mod, loaded);
        break;
    }
    }
    crgResMgr::Dispatch()->MsgQueueProcess();

    EXPECT_FALSE(gGoAway.fMod) << "goAway ran";
    EXPECT_EQ(LoadedScriptMod("cPyAway"), nullptr);
    // The end comes once the script is back from goAway and done, and
    // nothing after it.
    std::string expected = "[";
    for (const char* event : c.fEvents)
        expected += std::string("('") + event + "',), ";
    expected += "('back',), ('glue_delInst', 'xGoAway')]";
    EXPECT_EQ(Events(), expected);
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, error), errors + (c.fRaises ? 1 : 0)) << log;
    EXPECT_EQ(Occurrences(log, "cPyAway - "), prefixes + (c.fRaises ? 1 : 0)) << log;
}

const SelfEndCase kSelfEndCases[] = {
    {"EvalDestroyReturns",
     Entry::kEval,
     false,
     false,
     "OnFirstUpdate",
     {"OnInit", "OnFirstUpdate"}},
    {"EvalDestroyRaises", Entry::kEval, false, true, "OnFirstUpdate", {"OnInit", "OnFirstUpdate"}},
    {"EvalPageOutReturns", Entry::kEval, true, false, "OnFirstUpdate", {"OnInit", "OnFirstUpdate"}},
    {"EvalPageOutRaises", Entry::kEval, true, true, "OnFirstUpdate", {"OnInit", "OnFirstUpdate"}},
    {"NotifyDestroyReturns", Entry::kNotify, false, false, "OnNotify", {"OnInit", "OnNotify"}},
    {"NotifyDestroyRaises", Entry::kNotify, false, true, "OnNotify", {"OnInit", "OnNotify"}},
    {"NotifyPageOutReturns", Entry::kNotify, true, false, "OnNotify", {"OnInit", "OnNotify"}},
    {"NotifyPageOutRaises", Entry::kNotify, true, true, "OnNotify", {"OnInit", "OnNotify"}},
    {"KeyCatcherDestroy",
     Entry::kKeyCatcher,
     false,
     true,
     "OnDefaultKeyCaught",
     {"OnInit", "OnDefaultKeyCaught"}},
    {"KeyCatcherPageOut",
     Entry::kKeyCatcher,
     true,
     false,
     "OnDefaultKeyCaught",
     {"OnInit", "OnDefaultKeyCaught"}},
    {"VaultCallbackDestroy",
     Entry::kVault,
     false,
     true,
     "OnVaultEvent",
     {"OnInit", "OnVaultEvent"}},
    {"VaultCallbackPageOut",
     Entry::kVault,
     true,
     false,
     "OnVaultEvent",
     {"OnInit", "OnVaultEvent"}},
    // The scene object is still adding the modifier here: the modifier
    // alone goes.
    {"ParametersDestroyReturns",
     Entry::kParameters,
     false,
     false,
     "glue_isNamedAttribute",
     {"glue_isNamedAttribute"}},
    {"ParametersDestroyRaises",
     Entry::kParameters,
     false,
     true,
     "glue_isNamedAttribute",
     {"glue_isNamedAttribute"}},
    {"KeyValueDestroy",
     Entry::kKeyValue,
     false,
     false,
     "glue_setParam",
     {"glue_isNamedAttribute", "OnInit", "glue_setParam"}},
    {"KeyValuePageOut",
     Entry::kKeyValue,
     true,
     true,
     "glue_setParam",
     {"glue_isNamedAttribute", "OnInit", "glue_setParam"}},
};

INSTANTIATE_TEST_SUITE_P(Entries, SelfEndTest, testing::ValuesIn(kSelfEndCases),
                         [](const testing::TestParamInfo<SelfEndCase>& info) {
                             return std::string(info.param.fName);
                         });

// ---------------------------------------------------------------------------
// The pipeline

TEST_F(ScriptLifetimeTest, APipelineTakenBackLeavesNoScriptHoldingIt) {
    AddScriptMod("cPyEvents", "xEvents", {}, {AddSceneObject("Events_01")});
    WritePages();
    voPythonFileMod* mod = Attached("Events_01", "cPyEvents");
    ASSERT_NE(mod, nullptr) << Log();
    auto* pipe = new voNullPipeline(nullptr, 0, nullptr);
    koMisc::SetPipeline(pipe);
    crgResMgr::Dispatch()->MsgSend(new voRenderMsg(pipe));
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(mod->GetPipeline(), pipe);

    koMisc::ForgetPipeline(pipe);
    pipe->UnRef();
    EXPECT_EQ(koMisc::fPipeline, nullptr);
    EXPECT_EQ(mod->GetPipeline(), nullptr);
    ASSERT_TRUE(test::RunScript("import sys\n"
                                "gi = sys.modules['Events01cPyEvents'].glue_inst\n"));
    test::CheckScript({
        {"__import__('Vosmar').VtRequestLOSScreen(gi.key, 7, 0.5, 0.5, 10.0, 0, 2)", "False"},
        {"__import__('Vosmar').VtGetDesktopWidth()", "0"},
    });
    ASSERT_TRUE(test::RunScript("gi = None\n"));
}

} // namespace
