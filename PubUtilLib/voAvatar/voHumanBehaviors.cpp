/*
 * Chooses which human clip may play and carries out what starting or stopping it entails. The
 * movement preconditions combine shared terms of voHBehavior, which read as false when the avatar,
 * brain or walking strategy is absent. Starts and stops pass through voHBehavior, which syncs the
 * avatar; jumps also switch controlled flight, and idles pick a random start time. Fall and Push
 * act in Process too: one sends the local avatar home, the other steers it toward the pushed
 * object through the strategy's turn strength.
 */
#include "voAvatar/voHumanBehaviors.h"

#include "CoreLib/crQuat.h"
#include "CoreLib/voRandom.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voPhysical.h"

#include <cmath>

// The common behaviour

void voHBehavior::Init(voAGAnim* anim, bool loop, voAvBrainHuman* brain, voArmatureMod* avatar,
                       float fadeIn, float fadeOut, uint8_t index, uint32_t type) {
    voArmatureBehavior::Init(anim, loop, brain, avatar, index);
    fAvMod = avatar;
    fHuBrain = brain;
    fFadeIn = fadeIn;
    fFadeOut = fadeOut;
    fType = type;
    fStartMsgSent = false;
    fStopMsgSent = false;
}

void voHBehavior::IStart() {
    voArmatureBehavior::IStart();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
    fStartMsgSent = true;
    fStopMsgSent = false;
}

void voHBehavior::IStop() {
    // The base's only step is the brain's stop notice.
    voArmatureBehavior::IStop();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
    fStartMsgSent = false;
    fStopMsgSent = true;
}

// Without an avatar a negated term passes, so the preconditions pair it with a term that must be
// true.
bool voHBehavior::IFlag(uint32_t code) const {
    return fAvMod && fAvMod->GetInputFlag(static_cast<int>(code));
}

bool voHBehavior::IFast() const {
    return fAvMod && fAvMod->FastKeyDown();
}

bool voHBehavior::IOnGround() const {
    const voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    return strategy && strategy->IsOnGround();
}

bool voHBehavior::IPushFacing() const {
    const voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    return strategy && strategy->GetPushingPhysical() && strategy->GetFacingPushingPhysical();
}

// Not the opposite of IPushFacing: with nothing pushed, both are false and neither blocks a walk.
bool voHBehavior::IPushBehind() const {
    const voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    return strategy && strategy->GetPushingPhysical() && !strategy->GetFacingPushingPhysical();
}

namespace voHumanBehaviors {

voRandom& IdleRandom() {
    static voRandom random;
    return random;
}

void Idle::IStart() {
    voHBehavior::IStart();
    if (!fAnim)
        return;
    // The draw comes before the converter lookup, so a clip without one still uses up a number of
    // the shared sequence. A draw of 0.25 on an 8 second clip starts it at 2 seconds.
    const float fraction = IdleRandom().RandZeroToOne();
    if (voAnimTimeConvert* atc = fAnim->GetTimeConvert()) {
        const float length = fAnim->GetAnimation() ? fAnim->GetAnimation()->GetLength() : 0.f;
        atc->SetCurrentAnimTime(fraction * length, true);
    }
}

// Walk and Run differ in IFast alone, so at most one passes. Against an object in front both fail
// and PushWalk takes over, fast or not.
bool Walk::PreCondition(double, float) {
    return fAnim && IFlag(B_CONTROL_MOVE_FORWARD) && !IFast() && IOnGround() && !IPushFacing();
}

bool Run::PreCondition(double, float) {
    return fAnim && IFlag(B_CONTROL_MOVE_FORWARD) && IFast() && IOnGround() && !IPushFacing();
}

bool WalkBack::PreCondition(double, float) {
    return fAnim && IFlag(B_CONTROL_MOVE_BACKWARD) && !IFlag(B_CONTROL_MOVE_FORWARD) &&
           IOnGround() && !IPushBehind();
}

bool StepLeft::PreCondition(double, float) {
    return fAnim && (fAvMod && fAvMod->StrafeLeftKeyDown()) &&
           !(fAvMod && fAvMod->StrafeRightKeyDown()) && !IFlag(B_CONTROL_MOVE_FORWARD) &&
           !IFlag(B_CONTROL_MOVE_BACKWARD) && IOnGround();
}

bool StepRight::PreCondition(double, float) {
    return fAnim && (fAvMod && fAvMod->StrafeRightKeyDown()) &&
           !(fAvMod && fAvMod->StrafeLeftKeyDown()) && !IFlag(B_CONTROL_MOVE_FORWARD) &&
           !IFlag(B_CONTROL_MOVE_BACKWARD) && IOnGround();
}

// The standing turns have no ground test: they play in the air too.
bool StandingTurnLeft::PreCondition(double, float) {
    return fAnim && IFlag(B_CONTROL_ROTATE_LEFT) && !IFlag(B_CONTROL_ROTATE_RIGHT) &&
           !(fAvMod && fAvMod->StrafeKeyDown()) && !IFlag(B_CONTROL_MOVE_FORWARD) &&
           !IFlag(B_CONTROL_MOVE_BACKWARD);
}

bool StandingTurnRight::PreCondition(double, float) {
    return fAnim && IFlag(B_CONTROL_ROTATE_RIGHT) && !IFlag(B_CONTROL_ROTATE_LEFT) &&
           !(fAvMod && fAvMod->StrafeKeyDown()) && !IFlag(B_CONTROL_MOVE_FORWARD) &&
           !IFlag(B_CONTROL_MOVE_BACKWARD);
}

void MovingTurn::IStart() {
    voHBehavior::IStart();
    if (fHuBrain)
        fHuBrain->SetStartedTurning(crTimer::GetSysSeconds());
}

namespace {
float Turn(voArmatureMod* avatar) {
    return avatar ? avatar->GetTurnStrength() : 0.f;
}
} // namespace

// Positive strength turns left and negative right; zero, which Turn also gives without an avatar,
// passes neither test.
bool MovingTurnLeft::PreCondition(double, float) {
    return Turn(fAvMod) > 0.f && IOnGround() &&
           (IFlag(B_CONTROL_MOVE_FORWARD) || IFlag(B_CONTROL_MOVE_BACKWARD)) && !IPushFacing();
}

bool MovingTurnRight::PreCondition(double, float) {
    return Turn(fAvMod) < 0.f && IOnGround() &&
           (IFlag(B_CONTROL_MOVE_FORWARD) || IFlag(B_CONTROL_MOVE_BACKWARD)) && !IPushFacing();
}

// Jumps

bool Jump::PreCondition(double time, float) {
    if (!fAnim)
        return false;
    voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    if (!strategy)
        return false;
    // Any strength left, even while fading out, takes this path, so the jump cannot restart or use
    // up a request until it has faded away.
    if (GetStrength() > 0.f) {
        // Playing or fading: until the clip ends or the flight is over.
        voAnimTimeConvert* atc = fAnim->GetTimeConvert();
        if (!strategy->IsControlledFlight() || !atc)
            return false;
        return atc->WorldToAnimTimeNoUpdate(time) < atc->GetEnd() && !atc->IsStopped();
    }
    // The request is consumed last, so that it stays pending while the key
    // is held until the other terms allow a jump.
    return fAvMod && fAvMod->GetMoveFlags().GetNumBitVectors() > 0 && IStartTest() &&
           fAnim->GetBlend() == 0.f && IOnGround() && fAvMod->ConsumeJump();
}

// The strategy counts these requests, so a start has to be matched by the call in IStop.
void Jump::IStart() {
    if (voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr)
        strategy->EnableControlledFlight(true);
    voHBehavior::IStart();
}

void Jump::IStop() {
    if (voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr)
        strategy->EnableControlledFlight(false);
    voHBehavior::IStop();
}

// The three start tests exclude one another: no forward key here, forward without fast for the
// walking jump, both for the running jump.
bool StandingJump::IStartTest() const {
    return IFlag(B_CONTROL_JUMP) && !IFlag(B_CONTROL_MOVE_FORWARD);
}

bool WalkingJump::IStartTest() const {
    return IFlag(B_CONTROL_JUMP) && !IFast() && IFlag(B_CONTROL_MOVE_FORWARD) && !IPushFacing();
}

bool RunningJump::IStartTest() const {
    return IFlag(B_CONTROL_JUMP) && IFlag(B_CONTROL_MOVE_FORWARD) && IFast() && !IPushFacing();
}

// Landings

bool Impact::PreCondition(double, float elapsed) {
    if (fDuration > 0.f) {
        // A landing under way only counts down. The call that reaches zero returns false without
        // looking for a new impact; the next call looks again.
        fDuration -= elapsed;
        return fDuration > 0.f;
    }
    const voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    // Ground contact and a long impact time coincide only between touchdown and the Update that
    // clears the record, so this catches the landing itself. An air time of 0.4 seconds is too
    // short to count.
    if (!strategy || !strategy->IsOnGround() || !(strategy->GetImpactTime() > 0.5f))
        return false;
    const crVector3& v = strategy->GetImpactVelocity();
    if (!(v.fZ < -10.f) || !ISpeedTest(v.fY))
        return false;
    // Long enough to fade in fully.
    fDuration = 1.f / fFadeIn;
    return true;
}

void Impact::IStop() {
    // Time left over from a landing cut short would make the next call resume the old countdown
    // instead of waiting for an impact.
    fDuration = 0.f;
    voHBehavior::IStop();
}

// Falling

bool Fall::PreCondition(double, float) {
    // Requiring an earlier ground touch keeps an avatar still dropping into a new age from playing
    // the fall.
    const voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    return strategy && !strategy->IsOnGround() && strategy->HitGroundInThisAge();
}

void Fall::Process(double, float) {
    if (!voArmatureBrain::IsLocalAvatar(fAvMod) || !fAnim || !fHuBrain)
        return;
    const voWalkingStrategy* strategy = fHuBrain->GetWalkingStrategy();
    if (fAnim->GetBlend() > 0.8f && strategy &&
        strategy->GetAirTime() > voAvBrainHuman::kAirTimePanicThreshold) {
        fHuBrain->IdleOnly(false);
        fAvMod->PanicLink(true); // sends the avatar home
    }
}

// Pushing

void Push::Process(double, float elapsed) {
    voWalkingStrategy* strategy = fHuBrain ? fHuBrain->GetWalkingStrategy() : nullptr;
    voPhysical* pushed = strategy ? strategy->GetPushingPhysical() : nullptr;
    if (!pushed || !fAvMod)
        return;
    crPoint3 p;
    crQuat r(0.f, 0.f, 0.f, 1.f);
    fAvMod->GetPositionAndRotationSim(&p, &r);
    crPoint3 o;
    pushed->GetPositionSim(o);

    // The heading that faces the object: forward is -Y.
    const float a = std::atan2(o.fY - p.fY, o.fX - p.fX);
    // Half the angle of a turn about Z, as a quaternion needs. An object along +X gives a = 0 and
    // a turn of 90 degrees, which takes -Y to +X.
    const float h = (a + 1.5707964f) / 2.f;
    const crQuat q(0.f, 0.f, std::sin(h), std::cos(h));

    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the rotations: 90 degrees apart gives 0.707 and a diff of 0.785. The
    // fmin keeps a value rounded above 1 from making acos return NaN.
    const float d = std::fabs(q.Dot(r));
    const float diff = std::fabs(d - 1.f) < 0.00001f ? 0.f : std::acos(std::fmin(d, 1.f));
    // A frame of no length gives no turn rather than a division by zero.
    float speed = 0.f;
    // Capped at 3 radians per second: over 0.05 seconds a diff of 0.3 gives 3, a diff of 0.06
    // gives 1.2.
    if (elapsed > 0.f)
        speed = diff > 3.f * elapsed ? 3.f : diff / elapsed;

    // Rotate turns by q^-1 v q: the conjugate of q then r give the object's
    // direction in the avatar's own frame.
    const crPoint3 dir = r.Rotate(q.Conjugate().Rotate(crVector3(0.f, -1.f, 0.f)));
    strategy->SetTurnStrength(dir.fX < 0.f ? -speed : speed);
}

bool PushWalk::PreCondition(double, float) {
    return IPushFacing() && IOnGround() && IFlag(B_CONTROL_MOVE_FORWARD);
}

} // namespace voHumanBehaviors
