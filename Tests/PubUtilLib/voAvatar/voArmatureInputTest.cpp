// The avatar's input flags: control events setting and clearing them, the
// key queries, the state message the local avatar sends to other clients,
// suspension and resumption, the idle reversal, clearing on focus loss and
// input-state messages from other clients.
#include "AvatarTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voAvatarInputMap.h"
#include "voMessage/voInputEventMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace avtest;

namespace {

class ArmatureInputTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSO);
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (auto* state = voAvatarInputStateMsg::ConvertNoRef(msg)) {
                fStates.push_back(state->GetState());
                fStateFlags.push_back(state->GetAllBCastFlags());
            }
        };
    }
    void TearDown() override {
        fApp->fOnGameMessage = nullptr;
        fApp->fLocalPlayer = nullptr;
        ArmatureFixture::TearDown();
    }

    // The armature as the local player's avatar (for the avatar manager and
    // the network application alike).
    void MakeLocal() {
        fAvatars.fLocal = fArm;
        fApp->fLocalPlayer = fSO->GetKey();
    }
    // A control event delivered to the armature as the dispatcher would.
    void Control(int code, bool on, float pct = 0.f) {
        crRef<voControlEventMsg> msg(new voControlEventMsg, crStealRef);
        msg->SetControlCode(code);
        msg->SetControlActivated(on);
        msg->SetControlPct(pct);
        EXPECT_TRUE(fArm->MsgReceive(msg.Get()));
    }
    bool Flag(int code) const { return fArm->GetInputFlag(code); }

    test::NetAppScope fApp;
    test::TestAvatarMgr fAvatars;
    voSceneObject* fSO = nullptr;
    voArmatureMod* fArm = nullptr;
    std::vector<uint16_t> fStates;     // state messages sent to the network
    std::vector<uint32_t> fStateFlags; // their broadcast flags
};

// Each code of the map lands on its own bit; the jump also raises the
// pending-jump bit, which its release leaves set.
TEST_F(ArmatureInputTest, StateMessageBitsFollowTheCodeMap) {
    MakeLocal();
    const int codes[] = {B_CONTROL_MOVE_FORWARD,    B_CONTROL_MOVE_BACKWARD,
                         B_CONTROL_ROTATE_LEFT,     B_CONTROL_ROTATE_RIGHT,
                         B_CONTROL_STRAFE_LEFT,     B_CONTROL_STRAFE_RIGHT,
                         B_CONTROL_ALWAYS_RUN,      B_CONTROL_JUMP,
                         B_CONTROL_CONSUMABLE_JUMP, B_CONTROL_MODIFIER_FAST,
                         B_CONTROL_MODIFIER_STRAFE, B_CONTROL_LADDER_INVERTED};
    const int raw[] = {3, 4, 9, 10, 5, 6, 14, 2, 84, 13, 79, 83};
    for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i) {
        EXPECT_EQ(voAvatarInputStateMsg::fCodeMap[i], codes[i]);
        EXPECT_EQ(codes[i], raw[i]);
    }
    for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i) {
        if (codes[i] == B_CONTROL_JUMP || codes[i] == B_CONTROL_CONSUMABLE_JUMP)
            continue;
        SCOPED_TRACE(codes[i]);
        fStates.clear();
        Control(codes[i], true);
        Control(codes[i], false);
        ASSERT_EQ(fStates.size(), 2u);
        EXPECT_EQ(fStates[0], uint16_t(1u << i));
        EXPECT_EQ(fStates[1], 0);
    }
    fStates.clear();
    Control(B_CONTROL_JUMP, true);
    Control(B_CONTROL_JUMP, false);
    ASSERT_EQ(fStates.size(), 2u);
    EXPECT_EQ(fStates[0], (1u << 7) | (1u << 8));
    EXPECT_EQ(fStates[1], 1u << 8);

    // Sent to the network only, unreliably, within relevance regions.
    const uint32_t flags = fStateFlags.back();
    EXPECT_FALSE(flags & voMessage::kLocalPropagate);
    EXPECT_TRUE(flags & voMessage::kNetPropagate);
    EXPECT_TRUE(flags & voMessage::kNetUseRelevanceRegions);
    EXPECT_TRUE(flags & voMessage::kNetSendUnreliable);
}

// A repeated press or a release of a clear flag sends nothing; codes outside
// the map and avatars other than the local one send nothing either.
TEST_F(ArmatureInputTest, OnlyChangesOfMappedCodesOnTheLocalAvatarAreSent) {
    Control(B_CONTROL_MOVE_FORWARD, true);
    EXPECT_TRUE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_TRUE(fStates.empty()); // not the local avatar
    Control(B_CONTROL_MOVE_FORWARD, false);

    MakeLocal();
    Control(B_CONTROL_MOVE_FORWARD, true);
    Control(B_CONTROL_MOVE_FORWARD, true);
    EXPECT_EQ(fStates.size(), 1u);
    Control(B_CONTROL_MOVE_FORWARD, false);
    Control(B_CONTROL_MOVE_FORWARD, false);
    EXPECT_EQ(fStates.size(), 2u);

    Control(S_PUSH_TO_TALK, true);
    EXPECT_TRUE(Flag(S_PUSH_TO_TALK));
    EXPECT_EQ(fStates.size(), 2u);
}

TEST_F(ArmatureInputTest, KeyQueries) {
    struct Case {
        std::vector<int> held;
        bool fast, turnLeft, strafeLeft, strafeRight;
        float keyTurn;
    };
    const Case cases[] = {
        {{}, false, false, false, false, 0.f},
        {{B_CONTROL_ALWAYS_RUN}, true, false, false, false, 0.f},
        {{B_CONTROL_MODIFIER_FAST}, true, false, false, false, 0.f},
        // Always-run with the fast modifier walks.
        {{B_CONTROL_ALWAYS_RUN, B_CONTROL_MODIFIER_FAST}, false, false, false, false, 0.f},
        {{B_CONTROL_ROTATE_LEFT}, false, true, false, false, 1.f},
        {{B_CONTROL_ROTATE_RIGHT}, false, false, false, false, -1.f},
        {{B_CONTROL_ROTATE_LEFT, B_CONTROL_ROTATE_RIGHT}, false, true, false, false, 0.f},
        // The strafe modifier turns the turn keys into side steps.
        {{B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_LEFT}, false, false, true, false, 0.f},
        {{B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_RIGHT}, false, false, false, true, 0.f},
        {{B_CONTROL_STRAFE_LEFT}, false, false, true, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held));
        fArm->ClearInputFlags(false, true);
        for (int code : c.held)
            fArm->SetInputFlag(code, true);
        EXPECT_EQ(fArm->FastKeyDown(), c.fast);
        EXPECT_EQ(fArm->TurnLeftKeyDown(), c.turnLeft);
        EXPECT_EQ(fArm->StrafeLeftKeyDown(), c.strafeLeft);
        EXPECT_EQ(fArm->StrafeRightKeyDown(), c.strafeRight);
        EXPECT_EQ(fArm->GetKeyTurnStrength(), c.keyTurn);
    }

    fArm->ClearInputFlags(false, true);
    fArm->SetInputFlag(B_CONTROL_ALWAYS_RUN, true);
    fArm->SetInputFlag(B_CONTROL_MODIFIER_STRAFE, true);
    fArm->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
    fArm->SetInputFlag(B_CONTROL_JUMP, true);
    EXPECT_EQ(fArm->GetMoveKeyString(), "Move keys: FAST STRAFE FORWARD JUMP ");
}

// A flag beyond the words reads clear; setting it grows the vector, also
// when clearing; a jump request is taken once.
TEST_F(ArmatureInputTest, FlagsGrowAndJumpIsConsumedOnce) {
    fArm->GetMoveFlags().Reset();
    EXPECT_FALSE(Flag(B_CONTROL_CONSUMABLE_JUMP));
    EXPECT_FALSE(fArm->ConsumeJump());
    fArm->SetInputFlag(B_CONTROL_LADDER_INVERTED, false);
    EXPECT_EQ(fArm->GetMoveFlags().GetNumBitVectors(), 3u);

    Control(B_CONTROL_JUMP, true);
    EXPECT_TRUE(Flag(B_CONTROL_CONSUMABLE_JUMP));
    EXPECT_TRUE(fArm->ConsumeJump());
    EXPECT_FALSE(fArm->ConsumeJump());
    EXPECT_TRUE(Flag(B_CONTROL_JUMP));
}

// Only small mouse moves add to the frame's turning, scaled by the
// sensitivity; any analog turn raises its flag.
TEST_F(ArmatureInputTest, AnalogTurnBand) {
    struct Case {
        float pct, sensitivity, added;
    };
    const Case cases[] = {{0.5f, 1.f, 0.f}, {0.2f, 1.f, 0.2f}, {-0.2f, 2.f, -0.4f},
                          {0.4f, 1.f, 0.f}, {-0.4f, 1.f, 0.f}, {0.39f, 1.f, 0.39f}};
    const float saved = voArmatureMod::fMouseTurnSensitivity;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pct);
        voArmatureMod::fMouseTurnSensitivity = c.sensitivity;
        const float before = fArm->GetMouseFrameTurnStrength();
        fArm->SetInputFlag(A_CONTROL_TURN, false);
        Control(A_CONTROL_TURN, true, c.pct);
        EXPECT_FLOAT_EQ(fArm->GetMouseFrameTurnStrength() - before, c.added);
        EXPECT_TRUE(Flag(A_CONTROL_TURN));
    }
    voArmatureMod::fMouseTurnSensitivity = saved;
}

// Suspended twice, a jump press and release are held back until the last
// resumption, which brings back the saved flags and then replays them.
TEST_F(ArmatureInputTest, SuspensionQueuesAndReplaysInOrder) {
    crRef<voAvatarInputInterface> layer(new voAvatarInputInterface, crStealRef);
    voCtrlCmdQueue queue;
    layer->SetMessageQueue(&queue);
    MakeLocal();
    Control(B_CONTROL_ALWAYS_RUN, true);
    Control(B_CONTROL_MOVE_FORWARD, true);

    fArm->SuspendInput();
    EXPECT_STREQ(layer->GetInputMapName(), "Suspended Movement");
    EXPECT_EQ(layer->GetCurrentCursorID(), uint32_t(voInputInterface::kCursorUp));
    // The local avatar stops while held; its flags are kept aside.
    EXPECT_FALSE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_FALSE(Flag(B_CONTROL_ALWAYS_RUN));
    EXPECT_TRUE(fArm->GetMoveFlagsBackup().IsBitSet(B_CONTROL_MOVE_FORWARD));
    fArm->SuspendInput();
    EXPECT_EQ(fArm->GetSuspendInputCount(), 2u);

    fStates.clear();
    Control(B_CONTROL_JUMP, true);
    Control(B_CONTROL_JUMP, false);
    Control(A_CONTROL_TURN, true, 0.1f);
    Control(A_CONTROL_TURN, true, 0.1f);
    EXPECT_FALSE(Flag(B_CONTROL_JUMP));
    EXPECT_FALSE(Flag(B_CONTROL_CONSUMABLE_JUMP));
    EXPECT_FLOAT_EQ(fArm->GetMouseFrameTurnStrength(), 0.f);
    EXPECT_TRUE(fStates.empty());

    fArm->ResumeInput();
    EXPECT_TRUE(fArm->IsInputSuspended());
    EXPECT_FALSE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_FALSE(Flag(B_CONTROL_CONSUMABLE_JUMP));

    fArm->ResumeInput();
    EXPECT_FALSE(fArm->IsInputSuspended());
    EXPECT_TRUE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_TRUE(Flag(B_CONTROL_ALWAYS_RUN));
    EXPECT_FALSE(Flag(B_CONTROL_JUMP));
    EXPECT_TRUE(Flag(B_CONTROL_CONSUMABLE_JUMP));
    EXPECT_FLOAT_EQ(fArm->GetMouseFrameTurnStrength(), 0.2f);
    EXPECT_EQ(fStates.size(), 2u); // the replayed press and release
    EXPECT_STRNE(layer->GetInputMapName(), "Suspended Movement");

    // A resumption without a suspension restores the same way and keeps
    // the count at 0.
    fArm->ResumeInput();
    EXPECT_EQ(fArm->GetSuspendInputCount(), 0u);
    layer->SetMessageQueue(nullptr);
}

// Entering an age ends every suspension of the age left behind: the queued
// events are replayed once.
TEST_F(ArmatureInputTest, EnteringAnAgeResumes) {
    fArm->SuspendInput();
    fArm->SuspendInput();
    Control(B_CONTROL_MOVE_BACKWARD, true);
    EXPECT_FALSE(Flag(B_CONTROL_MOVE_BACKWARD));
    fArm->EnterAge(false);
    EXPECT_FALSE(fArm->IsInputSuspended());
    EXPECT_TRUE(Flag(B_CONTROL_MOVE_BACKWARD));
}

// With click-to-turn off, turn-to is a flag like any other.
TEST_F(ArmatureInputTest, TurnToWithoutClickToTurnIsAFlag) {
    voArmatureMod::fClickToTurn = false;
    Control(B_CONTROL_TURN_TO, true);
    EXPECT_TRUE(Flag(B_CONTROL_TURN_TO));
    voArmatureMod::fClickToTurn = true;
    Control(B_CONTROL_TURN_TO, false);
    EXPECT_FALSE(Flag(B_CONTROL_TURN_TO));
}

// Nesting stops at the top of the count instead of wrapping to live input.
TEST_F(ArmatureInputTest, SuspensionCountDoesNotWrap) {
    for (int i = 0; i < 300; ++i)
        fArm->SuspendInput();
    EXPECT_EQ(fArm->GetSuspendInputCount(), 255u);
    EXPECT_TRUE(fArm->IsInputSuspended());
}

TEST_F(ArmatureInputTest, ReverseOnIdle) {
    fArm->SetReverseFBOnIdle(true);
    EXPECT_TRUE(Flag(B_CONTROL_LADDER_INVERTED));
    Control(B_CONTROL_MOVE_FORWARD, true);
    EXPECT_TRUE(Flag(B_CONTROL_LADDER_INVERTED));
    fArm->SetReverseFBOnIdle(false);
    EXPECT_FALSE(Flag(B_CONTROL_LADDER_INVERTED));

    // Held keys: the reversal waits for both to be up.
    fArm->SetReverseFBOnIdle(true);
    EXPECT_FALSE(Flag(B_CONTROL_LADDER_INVERTED));
    Control(B_CONTROL_MOVE_BACKWARD, true);
    Control(B_CONTROL_MOVE_FORWARD, false);
    EXPECT_FALSE(Flag(B_CONTROL_LADDER_INVERTED));
    Control(B_CONTROL_MOVE_BACKWARD, false);
    EXPECT_TRUE(Flag(B_CONTROL_LADDER_INVERTED));
}

// Focus lost: both the live flags and the saved copy keep only their own
// always-run and fast bits.
TEST_F(ArmatureInputTest, FocusLossKeepsAlwaysRun) {
    crRef<voAvatarInputInterface> layer(new voAvatarInputInterface, crStealRef);
    voCtrlCmdQueue queue;
    layer->SetMessageQueue(&queue);
    MakeLocal();
    Control(B_CONTROL_MODIFIER_FAST, true);
    Control(B_CONTROL_MOVE_FORWARD, true);
    fArm->SuspendInput(); // saved: fast and forward
    fArm->ResumeInput();
    fArm->SuspendInput();
    fArm->SetInputFlag(B_CONTROL_ALWAYS_RUN, true);
    fArm->SetInputFlag(B_CONTROL_ROTATE_LEFT, true);
    fArm->SetInputFlag(B_CONTROL_MODIFIER_STRAFE, true);

    fArm->ClearInputFlags(true, true);
    const crBitVector& live = fArm->GetMoveFlags();
    const crBitVector& saved = fArm->GetMoveFlagsBackup();
    for (int code : {B_CONTROL_MOVE_FORWARD, B_CONTROL_ROTATE_LEFT, B_CONTROL_MODIFIER_STRAFE,
                     B_CONTROL_ALWAYS_RUN}) {
        if (code != B_CONTROL_ALWAYS_RUN) {
            EXPECT_FALSE(live.IsBitSet(uint32_t(code))) << code;
        }
        EXPECT_FALSE(saved.IsBitSet(uint32_t(code))) << code;
    }
    EXPECT_TRUE(live.IsBitSet(B_CONTROL_ALWAYS_RUN));
    EXPECT_FALSE(live.IsBitSet(B_CONTROL_MODIFIER_FAST));
    EXPECT_TRUE(saved.IsBitSet(B_CONTROL_MODIFIER_FAST));

    fArm->ClearInputFlags(false, true);
    EXPECT_EQ(live.GetBitVector(0), 0u);
    EXPECT_EQ(saved.GetBitVector(0), 0u);
    layer->SetMessageQueue(nullptr);
}

// Copies of other players' avatars follow their input-state messages; the
// local player's avatar never does when the message came from the network.
TEST_F(ArmatureInputTest, InputStateMessages) {
    auto state = [](uint16_t bits, bool fromNet) {
        crRef<voAvatarInputStateMsg> msg(new voAvatarInputStateMsg, crStealRef);
        msg->SetState(bits);
        msg->SetBCastFlag(voMessage::kNetNonLocal, fromNet);
        return msg;
    };
    // Forward, always-run and the pending jump.
    const uint16_t bits = (1u << 0) | (1u << 6) | (1u << 8);
    fArm->SetInputFlag(B_CONTROL_ROTATE_LEFT, true);
    EXPECT_TRUE(fArm->MsgReceive(state(bits, true).Get()));
    EXPECT_TRUE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_TRUE(Flag(B_CONTROL_ALWAYS_RUN));
    EXPECT_TRUE(Flag(B_CONTROL_CONSUMABLE_JUMP));
    EXPECT_FALSE(Flag(B_CONTROL_ROTATE_LEFT));

    MakeLocal();
    EXPECT_TRUE(fArm->MsgReceive(state(0, true).Get()));
    EXPECT_TRUE(Flag(B_CONTROL_MOVE_FORWARD));
    EXPECT_TRUE(fStates.empty());
}

} // namespace
