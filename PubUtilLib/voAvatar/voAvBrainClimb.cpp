#include "voAvatar/voAvBrainClimb.h"

#include "CoreLib/stFormat.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

namespace {

using Dir = voClimbMsg::Direction;

// Every climbing stage plays forward by itself, once, and says when it is
// entered; only the four climbing cycles may run back past their start.
voAnimStage* MakeStage(const char* anim, voAnimStage::RegressType regress) {
    return new voAnimStage(anim, voAnimStage::kNotifyEnter, voAnimStage::kForwardAuto,
                           voAnimStage::kBackNone, voAnimStage::kAdvanceAuto, regress, 0);
}

bool IsLeaving(uint32_t mode) {
    return mode == voAvBrainClimb::kReleasing || mode == voAvBrainClimb::kFallingOff ||
           mode == voAvBrainClimb::kFinishing;
}

const char* DirectionName(uint32_t dir) {
    switch (dir) {
    case voClimbMsg::kUp:
        return "Up";
    case voClimbMsg::kDown:
        return "Down";
    case voClimbMsg::kLeft:
        return "Left";
    case voClimbMsg::kRight:
        return "Right";
    case voClimbMsg::kCenter:
        return "Center";
    default:
        return "WTF?";
    }
}

const char* ModeName(uint32_t mode) {
    static const char* const kNames[] = {
        "Inactive",      "Unknown",         "Finishing",       "Done",
        "ClimbingUp",    "ClimbingDown",    "ClimbingLeft",    "ClimbingRight",
        "MountingUp",    "MountingDown",    "MountingLeft",    "MountingRight",
        "DismountingUp", "DismountingDown", "DismountingLeft", "DismountingRight",
        "Idle",          "Releasing",       "FallingOff",
    };
    return mode < std::size(kNames) ? kNames[mode] : "WTF?!";
}

ST::string DirectionList(uint32_t set) {
    ST::string out;
    if (set & voClimbMsg::kUp)
        out += "UP ";
    if (set & voClimbMsg::kDown)
        out += "DOWN ";
    if (set & voClimbMsg::kLeft)
        out += "LEFT ";
    if (set & voClimbMsg::kRight)
        out += "RIGHT ";
    return out.empty() ? ST::string("- NONE -") : out;
}

// The z (vertical) or x (horizontal) distance that the "Handle" channel of
// the avatar's animation covers over the whole animation: one climbing
// cycle. fallback when the animation or its channel is missing.
float HandleTravel(voArmatureMod* avatar, const char* anim, bool vertical, float fallback) {
    voAGAnim* clip = avatar ? avatar->FindCustomAnim(anim) : nullptr;
    if (!clip)
        return fallback;
    // Without a "Handle" matrix channel the animation moves the avatar by no
    // known amount: the default reach stands.
    if (!voMatrixChannel::ConvertNoRef(clip->GetChannel("Handle")))
        return fallback;
    crMatrix44 rel;
    GetRelativeTransform(clip, 0.0, clip->GetEnd(), &rel, nullptr, "Handle");
    const crVector3 t = rel.GetTranslate();
    return vertical ? t.fZ : t.fX;
}

} // namespace

voAvBrainClimb::voAvBrainClimb() : voAvBrainClimb(kInactive) {}

voAvBrainClimb::voAvBrainClimb(Mode nextMode)
    : fNextMode(nextMode), fDesiredDirection(voClimbMsg::kUp),
      fAllowedDirections(voClimbMsg::kUp | voClimbMsg::kDown | voClimbMsg::kLeft |
                         voClimbMsg::kRight) {
    IInitAnimations();
}

voAvBrainClimb::~voAvBrainClimb() {
    if (fAvMod) {
        if (fCurStage)
            fCurStage->Detach(fAvMod);
        if (fExitStage && fExitStage != fCurStage)
            fExitStage->Detach(fAvMod);
    }
    fCurStage = nullptr;
    fExitStage = nullptr;
    IDeleteStages();
}

bool voAvBrainClimb::IInitAnimations() {
    fUp = MakeStage("WallClimbUp", voAnimStage::kRegressAuto);
    fDown = MakeStage("WallClimbDown", voAnimStage::kRegressAuto);
    fLeft = MakeStage("WallClimbLeft", voAnimStage::kRegressAuto);
    fRight = MakeStage("WallClimbRight", voAnimStage::kRegressAuto);
    fMountUp = MakeStage("WallClimbMountUp", voAnimStage::kRegressNone);
    fMountDown = MakeStage("WallClimbMountDown", voAnimStage::kRegressNone);
    fMountLeft = MakeStage("WallClimbMountLeft", voAnimStage::kRegressNone);
    fMountRight = MakeStage("WallClimbMountRight", voAnimStage::kRegressNone);
    fDismountUp = MakeStage("WallClimbDismountUp", voAnimStage::kRegressNone);
    fDismountDown = MakeStage("WallClimbDismountDown", voAnimStage::kRegressNone);
    fDismountLeft = MakeStage("WallClimbDismountLeft", voAnimStage::kRegressNone);
    // Deliberate: the avatars have no right dismount of their own, so
    // dismounting right plays the up dismount.
    fDismountRight = MakeStage("WallClimbDismountUp", voAnimStage::kRegressNone);
    fIdle = MakeStage("WallClimbIdle", voAnimStage::kRegressNone);
    fRelease = MakeStage("WallClimbRelease", voAnimStage::kRegressNone);
    fFallOff = MakeStage("WallClimbFallOff", voAnimStage::kRegressNone);
    return true;
}

void voAvBrainClimb::IDeleteStages() {
    for (voAnimStage** stage : {&fUp, &fDown, &fLeft, &fRight, &fMountUp, &fMountDown, &fMountLeft,
                                &fMountRight, &fDismountUp, &fDismountDown, &fDismountLeft,
                                &fDismountRight, &fIdle, &fRelease, &fFallOff}) {
        delete *stage;
        *stage = nullptr;
    }
}

// ---- Tables ----------------------------------------------------------------------

voAnimStage* voAvBrainClimb::IGetStageFromMode(uint32_t mode) const {
    switch (mode) {
    case kClimbingUp:
        return fUp;
    case kClimbingDown:
        return fDown;
    case kClimbingLeft:
        return fLeft;
    case kClimbingRight:
        return fRight;
    case kMountingUp:
        return fMountUp;
    case kMountingDown:
        return fMountDown;
    case kMountingLeft:
        return fMountLeft;
    case kMountingRight:
        return fMountRight;
    case kDismountingUp:
        return fDismountUp;
    case kDismountingDown:
        return fDismountDown;
    case kDismountingLeft:
        return fDismountLeft;
    case kDismountingRight:
        return fDismountRight;
    case kIdle:
        return fIdle;
    case kReleasing:
        return fRelease;
    case kFallingOff:
        return fFallOff;
    default:
        return nullptr;
    }
}

uint32_t voAvBrainClimb::IGetModeFromStage(const voAnimStage* stage) const {
    if (!stage)
        return kUnknown;
    for (uint32_t mode = kClimbingUp; mode <= kFallingOff; ++mode) {
        if (IGetStageFromMode(mode) == stage)
            return mode;
    }
    return kUnknown;
}

// ---- Brain stack ----------------------------------------------------------------

void voAvBrainClimb::Activate(voArmatureModBase* armature) {
    voArmatureBrain::Activate(armature);
    ICalcProbeLengths();
    if (fArmature)
        fArmature->EnablePhysicsKinematic(true);
}

void voAvBrainClimb::Deactivate() {
    if (fArmature)
        fArmature->EnablePhysicsKinematic(false);
}

void voAvBrainClimb::ICalcProbeLengths() {
    // A probe reaches exactly as far as one climbing cycle moves the avatar.
    fVerticalProbeLength = HandleTravel(fAvMod, "WallClimbUp", true, kDefaultVerticalProbeLength);
    fHorizontalProbeLength =
        HandleTravel(fAvMod, "WallClimbLeft", false, kDefaultHorizontalProbeLength);
}

void voAvBrainClimb::IResetRootAnimator(double time) {
    if (fArmature) {
        if (voMatrixDifferenceApp* root = fArmature->GetRootAnimator())
            root->Reset(time);
    }
}

// ---- Frame -----------------------------------------------------------------------

void voAvBrainClimb::IGetDesiredDirection() {
    if (!fAvMod) {
        fDesiredDirection = voClimbMsg::kCenter;
        return;
    }
    // Forward wins over backward, and both over the rotate keys.
    if (fAvMod->GetInputFlag(B_CONTROL_MOVE_FORWARD))
        fDesiredDirection = voClimbMsg::kUp;
    else if (fAvMod->GetInputFlag(B_CONTROL_MOVE_BACKWARD))
        fDesiredDirection = voClimbMsg::kDown;
    else if (fAvMod->GetInputFlag(B_CONTROL_ROTATE_LEFT))
        fDesiredDirection = voClimbMsg::kLeft;
    else if (fAvMod->GetInputFlag(B_CONTROL_ROTATE_RIGHT))
        fDesiredDirection = voClimbMsg::kRight;
    else
        fDesiredDirection = voClimbMsg::kCenter;
}

uint32_t voAvBrainClimb::IChooseNextMode() const {
    // Centre never leads anywhere, even when a climb message put its bit in
    // one of the sets.
    switch (fDesiredDirection) {
    case voClimbMsg::kUp:
    case voClimbMsg::kDown:
    case voClimbMsg::kLeft:
    case voClimbMsg::kRight:
        break;
    default:
        return kIdle;
    }
    const uint32_t d = fDesiredDirection;
    // Dismounting goes before climbing on.
    if (fAllowedDismounts & d) {
        switch (d) {
        case voClimbMsg::kUp:
            return kDismountingUp;
        case voClimbMsg::kDown:
            return kDismountingDown;
        case voClimbMsg::kLeft:
            return kDismountingLeft;
        default:
            return kDismountingRight;
        }
    }
    if ((fAllowedDirections & d) && !(fPhysicallyBlockedDirections & d)) {
        switch (d) {
        case voClimbMsg::kUp:
            return kClimbingUp;
        case voClimbMsg::kDown:
            return kClimbingDown;
        case voClimbMsg::kLeft:
            return kClimbingLeft;
        default:
            return kClimbingRight;
        }
    }
    return kIdle;
}

bool voAvBrainClimb::ITransitionStage(double time, float overage) {
    if ((fCurMode >= kClimbingUp && fCurMode <= kMountingRight) || fCurMode == kIdle)
        fNextMode = IChooseNextMode();
    else if ((fCurMode >= kDismountingUp && fCurMode <= kDismountingRight) ||
             fCurMode == kReleasing || fCurMode == kFallingOff)
        fNextMode = kFinishing;
    // Otherwise (inactive, unknown, finishing, done) the next mode stays:
    // at the start it holds the mode the brain was made with.

    // The stage that ended goes back to its start (or its end, when it ran
    // back past its start) before anything plays on. The idle stage is
    // never wound back: it is held at the overage below.
    if (fCurStage && fCurStage != fIdle) {
        const float t = overage >= 0.f ? 0.f : fCurStage->GetLength();
        fCurStage->SetLocalTime(t, true);
        IResetRootAnimator(time);
    }

    bool result = true;
    if (fNextMode != fCurMode) {
        if (fCurStage && fAvMod)
            fCurStage->Detach(fAvMod);
        fCurStage = IGetStageFromMode(fNextMode);
        if (fCurStage) {
            fCurMode = fNextMode;
            result = fAvMod && fCurStage->Attach(fAvMod, this, 1.f, time) != nullptr;
            if (fAvMod)
                fAvMod->DirtySynchState("Avatar", 0);
        } else {
            result = false;
        }
    }
    // The same mode again just plays its stage on: no new attach, nothing
    // for the state record.
    fNextMode = kUnknown;

    if (fCurStage) {
        const float t = overage >= 0.f ? overage : fCurStage->GetLength() + overage;
        // Not a jump: the animation's time callbacks on the way fire.
        fCurStage->SetLocalTime(t, false);
        IResetRootAnimator(time);
    }
    if (!result && fExitStage && fAvMod)
        fExitStage->Detach(fAvMod);
    return result;
}

bool voAvBrainClimb::Apply(double time, float elapsed) {
    IGetDesiredDirection();

    bool ran = false;
    bool result = true;
    float overage = 0.f;
    if (fExitStage) {
        voAGAnimInstance* exit = fExitStage->GetAnimInstance();
        const voAnimTimeConvert* atc = exit ? exit->GetTimeConvert() : nullptr;
        const bool done = atc && atc->CurrentAnimTime() == atc->GetEnd();
        if (!done) {
            float unused = 0.f;
            fExitStage->MoveRelative(time, elapsed, unused, fAvMod);
        }
        // The exit animation is in at full strength: drop the climbing stage
        // and let the exit fade out over half a second while it plays. A
        // brain let go before it played any stage (a second start, which
        // reads as a release, right behind the first) fades out all the
        // same; waiting for a climbing stage that never comes would leave
        // the exit at full strength and the brain on the stack for good.
        if (exit && exit->GetBlend() > 0.99f && (fCurStage || !exit->IsFadingBlend())) {
            if (fCurStage && fAvMod)
                fCurStage->Detach(fAvMod);
            fCurStage = nullptr;
            exit->Fade(0.f, 2.f);
        } else if (!exit || (done && exit->GetBlend() == 0.f)) {
            // An exit stage whose animation is missing has nothing to wait
            // for; without this the avatar would hang on the wall for good.
            result = ITransitionStage(time, 0.f);
            ran = true;
        }
    } else if (!fCurStage) {
        result = ITransitionStage(time, 0.f);
        ran = true;
    } else {
        fControlDir =
            (fCurMode == kFinishing || (fCurMode >= kClimbingUp && fCurMode <= kFallingOff)) ? 1.f
                                                                                             : 0.f;
        if (fCurStage->MoveRelative(time, elapsed * fControlDir, overage, fAvMod)) {
            result = ITransitionStage(time, overage);
            ran = true;
        }
    }
    // Idle looks at the keys every frame, not only at the end of its stage.
    if (!ran && fCurMode == kIdle)
        result = ITransitionStage(time, overage);

    if (fArmature)
        fArmature->ApplyAnimations(time, elapsed);
    IProbeEnvironment();
    return result;
}

void voAvBrainClimb::IProbeEnvironment() {
    voSceneObject* so = fAvMod ? fAvMod->GetTarget(0) : nullptr;
    if (so) {
        const crMatrix44& l2w = so->GetLocalToWorld();
        const crVector3 pos = l2w.GetTranslate();
        const crPoint3 start(pos.fX, pos.fY, pos.fZ + kProbeHeight);
        const crVector3 up = l2w.GetAxis(crMatrix44::kView) * fVerticalProbeLength;
        const crVector3 side = l2w.GetAxis(crMatrix44::kRight) * fHorizontalProbeLength;
        struct Probe {
            uint32_t fID;
            crPoint3 fEnd;
            const char* fName;
        };
        const Probe probes[] = {
            {voClimbMsg::kUp, start + up, "Ladder Brain: Climb Up"},
            {voClimbMsg::kDown, start - up, "Ladder Brain: Climb Down"},
            {voClimbMsg::kLeft, start + side, "Ladder Brain: Climb Left"},
            {voClimbMsg::kRight, start - side, "Ladder Brain: Climb Right"},
        };
        for (const Probe& p : probes) {
            auto* req =
                new voLOSRequestMsg(fAvMod->GetKey(), start, p.fEnd, voSimDefs::kLOSDBCustom,
                                    voLOSRequestMsg::kTestAny, voLOSRequestMsg::kReportHit);
            req->SetRequestID(p.fID);
            req->SetRequestName(p.fName);
            req->Send();
        }
    }
    // The answers arrive as messages before the next frame and fill the set
    // again: a frame's choice sees the hits of the previous frame's probes.
    fOldPhysicallyBlockedDirections = fPhysicallyBlockedDirections;
    fPhysicallyBlockedDirections = 0;
}

// ---- Messages ---------------------------------------------------------------------

bool voAvBrainClimb::MsgReceive(voMessage* msg) {
    // Climbing walls and this client's own blocked-direction probes steer
    // the player; another client's word does not.
    if ((voClimbMsg::ConvertNoRef(msg) || voLOSHitMsg::ConvertNoRef(msg)) &&
        IRefuseFromOtherClient(msg))
        return true;
    if (auto* climb = voClimbMsg::ConvertNoRef(msg))
        return IHandleClimbMsg(climb);
    if (auto* hit = voLOSHitMsg::ConvertNoRef(msg))
        return IHandleLOSMsg(hit);
    return voArmatureBrain::MsgReceive(msg);
}

bool voAvBrainClimb::IHandleClimbMsg(voClimbMsg* msg) {
    switch (msg->fCommand) {
    case voClimbMsg::kEnableClimb:
        if (msg->fStatus)
            fAllowedDirections |= msg->fDirection;
        else
            fAllowedDirections &= ~uint32_t(msg->fDirection);
        break;
    case voClimbMsg::kEnableDismount:
        if (msg->fStatus)
            fAllowedDismounts |= msg->fDirection;
        else
            fAllowedDismounts &= ~uint32_t(msg->fDirection);
        break;
    case voClimbMsg::kFallOff:
        if (!IsLeaving(fCurMode)) {
            // Every client's listeners for the class learn of the fall.
            auto* event = new voClimbEventMsg;
            event->SetSender(msg->fTarget);
            event->SetBCastFlag(voMessage::kBCastByExactType);
            event->SetBCastFlag(voMessage::kNetPropagate);
            event->SetBCastFlag(voMessage::kNetForce);
            event->SetBCastFlag(voMessage::kLocalPropagate);
            event->Send();
            IRelease(false);
        }
        break;
    case voClimbMsg::kRelease:
        // The same value as kStartClimbing: the human brain starts a climb on
        // it, a brain already climbing lets go.
        IRelease(true);
        break;
    default:
        break;
    }
    return true;
}

bool voAvBrainClimb::IHandleLOSMsg(voLOSHitMsg* msg) {
    switch (msg->fRequestID) {
    case voClimbMsg::kUp:
    case voClimbMsg::kDown:
    case voClimbMsg::kLeft:
    case voClimbMsg::kRight:
        fPhysicallyBlockedDirections |= msg->fRequestID;
        return true;
    default:
        // Someone else's probe: not ours, and not for the brains below.
        return false;
    }
}

void voAvBrainClimb::IRelease(bool release) {
    if (IsLeaving(fCurMode))
        return;
    fExitStage = release ? fRelease : fFallOff;
    fNextMode = kFinishing;
    fCurMode = release ? kReleasing : kFallingOff;
    if (fArmature)
        fArmature->EnablePhysicsKinematic(false);
    // The climbing stage stays until the next frame drops it, once the exit
    // animation is in at full strength.
    if (fAvMod)
        fExitStage->Attach(fAvMod, this, 1.f, crTimer::GetSysSeconds());
}

// ---- State records -----------------------------------------------------------------

namespace {

// Writes a stage's mode, local time and strength under the prefix's names.
void SaveStage(voStateDataRecord* record, const char* prefix, uint32_t mode,
               const voAnimStage* stage) {
    const ST::string p(prefix);
    const bool attached = stage && stage->GetIsAttached();
    if (voSimpleStateVariable* var = record->FindVar(p + "Attached"))
        var->Set(attached);
    if (!attached)
        return;
    voAGAnimInstance* inst = stage->GetAnimInstance();
    if (voSimpleStateVariable* var = record->FindVar(p))
        var->Set(static_cast<int>(mode));
    if (voSimpleStateVariable* var = record->FindVar(p + "Time"))
        var->Set(stage->GetLocalTime());
    if (voSimpleStateVariable* var = record->FindVar(p + "Strength"))
        var->Set(inst ? inst->GetBlend() : 0.f);
}

template <class T>
T GetVar(const voStateDataRecord* record, const char* name, T fallback) {
    T value = fallback;
    if (const voSimpleStateVariable* var = record->FindVar(name))
        var->Get(&value);
    return value;
}

} // namespace

void voAvBrainClimb::SaveToSDL(voStateDataRecord* record) {
    if (!record)
        return;
    auto setInt = [record](const char* name, uint32_t value) {
        if (voSimpleStateVariable* var = record->FindVar(name))
            var->Set(static_cast<int>(value));
    };
    auto setFloat = [record](const char* name, float value) {
        if (voSimpleStateVariable* var = record->FindVar(name))
            var->Set(value);
    };
    setInt("curMode", fCurMode);
    setInt("nextMode", fNextMode);
    setInt("allowedDirections", fAllowedDirections);
    setInt("allowedDismounts", fAllowedDismounts);
    setFloat("vertProbeLength", fVerticalProbeLength);
    setFloat("horizProbeLength", fHorizontalProbeLength);
    SaveStage(record, "curStage", IGetModeFromStage(fCurStage), fCurStage);
    SaveStage(record, "exitStage", IGetModeFromStage(fExitStage), fExitStage);
}

void voAvBrainClimb::LoadFromSDL(const voStateDataRecord* record) {
    if (!record)
        return;
    fCurMode = static_cast<uint32_t>(GetVar<int>(record, "curMode", int(fCurMode)));
    fNextMode = static_cast<uint32_t>(GetVar<int>(record, "nextMode", int(fNextMode)));
    fAllowedDirections =
        static_cast<uint32_t>(GetVar<int>(record, "allowedDirections", int(fAllowedDirections)));
    fAllowedDismounts =
        static_cast<uint32_t>(GetVar<int>(record, "allowedDismounts", int(fAllowedDismounts)));
    fVerticalProbeLength = GetVar<float>(record, "vertProbeLength", fVerticalProbeLength);
    fHorizontalProbeLength = GetVar<float>(record, "horizProbeLength", fHorizontalProbeLength);

    // A stage is taken up where the record left it. A record naming a mode
    // without a stage restores no stage.
    const double now = crTimer::GetSysSeconds();
    auto restore = [&](const char* prefix) -> voAnimStage* {
        const ST::string p(prefix);
        if (!GetVar<bool>(record, (p + "Attached").c_str(), false))
            return nullptr;
        voAnimStage* stage =
            IGetStageFromMode(static_cast<uint32_t>(GetVar<int>(record, prefix, 0)));
        if (!stage || !fAvMod)
            return nullptr;
        voAGAnimInstance* inst = stage->Attach(fAvMod, this, 0.f, now);
        stage->SetLocalTime(GetVar<float>(record, (p + "Time").c_str(), 0.f), true);
        IResetRootAnimator(now);
        if (inst)
            inst->SetBlend(GetVar<float>(record, (p + "Strength").c_str(), 0.f));
        return stage;
    };
    // What plays now gives way to what the record holds.
    if (fAvMod) {
        if (fCurStage)
            fCurStage->Detach(fAvMod);
        if (fExitStage && fExitStage != fCurStage)
            fExitStage->Detach(fAvMod);
    }
    fCurStage = restore("curStage");
    fExitStage = restore("exitStage");
}

// ---- Debug display -----------------------------------------------------------------

void voAvBrainClimb::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    auto line = [&](const ST::string& text) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text);
        y += lineHeight;
    };
    line("Brain type: Climb");
    line(ST::format("direction: {} mode: {} controlDir: {}", DirectionName(fDesiredDirection),
                    ModeName(fCurMode), fControlDir));
    line(ST::string("Allowed directions: ") + DirectionList(fAllowedDirections));
    line(ST::string("Enabled dismounts: ") + DirectionList(fAllowedDismounts));
    line(ST::string("Physically blocked: ") + DirectionList(fOldPhysicallyBlockedDirections));
    for (uint32_t mode = kClimbingUp; mode <= kFallingOff; ++mode) {
        // The table order; the right dismount shares its animation but is a
        // stage of its own.
        if (voAnimStage* stage = IGetStageFromMode(mode))
            stage->DumpDebug(stage == fCurStage, x, y, lineHeight, debugText);
    }
}
