// A script that pages out its own scene object while the object hands it a
// message through the dispatcher: a notify sent to the object, a control
// key event, a state send through the object and received state. Each time
// the object is still in its MsgReceive (it goes on to the modifiers after
// the script's and to its own base class) when the script's pump unloads
// it. Afterwards the engine is as it is when the same page-out happens
// between frames.
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"

#include "vnMessage/voNotifyMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// The state of the script xGoAway, so that its modifier makes a state
// modifier on the scene object.
constexpr const char* kStateDesc = "STATEDESC xGoAway\n{\n    VERSION 1\n    VAR INT open[]\n}\n";
constexpr const char* kSDLDir = "SDL_vfPythonPageOut";

// What "__main__".goAway does, as the pump of a blocking call does when the
// page goes out: the object's keys are unloaded, the scene object first.
// Once only.
struct PageOut {
    voKey fObject;
    voKey fMod; // null: the scene object alone
};
PageOut gPageOut;

PyObject* IGoAway(PyObject*, PyObject*) {
    const PageOut away = std::exchange(gPageOut, PageOut{});
    for (const voKey& key : {away.fObject, away.fMod}) {
        if (key)
            crgResMgr::ResMgr()->Unload(key);
    }
    Py_RETURN_NONE;
}

PyMethodDef sGoAwayDef = {"goAway", IGoAway, METH_NOARGS, nullptr};

// How the script is reached.
enum class Way {
    kBetweenFrames, // none: the test pages out between two frames
    kNotify,        // a notify sent to the object (OnNotify)
    kControlKey,    // a control key event sent to the object (OnControlKeyEvent)
    kStateSend,     // the object's state send, an element's __int__ running
    kReceivedState, // state received for the object (Load)
};

struct PageOutCase {
    const char* fName;
    Way fWay;
    bool fWithMod; // the modifier goes too (the whole page), or the object alone
    bool fRaises;  // the script raises once back from the page-out
    // What the engine holds afterwards (see State): the same for each way
    // as between frames.
    const char* fState;
};

void PrintTo(const PageOutCase& c, std::ostream* os) {
    *os << c.fName;
}

class ObjectPageOutTest : public test::ScriptPageFixture,
                          public testing::WithParamInterface<PageOutCase> {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        UseStateDescriptions(kSDLDir, "xGoAway.sdl", kStateDesc);
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        ASSERT_NE(mgr->FindDescriptor("xGoAway", voSDL::kLatestVersion), nullptr);
    }
    void TearDown() override {
        gPageOut = PageOut{};
        EXPECT_TRUE(test::RunScript("goAwayIn = ()\ngoAwayRaises = False\n_leaving = None\n"));
        ScriptPageFixture::TearDown();
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->SetSDLDir("SDL");
    }

    // What the engine holds once the page-out is over: whether the object,
    // the modifier and the module are still there, how often the script's
    // end was told, and what a load of the object gives then.
    std::string State() {
        auto loaded = [this](const char* name, uint16_t classIdx) {
            const voKey key = Find(name, classIdx);
            return key && key->ObjectIsLoaded() ? "1" : "0";
        };
        auto ends = [] {
            const std::string events = Events();
            size_t count = 0;
            for (size_t at = events.find("glue_delInst"); at != std::string::npos;
                 at = events.find("glue_delInst", at + 1))
                ++count;
            return std::to_string(count);
        };
        std::string state =
            std::string("object ") + loaded("Away_01", voSceneObject::Index()) + ", modifier " +
            loaded("cPyAway", voPythonFileMod::Index()) + ", module " +
            Eval("str(int('Away01cPyAway' in __import__('sys').modules))") + ", ends " + ends();
        if (!test::RunScript("import xRecord\nxRecord.events.clear()\n"))
            return state + ", <not cleared>";
        voSceneObject* so = LoadObject("Away_01");
        voPythonFileMod* mod = LoadedScriptMod("cPyAway");
        state += std::string(", again ") + (so ? "1" : "0") +
                 (mod && mod->GetInstance() ? "1" : "0") +
                 (so && so->GetNumModifiers() == 2 ? "2" : "-") + " " + Events();
        return state;
    }
};

TEST_P(ObjectPageOutTest, TheObjectGoesOnceItsMessageIsDeliveredAsBetweenFrames) {
    const PageOutCase& c = GetParam();
    test::NetAppScope app;
    AddScriptMod("cPyAway", "xGoAway", {}, {AddSceneObject("Away_01")});
    WritePages();
    voSceneObject* so = LoadObject("Away_01");
    ASSERT_NE(so, nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyAway");
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(mod->GetInstance(), nullptr) << test::ReadLog("Python.0.log");
    ASSERT_NE(mod->GetSDLMod(), nullptr);
    ASSERT_EQ(so->GetNumModifiers(), 2u) << "the script's and its state's";
    const voKey objKey = so->GetKey();
    gPageOut = {objKey, c.fWithMod ? mod->GetKey() : voKey()};
    test::PublishInMain("goAway", PyCFunction_New(&sGoAwayDef, nullptr));
    const char* heard = "";
    switch (c.fWay) {
    case Way::kBetweenFrames:
        break;
    case Way::kNotify:
        heard = "OnNotify";
        break;
    case Way::kControlKey:
        heard = "OnControlKeyEvent";
        break;
    case Way::kStateSend:
        // The element's conversion pages out; the script is not asked.
        ASSERT_EQ(test::ExecScript("import sys\n"
                                   "class _Leaving:\n"
                                   "    def __int__(self):\n"
                                   "        goAway()\n"
                                   "        return 1\n"
                                   "_leaving = _Leaving()\n"
                                   "sys.modules['Away01cPyAway'].glue_inst.SDL['open'] = "
                                   "(_leaving,)\n"),
                  "");
        break;
    case Way::kReceivedState:
        heard = "Load";
        break;
    }
    ASSERT_TRUE(test::RunScript((std::string("goAwayIn = ('") + heard +
                                 "',)\ngoAwayRaises = " + (c.fRaises ? "True" : "False") + "\n")
                                    .c_str()));
    ASSERT_TRUE(test::RunScript("import xRecord\nxRecord.events.clear()\n"));

    // Each message goes to the object's key through the dispatcher, with
    // the flag that passes it on to the modifiers, as the engine sends it.
    voMessage* msg = nullptr;
    switch (c.fWay) {
    case Way::kBetweenFrames:
        IGoAway(nullptr, nullptr);
        break;
    case Way::kNotify: {
        auto* notify = new voNotifyMsg;
        notify->AddActivateEvent(true);
        notify->SetBCastFlag(voMessage::kPropagateToModifiers);
        msg = notify;
        break;
    }
    case Way::kControlKey: {
        auto* control = new voControlEventMsg;
        control->SetControlCode(B_CONTROL_MOVE_FORWARD);
        control->SetControlActivated(true);
        msg = control;
        break;
    }
    case Way::kStateSend:
        so->SendSDLStateMsg("xGoAway", 0);
        break;
    case Way::kReceivedState: {
        auto* rec = new voStateDataRecord("xGoAway");
        rec->FindVar("open")->Alloc(1);
        rec->FindVar("open")->Set(5, 0);
        auto* state = new voSDLModifierStateMsg("xGoAway", voSDLModifierMsg::kRecv);
        state->SetBCastFlag(voMessage::kPropagateToModifiers);
        state->SetState(rec, true);
        msg = state;
        break;
    }
    }
    if (msg) {
        msg->AddReceiver(objKey);
        msg->Send();
    }
    crgResMgr::Dispatch()->MsgQueueProcess();
    so = nullptr;
    mod = nullptr;

    EXPECT_FALSE(gPageOut.fObject) << "the page went out";
    if (*heard) {
        EXPECT_NE(Events().find(std::string("('") + heard + "',), ('back',)"), std::string::npos)
            << Events();
    }
    EXPECT_EQ(State(), c.fState);
}

// The script ends with its modifier, which goes with the object even when
// the object alone is unloaded (it held the modifier's only reference), and
// a load makes both again.
constexpr const char* kGone = "object 0, modifier 0, module 0, ends 1, again 112 [('OnInit',)]";

const PageOutCase kPageOutCases[] = {
    {"BetweenFrames", Way::kBetweenFrames, true, false, kGone},
    {"Notify", Way::kNotify, true, false, kGone},
    {"NotifyRaises", Way::kNotify, true, true, kGone},
    {"ControlKey", Way::kControlKey, true, false, kGone},
    {"StateSend", Way::kStateSend, true, false, kGone},
    {"ReceivedState", Way::kReceivedState, true, false, kGone},
    {"ReceivedStateRaises", Way::kReceivedState, true, true, kGone},
    {"ObjectAloneBetweenFrames", Way::kBetweenFrames, false, false, kGone},
    {"ObjectAloneNotify", Way::kNotify, false, false, kGone},
    {"ObjectAloneStateSend", Way::kStateSend, false, false, kGone},
};

INSTANTIATE_TEST_SUITE_P(Ways, ObjectPageOutTest, testing::ValuesIn(kPageOutCases),
                         [](const testing::TestParamInfo<PageOutCase>& info) {
                             return std::string(info.param.fName);
                         });

} // namespace
