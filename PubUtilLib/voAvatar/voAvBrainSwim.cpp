/*
 * Drives an avatar in and around water by switching between letting the brain below walk it and
 * running ten swim behaviours of its own. A frame sends a line-of-sight probe, and the answer,
 * arriving as a message, updates the water depth that later frames use to change mode. Mode steers
 * both paths: while walking or wading, frames and most messages go to the brain below, while
 * swimming turns input flags into behaviour strengths and then has the swim strategy recompute the
 * velocity. The swim strategy is shared by the brain, which feeds it the surface, and the turn
 * behaviours, which write its turn strength. Activation must come before the first frame, since it
 * builds the behaviours.
 */
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voArmatureEffects.h"

#include "CoreLib/stFormat.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGModifier.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voDebugText.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voSwimMsg.h"

#include <algorithm>
#include <cmath>

namespace {

// Strength per second at which the swim behaviours fade in and out: a
// change from off to on takes half a second.
constexpr float kSwimFadeRate = 2.f;
// The probe starts this far above the avatar's origin; a miss reads as this
// far below it.
constexpr float kProbeHeight = 100.f;
// Surfacing this far into shallow water while touching something ends the
// swim.
constexpr float kWadeDepth = 3.5f;
// The effect of a body falling into water.
constexpr int8_t kSplashTrigger = 3;

} // namespace

// ---- voSwimBehavior ------------------------------------------------------------

void voSwimBehavior::Init(voAGAnim* anim, bool loop, voAvBrainSwim* brain, voArmatureMod* avatar,
                          uint8_t index) {
    fAvMod = avatar;
    fSwimBrain = brain;
    voArmatureBehavior::Init(anim, loop, brain, avatar, index);
}

// The base runs first, so the change of state has been made by the time the avatar is
// synchronised; IStop keeps the same order.
void voSwimBehavior::IStart() {
    voArmatureBehavior::IStart();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
}

void voSwimBehavior::IStop() {
    voArmatureBehavior::IStop();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
}

// Without an avatar each flag reads as up, so preconditions built on it fail instead of
// dereferencing null.
bool voSwimBehavior::IFlag(int code) const {
    return fAvMod && fAvMod->GetInputFlag(code);
}

bool voSwimBehavior::IForwardOrBack() const {
    return IFlag(B_CONTROL_MOVE_FORWARD) || IFlag(B_CONTROL_MOVE_BACKWARD);
}

float voSwimBehavior::ITurn() const {
    // Both parts are 0 while the strafe modifier is down.
    return fAvMod ? fAvMod->GetKeyTurnStrength() + fAvMod->GetAnalogTurnStrength() : 0.f;
}

namespace voSwimBehaviors {

// SwimForward and SwimForwardFast split the same flag by the fast key, so they are never both
// wanted. Pressing the fast key in mid-stroke cross-fades them over half a second.
bool SwimForward::PreCondition(double, float) {
    return IFlag(B_CONTROL_MOVE_FORWARD) && !fAvMod->FastKeyDown();
}

bool SwimForwardFast::PreCondition(double, float) {
    return IFlag(B_CONTROL_MOVE_FORWARD) && fAvMod->FastKeyDown();
}

bool SwimBack::PreCondition(double, float) {
    return IFlag(B_CONTROL_MOVE_BACKWARD);
}

// Side strokes: one side only, and only while not swimming forward or back.
bool SwimLeft::PreCondition(double, float) {
    return fAvMod && fAvMod->StrafeLeftKeyDown() && !fAvMod->StrafeRightKeyDown() &&
           !IForwardOrBack();
}

bool SwimRight::PreCondition(double, float) {
    return fAvMod && fAvMod->StrafeRightKeyDown() && !fAvMod->StrafeLeftKeyDown() &&
           !IForwardOrBack();
}

// The ramp is read back from the strategy's own last turn strength, so no timer is kept. With a
// key strength of 1, no analog turn and frames of 0.1 s, the strength goes 0.2, 0.4, 0.6, 0.8,
// 1.0. Only the key part is ramped; the analog part is added in full at once.
void SwimTurn::Process(double, float elapsed) {
    voSwimStrategy* s = fSwimBrain ? fSwimBrain->GetSwimStrategy() : nullptr;
    if (!s || !fAvMod)
        return;
    const float ramp = std::min(1.f, std::fabs(s->GetTurnStrength()) + 2.f * elapsed);
    s->SetTurnStrength(fAvMod->GetKeyTurnStrength() * ramp + fAvMod->GetAnalogTurnStrength());
}

// Process no longer runs once the precondition fails, so the last strength would stay in the
// strategy and keep the avatar turning if it were not zeroed here.
void SwimTurn::IStop() {
    if (voSwimStrategy* s = fSwimBrain ? fSwimBrain->GetSwimStrategy() : nullptr)
        s->SetTurnStrength(0.f);
    voSwimBehavior::IStop();
}

// The sign of the combined turn picks the side, so left and right exclude each other and a sum of
// exactly 0 starts neither. The tread turns below look at the rotate flags alone, so a mouse turn
// does not start them.
bool SwimTurnLeft::PreCondition(double, float) {
    return ITurn() > 0.f && IForwardOrBack();
}

bool SwimTurnRight::PreCondition(double, float) {
    return ITurn() < 0.f && IForwardOrBack();
}

bool TreadTurnLeft::PreCondition(double, float) {
    return IFlag(B_CONTROL_ROTATE_LEFT) && !IForwardOrBack();
}

bool TreadTurnRight::PreCondition(double, float) {
    return IFlag(B_CONTROL_ROTATE_RIGHT) && !IForwardOrBack();
}

} // namespace voSwimBehaviors

// ---- voAvBrainSwim -------------------------------------------------------------

voAvBrainSwim::voAvBrainSwim() {
    // The brain keeps the reference it gets from new until its destructor. The request is filled
    // in once here, and later frames change just its end points.
    fSurfaceProbeMsg = new voLOSRequestMsg;
    fSurfaceProbeMsg->SetRequestType(voSimDefs::kLOSDBSwimRegion);
    fSurfaceProbeMsg->SetTestType(voLOSRequestMsg::kTestAny);
    fSurfaceProbeMsg->SetReportType(voLOSRequestMsg::kReportHitOrMiss);
    fSurfaceProbeMsg->SetRequestID(kSurfaceProbeID);
    fSurfaceProbeMsg->SetRequestName("Swim Brain: Surface Probe");
}

voAvBrainSwim::~voAvBrainSwim() {
    IDeleteBehaviors();
    fSurfaceProbeMsg->UnRef();
    fSurfaceProbeMsg = nullptr;
}

// The list holds raw pointers that this class allocated. Clearing it after the deletes leaves no
// dangling entries and lets IInitAnimations fill it again from index 0.
void voAvBrainSwim::IDeleteBehaviors() {
    for (voArmatureBehavior* behavior : fBehaviors)
        delete behavior;
    fBehaviors.clear();
}

// The stack

void voAvBrainSwim::Activate(voArmatureModBase* armature) {
    // The base call comes first: the steps after it use fArmature and fAvMod, which this brain
    // does not set itself.
    voArmatureBrain::Activate(armature);
    IInitAnimations();
    if (fArmature)
        fSurfaceProbeMsg->SetSender(fArmature->GetKey());
    // The brain below keeps driving until the water is deep enough: it is
    // woken again right after the push put it to rest.
    if (voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr)
        next->Resume();
}

// Outside swimming the capsule is driven by the brain below, so there is nothing of this brain's
// to reset.
void voAvBrainSwim::Resume() {
    if (fMode == kSwimming2D && fSwimStrategy)
        fSwimStrategy->Reset(false);
}

// Can run again on a later activation, because the old behaviours are deleted first. A missing
// animation, or no avatar at all, gives a null animation but still a behaviour, so the list has
// ten entries either way and the result is true.
bool voAvBrainSwim::IInitAnimations() {
    IDeleteBehaviors();
    auto find = [this](const char* name) -> voAGAnim* {
        return fAvMod ? fAvMod->FindCustomAnim(name) : nullptr;
    };
    using namespace voSwimBehaviors;
    // The order of the table must match the behaviour enum: the position becomes the index passed
    // to Init, and IsMovingForward looks its strokes up by that index.
    struct Entry {
        voSwimBehavior* behavior;
        voAGAnim* anim;
    };
    // In index order; the swim turns move the capsule only.
    const Entry entries[kSwimBehaviorMax] = {
        {new TreadWater, find("SwimIdle")},
        {new SwimForward, find("SwimSlow")},
        {new SwimForwardFast, find("SwimFast")},
        {new SwimBack, find("SwimBackward")},
        {new SwimLeft, find("SideSwimLeft")},
        {new SwimRight, find("SideSwimRight")},
        {new SwimTurnLeft, nullptr},
        {new SwimTurnRight, nullptr},
        {new TreadTurnLeft, find("TreadWaterTurnLeft")},
        {new TreadTurnRight, find("TreadWaterTurnRight")},
    };
    fBehaviors.reserve(kSwimBehaviorMax);
    for (size_t i = 0; i < kSwimBehaviorMax; ++i) {
        fBehaviors.push_back(entries[i].behavior);
        entries[i].behavior->Init(entries[i].anim, true, this, fAvMod, static_cast<uint8_t>(i));
    }
    return true;
}

// The frame

void voAvBrainSwim::IProbeSurface() {
    voSceneObject* so = fArmature ? fArmature->GetTarget(0) : nullptr;
    if (!so)
        return;
    // The ray ends at the origin, so only water above it is found. For an avatar at height 10 it
    // runs from 110 down to 10, and a surface at 8 reads as a miss.
    const crVector3 p = so->GetLocalToWorld().GetTranslate();
    fSurfaceProbeMsg->SetFrom(crPoint3(p.fX, p.fY, p.fZ + kProbeHeight));
    fSurfaceProbeMsg->SetTo(crPoint3(p.fX, p.fY, p.fZ));
    fSurfaceProbeMsg->SendAndKeep();
}

// The distance is stored before the strategy is looked at, because wading needs it to decide on
// the first swim, when no strategy exists yet.
void voAvBrainSwim::IHandleProbeAnswer(const voLOSHitMsg* hit) {
    voSwimRegionInterface* region = nullptr;
    if (hit->fNoHit) {
        fSurfaceDistance = -kProbeHeight;
    } else {
        // The ray's length above the surface is taken off its starting height: a hit after 94 feet
        // means 6 feet of water above the origin.
        fSurfaceDistance = kProbeHeight - hit->fDistance;
        crKeyedObject* obj = hit->fObj ? hit->fObj->ObjectIsLoaded() : nullptr;
        if (voSceneObject* so = voSceneObject::ConvertNoRef(obj))
            region = voSwimRegionInterface::ConvertNoRef(
                so->GetVolatileGenericInterface(voSwimRegionInterface::Index()));
    }
    if (!fSwimStrategy)
        return;
    // Anything but a swim region gives no surface and no current.
    voSceneObject* so = fArmature ? fArmature->GetTarget(0) : nullptr;
    // The strategy wants a world height, so the depth is added to the avatar's position: depth 6
    // at height 10 gives a surface at 16. The depth alone still drives the mode changes when the
    // hit is no swim region.
    if (region && so)
        fSwimStrategy->SetSurface(region,
                                  fSurfaceDistance + so->GetLocalToWorld().GetTranslate().fZ);
    else
        fSwimStrategy->SetSurface(nullptr, 0.f);
}

bool voAvBrainSwim::IIsLocalAvatar() const {
    return IsLocalAvatar(fAvMod);
}

// Runs on each change from wading to swimming. The strategy is made the first time and afterwards
// only reset. Without a controller none is made, yet the mode still changes, which is why users of
// fSwimStrategy test it for null.
void voAvBrainSwim::IStartSwimming(voArmatureBrain* next) {
    if (next)
        next->Suspend();
    if (!fSwimStrategy && fArmature && fArmature->GetController()) {
        voAGModifier* root = fAvMod ? fAvMod->GetRootAGMod() : nullptr;
        fSwimStrategy = std::make_unique<voSwimStrategy>(
            root ? root->GetApplicator(kAGPinTransform) : nullptr, fArmature->GetController());
    }
    if (fSwimStrategy)
        fSwimStrategy->Reset(false);
    fMode = kSwimming2D;
    // Other players' avatars swim on this client too, and they must not move its camera.
    if (IIsLocalAvatar())
        SendLocalCameraCommand(voCameraMsg::kResponderSetThirdPerson);
}

void voAvBrainSwim::ISendSplash(double time) {
    voArmatureEffectsMgr* effects = fAvMod ? fAvMod->GetArmatureEffects() : nullptr;
    // Past this test fAvMod is known to be set, since the effects manager was obtained through it.
    if (!effects || !effects->GetKey())
        return;
    const voKey receiver = effects->GetKey();
    const float eventTime = static_cast<float>(time);
    // The effects manager takes its effects as animation callbacks: the
    // trigger travels inside an intercept message of the same event.
    auto* splash = new voArmatureEffectMsg;
    splash->AddReceiver(receiver);
    splash->SetEvent(voEventCallbackMsg::kTime);
    splash->SetIndex(0);
    splash->SetRepeats(-1);
    splash->SetEventTime(eventTime);
    splash->fTriggerIdx = kSplashTrigger;

    auto* intercept = new voEventCallbackInterceptMsg;
    intercept->SetSender(fAvMod->GetKey());
    intercept->AddReceiver(receiver);
    intercept->SetEvent(voEventCallbackMsg::kTime);
    intercept->SetIndex(0);
    intercept->SetRepeats(-1);
    intercept->SetEventTime(eventTime);
    intercept->SetMessage(splash); // takes its own reference
    splash->UnRef();
    intercept->Send();
}

bool voAvBrainSwim::Apply(double time, float elapsed) {
    IProbeSurface();
    voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr;
    // One copy serves the whole frame, so the mode tests below agree on the depth.
    const float d = fSurfaceDistance;

    // These two steps chain: an avatar dropping into deep water can go from walking through wading
    // to swimming within one frame, splash included.
    if (fMode == kWalking && d >= 0.f) {
        fMode = kWading;
        // Falling in rather than walking in splashes.
        auto* human = voAvBrainHuman::ConvertNoRef(next);
        voWalkingStrategy* walk = human ? human->GetWalkingStrategy() : nullptr;
        // Leaving the ground for a moment, as on a step, is not enough: the air time must also
        // have reached the threshold. A brain below that is not a human brain gives no walking
        // strategy and so no splash.
        if (walk && !(walk->GetFlags() & voWalkingStrategy::kGroundContact) &&
            walk->GetAirTime() >= voWalkingStrategy::kAirTimeThreshold)
            ISendSplash(time);
    }
    if (fMode == kWading) {
        // Both bounds are exclusive. A depth of exactly 4 still wades, and a reading of 100, a hit
        // right at the start of the ray, does not start a swim.
        if (d > kMinSwimDepth && d < kProbeHeight)
            IStartSwimming(next);
        else if (d < 0.f)
            fMode = kWalking;
    }

    // A task running in the brain below wins over the mode, even over swimming and abort. It keeps
    // getting frames until the task ends, so an abort cannot cut the task short.
    const bool walkThrough =
        fMode == kWalking || fMode == kWading || (next && next->IsRunningTask());
    if (walkThrough) {
        if (next)
            next->Apply(time, elapsed);
        for (voArmatureBehavior* behavior : fBehaviors)
            behavior->SetStrength(0.f, kSwimFadeRate);
    } else if (fMode == kAbort) {
        // False asks for this brain to be popped, so its own tasks and animations are skipped in
        // this last frame.
        return false;
    } else if (fMode == kSwimming2D) {
        for (voArmatureBehavior* b : fBehaviors) {
            // The cast holds because IInitAnimations puts nothing but swim behaviours in the list.
            auto* behavior = static_cast<voSwimBehavior*>(b);
            // TreadWater keeps the base precondition, which is true, so it stays on under the
            // strokes. A task of this brain fades out all of them, so the keys do not compete with
            // it.
            if (behavior->PreCondition(time, elapsed) && !IsRunningTask()) {
                behavior->SetStrength(1.f, kSwimFadeRate);
                behavior->Process(time, elapsed);
            } else {
                behavior->SetStrength(0.f, kSwimFadeRate);
            }
        }
        if (fSwimStrategy) {
            // Comes after the loop, so that the velocity uses the turn strength Process has just
            // set.
            fSwimStrategy->RecalcVelocity(time, elapsed, true);
            // Touching the bottom or a wall in shallow water: back to wading.
            if (d < kWadeDepth && fSwimStrategy->HadContacts()) {
                if (next)
                    next->Resume();
                // Swimming starts above 4 feet and ends below 3.5, so an avatar bobbing around one
                // depth does not flip between modes. With no surface the depth is -100, which also
                // passes the test on contact, and the next frame turns wading into walking.
                fMode = kWading;
                // Overrides the strengths the loop above may have just raised, so the strokes
                // begin fading in this same frame.
                for (voArmatureBehavior* behavior : fBehaviors)
                    behavior->SetStrength(0.f, kSwimFadeRate);
                if (IIsLocalAvatar())
                    SendLocalCameraCommand(voCameraMsg::kResponderUndoThirdPerson);
            }
        }
    }

    IProcessTasks(time, elapsed);
    if (fArmature)
        fArmature->ApplyAnimations(time, elapsed);
    return true;
}

// Messages

bool voAvBrainSwim::MsgReceive(voMessage* msg) {
    // The probe answers come from this client's line-of-sight queries, and
    // only this client takes its player out of the water.
    if ((voLOSHitMsg::ConvertNoRef(msg) || voSwimMsg::ConvertNoRef(msg) ||
         voControlEventMsg::ConvertNoRef(msg)) &&
        IRefuseFromOtherClient(msg))
        return true;
    // An answer with another request id is not this probe's and falls through to the steps below.
    if (auto* hit = voLOSHitMsg::ConvertNoRef(msg); hit && hit->fRequestID == kSurfaceProbeID) {
        IHandleProbeAnswer(hit);
        return true;
    }
    // Leaving only marks the mode; the brain goes when a later Apply returns false. A message
    // about entering is consumed without effect, as the brain is already in place.
    if (auto* swim = voSwimMsg::ConvertNoRef(msg)) {
        if (!swim->GetIsEntering())
            fMode = kAbort;
        return true;
    }
    // Control events stop here in each mode, since this test precedes the hand-down to the brain
    // below. Only an activated physical toggle is reported as handled.
    if (auto* control = voControlEventMsg::ConvertNoRef(msg))
        return control->GetControlCode() == B_CONTROL_TOGGLE_PHYSICAL &&
               control->ControlActivated();
    // Whoever drives the avatar gets its tasks: a seek sent while wading is queued by the brain
    // below, and one sent while swimming is queued here.
    if (fMode == kWading || fMode == kWalking) {
        voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr;
        return next ? next->MsgReceive(msg) : false;
    }
    if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
        // Queued here rather than by the base brain, so its refusal of
        // another client's tasks for this client's player is asked here.
        if (IRefuseOtherClientsTask(seek))
            return true;
        // The seek is queued ahead of the one-shot, so the avatar is in position before the
        // animation plays. With fNoSeek set, a one-shot plays from where the avatar stands.
        if (!seek->fNoSeek)
            QueueTask(new voAvSeekTask(seek));
        if (auto* oneShot = voAvOneShotMsg::ConvertNoRef(msg))
            QueueTask(new voAvOneShotTask(oneShot));
        return true;
    }
    return voArmatureBrain::MsgReceive(msg);
}

// Queries

bool voAvBrainSwim::IsMovingForward() {
    // The size test covers a brain that has not been activated and has no behaviours yet.
    if (!IsSwimming() || fBehaviors.size() <= kSwimForwardFast)
        return false;
    // Strength is tested, not the key, so this stays true while a stroke fades out, up to half a
    // second after the key is released.
    return fBehaviors[kSwimForward]->GetStrength() > 0.f ||
           fBehaviors[kSwimForwardFast]->GetStrength() > 0.f;
}

// Debug display

void voAvBrainSwim::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    // Moves the caller's y down after each line, so the behaviours' own output at the end
    // continues below this text.
    auto line = [&](const ST::string& text, uint32_t color = voDebugText::kColorWhite) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text, color,
                             voDebugText::kStylePlain);
        y += lineHeight;
    };
    line("Brain type: Swim", 0xff00ffff);
    switch (fMode) {
    case kWading:
        line("Mode: Wading");
        break;
    case kSwimming2D:
        line("Mode: Swimming2D");
        break;
    case kSwimming3D:
        line("Mode: Swimming3D");
        break;
    case kAbort:
        line("Mode: Abort (you should never see this)");
        break;
    // Walking has no line of its own, so the mode line is simply absent then.
    default:
        break;
    }
    line(ST::format("Distance to surface: {f} Buoyancy: {f}", fSurfaceDistance,
                    fSwimStrategy ? fSwimStrategy->GetBuoyancy() : 0.f));
    crVector3 v;
    if (voPhysicalControllerCore* controller = fArmature ? fArmature->GetController() : nullptr)
        v = controller->GetAchievedLinearVelocity();
    line(ST::format("Linear Velocity: ({5.2f}, {5.2f}, {5.2f})", v.fX, v.fY, v.fZ));
    for (voArmatureBehavior* behavior : fBehaviors)
        behavior->DumpDebug(x, y, lineHeight, debugText);
}
