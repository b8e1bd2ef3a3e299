// Python code calling vtKey: names, comparison, enable messages, the scene
// object and parent of a key, and the texts scripts see.
#include "vfPython/pyKey.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "vfPython/pySceneObject.h"

#include "vnMessage/voEnableMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wraps engine keys as vtKey objects in Python's main module and checks what scripts get back from
// them. Bind puts a key under a variable name, the tests evaluate expressions on that name, and
// TearDown sets the names to None before the base fixture goes down. A test that binds a further
// name therefore has to add it to TearDown too. Most checks compare texts, while one watches
// messages arrive at a receiver and another looks at a modifier's key before and after its object
// loads.
class KeyClassTest : public test::ScriptPageFixture {
protected:
    // Makes name a vtKey of key in "__main__".
    static void Bind(const char* name, const voKey& key) {
        voKey copy = key;
        pyObjectRef obj(pyKey::New(copy));
        ASSERT_TRUE(obj);
        PyObject* main = PyImport_AddModule("__main__");
        // The dictionary takes a reference of its own, so the object stays alive under its name
        // after obj lets go. The module pointer is borrowed and is not released. A failing ASSERT
        // leaves only Bind, not the test that called it.
        ASSERT_EQ(PyDict_SetItemString(PyModule_GetDict(main), name, obj.Get()), 0);
    }
    void TearDown() override {
        // Assigning None also works for names the test never bound, where del would raise a
        // NameError.
        ASSERT_TRUE(test::RunScript("k = k2 = k3 = m = None\n"));
        ScriptPageFixture::TearDown();
    }
};

TEST_F(KeyClassTest, NamesAndComparisons) {
    const voKey lamp = AddSceneObject("Lamp");
    const voKey other = AddSceneObject("Other");
    fKeys = {lamp, other};
    Bind("k", lamp);
    // k and k2 are separate Python objects made from one key, so k == k2 holds only if the keys
    // are compared and not the objects' identities.
    Bind("k2", lamp);
    Bind("k3", other);
    Bind("m", voKey());
    struct Case {
        const char* fExpression;
        const char* fResult;
    };
    // Comparisons answer with the integers 1 and 0, while isAttachedToClone gives a real False;
    // repr keeps the two apart. Comparing with None or with a number is allowed and simply comes
    // out unequal.
    for (const Case& c : {
             Case{"repr(m.getName())", "'nil'"},
             Case{"repr(k.getName())", "'Lamp'"},
             Case{"repr((k == k2, k != k2, k == k3, k != k3))", "(1, 0, 0, 1)"},
             Case{"repr((k == None, k != None, m == m, m == k, k == 5))", "(0, 1, 1, 0, 0)"},
             Case{"repr(m.getSceneObject())", "None"},
             Case{"repr(type(k.getSceneObject()).__name__)", "'vtSceneobject'"},
             Case{"repr(k.isAttachedToClone())", "False"},
         }) {
        EXPECT_EQ(Eval(c.fExpression), c.fResult) << c.fExpression;
    }
}

TEST_F(KeyClassTest, ScriptsSeeTheExactTexts) {
    const voKey lamp = AddSceneObject("Lamp");
    fKeys = {lamp};
    Bind("k", lamp);
    // The type and text of what the statement raised.
    auto raised = [](const std::string& statement) {
        // The statement lands on one indented line inside the try block, so it has to fit on a
        // single line. Its outcome is left in _text, which Eval then reads.
        const std::string code = "try:\n    " + statement +
                                 "\n    _text = 'no error'\nexcept Exception as e:\n"
                                 "    _text = type(e).__name__ + ': ' + str(e)\n";
        // "<raised>" appears when the code as a whole fails, for example on a syntax error, which
        // the except clause inside it cannot catch.
        return test::RunScript(code.c_str()) ? Eval("_text") : std::string("<raised>");
    };
    EXPECT_EQ(raised("k < k"), "NotImplementedError: invalid comparison for a vtKey object");
    EXPECT_EQ(raised("k >= None"), "NotImplementedError: invalid comparison for a vtKey object");
    // Building a dictionary hashes its keys, so this shows that a vtKey cannot be used as a
    // dictionary key.
    EXPECT_EQ(raised("{k: 1}"), "TypeError: unhashable type: 'Vosmar.vtKey'");
    EXPECT_EQ(raised("k.netForce('x')"), "TypeError: netForce requires a boolean argument");
    EXPECT_EQ(raised("type(k)()"), "RuntimeError: Cannot create vtKey objects from Python");

    struct Doc {
        const char* fMethod;
        const char* fText;
    };
    for (const Doc& d : {
             Doc{"netForce",
                 "Params: forceFlag\nSpecify whether this object needs to use messages that are "
                 "forced to the network\n- This is to be used if your Python program is running "
                 "on only one client\nSuch as a game master, only running on the client that "
                 "owns a particular object"},
             Doc{"getName", "Get the name of the object that this vtKey is pointing to"},
             Doc{"enable", "Sends an enable message to whatever this vtKey is pointing to"},
             Doc{"disable", "Sends a disable message to whatever this vtKey is pointing to"},
             Doc{"getSceneObject",
                 "This will return a vtSceneobject object that is associated with this vtKey\n"
                 "However, if this vtKey is _not_ a sceneobject, then unpredicatable results "
                 "will ensue"},
             Doc{"getParentKey",
                 "This will return a vtKey object that is the parent of this modifer\nHowever, "
                 "if the parent is not a modifier or not loaded, then None is returned."},
             Doc{"isAttachedToClone", "Returns whether the python file mod is attached to a clone"},
         }) {
        EXPECT_EQ(Eval(std::string("k.") + d.fMethod + ".__doc__"), d.fText) << d.fMethod;
    }
    EXPECT_EQ(Eval("type(k).__doc__"), "Vosmar Key class");
    EXPECT_EQ(Eval("__import__('Vosmar').vtKey.__name__"), "vtKey");
}

TEST_F(KeyClassTest, EnableMessagesCarryTheNetForceFlags) {
    auto* receiver = new test::RecordingReceiver;
    const voKey key = fMgr->NewKey("Receiver", receiver, kScriptLoc);
    fKeys = {key};
    std::vector<std::pair<bool, uint32_t>> seen; // enable command, flags
    receiver->fOnReceive = [&seen](voMessage* msg) {
        // The conversion gives null for a message of another type, so only enable messages are
        // noted.
        if (auto* enable = voEnableMsg::ConvertNoRef(msg))
            seen.emplace_back(enable->Cmd(voEnableMsg::kEnable), msg->GetAllBCastFlags());
    };
    Bind("k", key);
    // Five statements yield three messages: netForce sends nothing itself but changes what later
    // calls on the same k send. The flags go from 0x800 to 0xA40, that is 0x240 more, and return
    // to 0x800 after netForce(0).
    ASSERT_TRUE(test::RunScript("k.enable()\nk.netForce(1)\nk.disable()\nk.netForce(0)\n"
                                "k.enable()\n"));
    // Messages may still be waiting in the queue; they have to be delivered before seen is
    // compared.
    crgResMgr::Dispatch()->MsgQueueProcess();
    const std::vector<std::pair<bool, uint32_t>> expected = {
        {true, 0x800u}, {false, 0xA40u}, {true, 0x800u}};
    EXPECT_EQ(seen, expected);
}

TEST_F(KeyClassTest, ParentAndSceneObjectOfAModifierKey) {
    const voKey door = AddSceneObject("Door_01");
    AddScriptMod("cPyDoor_01", "xRecorder", {}, {door});
    AddLogicMod("Alone");
    WritePages();
    // The key is bound before its object is loaded, and the same k is asked again afterwards, so
    // the change from None to Door_01 comes from loading alone.
    Bind("k", Find("cPyDoor_01", voPythonFileMod::Index()));
    EXPECT_EQ(Eval("repr(k.getParentKey())"), "None") << "not loaded yet";
    ASSERT_NE(LoadObject("Door_01"), nullptr);
    EXPECT_EQ(Eval("k.getParentKey().getName()"), "Door_01");
    // One side is the key the test bound, the other the key the script instance holds. The module
    // name drops the underscores: Door_01 and cPyDoor_01 give Door01cPyDoor01.
    EXPECT_EQ(Eval("repr(k.getParentKey() == __import__('sys').modules['Door01cPyDoor01']."
                   "glue_inst.key.getParentKey())"),
              "1");
    // Eval hands back text only. The object itself is needed here, so the expression is run
    // directly, and so takes over the new reference.
    pyObjectRef so(PyRun_String("k.getSceneObject()", Py_eval_input,
                                PyModule_GetDict(PyImport_AddModule("__main__")),
                                PyModule_GetDict(PyImport_AddModule("__main__"))));
    ASSERT_TRUE(pySceneObject::Check(so.Get()));
    ASSERT_EQ(pySceneObject::ConvertFrom(so.Get())->GetKeys().size(), 1u);
    EXPECT_EQ(pySceneObject::ConvertFrom(so.Get())->GetKeys()[0]->GetName(), "Door_01");

    // This modifier is loaded too, so the None answers come from its having no target and not from
    // its being unloaded.
    ASSERT_NE(Load("Alone", voLogicModifier::Index()), nullptr);
    Bind("k2", Find("Alone", voLogicModifier::Index()));
    EXPECT_EQ(Eval("repr((k2.getSceneObject(), k2.getParentKey()))"), "(None, None)")
        << "a modifier without targets";
}

} // namespace
