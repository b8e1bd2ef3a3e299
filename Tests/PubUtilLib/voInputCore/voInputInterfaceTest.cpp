// The shared key-binding processing of the input layers, driven with key
// events as the keyboard device makes them and checked by the commands the
// layer queues.
#include "InputTestSupport.h"

#include <gtest/gtest.h>

namespace inputtest {
namespace {

constexpr uint8_t kS = voKeyCombo::kShift;
constexpr uint8_t kC = voKeyCombo::kCtrl;

// One key event with its expected outcome. fQueued must match in full and in order, so an empty
// list states that nothing is queued, whether or not the event is consumed.
struct Step {
    voKeyDef fKey;
    bool fDown;
    KeyOpts fOpts;
    bool fConsumed;
    std::vector<std::string> fQueued; // commands this event queues
};

// A fresh layer is set up once by fSetup and then receives fSteps in order. What is held after one
// step is still held in the next, so steps cannot be reordered or dropped on their own.
struct Scenario {
    const char* fName;
    std::function<void(voKeyMap&, TestLayer&)> fSetup;
    std::vector<Step> fSteps;
};

// Writes both slots straight into the row, so the rules BindKey applies, such as refusing a combo
// already in use, play no part here. AddCode has to come first because the result of FindBinding
// is dereferenced unchecked.
void Bind(voKeyMap& map, ControlEventCode code, uint32_t flags, voKeyCombo key1,
          voKeyCombo key2 = voKeyCombo::kUnmapped) {
    map.AddCode(code, flags);
    map.FindBinding(code)->SetKey1(key1);
    map.FindBinding(code)->SetKey2(key2);
}

constexpr uint32_t kNormal = kControlFlagNormal;

TEST(KeyBindings, Scenarios) {
    const Scenario scenarios[] = {
        {"normal row: press, repeats, typed character, release",
         [](voKeyMap& m, TestLayer&) {
             // The event with a character is consumed because W is bound, but queues nothing, so
             // typing does not press the control twice. A key repeat does queue the press again. Q
             // has no row and goes unconsumed.
             Bind(m, B_CONTROL_MOVE_FORWARD, kNormal, {KEY_W, 0});
         },
         {
             {KEY_W, true, {}, true, {"Walk Forward+"}},
             {KEY_W, true, {.fChar = U'w'}, true, {}},
             {KEY_W, true, {.fRepeat = true}, true, {"Walk Forward+"}},
             {KEY_W, false, {}, true, {"Walk Forward-"}},
             {KEY_Q, true, {}, false, {}},
         }},
        {"the row added later wins and the other is released",
         [](voKeyMap& m, TestLayer&) {
             // Shift+W fits both rows, since an extra modifier does not rule out the plain W row.
             // Walk Forward loses and is released even though it had not been pressed, and that
             // release is queued before Jump Key+.
             Bind(m, B_CONTROL_MOVE_FORWARD, kNormal, {KEY_W, 0});
             Bind(m, B_CONTROL_JUMP, kNormal, {KEY_W, kS});
         },
         {
             {KEY_W, true, {.fShift = true}, true, {"Walk Forward-", "Jump Key+"}},
             // Shift let go: the Shift+W control is released first.
             {KEY_W, true, {}, true, {"Jump Key-", "Walk Forward+"}},
         }},
        {"releasing Shift releases a Shift+W control although W stays down",
         [](voKeyMap& m, TestLayer&) {
             // The Shift event matches no row and stays unconsumed both ways. The release comes
             // from checking the held control against the modifiers still down, which is why an
             // unconsumed event can queue a command.
             Bind(m, B_CONTROL_JUMP, kNormal, {KEY_W, kS});
         },
         {
             {KEY_SHIFT, true, {.fShift = true}, false, {}},
             {KEY_W, true, {.fShift = true}, true, {"Jump Key+"}},
             {KEY_SHIFT, false, {}, false, {"Jump Key-"}},
             // Nothing left to release.
             {KEY_W, false, {}, false, {}},
         }},
        {"a control pressed with its second combo keeps that combo's modifiers",
         [](voKeyMap& m, TestLayer&) {
             // X has no row and serves as a probe: its event only makes the layer check modifiers.
             // Dive was pressed with Ctrl+E, so Ctrl without Shift keeps it held, and losing Ctrl
             // ends it.
             Bind(m, B_CONTROL_DIVE, kNormal, {KEY_W, kS}, {KEY_E, kC});
         },
         {
             {KEY_E, true, {.fCtrl = true}, true, {"Dive Key+"}},
             // Shift is not needed by the second combo.
             {KEY_X, true, {.fCtrl = true}, false, {}},
             {KEY_CTRL, false, {}, false, {"Dive Key-"}},
         }},
        {"a control pressed with its first combo needs the first combo's modifiers",
         [](voKeyMap& m, TestLayer&) {
             // Dive was pressed with Shift+W this time, so the X event with Ctrl but no Shift
             // releases it, although Ctrl would satisfy the second combo.
             Bind(m, B_CONTROL_DIVE, kNormal, {KEY_W, kS}, {KEY_E, kC});
         },
         {
             {KEY_W, true, {.fShift = true}, true, {"Dive Key+"}},
             {KEY_X, true, {.fCtrl = true}, false, {"Dive Key-"}},
         }},
        {"a plain toggle flips on the press and back on the release",
         [](voKeyMap& m, TestLayer&) {
             Bind(m, B_CONTROL_DIVE, kControlFlagToggle, {KEY_T, 0});
         },
         {
             {KEY_T, true, {}, true, {"Dive Key+"}},
             {KEY_T, false, {}, true, {"Dive Key-"}},
         }},
        {"a down-event toggle flips on presses only",
         [](voKeyMap& m, TestLayer&) {
             // The state outlasts the key: the first press turns it on, the release is neither
             // consumed nor queued, and the second press turns it off.
             Bind(m, B_CONTROL_DIVE, kControlFlagToggle | kControlFlagDownEvent, {KEY_T, 0});
         },
         {
             {KEY_T, true, {}, true, {"Dive Key+"}},
             {KEY_T, false, {}, false, {}},
             {KEY_T, true, {}, true, {"Dive Key-"}},
         }},
        {"an up-event row activates on the release",
         [](voKeyMap& m, TestLayer&) {
             Bind(m, B_CONTROL_DIVE, kControlFlagUpEvent, {KEY_T, 0});
         },
         {
             {KEY_T, true, {}, true, {"Dive Key-"}},
             {KEY_T, false, {}, true, {"Dive Key+"}},
         }},
        {"repeats of a no-repeat row pass, after the other rows are released",
         [](voKeyMap& m, TestLayer&) {
             Bind(m, B_CONTROL_MOVE_FORWARD, kNormal, {KEY_W, 0});
             // The losing row is released whether or not the winning row takes the event. On the
             // repeat Walk Forward- is therefore queued, while Exit Mode adds nothing and the
             // event passes unconsumed.
             Bind(m, B_CONTROL_EXIT_MODE, kNormal | kControlFlagNoRepeat, {KEY_W, kS});
         },
         {
             {KEY_W, true, {.fShift = true}, true, {"Walk Forward-", "Exit Mode+"}},
             {KEY_W, true, {.fShift = true, .fRepeat = true}, false, {"Walk Forward-"}},
             {KEY_W, false, {.fShift = true}, true, {"Walk Forward-", "Exit Mode-"}},
         }},
        {"a console row sends one command and leaves the release unconsumed",
         [](voKeyMap& m, TestLayer&) {
             m.AddConsoleCommand("Game.EnterChatMode");
             m.BindKeyToConsoleCmd({KEY_T, 0}, "Game.EnterChatMode");
         },
         {
             {KEY_T, true, {}, true, {"40+(Game.EnterChatMode)"}},
             {KEY_T, true, {.fChar = U't'}, true, {}},
             {KEY_T, true, {.fRepeat = true}, false, {}},
             {KEY_T, false, {}, false, {}},
         }},
        {"a disabled control sends nothing but is still released",
         [](voKeyMap& m, TestLayer& layer) {
             Bind(m, B_CONTROL_MOVE_FORWARD, kNormal, {KEY_W, 0});
             Bind(m, B_CONTROL_JUMP, kNormal, {KEY_SPACE, 0});
             // Disabling blocks the press but not the release. The release event with a character
             // is consumed without releasing anything; the plain one after it queues Jump Key-,
             // and the next finds nothing held.
             layer.IDisableControl(B_CONTROL_JUMP);
         },
         {
             {KEY_SPACE, true, {}, false, {}},
             {KEY_SPACE, true, {.fChar = U' '}, false, {}},
             {KEY_SPACE, false, {.fChar = U' '}, true, {}},
             {KEY_SPACE, false, {}, true, {"Jump Key-"}},
             {KEY_SPACE, false, {}, false, {}},
         }},
        {"a key the window could not name drives nothing",
         [](voKeyMap& m, TestLayer&) {
             Bind(m, B_CONTROL_MOVE_FORWARD, kNormal, {KEY_W, 0});
             // Jump is left without keys, so its free slots hold the unmapped key, the same one
             // these events carry. That match must be refused.
             m.AddCode(B_CONTROL_JUMP, kNormal);
         },
         {
             {KEY_UNMAPPED, true, {}, false, {}},
             {KEY_UNMAPPED, true, {.fShift = true}, false, {}},
         }},
    };

    for (const Scenario& scenario : scenarios) {
        TestLayer layer("layer", 50, nullptr);
        voCtrlCmdQueue queue;
        layer.SetMessageQueue(&queue);
        scenario.fSetup(*layer.Map(), layer);
        for (size_t i = 0; i < scenario.fSteps.size(); ++i) {
            const Step& step = scenario.fSteps[i];
            crRef<voKeyEventMsg> msg = KeyMsg(step.fKey, step.fDown, step.fOpts);
            EXPECT_EQ(layer.ProcessKeyBindings(msg.Get()), step.fConsumed)
                << scenario.fName << ", step " << i;
            EXPECT_EQ(Describe(queue), step.fQueued) << scenario.fName << ", step " << i;
            for (const auto& cmd : queue)
                EXPECT_EQ(cmd->fSource.Get(), &layer);
            // Without this the next step would also see the commands of this one.
            queue.clear();
        }
    }
}

TEST(KeyBindings, CommandFieldsAndDisabledPress) {
    TestLayer layer("layer", 50, nullptr);
    voCtrlCmdQueue queue;
    layer.SetMessageQueue(&queue);
    Bind(*layer.Map(), B_CONTROL_EMOTE, kNormal | kControlFlagNetPropagate, {KEY_E, 0});
    Bind(*layer.Map(), B_CONTROL_JUMP, kNormal, {KEY_SPACE, 0});

    ASSERT_TRUE(layer.ProcessKeyBindings(KeyMsg(KEY_E, true).Get()));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue[0]->fNetPropagateToPlayers);
    EXPECT_EQ(queue[0]->fPct, 1.f);
    EXPECT_EQ(queue[0]->fPt, crPoint3(0.f, 0.f, 0.f));
    EXPECT_TRUE(queue[0]->fCmd.empty());
    EXPECT_TRUE(layer.IHasKeyControlFlag(B_CONTROL_EMOTE));

    // Pressed while disabled: the bit is set, nothing is sent.
    queue.clear();
    layer.IDisableControl(B_CONTROL_JUMP);
    EXPECT_FALSE(layer.ProcessKeyBindings(KeyMsg(KEY_SPACE, true).Get()));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(layer.IHasKeyControlFlag(B_CONTROL_JUMP));
    // The bit set by the disabled press is what lets the release below queue Jump Key-.
    layer.IEnableControl(B_CONTROL_JUMP);
    EXPECT_TRUE(layer.ProcessKeyBindings(KeyMsg(KEY_SPACE, false).Get()));
    EXPECT_EQ(Describe(queue), (std::vector<std::string>{"Jump Key-"}));

    // Only key events are considered; a layer outside a stack queues nothing.
    crRef<voMouseEventMsg> mouse(new voMouseEventMsg, crStealRef);
    EXPECT_FALSE(layer.ProcessKeyBindings(mouse.Get()));
    layer.SetMessageQueue(nullptr);
    queue.clear();
    // E is still held from the first press, so this release has work to do. It is consumed as
    // usual and only the queuing is left out.
    EXPECT_TRUE(layer.ProcessKeyBindings(KeyMsg(KEY_E, false).Get()));
    EXPECT_TRUE(queue.empty());
}

} // namespace
} // namespace inputtest
