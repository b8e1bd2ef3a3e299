// Avatar input control: the input flags and their key queries, control
// events, and suspending and resuming input.
#include "voAvatar/voArmatureMod.h"

#include "vnInputCore/voControlEventCodes.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voAvatarInputMap.h"
#include "voMessage/voInputEventMsg.h"

#include <cmath>

// ---- Input flags -----------------------------------------------------------------

bool voArmatureMod::GetInputFlag(int code) const {
    // The sign is tested before the cast, because -1 would turn into bit 4294967295.
    return code >= 0 && fMoveFlags.IsBitSet(static_cast<uint32_t>(code));
}

void voArmatureMod::SetInputFlag(int code, bool on) {
    if (code < 0)
        return;
    const uint32_t bit = static_cast<uint32_t>(code);
    // The vector grows to hold the bit before it is written. Code 40 lies in word 1, so a vector
    // of one word is widened to two.
    if (fMoveFlags.GetNumBitVectors() <= bit / 32)
        fMoveFlags.SetNumBitVectors(bit / 32 + 1);
    fMoveFlags.SetBit(bit, on);
}

namespace {
// Zeroes the words and, when asked, puts always-run and the fast modifier
// back as they were (both live in the first word).
void IClearKeepingRun(crBitVector& flags, bool saveAlwaysRun) {
    if (flags.GetNumBitVectors() == 0)
        return;
    // The word must be read before Clear wipes it; the empty case has already left, so word 0
    // exists.
    const uint32_t first = flags.GetBitVector(0);
    flags.Clear();
    if (!saveAlwaysRun)
        return;
    for (uint32_t code : {uint32_t(B_CONTROL_ALWAYS_RUN), uint32_t(B_CONTROL_MODIFIER_FAST)}) {
        if (first & (1u << code))
            flags.SetBit(code);
    }
}
} // namespace

// The backup is what ResumeInput puts back, so clearing only the live flags during a suspension
// lets the saved keys return afterwards. Pass clearBackup to drop those as well.
void voArmatureMod::ClearInputFlags(bool saveAlwaysRun, bool clearBackup) {
    IClearKeepingRun(fMoveFlags, saveAlwaysRun);
    if (clearBackup)
        IClearKeepingRun(fMoveFlagsBackup, saveAlwaysRun);
}

// Hands out each jump press once: the first caller gets true and clears the flag, later callers
// get false even while the jump key is still held.
bool voArmatureMod::ConsumeJump() {
    if (!GetInputFlag(B_CONTROL_CONSUMABLE_JUMP))
        return false;
    fMoveFlags.ClearBit(B_CONTROL_CONSUMABLE_JUMP);
    return true;
}

void voArmatureMod::SetReverseFBOnIdle(bool on) {
    fReverseFBOnIdle = on;
    // The inversion starts at once only if neither key is down. Otherwise IHandleControlMsg sets
    // it when the last of the two is released. Switching the mode off clears it.
    SetInputFlag(B_CONTROL_LADDER_INVERTED, on && !ForwardKeyDown() && !BackwardKeyDown());
}

bool voArmatureMod::ForwardKeyDown() const {
    return GetInputFlag(B_CONTROL_MOVE_FORWARD);
}
bool voArmatureMod::BackwardKeyDown() const {
    return GetInputFlag(B_CONTROL_MOVE_BACKWARD);
}
bool voArmatureMod::JumpKeyDown() const {
    return GetInputFlag(B_CONTROL_JUMP);
}
bool voArmatureMod::StrafeKeyDown() const {
    return GetInputFlag(B_CONTROL_MODIFIER_STRAFE);
}

bool voArmatureMod::FastKeyDown() const {
    // The modifier reverses always-run: either one alone means fast, while holding the modifier
    // with always-run on means slow.
    return GetInputFlag(B_CONTROL_MODIFIER_FAST) != GetInputFlag(B_CONTROL_ALWAYS_RUN);
}

bool voArmatureMod::TurnLeftKeyDown() const {
    // While the strafe modifier is held the rotate keys count as sidesteps, so one key press never
    // reads as a turn and a strafe together.
    return GetInputFlag(B_CONTROL_ROTATE_LEFT) && !StrafeKeyDown();
}

bool voArmatureMod::TurnRightKeyDown() const {
    return GetInputFlag(B_CONTROL_ROTATE_RIGHT) && !StrafeKeyDown();
}

bool voArmatureMod::StrafeLeftKeyDown() const {
    return GetInputFlag(B_CONTROL_STRAFE_LEFT) ||
           (StrafeKeyDown() && GetInputFlag(B_CONTROL_ROTATE_LEFT));
}

bool voArmatureMod::StrafeRightKeyDown() const {
    return GetInputFlag(B_CONTROL_STRAFE_RIGHT) ||
           (StrafeKeyDown() && GetInputFlag(B_CONTROL_ROTATE_RIGHT));
}

// Left counts as 1 and right as -1, so holding both gives 0, as does the strafe modifier.
float voArmatureMod::GetKeyTurnStrength() const {
    if (StrafeKeyDown())
        return 0.f;
    return (GetInputFlag(B_CONTROL_ROTATE_LEFT) ? 1.f : 0.f) -
           (GetInputFlag(B_CONTROL_ROTATE_RIGHT) ? 1.f : 0.f);
}

float voArmatureMod::GetAnalogTurnStrength() const {
    const float frame = crTimer::GetDelSysSeconds();
    // The frame time must be above zero before it divides.
    if (StrafeKeyDown() || !(frame > 0.f))
        return 0.f;
    // Turns the amount gathered this frame into a rate: 0.05 over a frame of 0.02 seconds gives
    // 2.5.
    return fMouseFrameTurnStrength / frame;
}

ST::string voArmatureMod::GetMoveKeyString() const {
    ST::string text = "Move keys: ";
    if (FastKeyDown())
        text += "FAST ";
    static const std::pair<int, const char*> kKeys[] = {
        {B_CONTROL_MODIFIER_STRAFE, "STRAFE "},   {B_CONTROL_MOVE_FORWARD, "FORWARD "},
        {B_CONTROL_MOVE_BACKWARD, "BACKWARD "},   {B_CONTROL_ROTATE_LEFT, "TURNLEFT "},
        {B_CONTROL_ROTATE_RIGHT, "TURNRIGHT "},   {B_CONTROL_STRAFE_LEFT, "STRAFELEFT "},
        {B_CONTROL_STRAFE_RIGHT, "STRAFERIGHT "}, {B_CONTROL_JUMP, "JUMP "},
    };
    // These are the raw flags, unlike FAST above. With the modifier and rotate-left held the text
    // says STRAFE TURNLEFT, although TurnLeftKeyDown is false and StrafeLeftKeyDown is true.
    for (const auto& [code, name] : kKeys) {
        if (GetInputFlag(code))
            text += name;
    }
    return text;
}

// ---- Control events ----------------------------------------------------------------

bool voArmatureMod::IHandleControlMsg(voControlEventMsg* msg) {
    // Suspended events are kept in order of arrival and change no flag until ResumeInput replays
    // them.
    if (fSuspendInputCount != 0) {
        fQueuedCtrlMessages.emplace_back(msg);
        return true;
    }
    const int code = msg->GetControlCode();
    if (msg->ControlActivated()) {
        // A click to turn returns before the flag code, so it is never recorded as a held key,
        // whether or not the cursor hits something.
        if (code == B_CONTROL_TURN_TO && fClickToTurn) {
            voVisHit hit;
            if (voVisLOSMgr* los = voVisLOSMgr::Instance(); los && los->CursorCheck(hit))
                TurnToPoint(hit.fPos);
            return true;
        }
        if (code == A_CONTROL_TURN) {
            const double pct = msg->GetPct();
            // Large moves are the walking map's turn strips, not mouse
            // turning; only the small band steers this frame.
            if (pct > -0.4 && pct < 0.4) {
                // Added up rather than assigned, since several mouse events can fall in one frame.
                // With a sensitivity of 2, moves of 0.1 and 0.05 make 0.3.
                fMouseFrameTurnStrength += msg->GetPct() * fMouseTurnSensitivity;
                SynchIfLocal(crTimer::GetSysSeconds());
            }
        }
        // A repeated press of a held key stops here, so it neither arms another jump nor sends
        // another state message.
        if (GetInputFlag(code))
            return true;
        SetInputFlag(code, true);
        // Releasing the key does not clear this second flag, so a quick tap still waits for
        // ConsumeJump.
        if (code == B_CONTROL_JUMP)
            SetInputFlag(B_CONTROL_CONSUMABLE_JUMP, true);
    } else {
        if (!GetInputFlag(code))
            return true;
        SetInputFlag(code, false);
        // Applies when the release just handled leaves neither direction held.
        if (fReverseFBOnIdle &&
            (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD) &&
            !ForwardKeyDown() && !BackwardKeyDown())
            SetInputFlag(B_CONTROL_LADDER_INVERTED, true);
    }

    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (voAvatarInputStateMsg::IsCodeInMap(code) && mgr && mgr->GetLocalAvatar() == this) {
        auto* state = new voAvatarInputStateMsg;
        uint16_t bits = 0;
        for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i) {
            // Bit i stands for entry i of the code map, not for the control code itself. Entries 0
            // and 2 held give 1 + 4 = 5.
            if (GetInputFlag(voAvatarInputStateMsg::fCodeMap[i]))
                bits |= static_cast<uint16_t>(1u << i);
        }
        state->SetState(bits);
        state->AddReceiver(GetKey());
        // Only the other clients' copies of this avatar need it; this one
        // already holds the flags.
        state->SetBCastFlag(voMessage::kLocalPropagate, false);
        state->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetUseRelevanceRegions |
                            voMessage::kNetSendUnreliable);
        state->Send();
    }
    return true;
}

// The message describes every mapped code, so bits that are 0 clear their flags: a state of 5 sets
// entries 0 and 2 and releases the rest. Since each message is complete, a later one makes up for
// one that was lost.
bool voArmatureMod::IHandleInputStateMsg(voAvatarInputStateMsg* msg) {
    // Another client describes its own avatar; the local player's avatar
    // follows this client's own input only (MsgReceive refuses the rest).
    for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i)
        SetInputFlag(voAvatarInputStateMsg::fCodeMap[i], (msg->GetState() >> i) & 1);
    return true;
}

// ---- Suspension ----------------------------------------------------------------

void voArmatureMod::SuspendInput() {
    if (fSuspendInputCount > 0) {
        // The count is 8 bits wide; a 256th nesting would wrap it to live
        // input with every flag still saved, so it stays at the top.
        if (fSuspendInputCount < UINT8_MAX)
            ++fSuspendInputCount;
        return;
    }
    if (IIsLocalPlayer()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance()) {
            input->IChangeInputMaps(std::make_unique<voSuspendedMovementMap>());
            input->SetCurrentCursorID(voInputInterface::kCursorUp);
        }
        // The copy comes before the clearing, and the clearing spares the backup. Always-run goes
        // off too, and comes back with the backup.
        fMoveFlagsBackup = fMoveFlags;
        ClearInputFlags(false, false);
    }
    ++fSuspendInputCount;
}

void voArmatureMod::ResumeInput() {
    // The count must not go below zero, where its 8 bits would wrap to 255. After two suspensions
    // the first resume only lowers it to 1 and input stays off.
    if (fSuspendInputCount > 0)
        --fSuspendInputCount;
    if (fSuspendInputCount != 0)
        return;
    // The backup may have fewer words than the live flags have grown to, so the size is restored
    // after the copy.
    const uint32_t words = fMoveFlags.GetNumBitVectors();
    fMoveFlags = fMoveFlagsBackup;
    if (fMoveFlags.GetNumBitVectors() < words)
        fMoveFlags.SetNumBitVectors(words);
    // Taken first: a replayed event may suspend again and queue anew.
    std::vector<crRef<voControlEventMsg>> queued;
    queued.swap(fQueuedCtrlMessages);
    // The flags are restored before the replay, so a key held at suspension and released during it
    // is first set again and then cleared by its queued release.
    for (const crRef<voControlEventMsg>& msg : queued)
        IHandleControlMsg(msg.Get());
    if (IIsLocalPlayer()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
            input->ISetBasicMode();
    }
}
