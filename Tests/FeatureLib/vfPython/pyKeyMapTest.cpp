// Python code using vtKeyMap, with a script modifier from an engine-written
// page loaded: key names and codes, control names, and bindings made and read
// through the real input interface manager and its avatar layer.
#include "vfPython/pyKeyMap.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"

#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs small Python expressions against a key-map object and compares the answers as text, first
// with no input system and then with a real input interface manager whose avatar layer holds the
// bindings. The fixture loads a scene object with a script modifier, so the same calls can be made
// through km, created by the test's own code, and through ki, the instance living in the loaded
// script's module. Bindings made from Python are read back from Python and also from the C++ key
// map. A test that needs the manager calls StartInput, and TearDown shuts it down.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

class KeyMapTest : public test::ScriptPageFixture {
protected:
    // km needs only the Vosmar module, but ki exists only after the page is written and its object
    // loaded. The module is looked up under the object's name followed by the modifier's: Settings
    // and cPySettings give SettingscPySettings.
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys\nkm = vtKeyMap()\n"));
        const voKey panel = AddSceneObject("Settings");
        AddScriptMod("cPySettings", "xUtility", {}, {panel});
        WritePages();
        ASSERT_NE(LoadObject("Settings"), nullptr);
        ASSERT_EQ(test::ExecScript("ki = sys.modules['SettingscPySettings'].glue_inst\n"), "");
    }
    // The manager goes first and the Python names are cleared next, so that both are released
    // while the base fixture is still up.
    void TearDown() override {
        // Tests that never called StartInput have no manager, so the instance may be null here.
        if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
            mgr->Shutdown();
        EXPECT_TRUE(test::RunScript("km = ki = None\n"));
        ScriptPageFixture::TearDown();
    }
    // The input system as the client sets it up: the manager with the
    // avatar layer and its default keys.
    voAvatarInputInterface* StartInput() {
        auto* mgr = new voInputInterfaceMgr; // its fixed key holds it after Init
        mgr->Init();
        auto* avatar = new voAvatarInputInterface;
        // The layer has to be handed over before UnRef below. The pointer that StartInput returns
        // is borrowed from the manager and is not the caller's to release.
        mgr->IAddInterface(avatar);
        avatar->UnRef(); // the manager holds it now
        return avatar;
    }
};

TEST_F(KeyMapTest, KeyAndControlNamesConvertBothWays) {
    // The flags are bits: 1 writes _S, 2 writes _C, and 3 writes both as _C_S. Reading takes the
    // suffixes in either order, so SpaceBar_S_C still gives key 44 and flags 3. Numbers too large
    // for 32 bits must not be cut down: 2**33 + 2 would turn into 2, which is Jump Key, but the
    // expected answer is an empty text. repr makes that empty text visible as two quotes.
    Check({
        // Named keys, then suffixes: Ctrl before Shift.
        {"km.convertVKeyToChar(4, 0)", "A"},
        {"km.convertVKeyToChar(4, 1)", "A_S"},
        {"km.convertVKeyToChar(44, 3)", "SpaceBar_C_S"},
        // A nameless ASCII letter or digit stands for itself.
        {"ki.keyName(ord('x'), 3)", "x_C_S"},
        {"km.convertVKeyToChar(ord('x'), 2)", "x_C"},
        {"km.convertVKeyToChar(ord('x'), 0)", "x"},
        // Any other nameless code is unmapped, whatever the flags.
        {"ki.keyName(200, 3)", "(unmapped)"},
        {"km.convertVKeyToChar(0, 1)", "(unmapped)"},
        {"km.convertVKeyToChar(-5, 0)", "(unmapped)"},
        {"km.convertVKeyToChar(2**40, 0)", "(unmapped)"},

        {"(km.convertCharToVKey('A_S'), km.convertCharToFlags('A_S'))", "(4, 1)"},
        {"(km.convertCharToVKey('SpaceBar_S_C'), km.convertCharToFlags('SpaceBar_S_C'))",
         "(44, 3)"},
        {"(km.convertCharToVKey('Nothing'), km.convertCharToFlags('Nothing'))", "(0, 0)"},

        {"km.convertCharToControlCode('Jump Key')", "2"},
        {"km.convertCharToControlCode('jump key')", "2"},
        {"ki.controlCode('No Such Control')", "91"},
        {"km.convertControlCodeToString(2)", "Jump Key"},
        {"repr(km.convertControlCodeToString(91))", "''"},
        {"repr(km.convertControlCodeToString(-1))", "''"},
        {"repr(km.convertControlCodeToString(2**33 + 2))", "''"},
        {"km.writeKeyMap()", "None"},
        {"type(vtKeyMap(1, 'ignored', x=3)).__name__", "vtKeyMap"},
    });
}

// The order of the two halves matters: the first calls must run before StartInput, because they
// show that binding without a manager is silently ignored rather than an error.
TEST_F(KeyMapTest, BindingsGoThroughTheInputInterfaceManager) {
    // Without an input system nothing is bound and every answer is 0.
    Check({
        {"km.bindKey('A', 'B_S', 'Jump Key')", "None"},
        {"km.bindKeyToConsoleCommand('C_C', 'Game.EnterChatMode')", "None"},
        {"(km.getBindingKey1(2), km.getBindingFlags1(2), km.getBindingKey2(2), "
         "km.getBindingFlags2(2))",
         "(0, 0, 0, 0)"},
        {"(km.getBindingKeyConsole('Game.EnterChatMode'), "
         "km.getBindingFlagsConsole('Game.EnterChatMode'))",
         "(0, 0)"},
    });

    voAvatarInputInterface* avatar = StartInput();
    // This is the avatar layer's own map, so what Python binds can be inspected without going
    // through Python again.
    voKeyMap* map = avatar->GetKeyMap();
    // The script's bindKey answers with key 1, flags 1, key 2 and flags 2: 'A' becomes 4, 0 and
    // 'B_S' becomes 5, 1.
    Check({
        {"ki.bindKey('A', 'B_S', 'Jump Key')", "(4, 0, 5, 1)"},
    });
    const voKeyBinding* jump = map->FindBinding(B_CONTROL_JUMP);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->GetKey1(), voKeyCombo(KEY_A, 0));
    EXPECT_EQ(jump->GetKey2(), voKeyCombo(KEY_B, voKeyCombo::kShift));

    // An unknown action changes no binding.
    std::vector<std::pair<voKeyCombo, voKeyCombo>> before;
    // The combos themselves are copied, not the binding pointers. A pointer would show the state
    // after the call, and the comparison below could then never fail.
    for (size_t i = 0; i < map->GetNumBindings(); ++i)
        before.emplace_back(map->GetBinding(i)->GetKey1(), map->GetBinding(i)->GetKey2());
    // An unknown control name raises nothing, so only the unchanged bindings show that the call
    // had no effect.
    EXPECT_EQ(test::EvalScript("km.bindKey('Q', 'W', 'No Such Control')"), "None");
    for (size_t i = 0; i < map->GetNumBindings(); ++i) {
        EXPECT_EQ(map->GetBinding(i)->GetKey1(), before[i].first) << i;
        EXPECT_EQ(map->GetBinding(i)->GetKey2(), before[i].second) << i;
    }

    // In 'C_C' the first C is the key and the _C after it the Ctrl suffix, hence key 6 and flags
    // 2. Unknown commands, controls without a binding and negative codes all answer 0 instead of
    // raising.
    Check({
        {"km.bindKeyToConsoleCommand('C_C', 'Game.EnterChatMode')", "None"},
        {"(km.getBindingKeyConsole('Game.EnterChatMode'), "
         "km.getBindingFlagsConsole('Game.EnterChatMode'))",
         "(6, 2)"},
        {"km.getBindingKeyConsole('Game.NoSuchCommand')", "0"},
        // A control that no layer's key map has.
        {"(km.getBindingKey1(70), km.getBindingFlags1(70))", "(0, 0)"},
        {"km.getBindingKey1(-1)", "0"},
    });
    const voKeyBinding* chat = map->FindConsoleBinding("Game.EnterChatMode");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->GetKey1(), voKeyCombo(KEY_C, voKeyCombo::kCtrl));
}

TEST_F(KeyMapTest, ScriptsSeeTheExactTexts) {
    // A missing argument gives the same text as one of the wrong type, and bytes do not pass for a
    // string. The last case walks the class dictionary, which keeps insertion order, so adding,
    // removing or reordering a public method changes the expected list as much as rewording its
    // text does.
    Check({
        {"km.convertVKeyToChar('a', 0)", "TypeError: convertVKeyToChar expects two unsigned longs"},
        {"km.convertCharToVKey(1)", "TypeError: convertCharToVKey expects a string"},
        {"km.convertCharToFlags(None)", "TypeError: convertCharToFlags expects a string"},
        {"km.convertCharToControlCode(b'Jump Key')",
         "TypeError: convertCharToControlCode expects a string"},
        {"km.convertControlCodeToString('2')",
         "TypeError: convertControlCodeToString expects an unsigned long"},
        {"km.bindKey('A', 'B')", "TypeError: bindKey expects three strings"},
        {"km.getBindingKey1(1.5)", "TypeError: getBindingKey1 expects an unsigned long"},
        {"km.getBindingFlags1('x')", "TypeError: getBindingFlags1 expects an unsigned long"},
        {"km.getBindingKey2(None)", "TypeError: getBindingKey2 expects an unsigned long"},
        {"km.getBindingFlags2()", "TypeError: getBindingFlags2 expects an unsigned long"},
        {"km.bindKeyToConsoleCommand('A')",
         "TypeError: bindKeyToConsoleCommand expects two strings"},
        {"km.getBindingKeyConsole(5)", "TypeError: getBindingKeyConsole expects a string"},
        {"km.getBindingFlagsConsole(5)", "TypeError: getBindingFlagsConsole expects a string"},
        {"(vtKeyMap.__module__, vtKeyMap.__name__, vtKeyMap.__doc__)",
         "('Vosmar', 'vtKeyMap', 'Accessor class to the Key Mapping functions')"},
        {"[(m, getattr(vtKeyMap, m).__doc__) for m in vtKeyMap.__dict__ if not m.startswith('_')]",
         "[('convertVKeyToChar', 'Params: virtualKey,flags\\nConvert virtual key and shift flags "
         "to string'), ('convertCharToVKey', 'Params: charString\\nConvert char string to virtual "
         "key'), ('convertCharToFlags', 'Params: charString\\nConvert char string to flags'), "
         "('convertCharToControlCode', 'Params: controlCodeString\\nConvert string version of "
         "control code to number'), ('convertControlCodeToString', 'Params: "
         "controlCode\\nConvert control code to character string'), ('bindKey', 'Params: "
         "key1,key2,action\\nBind keys to an action'), ('getBindingKey1', 'Params: "
         "controlCode\\nReturns key code for controlCode'), ('getBindingFlags1', 'Params: "
         "controlCode\\nReturns modifier flags for controlCode'), ('getBindingKey2', 'Params: "
         "controlCode\\nReturns key code for controlCode'), ('getBindingFlags2', 'Params: "
         "controlCode\\nReturns modifier flags for controlCode'), ('bindKeyToConsoleCommand', "
         "'Params: keyStr1, command\\nBinds key to console command'), ('getBindingKeyConsole', "
         "'Params: command\\nReturns key for console command mapping'), "
         "('getBindingFlagsConsole', 'Params: command\\nReturns modifier flags for the console "
         "command mapping'), ('writeKeyMap', 'Forces write of the keymap file')]"},
    });
}

} // namespace
